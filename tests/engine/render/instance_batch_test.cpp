// InstanceBatch: one batch of the draw list culled as one box, its instances placed by its owner,
// hidden slots drawing nothing, only the written slots uploaded.
#include "engine/render/instance_batch.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <vector>

#include "render_fixture.h"

using namespace rendertest;

namespace {

// The scale applies first and the translation after it, so p is the instance's centre whatever the
// scale.
glm::mat4 At(const glm::vec3& p, float scale = 1) {
    return glm::scale(glm::translate(glm::mat4(1), p), glm::vec3(scale));
}

// For tests of culling and bookkeeping: frames are prepared and their batch list read, but not
// drawn.
class Instanced : public SceneTest {
protected:
    std::shared_ptr<Mesh> box = shapes::Box();  // unit cube around its centre

    // Each call makes a new object with its own InstanceBatch, so two calls with one material
    // still give two batches.
    InstanceBatch* MakeBatch(const std::shared_ptr<Material>& material, const char* name = "batch") {
        return world.CreateObject(name)->AddComponent<InstanceBatch>(box, material);
    }
    // The list is handed out by reference, so read it before preparing the next frame.
    const std::vector<BatchInfo>& Prepare() {
        renderer.PrepareFrame(viewport);
        return renderer.frameBatches();
    }
};

TEST_F(Instanced, ThousandInstancesAreOneBatchCulledAsOne) {
    auto grass = Unlit(colors::white, "Grass");
    InstanceBatch* batch = MakeBatch(grass);
    // 40 columns 0.5 apart and 25 rows 0.2 apart: centres run from -10 to 9.5 in x and from -2 to
    // 2.8 in y. The cubes add half a unit on each side.
    for (int i = 0; i < 1000; ++i) batch->Add(At({(i % 40) * 0.5f - 10, (i / 40) * 0.2f - 2, 30}));
    const auto& batches = Prepare();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].instances, 1000);
    EXPECT_EQ(batches[0].mesh, box.get());
    EXPECT_EQ(batches[0].material, grass.get());
    // An instance batch has its own counters and does not show up among the ordinary renderers.
    EXPECT_EQ(renderer.stats().visibleInstanceBatches, 1);
    EXPECT_EQ(renderer.stats().visibleRenderers, 0);
    EXPECT_TRUE(batch->isVisible());
    // Its box holds every instance's: x from -10.5 to 10, y from -2.5 to 3.3.
    const Bounds b = batch->bounds();
    EXPECT_NEAR(b.min().x, -10.5f, 1e-4);
    EXPECT_NEAR(b.max().x, 10.0f, 1e-4);
    EXPECT_NEAR(b.min().y, -2.5f, 1e-4);
    EXPECT_NEAR(b.max().y, 3.3f, 1e-4);
}

TEST_F(Instanced, ABatchOutOfViewIsCulledWhole) {
    InstanceBatch* behind = MakeBatch(Unlit(colors::white));
    for (int i = 0; i < 10; ++i) behind->Add(At({static_cast<float>(i), 0, -20}));
    EXPECT_TRUE(Prepare().empty());
    EXPECT_EQ(renderer.stats().culledInstanceBatches, 1);
    EXPECT_FALSE(behind->isVisible());
    // One instance in view is enough to draw them all.
    behind->Add(At({0, 0, 10}));
    const auto& batches = Prepare();
    ASSERT_EQ(batches.size(), 1u);
    // The ten behind the camera are drawn along with the new one: the test is on the common box,
    // which now reaches from z = -20.5 to 10.5, not on each instance.
    EXPECT_EQ(batches[0].instances, 11);
}

TEST_F(Instanced, BatchesStayApartFromEachOtherAndFromRenderers) {
    auto a = Unlit(colors::white, "A");
    MakeBatch(a)->Add(At({0, 0, 10}));
    MakeBatch(a)->Add(At({1, 0, 10}));
    Place(box, a, {-1, 0, 10});
    Place(box, a, {-2, 0, 10});
    const auto& batches = Prepare();
    // One batch for each InstanceBatch and one for the two renderers, which share mesh and
    // material: 1 + 1 + 2 = 4 instances.
    ASSERT_EQ(batches.size(), 3u);
    int instances = 0;
    for (const BatchInfo& b : batches) instances += b.instances;
    EXPECT_EQ(instances, 4);
}

TEST_F(Instanced, LeftOutWhenDisabledMaskedEmptyOrAllHidden) {
    auto a = Unlit(colors::white);
    InstanceBatch* disabled = MakeBatch(a);
    disabled->Add(At({0, 0, 10}));
    disabled->SetEnabled(false);
    InstanceBatch* masked = MakeBatch(a);
    masked->Add(At({0, 0, 10}));
    masked->gameObject().SetLayer(5);
    // Clears bit 5 alone, so the camera leaves out the masked batch's layer and still sees the
    // others.
    camera->cullingMask = ~(1u << 5);
    MakeBatch(a);  // no instance
    InstanceBatch* hidden = MakeBatch(a);
    // Add returns the slot it filled, which Hide takes. The batch then has one instance but none
    // shown.
    hidden->Hide(hidden->Add(At({0, 0, 10})));
    InstanceBatch* noMaterial = MakeBatch(nullptr);
    noMaterial->Add(At({0, 0, 10}));
    EXPECT_TRUE(Prepare().empty());
    // Five batches were made. The disabled one is not counted; the masked, empty, hidden and
    // material-less ones are, although they draw nothing.
    EXPECT_EQ(renderer.instanceBatchCount(), 4);
    disabled->SetEnabled(true);
    // Disabling kept the instance, so enabling is enough to draw it again.
    EXPECT_EQ(Prepare().size(), 1u);
}

TEST_F(Instanced, HidingKeepsTheBoxMovingRemakesItShowingGrowsIt) {
    InstanceBatch* batch = MakeBatch(Unlit(colors::white));
    batch->Add(At({0, 0, 10}));
    const int far = batch->Add(At({8, 0, 10}));
    EXPECT_NEAR(batch->bounds().max().x, 8.5f, 1e-5);

    batch->Hide(far);
    EXPECT_FALSE(batch->IsShown(far));
    EXPECT_EQ(batch->shownCount(), 1);
    EXPECT_NEAR(batch->bounds().max().x, 8.5f, 1e-5);  // larger than needed, never too small

    // Moving a slot rebuilds the box from the shown slots. Just the cube at x = -3 is shown,
    // giving -3.5 to -2.5, and the hidden slot's old place at x = 8 drops out.
    batch->Set(0, At({-3, 0, 10}));
    EXPECT_NEAR(batch->bounds().min().x, -3.5f, 1e-5);
    EXPECT_NEAR(batch->bounds().max().x, -2.5f, 1e-5);

    // Set with a visible matrix also shows a hidden slot again, and the box grows to 4 + 0.5.
    batch->Set(far, At({4, 0, 10}));
    EXPECT_TRUE(batch->IsShown(far));
    EXPECT_EQ(batch->shownCount(), 2);
    EXPECT_NEAR(batch->bounds().max().x, 4.5f, 1e-5);

    // Another mesh, another box: a cube twice as large.
    batch->mesh = shapes::Box({2, 2, 2});
    // Half the cube is now 1 instead of 0.5, so the box runs from -3 - 1 to 4 + 1. Assigning the
    // mesh is enough; no slot has to be set again.
    EXPECT_NEAR(batch->bounds().max().x, 5.0f, 1e-5);
    EXPECT_NEAR(batch->bounds().min().x, -4.0f, 1e-5);

    // A hidden matrix given to Set hides; slots out of range change nothing.
    batch->Set(far, glm::mat4(0.0f));
    EXPECT_FALSE(batch->IsShown(far));
    // Slot 2 is one past the end of two slots: Set does not append, so the count stays 2.
    batch->Set(2, At({100, 0, 10}));
    batch->Hide(-1);
    batch->SetTint(7, colors::black);
    EXPECT_EQ(batch->count(), 2);
    EXPECT_EQ(batch->shownCount(), 1);
    EXPECT_FALSE(batch->IsShown(2));
}

TEST_F(Instanced, AddsAreDirtyUntilUploadedAndClearForgetsThem) {
    InstanceBatch* batch = MakeBatch(Unlit(colors::white));
    batch->Reserve(100);
    for (int i = 0; i < 100; ++i) batch->Add(At({0, 0, 10}));
    // The dirty range is half open: slots 0 to 99 are waiting, and the end is one past the last.
    EXPECT_EQ(batch->dirtyBegin(), 0);
    EXPECT_EQ(batch->dirtyEnd(), 100);
    // Preparing a frame uploads nothing: only a submitted frame does.
    Prepare();
    EXPECT_EQ(batch->dirtyEnd(), 100);
    batch->Clear();
    // Equal ends mean that nothing waits for upload. Clearing must empty the range too, or it
    // would name slots that no longer exist.
    EXPECT_EQ(batch->dirtyBegin(), batch->dirtyEnd());
    EXPECT_EQ(batch->count(), 0);
    EXPECT_EQ(batch->shownCount(), 0);
    EXPECT_TRUE(Prepare().empty());
}

// ---------------------------------------------------------------- drawn frames

class InstancedFrame : public FrameTest {
protected:
    std::shared_ptr<Mesh> box = shapes::Box();
};

TEST_F(InstancedFrame, DrawsEachShownInstanceInItsTintAndNothingForHiddenOnes) {
    renderer.environment.clearColor = colors::black;
    auto red = Unlit(Color(1, 0, 0, 1), "Red");
    red->SetFloat("_WindStrength", 0.5f);  // the sway must not pull a hidden instance into a sliver
    InstanceBatch* batch = world.CreateObject("batch")->AddComponent<InstanceBatch>(box, red);
    const int left = batch->Add(At({-2, 0, 10}));
    const int middle = batch->Add(At({0, 0, 10}), Color(1, 1, 1, 1));
    const int right = batch->Add(At({2, 0, 10}));
    // The tint multiplies the material's colour: red 1 * 0.5 gives about 128, while green and blue
    // stay 0 because the material has none.
    batch->SetTint(right, Color(0.5f, 1, 1, 1));
    batch->Hide(middle);
    Draw();
    // z = 9.5 is the near face of a unit cube centred at z = 10, the part the camera sees.
    EXPECT_TRUE(Near(PixelAt({-2, 0, 9.5f}), {255, 0, 0, 255}, 40));
    // The hidden slot leaves the black clear colour, although it lies between two drawn ones.
    EXPECT_TRUE(Near(PixelAt({0, 0, 9.5f}), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt({2, 0, 9.5f}), {128, 0, 0, 255}, 40));
    EXPECT_EQ(batch->dirtyBegin(), batch->dirtyEnd());  // all uploaded

    // Only the moved slot is sent again, and the frame shows it where it went.
    batch->Set(left, At({0, 0, 10}));
    // left is slot 0, so the range is 0 to 1 and the other two slots are not sent.
    EXPECT_EQ(batch->dirtyBegin(), left);
    EXPECT_EQ(batch->dirtyEnd(), left + 1);
    Draw();
    EXPECT_TRUE(Near(PixelAt({-2, 0, 9.5f}), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt({0, 0, 9.5f}), {255, 0, 0, 255}, 40));
    EXPECT_EQ(batch->dirtyBegin(), batch->dirtyEnd());
}

TEST_F(InstancedFrame, DirtyRangeCoversTheWrittenSlotsSinceTheLastFrame) {
    InstanceBatch* batch = world.CreateObject("batch")->AddComponent<InstanceBatch>(box, Unlit(colors::white));
    for (int i = 0; i < 100; ++i) batch->Add(At({0, 0, 10}));
    // The slots to hide, set and tint, applied in that order, then the half-open dirty range
    // expected from them. Equal ends stand for no change.
    struct Case {
        const char* what;
        std::vector<int> hide, set, tint;
        int begin, end;
    };
    // The cases run in this order on one batch and build on each other: slot 40 is hidden by the
    // second, so hiding it in the third writes nothing. Writes to 12, 70 and 40 give one range, 12
    // to 71, which also takes in the untouched slots between them.
    const Case cases[] = {
        {"nothing", {}, {}, {}, 0, 0},
        {"one hidden", {40}, {}, {}, 40, 41},
        {"hidden again: no change", {40}, {}, {}, 0, 0},
        {"hidden one shown, another moved", {12}, {70, 40}, {}, 12, 71},
        {"tinted", {}, {}, {99}, 99, 100},
        {"moved twice", {}, {5, 5}, {}, 5, 6},
        {"out of range", {-1, 100}, {100}, {-3}, 0, 0},
    };
    for (const Case& c : cases) {
        // Drawing uploads what the previous case wrote, so each case starts from an empty range.
        // Without it the ranges would add up.
        Draw();
        ASSERT_EQ(batch->dirtyBegin(), batch->dirtyEnd()) << c.what;
        for (int i : c.hide) batch->Hide(i);
        for (int i : c.set) batch->Set(i, At({0.25f, 0, 10}));
        for (int i : c.tint) batch->SetTint(i, colors::black);
        // For an empty range just the equality of the ends is checked; where they stand does not
        // matter.
        if (c.begin == c.end) {
            EXPECT_EQ(batch->dirtyBegin(), batch->dirtyEnd()) << c.what;
            continue;
        }
        EXPECT_EQ(batch->dirtyBegin(), c.begin) << c.what;
        EXPECT_EQ(batch->dirtyEnd(), c.end) << c.what;
    }
}

TEST_F(InstancedFrame, GrowingPastItsBufferAndLosingTheContextRedrawsEverything) {
    renderer.environment.clearColor = colors::black;
    InstanceBatch* batch =
        world.CreateObject("batch")->AddComponent<InstanceBatch>(box, Unlit(Color(0, 1, 0, 1), "Green"));
    batch->Add(At({-2, 0, 10}));
    Draw();
    // Many more than the first buffer holds: the last one is the one on screen.
    for (int i = 0; i < 500; ++i) batch->Add(At({0, 0, -50}));
    batch->Add(At({2, 0, 10}));
    Draw();
    // Slot 0 was uploaded before the growth and not written since, so it shows up only if the
    // larger buffer gets the old slots as well as the new ones.
    EXPECT_TRUE(Near(PixelAt({-2, 0, 9.5f}), {0, 255, 0, 255}, 40));
    EXPECT_TRUE(Near(PixelAt({2, 0, 9.5f}), {0, 255, 0, 255}, 40));
    // The GPU buffers go with the context while no slot is dirty. The next frame has to send
    // everything again from the batch's own copy.
    NotifyContextLost();
    Draw();
    EXPECT_TRUE(Near(PixelAt({-2, 0, 9.5f}), {0, 255, 0, 255}, 40));
    EXPECT_TRUE(Near(PixelAt({2, 0, 9.5f}), {0, 255, 0, 255}, 40));
}

}  // namespace
