// The draw list as PrepareFrame builds it, without a GPU: batching, culling and order.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "render_fixture.h"

using namespace rendertest;

namespace {

class DrawList : public SceneTest {
protected:
    // One mesh object for the whole test, since sharing it is what lets renderers fall into one
    // batch.
    std::shared_ptr<Mesh> box = shapes::Box();

    // Returns the renderer's own list by reference, so read it before preparing another frame.
    const std::vector<BatchInfo>& Prepare() {
        renderer.PrepareFrame(viewport);
        return renderer.frameBatches();
    }
};

TEST_F(DrawList, RenderersSharingMeshAndMaterialMakeOneBatch) {
    auto grass = Unlit(colors::white, "Grass");
    // Ten columns and ten rows from -4.5 to 4.5. At depth 30 the view reaches about 17 each way,
    // so nothing is culled and the count must be 100.
    for (int i = 0; i < 100; ++i) Place(box, grass, {(i % 10) - 4.5f, (i / 10) - 4.5f, 30});
    const auto& batches = Prepare();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].instances, 100);
    EXPECT_EQ(batches[0].material, grass.get());
    EXPECT_EQ(renderer.stats().visibleRenderers, 100);
}

TEST_F(DrawList, EachMaterialOrMeshIsItsOwnBatch) {
    auto a = Unlit(colors::white, "A"), b = Unlit(colors::black, "B");
    auto sphere = shapes::Sphere();
    for (int i = 0; i < 10; ++i) Place(box, i % 2 ? a : b, {i - 5.0f, 0, 20});
    EXPECT_EQ(Prepare().size(), 2u);
    // The sphere reuses material a, so the third batch comes from the mesh alone.
    Place(sphere, a, {0, 2, 20});
    EXPECT_EQ(Prepare().size(), 3u);
}

TEST_F(DrawList, AnOwnMaterialInstanceLeavesTheSharedBatch) {
    auto a = Unlit(colors::white, "A");
    MeshRenderer* first = Place(box, a, {0, 0, 10});
    Place(box, a, {1, 0, 10});
    EXPECT_EQ(Prepare().size(), 1u);
    // Asking for material() gives this renderer its own instance, so the second box keeps the
    // shared one and the two no longer batch.
    first->material()->color = Color(1, 0, 0, 1);
    EXPECT_EQ(Prepare().size(), 2u);
}

TEST_F(DrawList, CullsWhatIsOutsideTheView) {
    auto a = Unlit(colors::white);
    Place(box, a, {0, 0, 10});
    MeshRenderer* behind = Place(box, a, {0, 0, -10});
    MeshRenderer* far = Place(box, a, {0, 0, 2000});
    // At depth 10 the view is about 5.8 wide to each side, so x = 100 is far out.
    MeshRenderer* aside = Place(box, a, {100, 0, 10});
    const auto& batches = Prepare();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].instances, 1);
    EXPECT_EQ(renderer.stats().culledRenderers, 3);
    EXPECT_FALSE(behind->isVisible());
    EXPECT_FALSE(far->isVisible());
    EXPECT_FALSE(aside->isVisible());
    // Turning round brings the one behind into view.
    camera->transform().SetEulerAngles({0, 180, 0});
    // Visibility is worked out while a frame is prepared, so turning the camera shows only after
    // this call.
    Prepare();
    EXPECT_TRUE(behind->isVisible());
}

TEST_F(DrawList, AnObjectHalfInTheViewIsKept) {
    // Its centre is outside the left edge, its far corner inside.
    const float edge = std::tan(glm::radians(30.0f)) * 10;  // half width at z = 10 (square viewport)
    // The edge is at about -5.77 and the centre at -7.27; half the width of 4 brings the right
    // side to -5.27, inside the view. Culling by the centre alone would drop it.
    MeshRenderer* r = Place(shapes::Box({4, 1, 1}), Unlit(colors::white), {-edge - 1.5f, 0, 10});
    Prepare();
    EXPECT_TRUE(r->isVisible());
}

TEST_F(DrawList, DisabledInactiveMaskedOrEmptyRenderersAreLeftOut) {
    auto a = Unlit(colors::white);
    Place(box, a, {0, 0, 10})->SetEnabled(false);
    Place(box, a, {1, 0, 10})->gameObject().SetActive(false);
    MeshRenderer* masked = Place(box, a, {2, 0, 10});
    masked->gameObject().SetLayer(5);
    // Clears bit 5 only, so the other layers are still drawn.
    camera->cullingMask = ~(1u << 5);
    Place(nullptr, a, {0, 1, 10});
    Place(box, nullptr, {0, 2, 10});
    EXPECT_TRUE(Prepare().empty());
    // The masked box and the two without a mesh or a material count; being registered does not
    // mean being drawn.
    EXPECT_EQ(renderer.meshRendererCount(), 3);  // the enabled, active ones are registered
}

TEST_F(DrawList, OpaqueFrontToBackThenTransparentBackToFront) {
    auto glass = Unlit(Color(1, 1, 1, 0.5f), "Glass");
    glass->renderQueue = Material::kQueueTransparent;
    auto water = Unlit(Color(0, 0, 1, 0.5f), "Water");
    water->renderQueue = Material::kQueueTransparent;
    // Each object differs from the others in mesh or material, so nothing merges and each batch
    // stands for one distance.
    auto sphere = shapes::Sphere(), cone = shapes::Cone(), cylinder = shapes::Cylinder();
    Place(sphere, Unlit(colors::white, "Far"), {0, 0, 30});
    Place(box, glass, {0, 0, 8});
    Place(cone, Unlit(colors::white, "Near"), {0, 0, 5});
    Place(cylinder, water, {0, 0, 25});
    Place(box, Unlit(colors::white, "Middle"), {0, 1, 15});
    const auto& b = Prepare();
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[0].material->name, "Near");
    EXPECT_EQ(b[1].material->name, "Middle");
    EXPECT_EQ(b[2].material->name, "Far");
    EXPECT_EQ(b[3].material->name, "Water");  // transparent, the farther first
    EXPECT_EQ(b[4].material->name, "Glass");
}

TEST_F(DrawList, RenderQueueComesBeforeDistance) {
    auto late = Unlit(colors::white, "Late");
    late->renderQueue = Material::kQueueGeometry + 10;
    auto early = Unlit(colors::white, "Early");
    early->renderQueue = Material::kQueueGeometry - 10;
    auto overlay = Unlit(colors::white, "Overlay");
    overlay->renderQueue = Material::kQueueOverlay;
    auto glass = Unlit(colors::white, "Glass");
    glass->renderQueue = Material::kQueueTransparent;
    // The distances work against the queues: Early is at 50 but goes before Late at 5, and Glass
    // is nearest but comes third.
    Place(box, late, {0, 0, 5});
    Place(box, early, {0, 0, 50});
    Place(box, overlay, {0, 0, 60});
    Place(box, glass, {0, 0, 4});
    const auto& b = Prepare();
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0].material->name, "Early");
    EXPECT_EQ(b[1].material->name, "Late");
    EXPECT_EQ(b[2].material->name, "Glass");
    EXPECT_EQ(b[3].material->name, "Overlay");
}

TEST_F(DrawList, MaterialSlotsDrawTheirSubMeshes) {
    auto two = shapes::Box();
    // Splits the 36 indices of the box, 12 triangles, into two halves of 18.
    two->SetSubMeshes({{0, 18}, {18, 18}});
    MeshRenderer* r = Place(two, nullptr, {0, 0, 10});
    r->SetSharedMaterials({Unlit(colors::white, "Top"), Unlit(colors::black, "Bottom"), Unlit(colors::black, "Extra")});
    const auto& b = Prepare();
    ASSERT_EQ(b.size(), 3u);
    int seen[2] = {0, 0};
    for (const BatchInfo& info : b) ++seen[info.subMesh];
    EXPECT_EQ(seen[0], 1);
    // Bottom and Extra look alike but are two material objects, so sub-mesh 1 gets two batches.
    EXPECT_EQ(seen[1], 2);  // the extra material draws the last sub-mesh again
}

TEST_F(DrawList, BlobShadowsAreOneBatchAfterTheOpaques) {
    auto white = Unlit(colors::white);
    MeshRenderer* a = Place(box, white, {0, 0, 10});
    MeshRenderer* b = Place(box, white, {2, 0, 10});
    a->castShadow = b->castShadow = true;
    const auto& list = Prepare();
    // One batch holds both boxes and one holds both blobs.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].kind, BatchKind::Shadow);
    EXPECT_EQ(list[1].instances, 2);
    // High above the ground the blob is gone.
    b->transform().SetPosition({2, 50, 10});
    a->transform().SetPosition({0, 50, 10});
    // The camera follows the boxes up so that they stay in view; otherwise culling, not height,
    // could explain the missing blobs.
    camera->transform().LookAt({0, 50, 10});
    for (const BatchInfo& info : Prepare()) EXPECT_NE(info.kind, BatchKind::Shadow);
}

TEST_F(DrawList, NoCameraMeansNoBatchesAndOneWarning) {
    engine::log::MemorySink sink;
    Place(box, Unlit(colors::white), {0, 0, 10});
    camera->SetEnabled(false);
    EXPECT_TRUE(Prepare().empty());
    // A second frame without a camera, which must not log the warning again.
    Prepare();
    EXPECT_EQ(sink.Count("no enabled Camera"), 1);
}

TEST_F(DrawList, DestroyedRenderersLeaveTheRegistry) {
    auto a = Unlit(colors::white);
    std::vector<MeshRenderer*> all;
    for (int i = 0; i < 5; ++i) all.push_back(Place(box, a, {i - 2.0f, 0, 10}));
    // Removes from the middle of the registry, so the renderers around the gaps have to stay
    // registered and drawn.
    world.Destroy(&all[1]->gameObject());
    world.Destroy(&all[3]->gameObject());
    // The count is read after a step, so the test does not ask that Destroy itself shrinks the
    // registry.
    world.Step(0.016f);
    EXPECT_EQ(renderer.meshRendererCount(), 3);
    const auto& b = Prepare();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].instances, 3);
}

}  // namespace
