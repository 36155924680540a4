#include "game/hud/ui_spell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/ridden_animal.h"
#include "game/services/ads_manager.h"
#include "game/services/tk_manager.h"
#include "tests/game/flow/flow_fixture.h"

namespace flow_test {
namespace {

// A spell that only remembers what the button asked of it.
class TestSpell final : public CarriedSpell {
public:
    int uses = 0;
    int endedNow = 0;
    void Use() override {
        ++uses;
        // This flag marks the spell as running. A change of spell ends a spell that was cast and
        // leaves an idle one alone, which endedNow makes visible.
        isActivated = true;
    }
    void SpellEndNow() override {
        ++endedNow;
        isActivated = false;
    }
};

// The animal as the player announces it: its spell and nothing else.
class TestAnimal final : public RiddenAnimal {
public:
    int GetLevelAnimal() const override { return 0; }
    int GetEvolutionLevel() const override { return 0; }
    bool Cheat() const override { return false; }
    float radius() const override { return 0; }
    void GainLevel() override {}
};

class SpellButtonTest : public FlowFixture {
protected:
    UISpell* spellUi = nullptr;

    void SetUp() override {
        FlowFixture::SetUp();
        Start();
        world->Build([&] {
            spellUi = BuildSpellButton(*world, &menus.game->gameObject());
            return &spellUi->gameObject();
        });
    }

    // The world owns the spell's object, so the returned pointer is good only as long as that
    // object lives. Cooldown and duration are in seconds, and one Step is 0.25 s.
    TestSpell* MakeSpell(float cooldown, int rarity = 0) {
        TestSpell* spell = nullptr;
        world->Build([&] {
            engine::GameObject* o = world->CreateObject("spell");
            spell = o->AddComponent<TestSpell>();
            spell->cooldown = cooldown;
            spell->duration = 0.5f;
            spell->rarity = rarity;
            spell->spriteSpell = engine::ui::SpriteShape::Roll;
            return o;
        });
        return spell;
    }

    engine::ui::Button& button() { return *spellUi->button(); }
    float iconAlpha() { return spellUi->imageColoredSkill->color().a; }
    float fill() { return spellUi->imageSkillCooldown->fillAmount(); }
    bool buttonShown() { return button().gameObject().activeInHierarchy(); }
    Velkit::AdsManager& ads() { return *Registry::Of(*world).Get<Velkit::TKManager>()->adsManager; }
};

TEST_F(SpellButtonTest, ACastDimsTheIconAndTheFillShrinksUntilTheButtonIsBack) {
    TestSpell* spell = MakeSpell(1);  // four frames of kFrame
    spellUi->SetSpell(spell);
    button().Click();
    EXPECT_EQ(spell->uses, 1);
    EXPECT_FALSE(button().interactable());
    EXPECT_FLOAT_EQ(iconAlpha(), UISpell::kCoolingAlpha);
    EXPECT_FLOAT_EQ(fill(), 1);
    // The fill is the time left divided by the cooldown: 1 s less 0.25 s per step gives 0.75, 0.5
    // and 0.25. The fourth step reaches 0 and frees the button.
    for (float expected : {0.75f, 0.5f, 0.25f}) {
        Step();
        EXPECT_FLOAT_EQ(fill(), expected);
        EXPECT_FALSE(button().interactable());
    }
    button().Click();
    EXPECT_EQ(spell->uses, 1) << "no cast while cooling down";
    Step();
    EXPECT_TRUE(button().interactable());
    EXPECT_FLOAT_EQ(iconAlpha(), 1);
    EXPECT_FLOAT_EQ(fill(), 0);
    button().Click();
    EXPECT_EQ(spell->uses, 2);
}

TEST_F(SpellButtonTest, ASpellWithoutCooldownIsUsableAgainInTheSameFrame) {
    TestSpell* spell = MakeSpell(0);
    spellUi->SetSpell(spell);
    button().Click();
    EXPECT_EQ(spell->uses, 1);
    // No Step lies between the clicks, so the button has to be free again before Click returns.
    // The fill must read 0 here, although time left over cooldown would be 0 / 0.
    EXPECT_TRUE(button().interactable());
    EXPECT_FLOAT_EQ(iconAlpha(), 1);
    EXPECT_FLOAT_EQ(fill(), 0);
    button().Click();
    EXPECT_EQ(spell->uses, 2);
}

TEST_F(SpellButtonTest, EveryCastGivesTheAdServiceItsChanceFirst) {
    TestSpell* spell = MakeSpell(0);
    spellUi->SetSpell(spell);
    // Counted from here, so requests made while the fixture started do not matter.
    const int before = ads().interstitialRequests;
    button().Click();
    button().Click();
    EXPECT_EQ(ads().interstitialRequests, before + 2);
    EXPECT_EQ(spell->uses, 2) << "a declined interstitial casts at once";
}

TEST_F(SpellButtonTest, ANewSpellDuringACooldownIsUsableAtOnceWhileTheOldFillRunsOut) {
    TestSpell* first = MakeSpell(1);
    TestSpell* second = MakeSpell(2);
    spellUi->SetSpell(first);
    button().Click();
    Step();  // 0.5 s of the first cooldown left
    spellUi->SetSpell(second);
    EXPECT_EQ(first->endedNow, 1) << "the running spell ends with the change";
    EXPECT_TRUE(button().interactable());
    EXPECT_FLOAT_EQ(iconAlpha(), 1);
    EXPECT_FLOAT_EQ(fill(), 0);
    EXPECT_FLOAT_EQ(spellUi->timerCooldown(), 2);
    // The first cooldown's routine goes on drawing, over the new spell's cooldown.
    Step();
    // The old routine keeps its own time but divides by the new spell's cooldown of 2 s. Its time
    // left goes from 0.75 to 0.5, 0.25 and 0 s over the next three steps, so the fill shows 0.25,
    // 0.125 and 0.
    EXPECT_FLOAT_EQ(fill(), 0.5f / 2);
    Step();
    EXPECT_FLOAT_EQ(fill(), 0.25f / 2);
    Step();
    EXPECT_FLOAT_EQ(fill(), 0);
    EXPECT_TRUE(button().interactable());
    // The end of the old routine must not bring the old spell back: this click casts the second
    // one.
    button().Click();
    EXPECT_EQ(second->uses, 1);
    EXPECT_EQ(first->uses, 1);
}

TEST_F(SpellButtonTest, AnIdleSpellIsNotEndedByAChange) {
    TestSpell* first = MakeSpell(1);
    spellUi->SetSpell(first);
    // The first spell was never cast, so its isActivated is still false and there is nothing to
    // end.
    spellUi->SetSpell(MakeSpell(1));
    EXPECT_EQ(first->endedNow, 0);
}

TEST_F(SpellButtonTest, TheRarityFrameTakesItsColourAndAnUnknownRarityShowsNone) {
    struct Case {
        int rarity;
        engine::render::Color color;
    };
    // Only 1 and 2 have a colour. They alternate with rarities that have none, and the same button
    // is used throughout, so a colour left over from the previous spell would fail the next case.
    const std::vector<Case> cases = {
        {1, {1, 0.75f, 0, 1}}, {3, {0, 0, 0, 0}}, {2, {0, 0.25f, 1, 1}}, {0, {0, 0, 0, 0}}, {-1, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        spellUi->SetSpell(MakeSpell(1, c.rarity));
        EXPECT_EQ(spellUi->imageRarity->color(), c.color) << "rarity " << c.rarity;
    }
}

TEST_F(SpellButtonTest, HiddenWhileUpgradingAndShownAfter) {
    spellUi->SetSpell(MakeSpell(1));
    ASSERT_TRUE(buttonShown());
    game->currentState(StateGameplay::UPGRADING);
    EXPECT_FALSE(buttonShown());
    EXPECT_FALSE(spellUi->isVisible());
    // Entering the same state twice must leave the button hidden, not toggle it.
    game->currentState(StateGameplay::UPGRADING);
    EXPECT_FALSE(buttonShown());
    game->currentState(StateGameplay::PLAYING);
    EXPECT_TRUE(buttonShown());
    EXPECT_TRUE(spellUi->isVisible());
}

TEST_F(SpellButtonTest, TheRiddenAnimalsSpellIsTheButtonsAndNoSpellHidesIt) {
    TestSpell* spell = MakeSpell(1);
    TestAnimal* withSpell = nullptr;
    TestAnimal* without = nullptr;
    world->Build([&] {
        engine::GameObject* o = world->CreateObject("animals");
        // Build takes a single root, so both animals hang under one parent object.
        withSpell = world->CreateObject("with", &o->transform())->AddComponent<TestAnimal>();
        without = world->CreateObject("without", &o->transform())->AddComponent<TestAnimal>();
        return o;
    });
    withSpell->mySpell = spell;
    player->onChangeSpell.Invoke(*withSpell);
    EXPECT_EQ(spellUi->currentSpell(), spell);
    EXPECT_TRUE(buttonShown());
    // The icon must come from the spell's own spriteSpell, which MakeSpell sets to Roll.
    EXPECT_EQ(spellUi->imageColoredSkill->sprite(),
              engine::ui::UISystem::Of(*world).sprite(engine::ui::SpriteShape::Roll));
    player->onChangeSpell.Invoke(*without);
    EXPECT_FALSE(spellUi->gameObject().activeSelf());
    EXPECT_EQ(spellUi->currentSpell(), nullptr);
    // The button's object is inactive at this point, so its listener has to keep working while it
    // is hidden.
    player->onChangeSpell.Invoke(*withSpell);
    EXPECT_TRUE(buttonShown());
}

}  // namespace
}  // namespace flow_test
