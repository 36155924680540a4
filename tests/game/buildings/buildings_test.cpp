// The row of buildings: which building has which index, opening one (animated, saved, restored),
// the material swap, the row following the player, and who may walk in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shapes.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"
#include "game/buildings/building.h"
#include "tests/game/player/scene_fixture.h"

namespace {

using namespace Tarvek;
using engine::render::Material;
using engine::render::VirtualCamera;
using player_test::SceneFixture;

// Entrances are given the path, while the template registered in SetUp names its object with the
// second string, so counting objects of that name counts the effects spawned so far.
constexpr const char* kEffect = "Effects/BuildingUnlock";
constexpr const char* kEffectName = "UnlockEffect";

// A store that counts every write of a building's unlock flag, also of a value it already holds.
class CountingPrefs final : public engine::storage::Prefs {
public:
    // The store that really holds the values. Each override forwards to it, so the game reads back
    // exactly what it wrote and only the count is added.
    std::unique_ptr<Prefs> inner = engine::storage::MakeMemoryPrefs();
    int writes = 0;

    // rfind with start 0 can match at the beginning only, which makes this a prefix test: the
    // flag's key counts with whatever text follows the prefix, and a key that merely contains it
    // further on does not.
    void Count(std::string_view key) {
        if (key.rfind(DataManager::BUILDINGUNLOCK, 0) == 0) ++writes;
    }

    bool HasKey(std::string_view key) const override { return inner->HasKey(key); }
    std::optional<engine::storage::PrefType> TypeOf(std::string_view key) const override { return inner->TypeOf(key); }
    int GetInt(std::string_view key, int d) const override { return inner->GetInt(key, d); }
    float GetFloat(std::string_view key, float d) const override { return inner->GetFloat(key, d); }
    std::string GetString(std::string_view key, std::string_view d) const override { return inner->GetString(key, d); }
    // The comma operator counts first and then writes. The old value is not compared, so storing
    // true over true still shows up as a write.
    void SetInt(std::string_view key, int v) override { Count(key), inner->SetInt(key, v); }
    void SetFloat(std::string_view key, float v) override { Count(key), inner->SetFloat(key, v); }
    void SetString(std::string_view key, std::string_view v) override { Count(key), inner->SetString(key, v); }
    void DeleteKey(std::string_view key) override { Count(key), inner->DeleteKey(key); }
    // Wiping the store would take the unlock flags with it, so it counts as one write, however
    // many keys it held.
    void DeleteAll() override { ++writes, inner->DeleteAll(); }
    void Save() override { inner->Save(); }
    std::vector<engine::storage::PrefEntry> Entries() const override { return inner->Entries(); }
};

// The level with a row of buildings:
//   Row (the manager)
//     Alternative (abBuildings)       > Building "Alt"           destroyed at creation
//     Control (controlBuildings, off) > Building "Station"       0
//     Building "Spell" (swaps)        > Building "Annex"         1, 2
//     Hidden (inactive)               > Building "Ghost"         not counted
//     Building "Pension"                                         3
// Each building has an entrance (a trigger box) with a sign.
class Buildings : public SceneFixture {
protected:
    // Does not own the store: the constructor moves ownership into prefs, and this pointer stays
    // valid as long as prefs keeps that object.
    CountingPrefs* store = nullptr;
    BuildingsManager* manager = nullptr;
    // These four lists run in parallel: entry i of each belongs to building i. They are empty
    // until Begin fills them, so a test that starts the scene another way has to ask the manager
    // instead.
    std::vector<Building*> built;
    std::vector<EnterBuilding*> entrances;
    std::vector<engine::GameObject*> signs;
    std::vector<engine::GameObject*> insides;
    engine::GameObject* spellPlayerPlace = nullptr;
    // locked is the look a swap replaces and open the look it puts in. roof is in neither list of
    // any building, so it shows that a swap leaves the other slots of a wall alone.
    std::shared_ptr<Material> locked = std::make_shared<Material>("Boarded");
    std::shared_ptr<Material> open = std::make_shared<Material>("Painted");
    std::shared_ptr<Material> roof = std::make_shared<Material>("Roof");
    engine::render::MeshRenderer* spellWall = nullptr;
    engine::render::MeshRenderer* pensionWall = nullptr;

    // The raw pointer has to be taken before the move, which leaves the unique_ptr null. Doing
    // this in the constructor puts the counting store in place before any SetUp runs.
    Buildings() {
        auto counting = std::make_unique<CountingPrefs>();
        store = counting.get();
        prefs = std::move(counting);
    }

    void SetUp() override {
        SceneFixture::SetUp();
        world->RegisterTemplate(
            kEffect, [](engine::World& w, engine::Transform* parent) { return w.CreateObject(kEffectName, parent); });
    }

    // Builds one building with its door, sign, interior and camera, and links building and
    // entrance in both directions. B and E choose the classes, so the caller gets the concrete
    // type back and can fill in fields that only the derived building has. The picture is the name
    // of the sprite the sign shows once the building is open.
    template <class B, class E>
    B* AddBuilding(engine::World& w, const char* name, engine::Transform* parent, const char* picture) {
        engine::GameObject* object = w.CreateObject(name, parent);
        auto* building = object->AddComponent<B>();
        engine::GameObject* door = w.CreateObject(std::string(name) + " Entrance", &object->transform());
        // The door stands 4 along z from the building's own origin and is its child, so the
        // trigger zone travels along when the row moves. WalkInto aims at this position.
        door->transform().SetLocalPosition({0, 0, 4});
        door->AddComponent<engine::BoxCollider>(glm::vec3(4, 4, 2))->SetTrigger(true);
        auto* enter = door->AddComponent<E>();
        engine::GameObject* sign = engine::ui::CreateUIObject(w, "Sign", &door->transform());
        sign->AddComponent<engine::ui::Image>();
        // The interior is created active. That it is hidden once the game has started is the work
        // of the code under test, which the index test checks.
        engine::GameObject* inside = w.CreateObject(std::string(name) + " Inside", &object->transform());
        enter->unlockWayObject = sign;
        enter->myBuilding = building;
        enter->particulesUnlock = kEffect;
        enter->buildingFinished = picture;
        enter->cameraBuilding = w.CreateObject("Cam", &object->transform())->AddComponent<VirtualCamera>();
        building->myEnter = enter;
        building->ObjectsToShow.push_back(inside);
        return building;
    }

    // Gives the building a wall with one material per slot. The list must not be empty: its first
    // entry is read for the constructor before the whole list is moved into the renderer.
    engine::render::MeshRenderer* AddWall(engine::World& w, Building* building,
                                          std::vector<std::shared_ptr<Material>> m) {
        engine::GameObject* wall = w.CreateObject("Wall", &building->transform());
        auto* renderer = wall->AddComponent<engine::render::MeshRenderer>(engine::render::shapes::Box(), m.front());
        renderer->SetSharedMaterials(std::move(m));
        return renderer;
    }

    // Builds the row in the order that decides the indices, so moving a block here renumbers the
    // buildings and breaks the numbers used in the tests. The row's start at x 30, y 1, z 5 is
    // also what the test of its jumps expects.
    void ExtendScene(engine::World& w) override {
        engine::GameObject* row = w.CreateObject("Row");
        row->transform().SetLocalPosition({30, 1, 5});
        engine::GameObject* alternative = w.CreateObject("Alternative", &row->transform());
        AddBuilding<Building, EnterBuilding>(w, "Alt", &alternative->transform(), "Gear");
        engine::GameObject* control = w.CreateObject("Control", &row->transform());
        // Switched off in the scene but listed in controlBuildings, so the manager has to switch
        // it on before it counts. Otherwise Station would be missing and Spell would get index 0.
        control->SetActive(false);
        AddBuilding<Building, EnterBuilding>(w, "Station", &control->transform(), "Gear");
        auto* spell = AddBuilding<BuildingToUnlock, EnterSpellPlace>(w, "Spell", &row->transform(), "Star");
        // One locked material pairs with one open one: after the swap this wall's {locked, roof}
        // reads {open, roof}.
        spell->presentMaterialsToChange = {locked};
        spell->futureMaterials = {open};
        spellWall = AddWall(w, spell, {locked, roof});
        spellPlayerPlace = w.CreateObject("PlaceForPlayer", &spell->transform());
        // An offset within the spell building, so the spot moves with the row. The test therefore
        // compares the player with its world position and not with these numbers.
        spellPlayerPlace->transform().SetLocalPosition({2, 0, -3});
        static_cast<EnterSpellPlace*>(spell->myEnter.get())->placeForPlayer = spellPlayerPlace;
        AddBuilding<Building, EnterBuilding>(w, "Annex", &spell->transform(), "Coin");
        engine::GameObject* hidden = w.CreateObject("Hidden", &row->transform());
        // Inactive like Control but in neither of the manager's lists, so it stays off and Ghost
        // gets no index. If it were counted, Pension would be 4 instead of 3.
        hidden->SetActive(false);
        AddBuilding<Building, EnterBuilding>(w, "Ghost", &hidden->transform(), "Heart");
        auto* pension = AddBuilding<BuildingToUnlock, EnterPensionPlace>(w, "Pension", &row->transform(), "Egg");
        pension->presentMaterialsToChange = {locked};
        pension->futureMaterials = {open};
        pensionWall = AddWall(w, pension, {locked});
        manager = row->AddComponent<BuildingsManager>();
        manager->abBuildings = {alternative};
        manager->controlBuildings = {control};
    }

    // Starts the scene and only then collects the buildings, because the indices exist once the
    // manager has removed the alternatives and switched on the controls. Call it once per test: a
    // second call would append every building again and break the match between list position and
    // index.
    void Begin() {
        Start();
        for (int i = 0; i < manager->BuildingCount(); ++i) {
            built.push_back(manager->GetBuilding(i));
            entrances.push_back(built.back()->myEnter.get());
            signs.push_back(entrances.back()->unlockWayObject.get());
            insides.push_back(built.back()->ObjectsToShow.front().get());
        }
    }

    // Sprites are compared by value with the interface's own sprite for a shape, so a name such as
    // "Star" in buildingFinished is checked to have led to SpriteShape::Star.
    const engine::ui::Sprite& SpriteOf(engine::ui::SpriteShape shape) {
        return engine::ui::UISystem::Of(*world).sprite(shape);
    }
    const engine::ui::Sprite& SignSprite(int index) {
        return signs[static_cast<size_t>(index)]->GetComponent<engine::ui::Image>()->sprite();
    }
};

// Annex comes before Pension although it lies deeper, because a building's children are numbered
// before its next sibling.
TEST_F(Buildings, IndicesAreDepthFirstOverActiveBuildingsAfterTheAlternativesGo) {
    Begin();
    std::vector<std::string> names;
    for (Building* b : built) names.push_back(b->gameObject().name());
    EXPECT_EQ(names, (std::vector<std::string>{"Station", "Spell", "Annex", "Pension"}));
    EXPECT_EQ(world->FindObjectByName("Alternative", true), nullptr);
    EXPECT_TRUE(world->FindObjectByName("Control", true)->activeSelf());
    EXPECT_EQ(BuildingsManager::Instance(*world), manager);
    EXPECT_EQ(Registry::Of(*world).Get<BuildingRow>(), manager);
    for (engine::GameObject* inside : insides) EXPECT_FALSE(inside->activeSelf()) << "interfaces start hidden";
}

TEST_F(Buildings, SecondManagerRemovesItsOwnComponentOnly) {
    Begin();
    engine::GameObject* other = world->CreateObject("Other Row");
    auto* second = other->AddComponent<BuildingsManager>();
    // The lookup comes after a step, when the surplus manager has taken itself off. The pointer to
    // it must not be used from here on; the object that carried it stays.
    Step();
    EXPECT_EQ(BuildingsManager::Instance(*world), manager);
    EXPECT_EQ(other->GetComponent<BuildingsManager>(), nullptr);
    EXPECT_NE(world->FindObjectByName("Other Row"), nullptr);
    (void)second;
}

TEST_F(Buildings, AnimatedUnlockShrinksTheSignSpawnsTheEffectSwapsOnceAndSaves) {
    Begin();
    // Starting the scene may write as well, so the tests compare with the count at this point and
    // not with zero.
    const int writesBefore = store->writes;
    // The state, the saved flag and the new wall are all in place when the call returns. Only the
    // sign and the effect take time, which the steps below follow.
    engine::Transform* door = manager->UnlockBuilding(1, true, true);
    ASSERT_EQ(door, &entrances[1]->transform());
    EXPECT_TRUE(manager->IsBuildingAlreadyUnlocked(1));
    EXPECT_TRUE(data->GetBuildingUnlock(1));
    EXPECT_EQ(store->writes, writesBefore + 1);
    EXPECT_EQ(spellWall->sharedMaterials()[0], open);
    EXPECT_EQ(spellWall->sharedMaterials()[1], roof);
    EXPECT_EQ(CountObjectsNamed(kEffectName), 0) << "the effect waits for the sign to vanish";

    // A default step lasts 0.25 s, so two reach the middle of the animation: the sign is at scale
    // 0, and the picture changes and the effect appears while nothing of it can be seen.
    Step(2);  // 0.5 s
    EXPECT_FLOAT_EQ(signs[1]->transform().localScale().x, 0);
    EXPECT_EQ(CountObjectsNamed(kEffectName), 1);
    EXPECT_EQ(SignSprite(1), SpriteOf(engine::ui::SpriteShape::Star));
    Step(2);  // 1 s
    EXPECT_FLOAT_EQ(signs[1]->transform().localScale().y, 1.2f);

    // A second call changes nothing: put the locked look back and see it stay.
    spellWall->SetSharedMaterials({locked, roof});
    const int writesAfter = store->writes;
    EXPECT_EQ(manager->UnlockBuilding(1, true, true), door);
    // A full second is as long as the first animation took, so if the second call had started
    // another one, a second effect would exist by now.
    Step(4);
    EXPECT_EQ(spellWall->sharedMaterials()[0], locked);
    EXPECT_EQ(store->writes, writesAfter);
    EXPECT_EQ(CountObjectsNamed(kEffectName), 1);
    EXPECT_FLOAT_EQ(signs[1]->transform().localScale().x, 1.2f);
    EXPECT_FALSE(manager->IsBuildingAlreadyUnlocked(0));
}

// With both flags false the building is open for this session only: the manager reports it
// unlocked, but nothing reaches the store.
TEST_F(Buildings, UnsavedUnlockLeavesTheStoreAlone) {
    Begin();
    const int writesBefore = store->writes;
    manager->UnlockBuilding(3, false, false);
    EXPECT_TRUE(manager->IsBuildingAlreadyUnlocked(3));
    EXPECT_EQ(store->writes, writesBefore);
    EXPECT_EQ(SignSprite(3), SpriteOf(engine::ui::SpriteShape::Egg)) << "without animation the picture changes at once";
}

TEST_F(Buildings, SavedUnlockIsRestoredAtStartWithoutEffectOrWrite) {
    // Load in place of Begin leaves a gap between building the scene and starting it. The flag has
    // to be saved in that gap, as if an earlier session had left it there.
    Load();
    data->SetBuildingUnlock(3, true);
    signs.clear();
    // Read after the flag was set, so the test's own write is not counted and any further one must
    // come from the restore.
    const int writesBefore = store->writes;
    // One second would be enough for an animated unlock to spawn its effect and leave the sign at
    // 1.2. The scale of 1 and the missing effect show that none ran.
    Step(4);
    EXPECT_TRUE(manager->IsBuildingAlreadyUnlocked(3));
    EXPECT_FALSE(manager->IsBuildingAlreadyUnlocked(1));
    engine::GameObject* sign = manager->GetBuilding(3)->myEnter->unlockWayObject.get();
    EXPECT_EQ(sign->GetComponent<engine::ui::Image>()->sprite(), SpriteOf(engine::ui::SpriteShape::Egg));
    EXPECT_FLOAT_EQ(sign->transform().localScale().x, 1) << "the scene's scale";
    EXPECT_EQ(CountObjectsNamed(kEffectName), 0);
    EXPECT_EQ(store->writes, writesBefore);
    EXPECT_EQ(pensionWall->sharedMaterials()[0], open) << "the open look is rebuilt on every start";
}

TEST_F(Buildings, OutOfRangeIndexGivesNothingAndChangesNothing) {
    Begin();
    const int writesBefore = store->writes;
    // The valid indices are 0 to BuildingCount() - 1, here 0 to 3, so the count itself, 4, is the
    // first one too high.
    for (int index : {-1, manager->BuildingCount(), 100}) {
        EXPECT_EQ(manager->UnlockBuilding(index, true, true), nullptr) << index;
        EXPECT_EQ(manager->GetEntranceBuilding(index), nullptr) << index;
        EXPECT_FALSE(manager->IsBuildingAlreadyUnlocked(index)) << index;
    }
    // The effect of an animated unlock comes half a second late, so time has to pass before its
    // absence means anything.
    Step(4);
    EXPECT_EQ(store->writes, writesBefore);
    EXPECT_EQ(CountObjectsNamed(kEffectName), 0);
    for (EnterBuilding* e : entrances) EXPECT_FALSE(e->isUnlocked);
}

// ---------------------------------------------------------------- the material swap

TEST_F(Buildings, SwapMatchesARenderersOwnCopyAndSkipsOtherAndInactiveRenderers) {
    Begin();
    auto* spell = static_cast<BuildingToUnlock*>(built[1]);
    // Asking for material(0) gives the renderer a copy of its own, a different object with a
    // longer name. A swap that compared pointers or whole names would miss it and leave the wall
    // boarded.
    spellWall->material(0);  // its own copy, named with a suffix
    ASSERT_NE(spellWall->sharedMaterials()[0]->name, locked->name);
    engine::render::MeshRenderer* stored = AddWall(*world, spell, {locked});
    stored->gameObject().SetActive(false);
    // Called directly, without unlocking, so the result comes from the swap alone.
    spell->ChangementOnUnlockBuilding();
    EXPECT_EQ(spellWall->sharedMaterials()[0], open);
    EXPECT_EQ(spellWall->sharedMaterials()[1], roof);
    EXPECT_EQ(stored->sharedMaterials()[0], locked);
}

// ---------------------------------------------------------------- the row follows the player

TEST_F(Buildings, RowJumpsByStretchesAsThePlayerAdvances) {
    Begin();
    // With the navigation agent off, the player stays exactly where the test puts it.
    player->agent->SetEnabled(false);
    struct Stop {
        float z;
        int state;
        float localZ;
    };
    // The state changes at z 80, 220 and 360, 140 apart. The row's first jump takes it from 5 to
    // 150.57, and each further state adds 160. Below 80 the last state is kept: after 220, going
    // back to 0 and -30 still gives state 2, while 100 lies in the first stretch and gives 1
    // again.
    const Stop walk[] = {{79.9f, 0, 5},   {80, 1, 150.57f},  {219.9f, 1, 150.57f}, {220, 2, 310.57f},
                         {0, 2, 310.57f}, {-30, 2, 310.57f}, {100, 1, 150.57f},    {360, 3, 470.57f}};
    for (const Stop& s : walk) {
        player->transform().SetPosition({0, 0, s.z});
        Step(1);
        EXPECT_EQ(manager->myState, s.state) << "z " << s.z;
        EXPECT_EQ(manager->GetMyState(), s.state) << "z " << s.z;
        EXPECT_NEAR(manager->transform().localPosition().z, s.localZ, 1e-3) << "z " << s.z;
        EXPECT_FLOAT_EQ(manager->transform().localPosition().x, 30);
        EXPECT_FLOAT_EQ(manager->transform().localPosition().y, 1);
    }
}

// ---------------------------------------------------------------- walking in

struct EnterCase {
    const char* name;
    // The name given to the object that walks in. It is all that sets the player apart from a cow
    // here, since WalkInto builds both the same way.
    const char* walker;
    bool unlocked;
    float deactivatedFor;  // 0: active
    bool entered;
};

class WalkingIn : public Buildings, public ::testing::WithParamInterface<EnterCase> {
protected:
    engine::GameObject* walker = nullptr;
    int arrowNulls = 0;

    // A trigger reports a body when it comes in, so the walker spends one step 10 units away and
    // is on the door in the next. The steps last 0.02 s, which lets only 0.04 s pass and leaves a
    // running deactivation in force. The walker is an object of its own; the fixture's player is
    // the one the building acts on.
    void WalkInto(int index, const char* name) {
        walker = world->CreateObject(name);
        walker->AddComponent<engine::SphereCollider>(0.5f);
        walker->AddComponent<engine::KinematicBody>();
        walker->transform().SetPosition(entrances[static_cast<size_t>(index)]->transform().position() +
                                        glm::vec3(0, 0, 10));
        Step(1, 0.02f);
        walker->transform().SetPosition(entrances[static_cast<size_t>(index)]->transform().position());
        Step(1, 0.02f);
    }
    void Listen() {
        // A null target is counted and a real one ignored. Subscribing after Begin keeps whatever
        // the start of the scene sends out of the count.
        game->onPointArrow.Subscribe(game, [this](engine::Transform* t) {
            if (!t) ++arrowNulls;
        });
    }
};

// Every check compares with c.entered, so a refused walker must leave the state, the camera, the
// path and the animal's triggers untouched, not merely stay outside.
TEST_P(WalkingIn, OnlyAnOpenActiveEntranceTakesThePlayer) {
    const EnterCase c = GetParam();
    Begin();
    Listen();
    if (c.unlocked) manager->UnlockBuilding(3, false, false);
    if (c.deactivatedFor > 0) entrances[3]->Desactivate(c.deactivatedFor);
    // Gives the player a path to lose. Without one, hasPath would be false from the start and the
    // check below would say nothing.
    player->agent->SetDestination(player->transform().position() + glm::vec3(0, 0, 6));
    RiddenAnimal* animal = player->currentAnimal.get();
    ASSERT_NE(animal, nullptr);
    // Puts the triggers in the opposite state to the one expected after entering, so that they
    // match only if the entrance changed them.
    animal->animator->ResetTrigger("Idle");
    animal->animator->SetTrigger("Walk");

    WalkInto(3, c.walker);

    const bool inside = game->currentState() == StateGameplay::UPGRADING;
    EXPECT_EQ(inside, c.entered);
    EXPECT_EQ(insides[3]->activeSelf(), c.entered);
    EXPECT_EQ(cam->currentPos == CameraPos::UPGRADE, c.entered);
    EXPECT_EQ(cam->camUpgrading.get() == entrances[3]->cameraBuilding.get(), c.entered);
    EXPECT_EQ(arrowNulls, c.entered ? 1 : 0);
    EXPECT_EQ(!player->agent->hasPath(), c.entered);
    EXPECT_EQ(animal->animator->IsTriggerSet("Idle"), c.entered);
    EXPECT_EQ(!animal->animator->IsTriggerSet("Walk"), c.entered);
}

INSTANTIATE_TEST_SUITE_P(Table, WalkingIn,
                         ::testing::Values(EnterCase{"OpenAndActive", "Player", true, 0, true},
                                           EnterCase{"Locked", "Player", false, 0, false},
                                           EnterCase{"Deactivated", "Player", true, 1.2f, false},
                                           EnterCase{"NotThePlayer", "Cow", true, 0, false}),
                         [](const ::testing::TestParamInfo<EnterCase>& info) { return std::string(info.param.name); });

// The entrances move with the row: after a jump the zone takes the player where it now stands.
TEST_F(WalkingIn, AnEntranceTakesThePlayerWhereTheRowHasMovedIt) {
    Begin();
    manager->UnlockBuilding(3, false, false);
    const glm::vec3 before = entrances[3]->transform().position();
    player->agent->SetEnabled(false);
    player->transform().SetPosition({0, 0, 80});
    Step(1, 0.02f);
    ASSERT_EQ(manager->myState, 1);
    // The jump from local z 5 to 150.57 moves the door by 145.57, well over 100, so a zone left at
    // the old place could not be what catches the walker.
    ASSERT_GT(entrances[3]->transform().position().z, before.z + 100);

    WalkInto(3, "Player");
    EXPECT_EQ(game->currentState(), StateGameplay::UPGRADING);
}

TEST_F(WalkingIn, DeactivatedEntranceTakesThePlayerAgainAfterItsTime) {
    Begin();
    manager->UnlockBuilding(3, false, false);
    entrances[3]->Desactivate(1.2f);
    // Four steps of 0.25 s end at 1 s, before the 1.2 s are over, and the fifth ends at 1.25 s,
    // just after. Calling PlayerEnters directly shows that the entrance itself refuses, without
    // physics taking part.
    Step(4);  // 1 s
    EXPECT_FALSE(entrances[3]->isActivate());
    entrances[3]->PlayerEnters();
    EXPECT_EQ(game->currentState(), StateGameplay::PLAYING);
    Step(1);  // 1.25 s
    EXPECT_TRUE(entrances[3]->isActivate());
    entrances[3]->PlayerEnters();
    EXPECT_EQ(game->currentState(), StateGameplay::UPGRADING);
}

TEST_F(WalkingIn, SpellBuildingPlacesThePlayerAndLeavingHidesItsInterface) {
    Begin();
    manager->UnlockBuilding(1, false, false);
    player->agent->SetEnabled(false);
    entrances[1]->PlayerEnters();
    EXPECT_EQ(game->currentState(), StateGameplay::UPGRADING);
    EXPECT_TRUE(insides[1]->activeSelf());
    // The player is checked after a second, so the placement may take some time, but it has to end
    // within 1e-3 of the spot.
    Step(4);  // 1 s
    const glm::vec3 place = spellPlayerPlace->transform().position();
    EXPECT_NEAR(glm::distance(player->transform().position(), place), 0, 1e-3);
    built[1]->ReturnToGame();
    EXPECT_EQ(game->currentState(), StateGameplay::PLAYING);
    EXPECT_FALSE(insides[1]->activeSelf());
}

TEST_F(WalkingIn, DragonIsSentStraightBackFromTheSpellBuilding) {
    Begin();
    player->ChangeToAnimal(AnimalType::DRAGON);
    Step();
    ASSERT_EQ(player->currentAnimal->myType, AnimalType::DRAGON);
    manager->UnlockBuilding(1, false, false);
    // Starting from WAITING makes the result telling: PLAYING can then only come from the entrance
    // sending the player back. The building is unlocked, so it is the dragon that is refused and
    // not the entry as such.
    game->currentState(StateGameplay::WAITING);
    entrances[1]->PlayerEnters();
    EXPECT_EQ(game->currentState(), StateGameplay::PLAYING);
    EXPECT_FALSE(insides[1]->activeSelf());
    EXPECT_NE(cam->currentPos, CameraPos::UPGRADE);
}

// A spell that only records being told to end.
class EndCountingSpell final : public CarriedSpell {
public:
    int endNow = 0;
    void Use() override { isActivated = true; }
    void SpellEndNow() override { ++endNow; }
};

TEST_F(WalkingIn, WalkingIntoABuildingEndsTheRunningSpell) {
    Begin();
    manager->UnlockBuilding(3, false, false);
    RiddenAnimal* animal = player->currentAnimal.get();
    ASSERT_NE(animal, nullptr);
    EndCountingSpell* spell = nullptr;
    // The callback runs before Build returns, so spell points to the new component by the time it
    // is used below.
    world->Build([&] {
        engine::GameObject* o = world->CreateObject("spell", &animal->transform());
        spell = o->AddComponent<EndCountingSpell>();
        return o;
    });
    // The building finds the running spell through the animal the player rides, so it has to be
    // set there and not only be a child of the animal.
    animal->mySpell = spell;
    spell->Use();
    WalkInto(3, "Player");
    ASSERT_EQ(game->currentState(), StateGameplay::UPGRADING);
    EXPECT_EQ(spell->endNow, 1);
}

}  // namespace
