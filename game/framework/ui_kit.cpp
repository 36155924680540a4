/*
 * Builds widgets as trees of UI objects from definition structs. Objects come from Node, get their
 * rect from Place or a stretch, and their sprite from AddImage; larger widgets are composed from
 * smaller ones, as Counter is from Panel, Picture and Label. Creation order matters throughout,
 * because a later sibling is drawn over an earlier one and a child over its parent.
 */
#include "game/framework/ui_kit.h"

#include <string>

namespace Tarvek::ui_kit {
namespace {

// Fills the parent, `grow` larger, its centre moved by `offset`.
void Around(GameObject* at, glm::vec2 grow, glm::vec2 offset) {
    // With the anchors on the parent's corners, the size delta is added to the parent's own size.
    // The default shadow, grow 40 and offset -20 in y, reaches 20 past the left and right edges,
    // stays level with the top and shows 40 below the bottom.
    ui::RectTransform& rect = ui::RectTransformOf(*at);
    rect.SetAnchors({0, 0}, {1, 1});
    rect.SetPivot({0.5f, 0.5f});
    rect.SetSizeDelta(grow);
    rect.SetAnchoredPosition(offset);
}

NodeLayout Moved(NodeLayout layout, glm::vec2 by) {
    layout.offset += by;
    return layout;
}

}  // namespace

GameObject* UiKit::ScreenCanvas(const char* name, int sortingOrder) {
    GameObject* node = Node(name, nullptr);
    node->AddComponent<ui::Canvas>()->sortingOrder = sortingOrder;
    return node;
}

void UiKit::Place(GameObject* at, const NodeLayout& layout) {
    ui::RectTransform& rect = ui::RectTransformOf(*at);
    // Both anchors on one point make the size delta the whole size, whatever the parent measures;
    // the centred pivot makes the offset move the centre.
    rect.SetAnchors(layout.anchor, layout.anchor);
    rect.SetPivot({0.5f, 0.5f});
    rect.SetSizeDelta(layout.size);
    rect.SetAnchoredPosition(layout.offset);
}

ui::Image* UiKit::AddImage(GameObject* at, const ImageDef& def, bool raycastTarget) {
    auto* image = at->AddComponent<ui::Image>();
    image->SetSprite(system.sprite(def.sprite));
    if (def.sliced) image->SetType(ui::ImageType::Sliced);
    image->SetColor(def.color);
    image->raycastTarget = raycastTarget;
    return image;
}

ui::Image* UiKit::Picture(GameObject* parent, const char* name, const PictureDef& def) {
    GameObject* node = Node(name, &parent->transform());
    Place(node, def.layout);
    ui::Image* image = AddImage(node, def.image, false);
    // Children are placed against this picture's rect, not the outer parent's, and each may nest
    // further; an empty list ends the recursion.
    for (const NamedPicture& child : def.children) Picture(node, child.name.c_str(), child.picture);
    return image;
}

ui::Text* UiKit::Words(GameObject* parent, const char* name, const TextDef& def) {
    GameObject* node = Node(name, &parent->transform());
    ui::RectTransformOf(*node).Stretch();
    auto* label = node->AddComponent<ui::Text>();
    label->SetText(def.text);
    label->SetFontSize(def.fontSize);
    label->SetAlignment(ui::TextAnchor::MiddleCenter);
    label->SetColor(def.color);
    // The smallest size allowed: a font size of 40 shrinks no further than 20.
    label->SetBestFit(true, def.fontSize * kBestFitFloor);
    if (def.outline && def.outline->width > 0) label->SetOutline(def.outline->color, def.outline->width);
    return label;
}

ui::Text* UiKit::Label(GameObject* parent, const char* name, const LabelDef& def) {
    GameObject* node = Node(name, &parent->transform());
    Place(node, def.layout);
    return Words(node, "Text", def.text);
}

GameObject* UiKit::Panel(GameObject* parent, const char* name, const PanelDef& def) {
    if (def.rim) {
        // Made before the panel and beside it, so that it lies underneath; as a child it would be
        // drawn over a face that sits on the panel itself. Being a sibling, it does not move or
        // hide with the returned node.
        GameObject* rim = Node((std::string(name) + "Rim").c_str(), &parent->transform());
        Place(rim, Moved(def.layout, {0, -def.rim->drop}));
        AddImage(rim, {def.face.sprite, def.rim->color, def.face.sliced}, false);
    }
    GameObject* node = Node(name, &parent->transform());
    Place(node, def.layout);
    if (!def.shadow && !def.frame) {
        AddImage(node, def.face, def.raycastTarget);
        return node;
    }
    // From here the panel's own node stays without an image: its picture would be drawn before its
    // children, and the shadow would cover it.
    if (def.shadow) {
        GameObject* shadow = Node("Shadow", &node->transform());
        Around(shadow, def.shadow->grow, def.shadow->offset);
        AddImage(shadow, {ui::SpriteShape::SoftShadow, def.shadow->color, true}, false);
    }
    GameObject* face = Node("Face", &node->transform());
    ui::RectTransformOf(*face).Stretch();
    AddImage(face, def.face, def.raycastTarget);
    if (def.frame) {
        GameObject* frame = Node("Frame", &node->transform());
        ui::RectTransformOf(*frame).Stretch(glm::vec4(def.frame->inset));
        AddImage(frame, {ui::SpriteShape::RoundedFrame, def.frame->color, true}, false);
    }
    return node;
}

ui::Button* UiKit::Button(GameObject* parent, const char* name, const ButtonDef& def) {
    if (def.shadow) {
        GameObject* shadow = Node("Shadow", &parent->transform());
        // The button keeps its face on its own node, so the shadow is a sibling made first, and
        // its size is computed from the button's: 100 wide with a grow of 40 gives 140.
        Place(shadow, {def.layout.anchor, def.layout.size + def.shadow->grow, def.layout.offset + def.shadow->offset});
        AddImage(shadow, {ui::SpriteShape::SoftShadow, def.shadow->color, true}, false);
    }
    if (def.rim) {
        GameObject* rim = Node("Rim", &parent->transform());
        Place(rim, Moved(def.layout, {0, -def.rim->drop}));
        AddImage(rim, {def.face.sprite, def.rim->color, def.face.sliced}, false);
    }
    GameObject* node = Node(name, &parent->transform());
    Place(node, def.layout);
    AddImage(node, def.face, true);
    auto* button = node->AddComponent<ui::Button>();
    button->colors.pressedColor = def.pressedColor;

    if (def.label) {
        GameObject* content = Node("Content", &node->transform());
        ui::RectTransformOf(*content).Stretch({def.contentInset, 0, def.contentInset, 0});
        if (def.icon) {
            // At the row's left, the label centred in what is left of it.
            GameObject* picture = Node("Icon", &content->transform());
            ui::RectTransform& rect = ui::RectTransformOf(*picture);
            rect.SetAnchors({0, 0.5f}, {0, 0.5f});
            rect.SetPivot({0, 0.5f});
            rect.SetSizeDelta(glm::vec2(def.icon->size));
            picture->transform().SetLocalEulerAngles({0, 0, def.icon->turn});
            AddImage(picture, {def.icon->sprite, def.icon->color, false}, false);
        }
        Words(content, "Label", *def.label);
    } else if (def.icon) {
        GameObject* picture = Node("Icon", &node->transform());
        Place(picture, {{0.5f, 0.5f}, glm::vec2(def.icon->size), {0, 0}});
        picture->transform().SetLocalEulerAngles({0, 0, def.icon->turn});
        AddImage(picture, {def.icon->sprite, def.icon->color, false}, false);
    }
    return button;
}

CounterParts UiKit::Counter(GameObject* parent, const char* name, const CounterDef& def) {
    CounterParts parts;
    parts.root = Panel(parent, name, def.panel);
    // The pictures are anchored to the whole panel and made before the number, which is drawn over
    // them where they overlap.
    for (const NamedPicture& picture : def.icon) Picture(parts.root, picture.name.c_str(), picture.picture);
    parts.number = Label(parts.root, "Number", def.number);
    return parts;
}

GaugeParts UiKit::Gauge(GameObject* parent, const char* name, const GaugeDef& def) {
    GaugeParts parts;
    parts.root = Node(name, &parent->transform());
    Place(parts.root, def.layout);
    AddImage(parts.root, def.track, false);
    GameObject* fill = Node("Fill", &parts.root->transform());
    ui::RectTransformOf(*fill).Stretch(glm::vec4(def.fillInset));
    parts.fill = AddImage(fill, def.fill, false);
    // Replaces the Sliced type AddImage may have set, so it must come after that call; the fill
    // definition's sliced flag has no lasting effect.
    parts.fill->SetType(ui::ImageType::Filled);
    parts.fill->SetFillMethod(def.method);
    parts.fill->SetFillOrigin(def.origin);
    parts.fill->SetFillClockwise(def.clockwise);
    parts.fill->SetFillAmount(def.amount);
    return parts;
}

GameObject* UiKit::WorldPanel(GameObject* over, const char* name, const WorldPanelDef& def) {
    GameObject* node = Node(name, &over->transform());
    node->transform().SetLocalPosition(def.position);
    auto* canvas = node->AddComponent<ui::Canvas>();
    canvas->renderMode = ui::RenderMode::WorldSpace;
    canvas->referenceDistance = def.referenceDistance;
    canvas->sortingOrder = def.sortingOrder;
    ui::RectTransform& rect = ui::RectTransformOf(*node);
    rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    // Place would force a centred pivot. The default pivot {0.5, 0} stands the middle of the
    // rect's bottom edge on the point, so a 200 by 100 panel rises 100 above it.
    rect.SetPivot(def.pivot);
    rect.SetSizeDelta(def.size);
    rect.SetAnchoredPosition(def.offset);
    return node;
}

GameObject* UiKit::Menu(const char* name, engine::Transform* canvas, const MenuDef& def) {
    GameObject* menu = Node(name, canvas);
    // Hidden before its menu component exists: showing the win menu is what starts the next play.
    menu->SetActive(false);
    ui::RectTransformOf(*menu).Stretch();
    if (def.backdrop) {
        // Made before the caller can add anything to the menu, so the wash lies under the widgets
        // and takes the presses that miss them. Without a colour there is no backdrop object at
        // all.
        GameObject* backdrop = Node("Backdrop", &menu->transform());
        ui::RectTransformOf(*backdrop).Stretch();
        AddImage(backdrop, {ui::SpriteShape::White, *def.backdrop, false}, true);
    }
    return menu;
}

}  // namespace Tarvek::ui_kit
