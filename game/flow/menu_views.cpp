#include "game/flow/menu_views.h"

#include "engine/ui/ui.h"

namespace Tarvek {

namespace {

using engine::GameObject;
using engine::render::Color;
using engine::render::Rgba8;
namespace ui = engine::ui;

// The meadow palette.
constexpr Color kMeadow = Rgba8(104, 190, 74);
constexpr Color kDeepGreen = Rgba8(38, 110, 44);
constexpr Color kCream = Rgba8(255, 248, 229);
constexpr Color kSunny = Rgba8(255, 183, 38);
constexpr Color kSunnyRim = Rgba8(214, 128, 16);
constexpr Color kLeaf = Rgba8(76, 175, 80);
constexpr Color kLeafRim = Rgba8(46, 125, 50);
constexpr Color kInk = Rgba8(62, 48, 36);
constexpr Color kShade = Rgba8(0, 0, 0, 150);
constexpr Color kShadow = Rgba8(0, 0, 0, 90);
constexpr Color kWhite = Rgba8(255, 255, 255);

struct Builder {
    engine::World& w;
    ui::UISystem& system;

    GameObject* Node(const char* name, engine::Transform* parent) { return ui::CreateUIObject(w, name, parent); }

    ui::Image* Picture(GameObject* at, ui::SpriteShape shape, const Color& color, bool sliced) {
        auto* image = at->AddComponent<ui::Image>();
        image->SetSprite(system.sprite(shape));
        if (sliced) image->SetType(ui::ImageType::Sliced);
        image->SetColor(color);
        return image;
    }

    // A rect of `size` centred on `offset` from the anchor point.
    static void Place(GameObject* at, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset = {0, 0}) {
        ui::RectTransform& rect = ui::RectTransformOf(*at);
        rect.SetAnchors(anchor, anchor);
        rect.SetPivot({0.5f, 0.5f});
        rect.SetSizeDelta(size);
        rect.SetAnchoredPosition(offset);
    }

    ui::Text* Label(GameObject* parent, const char* name, const char* text, float size, const Color& color,
                    const Color& outline, float outlineWidth) {
        GameObject* node = Node(name, &parent->transform());
        ui::RectTransformOf(*node).Stretch();
        auto* label = node->AddComponent<ui::Text>();
        label->SetText(text);
        label->SetFontSize(size);
        label->SetAlignment(ui::TextAnchor::MiddleCenter);
        label->SetColor(color);
        label->SetBestFit(true, size * 0.5f);
        if (outlineWidth > 0) label->SetOutline(outline, outlineWidth);
        return label;
    }

    // A full-screen wash behind a menu; it takes the presses that miss the buttons.
    void Backdrop(GameObject* menu, const Color& color) {
        GameObject* node = Node("Backdrop", &menu->transform());
        ui::RectTransformOf(*node).Stretch();
        Picture(node, ui::SpriteShape::White, color, false);
    }

    // A pill with a darker rim below it, a soft shadow, and its label (and icon) on top.
    ui::Button* PillButton(GameObject* parent, const char* name, const char* text, glm::vec2 anchor, glm::vec2 size,
                           glm::vec2 offset, const Color& face, const Color& rim, ui::SpriteShape icon, bool withIcon) {
        GameObject* shadow = Node("Shadow", &parent->transform());
        Place(shadow, anchor, size + glm::vec2(40, 40), offset + glm::vec2(0, -22));
        Picture(shadow, ui::SpriteShape::SoftShadow, kShadow, true)->raycastTarget = false;
        GameObject* base = Node("Rim", &parent->transform());
        Place(base, anchor, size, offset + glm::vec2(0, -14));
        Picture(base, ui::SpriteShape::Circle, rim, true)->raycastTarget = false;

        GameObject* node = Node(name, &parent->transform());
        Place(node, anchor, size, offset);
        Picture(node, ui::SpriteShape::Circle, face, true);
        auto* button = node->AddComponent<ui::Button>();
        button->colors.pressedColor = Rgba8(215, 215, 215);

        GameObject* content = Node("Content", &node->transform());
        ui::RectTransformOf(*content).Stretch({size.y * 0.35f, 0, size.y * 0.35f, 0});
        if (withIcon) {
            GameObject* picture = Node("Icon", &content->transform());
            ui::RectTransform& rect = ui::RectTransformOf(*picture);
            rect.SetAnchors({0, 0.5f}, {0, 0.5f});
            rect.SetPivot({0, 0.5f});
            rect.SetSizeDelta(glm::vec2(size.y * 0.5f));
            Picture(picture, icon, kWhite, false)->raycastTarget = false;
        }
        Label(content, "Label", text, size.y * 0.46f, kWhite, rim, 6);
        return button;
    }

    // A round button with an icon alone.
    ui::Button* RoundButton(GameObject* parent, const char* name, glm::vec2 anchor, float diameter, glm::vec2 offset,
                            const Color& face, const Color& rim, ui::SpriteShape icon, const Color& iconColor,
                            float iconTurn) {
        GameObject* base = Node("Rim", &parent->transform());
        Place(base, anchor, glm::vec2(diameter), offset + glm::vec2(0, -10));
        Picture(base, ui::SpriteShape::Circle, rim, false)->raycastTarget = false;
        GameObject* node = Node(name, &parent->transform());
        Place(node, anchor, glm::vec2(diameter), offset);
        Picture(node, ui::SpriteShape::Circle, face, false);
        auto* button = node->AddComponent<ui::Button>();
        GameObject* picture = Node("Icon", &node->transform());
        Place(picture, {0.5f, 0.5f}, glm::vec2(diameter * 0.55f));
        picture->transform().SetLocalEulerAngles({0, 0, iconTurn});
        Picture(picture, icon, iconColor, false)->raycastTarget = false;
        return button;
    }

    // The cream card in the middle of the lose and win menus: its root is the popup that springs in.
    GameObject* Card(GameObject* menu, glm::vec2 size) {
        GameObject* card = Node("Card", &menu->transform());
        Place(card, {0.5f, 0.5f}, size);
        GameObject* shadow = Node("Shadow", &card->transform());
        ui::RectTransformOf(*shadow).Stretch({-36, -56, -36, -20});
        Picture(shadow, ui::SpriteShape::SoftShadow, kShadow, true)->raycastTarget = false;
        GameObject* face = Node("Face", &card->transform());
        ui::RectTransformOf(*face).Stretch();
        Picture(face, ui::SpriteShape::RoundedRect, kCream, true);
        GameObject* frame = Node("Frame", &card->transform());
        ui::RectTransformOf(*frame).Stretch({14, 14, 14, 14});
        Picture(frame, ui::SpriteShape::RoundedFrame, Rgba8(235, 222, 190), true)->raycastTarget = false;
        return card;
    }

    GameObject* Menu(const char* name, engine::Transform* canvas) {
        GameObject* menu = Node(name, canvas);
        // Hidden before its menu component exists: showing the win menu is what starts the next play.
        menu->SetActive(false);
        ui::RectTransformOf(*menu).Stretch();
        return menu;
    }
};

MenuHome* BuildHome(Builder& b, engine::Transform* canvas) {
    GameObject* menu = b.Menu("MenuHome", canvas);
    b.Backdrop(menu, Color(kMeadow.r, kMeadow.g, kMeadow.b, 0.94f));
    GameObject* title = b.Node("Title", &menu->transform());
    Builder::Place(title, {0.5f, 0.7f}, {1100, 320});
    b.Label(title, "Text", "GRAZE", 260, kWhite, kDeepGreen, 14);
    GameObject* tagline = b.Node("Tagline", &menu->transform());
    Builder::Place(tagline, {0.5f, 0.7f}, {1000, 120}, {0, -230});
    b.Label(tagline, "Text", "Mow the fields, grow the herd!", 64, kCream, kDeepGreen, 4);

    auto* home = menu->AddComponent<MenuHome>();
    home->bPlay = b.PillButton(menu, "ButtonPlay", "PLAY", {0.5f, 0.36f}, {700, 230}, {0, 0}, kSunny, kSunnyRim,
                               ui::SpriteShape::Play, true);
    home->bSetting = b.RoundButton(menu, "ButtonSetting", {1, 1}, 170, {-130, -190}, kLeaf, kLeafRim,
                                   ui::SpriteShape::Gear, kWhite, 0);
    return home;
}

// A pill at the top of the screen: a little cow's face and the herd's size.
UIBabiesNumber* BuildHerdCounter(Builder& b, GameObject* menu) {
    // A rim below it, as the round buttons have.
    GameObject* rim = b.Node("HerdCounterRim", &menu->transform());
    Builder::Place(rim, {0.5f, 1}, {400, 140}, {0, -200});
    b.Picture(rim, ui::SpriteShape::Circle, Rgba8(190, 190, 190), true)->raycastTarget = false;
    GameObject* pill = b.Node("HerdCounter", &menu->transform());
    Builder::Place(pill, {0.5f, 1}, {400, 140}, {0, -190});
    b.Picture(pill, ui::SpriteShape::Circle, Rgba8(255, 255, 255, 235), true)->raycastTarget = false;
    GameObject* face = b.Node("Face", &pill->transform());
    Builder::Place(face, {0, 0.5f}, {104, 104}, {74, 0});
    b.Picture(face, ui::SpriteShape::Circle, kInk, false)->raycastTarget = false;
    GameObject* head = b.Node("Head", &face->transform());
    Builder::Place(head, {0.5f, 0.5f}, {88, 88});
    b.Picture(head, ui::SpriteShape::Circle, kWhite, false)->raycastTarget = false;
    GameObject* spot = b.Node("Spot", &head->transform());
    Builder::Place(spot, {0.5f, 0.5f}, {36, 32}, {-18, 20});
    b.Picture(spot, ui::SpriteShape::Circle, kInk, true)->raycastTarget = false;
    GameObject* nose = b.Node("Nose", &head->transform());
    Builder::Place(nose, {0.5f, 0.5f}, {62, 32}, {0, -22});
    b.Picture(nose, ui::SpriteShape::Circle, Rgba8(244, 163, 176), true)->raycastTarget = false;
    GameObject* number = b.Node("Number", &pill->transform());
    Builder::Place(number, {0.5f, 0.5f}, {230, 120}, {62, 0});
    ui::Text* label = b.Label(number, "Text", "0", 96, kDeepGreen, kWhite, 0);
    auto* counter = pill->AddComponent<UIBabiesNumber>();
    counter->textNumber = label;
    return counter;
}

MenuGame* BuildInGame(Builder& b, engine::Transform* canvas, UIBabiesNumber** babies) {
    // No backdrop: the field stays playable around the back button.
    GameObject* menu = b.Menu("MenuGame", canvas);
    auto* inGame = menu->AddComponent<MenuGame>();
    inGame->bBack = b.RoundButton(menu, "ButtonBack", {0, 1}, 150, {120, -190}, Rgba8(255, 255, 255, 235),
                                  Rgba8(190, 190, 190), ui::SpriteShape::Arrow, kDeepGreen, 180);
    *babies = BuildHerdCounter(b, menu);
    return inGame;
}

MenuLose* BuildLose(Builder& b, engine::Transform* canvas) {
    GameObject* menu = b.Menu("MenuLose", canvas);
    b.Backdrop(menu, kShade);
    GameObject* card = b.Card(menu, {980, 1080});
    GameObject* heading = b.Node("Heading", &card->transform());
    Builder::Place(heading, {0.5f, 1}, {860, 200}, {0, -170});
    b.Label(heading, "Text", "OH NO!", 150, Rgba8(229, 57, 53), Rgba8(255, 255, 255), 8);
    GameObject* heart = b.Node("Heart", &card->transform());
    Builder::Place(heart, {0.5f, 0.5f}, {240, 240}, {0, 60});
    b.Picture(heart, ui::SpriteShape::Heart, Rgba8(239, 83, 80), false)->raycastTarget = false;
    GameObject* body = b.Node("Body", &card->transform());
    Builder::Place(body, {0.5f, 0.5f}, {840, 160}, {0, -150});
    b.Label(body, "Text", "The herd is tired.\nGive it another go!", 56, kInk, kInk, 0);

    auto* lose = menu->AddComponent<MenuLose>();
    lose->popup = card;
    lose->bRetry = b.PillButton(card, "ButtonRetry", "RETRY", {0.5f, 0}, {620, 200}, {0, 150}, kLeaf, kLeafRim,
                                ui::SpriteShape::Play, true);
    return lose;
}

MenuWin* BuildWin(Builder& b, engine::Transform* canvas) {
    GameObject* menu = b.Menu("MenuWin", canvas);
    b.Backdrop(menu, kShade);
    GameObject* card = b.Card(menu, {980, 1080});
    GameObject* star = b.Node("Star", &card->transform());
    Builder::Place(star, {0.5f, 1}, {300, 300}, {0, -40});
    b.Picture(star, ui::SpriteShape::Star, kSunny, false)->raycastTarget = false;
    GameObject* heading = b.Node("Heading", &card->transform());
    Builder::Place(heading, {0.5f, 0.5f}, {880, 200}, {0, 80});
    b.Label(heading, "Text", "FIELD COMPLETE!", 110, kDeepGreen, kWhite, 8);
    GameObject* body = b.Node("Body", &card->transform());
    Builder::Place(body, {0.5f, 0.5f}, {840, 120}, {0, -90});
    b.Label(body, "Text", "Tougher grass ahead.", 56, kInk, kInk, 0);

    auto* win = menu->AddComponent<MenuWin>();
    win->popup = card;
    win->bNext = b.PillButton(card, "ButtonNext", "NEXT", {0.5f, 0}, {620, 200}, {0, 150}, kSunny, kSunnyRim,
                              ui::SpriteShape::Arrow, true);
    return win;
}

}  // namespace

MenuViews BuildMenus(engine::World& world) {
    Builder b{world, ui::UISystem::Of(world)};
    MenuViews views;
    views.canvas = ui::CreateUIObject(world, "MenuCanvas");
    auto* canvas = views.canvas->AddComponent<ui::Canvas>();
    canvas->sortingOrder = kMenuCanvasSortingOrder;
    engine::Transform* root = &views.canvas->transform();
    views.home = BuildHome(b, root);
    views.game = BuildInGame(b, root, &views.babies);
    views.lose = BuildLose(b, root);
    views.win = BuildWin(b, root);

    GameObject* banner = b.Node("FieldBanner", root);
    Builder::Place(banner, {0.5f, 0.7f}, {1000, 240});
    ui::Text* words = b.Label(banner, "Text", "FIELD 2!", 170, kSunny, kDeepGreen, 12);
    views.fieldBanner = views.canvas->AddComponent<FieldBanner>();
    views.fieldBanner->banner = banner;
    views.fieldBanner->label = words;
    return views;
}

}  // namespace Tarvek
