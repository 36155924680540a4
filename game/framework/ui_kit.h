#pragma once
// The one way the game builds its screens. Every widget is made from a plain definition struct with
// defaults (where it sits, its sprites, colours, words and their outline); the screens' layouts fill
// them from assets/ui/, so the kit knows no screen and holds no screen's numbers.
//
// Index: definitions · building (nodes, pictures, labels, panels, buttons, counters, gauges, world
// panels, menus).
//
// How a widget's parts are laid out, in the order they are drawn:
//   panel    [<name>Rim] <name>, its face on itself; with a shadow or a frame the face moves to a
//            child so the shadow can lie under it: <name> > Shadow, Face, Frame
//   button   [Shadow] [Rim] <name> (the face, the Button) > with a label: Content > [Icon] Label;
//            an icon alone: Icon, centred
//   label    <name> > Text, the words filling the rect
//   counter  a panel > its icon's pictures, Number > Text
//   gauge    <name> (the track) > Fill, a filled image
#include <glm/glm.hpp>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace Tarvek::ui_kit {

using engine::GameObject;
using engine::render::Color;
using engine::render::Rgba8;
namespace ui = engine::ui;

// ---------------------------------------------------------------- definitions

// A rect of `size` whose centre sits `offset` from the anchor point, a fraction of the parent's rect.
struct NodeLayout {
    glm::vec2 anchor{0.5f, 0.5f};
    glm::vec2 size{100, 100};
    glm::vec2 offset{0, 0};
};

// A picture from the UI's vector sprites; sliced keeps its corners round however it is stretched.
struct ImageDef {
    ui::SpriteShape sprite = ui::SpriteShape::White;
    Color color = engine::render::colors::white;
    bool sliced = false;
};

// A placed picture, with pictures drawn over it in its own rect: a small drawing made of shapes.
struct NamedPicture;
struct PictureDef {
    NodeLayout layout;
    ImageDef image;
    std::vector<NamedPicture> children;
};
struct NamedPicture {
    std::string name;
    PictureDef picture;
};

struct OutlineDef {
    Color color = engine::render::colors::black;
    float width = 1;
};

// Words filling the rect they are given, centred, shrinking to fit down to kBestFitFloor of their size.
struct TextDef {
    std::string text;
    float fontSize = 40;
    Color color = engine::render::colors::white;
    std::optional<OutlineDef> outline;
};
inline constexpr float kBestFitFloor = 0.5f;

// Words in a rect of their own.
struct LabelDef {
    NodeLayout layout;
    TextDef text;
};

// A darker copy of a face, `drop` below it: the face reads as raised.
struct RimDef {
    Color color = Rgba8(190, 190, 190);
    float drop = 10;
};

// A soft shadow under a widget, `grow` larger than it and its centre moved by `offset`.
struct ShadowDef {
    Color color = Rgba8(0, 0, 0, 90);
    glm::vec2 grow{40, 40};
    glm::vec2 offset{0, -20};
};

// A rounded rim drawn just inside a panel's edge.
struct FrameDef {
    Color color = engine::render::colors::white;
    float inset = 14;
};

struct PanelDef {
    NodeLayout layout;
    ImageDef face;
    bool raycastTarget = true;  // whether the panel takes the presses that land on it
    std::optional<RimDef> rim;
    std::optional<ShadowDef> shadow;
    std::optional<FrameDef> frame;
};

struct IconDef {
    ui::SpriteShape sprite = ui::SpriteShape::Play;
    Color color = engine::render::colors::white;
    float size = 50;  // square
    float turn = 0;   // degrees, counter-clockwise
};

struct ButtonDef {
    NodeLayout layout;
    ImageDef face{ui::SpriteShape::Circle, engine::render::colors::white, true};
    std::optional<RimDef> rim;
    std::optional<ShadowDef> shadow;
    Color pressedColor = ui::ColorBlock{}.pressedColor;
    std::optional<IconDef> icon;
    std::optional<TextDef> label;
    float contentInset = 0;  // with a label: the margin on each side of the icon-and-label row
};

// A panel showing a number beside an icon drawn from pictures.
struct CounterDef {
    PanelDef panel;
    std::vector<NamedPicture> icon;
    LabelDef number;
};

// A track with a filled image over it: a bar or a ring that shows a fraction.
struct GaugeDef {
    NodeLayout layout;
    ImageDef track;
    ImageDef fill;
    float fillInset = 0;  // the fill's margin inside the track
    ui::FillMethod method = ui::FillMethod::Horizontal;
    ui::FillOrigin origin = ui::FillOrigin::Left;
    bool clockwise = true;
    float amount = 1;
};

// A canvas floating over a 3D object, at `position` in the object's space; `pivot` of its rect lands
// on that point, moved by `offset` canvas units.
struct WorldPanelDef {
    glm::vec3 position{0, 2, 0};
    glm::vec2 size{200, 100};
    glm::vec2 pivot{0.5f, 0};
    glm::vec2 offset{0, 0};
    float referenceDistance = 0;  // set: farther panels shrink
    int sortingOrder = 0;
};

// A full-screen menu, hidden until its component shows it.
struct MenuDef {
    std::optional<Color> backdrop;  // a wash behind the menu that takes the presses missing its buttons
};

// What a counter and a gauge are made of, for the components that drive them.
struct CounterParts {
    GameObject* root = nullptr;
    ui::Text* number = nullptr;
};
struct GaugeParts {
    GameObject* root = nullptr;
    ui::Image* fill = nullptr;
};

// ---------------------------------------------------------------- building

struct UiKit {
    engine::World& w;
    ui::UISystem& system;

    static UiKit Of(engine::World& world) { return {world, ui::UISystem::Of(world)}; }

    // A bare node; at the root of the active scene without a parent.
    GameObject* Node(const char* name, engine::Transform* parent) { return ui::CreateUIObject(w, name, parent); }
    // A screen canvas at the root of the active scene, drawn in `sortingOrder`.
    GameObject* ScreenCanvas(const char* name, int sortingOrder);

    static void Place(GameObject* at, const NodeLayout& layout);
    // The picture on an object that has none.
    ui::Image* AddImage(GameObject* at, const ImageDef& def, bool raycastTarget);

    // A picture, and the pictures drawn over it; pictures never take a press.
    ui::Image* Picture(GameObject* parent, const char* name, const PictureDef& def);
    // Words filling `parent`, on a child named `name`.
    ui::Text* Words(GameObject* parent, const char* name, const TextDef& def);
    // Words in a placed rect; the Text sits on its child "Text".
    ui::Text* Label(GameObject* parent, const char* name, const LabelDef& def);
    GameObject* Panel(GameObject* parent, const char* name, const PanelDef& def);
    ui::Button* Button(GameObject* parent, const char* name, const ButtonDef& def);
    CounterParts Counter(GameObject* parent, const char* name, const CounterDef& def);
    GaugeParts Gauge(GameObject* parent, const char* name, const GaugeDef& def);
    // A world canvas under `over`; widgets go under the returned object.
    GameObject* WorldPanel(GameObject* over, const char* name, const WorldPanelDef& def);
    // A stretched, hidden menu under `canvas`, with its backdrop.
    GameObject* Menu(const char* name, engine::Transform* canvas, const MenuDef& def);
};

}  // namespace Tarvek::ui_kit
