/*
 * Steps a world in fixed eighths of a second and checks how far WaterMove has scrolled the texture
 * offset of its material. The fixture starts every rendered surface from one shared material, so
 * the tests can tell a private copy from the original. Results are read through the component's
 * water pointer, which stays empty when there is no renderer to take a material from.
 */
#include "game/fields/water_move.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shapes.h"

namespace {

using namespace Tarvek;
namespace render = engine::render;

// An exact binary fraction, so eight steps add up to exactly one second with no rounding in the
// clock.
constexpr float kFrame = 0.125f;

class Water : public ::testing::Test {
protected:
    // Declared before the world, so it is already listening when the world is built and is
    // destroyed after it.
    engine::log::MemorySink log;
    engine::World world;
    std::shared_ptr<render::Material> shared = std::make_shared<render::Material>("Water");
    std::shared_ptr<render::Mesh> disc = render::shapes::Cylinder(3, 0.04f);

    WaterMove* Surface(const char* name) {
        engine::GameObject* o = world.CreateObject(name);
        // The renderer must go on first: the tests expect water to be set as soon as WaterMove has
        // been added, before any step.
        o->AddComponent<render::MeshRenderer>(disc, shared);
        return o->AddComponent<WaterMove>();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Step(kFrame);
    }
};

TEST_F(Water, DriftsDiagonallyATenthOfATexturePerSecondOnItsOwnCopy) {
    WaterMove* pond = Surface("Pond");
    ASSERT_TRUE(pond->water);
    EXPECT_NE(pond->water, shared) << "the surface moves its own copy of the material";
    EXPECT_EQ(pond->gameObject().GetComponent<render::MeshRenderer>()->sharedMaterial(), pond->water);
    Steps(20);  // 2.5 s
    EXPECT_NEAR(pond->water->mainTextureOffset.x, 0.25f, 1e-5f);
    EXPECT_NEAR(pond->water->mainTextureOffset.y, 0.25f, 1e-5f);
    EXPECT_EQ(shared->mainTextureOffset, glm::vec2(0)) << "the shared material stays put";
}

TEST_F(Water, TwoSurfacesDriftApartFromTheirStarts) {
    WaterMove* first = Surface("First");
    Steps(8);  // 1 s
    WaterMove* second = Surface("Second");
    Steps(8);
    // The first surface has run 16 steps (2 s) and the second only 8 (1 s), so each offset counts
    // from its own start.
    EXPECT_NEAR(first->water->mainTextureOffset.x, 0.2f, 1e-5f);
    EXPECT_NEAR(second->water->mainTextureOffset.x, 0.1f, 1e-5f);
}

TEST_F(Water, ALongRunWrapsWithinOneTileAndStaysOnCourse) {
    WaterMove* pond = Surface("Pond");
    Steps(8 * 23);  // 23 s: 2.3 texture widths, the same picture as 0.3
    EXPECT_NEAR(pond->water->mainTextureOffset.x, 0.3f, 1e-4f);
    EXPECT_NEAR(pond->water->mainTextureOffset.y, 0.3f, 1e-4f);
}

TEST_F(Water, ZeroTimeScaleFreezesTheWater) {
    WaterMove* pond = Surface("Pond");
    Steps(4);
    // Four steps first, so the offset is already about 0.05 and a freeze can be told from never
    // having moved.
    const glm::vec2 at = pond->water->mainTextureOffset;
    world.time().SetTimeScale(0);
    Steps(8);
    EXPECT_EQ(pond->water->mainTextureOffset, at);
}

TEST_F(Water, ASurfaceWithoutARendererSaysSoAndStaysStill) {
    engine::GameObject* o = world.CreateObject("Bare");
    WaterMove* w = o->AddComponent<WaterMove>();
    Steps(2);
    EXPECT_FALSE(w->water);
    EXPECT_TRUE(log.Contains("no mesh renderer"));
}

}  // namespace
