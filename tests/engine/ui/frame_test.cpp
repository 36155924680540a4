// Real frames, drawn offscreen and read back by pixels: a bar's length, a text's ink, a button's
// colour, and how many draw calls a full screen takes. Without an EGL display they skip.
#include <array>
#include <memory>
#include <string>

#include "full_screen.h"
#include "ui_fixture.h"

#ifdef GRAZE_HAVE_EGL
#include "app/egl/headless_context.h"
#endif

namespace uitest {
namespace {

#ifdef GRAZE_HAVE_EGL
// Draws UI through the real renderer into an offscreen context and judges the result by pixels
// read back from it. One context serves all the tests and is made on first use; the fixture
// borrows it, sizes it to 312 x 672 and only then sets up the UI on it. Tests lay out in canvas
// units, four to a pixel, so a bar of 1000 units is checked as 250 pixels. A test changes the UI,
// calls Draw() and reads pixels; one that feeds input calls Step() in between, so that the UI
// takes it in.
app::egl::HeadlessContext* SharedContext(std::string& why) {
    static std::string error;
    // Initialised once: if creation fails, the null pointer and its reason are kept, and later
    // tests skip with the same message instead of trying again.
    static std::unique_ptr<app::egl::HeadlessContext> context = app::egl::HeadlessContext::Create(64, 64, &error);
    why = error;
    return context.get();
}
#endif

// A quarter of the reference resolution: the canvas's scale factor is 0.25.
constexpr int kWidth = 312, kHeight = 672;

class Frames : public UITest {
protected:
#ifdef GRAZE_HAVE_EGL
    // Borrowed from the static in SharedContext(), so the fixture must not delete it.
    app::egl::HeadlessContext* gl = nullptr;
#endif

    void SetUp() override {
#ifdef GRAZE_HAVE_EGL
        std::string why;
        gl = SharedContext(why);
        // The skip returns from SetUp() at once, so nothing below it runs without a context.
        if (!gl) GTEST_SKIP() << "no EGL display for offscreen frames: " << why;
        ASSERT_TRUE(gl->Resize(kWidth, kHeight));
#else
        GTEST_SKIP() << "no EGL display in this build (browser): offscreen frames are desktop only";
#endif
        UITest::SetUp();
        // Lit() and the background checks count on black wherever the UI draws nothing.
        renderer.environment.clearColor = engine::render::colors::black;
        SetScreen(kWidth, kHeight);
        ASSERT_FLOAT_EQ(canvas->scaleFactor(), 0.25f);
    }

    // Draws the UI as it stands, without a Step().
    void Draw() { renderer.Render({kWidth, kHeight}); }

    // Pixels count from the bottom-left corner, y up, as the canvas does.
    std::array<int, 4> Pixel(int x, int y) {
#ifdef GRAZE_HAVE_EGL
        const auto p = gl->PixelAt(x, y);
        return {p[0], p[1], p[2], p[3]};
#else
        (void)x, (void)y;
        return {};
#endif
    }
    // The threshold lets through faint traces of up to 24 of 255 in a channel. Alpha is ignored.
    bool Lit(int x, int y) {
        const auto p = Pixel(x, y);
        return p[0] > 24 || p[1] > 24 || p[2] > 24;
    }
    // Compares red, green and blue only. The colour is rounded to bytes first: 0.2 becomes 51, and
    // the default tolerance takes 48 to 54.
    static bool Near(const std::array<int, 4>& p, const Color& c, int tolerance = 3) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(p[static_cast<size_t>(i)] - static_cast<int>(c[i] * 255 + 0.5f)) > tolerance) return false;
        return true;
    }
};

TEST_F(Frames, AFilledBarIsAsLongAsItsFill) {
    // 1000 x 100 units from x = 124: 250 x 25 pixels from x = 31, centred on y = 336.
    Image* back = AddImage("back", Root(), {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {1000, 100}, {124, 0}}, Color(0, 0, 1, 1));
    Image* fill = AddImage("fill", &back->transform(), {}, Color(1, 0, 0, 1));
    fill->rectTransform().Stretch();
    fill->SetType(ImageType::Filled);
    for (float amount : {0.3f, 0.72f, 1.0f}) {
        fill->SetFillAmount(amount);
        Draw();
        int red = 0, blue = 0;
        // Scans the full width of the frame, so a fill that spilled beyond the bar would be
        // counted too.
        for (int x = 0; x < kWidth; ++x) {
            const auto p = Pixel(x, 336);
            // A pixel blended at the edge between the colours may count as neither, which the
            // tolerance of 1 below allows for.
            red += p[0] > 200 && p[2] < 50;
            blue += p[2] > 200 && p[0] < 50;
        }
        // The fills of 0.3, 0.72 and 1 should show 75, 180 and 250 red pixels.
        EXPECT_NEAR(red, 250 * amount, 1) << "fill " << amount;
        EXPECT_NEAR(red + blue, 250, 1) << "the rest of the bar shows its back";
        EXPECT_TRUE(Near(Pixel(32, 336), Color(1, 0, 0, 1))) << "it fills from the left";
    }
}

TEST_F(Frames, ATextInksItsRectAndNothingOutside) {
    // 800 x 240 units centred: 200 x 60 pixels from (56, 306).
    Text* text = Add<Text>("title", Root(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {800, 240}, {0, 0}});
    text->SetText("Grazé");
    text->SetFontSize(160);
    text->SetAlignment(TextAnchor::MiddleCenter);
    Draw();
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // (312 - 200) / 2 = 56 and (672 - 60) / 2 = 306; the right and top edges are
            // exclusive.
            const bool in = x >= 56 && x < 256 && y >= 306 && y < 366;
            if (Lit(x, y)) ++(in ? inside : outside);
        }
    EXPECT_GT(inside, 400) << "five letters 40 pixels tall leave ink";
    EXPECT_EQ(outside, 0);

    // Emptying a text that has already been drawn also covers the change, not just a text that was
    // empty from the start.
    text->SetText("");
    Draw();
    EXPECT_FALSE(Lit(156, 336)) << "an empty text draws nothing";
}

TEST_F(Frames, AButtonShowsItsColourWhereItIsAndItsPressedColourWhenPressed) {
    // 400 x 160 units at the bottom centre: 100 x 40 pixels centred on (156, 75).
    Button* button = AddButton("Play", Root(), {{0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {400, 160}, {0, 300}});
    button->colors.normalColor = Color(0.2f, 0.4f, 1.0f, 1);
    button->colors.pressedColor = Color(1.0f, 0.5f, 0.0f, 1);
    // Without a fade the new colour is complete after one Step(); otherwise a blend of the two
    // would be read.
    button->colors.fadeDuration = 0;
    Draw();
    EXPECT_TRUE(Near(Pixel(156, 75), button->colors.normalColor));
    // The button covers x 106 to 206 and y 55 to 95, so this is two pixels in from the corner,
    // while the two checks below fall 5 pixels above it and 6 to its left.
    EXPECT_TRUE(Near(Pixel(108, 57), button->colors.normalColor)) << "near its bottom-left corner";
    EXPECT_TRUE(Near(Pixel(156, 100), Color(0, 0, 0, 1))) << "above it";
    EXPECT_TRUE(Near(Pixel(100, 75), Color(0, 0, 0, 1))) << "left of it";

    input.PointerDown(1, 156, 75);
    Step();
    Draw();
    EXPECT_TRUE(Near(Pixel(156, 75), button->colors.pressedColor));
    input.PointerUp(1, 156, 75);
    Step();
    Draw();
    EXPECT_TRUE(Near(Pixel(156, 75), button->colors.normalColor));
}

TEST_F(Frames, AFullScreenTakesAHandfulOfDrawCalls) {
    Image* photo = nullptr;
    BuildFullScreen(ui, Root(), &photo);
    Draw();
    EXPECT_LE(renderer.stats().drawCalls, 6);
    EXPECT_EQ(renderer.stats().drawCalls, ui.lastFrame().drawCalls) << "the UI's count is the GPU's";
    // The photo has no sprite yet, so it does not break the run.
    EXPECT_EQ(renderer.stats().drawCalls, 1);
    EXPECT_GT(ui.lastFrame().quads, 100);

    // The glyphs made this frame reached the GPU with it: the Play label shows white on green.
    engine::GameObject* play = world.FindObjectByName("Play");
    ASSERT_NE(play, nullptr);
    // In pixels, so its edges can index the frame directly.
    const Rect label = play->transform().Find("Label")->gameObject().GetComponent<RectTransform>()->screenRect();
    int white = 0;
    for (int y = static_cast<int>(label.y); y < static_cast<int>(label.yMax()); ++y)
        for (int x = static_cast<int>(label.x); x < static_cast<int>(label.xMax()); ++x) {
            const auto p = Pixel(x, y);
            // The green behind the label has a red of only 51, so it cannot pass for white.
            white += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    EXPECT_GT(white, 20);

    photo->SetSprite(Sprite::FromTexture(engine::render::Texture::Checker(8, 8, 2, 2, Color(1), Color(0, 0, 0, 1))));
    Draw();
    // What lies under the photo, the photo itself, and what lies over it.
    EXPECT_EQ(renderer.stats().drawCalls, 3);
}

}  // namespace
}  // namespace uitest
