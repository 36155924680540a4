/*
 * Exercises the animals' timed spells in a world that is stepped by hand, a sixteenth of a second
 * at a time. A test puts the player on an animal with Ride, hangs a spell on it with Give, casts
 * it with Use and then steps the world, reading speed, radius, triggers and effects between the
 * steps. Ride has to come first, because it destroys the previous animal and with it the spell
 * below it. The fangs fixture adds grass to bite, and the last fixture lets the game build the
 * spells from tuning tiers instead of by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/physics/collider.h"
#include "engine/render/particles.h"
#include "game/animals/animal_kinds.h"
#include "game/content/assembly/spells_scene.h"
#include "game/content/data/tuning.h"
#include "game/progression/stats/stats_manager.h"
#include "game/spells/spell.h"
#include "tests/game/player/scene_fixture.h"

namespace spells_test {

using namespace Tarvek;
using engine::render::AnimatorParameterType;

constexpr float kDt = 0.0625f;  // a binary fraction: the spell clock lands on its marks

// A spell that counts its steps.
class CountingSpell final : public Spell {
public:
    // A cast over a running spell raises starts but not ends, so the two counts together tell a
    // restart from an ending.
    int starts = 0, ends = 0, updates = 0;

protected:
    void StartSpell() override { ++starts; }
    void EndSpell() override { ++ends; }
    void UpdateSpell() override { ++updates; }
};

// Stands in for the real grass, so a test can count bites without a lawn.
class FakeGrass final : public engine::Component, public GrassCutter {
public:
    int cuts = 0;
    GrassBite Cut(engine::GameObject&, engine::Transform&) override {
        ++cuts;
        // Every bite gives the same fixed result, which is enough for an animal's capacity to rise
        // above 0.
        return {0, 1};
    }
};

class SpellsTest : public player_test::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // Blade looks the layer up by this name, so the name has to be set before a blade is made.
        engine::PhysicsWorld::Of(*world).layers().SetName(8, "Grass");
        // The controller has the triggers the spells set but gets no transitions here, so nothing
        // uses a trigger up and a test can still ask for it many frames later.
        _controller = std::make_shared<engine::render::AnimatorController>("Beast");
        for (const char* t : {"Idle", "Walk", "Roll", "Jump1", "Jump2", "Spin"})
            _controller->AddParameter(t, AnimatorParameterType::Trigger);
        _controller->AddState({"Still", engine::render::AnimatorClip{}});
        Start();
    }

    // Replaces the ridden animal by a species animal the spells can work on.
    Animal* Ride(AnimalType type) {
        // The ridden animal is expected to be the player's first child. Other children, such as
        // fangs hung directly on the player, survive the change.
        if (player->transform().childCount() > 0)
            world->DestroyImmediate(&player->transform().GetChild(0)->gameObject());
        Animal* a = nullptr;
        world->Build([&] {
            engine::GameObject* o = world->CreateObject(std::string("Animal ") + Name(type), &player->transform());
            engine::GameObject* model = world->CreateObject("Model", &o->transform());
            // The model and its animator are in place before the species component is added, and
            // the tests later reach that animator through the animal.
            model->AddComponent<engine::render::Animator>()->SetController(_controller);
            content::SpeciesTuning tuning;
            tuning.type = type;
            a = AddSpeciesAnimal(*o, type, tuning);
            return o;
        });
        // Puts the new animal back at index 0, where the next call to Ride looks for the one to
        // destroy.
        a->transform().SetAsFirstSibling();
        player->currentAnimal = a;
        return a;
    }

    // Builds a spell of type S under the animal and links the two both ways: the spell knows its
    // animal and the animal its spell. The world owns the object, so the returned pointer is good
    // only until the animal is replaced.
    template <class S>
    S* Give(Animal& a, float duration) {
        S* s = nullptr;
        world->Build([&] {
            engine::GameObject* o = world->CreateObject("spell", &a.transform());
            s = o->AddComponent<S>();
            s->duration = duration;
            s->animalRelated = &a;
            return o;
        });
        a.mySpell = s;
        return s;
    }

    engine::render::ParticleSystem* Fx(engine::Transform& parent, const char* name) {
        engine::GameObject* o = world->CreateObject(name, &parent);
        auto* p = o->AddComponent<engine::render::ParticleSystem>();
        // Neither playing nor active to begin with, so an effect found playing or switched on
        // later was started by the spell.
        p->playOnAwake = false;
        o->SetActive(false);
        return p;
    }

    void Run(float seconds) {
        // Runs whole frames until the time is reached: 0.5 s gives 8 frames, while 1.2 s is 19.2
        // frames and gives 20, which is 1.25 s.
        for (float t = 0; t < seconds; t += kDt) world->Step(kDt);
    }
    void Frame() { world->Step(kDt); }

    std::shared_ptr<engine::render::AnimatorController> _controller;
};

// ---- the timing

TEST_F(SpellsTest, TheEffectEndsAfterItsDuration) {
    struct Case {
        float duration;
        int framesActive;  // frames after the cast that still find it active
    };
    // A duration of 0.5 s is 8 frames: 7 still find the spell active and the 8th ends it. 2 s is
    // 32 frames, so 31. With 0 the spell is over before Use returns, and with a single frame it
    // outlives the cast but not the next step.
    for (const Case c : {Case{0, 0}, Case{0.0625f, 0}, Case{0.5f, 7}, Case{2, 31}}) {
        SCOPED_TRACE(c.duration);
        Frame();
        Animal* cow = Ride(AnimalType::COW);
        auto* s = Give<CountingSpell>(*cow, c.duration);
        s->Use();
        EXPECT_EQ(s->starts, 1);
        EXPECT_EQ(s->isActivated, c.duration > 0) << "the first check runs in the frame of the cast";
        for (int i = 0; i < c.framesActive; ++i) {
            Frame();
            ASSERT_TRUE(s->isActivated) << "frame " << i + 1;
        }
        Frame();
        EXPECT_FALSE(s->isActivated);
        EXPECT_EQ(s->ends, 1);
        // A further second shows that no timer is left to end the spell again.
        Run(1);
        EXPECT_EQ(s->ends, 1);
    }
}

TEST_F(SpellsTest, ACastWhileOneRunsRestartsTheClockAndEndsOnce) {
    auto* s = Give<CountingSpell>(*Ride(AnimalType::COW), 1);
    s->Use();
    // The recast comes at 0.75 s. At 1.5 s the first cast would have been over for half a second,
    // but the second has run just 0.75 s of its 1 s, so the spell must still be active. The last
    // 0.5 s takes it past its end.
    Run(0.75f);
    s->Use();
    EXPECT_EQ(s->starts, 2);
    Run(0.75f);
    EXPECT_TRUE(s->isActivated) << "the second cast lasts its whole duration";
    EXPECT_EQ(s->ends, 0);
    Run(0.5f);
    EXPECT_FALSE(s->isActivated);
    EXPECT_EQ(s->ends, 1);
}

TEST_F(SpellsTest, SpellEndNowEndsAnActiveSpellAtItsNextStepAndLeavesAnIdleOneAlone) {
    auto* s = Give<CountingSpell>(*Ride(AnimalType::COW), 1);
    // The request is made while nothing runs and must not be remembered, or the cast below would
    // end in its first frame.
    s->SpellEndNow();
    Frame();
    EXPECT_EQ(s->ends, 0);
    EXPECT_FALSE(s->isActivated);
    s->Use();
    Frame();
    EXPECT_TRUE(s->isActivated) << "an earlier SpellEndNow does not shorten the next cast";
    s->SpellEndNow();
    // SpellEndNow only asks for the end. EndSpell runs in the next step, so code that calls it
    // can't rely on the effects being undone when it returns.
    EXPECT_TRUE(s->isActivated);
    Frame();
    EXPECT_FALSE(s->isActivated);
    EXPECT_EQ(s->ends, 1);
}

// ---- cow and sheep

TEST_F(SpellsTest, TheCowDoublesForTheSpellAndComesBackByItsOwnTimer) {
    // The cast to Cow is needed for skillScaleUpRadius, which is read below.
    auto* cow = dynamic_cast<Cow*>(Ride(AnimalType::COW));
    auto* s = Give<CowSpell>(*cow, 1);
    s->buffFX = Fx(s->transform(), "buff");
    const float radius = cow->radius();
    s->Use();
    EXPECT_TRUE(s->buffFX->isPlaying());
    // The radius jumps at the cast, while the scale takes time and is first compared half a second
    // later.
    EXPECT_FLOAT_EQ(cow->radius(), cow->skillScaleUpRadius);
    Run(0.5f);
    EXPECT_NEAR(cow->transform().localScale().x, 2, 1e-4);
    // The 16th frame since the cast, exactly 1 s, so the spell has just ended and the scale has
    // only begun to return.
    Run(0.5f);
    EXPECT_FALSE(s->isActivated);
    EXPECT_TRUE(cow->haveTemporaryDifferentScale()) << "the scale comes back over 0.4 s after the timer";
    Run(0.5f);
    EXPECT_FALSE(cow->haveTemporaryDifferentScale());
    EXPECT_NEAR(cow->transform().localScale().x, 1, 1e-4);
    EXPECT_FLOAT_EQ(cow->radius(), radius);
}

TEST_F(SpellsTest, TheSheepSpinsWhileTheSpellHoldsTheAnimator) {
    Animal* sheep = Ride(AnimalType::SHEEP);
    auto* s = Give<SheepSpell>(*sheep, 0.5f);
    // Set beforehand to show that the spell clears a waiting trigger. Otherwise a walk could take
    // over from the spin.
    sheep->animator->SetTrigger("Walk");
    s->Use();
    EXPECT_TRUE(sheep->animator->IsTriggerSet("Spin"));
    EXPECT_FALSE(sheep->animator->IsTriggerSet("Walk"));
    // The wide tolerance allows for some stretching but rules out doubling, which is the cow's
    // effect.
    EXPECT_NEAR(sheep->transform().localScale().x, 1, 0.5f);
    Run(1);
    EXPECT_FALSE(s->isActivated);
    EXPECT_TRUE(sheep->animator->IsTriggerSet("Idle")) << "the animator is handed back to idle";
}

// ---- donkey and unicorn

TEST_F(SpellsTest, TheRollSetsAbsoluteSpeedsWidensAndLeavesATrail) {
    // Both species use the same spell class, so they must give the same numbers.
    for (const AnimalType type : {AnimalType::DONKEY, AnimalType::UNICORN}) {
        SCOPED_TRACE(Name(type));
        auto* a = dynamic_cast<GrazingSpecies*>(Ride(type));
        auto* s = Give<DonkeySpell>(*a, 1);
        s->fxSpell = Fx(s->transform(), "fx");
        s->fxSpellTrail = Fx(s->transform(), "trail");
        player->agent->speed = 7;
        const float radius = a->radius();
        s->Use();
        EXPECT_FLOAT_EQ(player->agent->speed, 20);
        EXPECT_FLOAT_EQ(a->radius(), radius + 1.5f);
        EXPECT_TRUE(a->animator->IsTriggerSet("Roll"));
        EXPECT_TRUE(s->fxSpell->gameObject().activeSelf());
        // For the length of the roll the trail hangs on the animal itself. At the end it goes back
        // under the spell, ready for the next cast.
        EXPECT_EQ(s->fxSpellTrail->transform().parent(), &a->transform());
        // Changed in the middle of the roll to tell the possible endings apart: going back to the
        // speed before the cast would give 7 and leaving it alone would give 3, but 12 is
        // expected.
        player->agent->speed = 3;
        while (s->isActivated) Frame();
        EXPECT_FLOAT_EQ(player->agent->speed, 12) << "12 whatever the speed was";
        EXPECT_FALSE(s->fxSpellTrail->gameObject().activeSelf());
        EXPECT_EQ(s->fxSpellTrail->transform().parent(), &s->transform());
        // The radius is compared four frames after the end, not in the same frame as the speed.
        Run(0.25f);
        EXPECT_FLOAT_EQ(a->radius(), radius);
    }
}

TEST_F(SpellsTest, SpellsOnTheWrongAnimalSayWhichAndDoNothing) {
    Animal* cow = Ride(AnimalType::COW);
    auto* roll = Give<DonkeySpell>(*cow, 1);
    // A speed that is neither the 20 of a roll nor the 12 after it, so any write by the refused
    // spell shows.
    player->agent->speed = 7;
    roll->Use();
    EXPECT_FALSE(roll->isActivated);
    EXPECT_FLOAT_EQ(player->agent->speed, 7);
    EXPECT_TRUE(log.Contains("'Animal COW' is neither a donkey nor a unicorn"));

    auto* stomp = Give<ElephantSpell>(*Ride(AnimalType::TIGER), 1);
    stomp->Use();
    // Two seconds cover both landings of a real stomp, at 0.625 s and 1.5 s, so a camera shake of
    // 0 shows that no delayed landing was started either.
    Run(2);
    EXPECT_FALSE(stomp->isActivated);
    EXPECT_FALSE(player->cantMove);
    EXPECT_FLOAT_EQ(camPlaying->noise.amplitudeGain, 0);
    EXPECT_TRUE(log.Contains("'Animal TIGER' is not an elephant"));
}

// ---- elephant

TEST_F(SpellsTest, TheElephantStillLandsTwiceAfterAnEarlyEnd) {
    auto* elephant = dynamic_cast<Elephant*>(Ride(AnimalType::ELEPHANT));
    // Half a second is shorter than the wait for the first landing, so the spell is over before
    // either landing comes.
    auto* s = Give<ElephantSpell>(*elephant, 0.5f);
    s->seisme1 = Fx(s->transform(), "seisme1");
    s->seisme2 = Fx(s->transform(), "seisme2");
    const float radius = elephant->radius();
    s->Use();
    EXPECT_TRUE(player->cantMove);
    EXPECT_TRUE(elephant->instantEating);
    EXPECT_TRUE(elephant->animator->IsTriggerSet("Jump1"));
    Run(0.5f);
    EXPECT_FALSE(s->isActivated);
    // The end of the spell gives back movement and normal eating but doesn't cancel the jumps. The
    // landings that follow must work without an active spell.
    EXPECT_FALSE(player->cantMove);
    EXPECT_FALSE(elephant->instantEating);
    EXPECT_FLOAT_EQ(elephant->radius(), radius);

    Run(0.125f);  // 0.625 s: the first landing
    EXPECT_FLOAT_EQ(camPlaying->noise.amplitudeGain, 3);
    EXPECT_FLOAT_EQ(elephant->radius(), radius + 4);
    EXPECT_TRUE(s->seisme1->isPlaying());
    Run(0.25f);
    // The wider radius of a landing lasts at most a quarter of a second and must be gone before
    // the next one. If it piled up, the second landing would give radius + 11 instead of radius +
    // 7.
    EXPECT_FLOAT_EQ(elephant->radius(), radius);
    EXPECT_TRUE(elephant->animator->IsTriggerSet("Jump2"));

    Run(0.625f);  // 1.5 s (each delay ends on the frame that reaches it): the second landing
    EXPECT_FLOAT_EQ(camPlaying->noise.amplitudeGain, 4);
    EXPECT_FLOAT_EQ(elephant->radius(), radius + 7);
    EXPECT_TRUE(s->seisme2->isPlaying());
    // The second landing must not switch on again what the end of the spell switched off.
    EXPECT_FALSE(elephant->instantEating);
    Run(0.25f);
    EXPECT_FLOAT_EQ(elephant->radius(), radius);
}

// The view keeps the lens it was authored with: the jump widens it by 10 and brings it back there,
// also when the next jump begins while it is still coming back.
TEST_F(SpellsTest, TheElephantsJumpWidensTheFollowViewAndBringsItBack) {
    camPlaying->fieldOfView = 50;
    auto* s = Give<ElephantSpell>(*Ride(AnimalType::ELEPHANT), 1.5f);
    s->cooldown = 0;
    s->Use();
    Run(0.625f);
    EXPECT_FLOAT_EQ(camPlaying->fieldOfView, 60);
    Run(1);
    EXPECT_FALSE(s->isActivated);
    // 2.25 s after the cast and 0.75 s after the end, long enough for the lens to be back.
    Run(0.625f);
    EXPECT_FLOAT_EQ(camPlaying->fieldOfView, 50);

    s->Use();
    Run(1.75f);  // ended at 1.5 s, a quarter of the way back
    ASSERT_FALSE(s->isActivated);
    // Makes sure the next cast really starts while the lens is still wide. Without this the check
    // below could pass without testing anything.
    ASSERT_GT(camPlaying->fieldOfView, 50.5f);
    s->Use();
    // If the jump took the current lens as its base, a recast at 55 would widen to 65 and later
    // settle at 55. The base must stay 50.
    Run(0.625f);
    EXPECT_FLOAT_EQ(camPlaying->fieldOfView, 60) << "widened from the ground lens, not from halfway back";
    Run(2.5f);
    EXPECT_FLOAT_EQ(camPlaying->fieldOfView, 50);
}

// ---- tiger and its fangs

class FangsTest : public SpellsTest {
protected:
    void SetUp() override {
        SpellsTest::SetUp();
        player->gameObject().AddComponent<engine::KinematicBody>();
        grass = world->CreateObject("grass")->AddComponent<FakeGrass>();
        // FakeGrass is both a component and a GrassCutter, so it fills both arguments. From here
        // on, code that asks the registry for a GrassCutter gets the counter.
        Registry::Of(*world).Set<GrassCutter>(grass, grass);
    }

    // Adds fangs to a tiger's spell and keeps them in the fixture's fangs field. The fangs sit
    // below the spell, 3 units ahead, and the caller still has to set related.
    TigerSpell* GiveRush(Animal& tiger) {
        auto* s = Give<TigerSpell>(tiger, 2);
        world->Build([&] {
            engine::GameObject* o = world->CreateObject("Fangs", &s->transform());
            o->transform().SetLocalPosition({0, 0, 3});
            o->AddComponent<engine::SphereCollider>(0.5f)->SetTrigger(true);
            fangs = o->AddComponent<FangSpellTigerEffect>();
            fangs->particles = Fx(o->transform(), "p");
            // Fx leaves the object off. It is switched on here, and since it doesn't play on awake
            // it stays silent until the rush starts it.
            fangs->particles->gameObject().SetActive(true);
            return o;
        });
        return s;
    }

    // A blade in front of the animal, where only the fangs reach.
    engine::GameObject* Blade(const char* layer) {
        engine::GameObject* b = world->CreateObject("blade");
        b->SetLayer(engine::PhysicsWorld::Of(*world).layers().NameToLayer(layer));
        // The fangs' offset is local to the animal and this one is in world axes. The two meet as
        // long as the player isn't turned, and with radii of 0.5 and 0.2 they overlap.
        b->transform().SetPosition(player->transform().position() + glm::vec3(0, 0, 3));
        b->AddComponent<engine::SphereCollider>(0.2f);
        return b;
    }

    FakeGrass* grass = nullptr;
    FangSpellTigerEffect* fangs = nullptr;
};

TEST_F(FangsTest, TheRushRunsFastEatsSofterAndBitesOnlyWhileActive) {
    Animal* tiger = Ride(AnimalType::TIGER);
    auto* s = GiveRush(*tiger);
    fangs->related = tiger;
    player->agent->speed = 5;
    Blade("Grass");
    // The blade already lies inside the trigger when the rush begins, so the fangs must also bite
    // what was there before they were activated.
    Run(0.25f);
    EXPECT_EQ(grass->cuts, 0) << "idle fangs do not bite";
    s->Use();
    EXPECT_FLOAT_EQ(player->agent->speed, 20);
    EXPECT_TRUE(tiger->instantEating);
    EXPECT_TRUE(fangs->isActivated);
    EXPECT_TRUE(fangs->particles->isPlaying());
    Run(0.25f);
    EXPECT_EQ(grass->cuts, 1);
    Blade("Default");
    Run(0.25f);
    // The count also shows that the first blade isn't bitten a second time.
    EXPECT_EQ(grass->cuts, 1) << "only blades on the \"Grass\" layer are eaten";
    player->SetMultiplierSpeed(-0.3f);  // what eating a blade does
    // This gives 20 frames, so 1.75 s of the 2 s rush have passed and the speed is read while it
    // still runs.
    Run(1.2f);
    EXPECT_FLOAT_EQ(player->agent->speed, 20) << "the dash holds its speed against eating";
    // The limit of 300 frames lets a rush that doesn't end fail the test instead of hanging it.
    for (int frame = 0; frame < 300 && s->isActivated; ++frame) Frame();
    EXPECT_FALSE(s->isActivated);
    EXPECT_FLOAT_EQ(player->agent->speed, 12);
    EXPECT_FALSE(tiger->instantEating);
    EXPECT_FALSE(fangs->isActivated);
    EXPECT_FALSE(fangs->particles->isPlaying());
}

TEST_F(FangsTest, FangsWithoutTheirAnimalFeedThePlayersCurrentOne) {
    Animal* tiger = Ride(AnimalType::TIGER);
    world->Build([&] {
        // Hung on the player and not on the tiger, so the fangs outlive the change of animal
        // below.
        engine::GameObject* o = world->CreateObject("Fangs", &player->transform());
        o->transform().SetLocalPosition({0, 0, 3});
        o->AddComponent<engine::SphereCollider>(0.5f)->SetTrigger(true);
        fangs = o->AddComponent<FangSpellTigerEffect>();
        return o;
    });
    fangs->related = tiger;
    // The tiger pointer is stale from here on. The fangs hold a reference that notices the loss,
    // and they must take the cow in its place.
    Animal* next = Ride(AnimalType::COW);  // the tiger is gone
    fangs->Activate();
    Blade("Grass");
    Run(0.25f);
    EXPECT_EQ(grass->cuts, 1);
    EXPECT_EQ(fangs->related.get(), next);
    // Checks that the bite was credited to the new animal and not merely counted.
    EXPECT_GT(next->currentCapacity(), 0);
}

// ---- the species' current spell under the animal

class CarriedSpellTest : public player_test::SceneFixture {
protected:
    void SetUp() override {
        // The tuning goes into the world ahead of the scene's own setup, so whatever is built
        // there can find these tiers.
        auto& t = world->Emplace<content::Tuning>();
        for (int i = 0; i < kAnimalTypeCount; ++i) t.species[static_cast<size_t>(i)].type = static_cast<AnimalType>(i);
        // A tier is a name, a duration, a cooldown and a rarity: "Moo II" lasts 3 s, waits 8 s and
        // has rarity 1. Index 0 is the cow and index 2 the elephant; the other species keep an
        // empty list.
        t.species[0].spells = {{"Moo", 2, 10, 0}, {"Moo II", 3, 8, 1}};
        t.species[2].spells = {{"Stomp", 1.5f, 20, 2}};
        SceneFixture::SetUp();
        content::RegisterSpellTemplates(*world);
        for (int i = 0; i < kAnimalTypeCount; ++i) {
            const auto type = static_cast<AnimalType>(i);
            // The type is captured by value because the template is called after the loop has
            // moved on.
            world->RegisterTemplate(player_test::TemplateOf(type), [type](engine::World& w, engine::Transform* parent) {
                engine::GameObject* o = w.CreateObject(std::string("Animal ") + Name(type), parent);
                w.CreateObject("Model", &o->transform());
                content::SpeciesTuning tuning;
                tuning.type = type;
                AddSpeciesAnimal(*o, type, tuning);
                return o;
            });
        }
    }
    void ExtendScene(engine::World& w) override { w.CreateObject("StatsManager")->AddComponent<StatsManager>(); }
};

TEST_F(CarriedSpellTest, EachAnimalCarriesItsTierAndAnUpgradeReplacesIt) {
    Start();
    std::vector<std::string> handed;
    // Records what listeners are handed at each change of spell, with "none" for an animal that
    // carries none.
    player->onChangeSpell.Subscribe(
        player, [&](RiddenAnimal& a) { handed.push_back(a.mySpell ? a.mySpell->nameSpell : std::string("none")); });
    player->ChangeToAnimal(AnimalType::ELEPHANT);
    Step();
    RiddenAnimal* elephant = player->currentAnimal.get();
    ASSERT_NE(elephant, nullptr);
    ASSERT_TRUE(elephant->mySpell);
    EXPECT_NE(dynamic_cast<ElephantSpell*>(elephant->mySpell.get()), nullptr);
    EXPECT_EQ(elephant->mySpell->nameSpell, "Stomp");
    EXPECT_FLOAT_EQ(elephant->mySpell->duration, 1.5f);
    EXPECT_EQ(elephant->mySpell->rarity, 2);
    EXPECT_EQ(elephant->mySpell->animalRelated.get(), elephant);
    EXPECT_EQ(elephant->mySpell->transform().parent(), &elephant->transform());
    ASSERT_FALSE(handed.empty());
    EXPECT_EQ(handed.back(), "Stomp");

    player->ChangeToAnimal(AnimalType::TIGER);
    Step();
    EXPECT_FALSE(player->currentAnimal->mySpell) << "a species without tiers carries none";
    // The change is announced even without a spell, so a listener can clear what it showed for the
    // last one.
    EXPECT_EQ(handed.back(), "none");

    player->ChangeToAnimal(AnimalType::COW);
    Step();
    auto* cow = dynamic_cast<Animal*>(player->currentAnimal.get());
    ASSERT_TRUE(cow && cow->mySpell);
    EXPECT_EQ(cow->mySpell->nameSpell, "Moo");
    // A Ref turns empty when its object is destroyed, which makes the check below possible. A
    // plain pointer would be left dangling.
    engine::Ref<CarriedSpell> old = cow->mySpell;
    StatsManager::Instance(*world)->UpgradeSpell(AnimalType::COW);
    // The upgrade raises the tier and SetSpell builds the spell for it. No step is run before the
    // checks, so the old object has to be gone, and the new one announced, by the time the call
    // returns.
    cow->SetSpell();
    EXPECT_FALSE(old) << "the old spell object is gone";
    ASSERT_TRUE(cow->mySpell);
    EXPECT_NE(dynamic_cast<CowSpell*>(cow->mySpell.get()), nullptr);
    EXPECT_EQ(cow->mySpell->nameSpell, "Moo II");
    EXPECT_FLOAT_EQ(cow->mySpell->duration, 3);
    EXPECT_FLOAT_EQ(cow->mySpell->cooldown, 8);
    EXPECT_EQ(handed.back(), "Moo II");
}

}  // namespace spells_test
