// The pointer to a newly opened building: its angle rule, its aim point, and when it shows.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera.h"
#include "game/player/cam.h"
#include "tests/game/rewards/widgets_fixture.h"

namespace rewards_test {
namespace {

// A point in screen pixels, the screen's size, and the angle expected for it, counted from the
// right and growing upwards.
struct AngleCase {
    const char* what;
    glm::vec2 screen;
    int width, height;
    float degrees;
};

// The factor 3.14159265 / 3.1415 is in the expected values because the conversion to degrees uses
// the shorter pi. Straight up therefore gives about 90.0027 and not 90, a gap wider than the
// tolerance of 0.001. Halving in whole pixels turns 1081 into 540, so a point at y = 1170 on the
// 2341-high screen is still exactly level.
TEST(PointerAngle, IsMeasuredFromTheScreensCentreInWholePixels) {
    const AngleCase cases[] = {
        {"right", {900, 1170}, 1080, 2340, 0},
        {"above", {540, 2000}, 1080, 2340, 90.0f * 3.14159265f / 3.1415f},
        {"left", {100, 1170}, 1080, 2340, 180.0f * 3.14159265f / 3.1415f},
        {"below", {540, 10}, 1080, 2340, -90.0f * 3.14159265f / 3.1415f},
        // Odd sizes: the centre is (540, 1170), not (540.5, 1170.5).
        {"right, odd size", {700, 1170}, 1081, 2341, 0},
        {"above, odd size", {540, 1500}, 1081, 2341, 90.0f * 3.14159265f / 3.1415f},
    };
    for (const AngleCase& c : cases)
        EXPECT_NEAR(UIArrow::AngleTowards(c.screen, c.width, c.height), c.degrees, 1e-3f) << c.what;
    EXPECT_NEAR(UIArrow::AngleTowards({540, 2000}, 1080, 2340), 90.003f, 1e-3f);
}

// With the flag set, a target 100 units off along z gives z = 2 + 10 = 12; without it the target
// itself comes back. A target about a millionth of a unit away has no usable direction, so the aim
// stays on the player's own position.
TEST(PointerAim, TakesAPointTenUnitsTowardsTheTargetWhileTheFieldsAreClose) {
    EXPECT_EQ(UIArrow::AimPoint({1, 0, 2}, {1, 0, 102}, true), glm::vec3(1, 0, 12));
    EXPECT_EQ(UIArrow::AimPoint({1, 0, 2}, {1, 0, 102}, false), glm::vec3(1, 0, 102));
    EXPECT_EQ(UIArrow::AimPoint({1, 0, 2}, {1, 0, 2.000001f}, true), glm::vec3(1, 0, 2)) << "on the target";
}

class Pointer : public WidgetsFixture {
protected:
    engine::GameObject* Target(const char* name, glm::vec3 at) {
        engine::GameObject* o = world->CreateObject(name);
        o->transform().SetPosition(at);
        return o;
    }
    // Works the angle out afresh from the player and the camera as they stand now. Call it after
    // the step being checked, or the camera may have moved since. The true it passes matches a
    // level whose fields are still close.
    float ExpectedAngle(glm::vec3 target) {
        const engine::render::Camera* lens = Registry::Of(*world).Get<Cam>()->tkCamera.get();
        const glm::vec3 aim = UIArrow::AimPoint(player->transform().position(), target, true);
        const glm::vec3 screen = lens->WorldToScreenPoint(aim);
        return UIArrow::AngleTowards(glm::vec2(screen), lens->pixelWidth(), lens->pixelHeight());
    }
    // Brings a difference of angles into -180 up to but not including 180, so that 359 and 1 count
    // as two degrees apart. For example 350 becomes 890, leaves 170 and ends as -10. The input
    // must not be below -540, because fmod keeps the sign of a negative number.
    static float Wrapped(float degrees) {
        const float d = std::fmod(degrees + 540.0f, 360.0f) - 180.0f;
        return d;
    }
    float Turned() const { return arrow->transform().localEulerAngles().z; }
};

// The angle is compared with one computed through the live camera, not with a fixed number, so the
// test holds wherever the camera stands.
TEST_F(Pointer, ShowsAtTheEdgeTurnedTowardsItsTargetRetargetsAndHides) {
    Start();
    ASSERT_NE(arrow->cursorImage, nullptr);
    EXPECT_EQ(arrow->cursorImage->name(), "cursorImage");
    EXPECT_FALSE(arrow->cursorImage->activeSelf()) << "hidden until a building opens";
    EXPECT_FALSE(ListedUi(Dumped(), "cursorImage"));

    const glm::vec3 p = player->transform().position();
    engine::GameObject* left = Target("Left", p + glm::vec3(-40, 0, 0));
    // The arrow is stepped once after Activate, and the turn is read only after that frame.
    arrow->Activate(&left->transform());
    world->Step(kFrame);
    EXPECT_TRUE(arrow->isActivated);
    EXPECT_TRUE(ListedUi(Dumped(), "cursorImage"));
    EXPECT_NEAR(Wrapped(Turned() - ExpectedAngle(left->transform().position())), 0, 0.01f);
    EXPECT_GT(std::abs(Wrapped(Turned())), 90) << "a target to the left turns it left";
    // The marker rides out to the screen's edge, not just around the middle.
    const glm::vec2 out = engine::ui::RectTransformOf(*arrow->cursorImage).anchoredPosition();
    // The bound is positive although the target lies to the left: the arrow's rotation gives the
    // direction, and this offset gives the distance along it.
    EXPECT_GT(out.x, 400);

    // A second target while active simply takes over.
    engine::GameObject* ahead = Target("Ahead", p + glm::vec3(0, 0, 60));
    arrow->Activate(&ahead->transform());
    world->Step(kFrame);
    // Taken after the second step, so the angles to both targets come from the same camera pose
    // and differ only by the target.
    const float leftAngle = ExpectedAngle(left->transform().position());
    EXPECT_NEAR(Wrapped(Turned() - ExpectedAngle(ahead->transform().position())), 0, 0.01f);
    EXPECT_GT(std::abs(Wrapped(Turned() - leftAngle)), 30) << "it turned away from the first target";

    arrow->Desactivate();
    world->Step(kFrame);
    EXPECT_FALSE(arrow->isActivated);
    EXPECT_FALSE(arrow->cursorImage->activeSelf());
    EXPECT_FALSE(ListedUi(Dumped(), "cursorImage"));
}

// A null target is refused: it leaves a log line and the arrow stays inactive and hidden.
TEST_F(Pointer, NoTargetOnlyLogs) {
    Start();
    arrow->Activate(nullptr);
    EXPECT_TRUE(log.Contains("Target null"));
    EXPECT_FALSE(arrow->isActivated);
    EXPECT_FALSE(arrow->cursorImage->activeSelf());
}

// Drives the arrow through the controller's event and not by direct calls, so it also proves that
// the arrow is subscribed after loading. A target shows the marker and null hides it, both at
// once, without a step in between.
TEST_F(Pointer, FollowsTheGameControllersWordFromAnUnlockToAnEntrance) {
    Start();
    Game* controller = Registry::Of(*world).Get<Game>();
    ASSERT_NE(controller, nullptr);
    engine::GameObject* entrance = Target("Entrance", {-30, 0, 5});
    controller->onPointArrow.Invoke(&entrance->transform());
    EXPECT_TRUE(arrow->cursorImage->activeSelf());
    // Walking into any entrance says so with no target.
    controller->onPointArrow.Invoke(nullptr);
    EXPECT_FALSE(arrow->cursorImage->activeSelf());
}

}  // namespace
}  // namespace rewards_test
