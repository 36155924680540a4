/*
 * Checks how a lit fire follows the player, mows blades for the current animal, holds the player's
 * rewardSpeed and burns out. A test lights a fire from a template and steers it by moving the
 * player, since the fire takes its place from the player when the world steps. The results are
 * then read from the animal's capacity, the blades' parents and tags, and the live fire count kept
 * for the world. The mowing tests keep one order: step once after lighting, move the player behind
 * a blade, then step twice before looking.
 */
#include "game/content/assembly/fire_bonus.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/collider.h"
#include "game/flow/game.h"
#include "game/rewards/fire_bonus_effect.h"
#include "tests/game/fields/fields_fixture.h"

namespace {

using namespace Tarvek;
using fields_test::kFrame;
using fields_test::MowingAnimal;

// The grass field with a game controller (so the joystick moves the player) and fires: a narrow
// one that touches a single blade, and the level's own.
class Fire : public fields_test::FieldsFixture {
protected:
    // Over half a blade apart in x (0.5) and less than a row (1): one blade at a time.
    static constexpr float kNarrow = 0.2f;

    // The templates are registered before Build() and before a test can ask for them by path. The
    // Game object is switched off before its component is added, so the lookup has to pass true to
    // find an inactive object.
    void SetUp() override {
        FieldsFixture::SetUp();
        world->CreateObject("Game")->SetActive(false);
        world->FindObjectByName("Game", true)->AddComponent<Game>();
        world->RegisterTemplate("Test/Fire", [](engine::World& w, engine::Transform* parent) {
            engine::GameObject* o = w.CreateObject("Fire", parent);
            o->AddComponent<engine::KinematicBody>();
            auto* volume = o->AddComponent<engine::SphereCollider>(kNarrow);
            // The fire rides kAbove over the player's ground height, so lowering the centre by the
            // same amount puts the small sphere at the blades' level.
            volume->SetCenter({0, -FireBonusEffect::kAbove, 0});
            volume->SetTrigger(true);
            o->AddComponent<FireBonusEffect>();
            return o;
        });
        world->RegisterTemplate("Test/Sheep", [](engine::World& w, engine::Transform* parent) {
            engine::GameObject* o = w.CreateObject("Sheep", parent);
            o->AddComponent<MowingAnimal>()->myType = AnimalType::SHEEP;
            return o;
        });
        content::RegisterFireBonusTemplate(*world);
        Build();
        player->animalTemplates[static_cast<size_t>(AnimalType::SHEEP)] = "Test/Sheep";
        animal->maxCapacity = 1000;  // no baby in the way of what was eaten
        // Starting off the field means a fire lit at the top of a test cuts nothing until Behind()
        // brings it to a blade.
        Away();
    }

    // Gives null when the template yields no object or the object has no fire component. The world
    // owns the fire, so the pointer must not be used after the fire has gone out.
    FireBonusEffect* Light(const char* path = "Test/Fire") {
        engine::GameObject* o = world->Instantiate(path);
        return o ? o->GetComponent<FireBonusEffect>() : nullptr;
    }
    // Off the field, where the fire touches nothing.
    void Away() { player->transform().SetPosition({0, 0, -30}); }
    // The fire's ground point right on that blade (the player faces +z).
    void Behind(engine::GameObject& blade) {
        // The fire sits kAhead along the player's forward axis, here +z, so stepping back by
        // kAhead puts it at the blade's own x and z. For a blade at z = 10 the player stands at 10
        // - kAhead and the fire at 10.
        player->transform().SetPosition(blade.transform().position() - glm::vec3(0, 0, FireBonusEffect::kAhead));
    }
    // Goes through the joystick handler, as real input does. A failed ASSERT leaves only this
    // helper, and the calling test runs on.
    void Walk(bool moving) {
        player->OnMoveJoystick({0, 0}, moving ? e_Action::BEGAN : e_Action::ENDED);
        ASSERT_EQ(player->IsPlayerMoving(), moving);
    }
    // Adding a half before the cast rounds to the nearest whole frame. A quotient that comes out
    // as 99.9999 gives 100 steps, where plain truncation would lose one.
    void Seconds(float s) { Steps(static_cast<int>(s / kFrame + 0.5f)); }
    int Fires() { return LiveFires::Of(*world).count; }
};

TEST_F(Fire, RidesAheadOfThePlayerFacingItsWay) {
    FireBonusEffect* fire = Light();
    player->transform().SetPosition({4, 0, -20});
    // A quarter turn about y swings the player's forward from +z to +x, so the offset of kAhead
    // must show up in x while z stays at -20.
    player->transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    Steps(1);
    const glm::vec3 at = fire->transform().position();
    EXPECT_NEAR(at.x, 4 + FireBonusEffect::kAhead, 1e-4f);
    EXPECT_NEAR(at.y, FireBonusEffect::kAbove, 1e-4f);
    EXPECT_NEAR(at.z, -20, 1e-4f);
    EXPECT_NEAR(glm::dot(fire->transform().forward(), glm::vec3(1, 0, 0)), 1, 1e-4f);
}

// The fire burns for 30 s of walking; standing still pauses it, however long.
struct Life {
    const char* name;
    std::vector<std::pair<bool, float>> phases;  // walking or standing, for so many seconds
    // Whether the fire should still be alive once the phases have been played in order.
    bool burning;
};

class FireLife : public Fire, public ::testing::WithParamInterface<Life> {};

TEST_P(FireLife, LastsThirtySecondsOfWalking) {
    FireBonusEffect* fire = Light();
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(player->rewardSpeed, FireBonusEffect::kRewardSpeed);
    // The Ref turns false when the fire is destroyed, so it can be tested after burnout, when the
    // raw pointer would dangle.
    engine::Ref<FireBonusEffect> alive = fire;
    for (const auto& [moving, seconds] : GetParam().phases) {
        Walk(moving);
        Seconds(seconds);
    }
    EXPECT_EQ(static_cast<bool>(alive), GetParam().burning);
    EXPECT_EQ(player->rewardSpeed, GetParam().burning ? FireBonusEffect::kRewardSpeed : 0);
    EXPECT_EQ(Fires(), GetParam().burning ? 1 : 0);
}

// The cases sit one frame either side of the limit. Walking 20 s and then 10 s less a frame stays
// short of 30 s, despite 120 s of standing between, while a full 10 s reaches it and puts the fire
// out.
INSTANTIATE_TEST_SUITE_P(
    Walks, FireLife,
    ::testing::Values(Life{"JustShortOfThirty", {{true, 30 - kFrame}}, true}, Life{"Thirty", {{true, 30}}, false},
                      Life{"StandingForMinutes", {{false, 600}}, true},
                      Life{"StandingPausesTheCount", {{true, 20}, {false, 120}, {true, 10 - kFrame}}, true},
                      Life{"TheCountResumes", {{true, 20}, {false, 120}, {true, 10}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The reward belongs to the player and is shared by the fires, so one going out must not clear it
// while another burns. A step follows each Destroy before the count is read.
TEST_F(Fire, TwoFiresKeepTheRewardUntilTheLastGoesOut) {
    FireBonusEffect* first = Light();
    FireBonusEffect* second = Light();
    Steps(1);
    ASSERT_EQ(Fires(), 2);
    world->Destroy(&first->gameObject());
    Steps(1);
    EXPECT_EQ(Fires(), 1);
    EXPECT_EQ(player->rewardSpeed, FireBonusEffect::kRewardSpeed) << "the second fire still burns";
    world->Destroy(&second->gameObject());
    Steps(1);
    EXPECT_EQ(Fires(), 0);
    EXPECT_EQ(player->rewardSpeed, 0);
}

TEST_F(Fire, MowsForTheAnimalAsItsOwnContactWould) {
    Light();
    Steps(1);
    engine::GameObject& blade = Blade(45, 2);
    // The blade's second index, 2, also picks the part of the field whose settings give its value,
    // so the two must change together.
    const float value = grass->fieldSettings[static_cast<size_t>(PartField(2))].grassValue;
    Behind(blade);
    Steps(2);
    EXPECT_FLOAT_EQ(animal->currentCapacity(), value);
    EXPECT_LT(animal->timerVibration(), MowingAnimal::kFirstVibration) << "the animal counts as eating";
    EXPECT_EQ(blade.transform().parent(), &animal->transform()) << "the blade flies into the animal";
}

// The narrow fire cuts a single blade, which is why the capacity can be compared with exactly 200.
// Once cut, the blade is back to the plain tag.
TEST_F(Fire, ABonusBladeGivesTwoHundredAndAStar) {
    engine::GameObject& blade = Blade(45, 2);
    blade.SetTag("SpecialGrass");
    ASSERT_NE(world->Instantiate("Test/Bonus", &blade.transform()), nullptr);
    Light();
    Steps(1);
    Behind(blade);
    Steps(2);
    EXPECT_FLOAT_EQ(animal->currentCapacity(), 200);
    EXPECT_EQ(CountNamed("Star"), 1);
    EXPECT_EQ(blade.tag(), "Grass");
}

TEST_F(Fire, AfterASpeciesSwitchTheNewAnimalEats) {
    FireBonusEffect* fire = Light();
    Steps(1);
    ASSERT_EQ(fire->related.get(), animal);
    player->ChangeToAnimal(AnimalType::SHEEP);
    // The player holds its animal by a base type. The cast succeeds because SetUp mapped the sheep
    // to a template that adds a MowingAnimal.
    auto* sheep = dynamic_cast<MowingAnimal*>(player->currentAnimal.get());
    ASSERT_NE(sheep, nullptr);
    ASSERT_NE(sheep, animal);
    // SetUp raised the limit on the first animal only, so the sheep needs its own.
    sheep->maxCapacity = 1000;
    EXPECT_FALSE(fire->related) << "the cow left with its species";
    engine::GameObject& blade = Blade(45, 2);
    // This blade has the tag but no bonus object under it, and the tag alone is enough for the 200
    // expected below.
    blade.SetTag("SpecialGrass");
    Behind(blade);
    Steps(2);
    EXPECT_EQ(fire->related.get(), sheep);
    EXPECT_FLOAT_EQ(sheep->currentCapacity(), 200);
}

TEST_F(Fire, TheLevelsFireMowsTheBladesInFrontAndLeavesTheRest) {
    FireBonusEffect* fire = Light(content::kFireBonusTemplate);
    ASSERT_NE(fire, nullptr);
    Steps(1);
    Behind(Blade(45, 0));
    Steps(2);
    int cut = 0;
    // A cut blade hangs under the animal, so counting parents counts the cut. Rows 30 to 59 reach
    // well to both sides of row 45, where the fire stands.
    for (int r = 30; r < 60; ++r)
        for (int i = 0; i < 4; ++i) cut += Blade(r, i).transform().parent() == &animal->transform();
    EXPECT_GT(cut, 8) << "a swathe, not a blade";
    EXPECT_EQ(Blade(55, 0).transform().parent(), &Row(55)) << "nothing ten rows ahead";
    EXPECT_GT(animal->currentCapacity(), 0);
}

}  // namespace
