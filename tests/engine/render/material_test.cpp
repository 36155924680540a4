/*
 * Checks who sees a change to a material. Renderers given the same material hold one object, so a
 * write through one is seen through the other. Calling material() on a renderer swaps the material
 * in that slot for a private copy, and later writes to the copy stay with that renderer until a
 * shared material is set again. These tests place renderers in the fixture's scene without
 * drawing; the plain Material tests need no scene.
 */
#include <gtest/gtest.h>

#include "render_fixture.h"

using namespace rendertest;

namespace {

class Materials : public SceneTest {};

TEST_F(Materials, SharedMaterialIsTheSameObjectEverywhere) {
    auto grass = std::make_shared<Material>("Grass");
    auto mesh = shapes::Box();
    MeshRenderer* a = Place(mesh, grass, {0, 0, 5});
    MeshRenderer* b = Place(mesh, grass, {1, 0, 5});
    EXPECT_EQ(a->sharedMaterial(), grass);
    a->sharedMaterial()->color = Color(1, 0, 0, 1);
    EXPECT_EQ(b->sharedMaterial()->color, Color(1, 0, 0, 1));
}

TEST_F(Materials, MaterialMakesOneInstancePerRendererNamedInstance) {
    auto grass = std::make_shared<Material>("Grass");
    grass->SetFloat("_Glossiness", 0.25f);
    auto mesh = shapes::Box();
    MeshRenderer* a = Place(mesh, grass, {0, 0, 5});
    MeshRenderer* b = Place(mesh, grass, {1, 0, 5});

    // The first call makes the copy and puts it in the renderer's slot, so even reading through
    // material() ends the sharing.
    std::shared_ptr<Material> own = a->material();
    EXPECT_NE(own, grass);
    EXPECT_EQ(own->name, "Grass (Instance)");
    EXPECT_EQ(a->material(), own) << "a second call returns the same instance";
    EXPECT_EQ(a->sharedMaterial(), own) << "the instance is what the renderer now holds";
    EXPECT_FLOAT_EQ(own->GetFloat("_Glossiness"), 0.25f);

    own->color = Color(0, 0, 1, 1);
    own->SetFloat("_Glossiness", 0.9f);
    EXPECT_EQ(grass->color, colors::white);
    EXPECT_FLOAT_EQ(grass->GetFloat("_Glossiness"), 0.25f);
    EXPECT_EQ(b->sharedMaterial(), grass);
    EXPECT_EQ(grass->name, "Grass");
}

TEST_F(Materials, SettingASharedMaterialDropsTheInstance) {
    auto grass = std::make_shared<Material>("Grass");
    auto dirt = std::make_shared<Material>("Dirt");
    MeshRenderer* a = Place(shapes::Box(), grass, {0, 0, 5});
    // Called for its effect alone: it makes the copy that SetSharedMaterial must drop.
    a->material();
    a->SetSharedMaterial(dirt);
    EXPECT_EQ(a->sharedMaterial(), dirt);
    // Named after Dirt, so this is a new copy and not the earlier one of Grass.
    EXPECT_EQ(a->material()->name, "Dirt (Instance)");
}

TEST_F(Materials, MaterialSlotsAreIndependent) {
    auto one = std::make_shared<Material>("One");
    auto two = std::make_shared<Material>("Two");
    MeshRenderer* r = Place(shapes::Box(), nullptr, {0, 0, 5});
    r->SetSharedMaterials({one, two});
    // The count follows the list given, not the mesh: a box has a single sub-mesh.
    EXPECT_EQ(r->materialCount(), 2);
    EXPECT_EQ(r->material(1)->name, "Two (Instance)");
    // Slot 1 was copied by the call above, while slot 0 still holds the shared object.
    EXPECT_EQ(r->sharedMaterials()[0], one);
    EXPECT_EQ(r->material(5), nullptr);
}

TEST(Material, FloatsByName) {
    Material m("Water");
    EXPECT_FALSE(m.HasFloat("_Speed"));
    // An unset float reads as 0, so HasFloat is needed to tell it from one set to 0.
    EXPECT_EQ(m.GetFloat("_Speed"), 0);
    m.SetFloat("_Speed", 2);
    m.SetFloat("_Speed", 3);
    m.SetFloat("_Depth", -1);
    EXPECT_TRUE(m.HasFloat("_Speed"));
    EXPECT_EQ(m.GetFloat("_Speed"), 3);
    EXPECT_EQ(m.GetFloat("_Depth"), -1);
    // Three writes but two names: the second write to _Speed replaced the first.
    EXPECT_EQ(m.floats().size(), 2u);
}

TEST(Material, RenderQueueDecidesTransparency) {
    struct Case {
        int queue;
        bool transparent;
    };
    // The limit is inclusive: kQueueTransparent itself is transparent, one below it is not.
    for (const Case c : {Case{Material::kQueueBackground, false}, Case{Material::kQueueGeometry, false},
                         Case{Material::kQueueTransparent - 1, false}, Case{Material::kQueueTransparent, true},
                         Case{Material::kQueueOverlay, true}}) {
        Material m;
        m.renderQueue = c.queue;
        EXPECT_EQ(m.isTransparent(), c.transparent) << "queue " << c.queue;
    }
}

}  // namespace
