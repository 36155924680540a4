/*
 * Turns the UI layout JSON files into the typed definitions the views are built from. Small
 * readers for values and widgets are combined by Part and Optional into one reader per file, and
 * ParseUiLayoutFile picks that reader by file kind. Each nested object is closed with Done once
 * its keys are read, which refuses leftovers; a failed check throws a Problem that ends up as the
 * returned message. Parsing works on copies, so an error leaves the caller's layouts unchanged.
 * InstallUiLayouts stores the result in the world, and UiLayoutsFor hands it to views, with
 * built-in defaults when nothing was installed.
 */
#include "game/content/data/ui_layouts.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <optional>
#include <utility>

#include "engine/core/log.h"
#include "game/content/data/json_reader.h"
#include "game/framework/types.h"

namespace Tarvek::content {
namespace {

using namespace reader;
using namespace ui_kit;

// ---------------------------------------------------------------- values

glm::vec2 Pair(Object& o, std::string_view key, const std::string& expected, double min, double max) {
    const Json& v = o.Get(key, expected);
    // The order matters: the size is checked before the elements are touched, and both kinds
    // before get reads them as numbers.
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) Fail(o.PathOf(key), expected, v);
    const double x = v[0].get<double>(), y = v[1].get<double>();
    // Both ends are included and the test is done in double, before narrowing to float. For an
    // anchor, 1 passes and 1.01 is refused.
    if (x < min || x > max || y < min || y > max) Fail(o.PathOf(key), expected, v);
    return {static_cast<float>(x), static_cast<float>(y)};
}

constexpr double kAny = 1e9;  // far past any screen, so only the kind of value is checked

// Either sign is accepted, which offsets need, and the bound still stops values such as 1e10.
glm::vec2 AnyPair(Object& o, std::string_view key) { return Pair(o, key, "two numbers", -kAny, kAny); }

Color Colour(Object& o, std::string_view key) { return ColourOf(o.Get(key, kColourExpected), o.PathOf(key)); }

const std::string& SpriteExpected() {
    // Built once, on the first call, and kept for the life of the program, so returning a
    // reference is fine. The names come from the enum, so a new shape appears in the message by
    // itself.
    static const std::string text = [] {
        std::string names;
        for (int i = 0; i < static_cast<int>(ui::SpriteShape::Count); ++i)
            names += fmt::format("{}{}", i == 0 ? "" : ", ", ui::SpriteShapeName(static_cast<ui::SpriteShape>(i)));
        return fmt::format("a sprite name (one of {})", names);
    }();
    return text;
}

ui::SpriteShape Sprite(Object& o, std::string_view key) {
    const Json& v = o.Get(key, SpriteExpected());
    // A value that is not a string and a name that matches no shape both fall through to the same
    // failure below. Fail throws, which is why no return follows it.
    if (v.is_string())
        for (int i = 0; i < static_cast<int>(ui::SpriteShape::Count); ++i) {
            const auto shape = static_cast<ui::SpriteShape>(i);
            if (v.get<std::string>() == ui::SpriteShapeName(shape)) return shape;
        }
    Fail(o.PathOf(key), SpriteExpected(), v);
}

// A nested object read whole: its unknown keys are refused as the parent's are.
template <class Read>
auto Part(Object& o, std::string_view key, Read read) {
    // Only the child is closed here. The parent stays open, since its caller usually has more keys
    // to read from it.
    Object part = o.Child(key);
    auto out = read(part);
    part.Done();
    return out;
}

// A part a widget may leave out, written as null.
template <class Read>
auto Optional(Object& o, std::string_view key, std::string_view what, Read read) -> std::optional<decltype(read(o))> {
    const std::string expected = fmt::format("{} or null", what);
    // Null has to be told apart from an object before anything is opened, so this takes the raw
    // value where Part goes straight to Child. The kind check also lets the message offer null as
    // a choice.
    const Json& v = o.Get(key, expected);
    if (v.is_null()) return std::nullopt;
    if (!v.is_object()) Fail(o.PathOf(key), expected, v);
    Object part(v, o.PathOf(key));
    // Runs only for a real object, so read never has to deal with null. Its result type also fixes
    // what the optional holds.
    auto out = read(part);
    part.Done();
    return out;
}

// ---------------------------------------------------------------- widgets

NodeLayout ReadLayout(Object& o) {
    // Reads from the widget's own object and does not close it: anchor, size and offset lie flat
    // beside the widget's other keys, and whoever opened the object calls Done. ReadImage and
    // ReadText work the same way.
    NodeLayout layout;
    layout.anchor = Pair(o, "anchor", "two numbers from 0 to 1", 0, 1);
    layout.size = Pair(o, "size", "two numbers of 0 or more", 0, kAny);
    layout.offset = AnyPair(o, "offset");
    return layout;
}

ImageDef ReadImage(Object& o) {
    ImageDef image;
    image.sprite = Sprite(o, "sprite");
    image.color = Colour(o, "color");
    image.sliced = o.Flag("sliced");
    return image;
}

TextDef ReadText(Object& o) {
    TextDef text;
    const Json& words = o.Get("text", "a text");
    // Checked by hand so that any string is accepted here, an empty one included.
    if (!words.is_string()) Fail(o.PathOf("text"), "a text", words);
    text.text = words.get<std::string>();
    text.fontSize = o.NumberAbove("fontSize", 0);
    text.color = Colour(o, "color");
    // A text without an outline says null; a width of 0 is refused rather than taken to mean none.
    text.outline = Optional(o, "outline", "an outline {color, width}", [](Object& p) {
        OutlineDef outline;
        outline.color = Colour(p, "color");
        outline.width = p.NumberAbove("width", 0);
        return outline;
    });
    return text;
}

LabelDef ReadLabel(Object& o) {
    LabelDef label;
    // Layout and text share one object, so a label's JSON holds anchor, size, offset, text,
    // fontSize, color and outline side by side.
    label.layout = ReadLayout(o);
    label.text = ReadText(o);
    return label;
}

// Declared ahead because pictures nest: ReadPicture reads its children through ReadNamedPictures,
// which calls ReadPicture for each of them.
PictureDef ReadPicture(Object& o);

std::vector<NamedPicture> ReadNamedPictures(Object& o, std::string_view key) {
    const Json& list = o.Array(key, "an array of pictures, each with a name");
    std::vector<NamedPicture> pictures;
    for (size_t i = 0; i < list.size(); ++i) {
        // The path carries the index, so a fault deep in a tree is reported as, say,
        // children[1].color below its parent.
        Object p(list[i], Index(o.PathOf(key), i));
        NamedPicture named;
        // The name sits in the same object as the picture's keys. It has to be asked for before
        // p.Done, or it would be refused as unknown.
        named.name = p.Text("name", "a name");
        named.picture = ReadPicture(p);
        p.Done();
        pictures.push_back(std::move(named));
    }
    return pictures;
}

PictureDef ReadPicture(Object& o) {
    PictureDef picture;
    picture.layout = ReadLayout(o);
    picture.image = ReadImage(o);
    // A picture with nothing below it has an empty array here, and that is where the recursion
    // ends.
    picture.children = ReadNamedPictures(o, "children");
    return picture;
}

std::optional<RimDef> ReadRim(Object& o) {
    // Shared by panels and buttons, which both treat a null rim as no rim. A drop of 0 is
    // accepted.
    return Optional(o, "rim", "a rim {color, drop}", [](Object& p) {
        RimDef rim;
        rim.color = Colour(p, "color");
        rim.drop = p.NumberAtLeast("drop", 0);
        return rim;
    });
}

std::optional<ShadowDef> ReadShadow(Object& o) {
    // Also shared by panels and buttons. grow and offset may be negative, so the shadow can be
    // smaller than its face or shifted either way.
    return Optional(o, "shadow", "a shadow {color, grow, offset}", [](Object& p) {
        ShadowDef shadow;
        shadow.color = Colour(p, "color");
        shadow.grow = AnyPair(p, "grow");
        shadow.offset = AnyPair(p, "offset");
        return shadow;
    });
}

PanelDef ReadPanel(Object& o) {
    PanelDef panel;
    panel.layout = ReadLayout(o);
    // The face goes under a key of its own, unlike a picture's image, which shares the picture's
    // object. It has no layout; the panel's anchor, size and offset are the only ones.
    panel.face = Part(o, "face", ReadImage);
    panel.raycastTarget = o.Flag("raycastTarget");
    panel.rim = ReadRim(o);
    panel.shadow = ReadShadow(o);
    panel.frame = Optional(o, "frame", "a frame {color, inset}", [](Object& p) {
        FrameDef frame;
        frame.color = Colour(p, "color");
        frame.inset = p.NumberAtLeast("inset", 0);
        return frame;
    });
    return panel;
}

ButtonDef ReadButton(Object& o) {
    ButtonDef button;
    button.layout = ReadLayout(o);
    button.face = Part(o, "face", ReadImage);
    button.rim = ReadRim(o);
    button.shadow = ReadShadow(o);
    button.pressedColor = Colour(o, "pressedColor");
    // The icon's size is a single number of its own, separate from the pair called size that
    // ReadLayout takes from the button. turn may have either sign.
    button.icon = Optional(o, "icon", "an icon {sprite, color, size, turn}", [](Object& p) {
        IconDef icon;
        icon.sprite = Sprite(p, "sprite");
        icon.color = Colour(p, "color");
        icon.size = p.NumberAtLeast("size", 0);
        icon.turn = p.Number("turn");
        return icon;
    });
    // Uses ReadText, not ReadLabel: a button's label has no anchor, size or offset, and writing
    // them there is refused as unknown keys.
    button.label = Optional(o, "label", "a label {text, fontSize, color, outline}", ReadText);
    // A button shows an icon, a label or both.
    if (!button.icon && !button.label)
        Fail(o.PathOf("label"), "a label when the icon is null", o.Get("label", "a label"));
    button.contentInset = o.NumberAtLeast("contentInset", 0);
    return button;
}

CounterDef ReadCounter(Object& o) {
    CounterDef counter;
    // ReadPanel is given the counter's own object, so the panel's keys lie flat beside icon and
    // number rather than under a panel key.
    counter.panel = ReadPanel(o);
    // This icon is a list of named pictures, not the {sprite, color, size, turn} object a button
    // has under the same key.
    counter.icon = ReadNamedPictures(o, "icon");
    counter.number = Part(o, "number", ReadLabel);
    return counter;
}

GaugeDef ReadGauge(Object& o) {
    GaugeDef gauge;
    gauge.layout = ReadLayout(o);
    // Track and fill are bare images without a layout of their own; the gauge's layout and
    // fillInset are what the file gives to place them.
    gauge.track = Part(o, "track", ReadImage);
    gauge.fill = Part(o, "fill", ReadImage);
    gauge.fillInset = o.NumberAtLeast("fillInset", 0);
    return gauge;
}

WorldPanelDef ReadWorldPanel(Object& o) {
    WorldPanelDef panel;
    const std::string expected = "three numbers";
    const Json& v = o.Get("position", expected);
    // The size test comes first, so the three elements exist before their kinds are looked at.
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
        Fail(o.PathOf("position"), expected, v);
    panel.position = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    // A world panel does not go through ReadLayout: it has a pivot where other widgets have an
    // anchor, and anchor is an unknown key here.
    panel.size = Pair(o, "size", "two numbers of 0 or more", 0, kAny);
    panel.pivot = Pair(o, "pivot", "two numbers from 0 to 1", 0, 1);
    panel.offset = AnyPair(o, "offset");
    panel.referenceDistance = o.NumberAtLeast("referenceDistance", 0);
    return panel;
}

MenuDef ReadMenu(Object& o) {
    // Takes only backdrop from the menu's object. The caller goes on reading its widgets from that
    // object, and Part closes it afterwards.
    MenuDef menu;
    const std::string expected = fmt::format("{} or null", kColourExpected);
    const Json& backdrop = o.Get("backdrop", expected);
    // With null the backdrop keeps the default from MenuDef. The string check comes before
    // ColourOf so that the message mentions null as well.
    if (!backdrop.is_null()) {
        if (!backdrop.is_string()) Fail(o.PathOf("backdrop"), expected, backdrop);
        menu.backdrop = ColourOf(backdrop, o.PathOf("backdrop"));
    }
    return menu;
}

// ---------------------------------------------------------------- the three files

void ReadMenus(Object& root, MenusLayout& out) {
    MenusLayout menus;
    // Each menu is one Part whose lambda reads the backdrop and then the widgets, so a key that
    // belongs to another menu is refused in this one.
    menus.home = Part(root, "home", [](Object& m) {
        HomeMenuLayout home;
        home.menu = ReadMenu(m);
        home.title = Part(m, "title", ReadLabel);
        home.tagline = Part(m, "tagline", ReadLabel);
        home.play = Part(m, "play", ReadButton);
        home.setting = Part(m, "setting", ReadButton);
        return home;
    });
    menus.game = Part(root, "game", [](Object& m) {
        InGameMenuLayout game;
        game.menu = ReadMenu(m);
        game.back = Part(m, "back", ReadButton);
        return game;
    });
    menus.lose = Part(root, "lose", [](Object& m) {
        LoseMenuLayout lose;
        lose.menu = ReadMenu(m);
        lose.card = Part(m, "card", ReadPanel);
        lose.heading = Part(m, "heading", ReadLabel);
        lose.heart = Part(m, "heart", ReadPicture);
        lose.body = Part(m, "body", ReadLabel);
        lose.retry = Part(m, "retry", ReadButton);
        return lose;
    });
    menus.win = Part(root, "win", [](Object& m) {
        WinMenuLayout win;
        win.menu = ReadMenu(m);
        win.card = Part(m, "card", ReadPanel);
        win.star = Part(m, "star", ReadPicture);
        win.heading = Part(m, "heading", ReadLabel);
        win.body = Part(m, "body", ReadLabel);
        win.next = Part(m, "next", ReadButton);
        return win;
    });
    root.Done();
    // Reached only when the whole file has passed, root.Done included, so out never receives some
    // menus without the others.
    out = std::move(menus);
}

void ReadHud(Object& root, HudLayout& out) {
    HudLayout hud;
    hud.herdCounter = Part(root, "herdCounter", ReadCounter);
    hud.fieldBanner = Part(root, "fieldBanner", ReadLabel);
    // The panel inside this part is a WorldPanelDef, with a position and a pivot, and not the
    // PanelDef that ReadPanel builds.
    hud.animalPanel = Part(root, "animalPanel", [](Object& a) {
        AnimalPanelLayout panel;
        panel.panel = Part(a, "panel", ReadWorldPanel);
        panel.gauge = Part(a, "gauge", ReadGauge);
        panel.hint = Part(a, "hint", ReadLabel);
        panel.bubble = Part(a, "bubble", ReadPicture);
        panel.dream = Part(a, "dream", ReadPicture);
        return panel;
    });
    hud.spellButton = Part(root, "spellButton", [](Object& b) {
        SpellButtonLayout button;
        // Three levels are involved here: the spellButton part holds a button, whose face and icon
        // are objects in turn. Each level is closed by its own Part or Optional.
        button.button = Part(b, "button", ReadButton);
        button.cooldown = Part(b, "cooldown", ReadGauge);
        button.rarity = Part(b, "rarity", ReadPicture);
        return button;
    });
    root.Done();
    out = std::move(hud);
}

void ReadJoystick(Object& root, JoystickLayout& out) {
    JoystickLayout joystick;
    // Base and knob are full pictures, so both need the children key, even if it is empty.
    joystick.base = Part(root, "base", ReadPicture);
    joystick.knob = Part(root, "knob", ReadPicture);
    root.Done();
    out = std::move(joystick);
}

void ReadStation(Object& root, StationLayout& out) {
    StationLayout station;
    station.leftArrow = Part(root, "leftArrow", ReadButton);
    station.rightArrow = Part(root, "rightArrow", ReadButton);
    station.card = Part(root, "card", ReadPanel);
    station.level = Part(root, "level", ReadLabel);
    station.step = Part(root, "step", ReadLabel);
    station.price = Part(root, "price", ReadButton);
    station.flash = Part(root, "flash", ReadGauge);
    station.evolution = Part(root, "evolution", ReadGauge);
    station.ride = Part(root, "ride", ReadButton);
    station.padlock = Part(root, "padlock", ReadPicture);
    // The shackle is known by its position, the third child, so fewer than three is an error while
    // further pictures may follow. Reordering the children in the file would make another picture
    // the shackle.
    if (station.padlock.children.size() < 3)
        Fail(root.PathOf("padlock") + ".children",
             fmt::format("expected three pictures (the shackle third), got {}", station.padlock.children.size()));
    // These four faces are plain images with no layout, so anchor, size or offset under them is
    // refused.
    station.buyFace = Part(root, "buyFace", ReadImage);
    station.evolveFace = Part(root, "evolveFace", ReadImage);
    station.canUpFace = Part(root, "canUpFace", ReadImage);
    station.cannotUpFace = Part(root, "cannotUpFace", ReadImage);
    station.statsPanel = Part(root, "statsPanel", ReadPanel);
    station.statButton = Part(root, "statButton", ReadButton);
    station.statStep = root.Number("statStep");
    station.statName = Part(root, "statName", ReadLabel);
    const Json& names = root.Get("statNames", "four names");
    // The count has to equal the fixed size of statNames, which makes the indexing below valid in
    // both arrays: three names or five are refused.
    if (!names.is_array() || names.size() != station.statNames.size())
        Fail(root.PathOf("statNames"), "four names", names);
    for (size_t i = 0; i < station.statNames.size(); ++i) {
        // One entry that is not a string fails the whole list, and the message shows the full
        // array rather than the entry.
        if (!names[i].is_string()) Fail(root.PathOf("statNames"), "four names", names);
        station.statNames[i] = names[i].get<std::string>();
    }
    root.Done();
    out = std::move(station);
}

void ReadBuildings(Object& root, BuildingsLayout& out) {
    BuildingsLayout buildings;
    // The sign is split into a panel for the plate and a separate picture for the icon, so either
    // can be changed without the other.
    buildings.signPlate = Part(root, "signPlate", ReadPanel);
    buildings.signIcon = Part(root, "signIcon", ReadPicture);
    buildings.stationTitle = Part(root, "stationTitle", ReadLabel);
    buildings.spellTitle = Part(root, "spellTitle", ReadLabel);
    buildings.incubatorTitle = Part(root, "incubatorTitle", ReadLabel);
    buildings.leave = Part(root, "leave", ReadButton);
    root.Done();
    out = std::move(buildings);
}

void ReadWidgets(Object& root, WidgetsLayout& out) {
    WidgetsLayout widgets;
    widgets.starCounter = Part(root, "starCounter", ReadCounter);
    widgets.pointer = Part(root, "pointer", ReadPicture);
    widgets.card = Part(root, "card", ReadPanel);
    widgets.cardTitle = Part(root, "cardTitle", ReadLabel);
    widgets.cardFrame = Part(root, "cardFrame", ReadPicture);
    // Read as an ordinary list of named pictures; the rules that are special to species, count and
    // order, are applied just below.
    widgets.animals = ReadNamedPictures(root, "animals");
    // Has to come before the name loop, which indexes one entry per species without a bounds
    // check.
    if (widgets.animals.size() != static_cast<size_t>(kAnimalTypeCount))
        Fail(root.PathOf("animals"),
             fmt::format("expected one picture per species ({}), got {}", kAnimalTypeCount, widgets.animals.size()));
    // After this loop the index of a picture equals its AnimalType value. If the first two entries
    // are swapped, the message points at animals[0].name, since the first mismatch ends the read.
    for (int i = 0; i < kAnimalTypeCount; ++i)
        if (widgets.animals[static_cast<size_t>(i)].name != Name(static_cast<AnimalType>(i)))
            Fail(Index(root.PathOf("animals"), static_cast<size_t>(i)) + ".name",
                 fmt::format("expected \"{}\" (the species in their order), got \"{}\"",
                             Name(static_cast<AnimalType>(i)), widgets.animals[static_cast<size_t>(i)].name));
    widgets.cardName = Part(root, "cardName", ReadLabel);
    widgets.cardButton = Part(root, "cardButton", ReadButton);
    root.Done();
    out = std::move(widgets);
}

void ReadSpell(Object& root, SpellLayout& out) {
    SpellLayout spell;
    spell.card = Part(root, "card", ReadPanel);
    spell.heading = Part(root, "heading", ReadLabel);
    spell.rarity = Part(root, "rarity", ReadPicture);
    spell.icon = Part(root, "icon", ReadPicture);
    // Unlike the track and fill of a gauge, this track is a panel and this fill a label, so they
    // take those widgets' keys.
    spell.track = Part(root, "track", ReadPanel);
    spell.star = Part(root, "star", ReadPicture);
    spell.fill = Part(root, "fill", ReadLabel);
    spell.button = Part(root, "button", ReadButton);
    spell.maxWord = root.Text("maxWord");
    spell.hint = Part(root, "hint", ReadLabel);
    root.Done();
    out = std::move(spell);
}

}  // namespace

std::string ParseUiLayoutFile(std::string_view fileKind, std::string_view text, std::string_view file, UiLayouts& out) {
    Json root;
    if (std::string err = ParseJson(text, file, root); !err.empty()) return err;
    // A copy of what the caller has, so that reading one kind of file replaces one member and
    // keeps the other six.
    UiLayouts next = out;
    try {
        Object top(root, "");
        // Branches follow the positions in kUiLayoutFiles; a file added or moved there needs the
        // matching change here.
        if (fileKind == kUiLayoutFiles[0]) {
            ReadMenus(top, next.menus);
        } else if (fileKind == kUiLayoutFiles[1]) {
            ReadHud(top, next.hud);
        } else if (fileKind == kUiLayoutFiles[2]) {
            ReadJoystick(top, next.joystick);
        } else if (fileKind == kUiLayoutFiles[3]) {
            ReadStation(top, next.station);
        } else if (fileKind == kUiLayoutFiles[4]) {
            ReadBuildings(top, next.buildings);
        } else if (fileKind == kUiLayoutFiles[5]) {
            ReadWidgets(top, next.widgets);
        } else if (fileKind == kUiLayoutFiles[6]) {
            ReadSpell(top, next.spell);
        } else {
            return fmt::format("{}: not a UI layout file (expected one of {})", fileKind,
                               fmt::join(kUiLayoutFiles, ", "));
        }
    } catch (const Problem& p) {
        // Only Problem is turned into a message; any other exception passes on to the caller.
        return fmt::format("{}: {}", file, p.text);
    }
    out = std::move(next);
    return {};
}

std::string LoadUiLayouts(const std::string& assetsRoot, UiLayouts& out) {
    // Gathers the results over the whole loop, so a fault in the last file also discards the
    // earlier ones and out stays as it was.
    UiLayouts next = out;
    for (std::string_view kind : kUiLayoutFiles) {
        const std::string path = JoinPath(assetsRoot, kind);
        std::string text;
        if (std::string err = ReadWholeFile(path, text); !err.empty()) return err;
        // kind selects the reader, while the full path is only there for messages.
        if (std::string err = ParseUiLayoutFile(kind, text, path, next); !err.empty()) return err;
    }
    out = std::move(next);
    return {};
}

std::string InstallUiLayouts(engine::World& world, const std::string& assetsRoot) {
    UiLayouts layouts;
    if (std::string err = LoadUiLayouts(assetsRoot, layouts); !err.empty()) return err;
    // Writing into the existing object keeps references from UiLayoutsFor usable, and they then
    // show the new values. References to elements inside its lists, such as a picture's children,
    // do not carry over.
    if (UiLayouts* existing = world.Get<UiLayouts>()) {
        *existing = std::move(layouts);
    } else {
        world.Emplace<UiLayouts>(std::move(layouts));
    }
    return {};
}

const UiLayouts& UiLayoutsFor(engine::World& world, std::string_view view) {
    // The reference belongs to the world's service, so it must not be kept longer than that
    // service exists.
    if (const UiLayouts* installed = world.Get<UiLayouts>()) return *installed;
    // Logged on each call made without installed layouts, with view naming who asked; the view
    // still gets something to build from.
    engine::log::Error("{}: no UI layouts were installed, so it is built from the UI kit's plain definitions", view);
    // Static, so the returned reference stays valid after the call, and const, so views share one
    // unchanging set of defaults.
    static const UiLayouts kPlain;
    return kPlain;
}

}  // namespace Tarvek::content
