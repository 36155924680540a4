// The headless GL library the tests and the headless runner draw through.
#include <gtest/gtest.h>

#ifdef GRAZE_HAVE_EGL
#include <GLES3/gl3.h>

#include <cstdlib>

#include "app/egl/headless_context.h"
#include "engine/render/texture.h"

namespace {

using app::egl::HeadlessContext;

// Quadrants in four colours: the read-back's orientation shows in which corner each lands.
void DrawQuadrants(int w, int h) {
    // glClear ignores the viewport but obeys the scissor; without it each clear would fill the
    // whole frame and just the last colour, white, would remain.
    glEnable(GL_SCISSOR_TEST);
    const struct {
        int x, y;
        float r, g, b;
    } quads[4] = {{0, 0, 1, 0, 0}, {w / 2, 0, 0, 1, 0}, {0, h / 2, 0, 0, 1}, {w / 2, h / 2, 1, 1, 1}};
    for (const auto& q : quads) {
        // At 32 x 16 each rectangle is 16 x 8. GL counts from the bottom-left, so red lands there
        // and white at the top-right.
        glScissor(q.x, q.y, w / 2, h / 2);
        glClearColor(q.r, q.g, q.b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

TEST(HeadlessContext, DrawsWithNoDisplayServer) {
    // Unset before Create, so that no X or Wayland display named in the environment can help it.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::string error;
    auto gl = HeadlessContext::Create(32, 16, &error);
    if (!gl) GTEST_SKIP() << "no EGL display for offscreen frames: " << error;
    EXPECT_FALSE(gl->rendererName().empty());
    DrawQuadrants(32, 16);
    EXPECT_EQ(gl->PixelAt(1, 1), (std::array<uint8_t, 4>{255, 0, 0, 255}));        // bottom-left
    EXPECT_EQ(gl->PixelAt(31, 15), (std::array<uint8_t, 4>{255, 255, 255, 255}));  // top-right
    std::vector<uint8_t> rgba;
    gl->ReadPixels(rgba);
    ASSERT_EQ(rgba.size(), 32u * 16u * 4u);
    // Image order: the first row is the top, blue on the left.
    EXPECT_EQ(rgba[2], 255);
    EXPECT_EQ(rgba[0], 0);
    // A row is 32 * 4 = 128 bytes, so the sixteenth starts at 15 * 128 = 1920.
    const size_t lastRow = 15u * 32u * 4u;
    EXPECT_EQ(rgba[lastRow + 0], 255);  // bottom-left red
    EXPECT_EQ(rgba[lastRow + 1], 0);
    EXPECT_EQ(gl->PixelAt(40, 2), (std::array<uint8_t, 4>{0, 0, 0, 0})) << "outside reads nothing";
}

TEST(HeadlessContext, ResizesAndMultisamples) {
    std::string error;
    auto gl = HeadlessContext::Create(8, 8, &error, 4);
    if (!gl) GTEST_SKIP() << "no EGL display for offscreen frames: " << error;
    ASSERT_TRUE(gl->Resize(20, 10));
    EXPECT_EQ(gl->width(), 20);
    EXPECT_EQ(gl->height(), 10);
    DrawQuadrants(20, 10);
    // The quadrants meet at x = 10 and y = 5, so this is the green one, and x = 19 exists only
    // after the resize from 8 x 8.
    EXPECT_EQ(gl->PixelAt(19, 0), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_FALSE(gl->Resize(0, 5));
}

TEST(HeadlessContext, RefusesANonPositiveSize) {
    std::string error;
    // No skip here: the size message is expected even where EGL has no display, so the size must
    // be refused first.
    EXPECT_EQ(HeadlessContext::Create(0, 10, &error), nullptr);
    EXPECT_NE(error.find("must be positive, got 0x10"), std::string::npos) << error;
}

TEST(HeadlessContext, PngEncodingRoundTripsThroughTheTextureLoader) {
    const std::vector<uint8_t> topFirst = {1, 2, 3, 4, 5, 6, 7, 8};  // 1 x 2: top pixel, then bottom
    const std::vector<uint8_t> png = app::egl::EncodePng(1, 2, topFirst.data());
    ASSERT_FALSE(png.empty());
    auto t = engine::render::Texture::FromPng(png.data(), png.size(), "round trip");
    ASSERT_TRUE(t);
    // GetPixel counts y from the bottom, so the PNG's top pixel is found at y = 1.
    EXPECT_EQ(t->GetPixel(0, 1), glm::u8vec4(1, 2, 3, 4));
    EXPECT_EQ(t->GetPixel(0, 0), glm::u8vec4(5, 6, 7, 8));
    EXPECT_TRUE(app::egl::EncodePng(0, 2, topFirst.data()).empty());
}

}  // namespace
#endif
