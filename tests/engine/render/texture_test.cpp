/*
 * Checks that textures built from PNG bytes, alpha coverage or the procedural generators hold the
 * expected pixels, and that pixels can be written in place. The PNG cases encode their own input
 * in memory, so they need no image files. Encoder input runs from the top row down while GetPixel
 * counts y from the bottom, so the expected rows come out reversed. Cases with bad input create a
 * MemorySink before the call and then match the logged text.
 */
#include "engine/render/texture.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

using namespace engine::render;

namespace {

// The encoder hands its bytes to a callback, which appends them to the output vector. Rows are
// tightly packed, so the stride is w * channels and the input must hold w * channels * h bytes:
// 2x1 with 3 channels takes 6.
std::vector<uint8_t> Png(int w, int h, const std::vector<uint8_t>& rgbaTopFirst, int channels = 4) {
    std::vector<uint8_t> out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            // A lambda passed as a C function pointer cannot capture, so the vector travels
            // through the context pointer.
            auto* o = static_cast<std::vector<uint8_t>*>(ctx);
            o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, w, h, channels, rgbaTopFirst.data(), w * channels);
    return out;
}

TEST(TexturePng, DecodesBytesUprightWithPixelZeroAtTheBottomLeft) {
    // A 2x3 image, top row first as files store it: red, green / blue, white / black, half-grey.
    const std::vector<uint8_t> image = {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
                                        255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 64};
    const std::vector<uint8_t> png = Png(2, 3, image);
    auto t = Texture::FromPng(png.data(), png.size(), "tiles");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name(), "tiles");
    EXPECT_EQ(t->width(), 2);
    EXPECT_EQ(t->height(), 3);
    // File row 0 lands at y = height - 1 = 2, and file row 2 at y = 0.
    EXPECT_EQ(t->GetPixel(0, 2), glm::u8vec4(255, 0, 0, 255));  // top-left
    EXPECT_EQ(t->GetPixel(1, 2), glm::u8vec4(0, 255, 0, 255));
    EXPECT_EQ(t->GetPixel(0, 1), glm::u8vec4(0, 0, 255, 255));
    EXPECT_EQ(t->GetPixel(0, 0), glm::u8vec4(0, 0, 0, 255));  // bottom-left
    // Colour is not multiplied by alpha on load; that would turn 128 at alpha 64 into about 32.
    EXPECT_EQ(t->GetPixel(1, 0), glm::u8vec4(128, 128, 128, 64));
}

TEST(TexturePng, ExpandsImagesWithoutAlphaToOpaque) {
    const std::vector<uint8_t> rgb = {10, 20, 30, 40, 50, 60};
    const std::vector<uint8_t> png = Png(2, 1, rgb, 3);
    auto t = Texture::FromPng(png.data(), png.size());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetPixel(1, 0), glm::u8vec4(40, 50, 60, 255));
}

TEST(TexturePng, BadDataGivesNothingAndSaysWhichTexture) {
    engine::log::MemorySink sink;
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(Texture::FromPng(junk, sizeof(junk), "Sprites/cow"), nullptr);
    EXPECT_TRUE(sink.Contains("Texture 'Sprites/cow': cannot decode the image"));
    // Missing data is told apart from undecodable data by its own message.
    EXPECT_EQ(Texture::FromPng(nullptr, 0, "empty"), nullptr);
    EXPECT_TRUE(sink.Contains("Texture 'empty': no image data"));
    // A truncated file is bad data too.
    const std::vector<uint8_t> png = Png(4, 4, std::vector<uint8_t>(64, 200));
    EXPECT_EQ(Texture::FromPng(png.data(), png.size() / 2, "half"), nullptr);
    EXPECT_TRUE(sink.Contains("Texture 'half'"));
}

TEST(Texture, FromAlphaIsWhiteWithCoverage) {
    const uint8_t alpha[] = {0, 100, 200, 255};
    auto t = Texture::FromAlpha(2, 2, alpha, "font");
    // Pixel (x, y) comes from index y * 2 + x, so (1, 0) takes entry 1, which is 100. Unlike a
    // PNG, the coverage array starts with the row at y = 0.
    EXPECT_EQ(t->GetPixel(1, 0), glm::u8vec4(255, 255, 255, 100));
    EXPECT_EQ(t->GetPixel(1, 1), glm::u8vec4(255, 255, 255, 255));
}

TEST(Texture, SetPixelsClipsAtTheEdgesAndApplyBumpsTheVersion) {
    Texture t(4, 4, "atlas");
    // Placed at (2, 2), the 3x3 block spans 2 to 4 on both axes; index 4 is outside a 4x4 texture,
    // so only four of its nine pixels land.
    std::vector<uint8_t> block(3 * 3 * 4, 9);
    const uint64_t v = t.version();
    t.SetPixels(2, 2, 3, 3, block.data());
    t.Apply();
    EXPECT_GT(t.version(), v);
    EXPECT_EQ(t.GetPixel(3, 3), glm::u8vec4(9, 9, 9, 9));
    EXPECT_EQ(t.GetPixel(2, 2), glm::u8vec4(9, 9, 9, 9));
    // Outside the block the texture keeps its initial transparent black.
    EXPECT_EQ(t.GetPixel(1, 1), glm::u8vec4(0, 0, 0, 0));
}

TEST(Texture, NonPositiveSizeIsReportedAndMadeOnePixel) {
    engine::log::MemorySink sink;
    Texture t(0, 5, "bad");
    EXPECT_EQ(t.width(), 1);
    EXPECT_TRUE(sink.Contains("Texture 'bad': width must be positive, got 0"));
}

TEST(TextureGenerators, CheckerAlternatesCells) {
    // Two cells across 8 pixels make each cell 4 wide. Pixel 3 is in cell 0 and pixel 4 in cell 1;
    // an even sum of cell indices gives the first colour, so (7, 7) in cell (1, 1) is white again.
    auto t = Texture::Checker(8, 8, 2, 2, colors::white, colors::black);
    EXPECT_EQ(t->GetPixel(0, 0), glm::u8vec4(255, 255, 255, 255));
    EXPECT_EQ(t->GetPixel(3, 3), glm::u8vec4(255, 255, 255, 255));
    EXPECT_EQ(t->GetPixel(4, 0), glm::u8vec4(0, 0, 0, 255));
    EXPECT_EQ(t->GetPixel(0, 4), glm::u8vec4(0, 0, 0, 255));
    EXPECT_EQ(t->GetPixel(7, 7), glm::u8vec4(255, 255, 255, 255));
}

TEST(TextureGenerators, GradientRunsFromBottomToTopOrLeftToRight) {
    auto v = Texture::Gradient(2, 5, colors::black, colors::white);
    EXPECT_EQ(v->GetPixel(0, 0).r, 0);
    EXPECT_EQ(v->GetPixel(0, 4).r, 255);
    // Row 2 of 0 to 4 is halfway: 0.5 * 255 = 127.5, rounded up to 128.
    EXPECT_EQ(v->GetPixel(1, 2).r, 128);
    auto h = Texture::Gradient(5, 2, Color(1, 0, 0, 1), Color(0, 0, 1, 1), false);
    EXPECT_EQ(h->GetPixel(0, 1), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(h->GetPixel(4, 0), glm::u8vec4(0, 0, 255, 255));
}

TEST(TextureGenerators, RadialBlobIsSolidInTheMiddleAndGoneAtTheRim) {
    auto t = Texture::RadialBlob(32, Color(0, 0, 0, 1), 0.5f);
    // Measured from pixel centres, the rim lies 16 from the middle. The corner is about 21.9 away,
    // so it is fully clear.
    EXPECT_EQ(t->GetPixel(16, 16).a, 255);
    EXPECT_EQ(t->GetPixel(0, 0).a, 0);
    EXPECT_LT(t->GetPixel(0, 16).a, 8);          // the edge pixel's centre is just inside the rim
    // The centre of pixel 28 is 12.5 from the middle, or 0.78 of the radius, past the solid 0.5.
    const int mid = t->GetPixel(16 + 12, 16).a;  // between the solid core and the rim
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 255);
    EXPECT_EQ(t->wrap, TextureWrap::Clamp);
}

TEST(TextureGenerators, NoiseIsRepeatableBySeedAndTiles) {
    auto a = Texture::Noise(32, 32, 4, 3, 7, colors::black, colors::white);
    auto b = Texture::Noise(32, 32, 4, 3, 7, colors::black, colors::white);
    auto c = Texture::Noise(32, 32, 4, 3, 8, colors::black, colors::white);
    EXPECT_EQ(a->pixels(), b->pixels());
    EXPECT_NE(a->pixels(), c->pixels());
    int lo = 255, hi = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            lo = std::min<int>(lo, a->GetPixel(x, y).r), hi = std::max<int>(hi, a->GetPixel(x, y).r);
    EXPECT_GT(hi - lo, 60);  // it varies
    // Across the seam the step is like any other neighbour step.
    int seam = 0, inside = 0;
    for (int y = 0; y < 32; ++y) {
        // Columns 31 and 0 become neighbours when the texture repeats. The byte channels promote
        // to int, so the difference can be negative before abs.
        seam = std::max(seam, std::abs(a->GetPixel(31, y).r - a->GetPixel(0, y).r));
        inside = std::max(inside, std::abs(a->GetPixel(15, y).r - a->GetPixel(16, y).r));
    }
    // The steps at the two places need not match exactly, so the seam may exceed the inner one by
    // 24 levels.
    EXPECT_LE(seam, inside + 24);
}

}  // namespace
