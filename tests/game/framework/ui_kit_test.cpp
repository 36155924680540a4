// The UI kit: each widget's parts, their order and their rects come from its definition.
#include "game/framework/ui_kit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/storage/prefs.h"

namespace {

using namespace Tarvek::ui_kit;
using engine::render::Rect;
using Names = std::vector<std::string>;

::testing::AssertionResult Near(const Rect& a, const Rect& e) {
    // A hundredth of a pixel leaves room for float rounding when anchors, sizes and offsets are
    // added up.
    const float t = 0.01f;
    if (std::abs(a.x - e.x) > t || std::abs(a.y - e.y) > t || std::abs(a.width - e.width) > t ||
        std::abs(a.height - e.height) > t)
        return ::testing::AssertionFailure()
               << "rect (" << a.x << ", " << a.y << ", " << a.width << ", " << a.height << ") is not (" << e.x << ", "
               << e.y << ", " << e.width << ", " << e.height << ")";
    return ::testing::AssertionSuccess();
}

// A rect of `size` centred on `centre`, as the expectations are written.
Rect Centred(glm::vec2 centre, glm::vec2 size) {
    // The x and y of a Rect are its lowest corner, so a 400 by 140 rect centred on (624, 1344)
    // starts at (424, 1274).
    return {centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
}

// On the reference screen a canvas unit is a pixel, so rects read as the definitions write them.
struct Kit : testing::Test {
    // The centre of this screen is (624, 1344), the number that the expected rects below start
    // from.
    static constexpr glm::vec2 kScreen{1248, 2688};
    // Declaration order matters: the world is destroyed before the prefs it points to, and the kit
    // is made from a world that already exists.
    std::unique_ptr<engine::storage::Prefs> prefs = engine::storage::MakeMemoryPrefs();
    engine::World world;
    UiKit kit = UiKit::Of(world);
    GameObject* canvas = nullptr;

    void SetUp() override {
        world.Provide<engine::storage::Prefs>(prefs.get());
        world.Emplace<engine::Platform>(*prefs).SetScreenSize(static_cast<int>(kScreen.x), static_cast<int>(kScreen.y));
        canvas = kit.ScreenCanvas("Canvas", 0);
    }

    // Lists direct children in sibling order, which is also drawing order: a later name is drawn
    // over an earlier one.
    static Names Children(const GameObject& o) {
        Names names;
        for (int i = 0; i < o.transform().childCount(); ++i)
            names.push_back(o.transform().GetChild(i)->gameObject().name());
        return names;
    }
    // Looks at direct children and returns the first match, or null when there is none. Deeper
    // parts are reached by chaining calls, one level at a time.
    static GameObject* Child(const GameObject& o, const std::string& name) {
        for (int i = 0; i < o.transform().childCount(); ++i)
            if (o.transform().GetChild(i)->gameObject().name() == name) return &o.transform().GetChild(i)->gameObject();
        return nullptr;
    }
    static Rect ScreenRect(GameObject* o) { return ui::RectTransformOf(*o).screenRect(); }
    // Null comes back both for a null object and for one without an image, so a result that is
    // dereferenced relies on the child being there.
    static ui::Image* ImageOn(GameObject* o) { return o ? o->GetComponent<ui::Image>() : nullptr; }
    const ui::Sprite& Sprite(ui::SpriteShape shape) { return kit.system.sprite(shape); }
};

TEST_F(Kit, ALabelIsARectWithItsWordsFillingItAndShrinkingToHalfTheirSize) {
    LabelDef def;
    // A layout gives the anchor, the size and the offset from the anchor, with y growing upwards.
    // Anchor {0.5, 1} is the middle of the top edge, (624, 2688), so this offset puts the centre
    // at (634, 2488).
    def.layout = {{0.5f, 1}, {400, 100}, {10, -200}};
    def.text = {"HELLO", 80, Rgba8(1, 2, 3), OutlineDef{Rgba8(9, 9, 9), 5}};
    ui::Text* text = kit.Label(canvas, "Title", def);
    GameObject* node = Child(*canvas, "Title");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Children(*node), Names{"Text"});
    // The returned text sits on the inner child, not on the node that carries the given name.
    // Moving the label therefore means moving the text's parent.
    EXPECT_EQ(&text->gameObject(), Child(*node, "Text"));
    EXPECT_TRUE(Near(ScreenRect(node), Centred({624 + 10, 2688 - 200}, {400, 100})));
    EXPECT_TRUE(Near(ScreenRect(&text->gameObject()), ScreenRect(node)));
    EXPECT_EQ(text->text(), "HELLO");
    EXPECT_EQ(text->fontSize(), 80);
    EXPECT_TRUE(text->bestFit());
    // Half of the defined size of 80, the limit to which best fit may shrink the words.
    EXPECT_EQ(text->bestFitMinSize(), 40);
    EXPECT_EQ(text->alignment(), ui::TextAnchor::MiddleCenter);
    EXPECT_EQ(text->color(), Rgba8(1, 2, 3));
    EXPECT_EQ(text->outlineColor(), Rgba8(9, 9, 9));
    EXPECT_EQ(text->outlineWidth(), 5);

    def.text.outline.reset();
    EXPECT_EQ(kit.Label(canvas, "Plain", def)->outlineWidth(), 0) << "no outline unless one is defined";
}

TEST_F(Kit, APictureDrawsItsChildrenInItsOwnRectAndNoneTakesAPress) {
    PictureDef face;
    // Anchored to the bottom left corner with its centre at (150, 100), the face covers x from 50
    // to 250 and y from 50 to 150.
    face.layout = {{0, 0}, {200, 100}, {150, 100}};
    // The last value asks for slicing: true gives the Sliced type here, and false on the eye below
    // gives Simple.
    face.image = {ui::SpriteShape::Circle, Rgba8(10, 20, 30), true};
    PictureDef eye;
    // Anchor {1, 1} is the face's top right corner, (250, 150), so the eye's centre falls on (240,
    // 140). The pupil is centred in the eye and lands on the same point.
    eye.layout = {{1, 1}, {20, 20}, {-10, -10}};
    eye.image = {ui::SpriteShape::Star, Rgba8(200, 0, 0), false};
    PictureDef pupil;
    pupil.layout = {{0.5f, 0.5f}, {4, 4}, {0, 0}};
    eye.children.push_back({"Pupil", pupil});
    face.children.push_back({"Eye", eye});
    // The pupil's definition is used again under another name and parent. Its layout is relative,
    // so here it is centred in the face.
    face.children.push_back({"Mouth", pupil});

    ui::Image* image = kit.Picture(canvas, "Face", face);
    GameObject* node = &image->gameObject();
    EXPECT_EQ(node->name(), "Face");
    EXPECT_EQ(Children(*node), (Names{"Eye", "Mouth"})) << "in the definition's order, drawn in it";
    EXPECT_TRUE(Near(ScreenRect(node), Centred({150, 100}, {200, 100})));
    EXPECT_EQ(image->sprite(), Sprite(ui::SpriteShape::Circle));
    EXPECT_EQ(image->type(), ui::ImageType::Sliced);
    EXPECT_EQ(image->color(), Rgba8(10, 20, 30));

    GameObject* eyeNode = Child(*node, "Eye");
    ASSERT_NE(eyeNode, nullptr);
    EXPECT_TRUE(Near(ScreenRect(eyeNode), Centred({250 - 10, 150 - 10}, {20, 20}))) << "anchored in the face's rect";
    EXPECT_EQ(ImageOn(eyeNode)->type(), ui::ImageType::Simple);
    ASSERT_NE(Child(*eyeNode, "Pupil"), nullptr);
    EXPECT_TRUE(Near(ScreenRect(Child(*eyeNode, "Pupil")), Centred({240, 140}, {4, 4})));

    for (GameObject* o : {node, eyeNode, Child(*eyeNode, "Pupil"), Child(*node, "Mouth")})
        EXPECT_FALSE(ImageOn(o)->raycastTarget) << o->name();
    // The point is the centre of the face, so a null result shows that presses pass through the
    // whole picture.
    EXPECT_EQ(kit.system.Raycast({150, 100}), nullptr);
}

TEST_F(Kit, APlainPanelCarriesItsFaceAndSitsOnItsRim) {
    PanelDef def;
    def.layout = {{0.5f, 0.5f}, {400, 140}, {0, 100}};
    def.face = {ui::SpriteShape::Circle, Rgba8(250, 250, 250), true};
    def.raycastTarget = false;
    def.rim = RimDef{Rgba8(100, 100, 100), 10};
    GameObject* panel = kit.Panel(canvas, "Pill", def);

    // The rim is a sibling placed before the panel, named after it with Rim added. As a child it
    // would be drawn over the face.
    EXPECT_EQ(Children(*canvas), (Names{"PillRim", "Pill"})) << "the rim first, so the face covers it";
    EXPECT_TRUE(Children(*panel).empty());
    EXPECT_TRUE(Near(ScreenRect(panel), Centred({624, 1344 + 100}, {400, 140})));
    EXPECT_EQ(ImageOn(panel)->color(), Rgba8(250, 250, 250));
    EXPECT_FALSE(ImageOn(panel)->raycastTarget);

    GameObject* rim = Child(*canvas, "PillRim");
    // The face is centred at 1344 + 100 = 1444. The rim has the same size but sits 10 lower, at
    // 1434, so it shows as a strip along the bottom.
    EXPECT_TRUE(Near(ScreenRect(rim), Centred({624, 1344 + 90}, {400, 140})));
    EXPECT_EQ(ImageOn(rim)->sprite(), Sprite(ui::SpriteShape::Circle)) << "the face's shape";
    EXPECT_EQ(ImageOn(rim)->type(), ui::ImageType::Sliced);
    EXPECT_EQ(ImageOn(rim)->color(), Rgba8(100, 100, 100));
    EXPECT_FALSE(ImageOn(rim)->raycastTarget);
}

TEST_F(Kit, APanelWithAShadowAndAFrameLaysItsFaceOnAChildBetweenThem) {
    PanelDef def;
    def.layout = {{0.5f, 0.5f}, {900, 1000}, {0, 0}};
    def.face = {ui::SpriteShape::RoundedRect, Rgba8(255, 248, 229), true};
    // The second value is added to the panel's size, not to each side: 900 + 72 = 972 and 1000 +
    // 76 = 1076. The third moves the shadow 18 down.
    def.shadow = ShadowDef{Rgba8(0, 0, 0, 90), {72, 76}, {0, -18}};
    // The frame is inset by 14 on each side, so it loses 28 in both directions: 900 becomes 872
    // and 1000 becomes 972.
    def.frame = FrameDef{Rgba8(235, 222, 190), 14};
    GameObject* card = kit.Panel(canvas, "Card", def);

    EXPECT_EQ(Children(*canvas), Names{"Card"}) << "no rim defined";
    // Children are drawn over their parent, so a face on the panel itself would end up under its
    // shadow. It moves to a child between shadow and frame, and code that wants the face image has
    // to look there.
    EXPECT_EQ(ImageOn(card), nullptr);
    EXPECT_EQ(Children(*card), (Names{"Shadow", "Face", "Frame"}));
    const Rect rect = ScreenRect(card);
    EXPECT_TRUE(Near(rect, Centred({624, 1344}, {900, 1000})));
    EXPECT_TRUE(Near(ScreenRect(Child(*card, "Shadow")), Centred({624, 1344 - 18}, {972, 1076})));
    EXPECT_EQ(ImageOn(Child(*card, "Shadow"))->sprite(), Sprite(ui::SpriteShape::SoftShadow));
    EXPECT_TRUE(Near(ScreenRect(Child(*card, "Face")), rect));
    // The definition leaves raycastTarget at its default, so the card takes presses, through the
    // child that holds the face.
    EXPECT_TRUE(ImageOn(Child(*card, "Face"))->raycastTarget);
    EXPECT_TRUE(Near(ScreenRect(Child(*card, "Frame")), Centred({624, 1344}, {872, 972})));
    EXPECT_EQ(ImageOn(Child(*card, "Frame"))->sprite(), Sprite(ui::SpriteShape::RoundedFrame));
    EXPECT_EQ(ImageOn(Child(*card, "Frame"))->color(), Rgba8(235, 222, 190));
}

TEST_F(Kit, AButtonWithALabelRowsItsIconAtTheLeftOfTheLabel) {
    ButtonDef def;
    def.layout = {{0.5f, 0.25f}, {600, 200}, {0, 50}};
    def.face = {ui::SpriteShape::Circle, Rgba8(255, 183, 38), true};
    def.rim = RimDef{Rgba8(214, 128, 16), 14};
    def.shadow = ShadowDef{Rgba8(0, 0, 0, 90), {40, 40}, {0, -22}};
    def.pressedColor = Rgba8(215, 215, 215);
    def.icon = IconDef{ui::SpriteShape::Play, Rgba8(255, 255, 255), 100, 0};
    def.label = TextDef{"GO", 92, Rgba8(255, 255, 255), OutlineDef{Rgba8(214, 128, 16), 6}};
    // Taken off both ends of the row, so the content is 600 - 140 = 460 wide inside the 600 wide
    // button.
    def.contentInset = 70;
    ui::Button* button = kit.Button(canvas, "ButtonGo", def);

    // A button's shadow and rim are siblings under plain names, without the button's name in
    // front. Two such buttons under one parent would repeat them, and Child would return the
    // first.
    EXPECT_EQ(Children(*canvas), (Names{"Shadow", "Rim", "ButtonGo"}));
    GameObject* node = &button->gameObject();
    // A quarter of the height is 672, and the offset of 50 brings the centre to 722.
    const glm::vec2 centre{624, 2688 * 0.25f + 50};
    EXPECT_TRUE(Near(ScreenRect(node), Centred(centre, {600, 200})));
    EXPECT_TRUE(Near(ScreenRect(Child(*canvas, "Shadow")), Centred(centre + glm::vec2(0, -22), {640, 240})));
    EXPECT_TRUE(Near(ScreenRect(Child(*canvas, "Rim")), Centred(centre + glm::vec2(0, -14), {600, 200})));
    EXPECT_EQ(button->colors.pressedColor, Rgba8(215, 215, 215));
    EXPECT_TRUE(ImageOn(node)->raycastTarget);
    EXPECT_FALSE(ImageOn(Child(*canvas, "Rim"))->raycastTarget);
    EXPECT_FALSE(ImageOn(Child(*canvas, "Shadow"))->raycastTarget);

    ASSERT_EQ(Children(*node), Names{"Content"});
    GameObject* content = Child(*node, "Content");
    EXPECT_EQ(Children(*content), (Names{"Icon", "Label"}));
    EXPECT_TRUE(Near(ScreenRect(content), Centred(centre, {600 - 2 * 70, 200})));
    const Rect icon = ScreenRect(Child(*content, "Icon"));
    // The row starts at 624 - 300 + 70 = 394, so the icon covers x from 394 to 494. Vertically it
    // is centred on the button, from 672 to 772.
    EXPECT_TRUE(Near(icon, Rect{624 - 300 + 70, centre.y - 50, 100, 100})) << "against the row's left edge";
    EXPECT_EQ(ImageOn(Child(*content, "Icon"))->sprite(), Sprite(ui::SpriteShape::Play));
    auto* label = Child(*content, "Label")->GetComponent<ui::Text>();
    EXPECT_EQ(label->text(), "GO");
    EXPECT_EQ(label->fontSize(), 92);
    EXPECT_EQ(label->outlineWidth(), 6);
    // The content row lies over this point, so its parts must let presses through for the button
    // to be hit.
    EXPECT_EQ(kit.system.Raycast(centre), ImageOn(node)) << "the face takes the press";
}

TEST_F(Kit, AnIconAloneIsCentredAndTurned) {
    ButtonDef def;
    // Anchored to the top left corner, so the centre is at (120, 2498).
    def.layout = {{0, 1}, {150, 150}, {120, -190}};
    def.face = {ui::SpriteShape::Circle, Rgba8(255, 255, 255, 235), false};
    def.rim = RimDef{Rgba8(190, 190, 190), 10};
    def.icon = IconDef{ui::SpriteShape::Arrow, Rgba8(38, 110, 44), 82.5f, 180};
    ui::Button* button = kit.Button(canvas, "ButtonBack", def);

    EXPECT_EQ(Children(*canvas), (Names{"Rim", "ButtonBack"})) << "no shadow defined";
    EXPECT_EQ(button->colors.pressedColor, ui::ColorBlock{}.pressedColor) << "the engine's unless defined";
    GameObject* node = &button->gameObject();
    // Without a label there is no Content row, and the icon hangs directly under the button. Code
    // that looks for an icon has to allow for both arrangements.
    ASSERT_EQ(Children(*node), Names{"Icon"});
    GameObject* icon = Child(*node, "Icon");
    // A half turn about its own centre leaves a square on the same rect, so the angle needs the
    // separate check below.
    EXPECT_TRUE(Near(ScreenRect(icon), Centred({120, 2688 - 190}, {82.5f, 82.5f})));
    EXPECT_NEAR(icon->transform().localEulerAngles().z, 180, 1e-3f);
    EXPECT_EQ(ImageOn(icon)->color(), Rgba8(38, 110, 44));
    EXPECT_EQ(ImageOn(node)->type(), ui::ImageType::Simple);
    EXPECT_EQ(ImageOn(Child(*canvas, "Rim"))->type(), ui::ImageType::Simple) << "the face's slicing";
}

TEST_F(Kit, ACounterIsAPanelWithItsIconPicturesAndANumber) {
    CounterDef def;
    def.panel.layout = {{0.5f, 1}, {400, 140}, {0, -190}};
    def.panel.face = {ui::SpriteShape::Circle, Rgba8(255, 255, 255), true};
    def.panel.raycastTarget = false;
    PictureDef head;
    // Anchored to the middle of the panel's left edge, so the head's centre is 74 to the right of
    // it: 624 - 200 + 74 = 498.
    head.layout = {{0, 0.5f}, {104, 104}, {74, 0}};
    def.icon.push_back({"Head", head});
    // The number is defined like a label, a layout followed by a text, and the empty last value
    // means no outline.
    def.number = {{{0.5f, 0.5f}, {230, 120}, {62, 0}}, {"0", 96, Rgba8(38, 110, 44), {}}};
    const CounterParts parts = kit.Counter(canvas, "Counter", def);

    EXPECT_EQ(parts.root->name(), "Counter");
    EXPECT_EQ(Children(*parts.root), (Names{"Head", "Number"}));
    // Counter hands back the inner text of the Number label, so a caller can change the digits
    // without searching for them.
    EXPECT_EQ(&parts.number->gameObject(), Child(*Child(*parts.root, "Number"), "Text"));
    EXPECT_EQ(parts.number->text(), "0");
    const glm::vec2 centre{624, 2688 - 190};
    EXPECT_TRUE(Near(ScreenRect(Child(*parts.root, "Head")), Centred({624 - 200 + 74, centre.y}, {104, 104})));
    EXPECT_TRUE(Near(ScreenRect(Child(*parts.root, "Number")), Centred(centre + glm::vec2(62, 0), {230, 120})));
}

TEST_F(Kit, AGaugeFillsItsTrackByItsAmount) {
    GaugeDef def;
    def.layout = {{0.5f, 0.5f}, {500, 60}, {0, 0}};
    def.track = {ui::SpriteShape::Circle, Rgba8(0, 0, 0, 100), true};
    def.fill = {ui::SpriteShape::Circle, Rgba8(76, 175, 80), true};
    def.fillInset = 6;
    def.method = ui::FillMethod::Horizontal;
    def.origin = ui::FillOrigin::Right;
    def.amount = 0.25f;
    const GaugeParts parts = kit.Gauge(canvas, "Gauge", def);

    EXPECT_EQ(ImageOn(parts.root)->color(), Rgba8(0, 0, 0, 100));
    EXPECT_EQ(Children(*parts.root), Names{"Fill"});
    EXPECT_EQ(parts.fill, ImageOn(Child(*parts.root, "Fill")));
    // The inset of 6 applies to each side, giving 500 - 12 = 488 by 60 - 12 = 48. The rect stays
    // that size at an amount of 0.25, because the amount limits what is drawn and not the layout.
    EXPECT_TRUE(Near(ScreenRect(&parts.fill->gameObject()), Centred({624, 1344}, {488, 48})));
    // The fill's definition asks for slicing, but a gauge needs the Filled type for its amount to
    // work, so that type wins.
    EXPECT_EQ(parts.fill->type(), ui::ImageType::Filled);
    EXPECT_EQ(parts.fill->fillOrigin(), ui::FillOrigin::Right);
    EXPECT_EQ(parts.fill->fillAmount(), 0.25f);
    EXPECT_FALSE(parts.fill->raycastTarget);
}

TEST_F(Kit, AWorldPanelFloatsOverItsObject) {
    GameObject* eye = world.CreateObject("Main Camera");
    eye->SetTag("MainCamera");
    eye->AddComponent<engine::render::Camera>()->SetPixelSize(1248, 2688);
    GameObject* animal = world.CreateObject("Animal");
    animal->transform().SetPosition({0, -2, 10});
    WorldPanelDef def;
    // Added to the animal's position of (0, -2, 10), this gives (0, 0, 10), which is straight
    // ahead of the camera.
    def.position = {0, 2, 0};
    def.size = {200, 100};
    // The pivot is the middle of the bottom edge, so the panel grows upwards from its point. The
    // offset lifts it by another 20, and the rect starts at (524, 1364).
    def.pivot = {0.5f, 0};
    def.offset = {0, 20};
    def.sortingOrder = 3;
    GameObject* panel = kit.WorldPanel(animal, "Bubble", def);

    EXPECT_EQ(panel->transform().parent(), &animal->transform());
    auto* bubble = panel->GetComponent<ui::Canvas>();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->renderMode, ui::RenderMode::WorldSpace);
    EXPECT_EQ(bubble->sortingOrder, 3);
    // Straight ahead of the camera: the pivot, at the bottom centre, lands on the screen's centre.
    EXPECT_TRUE(Near(ScreenRect(panel), Rect{624 - 100, 1344 + 20, 200, 100}));
}

TEST_F(Kit, AMenuStartsHiddenAndOnlyADefinedBackdropTakesThePressesBehindIt) {
    // An empty definition has no backdrop colour, so the menu gets no child and nothing of its own
    // to stop a press.
    GameObject* plain = kit.Menu("Plain", &canvas->transform(), {});
    EXPECT_FALSE(plain->activeSelf());
    EXPECT_TRUE(Children(*plain).empty());

    GameObject* washed = kit.Menu("Washed", &canvas->transform(), MenuDef{Rgba8(0, 0, 0, 150)});
    ASSERT_EQ(Children(*washed), Names{"Backdrop"});
    ui::Image* backdrop = ImageOn(Child(*washed, "Backdrop"));
    EXPECT_EQ(backdrop->color(), Rgba8(0, 0, 0, 150));
    // Menus start inactive, so this one has to be switched on before its backdrop can be hit.
    washed->SetActive(true);
    EXPECT_TRUE(Near(ScreenRect(Child(*washed, "Backdrop")), Rect{0, 0, 1248, 2688}));
    // A point near the corner is hit as well, since the backdrop covers the whole screen and not
    // just its middle.
    EXPECT_EQ(kit.system.Raycast({5, 5}), backdrop);
}

}  // namespace
