// The UI's tweens: colours, fills, group fades and rect moves, carried by the world's tweens and
// ending with what they change.
#include "engine/tween/tween.h"

#include "ui_fixture.h"

namespace uitest {
namespace {

namespace tw = engine::tween;

// A bar anchored to one point is as wide as its sizeDelta, 400, so a fill of 0.4 draws 160 wide,
// and the tolerance of 8 is the fill's 0.02 on that width.
TEST_F(UITest, TweensCarryUIValuesToWhereTheyShouldBe) {
    Image* bar = AddImage("bar", Root(), {{0, 0}, {0, 0}, {0, 0}, {400, 100}, {100, 200}});
    bar->SetType(ImageType::Filled);
    bar->SetFillAmount(0);
    tw::Fill(*bar, 0.8f, 0.5f).SetEase(engine::tween::Ease::Linear);
    tw::Color(*bar, Color(1, 0, 0, 1), 0.5f);
    RectTransform* popup = Add("popup", Root(), {});
    tw::AnchorPos(*popup, {0, 300}, 0.5f);
    tw::SizeDelta(*popup, {500, 250}, 0.5f);

    Step(15);  // a quarter second
    EXPECT_NEAR(bar->fillAmount(), 0.4f, 0.02f);
    DrawUI();
    EXPECT_NEAR(bar->vertices()[1].position.x - bar->vertices()[0].position.x, 160, 8) << "drawn as it goes";
    // Fifteen frames and these sixteen make 31/60 s, one frame past the half second, so rounding
    // in the frame times cannot leave a tween short of its end.
    Step(16);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.8f);
    EXPECT_EQ(bar->color(), Color(1, 0, 0, 1));
    EXPECT_EQ(popup->anchoredPosition(), glm::vec2(0, 300));
    EXPECT_EQ(popup->size(), glm::vec2(500, 250));

    // OutBack overshoots its target and the target itself is above 1, so the clamp has to hold
    // both during the tween and at its end.
    tw::Fill(*bar, 3.0f, 0.2f).SetEase(engine::tween::Ease::OutBack);
    Step(15);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 1.0f) << "a fill stays within 0..1";
}

TEST_F(UITest, FadingAGroupFadesEverythingBelowIt) {
    RectTransform* panel = Add("panel", Root(), {});
    CanvasGroup* group = panel->gameObject().AddComponent<CanvasGroup>();
    Image* back = AddImage("back", &panel->transform(), {}, Color(1, 1, 1, 0.5f));
    RectTransform* inner = Add("inner", &panel->transform(), {});
    CanvasGroup* innerGroup = inner->gameObject().AddComponent<CanvasGroup>();
    innerGroup->alpha = 0.5f;
    Image* icon = AddImage("icon", &inner->transform(), {});
    // The back ends at 0.5 × 0.5. The icon, opaque itself, ends at 1 × 0.5 × 0.5 through both
    // groups.
    tw::Fade(*group, 0.5f, 0.2f);
    Step(20);
    DrawUI();
    EXPECT_FLOAT_EQ(back->vertices()[0].color.a, 0.25f) << "its own alpha times the group's";
    EXPECT_FLOAT_EQ(icon->vertices()[0].color.a, 0.25f) << "nested groups multiply";
    tw::Fade(*icon, 0, 0.1f);
    Step(10);
    DrawUI();
    EXPECT_EQ(ui.lastFrame().quads, 1) << "a graphic faded out is not sent at all";
}

TEST_F(UITest, ATweenDiesWithTheObjectItMoves) {
    Image* coin = AddImage("coin", Root(), {});
    tw::AnchorPos(coin->rectTransform(), {300, 300}, 1.0f);
    tw::Fade(*coin, 0, 1.0f);
    // Five frames of a one second tween leave both tweens running when the coin goes; the 60
    // frames after that pass their planned end.
    Step(5);
    world.Destroy(&coin->gameObject());
    Step(60);  // nothing left to touch: no crash, nothing drawn
    DrawUI();
    EXPECT_EQ(ui.lastFrame().graphics, 0);
}

}  // namespace
}  // namespace uitest
