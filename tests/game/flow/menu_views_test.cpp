// The menus' look comes from the UI layouts: their objects' names, rects, words and colours.
#include <functional>

#include "flow_fixture.h"
#include "game/content/data/ui_layouts.h"

namespace flow_test {
namespace {

using content::UiLayouts;
using engine::render::Rect;
using engine::render::Rgba8;

// The object at `path` below `from`, e.g. "MenuLose/Card/ButtonRetry".
engine::GameObject* Find(engine::GameObject* from, const std::string& path) {
    // Walks down one level per path segment. For "MenuLose/Card", start 0 and end 8 give
    // "MenuLose", then start 9 and end 13 give "Card", and start becomes 14, past the size of 13,
    // which ends the loop.
    engine::GameObject* at = from;
    size_t start = 0;
    // A null `from` skips the loop and comes back as null. Because of the `<=`, an empty path
    // still takes one turn and looks for a child with an empty name, so it does not return `from`
    // itself.
    while (at && start <= path.size()) {
        // find gives npos when no slash is left, and min turns that into the path's end so the
        // last segment is cut correctly.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, end - start);
        engine::GameObject* next = nullptr;
        // Only direct children are compared, and the first one with the name wins when siblings
        // share it.
        for (int i = 0; i < at->transform().childCount() && !next; ++i)
            if (at->transform().GetChild(i)->gameObject().name() == name)
                next = &at->transform().GetChild(i)->gameObject();
        // A segment without a match makes this null, which stops the walk, so a half-found path
        // yields null and not its deepest ancestor.
        at = next;
        start = end + 1;
    }
    return at;
}

::testing::AssertionResult Near(const Rect& a, const Rect& e) {
    // Absolute tolerance in screen units, because rects worked out from fractions such as 2688 *
    // 0.36f are not exact in float.
    const float t = 0.01f;
    if (std::abs(a.x - e.x) > t || std::abs(a.y - e.y) > t || std::abs(a.width - e.width) > t ||
        std::abs(a.height - e.height) > t)
        return ::testing::AssertionFailure()
               << "rect (" << a.x << ", " << a.y << ", " << a.width << ", " << a.height << ") is not (" << e.x << ", "
               << e.y << ", " << e.width << ", " << e.height << ")";
    return ::testing::AssertionSuccess();
}

// Turns a centre into the corner-based form of Rect: centre (624, 954) with size (620, 200)
// becomes x 314, y 854, width 620, height 200.
Rect Centred(glm::vec2 centre, glm::vec2 size) {
    return {centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
}

// The helpers are public so that the lambdas in the Change cases can call them from outside the
// fixture. Those that take a path search under menus.canvas, which is filled in when the scene is
// built, so they need Load() first.
struct MenuViewsFixture : FlowFixture {
    const engine::ui::Sprite& Sprite(engine::ui::SpriteShape shape) {
        return engine::ui::UISystem::Of(*world).sprite(shape);
    }
    // Hands out the world's own installed layouts, not a copy. SetUp installs them, so a test can
    // edit them before Load() and have the menus built from the edited values.
    UiLayouts& layouts() { return *world->Get<UiLayouts>(); }
    engine::GameObject* Object(const std::string& path) { return Find(menus.canvas, path); }
    engine::ui::RectTransform& RectOf(const std::string& path) {
        engine::GameObject* o = Object(path);
        EXPECT_NE(o, nullptr) << path;
        return engine::ui::RectTransformOf(*o);
    }
    // Null means either that the object is missing or that it carries no Text.
    engine::ui::Text* TextOf(const std::string& path) {
        engine::GameObject* o = Object(path);
        return o ? o->GetComponent<engine::ui::Text>() : nullptr;
    }
    engine::ui::Image* ImageOf(const std::string& path) {
        engine::GameObject* o = Object(path);
        return o ? o->GetComponent<engine::ui::Image>() : nullptr;
    }
};

TEST_F(MenuViewsFixture, EveryPlacedWidgetHasTheNameAndRectItsLayoutSays) {
    Load();
    const content::MenusLayout& m = layouts().menus;
    struct Placed {
        std::string path;
        ui_kit::NodeLayout layout;
    };
    const std::vector<Placed> placed = {
        {"MenuHome/Title", m.home.title.layout},
        {"MenuHome/Tagline", m.home.tagline.layout},
        {"MenuHome/ButtonPlay", m.home.play.layout},
        {"MenuHome/ButtonSetting", m.home.setting.layout},
        {"MenuGame/ButtonBack", m.game.back.layout},
        {"MenuLose/Card", m.lose.card.layout},
        {"MenuLose/Card/Heading", m.lose.heading.layout},
        {"MenuLose/Card/Heart", m.lose.heart.layout},
        {"MenuLose/Card/Body", m.lose.body.layout},
        {"MenuLose/Card/ButtonRetry", m.lose.retry.layout},
        {"MenuWin/Card", m.win.card.layout},
        {"MenuWin/Card/Star", m.win.star.layout},
        {"MenuWin/Card/Heading", m.win.heading.layout},
        {"MenuWin/Card/Body", m.win.body.layout},
        {"MenuWin/Card/ButtonNext", m.win.next.layout},
        {"FieldBanner", layouts().hud.fieldBanner.layout},
    };
    // Both anchors are expected at the layout's single anchor point. With no stretch between them,
    // sizeDelta is the widget's full size and anchoredPosition its offset from that point.
    for (const Placed& p : placed) {
        engine::ui::RectTransform& rect = RectOf(p.path);
        EXPECT_EQ(rect.anchorMin(), p.layout.anchor) << p.path;
        EXPECT_EQ(rect.anchorMax(), p.layout.anchor) << p.path;
        EXPECT_EQ(rect.sizeDelta(), p.layout.size) << p.path;
        EXPECT_EQ(rect.anchoredPosition(), p.layout.offset) << p.path;
    }
    // On the reference screen: the play pill at 36% of the height, the retry pill 150 above the
    // bottom of the centred card.
    EXPECT_TRUE(Near(RectOf("MenuHome/ButtonPlay").screenRect(), Centred({624, 2688 * 0.36f}, {700, 230})));
    // Half of 2688 is 1344, and 540 below that is the card's bottom edge at 804, so the pill's
    // centre is at 954.
    EXPECT_TRUE(Near(RectOf("MenuLose/Card/ButtonRetry").screenRect(), Centred({624, 1344 - 540 + 150}, {620, 200})));
    // Screen y grows upwards: the centre lies 190 below the top edge, at 2498.
    EXPECT_TRUE(Near(RectOf("MenuGame/ButtonBack").screenRect(), Centred({120, 2688 - 190}, {150, 150})));
    // The pointers the game works through must lead to the very objects found by name, not to
    // lookalikes.
    EXPECT_EQ(menus.home->bPlay.get(), Object("MenuHome/ButtonPlay")->GetComponent<engine::ui::Button>());
    EXPECT_EQ(menus.lose->popup.get(), Object("MenuLose/Card"));
    EXPECT_EQ(TextOf("MenuHome/ButtonPlay/Content/Label")->text(), "PLAY");
    EXPECT_EQ(TextOf("MenuWin/Card/ButtonNext/Content/Label")->text(), "NEXT");
    EXPECT_NE(Object("MenuHome/ButtonSetting/Icon"), nullptr);
}

// One case of the parameterised test: `change` edits the layouts before the scene exists, `check`
// looks at the built menus afterwards.
struct Change {
    const char* what;
    std::function<void(UiLayouts&)> change;
    std::function<void(MenuViewsFixture&)> check;
};

// GoogleTest finds this by argument-dependent lookup and prints the description for a failing case
// in place of the struct's raw bytes.
void PrintTo(const Change& c, std::ostream* os) { *os << c.what; }

// Each case changes one number or colour in the installed layouts before the scene is built.
struct ChangedLayout : MenuViewsFixture, ::testing::WithParamInterface<Change> {};

// The order matters, since the edit has to be in place when Load() builds the menus. Each case
// gets a new fixture with its own world and layouts, so no edit reaches the next case.
TEST_P(ChangedLayout, ChangesTheBuiltWidget) {
    GetParam().change(layouts());
    Load();
    GetParam().check(*this);
}

// Cases are named by index, Case0 onwards, because the descriptions hold spaces and apostrophes,
// which GoogleTest does not accept in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedLayout,
    ::testing::Values(
        Change{"the play pill's size",
               [](UiLayouts& l) {
                   l.menus.home.play.layout.size = {500, 120};
               },
               [](MenuViewsFixture& f) {
                   EXPECT_EQ(f.RectOf("MenuHome/ButtonPlay").sizeDelta(), glm::vec2(500, 120));
                   // The rim is a sibling of the button under MenuHome, not its child, so its size
                   // has to be matched separately.
                   EXPECT_EQ(f.RectOf("MenuHome/Rim").sizeDelta(), glm::vec2(500, 120)) << "the rim follows";
               }},
        Change{"the back button's corner",
               [](UiLayouts& l) {
                   // Only the anchor moves, to the bottom right corner. The offset (120, -190)
                   // stays, which puts the centre at (1368, -190), outside the screen, and shows
                   // that the offset is measured from the anchor.
                   l.menus.game.back.layout.anchor = {1, 0};
               },
               [](MenuViewsFixture& f) {
                   EXPECT_TRUE(
                       Near(f.RectOf("MenuGame/ButtonBack").screenRect(), Centred({1248 + 120, -190}, {150, 150})));
               }},
        Change{"the retry pill's words", [](UiLayouts& l) { l.menus.lose.retry.label->text = "AGAIN"; },
               [](MenuViewsFixture& f) {
                   EXPECT_EQ(f.TextOf("MenuLose/Card/ButtonRetry/Content/Label")->text(), "AGAIN");
               }},
        Change{"the lose heading's font size", [](UiLayouts& l) { l.menus.lose.heading.text.fontSize = 90; },
               [](MenuViewsFixture& f) {
                   EXPECT_EQ(f.TextOf("MenuLose/Card/Heading/Text")->fontSize(), 90);
                   // The case sets only the font size; the expected best-fit minimum is half of
                   // it, 45 for 90.
                   EXPECT_EQ(f.TextOf("MenuLose/Card/Heading/Text")->bestFitMinSize(), 45);
               }},
        Change{"the heart's colour and sprite",
               [](UiLayouts& l) {
                   l.menus.lose.heart.image = {engine::ui::SpriteShape::Star, Rgba8(1, 2, 3), false};
               },
               [](MenuViewsFixture& f) {
                   EXPECT_EQ(f.ImageOf("MenuLose/Card/Heart")->color(), Rgba8(1, 2, 3));
                   EXPECT_EQ(f.ImageOf("MenuLose/Card/Heart")->sprite(), f.Sprite(engine::ui::SpriteShape::Star));
               }},
        Change{"the win card without its frame", [](UiLayouts& l) { l.menus.win.card.frame.reset(); },
               [](MenuViewsFixture& f) {
                   EXPECT_EQ(f.Object("MenuWin/Card/Frame"), nullptr);
                   EXPECT_NE(f.Object("MenuLose/Card/Frame"), nullptr) << "the other card keeps its own";
               }},
        Change{"a backdrop for the in-game menu", [](UiLayouts& l) { l.menus.game.menu.backdrop = Rgba8(0, 0, 0, 10); },
               [](MenuViewsFixture& f) { EXPECT_EQ(f.ImageOf("MenuGame/Backdrop")->color(), Rgba8(0, 0, 0, 10)); }},
        Change{"the banner's outline", [](UiLayouts& l) { l.hud.fieldBanner.text.outline->width = 3; },
               [](MenuViewsFixture& f) { EXPECT_EQ(f.TextOf("FieldBanner/Text")->outlineWidth(), 3); }}),
    [](const ::testing::TestParamInfo<Change>& info) { return "Case" + std::to_string(info.index); });

// Uses a bare world without the flow fixture, since that fixture's SetUp installs the layouts
// whose absence is tested here. Names and pointers are checked, but no rects or looks.
TEST(MenuViewsWithoutLayouts, KeepEveryNameTheGameIsDrivenByAndSayWhatIsMissing) {
    engine::log::MemorySink log;
    engine::log::SetConsoleEnabled(false);
    engine::World world;
    const MenuViews views = BuildMenus(world);
    for (const char* path : {"MenuHome/ButtonPlay", "MenuHome/ButtonSetting", "MenuGame/ButtonBack",
                             "MenuLose/Card/ButtonRetry", "MenuWin/Card/ButtonNext", "FieldBanner"})
        EXPECT_NE(Find(views.canvas, path), nullptr) << path;
    EXPECT_TRUE(views.home->bPlay && views.lose->bRetry && views.fieldBanner->label);
    EXPECT_TRUE(log.Contains("Menus: no UI layouts were installed"));
    // The console switch is global, so it is turned back on for the tests that run after this one.
    engine::log::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace flow_test
