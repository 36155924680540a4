// UI: the CPU cost of a frame of a full game screen (about sixty elements, a dozen texts) laid out
// and batched into the pass's quads, what such a frame allocates, and how many draw calls it makes.
// Steady: nothing changes, the way a HUD sits most frames. Live: a counter's text, a bar's fill and
// a pulsing button change every frame.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>

#include "alloc_counter.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/quad_batch.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "figures.h"

namespace {

namespace ui = engine::ui;
using engine::render::Color;

constexpr float kFrame = 1.0f / 60;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";  // fonts-dejavu-core

// The constructor builds the whole HUD and warms it up; Frame then runs one frame of it. The
// pointers counter, bar and pulse are picked out during building as the three pieces that live
// frames change, so all three must be set before the first Frame call at the end of the
// constructor.
struct Screen {
    engine::World world;
    ui::UISystem* system = nullptr;
    engine::render::QuadBatch batch;
    engine::render::Viewport viewport{1080, 2340};
    ui::Text* counter = nullptr;
    ui::Image* bar = nullptr;
    ui::Button* pulse = nullptr;
    // Raised only by Make, so the canvas root is not counted. The screen comes to 60: 13 in the
    // top bar, 9 for the progress bars, 12 at the side, 14 in the panel, 5 stars, the level label
    // and 6 for the tabs.
    int elements = 0;
    bool fontLoaded = false;

    // Both anchors get the same point, so the element keeps a fixed size and hangs by its pivot
    // from that point of the parent. Elements that follow the parent's size pass zeros here and
    // call Stretch afterwards.
    engine::GameObject* Make(const char* name, engine::Transform* parent, glm::vec2 anchor, glm::vec2 pivot,
                             glm::vec2 size, glm::vec2 position) {
        engine::GameObject* o = ui::CreateUIObject(world, name, parent);
        auto* r = o->GetComponent<ui::RectTransform>();
        r->SetAnchors(anchor, anchor);
        r->SetPivot(pivot);
        r->SetSizeDelta(size);
        r->SetAnchoredPosition(position);
        ++elements;
        return o;
    }
    ui::Image* Picture(engine::GameObject* o, ui::SpriteShape shape, Color color, bool sliced = false) {
        ui::Image* i = o->AddComponent<ui::Image>();
        i->SetSprite(system->sprite(shape));
        i->SetType(sliced ? ui::ImageType::Sliced : ui::ImageType::Simple);
        i->SetColor(color);
        return i;
    }
    ui::Text* Label(engine::GameObject* o, const std::string& text, float size, ui::TextAnchor align) {
        ui::Text* t = o->AddComponent<ui::Text>();
        t->SetText(text);
        t->SetFontSize(size);
        t->SetAlignment(align);
        t->SetOutline(Color(0, 0, 0, 0.8f), 3);
        return t;
    }

    Screen() {
        world.Emplace<engine::Input>(world);
        system = &ui::UISystem::Of(world);
        // A failed load is only recorded here: building and warming up go on regardless, and Run
        // acts on the flag.
        fontLoaded = system->LoadDefaultFont(kFont);
        engine::render::Renderer::Of(world).SetViewport(viewport);
        engine::GameObject* canvasObject = ui::CreateUIObject(world, "HUD");
        canvasObject->AddComponent<ui::Canvas>();
        engine::Transform* root = &canvasObject->transform();

        // Top bar: four counters.
        engine::GameObject* top = Make("TopBar", root, {0.5f, 1}, {0.5f, 1}, {1200, 170}, {0, -24});
        Picture(top, ui::SpriteShape::RoundedRect, Color(0.1f, 0.1f, 0.2f, 0.8f), true);
        const ui::SpriteShape icons[] = {ui::SpriteShape::Star, ui::SpriteShape::Coin, ui::SpriteShape::Heart,
                                         ui::SpriteShape::Egg};
        for (int i = 0; i < 4; ++i) {
            // The anchors cut the 1200-wide bar into quarters of 300. With a left pivot and an
            // offset of 20, slot 1 runs from 320 to 600, so the 280-wide slots keep a gap of 20
            // between them.
            engine::GameObject* slot =
                Make("Counter", &top->transform(), {0.25f * i, 0.5f}, {0, 0.5f}, {280, 120}, {20, 0});
            Picture(Make("Icon", &slot->transform(), {0, 0.5f}, {0, 0.5f}, {100, 100}, {0, 0}), icons[i],
                    Color(1, 0.85f, 0.2f, 1));
            ui::Text* t = Label(Make("Count", &slot->transform(), {0, 0.5f}, {0, 0.5f}, {170, 100}, {110, 0}),
                                std::to_string(1000 + 17 * i), 64, ui::TextAnchor::MiddleLeft);
            if (i == 1) counter = t;
        }
        // Progress bars with captions.
        for (int i = 0; i < 3; ++i) {
            engine::GameObject* b = Make("Bar", root, {0.5f, 0.8f}, {0.5f, 0.5f}, {900, 60}, {0, -110.0f * i});
            Picture(b, ui::SpriteShape::Circle, Color(0, 0, 0, 0.5f), true);
            engine::GameObject* f = Make("Fill", &b->transform(), {0, 0}, {0, 0}, {0, 0}, {0, 0});
            // Replaces the zero rect given to Make: an inset of 6 on each side leaves 888 x 48 of
            // the 900 x 60 bar.
            f->GetComponent<ui::RectTransform>()->Stretch({6, 6, 6, 6});
            ui::Image* fill = Picture(f, ui::SpriteShape::White, Color(0.3f, 0.9f, 0.2f, 1));
            // Overrides the Simple type that Picture has just set, because the fill amount is
            // meant for a Filled image. The three bars start at 0.25, 0.5 and 0.75, matching their
            // captions.
            fill->SetType(ui::ImageType::Filled);
            fill->SetFillAmount(0.25f * (i + 1));
            if (i == 0) bar = fill;
            Label(Make("Caption", &b->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {800, 60}, {0, 0}),
                  fmt::format("Field {} — {}%", i + 1, 25 * (i + 1)), 40, ui::TextAnchor::MiddleCenter);
        }
        // Side buttons.
        const ui::SpriteShape side[] = {ui::SpriteShape::Gear, ui::SpriteShape::Lock, ui::SpriteShape::Star,
                                        ui::SpriteShape::Heart};
        for (int i = 0; i < 4; ++i) {
            engine::GameObject* b = Make("Side", root, {1, 0.6f}, {1, 0.5f}, {150, 150}, {-24, -170.0f * i});
            Picture(b, ui::SpriteShape::Circle, Color(1, 1, 1, 0.9f));
            ui::Button* button = b->AddComponent<ui::Button>();
            // Only the first side button pulses. Its icon and badge are children of its transform,
            // so they scale along with it.
            if (i == 0) pulse = button;
            Picture(Make("Icon", &b->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {90, 90}, {0, 0}), side[i],
                    Color(0.3f, 0.3f, 0.4f, 1));
            Picture(Make("Badge", &b->transform(), {1, 1}, {0.5f, 0.5f}, {50, 50}, {-10, -10}), ui::SpriteShape::Circle,
                    Color(0.9f, 0.2f, 0.2f, 1));
        }
        // A panel with a shadow, a title, a paragraph and three buttons.
        engine::GameObject* panel = Make("Panel", root, {0.5f, 0.3f}, {0.5f, 0.5f}, {1000, 700}, {0, 0});
        engine::GameObject* shadow = Make("Shadow", &panel->transform(), {0, 0}, {0, 0}, {0, 0}, {0, 0});
        // Negative insets push the shadow's edges out beyond the panel on all four sides.
        shadow->GetComponent<ui::RectTransform>()->Stretch({-30, -40, -30, -20});
        Picture(shadow, ui::SpriteShape::SoftShadow, Color(0, 0, 0, 0.4f), true);
        engine::GameObject* card = Make("Card", &panel->transform(), {0, 0}, {0, 0}, {0, 0}, {0, 0});
        card->GetComponent<ui::RectTransform>()->Stretch();
        Picture(card, ui::SpriteShape::RoundedRect, Color(1, 1, 1, 1), true);
        Label(Make("Title", &card->transform(), {0.5f, 1}, {0.5f, 1}, {900, 120}, {0, -30}), "Évolution prête !", 64,
              ui::TextAnchor::UpperCenter);
        Label(Make("Body", &card->transform(), {0.5f, 0.6f}, {0.5f, 0.5f}, {880, 240}, {0, 0}),
              "Votre troupeau a assez brouté : choisissez la nouvelle espèce et gagnez plus d'étoiles.", 40,
              ui::TextAnchor::MiddleCenter);
        const char* names[] = {"Play", "Shop", "Later"};
        for (int i = 0; i < 3; ++i) {
            // Centres fall at 200, 500 and 800 on the 1000-wide card, so buttons 280 wide stay 20
            // apart.
            engine::GameObject* b =
                Make(names[i], &card->transform(), {0.2f + 0.3f * i, 0}, {0.5f, 0}, {280, 130}, {0, 40});
            Picture(b, ui::SpriteShape::RoundedRect, Color(0.2f, 0.7f, 0.3f, 1), true);
            b->AddComponent<ui::Button>();
            Picture(Make("Icon", &b->transform(), {0, 0.5f}, {0, 0.5f}, {70, 70}, {20, 0}), ui::SpriteShape::Play,
                    Color(1, 1, 1, 1));
            Label(Make("Label", &b->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {30, 0}), names[i], 52,
                  ui::TextAnchor::MiddleCenter);
        }
        // Stars earned.
        for (int i = 0; i < 5; ++i)
            Picture(Make("Star", root, {0.5f, 0.55f}, {0.5f, 0.5f}, {110, 110}, {-240.0f + 120 * i, 0}),
                    ui::SpriteShape::Star, Color(1, 0.85f, 0.2f, 1));
        Label(Make("Level", root, {0.5f, 0.62f}, {0.5f, 0.5f}, {800, 100}, {0, 0}), "Niveau 12", 72,
              ui::TextAnchor::MiddleCenter);

        // Tabs along the bottom.
        const ui::SpriteShape tabs[] = {ui::SpriteShape::Arrow, ui::SpriteShape::Gear, ui::SpriteShape::Check};
        for (int i = 0; i < 3; ++i) {
            engine::GameObject* tab = Make("Tab", root, {0.25f + 0.25f * i, 0}, {0.5f, 0}, {220, 140}, {0, 20});
            Picture(tab, ui::SpriteShape::RoundedRect, Color(0.15f, 0.2f, 0.3f, 0.9f), true);
            tab->AddComponent<ui::Button>();
            Picture(Make("Icon", &tab->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {80, 80}, {0, 0}), tabs[i],
                    Color(1, 1, 1, 1));
        }

        // Warm up: every glyph the live frames show, every buffer at its size.
        counter->SetText("0123456789");
        // These frames run live, so the counter, the bar and the button all go through their
        // changes before anything is measured. They also leave the state a steady run then holds:
        // after frame 29 the text is 1029, the fill 0.29 and the button's scale 1.09.
        for (int i = 0; i < 30; ++i) Frame(i);
    }

    // Applies the live changes first, so that the same frame's step and draw see them. With live
    // false the elements stay as the last live frame left them.
    void Frame(int i, bool live = true) {
        if (live) {
            char text[16];
            // Formatting into a stack buffer keeps this harness from adding string allocations to
            // the count. The value stays between 1000 and 9999, so it always has four digits;
            // r.size is the untruncated length and is usable as the view's length only because it
            // fits in the buffer. No terminator is written, hence the explicit length.
            const auto r = fmt::format_to_n(text, sizeof text, "{}", 1000 + i % 9000);
            counter->SetText(std::string_view(text, r.size));
            bar->SetFillAmount(static_cast<float>(i % 100) / 100.0f);
            // Climbs from 1.0 to 1.09 over ten frames, then drops back to 1.0.
            pulse->transform().SetLocalScale(1.0f + 0.1f * static_cast<float>(i % 10) / 10.0f);
        }
        world.Step(kFrame);
        system->Draw(batch, viewport);
        batch.Flush();  // no GL here: the quads go nowhere, as if the pass ended
    }
};

// Shared body of both benchmarks. Each call builds a fresh Screen outside the timed loop, so a
// repeated call starts from the same warmed-up state and construction is not timed.
void Run(benchmark::State& state, bool live, const char* allocFigure) {
    Screen screen;
    if (!screen.fontLoaded) {
        state.SkipWithError("the UI bench needs DejaVu Sans (fonts-dejavu-core)");
        return;
    }
    int frame = 0;
    // Read after the Screen is built, so that setup and warm-up allocations stay out of the
    // figure.
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) screen.Frame(frame++, live);
    // Taken before any reporting, whose own strings and counters could otherwise be counted as
    // frame allocations.
    const uint64_t allocations = bench::AllocationCount() - before;
    bench::Report(allocFigure, frame ? static_cast<double>(allocations) / frame : 0, "");
    const ui::UIFrameStats& s = screen.system->lastFrame();
    // These figure names carry no live suffix, so only the steady run reports them; otherwise the
    // two runs would both report under the same names.
    if (!live) {
        bench::Report("ui.draw_calls", s.drawCalls, "");
        bench::Report("ui.elements", screen.elements, "");
        bench::Report("ui.quads", s.quads, "");
    }
    state.counters["graphics"] = s.graphics;
    state.counters["quads"] = s.quads;
    state.counters["draw_calls"] = s.drawCalls;
}

void BM_UIFrameSteady(benchmark::State& state) { Run(state, false, "ui.allocs_per_frame"); }
BENCHMARK(BM_UIFrameSteady)->Unit(benchmark::kMicrosecond);

void BM_UIFrameLive(benchmark::State& state) { Run(state, true, "ui.allocs_per_frame_live"); }
BENCHMARK(BM_UIFrameLive)->Unit(benchmark::kMicrosecond);

// The lambda runs during static initialisation, before main. The second argument must match the
// name BENCHMARK takes from the function, so renaming a benchmark means changing its string here
// too; the unit likewise has to agree with the kMicrosecond set above.
[[maybe_unused]] const bool kFigures = [] {
    bench::TimeOf("ui.frame_us", "BM_UIFrameSteady", "us");
    bench::TimeOf("ui.frame_live_us", "BM_UIFrameLive", "us");
    return true;
}();

}  // namespace
