// The spell building: stars poured one per repeat of the held button into the ridden species' spell,
// the tier prices, the last tier, what is saved when, and the way back out.
#include <fmt/format.h>

#include "engine/render/particles.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/framework/carried_spell.h"
#include "game/framework/queries.h"
#include "game/player/cam.h"
#include "game/station/ui_upgrade_spell.h"
#include "station_fixture.h"

namespace station_test {
namespace {

// The star counter as the panel sees it.
class Stars final : public engine::Component, public StarCounter {
public:
    // Public, so a test can set the supply directly. This count is separate from the number of
    // stars in the save.
    int count = 0;
    int StarCount() const override { return count; }
    void AddStar() override { ++count; }
    void RemoveStar() override { --count; }
};

// A spell whose rarity a test chooses.
class PlainSpell final : public CarriedSpell {
public:
    // Does no more than set the flag, so nothing but the chosen rarity and sprite can affect the
    // panel.
    void Use() override { isActivated = true; }
    void SpellEndNow() override { isActivated = false; }
};

constexpr float kLeft = SpellPlace::kLeaveBlock + 0.25f;  // the entrance listens again

class SpellPlaceTest : public StationFixture {
protected:
    Stars* stars = nullptr;
    SpellPlace* place = nullptr;

    // The level with the spell building open, riding the cow, `count` stars in the counter.
    void Open(int count) {
        // The unlock has to be in the save before Start, or the building wouldn't be open when the
        // level is set up.
        Saved(std::string(DataManager::BUILDINGUNLOCK) + "1", 1);
        Start();
        engine::GameObject* holder = world->CreateObject("Stars");
        stars = holder->AddComponent<Stars>();
        stars->count = count;
        // Registered before the panel is opened, so the stars it takes come out of this counter.
        Registry::Of(*world).Set<StarCounter>(stars, stars);
        engine::GameObject* building = world->FindObjectByName("SpellPlace");
        // A failed ASSERT leaves only this helper and not the test that called it, so the first
        // failure reported is the one to look at.
        ASSERT_NE(building, nullptr);
        place = building->GetComponent<SpellPlace>();
        ASSERT_NE(place, nullptr);
        ASSERT_TRUE(place->myEnter);
    }
    // A run of the same save: a new world on the prefs the last one wrote.
    void Restart(int count) {
        // The old world is destroyed before the new one is made. The prefs stay, and the pointers
        // to the old world's objects are stale until SetUp and Open have set them again.
        world.reset();
        world = std::make_unique<engine::World>();
        SetUp();
        Open(count);
    }
    void EnterSpell() {
        // Calls the entrance directly instead of walking the player there, then gives the panel a
        // quarter of a second to open.
        place->myEnter->PlayerEnters();
        Run(0.25f);
    }
    void Leave() {
        Tap("ButtonLeave");
        // Waits until the entrance listens again, so a test can call EnterSpell straight
        // afterwards.
        Run(kLeft);
    }

    UIUpgradeSpell* Panel() { return world->FindObjectOfType<UIUpgradeSpell>(); }
    // Looked up by name on each call, so it also finds the right button after a Restart.
    MyNewCustomButton* Hold() { return Named<MyNewCustomButton>("buttonUpgradeSpell"); }
    std::string Words(const std::string& name) {
        engine::GameObject* o = world->FindObjectByName(name);
        auto* text = o ? o->GetComponentInChildren<engine::ui::Text>(true) : nullptr;
        return text ? text->text() : "<none>";
    }
    bool Shown(const std::string& name) {
        engine::GameObject* o = world->FindObjectByName(name);
        return o && o->activeInHierarchy();
    }
    // Holds the button until `paid` stars have left the counter (or far longer than that takes).
    void Pour(int paid) {
        // With 25 stars and 20 to pay, the loop stops at 5. The button is let go before another
        // step, so no further repeat can take a star. The limit of 7680 frames ends the loop when
        // the counter doesn't move.
        const int until = stars->count - paid;
        Hold()->PointerDown();
        for (int frame = 0; frame < 64 * 120 && stars->count > until; ++frame) world->Step(kFrame);
        Hold()->PointerUp();
        world->Step(kFrame);
    }
    // Reads the saved progress, which lags behind the text on the panel while the player is
    // inside.
    int SavedValue(AnimalType type) const { return data->GetCurrentUpgradeValueSpellAnimal(type); }
    // A colour here, not a step of the world.
    engine::render::Color Frame() { return Named<engine::ui::Image>("imageRarity")->color(); }
};

TEST_F(SpellPlaceTest, FirstTierShowsNothingPaidOfTwenty) {
    Open(0);
    EnterSpell();
    EXPECT_EQ(Controller()->currentState(), StateGameplay::UPGRADING);
    EXPECT_EQ(Words("textFill"), "0/20");
    EXPECT_EQ(Words("textUpgrade"), "UPGRADE");
    EXPECT_TRUE(Shown("textFill"));
    EXPECT_TRUE(Hold()->isActivate());
}

TEST_F(SpellPlaceTest, TwentyFiveStarsHeldPayTwentyThenTheNextTierCostsForty) {
    // Five more than the first tier costs, to show that the rest stays in the counter and isn't
    // poured on into the next tier.
    Open(25);
    EnterSpell();
    int changes = 0;
    player->onChangeSpell.Subscribe(stars, [&changes](RiddenAnimal&) { ++changes; });
    Pour(20);
    EXPECT_EQ(stats->GetCurrentSpellIndex(AnimalType::COW), 1);
    EXPECT_EQ(data->GetCurrentSpellAnimal(AnimalType::COW), 1);
    EXPECT_GE(changes, 1) << "the spell button hears of the new spell";
    EXPECT_EQ(Words("textFill"), "0/40");
    EXPECT_EQ(stars->count, 5);
    // A tier upgrade saves at once: the progress and what is left in the counter.
    EXPECT_EQ(SavedValue(AnimalType::COW), 0);
    EXPECT_EQ(data->GetStarsNumber(), 5);
    EXPECT_TRUE(Panel()->unlockParticle->isAlive());
    EXPECT_EQ(Frame(), *RarityColor(1));
}

TEST_F(SpellPlaceTest, EveryRepeatTakesOneStarAndShowsItAtOnceButSavesItOnLeaving) {
    Open(10);
    EnterSpell();
    // The fake counter doesn't write the save, so the save is given the same 10. It must still
    // read 10 after three stars are paid, and 7 after leaving.
    data->SetStarsNumber(10);
    Pour(3);
    EXPECT_EQ(Words("textFill"), "3/20");
    EXPECT_EQ(stars->count, 7);
    EXPECT_EQ(SavedValue(AnimalType::COW), 0);
    EXPECT_EQ(data->GetStarsNumber(), 10);
    Leave();
    EXPECT_EQ(SavedValue(AnimalType::COW), 3);
    EXPECT_EQ(data->GetStarsNumber(), 7);
}

// Stars taken inside are written when the game is put away or quits; coming back to it writes nothing.
TEST_F(SpellPlaceTest, TheStarsPaidAreSavedWhenTheGameIsPutAwayOrQuits) {
    using Moment = void (*)(engine::World&);
    // Fills the place of a step that a case doesn't need, so the loop can call before without a
    // check.
    const Moment none = [](engine::World&) {};
    const Moment pause = [](engine::World& w) { w.SetPaused(true); };
    struct Case {
        const char* name;
        Moment before;  // ahead of the four stars paid
        Moment moment;
        int value, stars;  // what the save holds afterwards
    };
    // In the resume case the game is already paused when the four stars are paid, so the pause
    // saved the state before them: progress 0 and 10 stars. Writing on resume would turn that into
    // 4 and 6.
    const Case cases[] = {
        {"pause", none, pause, 4, 6},
        {"resume", pause, [](engine::World& w) { w.SetPaused(false); }, 0, 10},
        {"quit", none, [](engine::World& w) { w.Quit(); }, 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old world goes before the prefs are replaced, and each case gets empty prefs, so
        // nothing carries over from the case before.
        world.reset();
        prefs = engine::storage::MakeMemoryPrefs();
        world = std::make_unique<engine::World>();
        SetUp();
        Open(10);
        data->SetStarsNumber(10);
        EnterSpell();
        c.before(*world);
        Pour(4);
        c.moment(*world);
        // Reads the stored values themselves. The default of -1 marks a key that was never
        // written, which keeps it apart from the 0 expected after a resume.
        EXPECT_EQ(prefs->GetInt(std::string(DataManager::CURRENTUPGRADEVALUESPELLANIMAL) + "01", -1), c.value);
        EXPECT_EQ(prefs->GetInt(std::string(DataManager::STARSNUMBER) + "1", -1), c.stars);
    }
}

TEST_F(SpellPlaceTest, SevenPaidOfTwentyAreThereOnComingBackAndAfterARestart) {
    Open(12);
    EnterSpell();
    Pour(7);
    Leave();
    EXPECT_EQ(Controller()->currentState(), StateGameplay::PLAYING);
    EXPECT_FALSE(Shown("UIUpgradeSpell"));
    EnterSpell();
    EXPECT_EQ(Words("textFill"), "7/20");
    Leave();

    // The new counter of 5 has nothing to do with the progress: 7/20 must come from the prefs
    // alone, and one more star must continue from it.
    Restart(5);
    EnterSpell();
    EXPECT_EQ(Words("textFill"), "7/20");
    Pour(1);
    EXPECT_EQ(Words("textFill"), "8/20");
}

TEST_F(SpellPlaceTest, TheLastTierReadsMaxWithTheProgressHiddenAndTheButtonInert) {
    // Starts the cow on its second tier with 39 of 40 paid, so a single star reaches the last
    // tier.
    Saved(std::string(DataManager::CURRENTSPELLANIMAL) + "0", 1);
    Saved(std::string(DataManager::CURRENTUPGRADEVALUESPELLANIMAL) + "0", 39);
    Open(3);
    EnterSpell();
    EXPECT_EQ(Words("textFill"), "39/40");
    Pour(1);
    EXPECT_EQ(stats->GetCurrentSpellIndex(AnimalType::COW), 2);
    EXPECT_EQ(Words("textUpgrade"), "MAX");
    EXPECT_FALSE(Shown("textFill"));
    EXPECT_FALSE(Hold()->isActivate());
    EXPECT_FLOAT_EQ(Named<engine::ui::Image>("buttonUpgradeSpell")->color().a, 0.5f);
    // At the last tier the full price stays paid.
    EXPECT_EQ(SavedValue(AnimalType::COW), 40);
    EXPECT_EQ(Frame(), *RarityColor(2));

    // Three seconds of holding would take several stars from a live button. The 2 left from the 3
    // must still be there.
    Hold()->PointerDown();
    Run(3);
    Hold()->PointerUp();
    EXPECT_EQ(stars->count, 2);
    Leave();
    EnterSpell();
    EXPECT_EQ(Words("textUpgrade"), "MAX");
    EXPECT_FALSE(Shown("textFill"));
}

TEST_F(SpellPlaceTest, TheFrameTakesTheSpellsRarityAndKeepsItsColourForAnyOther) {
    Open(0);
    auto* spell = player->currentAnimal->gameObject().AddComponent<PlainSpell>();
    // Replaces the cow's own spell, so the panel shows one whose rarity the test can set.
    player->currentAnimal->mySpell = spell;
    spell->spriteSpell = engine::ui::SpriteShape::Heart;
    // The order matters: the loop ends on rarity 1, and that is the colour the frame must keep
    // when the next loop tries 3 and -1, which have none.
    for (int rarity : {2, 0, 1}) {
        spell->rarity = rarity;
        EnterSpell();
        EXPECT_EQ(Frame(), *RarityColor(rarity)) << rarity;
        Leave();
    }
    for (int rarity : {3, -1}) {
        spell->rarity = rarity;
        EnterSpell();
        EXPECT_EQ(Frame(), *RarityColor(1)) << rarity;
        // An unknown rarity affects the colour alone; the panel still takes the spell.
        EXPECT_EQ(Panel()->currentSpell(), spell);
        Leave();
    }
}

TEST_F(SpellPlaceTest, WithNoStarsARepeatDoesNothing) {
    Open(0);
    EnterSpell();
    Hold()->PointerDown();
    // Long enough for several repeats, none of which may push the counter below 0 or add progress.
    Run(3);
    Hold()->PointerUp();
    EXPECT_EQ(stars->count, 0);
    EXPECT_EQ(Words("textFill"), "0/20");
    Leave();
    EXPECT_EQ(SavedValue(AnimalType::COW), 0);
}

TEST_F(SpellPlaceTest, LeavingWalksTheRiderBackOutAndTheEntranceRestsAMoment) {
    Open(0);
    EnterSpell();
    Run(1);
    // Taps the button without the Leave helper, because the state right after the tap has to be
    // seen before the wait.
    Tap("ButtonLeave");
    EXPECT_EQ(Controller()->currentState(), StateGameplay::PLAYING);
    EXPECT_FALSE(place->myEnter->isActivate());
    Run(kLeft);
    EXPECT_TRUE(place->myEnter->isActivate());
    // The rider has walked back to the entrance by the time it listens again, so the entrance has
    // to tolerate someone standing there.
    EXPECT_LT(glm::distance(player->transform().position(), place->myEnter->transform().position()), 0.05f);
    EXPECT_EQ(Registry::Of(*world).Get<Cam>()->currentPos, CameraPos::LARGE);
}

TEST_F(SpellPlaceTest, TheDragonIsSentStraightBackOut) {
    // More than the 20 a first tier costs, so any payment would show in the counter.
    Open(30);
    player->ChangeToAnimal(AnimalType::DRAGON);
    ASSERT_EQ(Ridden(), AnimalType::DRAGON);
    EnterSpell();
    EXPECT_EQ(Controller()->currentState(), StateGameplay::PLAYING);
    EXPECT_FALSE(Shown("UIUpgradeSpell"));
    // EnterSpell runs for just a quarter of a second, so the entrance is still resting after
    // sending the dragon out.
    EXPECT_FALSE(place->myEnter->isActivate());
    EXPECT_EQ(stars->count, 30);
}

}  // namespace
}  // namespace station_test
