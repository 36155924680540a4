// Animated models culled whole: an off-screen model costs one test, and whatever its parts do, a
// part in view is drawn.
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/animator.h"
#include "render_fixture.h"

using namespace rendertest;

namespace {

// The camera looks along +Z from the origin with a 60 degree view: at z = 10 the view's bottom
// edge is this far below the axis.
const float kHalfViewAt10 = std::tan(glm::radians(30.0f)) * 10;

struct Cow {
    engine::GameObject* root = nullptr;
    MeshRenderer* body = nullptr;
    MeshRenderer* legs[4] = {};
    Animator* animator = nullptr;
};

// A model at z = -10 whose part hangs below a joint, its animator stepped once.
struct JointModel {
    engine::GameObject* root = nullptr;
    engine::GameObject* joint = nullptr;
    MeshRenderer* drawn = nullptr;
};

class ModelCulling : public SceneTest {
protected:
    std::shared_ptr<Mesh> box = shapes::Box();
    std::shared_ptr<Mesh> leg = shapes::Box({0.1f, 0.4f, 0.1f});
    std::shared_ptr<Material> coat = Unlit(colors::white, "Coat");

    static std::shared_ptr<AnimatorController> Controller() {
        auto c = std::make_shared<AnimatorController>("Cow");
        c->AddParameter("Walk", AnimatorParameterType::Bool);
        c->AddParameter("Jump", AnimatorParameterType::Trigger);
        c->AddState({"Idle", AnimatorClip::IdleBob()});
        c->AddState({"Walk", AnimatorClip::Walk(0.8f, 30, 0.05f)});
        c->AddState({"Jump", AnimatorClip::Jump(1.0f, 4)});  // four metres up the model's origin
        c->AddTransition("Idle", "Walk", {{"Walk", ConditionMode::If}});
        c->AddTransition(AnimatorController::kAnyState, "Jump", {{"Jump"}});
        return c;
    }

    Cow MakeCow(const glm::vec3& at, bool posedWhenDrawn = true) {
        Cow cow;
        cow.root = world.CreateObject("model");
        cow.root->transform().SetPosition(at);
        engine::GameObject* body = world.CreateObject("body", &cow.root->transform());
        body->transform().SetLocalPosition({0, 0.5f, 0});
        cow.body = body->AddComponent<MeshRenderer>(box, coat);
        const char* names[4] = {"leg_fl", "leg_fr", "leg_bl", "leg_br"};
        for (int i = 0; i < 4; ++i) {
            engine::GameObject* o = world.CreateObject(names[i], &body->transform());
            o->transform().SetLocalPosition({i % 2 ? 0.3f : -0.3f, -0.4f, i < 2 ? 0.5f : -0.5f});
            cow.legs[i] = o->AddComponent<MeshRenderer>(leg, coat);
        }
        cow.animator = cow.root->AddComponent<Animator>();
        cow.animator->poseWhenDrawn = posedWhenDrawn;
        cow.animator->SetController(Controller());
        return cow;
    }

    JointModel MakeJointModel() {
        JointModel m;
        m.root = world.CreateObject("model");
        m.root->transform().SetPosition({0, 0, -10});
        m.joint = world.CreateObject("joint", &m.root->transform());
        engine::GameObject* part = world.CreateObject("part", &m.joint->transform());
        part->transform().SetLocalPosition({0, 0, 0.5f});
        m.drawn = part->AddComponent<MeshRenderer>(box, coat);
        m.root->AddComponent<Animator>()->SetController(Controller());
        world.Step(0.02f);
        return m;
    }

    void Prepare() { renderer.PrepareFrame(viewport); }
    // Each part drawn exactly when its own box is in view, as if it were no model's.
    void ExpectEachPartAsItsBox(const Cow& cow) {
        const Frustum view = Frustum::FromViewProjection(camera->viewProjectionMatrix());
        const MeshRenderer* parts[5] = {cow.body, cow.legs[0], cow.legs[1], cow.legs[2], cow.legs[3]};
        for (const MeshRenderer* p : parts)
            EXPECT_EQ(p->isVisible(), view.Intersects(p->bounds())) << p->gameObject().name();
    }
    static float SwingDegrees(const MeshRenderer* r) {
        const glm::quat q = r->transform().localRotation();
        return glm::degrees(2 * std::acos(std::min(1.0f, std::abs(q.w))));
    }
};

TEST_F(ModelCulling, ModelsInOutOrAcrossTheViewCountEveryPart) {
    struct Case {
        const char* name;
        glm::vec3 at;
        int visible, culled;
    };
    const Case cases[] = {
        {"in view", {0, 0, 10}, 5, 0},
        {"behind the camera", {0, 0, -10}, 0, 5},
        {"far aside", {60, 0, 10}, 0, 5},
        // The origin outside the left edge, the body reaching in, the left legs out.
        {"across the edge", {-kHalfViewAt10 - 0.6f, 0, 10}, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cow cow = MakeCow(c.at);
        world.Step(0.02f);
        Prepare();
        EXPECT_EQ(renderer.stats().visibleRenderers, c.visible);
        EXPECT_EQ(renderer.stats().culledRenderers, c.culled);
        EXPECT_EQ(cow.body->isVisible(), c.visible > 0);
        ExpectEachPartAsItsBox(cow);
        world.DestroyImmediate(cow.root);
    }
}

// Swept across the view's edges and corners, a walking model draws each part exactly when the
// part's own box is in view: the planes its sphere lies inside are the only ones a part skips.
TEST_F(ModelCulling, AModelSweptAcrossTheEdgesAndCornersDrawsThePartsInView) {
    engine::GameObject* stand = world.CreateObject("stand");
    Cow cow = MakeCow({0, 0, 0});
    cow.root->transform().SetParent(&stand->transform(), false);
    cow.animator->SetBool("Walk", true);
    world.Step(0.02f);
    int across = 0;
    for (float z : {0.8f, 10.0f}) {
        const float edge = std::tan(glm::radians(30.0f)) * z;
        for (float x = -edge - 1.5f; x <= edge + 1.5f; x += 0.2f)
            for (float y = -edge - 1.5f; y <= edge + 1.5f; y += 0.3f) {
                stand->transform().SetPosition({x, y, z});
                world.Step(0.05f);
                Prepare();
                SCOPED_TRACE(testing::Message() << "at " << x << ", " << y << ", " << z);
                ASSERT_EQ(renderer.stats().visibleRenderers + renderer.stats().culledRenderers, 5);
                ExpectEachPartAsItsBox(cow);
                const int visible = renderer.stats().visibleRenderers;
                across += visible > 0 && visible < 5;
            }
    }
    EXPECT_GT(across, 20) << "the sweep crosses the edges with parts in view and parts out";
}

TEST_F(ModelCulling, AModelOutOfViewKeepsItsPosePendingUntilItIsInView) {
    Cow cow = MakeCow({0, 0, -10});
    cow.animator->SetBool("Walk", true);
    world.Step(0.02f);
    world.Step(0.2f);  // a quarter cycle: the legs' full swing
    Prepare();
    EXPECT_EQ(renderer.stats().culledRenderers, 5);
    EXPECT_NEAR(SwingDegrees(cow.legs[0]), 0, 1e-3f) << "a culled model is not posed";
    camera->transform().SetEulerAngles({0, 180, 0});
    Prepare();
    EXPECT_EQ(renderer.stats().visibleRenderers, 5);
    EXPECT_NEAR(SwingDegrees(cow.legs[0]), 30, 2);
}

TEST_F(ModelCulling, APendingLiftIntoTheViewIsDrawn) {
    // At rest the model lies well below the view's bottom edge; its jump lifts it four metres, into view.
    Cow cow = MakeCow({0, -kHalfViewAt10 - 3.2f, 10});
    world.Step(0.02f);
    Prepare();
    ASSERT_EQ(renderer.stats().visibleRenderers, 0);
    cow.animator->SetTrigger("Jump");
    world.Step(0.02f);
    world.Step(0.48f);  // the top of the jump, still to be posed
    Prepare();
    EXPECT_TRUE(cow.body->isVisible());
    EXPECT_GT(cow.root->transform().localPosition().y, -kHalfViewAt10);
}

TEST_F(ModelCulling, APendingPoseThatPutsAMovedPartBackInViewIsDrawn) {
    // The animator owns the origin's place (its idle bob): moved out of view by hand, the pose still
    // to apply puts it back in view, as drawing every pose would.
    Cow cow = MakeCow({0, 0, 10});
    world.Step(0.02f);
    Prepare();
    ASSERT_EQ(renderer.stats().visibleRenderers, 5);
    cow.root->transform().SetPosition({0, 0, -30});
    world.Step(0.02f);
    Prepare();
    EXPECT_EQ(renderer.stats().visibleRenderers, 5);
    EXPECT_GT(cow.root->transform().position().z, 9);
    ExpectEachPartAsItsBox(cow);
}

// Whatever happens to a model whose origin stays out of view, a part that ends up in view is drawn,
// and the counts still say what was drawn and what was culled.
TEST_F(ModelCulling, ChangesToAModelOutOfViewAreSeen) {
    struct Case {
        const char* name;
        std::function<void(Cow&)> change;
        bool bodyVisible;
        int visible, culled;
    };
    const glm::vec3 inView{0, 0, 10};
    const Case cases[] = {
        {"a part moved into view", [&](Cow& c) { c.legs[0]->transform().SetPosition(inView); }, false, 1, 4},
        {"a joint scaled up",
         [&](Cow& c) {
             // The body 40 times its size reaches into the view; its legs, as far out, stay out of it.
             c.body->transform().SetLocalScale(40);
         },
         true, 1, 4},
        {"a part given a bigger mesh",
         [&](Cow& c) {
             c.body->mesh = shapes::Box({40, 40, 40});
         },
         true, 1, 4},
        {"a part re-parented into view",
         [&](Cow& c) {
             engine::GameObject* stand = world.CreateObject("stand");
             stand->transform().SetPosition(inView);
             c.legs[1]->transform().SetParent(&stand->transform(), false);
         },
         false, 1, 4},
        {"a part re-parented into view and an empty object put in its place",
         [&](Cow& c) {
             engine::GameObject* stand = world.CreateObject("stand");
             stand->transform().SetPosition(inView);
             c.legs[1]->transform().SetParent(&stand->transform(), false);
             world.CreateObject("bell", &c.body->transform());
         },
         false, 1, 4},
        {"a renderer added in view",
         [&](Cow& c) {
             engine::GameObject* o = world.CreateObject("bell", &c.body->transform());
             o->transform().SetPosition(inView);
             o->AddComponent<MeshRenderer>(box, coat);
         },
         false, 1, 5},
        {"an object with a renderer re-parented into the model",
         [&](Cow& c) {
             engine::GameObject* o = world.CreateObject("bell");
             o->AddComponent<MeshRenderer>(box, coat);
             o->transform().SetParent(&c.body->transform());
             o->transform().SetPosition(inView);
         },
         false, 1, 5},
        {"the whole model re-parented into view",
         [&](Cow& c) {
             // Its local place kept (the animator owns it), under a parent that brings it to z = 10.
             engine::GameObject* stand = world.CreateObject("stand");
             stand->transform().SetPosition({0, 0, 20});
             c.root->transform().SetParent(&stand->transform(), false);
         },
         true, 5, 0},
        {"a part disabled", [&](Cow& c) { c.legs[2]->SetEnabled(false); }, false, 0, 4},
        {"a part destroyed", [&](Cow& c) { world.DestroyImmediate(&c.legs[3]->gameObject()); }, false, 0, 4},
        {"the model's root deactivated", [&](Cow& c) { c.root->SetActive(false); }, false, 0, 0},
        {"its animator disabled, then a part moved into view",
         [&](Cow& c) {
             c.animator->SetEnabled(false);
             c.legs[0]->transform().SetPosition(inView);
         },
         false, 1, 4},
        {"a model with its own animator inside, its part in view",
         [&](Cow& c) {
             Cow rider = MakeCow({0, 0, -10});
             rider.root->transform().SetParent(&c.body->transform());
             rider.body->transform().SetPosition(inView);
         },
         false, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cow cow = MakeCow({0, 0, -10});
        world.Step(0.02f);
        Prepare();  // the model's list of parts is made, and it is culled whole
        ASSERT_EQ(renderer.stats().culledRenderers, 5);
        c.change(cow);
        world.Step(0.02f);
        Prepare();
        EXPECT_EQ(renderer.stats().visibleRenderers, c.visible);
        EXPECT_EQ(renderer.stats().culledRenderers, c.culled);
        if (cow.root->activeInHierarchy()) {
            EXPECT_EQ(cow.body->isVisible(), c.bodyVisible);
            if (c.name != std::string("a part destroyed")) ExpectEachPartAsItsBox(cow);
        }
        // Whatever is in view is drawn on the next frames too, once the list is rebuilt.
        Prepare();
        EXPECT_EQ(renderer.stats().visibleRenderers, c.visible);
        for (const char* name : {"stand", "model", "bell"})
            while (engine::GameObject* o = world.FindObjectByName(name, true)) world.DestroyImmediate(o);
        Prepare();
        ASSERT_EQ(renderer.meshRendererCount(), 0);
    }
}

// A joint of a model out of view, scaled or moved: either way the part below it then lies at
// z = 10, in view.
struct JointCase {
    const char* name;
    std::function<void(engine::Transform&)> change;
};
std::vector<JointCase> JointCases() {
    return {
        {"scaled", [](engine::Transform& joint) { joint.SetLocalScale(40); }},
        {"moved",
         [](engine::Transform& joint) {
             joint.SetLocalPosition({0, 0, 19.5f});
         }},
    };
}

// A part's share of its model's reach is kept while its pose stays; a joint above it scaled or moved
// while its own matrix is unread (the model culled whole) leaves the part's version as it was, and
// the part must still be reached through its parent.
TEST_F(ModelCulling, AJointChangedAboveAStillPartCarriesThePartIntoView) {
    for (const JointCase& c : JointCases()) {
        SCOPED_TRACE(c.name);
        const JointModel m = MakeJointModel();
        Prepare();
        Prepare();  // the reach of every node is known
        ASSERT_FALSE(m.drawn->isVisible());
        c.change(m.joint->transform());
        Prepare();
        EXPECT_TRUE(m.drawn->isVisible()) << "the part now lies at z = 10, in view";
        world.DestroyImmediate(m.root);
    }
}

// A walking model's parts all see their versions rise every frame; a joint's own place or scale
// changed in such a frame must still widen the reach, whichever of the two it is.
TEST_F(ModelCulling, AJointChangedWhileItsModelWalksCarriesItsPartIntoView) {
    for (const JointCase& c : JointCases()) {
        SCOPED_TRACE(c.name);
        const JointModel m = MakeJointModel();
        for (int frame = 0; frame < 3; ++frame) {
            m.root->transform().SetPosition({0.01f * static_cast<float>(frame), 0, -10});
            Prepare();
            ASSERT_FALSE(m.drawn->isVisible());
        }
        m.root->transform().SetPosition({0.05f, 0, -10});
        c.change(m.joint->transform());
        Prepare();
        EXPECT_TRUE(m.drawn->isVisible()) << "the part now lies at z = 10, in view";
        world.DestroyImmediate(m.root);
    }
}

TEST_F(ModelCulling, AStillModelsBoxesFollowAMove) {
    // A renderer's world box is kept while nothing moves; a move must still be seen.
    Cow cow = MakeCow({0, 0, 10}, false);
    world.Step(0.02f);
    Prepare();
    Prepare();
    ASSERT_EQ(renderer.stats().visibleRenderers, 5);
    cow.legs[0]->transform().SetLocalPosition({0, 0, -30});  // behind the camera, the model still in view
    Prepare();
    EXPECT_EQ(renderer.stats().visibleRenderers, 4);
    EXPECT_FALSE(cow.legs[0]->isVisible());
    cow.legs[0]->mesh = shapes::Box({100, 100, 100});
    Prepare();
    EXPECT_TRUE(cow.legs[0]->isVisible());
}

}  // namespace
