// A steady screen allocates nothing per frame: layout, tints, a counter that changes every frame,
// presses and releases, and the quads of the whole screen.
#include <fmt/format.h>

#include <cstdint>

#include "full_screen.h"
#include "tests/support/allocation_counter.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

TEST_F(UITest, ASteadyScreenDrawsWithoutAllocating) {
    BuildFullScreen(ui, Root());
    Text* counter = Add<Text>("Counter", Root(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 120}, {0, 300}});
    counter->SetFontSize(80);
    counter->SetOutline(Color(0, 0, 0, 1), 3);
    Button* button = AddButton("Go", Root(), {{0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {300, 120}, {0, 200}});
    int clicks = 0;
    button->onClick.Subscribe([&clicks] { ++clicks; });

    // Every glyph the counter will show is made once, before the steady frames.
    counter->SetText("0123456789");
    for (int i = 0; i < 10; ++i) {
        Step();
        DrawUI();
    }
    char buffer[16];
    auto frame = [&](int i) {
        const auto r = fmt::format_to_n(buffer, sizeof buffer, "{:04}", i);
        counter->SetText(std::string_view(buffer, r.size));
        if (i % 10 == 0) input.PointerDown(1, 624, 200);
        if (i % 10 == 5) input.PointerUp(1, 624, 200);
        Step();
        DrawUI();
    };
    for (int i = 0; i < 20; ++i) frame(i);  // the buffers reach their steady sizes

    const uint64_t before = graze::testing::AllocationCount();
    for (int i = 20; i < 140; ++i) frame(i);
    EXPECT_EQ(graze::testing::AllocationCount() - before, 0u);
    EXPECT_EQ(clicks, 14);
    EXPECT_EQ(ui.lastFrame().drawCalls, 1);
}

}  // namespace
}  // namespace uitest
