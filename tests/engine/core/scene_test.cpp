/*
 * Checks how a world holds its scenes and objects: root order, searches by type and name, scene
 * loading, templates, and references to destroyed objects. Tests build small hierarchies in a
 * fresh world and query them, with little or no stepping, so most effects must show as soon as the
 * call returns. Marker tags an object with a number, Recorder leaves a trace of its hooks in a
 * journal, and CountsChildren shows how much of a template existed when its create hook ran.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "recorder.h"

using enginetest::Journal;
using enginetest::Recorder;

namespace {

struct Marker : engine::Component {
    int id = 0;
};

// A family for the component searches: a final leaf, its open base, and an unrelated final class.
struct Shape : engine::Component {};
struct Round final : Shape {};
struct Label final : engine::Component {};

// Reads its children when created, which only works if the template was whole by then.
struct CountsChildren : engine::Component {
    // Starts at -1 so that a hook that did not run differs from one that ran and found no
    // children, which gives 0.
    int seen = -1;
    void OnCreate() override { seen = transform().childCount(); }
};

}  // namespace

TEST(Scene, RootsKeepCreationOrderAndSiblingIndex) {
    engine::World w;
    auto* a = w.CreateObject("a");
    auto* b = w.CreateObject("b");
    auto* c = w.CreateObject("c");
    // A reference to the scene's own list, so the reordering below shows through it without a
    // second call.
    auto& roots = w.activeScene().rootObjects();
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0], a);
    EXPECT_EQ(roots[2], c);
    c->transform().SetAsFirstSibling();
    EXPECT_EQ(roots[0], c);
    // Moving c to the front turns a, b, c into c, a, b, which leaves b at index 2.
    EXPECT_EQ(b->transform().GetSiblingIndex(), 2);
}

TEST(Scene, SearchesFindInactiveObjectsOnlyWhenAsked) {
    engine::World w;
    auto* root = w.CreateObject("root");
    root->SetActive(false);
    // Only the root was switched off; "mid" and "deep" are inactive because an ancestor is. The
    // searches have to go by the state in the hierarchy, not by the object's own flag.
    auto* deep = w.CreateObject("deep", &w.CreateObject("mid", &root->transform())->transform());
    deep->AddComponent<Marker>()->id = 7;
    EXPECT_EQ(w.FindObjectOfType<Marker>(), nullptr);
    ASSERT_NE(w.FindObjectOfType<Marker>(true), nullptr);
    EXPECT_EQ(w.FindObjectOfType<Marker>(true)->id, 7);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_NE(root->GetComponentInChildren<Marker>(true), nullptr);
    EXPECT_EQ(w.FindObjectByName("deep"), nullptr);
    EXPECT_EQ(w.FindObjectByName("deep", true), deep);
}

TEST(Scene, LoadingReplacesTheSceneButKeepsPersistentObjects) {
    Journal j;  // outlives the world: its teardown still writes
    engine::World w;
    int builds = 0;
    // The builder runs once per load, and `builds` gives each load's recorder its own label:
    // "level1", then "level2".
    w.RegisterScene("Level", [&](engine::World& world) {
        ++builds;
        world.CreateObject("level")->AddComponent<Recorder>(&j, "level" + std::to_string(builds));
    });
    auto* kept = w.CreateObject("kept");
    kept->AddComponent<Marker>()->id = 1;
    // Moves the object to the persistent scene, which is why the active scene counts one root
    // after the loads and not two.
    w.DontDestroyOnLoad(kept);
    ASSERT_TRUE(w.LoadScene("Level"));
    // Tracks the first level's recorder across the second load, where a plain pointer would be
    // left dangling.
    engine::Ref<Recorder> first(w.FindObjectOfType<Recorder>());
    ASSERT_TRUE(first);
    ASSERT_TRUE(w.LoadScene("Level"));
    // No Step has run since the load, so the old scene's objects must be destroyed within
    // LoadScene.
    EXPECT_FALSE(first) << "the first scene's objects are gone";
    ASSERT_NE(w.FindObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(w.FindObjectOfType<Recorder>()->label(), "level2");
    EXPECT_NE(w.FindObjectOfType<Marker>(), nullptr);
    EXPECT_EQ(w.activeScene().name(), "Level");
    EXPECT_EQ(w.activeScene().rootCount(), 1);
    EXPECT_EQ(w.persistentScene().rootCount(), 1);
    // Exactly one entry: the destroy hook of the replaced recorder ran, and did not run twice.
    EXPECT_EQ(std::count(j.begin(), j.end(), "level1:destroy"), 1);
}

TEST(Scene, UnknownSceneOrTemplateIsAnErrorNotACrash) {
    engine::World w;
    // Has to exist before the failing calls so that it collects the messages they log.
    engine::log::MemorySink sink;
    EXPECT_FALSE(w.LoadScene("Nope"));
    EXPECT_EQ(w.Instantiate("Maps/Nope"), nullptr);
    EXPECT_TRUE(sink.Contains("no scene named \"Nope\""));
    EXPECT_TRUE(sink.Contains("no template at \"Maps/Nope\""));
}

TEST(Scene, TemplatesBuildAFreshWholeHierarchyEachTime) {
    engine::World w;
    w.RegisterTemplate("Maps/Map0", [](engine::World& world, engine::Transform* parent) {
        auto* root = world.CreateObject("Map0", parent);
        // Added before the children on purpose. A create hook run at this point would count 0;
        // held back until the builder returns, it counts 2.
        auto* counter = root->AddComponent<CountsChildren>();
        (void)counter;
        world.CreateObject("ground", &root->transform());
        world.CreateObject("trees", &root->transform());
        return root;
    });
    w.RegisterTemplate("Maps/Map1", [](engine::World& world, engine::Transform* parent) {
        return world.CreateObject("Map1", parent);
    });
    // Lies outside "Maps/", so the prefix listing below must leave it out while HasTemplate still
    // finds it.
    w.RegisterTemplate("TKManager", [](engine::World& world, engine::Transform* parent) {
        return world.CreateObject("TKManager", parent);
    });
    auto* a = w.Instantiate("Maps/Map0");
    auto* b = w.Instantiate("Maps/Map0");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    // `seen` is read without a Step, so the held-back hook must have run by the time Instantiate
    // returned.
    EXPECT_EQ(a->GetComponent<CountsChildren>()->seen, 2) << "hooks wait until the template is whole";
    EXPECT_EQ((w.TemplatesUnder("Maps/")), (std::vector<std::string>{"Maps/Map0", "Maps/Map1"}));
    EXPECT_TRUE(w.HasTemplate("TKManager"));
}

TEST(Scene, TemplateUnderAParentLandsThere) {
    engine::World w;
    // The builder has to hand `parent` on to CreateObject; that is how the new object ends up
    // under the holder.
    w.RegisterTemplate(
        "Thing", [](engine::World& world, engine::Transform* parent) { return world.CreateObject("thing", parent); });
    auto* holder = w.CreateObject("holder");
    auto* thing = w.Instantiate("Thing", &holder->transform());
    EXPECT_EQ(thing->transform().parent(), &holder->transform());
    EXPECT_EQ(thing->scene(), &w.activeScene());
}

TEST(Scene, DestroyedObjectsReadAsEmptyReferencesAfterTheFrame) {
    engine::World w;
    auto* o = w.CreateObject("o");
    auto* m = o->AddComponent<Marker>();
    engine::Ref<engine::GameObject> ro(o);
    engine::Ref<Marker> rm(m);
    // A reference to the base class made from one to the derived class; it must empty together
    // with its source.
    engine::Ref<engine::Component> base(rm);
    w.Destroy(o);
    EXPECT_TRUE(ro) << "deferred destruction waits for the end of the frame";
    // After this step `o` and `m` point at freed objects, so the checks below go through the
    // references alone.
    w.Step(0.016f);
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rm);
    EXPECT_FALSE(base);
    EXPECT_TRUE(rm == nullptr);
}

TEST(Scene, ComponentSearchesMatchByClassWhetherFinalOrABase) {
    engine::World w;
    auto* o = w.CreateObject("o");
    auto* child = w.CreateObject("child", &o->transform());
    auto* label = o->AddComponent<Label>();
    // The order of these two matters: Round is added before the plain Shape, so a search for Shape
    // on this object meets Round first.
    auto* round = child->AddComponent<Round>();
    auto* plain = child->AddComponent<Shape>();
    EXPECT_EQ(o->GetComponent<Label>(), label);
    EXPECT_EQ(o->GetComponent<Round>(), nullptr) << "a final class matches only itself";
    // The label sits on the parent, and GetComponent looks at its own object alone.
    // GetComponentInParent, at the end, does climb to it.
    EXPECT_EQ(child->GetComponent<Label>(), nullptr);
    EXPECT_EQ(child->GetComponent<Round>(), round);
    EXPECT_EQ(child->GetComponent<Shape>(), round) << "a base finds the first of its kind";
    std::vector<Shape*> shapes;
    child->GetComponents(shapes);
    EXPECT_EQ(shapes, (std::vector<Shape*>{round, plain}));
    std::vector<Round*> rounds;
    // Starts from the parent, which has no Round, so the match has to come from the child.
    o->GetComponentsInChildren(rounds);
    EXPECT_EQ(rounds, std::vector<Round*>{round});
    EXPECT_EQ(o->GetComponentInChildren<Round>(), round);
    EXPECT_EQ(child->GetComponentInParent<Label>(), label);
}
