// The town row's models: each opens into its own look through the buildings' material swap, and a
// second swap finds nothing left to change.
#include "game/content/data/models_buildings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/mesh_renderer.h"
#include "game/buildings/building.h"

namespace {

using namespace Tarvek;
namespace render = engine::render;

// One entry per material slot, in the order the renderers are found, with duplicates kept, so two
// lists can be compared slot by slot with ==. The raw pointers own nothing and hold only while the
// models keep their materials.
std::vector<const render::Material*> MaterialsOf(engine::GameObject& root) {
    std::vector<render::MeshRenderer*> renderers;
    root.GetComponentsInChildren(renderers);
    std::vector<const render::Material*> out;
    for (auto* r : renderers)
        for (const auto& m : r->sharedMaterials()) out.push_back(m.get());
    return out;
}

// Compares addresses, so two materials of equal content count as different. The tests add the bool
// up as 0 or 1.
bool Holds(const std::vector<std::shared_ptr<render::Material>>& list, const render::Material* m) {
    for (const auto& l : list)
        if (l.get() == m) return true;
    return false;
}

class BuildingModels : public ::testing::TestWithParam<int> {};

TEST_P(BuildingModels, StartLockedAndOpenIntoTheirOwnLookOnce) {
    engine::World world;
    const content::BuildingModel model = content::BuildBuildingModel(world, GetParam());
    ASSERT_EQ(model.lockedMaterials.size(), model.openMaterials.size());
    ASSERT_FALSE(model.lockedMaterials.empty());
    // Each open name is tried against each locked name, not just against its pair: with "Wall"
    // locked, an open "Wall_New" would fail because it holds the shorter name.
    for (const auto& locked : model.lockedMaterials)
        for (const auto& open : model.openMaterials)
            EXPECT_EQ(open->name.find(locked->name), std::string::npos) << open->name << " holds " << locked->name;

    int lockedParts = 0;
    for (const render::Material* m : MaterialsOf(*model.root)) lockedParts += Holds(model.lockedMaterials, m);
    EXPECT_EQ(lockedParts, static_cast<int>(model.lockedMaterials.size())) << "one part per changing material";

    auto* building = model.root->AddComponent<BuildingToUnlock>();
    building->presentMaterialsToChange = model.lockedMaterials;
    building->futureMaterials = model.openMaterials;
    building->ChangementOnUnlockBuilding();
    const std::vector<const render::Material*> opened = MaterialsOf(*model.root);
    int openParts = 0;
    for (const render::Material* m : opened) {
        EXPECT_FALSE(Holds(model.lockedMaterials, m)) << m->name;
        openParts += Holds(model.openMaterials, m);
    }
    EXPECT_EQ(openParts, lockedParts);
    // The second call is compared with the list from the first, pointer by pointer and in order,
    // so even two open materials trading places between parts would fail.
    building->ChangementOnUnlockBuilding();
    EXPECT_EQ(MaterialsOf(*model.root), opened);
}

INSTANTIATE_TEST_SUITE_P(Row, BuildingModels, ::testing::Range(0, content::kBuildingModels));

// The vectors hold shared pointers, which compare by address, so equality means that one set of
// material objects serves both copies.
TEST(BuildingModels, SharedByEveryCopyInOneWorld) {
    engine::World world;
    const content::BuildingModel a = content::BuildBuildingModel(world, 1);
    const content::BuildingModel b = content::BuildBuildingModel(world, 1);
    EXPECT_EQ(a.lockedMaterials, b.lockedMaterials);
    EXPECT_EQ(MaterialsOf(*a.root), MaterialsOf(*b.root));
    EXPECT_STREQ(content::BuildingPicture(2), "Egg");
}

}  // namespace
