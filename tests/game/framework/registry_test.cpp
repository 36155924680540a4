/*
 * Checks the registry through which game components find each other, and the clean-up and delayed
 * calls that TKBehaviour gives them. Creating a component fills the empty slots from its world,
 * inactive objects included, while a slot whose member still lives is kept. The hub comes
 * separately from the bootstrapper and stays in the persistent scene, so it outlives scene loads.
 * A destroyed member reads as empty, which lets the next scene's instance take its slot. Slots
 * belong to one world, so two worlds alive together do not see each other's members.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/storage/prefs.h"
#include "game/flow/game.h"
#include "game/flow/resources_manager.h"
#include "game/framework/tk_bootstrapper.h"
#include "game/player/cam.h"
#include "game/player/player.h"
#include "game/progression/save/data_manager.h"
#include "game/services/tk_manager.h"

using namespace Tarvek;

namespace {

// Reads the registry through the base's properties, as every game component does.
struct Probe : TKBehaviour {
    // These fields keep what the registry gave at creation. Calling game() or player() on the
    // probe later asks the registry again, and some tests use the difference.
    Game* seenGame = nullptr;
    Cam* seenCam = nullptr;
    Velkit::TKManager* seenHub = nullptr;
    void OnCreate() override {
        TKBehaviour::OnCreate();
        seenGame = game();
        seenCam = cam();
        seenHub = tkManager();
    }
    using TKBehaviour::InvokeCallback;
};

struct Fixture : testing::Test {
    // The world receives a raw pointer to prefs, so prefs is declared first and is destroyed last.
    std::unique_ptr<engine::storage::Prefs> prefs = engine::storage::MakeMemoryPrefs();
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();

    void SetUp() override {
        world->Provide<engine::storage::Prefs>(prefs.get());
        // The hub is a template and not part of the Level scene, so a test decides whether one
        // exists by calling the bootstrapper.
        world->RegisterTemplate("TKManager", [](engine::World& w, engine::Transform* parent) {
            auto* hub = w.CreateObject("TKManager", parent);
            hub->AddComponent<Velkit::TKManager>();
            return hub;
        });
        // Cam sits under an inactive root: the search must still find it.
        world->RegisterScene("Level", [](engine::World& w) {
            w.CreateObject("Game")->AddComponent<Game>();
            w.CreateObject("Stores")->AddComponent<DataManager>();
            w.CreateObject("Resources")->AddComponent<ResourcesManager>();
            w.CreateObject("Player")->AddComponent<Player>();
            auto* rig = w.CreateObject("Rig");
            rig->SetActive(false);
            w.CreateObject("Cam", &rig->transform())->AddComponent<Cam>();
        });
    }
    void TearDown() override { world.reset(); }
};

}  // namespace

TEST_F(Fixture, FirstComponentFillsEverySlotEvenFromAnInactiveRoot) {
    Velkit::TKBootstrapper::ExecuteTKManager(*world);
    ASSERT_TRUE(world->LoadScene("Level"));
    auto* probe = world->CreateObject("probe")->AddComponent<Probe>();
    EXPECT_EQ(probe->seenGame, world->FindObjectOfType<Game>());
    ASSERT_NE(probe->seenCam, nullptr);
    // The flag includes inactive objects in the search. Without it the Cam under the switched-off
    // Rig would not be found to compare with.
    EXPECT_EQ(probe->seenCam, world->FindObjectOfType<Cam>(true));
    EXPECT_EQ(probe->seenHub, Velkit::TKManager::instance(*world));
    EXPECT_NE(probe->dataManager(), nullptr);
    EXPECT_NE(probe->resourcesManager(), nullptr);
    EXPECT_NE(probe->player(), nullptr);
}

TEST_F(Fixture, HubMadeBeforeTheSceneSurvivesSceneLoads) {
    engine::GameObject* hub = Velkit::TKBootstrapper::ExecuteTKManager(*world);
    ASSERT_NE(hub, nullptr);
    // A Ref turns false once its object is destroyed, which a raw pointer could not show.
    engine::Ref<engine::GameObject> ref(hub);
    ASSERT_TRUE(world->LoadScene("Level"));
    // The second load replaces a scene that is already running, so the hub has to outlive an
    // unload too.
    ASSERT_TRUE(world->LoadScene("Level"));
    EXPECT_TRUE(ref);
    EXPECT_EQ(hub->scene(), &world->persistentScene());
}

TEST_F(Fixture, SecondHubDestroysItselfAtOnceAndTheFirstStays) {
    // Created before the first hub so that the first Initialize line is captured as well.
    engine::log::MemorySink sink;
    auto* first = Velkit::TKBootstrapper::ExecuteTKManager(*world);
    // The duplicate destroys itself while it is being created, so the Ref is already empty on the
    // next line with no Step between.
    engine::Ref<engine::GameObject> second(world->Instantiate("TKManager"));
    EXPECT_FALSE(second) << "destroyed immediately, not at the end of the frame";
    EXPECT_EQ(Velkit::TKManager::instance(*world), first->GetComponent<Velkit::TKManager>());
    // A count of one means the duplicate gave up before it reached its own initialization message.
    EXPECT_EQ(sink.Count("[Velkit] TKManager : Initialize !"), 1);
}

TEST_F(Fixture, FilledRegistryIsNotSearchedAgain) {
    ASSERT_TRUE(world->LoadScene("Level"));
    auto* probe = world->CreateObject("probe")->AddComponent<Probe>();
    Game* original = probe->seenGame;
    // A second Game does not take the slot while the first lives.
    world->CreateObject("other")->AddComponent<Game>();
    auto* later = world->CreateObject("later")->AddComponent<Probe>();
    EXPECT_EQ(later->seenGame, original);
    // The hub slot is refreshed on every creation, though.
    EXPECT_EQ(later->seenHub, nullptr);
    // The world had no hub until now, which is why the later probe saw null. The next creation
    // picks up the new hub even though the other slots are already filled.
    Velkit::TKBootstrapper::ExecuteTKManager(*world);
    auto* third = world->CreateObject("third")->AddComponent<Probe>();
    EXPECT_EQ(third->seenHub, Velkit::TKManager::instance(*world));
}

TEST_F(Fixture, ReloadingTheSceneRefillsTheSlotsWithTheNewInstances) {
    ASSERT_TRUE(world->LoadScene("Level"));
    // Holds the Game of the first load. Once the second load has destroyed it, the slot has to
    // lead to the new scene's Game and not to the dead one.
    engine::Ref<Game> old(world->CreateObject("probe")->AddComponent<Probe>()->seenGame);
    ASSERT_TRUE(world->LoadScene("Level"));
    EXPECT_FALSE(old);
    auto* probe = world->CreateObject("probe")->AddComponent<Probe>();
    ASSERT_NE(probe->seenGame, nullptr);
    EXPECT_EQ(probe->seenGame, world->FindObjectOfType<Game>());
    EXPECT_EQ(probe->seenCam, world->FindObjectOfType<Cam>(true));
}

TEST_F(Fixture, IncompleteSceneLeavesSlotsEmptyUntilTheyAppear) {
    // With no scene loaded the search finds no Game and the slot stays null. The miss is not
    // final: once a Game exists, the next probe sees it.
    auto* probe = world->CreateObject("probe")->AddComponent<Probe>();
    EXPECT_EQ(probe->seenGame, nullptr);
    world->CreateObject("Game")->AddComponent<Game>();
    auto* next = world->CreateObject("next")->AddComponent<Probe>();
    EXPECT_NE(next->seenGame, nullptr);
}

namespace {

struct Teardown : TKBehaviour {
    int* calls = nullptr;
    // calls must point at a counter before the object is destroyed, since the hook dereferences it
    // without a check.
    void OnDestroyNotQuitting() override { ++*calls; }
};

}  // namespace

TEST_F(Fixture, DestructionDuringPlayRunsTheCleanUpButQuittingDoesNot) {
    int calls = 0;
    auto* a = world->CreateObject("a")->AddComponent<Teardown>();
    a->calls = &calls;
    world->Destroy(&a->gameObject());
    // Destroy takes effect when the frame is stepped, so the count is read after this.
    world->Step(0.016f);
    EXPECT_EQ(calls, 1);
    auto* b = world->CreateObject("b")->AddComponent<Teardown>();
    b->calls = &calls;
    // The second object is still alive when the world quits. Its hook must stay silent, leaving
    // the count at the 1 from the first object.
    world->Quit();
    EXPECT_EQ(calls, 1);
}

TEST_F(Fixture, InvokeCallbackWaitsGameTimeUnlessUnscaled) {
    auto* probe = world->CreateObject("probe")->AddComponent<Probe>();
    int scaled = 0, unscaled = 0;
    probe->InvokeCallback(0.5f, [&] { ++scaled; });
    probe->InvokeCallback(
        0.5f, [&] { ++unscaled; }, true);
    world->time().SetTimeScale(0);
    // Sixty steps of 0.1 s pass 6 s of real time, but at time scale 0 no game time, so the
    // unscaled callback alone falls due.
    for (int i = 0; i < 60; ++i) world->Step(0.1f);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(unscaled, 1);
    world->time().SetTimeScale(1);
    // Four steps at normal speed give 0.4 s, short of the 0.5 s delay. The two steps after the
    // check reach 0.6 s, so the result does not depend on five additions of 0.1f landing exactly
    // on 0.5.
    for (int i = 0; i < 4; ++i) world->Step(0.1f);
    EXPECT_EQ(scaled, 0);
    world->Step(0.1f);
    world->Step(0.1f);
    EXPECT_EQ(scaled, 1) << "called exactly once";
}

TEST_F(Fixture, InvokeCallbackIsDroppedWithItsHost) {
    auto* probe = world->CreateObject("probe")->AddComponent<Probe>();
    int calls = 0;
    probe->InvokeCallback(0.2f, [&] { ++calls; });
    // Deactivating the host drops the pending call for good. One second passes while it is
    // inactive and another after it is active again, both well beyond the 0.2 s delay, and the
    // call still does not come.
    probe->gameObject().SetActive(false);
    for (int i = 0; i < 10; ++i) world->Step(0.1f);
    probe->gameObject().SetActive(true);
    for (int i = 0; i < 10; ++i) world->Step(0.1f);
    EXPECT_EQ(calls, 0);
}

TEST_F(Fixture, AWorldStillAliveElsewhereDoesNotLendItsMembers) {
    ASSERT_TRUE(world->LoadScene("Level"));
    world->CreateObject("probe")->AddComponent<Probe>();  // fills the slots from this world

    std::unique_ptr<engine::storage::Prefs> otherPrefs = engine::storage::MakeMemoryPrefs();
    engine::World other;
    other.Provide<engine::storage::Prefs>(otherPrefs.get());
    other.CreateObject("Game")->AddComponent<Game>();
    other.CreateObject("Stores")->AddComponent<DataManager>();
    other.CreateObject("Resources")->AddComponent<ResourcesManager>();
    other.CreateObject("Player")->AddComponent<Player>();
    other.CreateObject("Cam")->AddComponent<Cam>();
    // With slots shared between worlds, this probe would find them filled by the first world's
    // living members, skip the search and report the wrong Game.
    auto* probe = other.CreateObject("probe")->AddComponent<Probe>();
    EXPECT_EQ(probe->seenGame, other.FindObjectOfType<Game>());
    EXPECT_EQ(probe->seenCam, other.FindObjectOfType<Cam>());
    EXPECT_EQ(probe->resourcesManager(), other.FindObjectOfType<ResourcesManager>());
}

TEST_F(Fixture, TwoWorldsAliveAtOnceEachSeeOnlyTheirOwnMembers) {
    Velkit::TKBootstrapper::ExecuteTKManager(*world);
    ASSERT_TRUE(world->LoadScene("Level"));
    auto* here = world->CreateObject("probe")->AddComponent<Probe>();

    std::unique_ptr<engine::storage::Prefs> otherPrefs = engine::storage::MakeMemoryPrefs();
    engine::World other;
    other.Provide<engine::storage::Prefs>(otherPrefs.get());
    // Registered again because the fixture made its registration on world, not on other.
    other.RegisterTemplate("TKManager", [](engine::World& w, engine::Transform* parent) {
        auto* hub = w.CreateObject("TKManager", parent);
        hub->AddComponent<Velkit::TKManager>();
        return hub;
    });
    Velkit::TKBootstrapper::ExecuteTKManager(other);
    other.CreateObject("Game")->AddComponent<Game>();
    other.CreateObject("Stores")->AddComponent<DataManager>();
    other.CreateObject("Resources")->AddComponent<ResourcesManager>();
    other.CreateObject("Player")->AddComponent<Player>();
    other.CreateObject("Cam")->AddComponent<Cam>();
    auto* there = other.CreateObject("probe")->AddComponent<Probe>();

    // Both hubs started: neither took the other for a duplicate.
    ASSERT_NE(Velkit::TKManager::instance(*world), nullptr);
    ASSERT_NE(Velkit::TKManager::instance(other), nullptr);
    EXPECT_NE(Velkit::TKManager::instance(*world), Velkit::TKManager::instance(other));
    EXPECT_EQ(here->seenHub, Velkit::TKManager::instance(*world));
    EXPECT_EQ(there->seenHub, Velkit::TKManager::instance(other));
    EXPECT_EQ(here->seenGame, world->FindObjectOfType<Game>());
    EXPECT_EQ(there->seenGame, other.FindObjectOfType<Game>());
    EXPECT_NE(here->seenGame, there->seenGame);
    // Asked for now and not read from a snapshot, so it shows that filling the slots of other left
    // those of world alone.
    EXPECT_EQ(here->player(), world->FindObjectOfType<Player>());
    EXPECT_EQ(there->player(), other.FindObjectOfType<Player>());

    // A member registered in one world is not found in the other, and the other's going leaves
    // this one's in place.
    auto* marker = other.CreateObject("marker")->AddComponent<Probe>();
    Registry::Of(other).Set<Probe>(marker);
    // The probe named here is alive in world, yet the slot is empty: a Probe is found through the
    // registry only after Set has put it there.
    EXPECT_EQ(Registry::Of(*world).Get<Probe>(), nullptr);
    EXPECT_EQ(Registry::Of(other).Get<Probe>(), marker);
    other.Destroy(&marker->gameObject());
    // The destruction is carried out in this step. Nothing removes the entry by hand, so the
    // registry itself has to notice that its member is gone.
    other.Step(0.016f);
    EXPECT_EQ(Registry::Of(other).Get<Probe>(), nullptr) << "a destroyed member reads as empty";
    EXPECT_EQ(here->game(), world->FindObjectOfType<Game>());
}
