/*
 * Builds the full-size grass from tuning data and checks what comes out: the rows, the blades'
 * layer and tag, the materials, and the field settings copied from the tuning. BuildIt() calls
 * BuildGrassFields() in one of two ways, chosen by the test parameter, and steps one frame before
 * the result is inspected. Both ways must give the same field. A separate test covers tuning with
 * too few fields, where no manager is made.
 */
#include "game/fields/grass_fields.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_renderer.h"
#include "game/content/data/tuning.h"
#include "game/fields/grass_manager.h"

namespace fields_test {
namespace {

using namespace Tarvek;

// The parameter says whether the field is built inside a scene load (true) or directly in the
// world (false).
class BuildFields : public ::testing::TestWithParam<bool> {
protected:
    engine::log::MemorySink log;
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>(3);
    content::Tuning tuning;

    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        // Three fields that differ in each value, so a mix-up between them would show: field 1 has
        // colour (90, 170, 70), strengh 5 and value 2.
        for (int i = 0; i < 3; ++i) {
            content::FieldTuning f;
            f.fieldColor = engine::render::Rgba8(40 + 50 * i, 200 - 30 * i, 60 + 10 * i);
            f.strengh = 5 * i;
            f.grassValue = 1 + i;
            tuning.fields.push_back(f);
        }
    }
    void TearDown() override {
        world.reset();
        engine::log::SetConsoleEnabled(true);
    }

    // Built straight away, or inside a scene whose colliders start only when it is whole.
    GrassManager* BuildIt() {
        GrassManager* made = nullptr;
        if (GetParam()) {
            // The lambda writes to the local `made`, so the scene may be loaded only while
            // BuildIt() is still running.
            world->RegisterScene("Level", [&](engine::World& w) { made = BuildGrassFields(w, tuning); });
            EXPECT_TRUE(world->LoadScene("Level"));
        } else {
            made = BuildGrassFields(*world, tuning);
        }
        world->Step(0.125f);
        return made;
    }
};

TEST_P(BuildFields, LushFieldOnTheGrassLayerWithOneMaterialPerPart) {
    GrassManager* grass = BuildIt();
    ASSERT_NE(grass, nullptr);
    ASSERT_EQ(GrassManager::Instance(*world), grass);
    ASSERT_EQ(grass->grassRows.size(), 60u);
    // 60 rows of 200 blades make 12000; the loop below asks for more than 200 in each row.
    EXPECT_GE(grass->baseNumberGrass(), 12000);
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(*world);
    EXPECT_EQ(physics.layers().LayerToName(8), "Grass");
    // Every blade is filed as a static; the authoring ground is not.
    EXPECT_EQ(physics.staticCount(), static_cast<int>(grass->baseNumberGrass()));

    for (int part = 0; part < 3; ++part) {
        std::set<engine::render::Material*> materials;
        for (int r = 20 * part; r < 20 * part + 20; ++r) {
            engine::Transform& row = *grass->grassRows[static_cast<size_t>(r)].listGrassParent;
            ASSERT_GT(row.childCount(), 200);
            for (int i = 0; i < row.childCount(); ++i) {
                engine::GameObject& blade = row.GetChild(i)->gameObject();
                ASSERT_EQ(blade.layer(), 8);
                ASSERT_EQ(blade.tag(), "Grass");
                materials.insert(blade.GetComponent<engine::render::MeshRenderer>()->sharedMaterial().get());
            }
        }
        // Comparing pointers, a single entry means that the part's blades share one material
        // object, so changing its texture recolours the whole part.
        ASSERT_EQ(materials.size(), 1u) << part;
        // Parts 0 and 1 open on field 0 and part 2 on field 1.
        EXPECT_EQ((*materials.begin())->mainTexture, grass->fieldSettings[part == 2 ? 1 : 0].fieldColor);
    }
    for (size_t i = 0; i < tuning.fields.size(); ++i) {
        // The added 0.5 turns the cut to whole bytes into rounding, so a channel that comes back
        // as 89.9999 still compares as 90.
        const glm::vec4 c = tuning.fields[i].fieldColor * 255.0f + 0.5f;
        EXPECT_EQ(grass->fieldSettings[i].fieldColor->GetPixel(1, 1), glm::u8vec4(c)) << i;
        EXPECT_EQ(grass->fieldSettings[i].strengh, tuning.fields[i].strengh);
        EXPECT_EQ(grass->fieldSettings[i].grassValue, tuning.fields[i].grassValue);
    }
    EXPECT_NE(world->FindObjectByName("Grounds"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, BuildFields, ::testing::Values(false, true), [](const auto& info) {
    return info.param ? std::string("InsideAScene") : std::string("Directly");
});

TEST(BuildFieldsErrors, NeedsTwoFields) {
    engine::log::MemorySink log;
    engine::log::SetConsoleEnabled(false);
    engine::World world;
    content::Tuning tuning;
    // One field is too few because the opening layout already shows fields 0 and 1.
    tuning.fields.resize(1);
    EXPECT_EQ(BuildGrassFields(world, tuning), nullptr);
    EXPECT_TRUE(log.Contains("the tuning has 1 fields; the grass needs at least 2"));
    engine::log::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace fields_test
