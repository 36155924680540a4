#pragma once
// The screens' layouts, read from assets/ui/*.json at start-up: where every widget sits, its sprites,
// colours, words and outline, as the UI kit's definitions. The loader is as strict as the tuning's:
// a missing file, a missing or unknown key, or a value of the wrong kind stops the start with a
// message naming the file, the key as a JSON path and what was expected.
//
//   menus.json     home, game, lose, win: each menu's backdrop, labels, pictures, card and buttons
//   hud.json       herdCounter, fieldBanner, animalPanel, spellButton
//   joystick.json  base, knob
//   station.json   the upgrade station: arrows, the slot's card and its parts, the button's
//                  faces, the character panel
//   buildings.json signPlate, signIcon, stationTitle, spellTitle, incubatorTitle, leave
//   widgets.json   starCounter, pointer, the unlock card (card, cardTitle, cardFrame, animals,
//                  cardName, cardButton)
//   spell.json     the spell building: the spell's card, its frame and icon, the progress, the
//                  press-and-hold button and its two words
//
// The keys a widget takes (every key is required; null marks a part left out):
//   layout   anchor [x, y] (fractions of the parent, 0 to 1), size [w, h] (0 or more), offset [x, y]
//   colour   "#RRGGBB" or "#RRGGBBAA"
//   sprite   one of the UI's vector sprites by name: "Circle", "RoundedRect", "Play"...
//   text     text, fontSize, color, outline ({color, width} or null)
//   label    layout + text
//   picture  layout + sprite, color, sliced, children ([{name, ...picture}])
//   panel    layout + face ({sprite, color, sliced}), raycastTarget, rim ({color, drop} or null),
//            shadow ({color, grow, offset} or null), frame ({color, inset} or null)
//   button   layout + face, rim, shadow, pressedColor, icon ({sprite, color, size, turn} or null),
//            label (text or null), contentInset
//   counter  panel + icon ([{name, ...picture}]), number (label)
//   gauge    layout + track (image), fill (image), fillInset
//   world panel  position [x, y, z] (the object's space), size, pivot, offset, referenceDistance
//   menu     backdrop (colour or null) and the menu's own widgets
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "game/framework/ui_kit.h"

namespace Tarvek::content {

struct HomeMenuLayout {
    ui_kit::MenuDef menu;
    ui_kit::LabelDef title;
    ui_kit::LabelDef tagline;
    ui_kit::ButtonDef play;
    ui_kit::ButtonDef setting;
};

struct InGameMenuLayout {
    ui_kit::MenuDef menu;
    ui_kit::ButtonDef back;
};

struct LoseMenuLayout {
    ui_kit::MenuDef menu;
    ui_kit::PanelDef card;
    ui_kit::LabelDef heading;
    ui_kit::PictureDef heart;
    ui_kit::LabelDef body;
    ui_kit::ButtonDef retry;
};

struct WinMenuLayout {
    ui_kit::MenuDef menu;
    ui_kit::PanelDef card;
    ui_kit::PictureDef star;
    ui_kit::LabelDef heading;
    ui_kit::LabelDef body;
    ui_kit::ButtonDef next;
};

struct MenusLayout {
    HomeMenuLayout home;
    InGameMenuLayout game;
    LoseMenuLayout lose;
    WinMenuLayout win;
};

// The panel floating over the ridden animal: the stomach gauge, the upgrade hint, and the thought
// bubble with the swatch of the grass the animal dreams of.
struct AnimalPanelLayout {
    ui_kit::WorldPanelDef panel;
    ui_kit::GaugeDef gauge;
    ui_kit::LabelDef hint;
    ui_kit::PictureDef bubble;  // laid out at its open size
    ui_kit::PictureDef dream;   // inside the bubble
};

// The spell button in the screen's corner: its face with the spell's icon, the cooldown sweeping
// over it and the rarity frame round it.
struct SpellButtonLayout {
    ui_kit::ButtonDef button;
    ui_kit::GaugeDef cooldown;  // swept round the button, laid out in the button's rect
    ui_kit::PictureDef rarity;  // in the button's rect
};

struct HudLayout {
    ui_kit::CounterDef herdCounter;
    ui_kit::LabelDef fieldBanner;
    AnimalPanelLayout animalPanel;
    SpellButtonLayout spellButton;
};

struct JoystickLayout {
    ui_kit::PictureDef base;  // the ring shown where the finger went down
    ui_kit::PictureDef knob;  // under the base, following the finger
};

// The upgrade station's screen: what the player sees beside the turning pedestals.
struct StationLayout {
    ui_kit::ButtonDef leftArrow;
    ui_kit::ButtonDef rightArrow;
    // The centred slot's card: its level, its step, the price button with the babies it costs, the
    // purchase flash, the evolution bar, the ride button and the padlock of an unlock-only species.
    ui_kit::PanelDef card;
    ui_kit::LabelDef level;
    ui_kit::LabelDef step;
    ui_kit::ButtonDef price;
    ui_kit::GaugeDef flash;
    ui_kit::GaugeDef evolution;
    ui_kit::ButtonDef ride;
    ui_kit::PictureDef padlock;  // its third child is the shackle, which falls away first
    // The price button's faces: buy, evolve, level up, too few babies.
    ui_kit::ImageDef buyFace, evolveFace, canUpFace, cannotUpFace;
    // The character panel: four buttons in a row, `statStep` apart, named by statNames.
    ui_kit::PanelDef statsPanel;
    ui_kit::ButtonDef statButton;
    float statStep = 0;
    ui_kit::LabelDef statName;
    std::array<std::string, 4> statNames;
};

// The town row: the sign on each building's path, and what shows while the player is inside.
struct BuildingsLayout {
    ui_kit::PanelDef signPlate;
    ui_kit::PictureDef signIcon;  // the padlock until the building opens
    ui_kit::LabelDef stationTitle;
    ui_kit::LabelDef spellTitle;
    ui_kit::LabelDef incubatorTitle;
    ui_kit::ButtonDef leave;
};

// The HUD's small widgets: the star counter, the pointer to a building that has just opened, and the
// card that announces a new species.
struct WidgetsLayout {
    ui_kit::CounterDef starCounter;
    // The pointer's marker; its offset is its margin from the screen's edge (x from the sides and
    // the bottom, y from the top, where the counters sit).
    ui_kit::PictureDef pointer;
    ui_kit::PanelDef card;
    ui_kit::LabelDef cardTitle;
    ui_kit::PictureDef cardFrame;  // behind the species' picture
    // One picture per species, in AnimalType order, drawn in the frame.
    std::vector<ui_kit::NamedPicture> animals;
    ui_kit::LabelDef cardName;
    ui_kit::ButtonDef cardButton;
};

// The spell building's card: the ridden species' spell in its rarity frame, the stars paid towards
// the next tier, and the button held to pour them.
struct SpellLayout {
    ui_kit::PanelDef card;
    ui_kit::LabelDef heading;  // the spell's name; its text stands until the spell is known
    // The spell display, at twice its resting size (it rests at half scale): the frame tinted by the
    // spell's rarity, with the disc behind the icon as its child.
    ui_kit::PictureDef rarity;
    ui_kit::PictureDef icon;
    ui_kit::PanelDef track;  // behind the progress
    ui_kit::PictureDef star;
    ui_kit::LabelDef fill;
    ui_kit::ButtonDef button;  // its label is the word of a tier to buy
    std::string maxWord;       // the button's word at the last tier
    ui_kit::LabelDef hint;
};

struct UiLayouts {
    MenusLayout menus;
    HudLayout hud;
    JoystickLayout joystick;
    StationLayout station;
    BuildingsLayout buildings;
    WidgetsLayout widgets;
    SpellLayout spell;
};

// The files under the assets folder, in the order they are read.
inline constexpr std::array<std::string_view, 7> kUiLayoutFiles = {
    "ui/menus.json",     "ui/hud.json",     "ui/joystick.json", "ui/station.json",
    "ui/buildings.json", "ui/widgets.json", "ui/spell.json"};

// Reads every layout file under `assetsRoot` into `out`. Returns "" on success; otherwise the first
// problem, e.g. `assets/ui/menus.json: home.play.size: expected two numbers of 0 or more, got "x"`,
// and `out` is left untouched.
std::string LoadUiLayouts(const std::string& assetsRoot, UiLayouts& out);

// One file's text, for callers that hold it already (`file` is only used in messages). `fileKind`
// is one of kUiLayoutFiles; the layouts that file describes are replaced, the rest kept.
std::string ParseUiLayoutFile(std::string_view fileKind, std::string_view text, std::string_view file, UiLayouts& out);

// LoadUiLayouts, then the result becomes the world's UiLayouts service, replacing an earlier one.
// On an error the world is left as it was.
std::string InstallUiLayouts(engine::World& world, const std::string& assetsRoot);

// The world's layouts for a view about to build. A world without them (a test of something else)
// gets the kit's plain definitions, and the log says which view went without.
const UiLayouts& UiLayoutsFor(engine::World& world, std::string_view view);

}  // namespace Tarvek::content
