// Rect transforms and canvases: anchors, pivots and sizes to rects, the scaler, nesting, the
// Transform's part, what is recomputed when, and world canvases over 3D points.
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// One row of the table: a layout and the rect it must give on two canvas shapes. Rects are x, y,
// width, height in canvas units, with the origin at the bottom left and y pointing up.
struct LayoutCase {
    // Becomes part of the generated test name, so two rows must still differ after their spaces
    // and punctuation have turned into underscores.
    const char* name;
    Layout layout;
    Rect reference;  // canvas rect at 1248 x 2688 (and at 624 x 1344: the same units, half the pixels)
    Rect short_;     // canvas rect at 1248 x 2000 matching width: the canvas is 2000 units tall
};

// Each layout lists anchorMin, anchorMax, pivot, size delta and anchored position. The size is the
// anchor span plus the delta, and the pivot lands on its anchor point plus the position. For the
// top bar the width is 1248 - 48 = 1200, x is 624 - 600 = 24, and y is 2688 - 24 - 60 = 2604. A
// pivot may lie outside the rect: (2, -1) on a 100 unit square puts the left edge at 624 - 200 =
// 424 and the bottom at 0 + 100 = 100.
const std::vector<LayoutCase> kLayouts = {
    {"centred",
     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 80}, {0, 0}},
     {524, 1304, 200, 80},
     {524, 960, 200, 80}},
    {"top bar with margins",
     {{0, 1}, {1, 1}, {0.5f, 1}, {-48, 60}, {0, -24}},
     {24, 2604, 1200, 60},
     {24, 1916, 1200, 60}},
    {"bottom-left corner", {{0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}}, {10, 20, 100, 50}, {10, 20, 100, 50}},
    {"right edge, pivot right",
     {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {300, 100}, {-50, 0}},
     {898, 1294, 300, 100},
     {898, 950, 300, 100}},
    {"anchored region",
     {{0.25f, 0.25f}, {0.75f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
     {312, 672, 624, 672},
     {312, 500, 624, 500}},
    {"region grown and moved",
     {{0, 0}, {1, 0.5f}, {0, 0}, {-100, 40}, {30, -10}},
     {30, -10, 1148, 1384},
     {30, -10, 1148, 1040}},
    {"pivot off the rect",
     {{0.5f, 0}, {0.5f, 0}, {2, -1}, {100, 100}, {0, 0}},
     {424, 100, 100, 100},
     {424, 100, 100, 100}},
};

class Layouts : public UITest, public ::testing::WithParamInterface<LayoutCase> {};

// Takes one element through three screens in a row without laying it out again by hand, so it also
// checks that a new screen size reaches rects that were already computed.
TEST_P(Layouts, AnchorsPivotAndSizeGiveTheRectAtTwoScreenSizes) {
    const LayoutCase& c = GetParam();
    RectTransform* r = Add("element", Root(), c.layout);

    EXPECT_TRUE(RectNear(r->canvasRect(), c.reference)) << "1248 x 2688";
    EXPECT_TRUE(RectNear(r->screenRect(), c.reference)) << "scale 1: units are pixels";

    // Both sides are halved, so the width ratio and the height ratio are each 0.5 and the blend
    // between them has no say in the result.
    SetScreen(624, 1344);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
    EXPECT_TRUE(RectNear(r->canvasRect(), c.reference)) << "the same layout in canvas units";
    const Rect& u = c.reference;
    EXPECT_TRUE(RectNear(r->screenRect(), {u.x / 2, u.y / 2, u.width / 2, u.height / 2})) << "624 x 1344";

    // Has to be in force for the next screen: 2000 / 2688 is below 1, so any weight on height
    // would shrink the scale and the canvas would no longer be 1248 x 2000 units. With width alone
    // the scale is 1248 / 1248 = 1.
    canvas->matchWidthOrHeight = 0;
    SetScreen(1248, 2000);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.0f);
    EXPECT_TRUE(RectNear(r->canvasRect(), c.short_)) << "1248 x 2000, matching width";
}

// GoogleTest accepts just letters, digits and underscores in a parameter name, so "top bar with
// margins" runs as top_bar_with_margins.
INSTANTIATE_TEST_SUITE_P(Table, Layouts, ::testing::ValuesIn(kLayouts), [](const auto& info) {
    std::string n = info.param.name;
    // The cast in the loop matters because std::isalnum is undefined for negative values, which a
    // plain char can hold.
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

struct ScalerCase {
    glm::vec2 screen;
    float match;
    float scale;
};

// At 2496 x 1344 the ratios to the reference are 2 and 0.5, or +1 and -1 as powers of two. Half
// way between is 0, so the scale is 1, where a linear blend would give 1.25. At match 0.25 the
// exponent is 0.75 - 0.25 = 0.5, so the scale is the square root of 2. A screen without width has
// no usable ratio and reads as scale 1.
TEST(CanvasScaler, BlendsWidthAndHeightInLogSpace) {
    const ScalerCase cases[] = {
        {{1248, 2688}, 0.3f, 1.0f},
        {{624, 1344}, 0.0f, 0.5f},
        {{1080, 2340}, 0.0f, 1080.0f / 1248},
        {{1080, 2340}, 1.0f, 2340.0f / 2688},
        {{2496, 1344}, 0.5f, 1.0f},
        {{2496, 1344}, 0.0f, 2.0f},
        {{2496, 1344}, 1.0f, 0.5f},
        {{2496, 1344}, 0.25f, std::pow(2.0f, 0.5f)},
        {{2496, 1344}, 7.0f, 0.5f},  // beyond 1 reads as 1
        {{0, 1344}, 0.5f, 1.0f},     // no screen yet
    };
    for (const ScalerCase& c : cases)
        EXPECT_NEAR(Canvas::ScaleFactorFor(c.screen, Canvas::kReferenceResolution, c.match), c.scale, 1e-5f)
            << c.screen.x << " x " << c.screen.y << " match " << c.match;
}

// The canvas size is in units, so size times scale must give back the screen in pixels. The corner
// element's pivot is its top right corner, 20 units in from the screen's, which is 20 * s pixels.
// Its transform's world position must be that same pixel point, since other code places things
// through the transform.
TEST_F(UITest, ScreenCanvasCoversTheScreenAndPutsWorldPositionsInPixels) {
    SetScreen(1080, 2340);
    const float s = canvas->scaleFactor();
    EXPECT_NEAR(canvas->size().x * s, 1080, 1e-2f);
    EXPECT_NEAR(canvas->size().y * s, 2340, 1e-2f);
    EXPECT_TRUE(RectNear(canvas->rectTransform().screenRect(), {0, 0, 1080, 2340}, 0.05f));

    RectTransform* r = Add("corner", Root(), {{1, 1}, {1, 1}, {1, 1}, {100, 100}, {-20, -20}});
    const glm::vec2 pivotPixels = r->LocalToScreenPoint({0, 0});
    EXPECT_NEAR(pivotPixels.x, 1080 - 20 * s, 1e-2f);
    EXPECT_NEAR(pivotPixels.y, 2340 - 20 * s, 1e-2f);
    const glm::vec3 world = r->transform().position();
    EXPECT_NEAR(world.x, pivotPixels.x, 1e-2f);
    EXPECT_NEAR(world.y, pivotPixels.y, 1e-2f);
}

TEST_F(UITest, ChildrenLayOutInTheirParentsRect) {
    RectTransform* panel = Add("panel", Root(), {{0, 0}, {0, 0}, {0, 0}, {400, 300}, {100, 100}});
    RectTransform* inset = Add("inset", &panel->transform(), {});
    // The four insets are left, bottom, right and top. Inside the 400 x 300 panel at (100, 100)
    // they give x 110, y 120, width 400 - 10 - 30 = 360 and height 300 - 20 - 40 = 240.
    inset->Stretch({10, 20, 30, 40});
    // Centred on the top right corner of the inset, which is (470, 360), so its own corner is 25
    // units less each way: (445, 335).
    RectTransform* badge = Add("badge", &inset->transform(), {{1, 1}, {1, 1}, {0.5f, 0.5f}, {50, 50}, {0, 0}});

    EXPECT_TRUE(RectNear(inset->canvasRect(), {110, 120, 360, 240}));
    EXPECT_TRUE(RectNear(badge->canvasRect(), {445, 335, 50, 50}));
    EXPECT_TRUE(RectNear(inset->rect(), {-180, -120, 360, 240})) << "own space, around the pivot";

    // Nothing is called on the two descendants. The 200 extra units widen the inset from 360 to
    // 560 and carry the badge from x 445 to 645, through two levels of parents.
    panel->SetSizeDelta({600, 300});
    EXPECT_TRUE(RectNear(inset->canvasRect(), {110, 120, 560, 240})) << "the parent's change reaches the child";
    EXPECT_TRUE(RectNear(badge->canvasRect(), {645, 335, 50, 50}));
}

// The pivot is the bottom left corner at (500, 500), so that point stays put while the rest of the
// rect grows or turns around it.
TEST_F(UITest, TransformScaleAndRotationTurnTheRectAboutItsPivot) {
    RectTransform* r = Add("card", Root(), {{0, 0}, {0, 0}, {0, 0}, {200, 100}, {500, 500}});
    r->transform().SetLocalScale(glm::vec3(2));
    EXPECT_TRUE(RectNear(r->screenRect(), {500, 500, 400, 200}));

    // The scale goes back to 1 before the turn; left at 2, the corner checked below would land at
    // y 900 instead of 700.
    r->transform().SetLocalScale(glm::vec3(1));
    r->transform().SetLocalEulerAngles({0, 0, 90});  // counter-clockwise on screen
    glm::vec2 corners[4];
    r->GetScreenCorners(corners);
    // Corner 1 is the bottom right one, 200 units along x from the pivot. A quarter turn sends
    // (200, 0) to (0, 200), hence (500, 700).
    EXPECT_NEAR(corners[1].x, 500, 1e-3f);
    EXPECT_NEAR(corners[1].y, 700, 1e-3f) << "the bottom-right corner swings up";
    // Hit tests undo the turn first. The offset (-50, 100) turns back to (100, 50), inside the 200
    // x 100 rect, while (50, 50) from the next check turns back to (50, -50), below it.
    EXPECT_TRUE(r->ContainsScreenPoint({450, 600})) << "left of the pivot after the turn";
    EXPECT_FALSE(r->ContainsScreenPoint({550, 550})) << "where the unturned rect was";

    // Nested: the child turns and scales with its parent.
    RectTransform* child = Add("child", &r->transform(), {{1, 0}, {1, 0}, {0.5f, 0.5f}, {10, 10}, {0, 0}});
    const glm::vec2 at = child->LocalToScreenPoint({0, 0});
    EXPECT_NEAR(at.x, 500, 1e-3f);
    EXPECT_NEAR(at.y, 700, 1e-3f);
}

// The link between transform and anchored position runs both ways: writing the local position must
// change the anchored position by the same amount. Here (100, 200) plus (30, -50) gives (130,
// 150), and the 60 unit rect follows with its corner 30 less each way.
TEST_F(UITest, MovingTheTransformMovesTheAnchoredPosition) {
    RectTransform* r = Add("coin", Root(), {{0, 0}, {0, 0}, {0.5f, 0.5f}, {60, 60}, {100, 200}});
    EXPECT_TRUE(RectNear(r->canvasRect(), {70, 170, 60, 60}));
    const glm::vec3 local = r->transform().localPosition();
    r->transform().SetLocalPosition(local + glm::vec3(30, -50, 0));  // what a LocalMove tween does
    EXPECT_EQ(r->anchoredPosition(), glm::vec2(130, 150));
    EXPECT_TRUE(RectNear(r->canvasRect(), {100, 120, 60, 60}));

    // At scale 0.5 the 60 unit coin is 30 pixels wide, so a centre at (300, 400) gives a corner at
    // (285, 385). Both ways of placing it take pixels and must convert them to canvas units.
    SetScreen(624, 1344);
    r->transform().SetPosition({300, 400, 0});  // a screen point, as game code places a flying coin
    EXPECT_TRUE(RectNear(r->screenRect(), {285, 385, 30, 30}));
    r->SetScreenPosition({100, 100});
    EXPECT_TRUE(RectNear(r->screenRect(), {85, 85, 30, 30}));
}

// The counters describe the last frame alone, so each change is followed by one DrawUI before they
// are read. Geometry is rebuilt when a rect changes size; vertices are rebuilt when a colour or a
// position changes.
TEST_F(UITest, NothingIsRecomputedUntilSomethingChanges) {
    RectTransform* panel = Add("panel", Root(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 300}, {0, 0}});
    Image* back = AddImage("back", &panel->transform(), {});
    back->rectTransform().Stretch();
    Image* icon = AddImage("icon", &panel->transform(), {{0, 0}, {0, 0}, {0, 0}, {64, 64}, {8, 8}});
    DrawUI();
    EXPECT_EQ(ui.lastFrame().geometryRebuilds, 2) << "first frame builds both";

    // Taken after the first frame, when everything is up to date, so any later increase means that
    // work was done again.
    const uint64_t rectVersion = back->rectTransform().rectVersion();
    const uint64_t matrixVersion = icon->rectTransform().matrixVersion();
    DrawUI();
    DrawUI();
    EXPECT_EQ(ui.lastFrame().geometryRebuilds, 0);
    EXPECT_EQ(ui.lastFrame().vertexRebuilds, 0);
    EXPECT_EQ(back->rectTransform().rectVersion(), rectVersion);
    EXPECT_EQ(icon->rectTransform().matrixVersion(), matrixVersion);

    icon->SetColor({1, 0, 0, 1});
    DrawUI();
    EXPECT_EQ(ui.lastFrame().geometryRebuilds, 0);
    EXPECT_EQ(ui.lastFrame().vertexRebuilds, 1) << "a colour only re-colours the vertices";

    // The panel has no graphic of its own. Both images beneath it move, which makes two vertex
    // rebuilds and no geometry.
    panel->SetAnchoredPosition({10, 0});
    DrawUI();
    EXPECT_EQ(ui.lastFrame().geometryRebuilds, 0) << "a move keeps every rect's size";
    EXPECT_EQ(ui.lastFrame().vertexRebuilds, 2);

    // The icon is anchored to the panel's bottom left corner with a fixed 64 x 64 size, so it
    // shifts with the wider panel but needs no new geometry. The back spans the whole panel and
    // does.
    panel->SetSizeDelta({500, 300});
    DrawUI();
    EXPECT_EQ(ui.lastFrame().geometryRebuilds, 1) << "the stretched back grows; the icon keeps its size";
    EXPECT_GT(back->rectTransform().rectVersion(), rectVersion);
}

// Switching off the object and switching off the component both take a graphic out of the frame's
// count, and making the object active again brings it back without further calls.
TEST_F(UITest, HiddenObjectsAreNeitherDrawnNorLaidOutAgain) {
    Image* a = AddImage("a", Root(), {});
    Image* b = AddImage("b", Root(), {});
    DrawUI();
    EXPECT_EQ(ui.lastFrame().graphics, 2);
    b->gameObject().SetActive(false);
    DrawUI();
    EXPECT_EQ(ui.lastFrame().graphics, 1);
    a->SetEnabled(false);
    DrawUI();
    EXPECT_EQ(ui.lastFrame().graphics, 0);
    b->gameObject().SetActive(true);
    DrawUI();
    EXPECT_EQ(ui.lastFrame().graphics, 1);
}

class WorldCanvas : public UITest {
protected:
    engine::render::Camera* camera = nullptr;
    engine::GameObject* animal = nullptr;
    Canvas* bubble = nullptr;

    // The base SetUp comes first because the rest uses its world. Screen and camera must be given
    // the same pixel size, or the projected point and the canvas would be measured on different
    // screens.
    void SetUp() override {
        UITest::SetUp();
        engine::GameObject* eye = world.CreateObject("Main Camera");
        eye->SetTag("MainCamera");
        camera = eye->AddComponent<engine::render::Camera>();
        SetScreen(624, 1344);
        camera->SetPixelSize(624, 1344);
        animal = world.CreateObject("animal");
        animal->transform().SetPosition({0, 0, 10});
        engine::GameObject* anchor = CreateUIObject(world, "bubble", &animal->transform());
        anchor->transform().SetLocalPosition({0, 0, 0});
        bubble = anchor->AddComponent<Canvas>();
        bubble->renderMode = RenderMode::WorldSpace;
        // The pivot is the bottom centre and the position is 20 units up, so the bubble stands
        // just above the animal's projected point instead of covering it.
        Apply(*anchor->GetComponent<RectTransform>(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {200, 100}, {0, 20}});
    }
};

TEST_F(WorldCanvas, SitsOnTheProjectedPointAndFollowsIt) {
    const float s = bubble->scaleFactor();
    // World canvases use the screen's scale, so 200 x 100 units show as 100 x 50 pixels and the
    // rise of 20 units as 10 pixels. The left edge is 312 - 50 = 262 and the bottom is 672 + 10 =
    // 682.
    EXPECT_FLOAT_EQ(s, 0.5f) << "the screen's scale factor";
    // Pivot at the bottom centre, raised 20 units, on the screen's centre.
    EXPECT_TRUE(RectNear(bubble->rectTransform().screenRect(), {312 - 50, 672 + 10, 100, 50}, 0.05f));
    Image* heart = AddImage("heart", &bubble->transform(), {{0, 0}, {0, 0}, {0, 0}, {40, 40}, {0, 0}});
    EXPECT_TRUE(RectNear(heart->rectTransform().screenRect(), {262, 682, 20, 20}, 0.05f));

    animal->transform().SetPosition({2, 0, 10});
    const glm::vec3 p = camera->WorldToScreenPoint({2, 0, 10});
    // Makes sure the projection really moved; otherwise the next check would also pass with a rect
    // left over from before.
    EXPECT_GT(p.x, 312);
    EXPECT_TRUE(RectNear(heart->rectTransform().screenRect(), {p.x - 50, p.y + 10, 20, 20}, 0.05f))
        << "children follow the object without being moved themselves";
}

TEST_F(WorldCanvas, HidesBehindTheCameraAndStopsCatchingPointers) {
    Image* heart = AddImage("heart", &bubble->transform(), {});
    heart->rectTransform().Stretch();
    DrawUI();
    EXPECT_EQ(ui.lastFrame().canvases, 2);
    // At this point the bubble covers x 262 to 362 and y 682 to 732, so (312, 700) lies inside it.
    // The same point must hit nothing once the animal is behind the camera.
    EXPECT_EQ(ui.Raycast({312, 700}), heart);

    animal->transform().SetPosition({0, 0, -10});
    DrawUI();
    EXPECT_FALSE(bubble->visible());
    EXPECT_EQ(ui.lastFrame().canvases, 1) << "the screen canvas alone";
    EXPECT_EQ(ui.Raycast({312, 700}), nullptr);
}

// A scene may build its world panels before its camera: that is said only when a frame has run
// without one, and then once.
TEST_F(UITest, AWorldCanvasWithoutACameraIsReportedOnceAfterTheFirstFrame) {
    engine::log::MemorySink lines;
    engine::GameObject* anchor = CreateUIObject(world, "lonely");
    auto* lonely = anchor->AddComponent<Canvas>();
    lonely->renderMode = RenderMode::WorldSpace;
    DrawUI();
    EXPECT_FALSE(lonely->visible());
    // No Step has run yet, so a missing camera may still be on its way and nothing is logged.
    EXPECT_EQ(lines.Count("a world canvas needs a camera"), 0) << "still building";
    // Three more frames without a camera must add one line between them, not one each. The count
    // below also asks for the canvas name, so that the culprit can be found in the log.
    for (int i = 0; i < 3; ++i) {
        Step();
        DrawUI();
    }
    EXPECT_FALSE(lonely->visible());
    EXPECT_EQ(lines.Count("Canvas 'lonely': a world canvas needs a camera"), 1);
}

TEST_F(WorldCanvas, ShrinksWithDistanceWhenAskedTo) {
    // The scale is multiplied by reference distance over distance. At 10 away that is 5 / 10, so
    // 200 units * 0.5 * 0.5 = 50 pixels; at 5 away the factor is 1 and the width is 100.
    bubble->referenceDistance = 5;
    EXPECT_NEAR(bubble->rectTransform().screenRect().width, 50, 0.05f) << "twice the reference distance: half";
    animal->transform().SetPosition({0, 0, 5});
    EXPECT_NEAR(bubble->rectTransform().screenRect().width, 100, 0.05f);
}

}  // namespace
}  // namespace uitest
