// The herd counter and the joystick are built as the UI layouts draw them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/gesture.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/storage/prefs.h"
#include "engine/ui/ui.h"
#include "game/content/data/ui_layouts.h"
#include "game/player/ui_joystick.h"
#include "game/rewards/ui_babies_number.h"

namespace {

using engine::GameObject;
using engine::render::Rgba8;
using Tarvek::content::UiLayouts;
using Names = std::vector<std::string>;

// Lists direct children only, in index order, so comparing the result with a Names list checks the
// order of building as well as presence. Anything deeper, such as Head under Face, needs its own
// call.
Names Children(const GameObject& o) {
    Names names;
    for (int i = 0; i < o.transform().childCount(); ++i)
        names.push_back(o.transform().GetChild(i)->gameObject().name());
    return names;
}

// Returns the first direct child with that name, or null when there is none. It does not descend,
// so a nested object is reached by chaining calls, and each link has to exist before it is
// dereferenced.
GameObject* Child(const GameObject& o, const std::string& name) {
    for (int i = 0; i < o.transform().childCount(); ++i)
        if (o.transform().GetChild(i)->gameObject().name() == name) return &o.transform().GetChild(i)->gameObject();
    return nullptr;
}

// A world on the reference screen with the shipped layouts; each test may change them before building.
struct HudViews : testing::Test {
    // Declared before the world because members are destroyed in reverse order: the world holds a
    // plain pointer to these prefs and must go first.
    std::unique_ptr<engine::storage::Prefs> prefs = engine::storage::MakeMemoryPrefs();
    engine::World world;
    // Null until SetUp has installed the layouts. It points at the world's own copy, so what a
    // test writes here is what the builders read afterwards.
    UiLayouts* layouts = nullptr;

    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        world.Provide<engine::storage::Prefs>(prefs.get());
        // The pixel positions expected below depend on this size: half of 1248 is the 624 the
        // counter is centred on, and 2688 is the top edge it hangs from.
        world.Emplace<engine::Platform>(*prefs).SetScreenSize(1248, 2688);
        world.Emplace<engine::Input>(world);
        world.Emplace<engine::GestureHost>(world);
        // An empty string means success; otherwise the returned text appears in the failure, and
        // the fatal assertion keeps the test body from running with a null layouts pointer.
        ASSERT_EQ(Tarvek::content::InstallUiLayouts(world, GRAZE_ASSETS_DIR), "");
        layouts = world.Get<UiLayouts>();
    }
    // Console logging is switched for the whole process, not per world, so it has to be turned
    // back on for the tests that run after this one.
    void TearDown() override { engine::log::SetConsoleEnabled(true); }

    // Builds the parent a counter hangs from. It is stretched over its canvas, so the counter's
    // anchors resolve against the whole screen and its rectangle can be checked in screen pixels.
    GameObject* Menu() {
        GameObject* canvas = engine::ui::CreateUIObject(world, "MenuCanvas");
        canvas->AddComponent<engine::ui::Canvas>();
        GameObject* menu = engine::ui::CreateUIObject(world, "MenuGame", &canvas->transform());
        engine::ui::RectTransformOf(*menu).Stretch();
        return menu;
    }
    const engine::ui::Sprite& Sprite(engine::ui::SpriteShape shape) {
        return engine::ui::UISystem::Of(world).sprite(shape);
    }
};

TEST_F(HudViews, TheHerdCounterIsAPillOnItsRimWithACowsFaceAndTheCount) {
    GameObject* menu = Menu();
    Tarvek::UIBabiesNumber* counter = Tarvek::BuildHerdCounter(world, menu);
    // The rim is a sibling that precedes the pill, not a child of it, which is why both are looked
    // up under the menu.
    EXPECT_EQ(Children(*menu), (Names{"HerdCounterRim", "HerdCounter"}));
    GameObject* pill = Child(*menu, "HerdCounter");
    EXPECT_EQ(&counter->gameObject(), pill);
    EXPECT_EQ(Children(*pill), (Names{"Face", "Number"}));
    // A fatal assertion, because the next line dereferences Face to look for Head inside it.
    ASSERT_NE(Child(*pill, "Face"), nullptr);
    GameObject* head = Child(*Child(*pill, "Face"), "Head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(Children(*head), (Names{"Spot", "Nose"}));
    // The component must hold the very Text object under Number, otherwise SetUI would change a
    // text that is not on the pill.
    EXPECT_EQ(counter->textNumber.get(), Child(*Child(*pill, "Number"), "Text")->GetComponent<engine::ui::Text>());

    const engine::render::Rect pillRect = engine::ui::RectTransformOf(*pill).screenRect();
    const engine::render::Rect rimRect = engine::ui::RectTransformOf(*Child(*menu, "HerdCounterRim")).screenRect();
    // The centre is compared rather than a corner, so the check does not depend on the pill's
    // size. Vertically it lies 190 pixels below the top edge, at 2688 - 190 = 2498, with y growing
    // upwards.
    EXPECT_NEAR(pillRect.x + pillRect.width / 2, 624, 0.01f);
    EXPECT_NEAR(pillRect.y + pillRect.height / 2, 2688 - 190, 0.01f);
    // The rim lies lower than the pill by the layout's drop, so its y is the smaller of the two.
    EXPECT_NEAR(pillRect.y - rimRect.y, layouts->hud.herdCounter.panel.rim->drop, 0.01f);
    EXPECT_FALSE(pill->GetComponent<engine::ui::Image>()->raycastTarget) << "a drag over the counter still steers";

    counter->SetUI(7);
    EXPECT_EQ(counter->textNumber->text(), "7");
}

// Changes one value in each part of the layout before building and finds each again on the built
// objects, so a number fixed in the builder instead of read from the layout would show up here.
TEST_F(HudViews, TheHerdCounterFollowsAChangedLayout) {
    layouts->hud.herdCounter.number.text.fontSize = 70;
    layouts->hud.herdCounter.panel.layout.offset = {0, -300};
    layouts->hud.herdCounter.icon[0].picture.image.color = Rgba8(10, 20, 30);
    // The rim is optional in the layout. Emptying it must remove the object itself, not leave an
    // invisible one among the menu's children.
    layouts->hud.herdCounter.panel.rim.reset();
    GameObject* menu = Menu();
    Tarvek::UIBabiesNumber* counter = Tarvek::BuildHerdCounter(world, menu);
    EXPECT_EQ(Children(*menu), Names{"HerdCounter"}) << "no rim in the layout, none built";
    EXPECT_EQ(counter->textNumber->fontSize(), 70);
    EXPECT_EQ(engine::ui::RectTransformOf(counter->gameObject()).anchoredPosition(), glm::vec2(0, -300));
    EXPECT_EQ(Child(counter->gameObject(), "Face")->GetComponent<engine::ui::Image>()->color(), Rgba8(10, 20, 30));
}

// Knob size and base colour are overridden to show that they come from the layout, while the base
// size is compared with whatever the layout holds.
TEST_F(HudViews, TheJoystickIsARingAndAKnobAsItsLayoutDrawsThem) {
    layouts->joystick.knob.layout.size = {120, 120};
    layouts->joystick.base.image.color = Rgba8(255, 255, 255, 100);
    Tarvek::UiJoystick* joystick = Tarvek::BuildJoystick(world);
    // Unlike the counter, the joystick takes no parent: its builder makes a canvas of its own,
    // reached here through the joystick's parent.
    GameObject* canvas = &joystick->transform().parent()->gameObject();
    EXPECT_EQ(canvas->name(), "JoystickCanvas");
    EXPECT_NE(canvas->GetComponent<engine::ui::Canvas>(), nullptr);
    EXPECT_EQ(joystick->gameObject().name(), "Joystick");
    // Both references are checked fatally because the lines after it dereference them.
    ASSERT_TRUE(joystick->iBg && joystick->iPoint);
    EXPECT_EQ(joystick->iBg->gameObject().name(), "Bg");
    EXPECT_EQ(joystick->iPoint->gameObject().name(), "Point");
    EXPECT_EQ(joystick->iPoint->transform().parent(), &joystick->iBg->transform()) << "the knob moves with the base";
    EXPECT_EQ(joystick->iBg->sprite(), Sprite(engine::ui::SpriteShape::Ring));
    EXPECT_EQ(joystick->iBg->color(), Rgba8(255, 255, 255, 100));
    EXPECT_EQ(joystick->iBg->rectTransform().sizeDelta(), layouts->joystick.base.layout.size);
    EXPECT_EQ(joystick->iPoint->rectTransform().sizeDelta(), glm::vec2(120, 120));
    EXPECT_EQ(joystick->iPoint->sprite(), Sprite(engine::ui::SpriteShape::Circle));
}

}  // namespace
