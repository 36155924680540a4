// Pointer routing: what is on top, what the UI takes from the gestures, and how buttons answer.
// Pointers go through a real Input, GestureHost and pan, as the host would send them.
#include <string>
#include <vector>

#include "engine/input/pan_gesture.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using engine::GestureRecognizer;
using engine::GestureState;

// ---------------------------------------------------------------- what is on top

TEST_F(UITest, LaterSiblingsAndChildrenAreOnTop) {
    // The back covers x 324 to 924 and y 1044 to 1644. The left child covers x 474 to 674 and the
    // right one 574 to 774, so they overlap from 574 to 674, around the centre at 624.
    Image* back = AddImage("back", Root(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 600}, {0, 0}});
    Image* left =
        AddImage("left", &back->transform(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200}, {-50, 0}});
    Image* right =
        AddImage("right", &back->transform(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200}, {50, 0}});
    const glm::vec2 centre(624, 1344);
    EXPECT_EQ(ui.Raycast(centre), right) << "overlap: the later sibling";
    // x 504 is left of the right child's edge at 574. The next probe, at y 1594, is above both
    // children, whose tops are at 1444, but still on the back.
    EXPECT_EQ(ui.Raycast(centre - glm::vec2(120, 0)), left) << "only the left one there";
    EXPECT_EQ(ui.Raycast(centre + glm::vec2(0, 250)), back) << "the parent around its children";
    EXPECT_EQ(ui.Raycast({10, 10}), nullptr) << "empty space";

    // No frame is drawn between the change and the Raycast, so the hit test has to read the
    // sibling order itself and not an order saved by the last draw.
    right->transform().SetAsFirstSibling();
    EXPECT_EQ(ui.Raycast(centre), left) << "order follows the hierarchy as it is now";
    left->raycastTarget = false;
    EXPECT_EQ(ui.Raycast(centre), right) << "a graphic that is not a target lets the pointer through";
    right->gameObject().SetActive(false);
    EXPECT_EQ(ui.Raycast(centre), back);
}

TEST_F(UITest, HigherSortingOrderIsOnTopWhateverTheOrderOfCreation) {
    // Created first but sorted higher, so a test that went by creation order alone would find the
    // button here.
    Canvas* popup = NewCanvas("Popup", 5);
    Image* dim = AddImage("dim", &popup->transform(), {});
    dim->rectTransform().Stretch();
    Canvas* hud = NewCanvas("Hud", 0);
    Image* button = AddImage("button", &hud->transform(), {});
    EXPECT_EQ(ui.Raycast({624, 1344}), dim);
    // The order is a plain field with no setter to call, so the next Raycast has to notice the new
    // value by itself.
    popup->sortingOrder = -1;
    EXPECT_EQ(ui.Raycast({624, 1344}), button);
    popup->sortingOrder = 0;
    EXPECT_EQ(ui.Raycast({624, 1344}), button) << "equal orders: the canvas enabled later";
    // A disabled canvas drops out of hit testing with its graphics, which uncovers the popup
    // below.
    hud->SetEnabled(false);
    EXPECT_EQ(ui.Raycast({624, 1344}), dim);
}

// Nesting splits two concerns: the rect comes from the parent, the drawing and hit order from the
// canvas's own sortingOrder. Insets of 50 in the 400 unit panel at (100, 100) give 300 x 300 at
// (150, 150).
TEST_F(UITest, ANestedCanvasLaysOutInItsParentAndSortsOnItsOwn) {
    RectTransform* panel = Add("panel", Root(), {{0, 0}, {0, 0}, {0, 0}, {400, 400}, {100, 100}});
    engine::GameObject* popupObject = CreateUIObject(world, "popup", &panel->transform());
    Canvas* popup = popupObject->AddComponent<Canvas>();
    popup->sortingOrder = 10;
    popup->rectTransform().Stretch({50, 50, 50, 50});
    Image* front = AddImage("front", &popup->transform(), {});
    front->rectTransform().Stretch();
    Image* later = AddImage("later", Root(), {{0, 0}, {0, 0}, {0, 0}, {400, 400}, {100, 100}});
    EXPECT_TRUE(popup->isNested());
    EXPECT_TRUE(RectNear(front->rectTransform().canvasRect(), {150, 150, 300, 300}));
    EXPECT_EQ(ui.Raycast({300, 300}), front) << "its sorting order puts it over a later sibling of its parent";
    // This point is inside the panel but outside the popup. The panel itself has no graphic to
    // hit, so the later image gets it.
    EXPECT_EQ(ui.Raycast({120, 120}), later);
    DrawUI();
    // The fixture's canvas and the nested one count separately.
    EXPECT_EQ(ui.lastFrame().canvases, 2);
    EXPECT_EQ(later->vertices().size(), 4u);
    popup->sortingOrder = -1;
    EXPECT_EQ(ui.Raycast({300, 300}), later);
}

// A group's alpha and its blocking are independent. Fading a group out leaves its graphics
// catching pointers; clearing blocksRaycasts is what opens the way to the image underneath.
TEST_F(UITest, CanvasGroupsThatDoNotBlockLetPointersThrough) {
    Image* under = AddImage("under", Root(), {});
    RectTransform* group = Add("group", Root(), {});
    group->Stretch();
    CanvasGroup* g = group->gameObject().AddComponent<CanvasGroup>();
    Image* over = AddImage("over", &group->transform(), {});
    EXPECT_EQ(ui.Raycast({624, 1344}), over);
    g->alpha = 0;
    EXPECT_EQ(ui.Raycast({624, 1344}), over) << "invisible still blocks";
    g->blocksRaycasts = false;
    EXPECT_EQ(ui.Raycast({624, 1344}), under);
}

// ---------------------------------------------------------------- routing against the gestures

class Routing : public UITest {
protected:
    engine::PanGestureRecognizer pan;
    // The pan's state at each of its updates, in order. Empty means that the pan reported nothing,
    // which is how the tests show that the UI kept a pointer.
    std::vector<GestureState> panStates;
    Button* play = nullptr;
    // One log shared by the buttons under test, so the order between two buttons is checked as
    // well as the order within one.
    std::vector<std::string> events;

    void SetUp() override {
        UITest::SetUp();
        pan.stateUpdated.Subscribe([this](GestureRecognizer&) { panStates.push_back(pan.state()); });
        gestures.AddGesture(pan);
        // A 300 x 120 button centred at (624, 400).
        play = AddButton("Play", Root(), {{0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {300, 120}, {0, 400}});
        // Without a fade the tint reaches its target at once; the tint test sets a duration of its
        // own.
        play->colors.fadeDuration = 0;
        Listen(play, "play");
    }
    // The name is captured by value because the handlers run long after the caller's string is
    // gone.
    void Listen(Button* b, const std::string& name) {
        b->onClick.Subscribe([this, name] { events.push_back(name + " click"); });
        b->onPointerDown.Subscribe([this, name] { events.push_back(name + " down"); });
        b->onPointerUp.Subscribe([this, name] { events.push_back(name + " up"); });
    }
    using Events = std::vector<std::string>;
};

// Input is queued, so each Step is what delivers it to the UI and the gestures. The button covers
// x 474 to 774 and y 340 to 460; the small slide to (630, 410) stays on it and the release still
// clicks.
TEST_F(Routing, APointerOnAButtonClicksItAndNeverReachesThePan) {
    input.PointerDown(1, 624, 400);
    Step();
    EXPECT_EQ(events, Events{"play down"});
    EXPECT_TRUE(input.FindTouch(1)->takenByUI);
    EXPECT_TRUE(ui.HoldsPointer(1));
    EXPECT_EQ(play->state(), Button::State::Pressed);
    input.PointerMove(1, 630, 410);
    Step();
    input.PointerUp(1, 630, 410);
    Step();
    EXPECT_EQ(events, (Events{"play down", "play up", "play click"}));
    EXPECT_TRUE(panStates.empty()) << "the pan saw nothing of it";
    EXPECT_FALSE(ui.HoldsPointer(1));
    EXPECT_EQ(play->state(), Button::State::Normal);
}

// Who owns a pointer is settled where it goes down. At y 1500 there is no graphic, so the pan
// begins at once and keeps the pointer, even when it later lifts in the middle of the button.
TEST_F(Routing, APointerOnEmptySpaceReachesThePanAndTheUIIgnoresItThroughout) {
    input.PointerDown(1, 624, 1500);
    Step();
    EXPECT_EQ(panStates, std::vector<GestureState>{GestureState::Began});
    EXPECT_FALSE(input.FindTouch(1)->takenByUI);
    // Sliding over the button and lifting there is still the pan's.
    input.PointerMove(1, 624, 400);
    Step();
    input.PointerUp(1, 624, 400);
    Step();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(panStates.back(), GestureState::Ended);
}

// y 900 is far above the button's top at 460. The button still gets its up, so a listener that
// started something on down can end it, but the click needs the release to be over the button.
TEST_F(Routing, PressDragOffAndReleaseGivesUpButNoClick) {
    input.PointerDown(1, 624, 400);
    Step();
    input.PointerMove(1, 624, 900);
    Step();
    EXPECT_EQ(play->state(), Button::State::Highlighted) << "held, but no longer under the finger";
    EXPECT_FALSE(play->isPressed());
    input.PointerUp(1, 624, 900);
    Step();
    EXPECT_EQ(events, (Events{"play down", "play up"}));
    EXPECT_TRUE(panStates.empty()) << "the press stays the UI's off the button too";
    EXPECT_EQ(play->state(), Button::State::Normal);
}

TEST_F(Routing, DraggingOffAndBackStillClicks) {
    // Down and move are queued before the same Step, so the press has to be tested at its own
    // position, (624, 400), and not at the newest one, which is off the button.
    input.PointerDown(1, 624, 400);
    input.PointerMove(1, 624, 900);
    Step(2);
    input.PointerMove(1, 700, 420);
    Step();
    EXPECT_EQ(play->state(), Button::State::Pressed);
    input.PointerUp(1, 700, 420);
    Step();
    EXPECT_EQ(events, (Events{"play down", "play up", "play click"}));
}

// The shop button covers y 640 to 760, so the finger ends on it. It gets no event at all: a click
// needs press and release on the same button, and the press belongs to play.
TEST_F(Routing, ReleasingOverAnotherButtonClicksNeither) {
    Button* shop = AddButton("Shop", Root(), {{0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {300, 120}, {0, 700}});
    Listen(shop, "shop");
    input.PointerDown(1, 624, 400);
    Step();
    input.PointerMove(1, 624, 700);
    Step();
    input.PointerUp(1, 624, 700);
    Step();
    EXPECT_EQ(events, (Events{"play down", "play up"}));
}

// Hit testing does not look at interactable, so the press is still taken by the UI and kept from
// the pan. The button then ignores it, and Click() makes the same check, so script and finger
// behave alike.
TEST_F(Routing, ANonInteractableButtonIgnoresPressesButStillShieldsTheWorld) {
    play->SetInteractable(false);
    input.PointerDown(1, 624, 400);
    Step();
    input.PointerUp(1, 624, 400);
    Step();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(panStates.empty()) << "a greyed-out button is still in the way";
    EXPECT_EQ(play->state(), Button::State::Disabled);
    play->Click();
    EXPECT_TRUE(events.empty()) << "nor does code click it";

    play->SetInteractable(true);
    // A click from code fires onClick alone, with no down or up around it.
    play->Click();
    EXPECT_EQ(events, Events{"play click"});
}

// The group sits on the canvas object, above the button. The button's own flag is untouched;
// IsInteractable also has to take the groups above it into account.
TEST_F(Routing, AGroupThatIsNotInteractableDisablesTheButtonsBelow) {
    CanvasGroup* group = canvas->gameObject().AddComponent<CanvasGroup>();
    group->interactable = false;
    input.PointerDown(1, 624, 400);
    Step();
    input.PointerUp(1, 624, 400);
    Step();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(play->IsInteractable());
    EXPECT_EQ(play->state(), Button::State::Disabled);
}

TEST_F(Routing, TurningTheButtonOffMidPressEndsThePressWithoutAClick) {
    input.PointerDown(1, 624, 400);
    Step();
    play->SetInteractable(false);
    // Sent in the same Step as the change, so the release is handled by a button that is already
    // disabled. The up must still come, the click must not.
    input.PointerUp(1, 624, 400);
    Step();
    EXPECT_EQ(events, (Events{"play down", "play up"})) << "a hold that began always ends";
}

// A cancel ends the hold like a release would, but gives no click even though the pointer is still
// over the button.
TEST_F(Routing, ACanceledPointerEndsThePressWithoutAClick) {
    input.PointerDown(1, 624, 400);
    Step();
    input.PointerCancel(1);
    Step();
    EXPECT_EQ(events, (Events{"play down", "play up"}));
    EXPECT_FALSE(ui.HoldsPointer(1));
}

// Presses are kept per pointer id. The second finger lifts first, so mixing up the ids would end
// the wrong button's press.
TEST_F(Routing, TwoFingersOnTwoButtonsEachClickTheirOwn) {
    Button* shop = AddButton("Shop", Root(), {{0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {300, 120}, {0, 700}});
    Listen(shop, "shop");
    input.PointerDown(1, 624, 400);
    input.PointerDown(2, 624, 700);
    Step();
    input.PointerUp(2, 624, 700);
    Step();
    input.PointerUp(1, 624, 400);
    Step();
    EXPECT_EQ(events, (Events{"play down", "shop down", "shop up", "shop click", "play up", "play click"}));
}

TEST_F(Routing, AButtonDestroyedMidPressKeepsThePointerFromTheWorld) {
    input.PointerDown(1, 624, 400);
    Step();
    // After the next Step the play pointer must not be used, so the checks below look at the
    // events, the pan and the UI. The pointer stays taken without its button: the move and the
    // lift at y 600 neither start a pan nor produce an up.
    world.Destroy(&play->gameObject());
    Step();
    input.PointerMove(1, 624, 600);
    input.PointerUp(1, 624, 600);
    Step(2);
    EXPECT_EQ(events, Events{"play down"});
    EXPECT_TRUE(panStates.empty());
    EXPECT_FALSE(ui.HoldsPointer(1));
}

TEST_F(Routing, ALabelOnTheButtonPassesThePressToIt) {
    Text* label = Add<Text>("Label", &play->transform(), {});
    label->rectTransform().Stretch();
    label->SetText("PLAY");
    label->raycastTarget = true;  // even when it catches pointers, the button above it hears them
    // The hit is the label itself. The press then goes up the hierarchy to the button, which is
    // why the events carry the button's name.
    EXPECT_EQ(ui.Raycast({624, 400}), label);
    input.PointerDown(1, 624, 400);
    Step();
    input.PointerUp(1, 624, 400);
    Step();
    EXPECT_EQ(events, (Events{"play down", "play up", "play click"}));
}

TEST_F(Routing, APanelWithoutAButtonStillTakesThePointer) {
    // Anchored to the top edge with its pivot at its own top, 100 units down: it covers y 2188 to
    // 2588 and x 224 to 1024. The assertion guards the rest, which would mean nothing if the point
    // missed the panel.
    Image* panel = AddImage("panel", Root(), {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {800, 400}, {0, -100}});
    ASSERT_EQ(ui.Raycast({624, 2400}), panel);
    input.PointerDown(1, 624, 2400);
    Step();
    EXPECT_TRUE(input.FindTouch(1)->takenByUI);
    EXPECT_TRUE(panStates.empty());
}

// ---------------------------------------------------------------- tints

TEST_F(Routing, TheTintFollowsTheStateAndFadesInRealTime) {
    Image* image = play->gameObject().GetComponent<Image>();
    play->colors.normalColor = Color(1, 1, 1, 1);
    play->colors.pressedColor = Color(0.5f, 0.5f, 0.5f, 1);
    play->colors.disabledColor = Color(0.2f, 0.2f, 0.2f, 0.5f);
    play->colors.fadeDuration = 0.1f;
    DrawUI();
    EXPECT_EQ(image->tint(), Color(1, 1, 1, 1));

    // With a time scale of 0 a fade driven by game time would stay at white for good.
    world.time().SetTimeScale(0);  // a paused game: real time still runs
    input.PointerDown(1, 624, 400);
    Step();
    DrawUI();
    EXPECT_EQ(image->tint(), Color(1, 1, 1, 1)) << "the fade starts now";
    // Half of the 0.1 s fade has passed, so red is half way from 1 to 0.5, at 0.75. Six more steps
    // bring the total to about 150 ms, past the end, where the tint must rest exactly on the
    // target.
    Step(3);  // 50 ms
    DrawUI();
    EXPECT_NEAR(image->tint().r, 0.75f, 0.02f);
    Step(6);
    DrawUI();
    EXPECT_EQ(image->tint(), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(image->color(), Color(1, 1, 1, 1)) << "the graphic's own colour is left alone";

    // A zero duration has to jump straight to the new colour instead of dividing by it or waiting
    // for time to pass.
    play->colors.fadeDuration = 0;
    play->SetInteractable(false);
    DrawUI();
    EXPECT_EQ(image->tint(), Color(0.2f, 0.2f, 0.2f, 0.5f));
}

}  // namespace
}  // namespace uitest
