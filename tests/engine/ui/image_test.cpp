// Images: fills, slices, aspect, the vector sprites, and how few draw calls a screen takes.
#include <cmath>
#include <limits>

#include "full_screen.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// The area the quads cover, in pixels (each quad a convex polygon).
float Area(const std::vector<engine::render::QuadVertex>& v) {
    // Sums each quad by the shoelace formula. Quads that overlap are counted twice, so the result
    // is the covered area only where they do not.
    float area = 0;
    // Four vertices make a quad; the bound leaves out an incomplete group at the end.
    for (size_t q = 0; q + 3 < v.size(); q += 4) {
        float a = 0;
        for (size_t k = 0; k < 4; ++k) {
            // The last corner pairs with the first, which closes the outline.
            const glm::vec2 p = v[q + k].position, n = v[q + (k + 1) % 4].position;
            a += p.x * n.y - n.x * p.y;
        }
        // The sum is twice the area, and its sign depends on the winding: a 3 x 2 rect sums to 12
        // or -12, and either way counts as 6.
        area += std::abs(a) * 0.5f;
    }
    return area;
}

Rect Bounds(const std::vector<engine::render::QuadVertex>& v) {
    // Starts inside out, so that the first vertex sets both corners. An empty list would return a
    // negative size, so callers that expect no quads check for that instead.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const auto& p : v) {
        lo = glm::min(lo, p.position);
        hi = glm::max(hi, p.position);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

TEST_F(UITest, FillAmountIsClampedToZeroToOne) {
    Image* bar = AddImage("bar", Root(), {});
    // NaN compares false with everything and can slip through a clamp made of comparisons, so it
    // has a row of its own and must come out as 0.
    const struct {
        float in, out;
    } cases[] = {{0.25f, 0.25f},
                 {-0.5f, 0},
                 {1.5f, 1},
                 {1, 1},
                 {0, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 1}};
    for (const auto& c : cases) {
        bar->SetFillAmount(c.in);
        EXPECT_EQ(bar->fillAmount(), c.out) << "set " << c.in;
    }
}

// Gives each test a filled bar anchored at the canvas's bottom-left corner, so its position and
// size can be compared directly with the vertices.
class Fills : public UITest {
protected:
    Image* bar = nullptr;
    void SetUp() override {
        UITest::SetUp();
        // 400 x 100 at (100, 200).
        bar = AddImage("bar", Root(), {{0, 0}, {0, 0}, {0, 0}, {400, 100}, {100, 200}});
        bar->SetType(ImageType::Filled);
    }
    // Draws first, so that the vertices reflect the latest settings. The reference is to the bar's
    // own list, which the next draw may change, so read it before drawing again.
    const std::vector<engine::render::QuadVertex>& Drawn() {
        DrawUI();
        return bar->vertices();
    }
};

TEST_F(Fills, HorizontalAndVerticalFillsCoverTheirShareFromTheOrigin) {
    bar->SetFillAmount(0.3f);
    // 0.3 of 400 is 120, measured from the left until another origin is set.
    EXPECT_TRUE(RectNear(Bounds(Drawn()), {100, 200, 120, 100}));
    // From the right the same 120 end at x = 500, so they start at 380.
    bar->SetFillOrigin(FillOrigin::Right);
    EXPECT_TRUE(RectNear(Bounds(Drawn()), {380, 200, 120, 100}));
    bar->SetFillMethod(FillMethod::Vertical);
    // 0.3 of the height is 30; from the top, at y = 300, the fill starts at 270.
    bar->SetFillOrigin(FillOrigin::Top);
    EXPECT_TRUE(RectNear(Bounds(Drawn()), {100, 270, 400, 30}));
    bar->SetFillOrigin(FillOrigin::Bottom);
    EXPECT_TRUE(RectNear(Bounds(Drawn()), {100, 200, 400, 30}));
    bar->SetFillAmount(0);
    EXPECT_TRUE(Drawn().empty()) << "an empty bar draws nothing";
}

TEST_F(Fills, TheTextureIsCutWithTheQuad) {
    Sprite s = ui.sprite(SpriteShape::Circle);
    bar->SetSprite(s);
    bar->SetFillAmount(0.25f);
    const auto& v = Drawn();
    ASSERT_EQ(v.size(), 4u);
    // A quad's vertices run counter-clockwise from the bottom left, so 0 and 1 are the two ends of
    // its bottom edge.
    EXPECT_NEAR(v[0].uv.x, s.uv.x, 1e-6f);
    EXPECT_NEAR(v[1].uv.x, s.uv.x + s.uv.width * 0.25f, 1e-6f) << "a quarter of the sprite, not the sprite squeezed";
}

TEST_F(Fills, RadialFillSweepsItsShareOfTheRect) {
    bar->SetFillMethod(FillMethod::Radial360);
    // Made square because in a longer rect equal angles no longer sweep equal areas, even at
    // eighths.
    bar->rectTransform().SetSizeDelta({200, 200});  // 200 x 200 at (100, 200)
    for (FillOrigin origin : {FillOrigin::Bottom, FillOrigin::Right, FillOrigin::Top, FillOrigin::Left})
        for (float f : {0.125f, 0.25f, 0.5f, 0.625f, 0.875f, 1.0f}) {
            // A fill of 0.125 sweeps 45 degrees: a triangle with legs of 100, so 5000 of the 40000
            // square units.
            bar->SetFillOrigin(origin);
            bar->SetFillAmount(f);
            // At eighths the swept share of a square is exactly the fill.
            EXPECT_NEAR(Area(Drawn()) / (200 * 200), f, 1e-4f)
                << "origin " << static_cast<int>(origin) << " fill " << f;
        }
    // The centre is (200, 300), so a quarter turn from the top covers x 200 to 300 and y 300 to
    // 400.
    bar->SetFillOrigin(FillOrigin::Top);
    bar->SetFillAmount(0.25f);
    EXPECT_TRUE(RectNear(Bounds(Drawn()), {200, 300, 100, 100})) << "clockwise from the top: the top-right quarter";
    bar->SetFillClockwise(false);
    EXPECT_TRUE(RectNear(Bounds(Drawn()), {100, 300, 100, 100})) << "counter-clockwise: the top-left";
}

TEST_F(UITest, SlicedCornersKeepTheirSizeAndShrinkTogetherWhenTheyMustBe) {
    const Sprite& panel = ui.sprite(SpriteShape::RoundedRect);
    ASSERT_TRUE(panel.hasBorder());
    const float border = panel.border.x;
    Image* image = AddImage("panel", Root(), {{0, 0}, {0, 0}, {0, 0}, {400, 200}, {0, 0}});
    image->SetSprite(panel);
    image->SetType(ImageType::Sliced);
    DrawUI();
    // Slicing makes a grid of three by three, and the first quad is the bottom-left corner.
    ASSERT_EQ(image->quadCount(), 9);
    const auto& v = image->vertices();
    EXPECT_NEAR(v[1].position.x - v[0].position.x, border, 1e-4f) << "the bottom-left corner keeps its pixels";
    EXPECT_NEAR(v[2].position.y - v[1].position.y, border, 1e-4f);

    // More sprite pixels to a unit make the border smaller: a multiplier of 2 halves it. The rect
    // starts at x = 0, so the vertex's position alone is the border's width.
    image->SetPixelsPerUnitMultiplier(2);
    DrawUI();
    EXPECT_NEAR(image->vertices()[1].position.x, border / 2, 1e-4f);

    image->SetPixelsPerUnitMultiplier(1);
    // Two full borders do not fit in 30 units, so each shrinks to 15. The height of 200 has room
    // to spare, but the corner shrinks by the same factor there, or its curve would be distorted.
    image->rectTransform().SetSizeDelta({30, 200});
    DrawUI();
    EXPECT_NEAR(image->vertices()[1].position.x, 15, 1e-4f) << "two borders share a rect narrower than both";
    EXPECT_NEAR(image->vertices()[2].position.y, 15, 1e-4f) << "and the corner keeps its shape";

    // Leaves out the middle quad of the nine. The width goes back to 400, so that the borders fit
    // again.
    image->SetFillCenter(false);
    image->rectTransform().SetSizeDelta({400, 200});
    DrawUI();
    EXPECT_EQ(image->quadCount(), 8) << "a frame alone";
}

TEST_F(UITest, PreserveAspectFitsTheSpriteInsideTheRect) {
    Sprite tall;
    tall.texture = engine::render::Texture::Gradient(4, 8, Color(1), Color(1));
    // Differs from the 4 x 8 texture on purpose of the last check: the native size must come from
    // this field and not from the texture.
    tall.size = {50, 100};
    // The rect spans x 50 to 350 and y 50 to 150. Its height of 100 limits a sprite of 50 x 100,
    // which therefore stays 50 wide, centred from 175 to 225.
    Image* image = AddImage("icon", Root(), {{0, 0}, {0, 0}, {0.5f, 0.5f}, {300, 100}, {200, 100}});
    image->SetSprite(tall);
    image->SetPreserveAspect(true);
    DrawUI();
    EXPECT_TRUE(RectNear(Bounds(image->vertices()), {175, 50, 50, 100}));
    image->SetNativeSize();
    EXPECT_EQ(image->rectTransform().size(), glm::vec2(50, 100));
}

TEST(VectorSprites, EveryShapeIsWhiteWithSoftEdges) {
    // Runs up to the Count enumerator, so a shape added before it is tested without a change here.
    for (int i = 0; i < static_cast<int>(SpriteShape::Count); ++i) {
        const auto shape = static_cast<SpriteShape>(i);
        const VectorSprite v = DrawVectorSprite(shape, 64);
        ASSERT_EQ(v.rgba.size(), 64u * 64u * 4u) << SpriteShapeName(shape);
        int opaque = 0, partial = 0, clear = 0, grey = 0;
        for (size_t p = 0; p < v.rgba.size(); p += 4) {
            const uint8_t a = v.rgba[p + 3];
            opaque += a == 255;
            partial += a > 0 && a < 255;
            clear += a == 0;
            // Counted whatever the alpha: clear pixels must be white as well, since filtering
            // blends neighbouring colours and would otherwise darken the edges.
            grey += v.rgba[p] < 250;
        }
        EXPECT_GT(opaque, 64 * 4) << SpriteShapeName(shape) << " has a body";
        // This shape is exempt from the checks for clear corners and soft edges.
        if (shape == SpriteShape::White) continue;
        EXPECT_GT(clear, 64) << SpriteShapeName(shape) << " leaves room around it";
        EXPECT_GT(partial, 32) << SpriteShapeName(shape) << " is anti-aliased";
        // The coin has a darker rim, which is checked on its own after the loop.
        if (shape != SpriteShape::Coin) {
            EXPECT_EQ(grey, 0) << SpriteShapeName(shape) << " is white, for tints";
        }
    }
    const VectorSprite coin = DrawVectorSprite(SpriteShape::Coin, 64);
    int darker = 0;
    // Only opaque pixels count, so the soft outer edge cannot pass for the rim.
    for (size_t p = 0; p < coin.rgba.size(); p += 4) darker += coin.rgba[p + 3] == 255 && coin.rgba[p] < 220;
    EXPECT_GT(darker, 32) << "the coin's rim shows under any tint";
}

TEST(VectorSprites, ShapesAreWhereTheyShouldBe) {
    // The row length is fixed at 128, so this works only for sprites drawn at that size.
    auto alpha = [](const VectorSprite& v, int x, int y) { return v.rgba[(static_cast<size_t>(y) * 128 + x) * 4 + 3]; };
    const VectorSprite ring = DrawVectorSprite(SpriteShape::Ring, 128);
    EXPECT_EQ(alpha(ring, 64, 64), 0) << "a ring is hollow";
    EXPECT_EQ(alpha(ring, 64, 4), 255);
    const VectorSprite circle = DrawVectorSprite(SpriteShape::Circle, 128);
    EXPECT_EQ(alpha(circle, 64, 64), 255);
    EXPECT_EQ(alpha(circle, 2, 2), 0) << "round, not square";
    // Borders of 63 on both sides leave 2 of the 128 pixels to stretch, so nearly all of the
    // circle goes into the ends.
    EXPECT_EQ(circle.border, glm::vec4(63)) << "sliced on a long rect: a pill";
    const VectorSprite gear = DrawVectorSprite(SpriteShape::Gear, 128);
    EXPECT_EQ(alpha(gear, 64, 64), 0) << "the axle hole";
    const VectorSprite arrow = DrawVectorSprite(SpriteShape::Arrow, 128);
    // A point near the right edge at mid height is inside the shape, and one near the left edge,
    // well off the middle, is not.
    EXPECT_EQ(alpha(arrow, 110, 64), 255) << "it points right";
    EXPECT_EQ(alpha(arrow, 10, 110), 0);
    const VectorSprite play = DrawVectorSprite(SpriteShape::Play, 128);
    EXPECT_EQ(alpha(play, 40, 64), 255);
    EXPECT_EQ(alpha(play, 110, 110), 0);
}

TEST(VectorSprites, TheSpellIconsKeepTheirTelltaleParts) {
    // Draws the shape anew for each spot, so the spots can stand in any order.
    auto alpha = [](SpriteShape shape, int x, int y) {
        const VectorSprite v = DrawVectorSprite(shape, 128);
        return v.rgba[(static_cast<size_t>(y) * 128 + x) * 4 + 3];
    };
    // One pixel to look at. A filled spot must have an alpha of exactly 255 and an empty one
    // exactly 0, so neither may lie on a soft edge.
    struct Spot {
        SpriteShape shape;
        int x, y;  // pixels, y up
        bool filled;
        const char* what;
    };
    // Spots that must be empty sit beside ones that must be filled, so a plain blob fails as
    // surely as a missing part.
    const Spot spots[] = {
        {SpriteShape::Grow, 64, 108, true, "the arrow's tip is up"},
        {SpriteShape::Grow, 64, 17, true, "the bar it rises from"},
        {SpriteShape::Grow, 12, 108, false, "nothing beside the tip"},
        {SpriteShape::Roll, 64, 64, false, "the ring is hollow"},
        {SpriteShape::Roll, 28, 64, true, "the ring's left side"},
        {SpriteShape::Roll, 92, 87, false, "the gap the head points into"},
        {SpriteShape::Stomp, 64, 63, false, "the hoof's cleft"},
        {SpriteShape::Stomp, 83, 83, true, "the hoof"},
        {SpriteShape::Dash, 64, 64, true, "the first chevron's point"},
        {SpriteShape::Dash, 83, 64, false, "the gap between the chevrons"},
        {SpriteShape::Fluff, 64, 64, true, "the cloud's body"},
        {SpriteShape::Fluff, 64, 30, false, "under its flat bottom"},
        {SpriteShape::Fluff, 10, 120, false, "round, not square"},
    };
    for (const Spot& s : spots)
        EXPECT_EQ(alpha(s.shape, s.x, s.y), s.filled ? 255 : 0) << SpriteShapeName(s.shape) << ": " << s.what;
}

TEST_F(UITest, SpritesLiveInTheAtlasBesideTheGlyphs) {
    const Sprite& star = ui.sprite(SpriteShape::Star);
    ASSERT_TRUE(star);
    EXPECT_EQ(star.texture, ui.atlas().texture());
    // Compares addresses: asking again must return the same stored sprite and not a second copy in
    // the atlas.
    EXPECT_EQ(&ui.sprite(SpriteShape::Star), &star) << "drawn once";
    const Rect uv = star.uv;
    EXPECT_GT(uv.width, 0);
    // Its pixels made it into the atlas: the centre of a star is solid.
    const auto& atlas = *ui.atlas().texture();
    // Texture coordinates run from 0 to 1, so they are scaled by the atlas's size: a sprite at
    // 0.25 and 0.0625 wide in an atlas of 1024 has its centre at column 288.
    const int cx = static_cast<int>((uv.x + uv.width / 2) * atlas.width());
    const int cy = static_cast<int>((uv.y + uv.height / 2) * atlas.height());
    EXPECT_EQ(atlas.GetPixel(cx, cy).a, 255);
}

TEST_F(UITest, AFullScreenIsOneRunOfOneTexture) {
    Image* photo = nullptr;
    BuildFullScreen(ui, Root(), &photo);
    DrawUI();
    // The top bar has 1 graphic and its counters 8, the bars 6, the shadow, card and title 3, the
    // buttons 6, the close cross 1 and the photo 1: 26 in all.
    EXPECT_GE(ui.lastFrame().graphics, 26);
    EXPECT_GT(ui.lastFrame().quads, 100);
    // The photo is there but has no sprite yet, so it fits into the same run.
    EXPECT_EQ(ui.lastFrame().drawCalls, 1) << "panels, icons, bars and glyphs share the atlas";

    // A picture from a texture of its own breaks the run where it is drawn.
    photo->SetSprite(Sprite::FromTexture(engine::render::Texture::Checker(8, 8, 2, 2, Color(1), Color(0, 0, 0, 1))));
    DrawUI();
    // The photo lies over the card and under the title and buttons, so the atlas is drawn once
    // before it and once after it.
    EXPECT_EQ(ui.lastFrame().drawCalls, 3);
}

}  // namespace
}  // namespace uitest
