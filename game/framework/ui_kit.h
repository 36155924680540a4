#pragma once
// The one way the game builds its screens: nodes placed by anchor, pictures from the UI's vector
// sprites, labels, pill and round buttons, cards and menus, in the meadow palette.
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace Tarvek::ui_kit {

using engine::GameObject;
using engine::render::Color;
using engine::render::Rgba8;
namespace ui = engine::ui;

// The meadow palette.
inline constexpr Color kMeadow = Rgba8(104, 190, 74);
inline constexpr Color kDeepGreen = Rgba8(38, 110, 44);
inline constexpr Color kCream = Rgba8(255, 248, 229);
inline constexpr Color kSunny = Rgba8(255, 183, 38);
inline constexpr Color kSunnyRim = Rgba8(214, 128, 16);
inline constexpr Color kLeaf = Rgba8(76, 175, 80);
inline constexpr Color kLeafRim = Rgba8(46, 125, 50);
inline constexpr Color kInk = Rgba8(62, 48, 36);
inline constexpr Color kShade = Rgba8(0, 0, 0, 150);
inline constexpr Color kShadow = Rgba8(0, 0, 0, 90);
inline constexpr Color kWhite = Rgba8(255, 255, 255);

struct UiKit {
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

}  // namespace Tarvek::ui_kit
