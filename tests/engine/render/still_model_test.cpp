// A model that stood still adds last frame's instances again: whatever changes between two still
// frames (a part's material, mesh, tint, shadow, layer, place, a part hidden, destroyed or added)
// shows in the very next frame as it would in a frame gathered from scratch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/render/animator.h"
#include "render_fixture.h"

using namespace rendertest;

namespace {

// The bit for this layer is cleared in both cameras' masks, so a part moved to it drops out of
// either view.
constexpr int kHiddenLayer = 9;

// A cow of five parts in front of the camera, and a twin camera at the same place: a frame prepared
// through the twin is gathered from scratch, since the view it is seen from changed.
struct Field {
    engine::World world;
    // Taken from the world above, so the order of these two members matters.
    Renderer& renderer = Renderer::Of(world);
    Camera* camera = nullptr;
    Camera* twin = nullptr;
    Viewport viewport{64, 64};
    std::shared_ptr<Mesh> box = shapes::Box();
    std::shared_ptr<Mesh> leg = shapes::Box({0.1f, 0.4f, 0.1f});
    std::shared_ptr<Material> coat = Unlit(colors::white, "Coat");
    std::shared_ptr<Material> spots = Unlit(colors::black, "Spots");
    // The world owns the objects behind these pointers. A case that destroys a part must also null
    // its pointer, because Prepare reads all five.
    engine::GameObject* root = nullptr;
    MeshRenderer* body = nullptr;
    MeshRenderer* legs[4] = {};

    Field() {
        engine::GameObject* eye = world.CreateObject("Main Camera");
        eye->SetTag("MainCamera");
        camera = eye->AddComponent<Camera>();
        camera->fieldOfView = 60;
        camera->cullingMask = ~(1u << kHiddenLayer);
        // The twin must match the main camera in place, field of view and mask. Otherwise a
        // difference between the two frames could come from the view and not from a stale record.
        twin = world.CreateObject("Twin")->AddComponent<Camera>();
        twin->fieldOfView = 60;
        twin->cullingMask = camera->cullingMask;
        renderer.SetViewport(viewport);

        root = world.CreateObject("model");
        root->transform().SetPosition({0, -0.5f, 8});
        engine::GameObject* torso = world.CreateObject("body", &root->transform());
        torso->transform().SetLocalPosition({0, 0.5f, 0});
        body = torso->AddComponent<MeshRenderer>(box, coat);
        const char* names[4] = {"leg_fl", "leg_fr", "leg_bl", "leg_br"};
        for (int i = 0; i < 4; ++i) {
            engine::GameObject* o = world.CreateObject(names[i], &torso->transform());
            // The index picks the corner: odd legs go to +x, the first two to +z. Leg 0 sits at
            // (-0.3, -0.4, 0.5), leg 3 at (0.3, -0.4, -0.5).
            o->transform().SetLocalPosition({i % 2 ? 0.3f : -0.3f, -0.4f, i < 2 ? 0.5f : -0.5f});
            legs[i] = o->AddComponent<MeshRenderer>(leg, coat);
        }
        auto c = std::make_shared<AnimatorController>("Cow");
        c->AddParameter("Walk", AnimatorParameterType::Bool);
        c->AddState({"Idle", AnimatorClip::IdleBob()});
        c->AddState({"Walk", AnimatorClip::Walk()});
        c->AddTransition("Idle", "Walk", {{"Walk", ConditionMode::If}});
        root->AddComponent<Animator>()->SetController(c);
        // The only step of the world. After it no animation time passes, so a case's own change is
        // all that can differ between the frames compared.
        world.Step(1.0f / 60);
        // Seen moving, then still (recorded), then added again from the record.
        for (int i = 0; i < 3; ++i) renderer.PrepareFrame(viewport);
    }

    using Entry = std::tuple<BatchKind, std::string, std::string, int, int, int, float>;
    // What one prepared frame is judged by. Depth is compared exactly, which works because both
    // cameras stand at the same place.
    struct Frame {
        std::vector<Entry> batches;
        int visible = 0, culled = 0;
        std::vector<bool> partsVisible;
        bool operator==(const Frame& o) const {
            return batches == o.batches && visible == o.visible && culled == o.culled && partsVisible == o.partsVisible;
        }
    };
    // Names are copied as strings, so a Frame stays usable after later frames are prepared. Two
    // meshes or materials with the same name look alike here.
    Frame Prepare(Camera* through) {
        renderer.PrepareFrame(viewport, through);
        Frame f;
        for (const BatchInfo& b : renderer.frameBatches())
            f.batches.emplace_back(b.kind, b.mesh ? b.mesh->name() : "", b.material ? b.material->name : "", b.subMesh,
                                   b.renderQueue, b.instances, b.depth);
        f.visible = renderer.stats().visibleRenderers;
        f.culled = renderer.stats().culledRenderers;
        // The order is fixed, body first, so flags of two frames line up. A destroyed part counts
        // as not visible.
        for (const MeshRenderer* r : {body, legs[0], legs[1], legs[2], legs[3]})
            f.partsVisible.push_back(r && r->isVisible());
        return f;
    }
};

// GoogleTest finds this by its name and argument type and uses it in failure messages. Kind,
// submesh, queue and the flags per part are left out, so two unequal frames can print the same
// text.
void PrintTo(const Field::Frame& f, std::ostream* os) {
    *os << f.visible << " visible, " << f.culled << " culled;";
    for (const Field::Entry& e : f.batches)
        *os << " [" << std::get<1>(e) << " / " << std::get<2>(e) << " x" << std::get<5>(e) << " at " << std::get<6>(e)
            << "]";
}

TEST(StillModel, AChangeBetweenTwoStillFramesShowsInTheNextFrame) {
    // Either is for changes that take parts out of the model's shared handling: the batches may or
    // may not come out the same, so only the match with the fresh frame and the visible count are
    // checked.
    enum Batches { Same, Differ, Either };  // against the frame before the change
    struct Case {
        const char* name;
        std::function<void(Field&)> change;
        Batches batches;
        int visible;  // parts found in view after it
    };
    const Case cases[] = {
        {"nothing", [](Field&) {}, Same, 5},
        {"a leg takes another material", [](Field& f) { f.legs[0]->SetSharedMaterial(f.spots); }, Differ, 5},
        {"a leg takes its own material", [](Field& f) { f.legs[1]->material(); }, Differ, 5},
        {"the body takes another mesh", [](Field& f) { f.body->mesh = shapes::Sphere(); }, Differ, 5},
        {"a leg's mesh grows out of view",
         [](Field& f) {
             auto tall = shapes::Box({0.1f, 0.4f, 0.1f});
             // Frames compare meshes by name, so the copy needs a name that sets it apart from the
             // ordinary leg.
             tall->SetName("Tall leg");
             // The vertices rise by 30 while the view at this leg's depth of 7.5 reaches only
             // about 4.3 up. The transform stays as it was, so just the mesh's bounds can reveal
             // that the leg has left the view.
             for (Vertex& v : tall->mutableVertices()) v.position += glm::vec3(0, 30, 0);
             tall->RecalculateBounds();
             tall->MarkModified();
             f.legs[2]->mesh = tall;
         },
         Differ, 4},
        {"the body casts a shadow", [](Field& f) { f.body->castShadow = true; }, Differ, 5},
        {"a leg is hidden", [](Field& f) { f.legs[2]->gameObject().SetActive(false); }, Differ, 4},
        {"a leg's renderer is disabled", [](Field& f) { f.legs[3]->SetEnabled(false); }, Differ, 4},
        {"a leg moves to a layer the camera leaves out",
         [](Field& f) { f.legs[0]->gameObject().SetLayer(kHiddenLayer); }, Differ, 4},
        {"a leg is destroyed",
         [](Field& f) {
             f.world.DestroyImmediate(&f.legs[1]->gameObject());
             // Prepare would otherwise call into the destroyed renderer.
             f.legs[1] = nullptr;
         },
         Differ, 4},
        {"a leg moves behind the camera",
         [](Field& f) {
             // The torso is at z = 8, so the leg lands at z = -12.
             f.legs[3]->transform().SetLocalPosition({0, 0, -20});
         },
         Differ, 4},
        {"the model comes nearer",
         [](Field& f) {
             // The same five parts with the same meshes and materials stay in view, so the depth
             // in the batch entries has to show the move.
             f.root->transform().SetPosition({0, -0.5f, 5});
         },
         Differ, 5},
        {"a part joins the model",
         [](Field& f) {
             engine::GameObject* tail = f.world.CreateObject("tail", &f.body->transform());
             tail->transform().SetLocalPosition({0, 0, -0.6f});
             // The tail is not among the five flags per part; the visible count of six and the
             // batches have to show it.
             tail->AddComponent<MeshRenderer>(f.leg, f.spots);
         },
         Differ, 6},
        // Its parts are drawn one by one from then on, not left out.
        {"the animator is disabled", [](Field& f) { f.root->GetComponent<Animator>()->SetEnabled(false); }, Either, 5},
        {"a leg leaves the model", [](Field& f) { f.legs[0]->transform().SetParent(nullptr); }, Either, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changes are not undone, so each case starts from a new field.
        Field f;
        const Field::Frame before = f.Prepare(nullptr);
        c.change(f);
        const Field::Frame next = f.Prepare(nullptr);
        // This must come after the frame under test: going through the twin first would force a
        // fresh gather and hide a stale record.
        const Field::Frame fromScratch = f.Prepare(f.twin);
        EXPECT_EQ(next, fromScratch);
        EXPECT_EQ(next.visible, c.visible);
        if (c.batches != Either) {
            // The whole frames are compared, counts and flags included, so Same also demands that
            // no part's visibility changed.
            EXPECT_EQ(next == before, c.batches == Same);
        }
    }
}

class StillModelFrames : public FrameTest {};

// What the batches' list does not show: the instances' tints and matrices.
TEST_F(StillModelFrames, ATintOrAMoveAcrossTheViewIsDrawnInTheNextFrame) {
    auto coat = Unlit(colors::white, "Coat");
    engine::GameObject* root = world.CreateObject("model");
    root->transform().SetPosition({0, 0, 5});
    engine::GameObject* part = world.CreateObject("body", &root->transform());
    MeshRenderer* body = part->AddComponent<MeshRenderer>(shapes::Box(), coat);
    auto c = std::make_shared<AnimatorController>("Still");
    c->AddState({"Idle", AnimatorClip::IdleBob()});
    root->AddComponent<Animator>()->SetController(c);
    world.Step(1.0f / 60);
    // As in the field above: one frame seen moving, one recorded, one added from the record, so
    // the changes below meet a model already at rest.
    for (int i = 0; i < 3; ++i) Draw();
    // The point lies half a unit in front of the centre at z = 5, on the box's near face.
    ASSERT_TRUE(Near(PixelAt({0, 0, 4.5f}), Bytes(colors::white)));

    // The tint sits on the renderer and the material is white, so the pixel should show the tint
    // itself.
    body->color = Rgba8(255, 0, 0);
    Draw();
    EXPECT_TRUE(Near(PixelAt({0, 0, 4.5f}), {255, 0, 0, 255}));

    // Far enough to uncover the old spot, as the box then spans x from 0.7 to 1.7, yet inside the
    // view, which reaches about 2.6 at z = 4.5.
    const glm::vec3 aside(1.2f, 0, 0);
    part->transform().SetLocalPosition(aside);
    Draw();
    EXPECT_TRUE(Near(PixelAt(glm::vec3(0, 0, 5) + aside - glm::vec3(0, 0, 0.5f)), {255, 0, 0, 255}));
    // Red must also be gone from the old place; a reused old matrix would fail both checks.
    EXPECT_FALSE(Near(PixelAt({0, 0, 4.5f}), {255, 0, 0, 255}));
}

}  // namespace
