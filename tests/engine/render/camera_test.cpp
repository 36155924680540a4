/*
 * Checks how a Camera maps between world points and pixels, and how input layers and the main
 * camera are chosen. The fixture sets an 800 by 600 viewport; tests then place the camera, project
 * points with WorldToScreenPoint and go back with the ray and point functions. Screen x and y are
 * pixels with y growing upwards, and z is the depth in front of the camera.
 */
#include <gtest/gtest.h>

#include "render_fixture.h"

using namespace rendertest;

namespace {

// The viewport is wider than it is high, so mixing up width and height shows in the numbers. The
// base SetUp runs first and the size is set over its own.
class CameraMath : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        viewport = {800, 600};
        renderer.SetViewport(viewport);
    }
};

TEST_F(CameraMath, AspectComesFromTheViewport) {
    EXPECT_EQ(camera->pixelWidth(), 800);
    EXPECT_EQ(camera->pixelHeight(), 600);
    EXPECT_FLOAT_EQ(camera->aspect(), 800.0f / 600.0f);
    // A camera enabled later takes the current size too.
    engine::GameObject* o = world.CreateObject("second");
    Camera* late = o->AddComponent<Camera>();
    EXPECT_EQ(late->pixelWidth(), 800);
}

TEST_F(CameraMath, PointAheadLandsInTheMiddleAtItsDistance) {
    camera->transform().SetPosition({1, 2, 3});
    camera->transform().LookAt({1, 2, 13});
    const glm::vec3 s = camera->WorldToScreenPoint({1, 2, 13});
    EXPECT_NEAR(s.x, 400, 1e-2f);
    EXPECT_NEAR(s.y, 300, 1e-2f);
    EXPECT_NEAR(s.z, 10, 1e-4f);
}

TEST_F(CameraMath, RightAndUpOfTheCameraAreRightAndUpOnScreen) {
    const glm::vec3 right = camera->WorldToScreenPoint({1, 0, 10});
    const glm::vec3 up = camera->WorldToScreenPoint({0, 1, 10});
    EXPECT_GT(right.x, 400);
    EXPECT_NEAR(right.y, 300, 1e-3f);
    EXPECT_GT(up.y, 300);
    EXPECT_NEAR(up.x, 400, 1e-3f);
    // The vertical field of view spans the height: the top edge at tan(fov/2) * distance.
    const glm::vec3 top = camera->WorldToScreenPoint({0, std::tan(glm::radians(30.0f)) * 10, 10});
    EXPECT_NEAR(top.y, 600, 1e-2f);
}

TEST_F(CameraMath, BehindTheCameraHasNegativeDepth) { EXPECT_LT(camera->WorldToScreenPoint({0, 0, -5}).z, 0); }

TEST_F(CameraMath, ScreenRayAndScreenPointRoundTrip) {
    camera->transform().SetPosition({-3, 4, -2});
    camera->transform().SetEulerAngles({25, 40, 0});
    camera->fieldOfView = 50;
    const glm::vec2 pixels[] = {{0, 0}, {800, 600}, {400, 300}, {123.5f, 456.25f}, {799, 1}};
    for (const glm::vec2& p : pixels) {
        const Ray ray = camera->ScreenToWorldRay(p);
        EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5f);
        // These distances run along the ray, not along the view axis, so only x and y are compared
        // here.
        for (float distance : {1.0f, 7.5f, 60.0f}) {
            const glm::vec3 w = ray.GetPoint(distance);
            const glm::vec3 back = camera->WorldToScreenPoint(w);
            EXPECT_NEAR(back.x, p.x, 0.05f) << "pixel " << p.x << "," << p.y << " at " << distance;
            EXPECT_NEAR(back.y, p.y, 0.05f) << "pixel " << p.x << "," << p.y << " at " << distance;
        }
        // The ray starts on the near plane.
        EXPECT_NEAR(camera->WorldToScreenPoint(ray.origin).z, camera->nearClipPlane, 1e-3f);
        // Here the 12 is a depth, so it has to come back as z for the corner pixels as well.
        const glm::vec3 world = camera->ScreenToWorldPoint({p.x, p.y, 12});
        const glm::vec3 screen = camera->WorldToScreenPoint(world);
        EXPECT_NEAR(screen.x, p.x, 0.05f);
        EXPECT_NEAR(screen.y, p.y, 0.05f);
        EXPECT_NEAR(screen.z, 12, 1e-3f);
    }
}

TEST_F(CameraMath, EventMaskSaysWhichLayersTakeInput) {
    camera->eventMask = (1u << 0) | (1u << 5);
    EXPECT_TRUE(camera->TakesEventsFrom(0));
    EXPECT_TRUE(camera->TakesEventsFrom(5));
    EXPECT_FALSE(camera->TakesEventsFrom(4));
    // Layer 40 lies beyond the bits of a 32-bit mask and has to give false.
    EXPECT_FALSE(camera->TakesEventsFrom(40));
}

TEST_F(CameraMath, MainCameraPrefersTheTaggedOne) {
    engine::GameObject* other = world.CreateObject("other");
    other->AddComponent<Camera>();
    EXPECT_EQ(renderer.mainCamera(), camera);
    // The choice follows the enabled state both ways: the other camera steps in, then gives way
    // again.
    camera->SetEnabled(false);
    EXPECT_EQ(renderer.mainCamera(), other->GetComponent<Camera>());
    camera->SetEnabled(true);
    EXPECT_EQ(renderer.mainCamera(), camera);
}

}  // namespace
