/*
 * Checks what a bite of grass does to an animal: the difficulty it works out, the slowdown and
 * upgrade hint it sends, the field it may win, the radius it mows with and the babies a full
 * stomach makes. A test usually builds an animal in a bare world, feeds it bites directly and
 * steps time by hand, then reads the animal or the fake game that recorded its calls. The fake is
 * shared by the animals of one test, so loops that make several must allow for what earlier ones
 * left in it. Evolved models, timed buffs and the dragon's departure are covered too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/animator.h"
#include "game/animals/animal_kinds.h"
#include "game/content/data/tuning.h"

namespace Tarvek {
namespace {

// Stands in for the four interfaces an animal asks about the game. Plain fields are answers a test
// sets beforehand; counters and vectors record calls in order, so a test can check how many came
// as well as their values.
struct FakeGame final : AnimalRider, AnimalProgress, AnimalEvolutions, AnimalHaptics {
    float previous = -1;
    float reward = 0;
    std::vector<float> multipliers;
    int wins = 0;
    int fieldMax = 0;
    bool building0 = false;
    std::vector<std::pair<int, bool>> unlocks;
    std::vector<AnimalType> babies;
    int ticks = 0;
    bool current = true;
    AnimalType previousAnimal = AnimalType::COW;
    int resets = 0;
    std::vector<AnimalType> changes;
    int evolution = 0;
    std::string evolutionModel;

    float PreviousStrength() const override { return previous; }
    // Written back into the field PreviousStrength reads, so a field won by one bite is the mark
    // the next bite is measured against. It starts at -1 so that even a first field of low
    // strength counts as new.
    void SetPreviousStrength(float s) override { previous = s; }
    float RewardSpeed() const override { return reward; }
    void SetMultiplierSpeed(float m) override { multipliers.push_back(m); }
    void Win() override { ++wins; }
    int CurrentFieldMax() const override { return fieldMax; }
    bool IsBuildingUnlocked(int) const override { return building0; }
    void UnlockBuilding(int i, bool cam) override { unlocks.emplace_back(i, cam); }
    void AddBaby(AnimalType t) override { babies.push_back(t); }
    void LightImpact() override { ++ticks; }
    bool IsCurrentAnimal(const Animal&) const override { return current; }
    AnimalType PreviousAnimal() const override { return previousAnimal; }
    void ResetPlayerPos() override { ++resets; }
    void ChangeToAnimal(AnimalType t) override { changes.push_back(t); }
    int EvolutionNumber(AnimalType) const override { return evolution; }
    // Only the index equal to the evolution set by the test has a model; another index gets an
    // empty path.
    std::string EvolutionModel(AnimalType, int index) const override {
        return index == evolution ? evolutionModel : std::string();
    }
};

class GrazingTest : public ::testing::Test {
protected:
    GrazingTest() {
        auto& t = world.Emplace<content::Tuning>();
        // These four numbers make the slowdown percent 40 + 2d for a difficulty d, held within 10
        // to 80. The line reaches the maximum exactly at d = 20, since 80 − 2 × 20 = 40, and the
        // minimum at d = −15. The expected multipliers below are worked out from them.
        t.stats.maxSpeedPercent = 80;
        t.stats.minSpeedPercent = 10;
        t.stats.difficultyModifier = 2;
        t.stats.difficultyMax = 20;
        for (int i = 0; i < kAnimalTypeCount; ++i) {
            t.species[static_cast<size_t>(i)].type = static_cast<AnimalType>(i);
            t.species[static_cast<size_t>(i)].maxCapacity = 10;  // 25 once the level bonus is added
        }
        engine::PhysicsWorld::Of(world).layers().SetName(8, "Grass");
    }

    content::Tuning& tuning() { return *world.Get<content::Tuning>(); }

    // Builds an animal of the given species with the fake as its context. Tuning is read at
    // creation, so a test that changes a species' values must do it before calling this.
    template <class S = Animal>
    S* Make(AnimalType type) {
        Animal* a = nullptr;
        world.Build([&] {
            engine::GameObject* o = world.CreateObject("animal");
            // The model has to be the first child: the scale test reaches it with GetChild(0).
            world.CreateObject("model", &o->transform());
            a = AddSpeciesAnimal(*o, type, tuning().Species(type));
            a->SetContext(fake);
            return o;
        });
        // Gives null when S is not the class that was built for the type, so the two arguments
        // have to agree.
        return dynamic_cast<S*>(a);
    }

    // Skips the cutting of a blade. The strength drives difficulty, field and radius, while the
    // value fills the stomach; left at 0, it keeps babies out of tests about the rest.
    void Eat(Animal& a, int strengh, float value = 0) { a.Eat(GrassBite{strengh, value}); }

    // The default step is 1/16 s, which a float holds exactly, so the sum does not drift. A length
    // that is not a multiple of the step is rounded up: Run(0.6f) takes 10 steps, 0.625 s, and
    // Run(1.1f) takes 18, 1.125 s.
    void Run(float seconds, float dt = 0.0625f) {
        for (float t = 0; t < seconds; t += dt) world.Step(dt);
    }

    engine::World world;
    std::shared_ptr<FakeGame> fake = std::make_shared<FakeGame>();
};

// ---- evolution model

// An animal as the level builds one: a model whose "body" carries the rider.
class EvolutionTest : public GrazingTest {
protected:
    // The evolved body sits one level deeper than in the base model, under hips, and has a seat at
    // a height of 0.7 where the base rider sits at 0.5. Both differences let a test tell the new
    // place from the old one.
    EvolutionTest() {
        world.RegisterTemplate("Models/Cow/Evolution2", [](engine::World& w, engine::Transform* parent) {
            engine::GameObject* m = w.CreateObject("evolved", parent);
            engine::GameObject* hips = w.CreateObject("hips", &m->transform());
            engine::GameObject* body = w.CreateObject("body", &hips->transform());
            w.CreateObject("seat", &body->transform())->transform().SetLocalPosition({0, 0.7f, 0});
            m->AddComponent<engine::render::Animator>();
            return m;
        });
    }
    // The spell hangs from the animal and not from its model, so it must outlive a change of
    // model. The rider is placed and the context set inside the build, so both are there by the
    // time Build returns.
    Animal* MakeRidden() {
        Animal* a = nullptr;
        world.Build([&] {
            engine::GameObject* o = world.CreateObject("animal");
            engine::GameObject* model = world.CreateObject("model", &o->transform());
            engine::GameObject* body = world.CreateObject("body", &model->transform());
            world.CreateObject("spell", &o->transform());
            a = AddSpeciesAnimal(*o, AnimalType::COW, tuning().Species(AnimalType::COW));
            a->characerModel = world.CreateObject("rider", &body->transform());
            a->characerModel->transform().SetLocalPosition({0, 0.5f, -0.1f});
            a->SetContext(fake);
            return o;
        });
        return a;
    }
};

// Both models have a body, so the name of the rider's parent alone would not prove the move; the
// hips above it exist only in the evolved model.
TEST_F(EvolutionTest, TheEvolvedModelTakesTheFirstPlaceAndCarriesTheRider) {
    fake->evolution = 2;
    fake->evolutionModel = "Models/Cow/Evolution2";
    Animal* a = MakeRidden();
    EXPECT_EQ(a->GetEvolutionLevel(), 2);
    ASSERT_NE(a->animalModel, nullptr);
    EXPECT_EQ(a->animalModel->name(), "evolved");
    EXPECT_EQ(a->transform().GetChild(0), &a->animalModel->transform());
    EXPECT_EQ(a->transform().childCount(), 2);  // the old model is gone, the spell stays
    EXPECT_EQ(a->animator.get(), a->animalModel->GetComponent<engine::render::Animator>());
    ASSERT_NE(a->characerModel, nullptr);
    EXPECT_EQ(a->characerModel->transform().parent()->gameObject().name(), "body");
    EXPECT_EQ(a->characerModel->transform().parent()->parent()->gameObject().name(), "hips");
    EXPECT_EQ(a->characerModel->transform().localPosition(), glm::vec3(0, 0.7f, 0)) << "on the new model's seat";
}

TEST_F(EvolutionTest, WithoutAnEvolutionOrItsTemplateTheBaseModelStays) {
    struct Case {
        int evolution;
        const char* model;
        bool error;
    };
    // Evolution 0 is the normal state and must stay silent even though a path is set. An evolution
    // with an empty path, or with a path no template was registered for, keeps the base model and
    // logs an error.
    const Case cases[] = {{0, "Models/Cow/Evolution2", false}, {1, "", true}, {1, "Models/Cow/Missing", true}};
    for (const Case& c : cases) {
        // A new sink for each case, so that an error logged by an earlier case cannot satisfy the
        // check for this one.
        engine::log::MemorySink log;
        fake->evolution = c.evolution;
        fake->evolutionModel = c.model;
        Animal* a = MakeRidden();
        ASSERT_NE(a->animalModel, nullptr);
        EXPECT_EQ(a->animalModel->name(), "model") << c.model;
        EXPECT_EQ(a->characerModel->transform().parent()->gameObject().name(), "body");
        EXPECT_EQ(log.Contains("the base model stays"), c.error) << c.evolution << " " << c.model;
    }
}

// ---- difficulty and slowdown

TEST_F(GrazingTest, DifficultyCountsLevelPowerEvolutionAndInstantEating) {
    // Set before Make, since the animal takes its species' tuning when it is created.
    tuning().species[1].power = 7;
    auto* a = Make(AnimalType::DONKEY);
    for (int i = 0; i < 3; ++i) a->Upgrade();
    a->SetEvolutionLevel(2);
    // Three levels take 3, the power 7 and evolution level 2 takes 30, which leaves 60 of the 100.
    // Instant eating then takes 25 more, down to 35, although the bite is the same: difficulty is
    // worked out again at each bite.
    Eat(*a, 100);
    EXPECT_EQ(a->currentDifficulty(), 100 - 3 - 7 - 30);
    a->instantEating = true;
    Eat(*a, 100);
    EXPECT_EQ(a->currentDifficulty(), 100 - 3 - 7 - 30 - 25);
}

// The multiplier is the slowdown percent as a negative fraction. At strength 10, for example, 40 +
// 2 × 10 = 60 percent is sent as −0.6.
TEST_F(GrazingTest, SlowdownFollowsDifficultyWithinTheClamps) {
    struct Case {
        int strengh;
        bool instant;
        float multiplier;
    };
    const Case cases[] = {
        {0, false, -0.4f},      // d = 0: 40 %
        {10, false, -0.6f},     // 40 + 20
        {-1000, false, -0.1f},  // far below: the minimum
        {1000, false, -0.8f},   // far above: the maximum
        {25, true, -0.4f},      // instantEating takes the 25 away
        {45, true, -0.8f},      // d = 20 → 80
        {-10, true, -0.1f},     // d = −35 → −30, clamped up
    };
    for (const Case& c : cases) {
        auto* a = Make(AnimalType::COW);
        a->instantEating = c.instant;
        // The fake outlives the loop's animals, so what was sent before this bite is dropped; the
        // check below wants exactly one multiplier per bite.
        fake->multipliers.clear();
        Eat(*a, c.strengh);
        ASSERT_EQ(fake->multipliers.size(), 1u) << c.strengh;
        EXPECT_FLOAT_EQ(fake->multipliers[0], c.multiplier) << c.strengh << " instant " << c.instant;
    }
}

// With the maximum at 10 and the minimum at 30, the huge difficulty is first cut to 10 and then
// raised to 30. The order of the two clamps decides this, and std::clamp could not replace them,
// since it requires the lower bound not to exceed the upper.
TEST_F(GrazingTest, CrossedClampsLetTheMinimumWin) {
    tuning().stats.maxSpeedPercent = 10;
    tuning().stats.minSpeedPercent = 30;
    auto* a = Make(AnimalType::COW);
    Eat(*a, 1000);
    EXPECT_FLOAT_EQ(fake->multipliers.back(), -0.3f);
}

// The bite sends the ordinary slowdown first and then 0, so the cancelling value is the last one
// the game receives. The reverse order would leave the animal slowed. The hint is still sent,
// once, as false.
TEST_F(GrazingTest, CheatCancelsTheSlowdownAndTheHint) {
    auto* a = Make(AnimalType::COW);
    a->cheat = true;
    std::vector<bool> hints;
    a->onNeedUpgrade.Subscribe(a, [&](bool show) { hints.push_back(show); });
    Eat(*a, 1000);
    ASSERT_EQ(fake->multipliers.size(), 2u);
    EXPECT_FLOAT_EQ(fake->multipliers[0], -0.8f);
    EXPECT_FLOAT_EQ(fake->multipliers[1], 0.0f);
    EXPECT_EQ(hints, std::vector<bool>{false});
}

// Each bite sends one hint, false ones included, so a hint that is showing gets taken down by the
// next bite that does not need it. The last bite is far above the maximum, and only the reward
// speed keeps its hint off.
TEST_F(GrazingTest, HintShowsOnlyAboveTheMaximumWithoutRewardSpeed) {
    auto* a = Make(AnimalType::COW);
    std::vector<bool> hints;
    a->onNeedUpgrade.Subscribe(a, [&](bool show) { hints.push_back(show); });
    Eat(*a, 20);  // d = max: no hint
    Eat(*a, 21);
    a->instantEating = true;
    Eat(*a, 46);  // 21 once the 25 is taken away
    Eat(*a, 45);
    fake->reward = 1;
    a->instantEating = false;
    Eat(*a, 500);
    EXPECT_EQ(hints, (std::vector<bool>{false, true, true, false, false}));
}

// ---- field reached

TEST_F(GrazingTest, FieldReachedOnlyForANewTougherMowableField) {
    // A cow without upgrades or power has a difficulty equal to the bite's strength, so the limit
    // of 20 can be read straight from the numbers below.
    auto* a = Make(AnimalType::COW);
    Eat(*a, 10);
    EXPECT_EQ(fake->wins, 1);
    EXPECT_EQ(fake->previous, 10);
    Eat(*a, 10);  // the same field again
    Eat(*a, 5);   // an easier one
    EXPECT_EQ(fake->wins, 1);
    // A field too hard to mow must not become the previous strength, or it would count as reached
    // and could not be won later once the animal is able to mow it.
    Eat(*a, 21);  // tougher but d = 21 > 20
    EXPECT_EQ(fake->wins, 1);
    EXPECT_EQ(fake->previous, 10);
    a->instantEating = true;
    Eat(*a, 45);  // d = 20 with the 25 taken away
    EXPECT_EQ(fake->wins, 2);
    EXPECT_EQ(fake->previous, 45);
    a->instantEating = false;
    // The cheat lifts the difficulty limit but not the need for a tougher field: 900 counts
    // because it is above 45.
    a->cheat = true;
    Eat(*a, 900);
    EXPECT_EQ(fake->wins, 3);
    EXPECT_EQ(fake->previous, 900);
}

TEST_F(GrazingTest, TheDragonNeverReachesAField) {
    auto* a = Make(AnimalType::DRAGON);
    // With the cheat on, difficulty cannot be what stops the win, and both strengths are above the
    // previous −1, so only the species is left as the reason.
    a->cheat = true;
    Eat(*a, 1);
    Eat(*a, 5);
    EXPECT_EQ(fake->wins, 0);
    EXPECT_EQ(fake->previous, -1);
}

// ---- stomach

TEST_F(GrazingTest, StomachSizeIsTheAuthoredOnePlusFifteenAtEveryLevel) {
    // The authored 10 gains its 15 once. An upgrade that added it again would give 40 and then 55.
    auto* a = Make(AnimalType::COW);
    EXPECT_FLOAT_EQ(a->maxCapacity, 25);
    a->Upgrade();
    a->Upgrade();
    EXPECT_FLOAT_EQ(a->maxCapacity, 25);
}

// Stomach 25: 20 fills the gauge to 0.8; 10 more make 30, one baby and 5 left, 0.2; 200 more make
// 205, eight babies and 5 left again. What is left over is kept, never reset to 0.
TEST_F(GrazingTest, OverflowCarriesTheRemainderAndMakesSeveralBabies) {
    auto* a = Make(AnimalType::SHEEP);
    std::vector<float> gauge;
    a->onFillAmount.Subscribe(a, [&](float f) { gauge.push_back(f); });
    Eat(*a, 0, 20);
    EXPECT_TRUE(fake->babies.empty());
    Eat(*a, 0, 10);
    EXPECT_EQ(fake->babies, std::vector<AnimalType>{AnimalType::SHEEP});
    EXPECT_FLOAT_EQ(a->currentCapacity(), 5);
    Eat(*a, 0, 200);  // a bonus blade: 205 = 8 × 25 + 5
    EXPECT_EQ(fake->babies.size(), 9u);
    EXPECT_FLOAT_EQ(a->currentCapacity(), 5);
    // One gauge value per bite, sent after the babies are taken out, so a bite worth eight
    // stomachs does not flicker through eight full gauges.
    EXPECT_EQ(gauge, (std::vector<float>{0.8f, 0.2f, 0.2f}));
}

TEST_F(GrazingTest, FirstBuildingOpensAfterTheSixthBabyOnTheFirstField) {
    // The countdown starts at 6 and runs only while the highest field is 1.
    fake->fieldMax = 1;
    auto* a = Make(AnimalType::COW);
    Eat(*a, 0, 125);  // five babies
    EXPECT_TRUE(fake->unlocks.empty());
    Eat(*a, 0, 50);  // the sixth and a seventh
    ASSERT_EQ(fake->unlocks.size(), 1u);
    EXPECT_EQ(fake->unlocks[0], std::make_pair(0, true));
    EXPECT_EQ(a->ctrFirstUnlock(), 0);
    // Ten more babies arrive with the countdown at 0. It must neither go below 0 nor open the
    // building a second time.
    Eat(*a, 0, 250);
    EXPECT_EQ(fake->unlocks.size(), 1u);
}

// Off the first field ten babies leave the countdown at 6, so it is held and not lost. Back on the
// first field it runs out, but a building that is already open gets no unlock call.
TEST_F(GrazingTest, FirstBuildingCountdownWaitsOffTheFirstFieldAndSkipsAnOpenBuilding) {
    fake->fieldMax = 2;
    auto* a = Make(AnimalType::COW);
    Eat(*a, 0, 250);
    EXPECT_EQ(a->ctrFirstUnlock(), 6);
    fake->fieldMax = 1;
    fake->building0 = true;
    Eat(*a, 0, 250);
    EXPECT_EQ(a->ctrFirstUnlock(), 0);
    EXPECT_TRUE(fake->unlocks.empty());
}

// ---- radius

TEST(SharedRadius, GrowsWithLevelAndStrengthUpToTheirCaps) {
    struct Case {
        int level;
        float d;
        float radius;
    };
    // Each level adds 0.025, up to 2.5 at level 100. Each point of d below 0 adds 0.0625, up to 10
    // at d = −160, and a d above 0 adds nothing. Level 10 at d = −20 gives 0.8 + 0.25 + 1.25 =
    // 2.3. The two caps are separate, so together they reach 13.3, and −159 checks the last step
    // before the cap.
    const Case cases[] = {
        {0, 0, 0.8f}, {10, -20, 2.3f},   {100, 0, 3.3f},      {150, 0, 3.3f},   {150, 50, 3.3f},
        {0, 7, 0.8f}, {0, -1000, 10.8f}, {150, -1000, 13.3f}, {0, -160, 10.8f}, {0, -159, 10.7375f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(GrazingSpecies::SharedRadius(0.8f, 0.025f, c.level, c.d), c.radius, 1e-4f)
            << "level " << c.level << " d " << c.d;
}

// The dragon is left out because it has a rule of its own. At level 10 the base is 0.8 + 0.25 =
// 1.05, and the bite at d = −20 adds 1.25. The next bite of strength 15 has d = 5 and would give
// 1.05, but the field is unchanged, so 2.3 stays until strength 16 arrives.
TEST_F(GrazingTest, EverySpeciesSetsItsRadiusFromLevelAndField) {
    for (AnimalType type : {AnimalType::COW, AnimalType::DONKEY, AnimalType::ELEPHANT, AnimalType::TIGER,
                            AnimalType::SHEEP, AnimalType::UNICORN}) {
        auto* a = Make(type);
        EXPECT_FLOAT_EQ(a->radius(), 0.8f) << Name(type);
        for (int i = 0; i < 10; ++i) a->Upgrade();
        EXPECT_FLOAT_EQ(a->radius(), 1.05f) << Name(type);
        a->instantEating = true;
        Eat(*a, 15);  // d = 15 − 10 − 25 = −20
        EXPECT_NEAR(a->radius(), 2.3f, 1e-5f) << Name(type);
        a->instantEating = false;
        Eat(*a, 15);  // the same field: the radius stays until the field changes
        EXPECT_NEAR(a->radius(), 2.3f, 1e-5f) << Name(type);
        Eat(*a, 16);
        EXPECT_NEAR(a->radius(), 1.05f, 1e-5f) << Name(type);
    }
}

TEST_F(GrazingTest, TheDragonMowsWideAtEveryLevel) {
    auto* a = Make(AnimalType::DRAGON);
    tuning().species[6].baseRadius = 1.96f;
    EXPECT_FLOAT_EQ(a->radius(), 0.8f);  // the tuning read at creation: the dragon's rule is baseRadius
    auto* dragon = dynamic_cast<Dragon*>(a);
    ASSERT_NE(dragon, nullptr);
    dragon->baseRadius = 1.96f;
    // Under the shared rule 150 levels would add 2.5 and the very easy bite after them 10 more;
    // the dragon stays at its base through both.
    for (int i = 0; i < 150; ++i) a->Upgrade();
    EXPECT_FLOAT_EQ(a->radius(), 1.96f);
    Eat(*a, -1000);
    EXPECT_FLOAT_EQ(a->radius(), 1.96f);
}

// The donkey's buff adds 1.5 to 0.8. A second call during a buff is dropped whole, so the first
// one still ends after its own second, at 1.125 s here, and not after the 5 s asked for later. The
// base radius is never written, so the end of a buff has a value to return to.
TEST_F(GrazingTest, BuffsDoNotStackAndEndOnTheSharedRule) {
    auto* donkey = Make<Donkey>(AnimalType::DONKEY);
    donkey->BuffCollider(1);
    EXPECT_FLOAT_EQ(donkey->radius(), 2.3f);
    Run(0.5f);
    donkey->BuffCollider(5);  // ignored: neither extends nor stacks
    EXPECT_FLOAT_EQ(donkey->radius(), 2.3f);
    Run(0.6f);
    EXPECT_FALSE(donkey->isBuffed());
    EXPECT_FLOAT_EQ(donkey->radius(), 0.8f);
    EXPECT_FLOAT_EQ(donkey->baseRadius, 0.8f);
    // Runs past the moment the ignored 5 s buff would have ended, so a leftover timer that changed
    // the radius late would show.
    Run(5);
    EXPECT_FLOAT_EQ(donkey->radius(), 0.8f);

    auto* elephant = Make<Elephant>(AnimalType::ELEPHANT);
    // The elephant's second argument is the amount added: 0.8 + 3 = 3.8. The 7 of the second call
    // must neither replace the 3 nor add to it.
    elephant->BuffCollider(1, 3);
    elephant->BuffCollider(1, 7);
    EXPECT_FLOAT_EQ(elephant->radius(), 3.8f);
    Run(1.1f);
    EXPECT_FLOAT_EQ(elephant->radius(), 0.8f);

    auto* unicorn = Make<Unicorn>(AnimalType::UNICORN);
    unicorn->BuffCollider(1);
    unicorn->BuffCollider(1);
    EXPECT_FLOAT_EQ(unicorn->radius(), 2.3f);
}

TEST_F(GrazingTest, ScaleUpFixesTheRadiusUntilAFieldChangeOrItsEnd) {
    auto* cow = Make<Cow>(AnimalType::COW);
    // Levels scale the model, while the temporary scale goes on the animal's root, so the two can
    // be checked apart.
    engine::Transform& model = *cow->transform().GetChild(0);
    cow->TemporaryScaleUp(1, glm::vec3(2));
    EXPECT_FLOAT_EQ(cow->radius(), 1.25f);
    cow->Upgrade();  // level scaling is skipped while scaled up, not deferred
    EXPECT_FLOAT_EQ(model.localScale().x, 1.0f);
    Run(0.5f);
    EXPECT_NEAR(cow->transform().localScale().x, 2.0f, 1e-5f);
    // At level 1 a bite of strength 1 gives d = 0, so the shared rule returns 0.8 + 0.025. The
    // field change replaces the fixed radius even though the animal is still scaled up.
    Eat(*cow, 1);  // d = 0, a new field: the shared rule again
    EXPECT_FLOAT_EQ(cow->radius(), 0.825f);
    Run(0.625f);  // the timer ran out, the way back still tweens
    EXPECT_TRUE(cow->haveTemporaryDifferentScale());
    Run(0.5f);
    EXPECT_FALSE(cow->haveTemporaryDifferentScale());
    EXPECT_NEAR(cow->transform().localScale().x, 1.0f, 1e-5f);
    // The scale follows from the level and is not added up step by step, so this second upgrade
    // gives two levels' worth and makes good the one skipped during the scale-up.
    cow->Upgrade();
    EXPECT_NEAR(model.localScale().x, 1.0f + 2 * Animal::kLevelScale, 1e-6f);
}

// A sheep far stronger than the field already mows wider than the fixed radius: growing keeps it.
TEST_F(GrazingTest, ScaleUpNeverNarrowsTheCutOfAnAnimalThatOutclassesTheField) {
    // At d = −40 the strength bonus is 40 × 0.0625 = 2.5, so the sheep mows 3.3 wide, well above
    // the fixed 1.25. Setting the fixed radius without comparing would make growing a loss.
    auto* sheep = Make<Sheep>(AnimalType::SHEEP);
    Eat(*sheep, -40);
    const float wide = sheep->radius();
    ASSERT_FLOAT_EQ(wide, 0.8f + 2.5f) << "the strength bonus at its cap";
    sheep->TemporaryScaleUp(1, glm::vec3(2));
    EXPECT_FLOAT_EQ(sheep->radius(), wide);

    // The opposite case: with no levels and a bite that is not easy, the shared radius is only
    // 0.8, so the fixed one is taken.
    auto* cow = Make<Cow>(AnimalType::COW);
    Eat(*cow, 2);  // d = 1: the fixed radius is the wider
    cow->TemporaryScaleUp(1, glm::vec3(2));
    EXPECT_FLOAT_EQ(cow->radius(), cow->skillScaleUpRadius);
}

// ---- the dragon's departure, haptics, eating through the grass

TEST_F(GrazingTest, TheDragonLeavesForTheCowAfterTwentySeconds) {
    fake->previousAnimal = AnimalType::COW;  // what the switch to the dragon stored
    Make(AnimalType::DRAGON);
    // The two runs stop at 19.75 s and 20.25 s and so bracket the twenty seconds without depending
    // on the exact step in which the timer fires.
    Run(19.75f);
    EXPECT_TRUE(fake->changes.empty());
    Run(0.5f);
    EXPECT_EQ(fake->resets, 1);
    EXPECT_EQ(fake->changes, std::vector<AnimalType>{AnimalType::COW});
}

// Stepping the world clears isEating, so contact has to be reported again before each frame. Seven
// eating frames make 0.4375 s, short of the 0.5 s before the first tick, and the idle frame
// neither adds to that time nor resets it.
TEST_F(GrazingTest, HapticTicksCountOnlyEatingFrames) {
    auto* a = Make(AnimalType::COW);
    for (int frame = 0; frame < 7; ++frame) {
        a->isEating = true;
        world.Step(0.0625f);
    }
    EXPECT_EQ(fake->ticks, 0);
    world.Step(0.0625f);  // a frame without contact does not count
    EXPECT_EQ(fake->ticks, 0);
    a->isEating = true;
    world.Step(0.0625f);  // the eighth eating frame: 0.5 s
    EXPECT_EQ(fake->ticks, 1);
    a->isEating = true;
    world.Step(0.0625f);
    EXPECT_EQ(fake->ticks, 1);
    a->isEating = true;
    world.Step(0.0625f);  // 0.125 s later, past the 0.1 s interval
    EXPECT_EQ(fake->ticks, 2);
    EXPECT_FALSE(a->isEating);
}

// A part handed in alone replaces only that part: the rest still asks the live game, which here
// has no player, so a full stomach makes its baby nowhere and says so.
TEST_F(GrazingTest, APartOfTheContextCanBeReplacedAlone) {
    struct Ticks final : AnimalHaptics {
        int ticks = 0;
        void LightImpact() override { ++ticks; }
    };
    engine::log::MemorySink log;
    auto* a = Make(AnimalType::COW);
    // Takes back all the parts of the fake first. Handing in the haptics alone replaces one part
    // and would not by itself remove the others.
    a->SetContext(nullptr);
    auto haptics = std::make_shared<Ticks>();
    a->SetContext(haptics);
    for (int frame = 0; frame < 8; ++frame) {
        a->isEating = true;
        world.Step(0.0625f);
    }
    EXPECT_EQ(haptics->ticks, 1);
    EXPECT_EQ(fake->ticks, 0) << "the fake handed in earlier was taken back by SetContext(nullptr)";
    // Enough for 40 babies, so an empty list shows that the fake is no longer asked, not that the
    // stomach was not full.
    Eat(*a, 0, 1000);
    EXPECT_TRUE(fake->babies.empty());
    EXPECT_TRUE(log.Contains("there is no player in the scene"));
}

// Returns the bite the test has set, whatever blade it is given, and leaves that blade alone, so
// the same blade can be absorbed twice.
class FakeGrass final : public engine::Component, public GrassCutter {
public:
    GrassBite bite;
    int cuts = 0;
    GrassBite Cut(engine::GameObject&, engine::Transform&) override {
        ++cuts;
        return bite;
    }
};

TEST_F(GrazingTest, AbsorbGrassCutsTheBladeAndEatsWhatItWasWorth) {
    auto* grass = world.CreateObject("grass")->AddComponent<FakeGrass>();
    // Strength 3 and value 30: one baby from a stomach of 25, with 5 left over.
    grass->bite = {3, 30};
    Registry::Of(world).Set<GrassCutter>(grass, grass);
    auto* a = Make(AnimalType::COW);
    engine::GameObject* blade = world.CreateObject("blade");
    a->AbsorbGrass(*blade);
    EXPECT_EQ(grass->cuts, 1);
    EXPECT_TRUE(a->isEating);
    EXPECT_EQ(a->strenghtChew(), 3);
    EXPECT_EQ(fake->babies.size(), 1u);
    // With the cutter unregistered the second absorb must pass quietly: no further cut, and the
    // stomach still at 5.
    Registry::Of(world).Set<GrassCutter>(nullptr, nullptr);
    a->AbsorbGrass(*blade);  // no fields connected: nothing eaten
    EXPECT_EQ(grass->cuts, 1);
    EXPECT_FLOAT_EQ(a->currentCapacity(), 5);
}

}  // namespace
}  // namespace Tarvek
