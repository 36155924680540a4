/*
 * Checks that the shipped UI layouts load, install as a world service and hold the expected
 * widgets, and that a spoilt file is refused with a message naming the file, the key and the
 * expectation. Tests that damage a file do so in a private copy made by the fixture, while the
 * others use the asset folder, an empty world or a text in memory. Bad cases form a table of edits
 * and full messages, run by one parameterised test. An empty string from the loader, installer or
 * parser means success, and a failure must leave the caller's layouts as they were.
 */
#include "game/content/data/ui_layouts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/core/log.h"

using namespace Tarvek;
using namespace Tarvek::content;
using Json = nlohmann::json;
using engine::render::Rgba8;

namespace {

const std::string kAssets = GRAZE_ASSETS_DIR;
// Relative to the root, and repeated at the start of the messages expected below. The table spoils
// only these four files.
const std::string kMenus = "ui/menus.json", kHud = "ui/hud.json", kJoystick = "ui/joystick.json",
                  kStation = "ui/station.json";

// Reads in binary so that the bytes arrive unchanged. A file that cannot be opened yields an empty
// text, on which the JSON parser throws in Edit.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A copy of the shipped layouts in a folder of its own, to spoil one file at a time.
class LayoutFolder : public ::testing::Test {
protected:
    // Kept without a trailing slash, because both the file paths and the expected messages add
    // their own.
    std::string root;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // GoogleTest joins the parts of a parameterised name with slashes; left in, they would
        // make nested folders instead of one folder that TearDown can remove whole.
        for (char& c : name)
            if (c == '/') c = '_';
        root = ::testing::TempDir() + "graze_ui_" + name;
        // A run that was killed never reached TearDown. Its leftovers must go first, because
        // copy_file throws when the target already exists.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root + "/ui");
        // Copies the complete set, not just the file to be spoilt, so that the edit is the only
        // reason for the load to fail.
        for (std::string_view file : kUiLayoutFiles)
            std::filesystem::copy_file(kAssets + "/" + std::string(file), root + "/" + std::string(file));
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void Write(const std::string& file, const std::string& text) {
        // The unnamed stream closes when the statement ends, so a load on the next line sees the
        // complete text.
        std::ofstream(root + "/" + file, std::ios::binary) << text;
    }
    // Changes the parsed document and saves it again, so the file stays well-formed and the layout
    // checks, not the JSON parser, have to catch the mistake. An edit may also replace the whole
    // document, as the last row of the table does.
    void Edit(const std::string& file, const std::function<void(Json&)>& change) {
        Json j = Json::parse(ReadText(root + "/" + file));
        change(j);
        Write(file, j.dump(2));
    }
};

TEST(ShippedUiLayouts, LoadCleanly) {
    UiLayouts layouts;
    ASSERT_EQ(LoadUiLayouts(kAssets, layouts), "");
    const ui_kit::ButtonDef& play = layouts.menus.home.play;
    EXPECT_EQ(play.layout.size, glm::vec2(700, 230));
    // Stops the test if one of the optional parts is absent, since the label and icon are
    // dereferenced next.
    ASSERT_TRUE(play.label && play.icon && play.rim && play.shadow);
    EXPECT_EQ(play.label->text, "PLAY");
    EXPECT_EQ(play.icon->sprite, engine::ui::SpriteShape::Play);
    EXPECT_FALSE(layouts.menus.home.setting.label) << "the settings button is an icon alone";
    // A backdrop is optional, and null in the file is a legal way to say there is none.
    EXPECT_FALSE(layouts.menus.game.menu.backdrop) << "the field stays playable around the back button";
    EXPECT_TRUE(layouts.menus.lose.card.shadow && layouts.menus.lose.card.frame);
    const ui_kit::CounterDef& counter = layouts.hud.herdCounter;
    // The icon is a tree of named pictures. Sizes are asserted level by level, because each
    // following line indexes into the list just checked.
    ASSERT_EQ(counter.icon.size(), 1u);
    EXPECT_EQ(counter.icon[0].name, "Face");
    ASSERT_EQ(counter.icon[0].picture.children.size(), 1u);
    EXPECT_EQ(counter.icon[0].picture.children[0].picture.children.size(), 2u) << "the head's spot and nose";
    EXPECT_EQ(layouts.hud.fieldBanner.text.text, "FIELD 2!");
    EXPECT_EQ(layouts.joystick.base.image.sprite, engine::ui::SpriteShape::Ring);
    // Channels run from 0 to 255. The alpha of 220 is DC in hex, the form in which the file has to
    // give it.
    EXPECT_EQ(layouts.joystick.knob.image.color, Rgba8(255, 255, 255, 220));
}

TEST(ShippedUiLayouts, InstallAsTheWorldsServiceAndAFailedLoadKeepsThem) {
    engine::World world;
    ASSERT_EQ(InstallUiLayouts(world, kAssets), "");
    ASSERT_NE(world.Get<UiLayouts>(), nullptr);
    // Compares addresses, not contents: views get a reference to the installed object itself and
    // not to a copy.
    EXPECT_EQ(&UiLayoutsFor(world, "Test"), world.Get<UiLayouts>());
    // The failed install comes after a good one, so the size checked below shows that the first
    // layouts are still in place.
    EXPECT_NE(InstallUiLayouts(world, kAssets + "/nowhere"), "");
    EXPECT_EQ(world.Get<UiLayouts>()->menus.home.play.layout.size, glm::vec2(700, 230));
}

TEST(UiLayoutsFor, AWorldWithoutLayoutsGetsThePlainDefinitionsAndTheLogSaysWhichView) {
    // Has to exist before the call under test, or the message would be logged with nothing there
    // to record it.
    engine::log::MemorySink log;
    // Keeps the expected message out of the test output. The setting outlives this test, so it is
    // switched back on at the end; the checks in between are EXPECTs, because a failing ASSERT
    // would return early and leave the console off for later tests.
    engine::log::SetConsoleEnabled(false);
    engine::World world;
    const UiLayouts& layouts = UiLayoutsFor(world, "Joystick");
    // The fallback is a default-constructed definition, so the size is compared with that of a
    // fresh NodeLayout instead of a fixed number.
    EXPECT_EQ(layouts.joystick.base.layout.size, ui_kit::NodeLayout{}.size);
    EXPECT_TRUE(log.Contains("Joystick: no UI layouts were installed"));
    engine::log::SetConsoleEnabled(true);
}

// Shares its name with the struct in the tuning tests. The two do not clash because each sits in
// an unnamed namespace.
struct BadData {
    const char* what;
    std::string file;
    std::function<void(Json&)> change;
    std::string expected;  // after "<root>/"
};

// Makes a failing case show its description. It must stay beside BadData to be found by
// argument-dependent lookup.
void PrintTo(const BadData& c, std::ostream* os) { *os << c.what; }

// The first base supplies the copied folder, the second supplies GetParam, and TEST_P needs both.
class BadUiLayout : public LayoutFolder, public ::testing::WithParamInterface<BadData> {};

TEST_P(BadUiLayout, StopsTheStartNamingFileKeyAndExpectation) {
    const BadData& c = GetParam();
    Edit(c.file, c.change);
    UiLayouts out;
    out.hud.fieldBanner.text.text = "untouched";  // a sentinel the failed load must not touch
    // The full text is compared, including the root, so a change of wording or of the list of
    // allowed keys has to be repeated in the rows.
    EXPECT_EQ(LoadUiLayouts(root, out), root + "/" + c.expected);
    EXPECT_EQ(out.hud.fieldBanner.text.text, "untouched");
}

// Cases are named by their index from 0, because test names cannot hold the spaces of the
// descriptions; a row inserted in the middle renumbers those after it. Erasing a key and setting
// it to null are different faults: the first is reported as missing, the second as a wrong value
// where null is not allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadUiLayout,
    ::testing::Values(
        BadData{"a text for a size", kMenus, [](Json& j) { j["home"]["play"]["size"] = "x"; },
                "ui/menus.json: home.play.size: expected two numbers of 0 or more, got \"x\""},
        BadData{"three numbers for an offset", kMenus,
                [](Json& j) {
                    // A braced list of plain numbers becomes a JSON array, here with one number
                    // too many.
                    j["game"]["back"]["offset"] = {1, 2, 3};
                },
                "ui/menus.json: game.back.offset: expected two numbers, got [1,2,3]"},
        BadData{"a negative size", kMenus,
                [](Json& j) {
                    j["lose"]["card"]["size"] = {-980, 1080};
                },
                "ui/menus.json: lose.card.size: expected two numbers of 0 or more, got [-980,1080]"},
        BadData{"an anchor off the parent", kJoystick,
                [](Json& j) {
                    // Only the second number is out of range; the message still quotes the pair as
                    // a whole.
                    j["base"]["anchor"] = {0.5, 1.5};
                },
                "ui/joystick.json: base.anchor: expected two numbers from 0 to 1, got [0.5,1.5]"},
        BadData{"a missing size", kMenus, [](Json& j) { j["home"]["play"].erase("size"); },
                "ui/menus.json: home.play.size: missing (expected two numbers of 0 or more)"},
        BadData{"a missing menu", kMenus, [](Json& j) { j.erase("win"); },
                "ui/menus.json: win: missing (expected an object of keys)"},
        BadData{"a misspelt key", kMenus, [](Json& j) { j["home"]["play"]["colour"] = "#FFFFFF"; },
                "ui/menus.json: home.play.colour: unknown key (expected one of: anchor, size, offset, face, rim, "
                "shadow, pressedColor, icon, label, contentInset)"},
        BadData{"a padlock without its shackle", kStation, [](Json& j) { j["padlock"]["children"].erase(2); },
                "ui/station.json: padlock.children: expected three pictures (the shackle third), got 2"},
        BadData{"three stat names", kStation, [](Json& j) { j["statNames"].erase(3); },
                "ui/station.json: statNames: expected four names, got [\"SPEED\",\"RANGE\",\"STRENGTH\"]"},
        BadData{"a gauge without its fill", kStation, [](Json& j) { j["evolution"].erase("fill"); },
                "ui/station.json: evolution.fill: missing (expected an object of keys)"},
        BadData{"an unknown widget", kHud, [](Json& j) { j["starCounter"] = Json::object(); },
                "ui/hud.json: starCounter: unknown key (expected one of: herdCounter, fieldBanner, animalPanel, "
                "spellButton)"},
        BadData{"a world panel placed in two dimensions", kHud,
                [](Json& j) {
                    // Two numbers would do for a menu's offset, but this panel stands in the world
                    // and needs three.
                    j["animalPanel"]["panel"]["position"] = Json::array({0, 3});
                },
                "ui/hud.json: animalPanel.panel.position: expected three numbers, got [0,3]"},
        BadData{"a short colour", kMenus, [](Json& j) { j["home"]["title"]["color"] = "#12345"; },
                "ui/menus.json: home.title.color: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"#12345\""},
        BadData{"a colour that is not hex", kHud, [](Json& j) { j["herdCounter"]["rim"]["color"] = "#BEBEBG"; },
                "ui/hud.json: herdCounter.rim.color: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got "
                "\"#BEBEBG\""},
        BadData{"channels for a colour", kJoystick,
                [](Json& j) {
                    // The same colour the shipped knob has, so it is refused for its form and not
                    // for its value.
                    j["knob"]["color"] = {255, 255, 255, 220};
                },
                "ui/joystick.json: knob.color: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got "
                "[255,255,255,220]"},
        BadData{"a backdrop that is a number", kMenus, [](Json& j) { j["lose"]["backdrop"] = 5; },
                "ui/menus.json: lose.backdrop: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\" or null, got 5"},
        BadData{"an unknown sprite", kMenus, [](Json& j) { j["home"]["setting"]["icon"]["sprite"] = "Cog"; },
                "ui/menus.json: home.setting.icon.sprite: expected a sprite name (one of White, RoundedRect, "
                "RoundedFrame, SoftShadow, Circle, Ring, Star, Heart, Arrow, Coin, Egg, Cross, Check, Gear, Lock, "
                "Play, Grow, Roll, Stomp, Dash, Fluff), got \"Cog\""},
        BadData{"a sprite named in lower case", kJoystick, [](Json& j) { j["base"]["sprite"] = "ring"; },
                "ui/joystick.json: base.sprite: expected a sprite name (one of White, RoundedRect, RoundedFrame, "
                "SoftShadow, Circle, Ring, Star, Heart, Arrow, Coin, Egg, Cross, Check, Gear, Lock, Play, Grow, "
                "Roll, Stomp, Dash, Fluff), got \"ring\""},
        BadData{"a deep picture without its name", kHud,
                [](Json& j) { j["herdCounter"]["icon"][0]["children"][0]["children"][1].erase("name"); },
                "ui/hud.json: herdCounter.icon[0].children[0].children[1].name: missing (expected a name)"},
        BadData{"a text for a flag", kHud, [](Json& j) { j["herdCounter"]["face"]["sliced"] = "yes"; },
                "ui/hud.json: herdCounter.face.sliced: expected true or false, got \"yes\""},
        BadData{"words of no size", kHud, [](Json& j) { j["fieldBanner"]["fontSize"] = 0; },
                "ui/hud.json: fieldBanner.fontSize: expected a number above 0, got 0"},
        BadData{"a number for the words", kHud, [](Json& j) { j["herdCounter"]["number"]["text"] = 0; },
                "ui/hud.json: herdCounter.number.text: expected a text, got 0"},
        BadData{"an outline of no width", kMenus, [](Json& j) { j["home"]["title"]["outline"]["width"] = 0; },
                "ui/menus.json: home.title.outline.width: expected a number above 0, got 0"},
        BadData{"a shadow that is a number", kMenus, [](Json& j) { j["lose"]["card"]["shadow"] = 3; },
                "ui/menus.json: lose.card.shadow: expected a shadow {color, grow, offset} or null, got 3"},
        BadData{"a rim above its face", kMenus, [](Json& j) { j["win"]["next"]["rim"]["drop"] = -14; },
                "ui/menus.json: win.next.rim.drop: expected a number of 0 or more, got -14"},
        BadData{"a button with nothing on it", kMenus,
                [](Json& j) {
                    // Either part may be null alone, as on the settings button, which has no
                    // label. With both null the button would show nothing, and the error is
                    // reported on the label.
                    j["game"]["back"]["icon"] = nullptr;
                    j["game"]["back"]["label"] = nullptr;
                },
                "ui/menus.json: game.back.label: expected a label when the icon is null, got null"},
        BadData{"an array instead of the layouts", kJoystick, [](Json& j) { j = Json::array(); },
                "ui/joystick.json: top level: expected an object of keys, got []"}),
    [](const ::testing::TestParamInfo<BadData>& info) { return "Case" + std::to_string(info.index); });

TEST_F(LayoutFolder, AMissingFileIsNamed) {
    // Deleted after SetUp has copied it, so the rest of the set is present and only this file can
    // be blamed.
    std::filesystem::remove(root + "/ui/joystick.json");
    UiLayouts out;
    EXPECT_EQ(LoadUiLayouts(root, out), root + "/ui/joystick.json: cannot be read (No such file or directory)");
}

TEST_F(LayoutFolder, TextThatIsNotJsonIsNamedWithWhereItBreaks) {
    // The value after the colon is absent, so the parser stops at the comma, the 17th character.
    Write(kHud, "{\"herdCounter\": ,}");
    UiLayouts out;
    const std::string error = LoadUiLayouts(root, out);
    EXPECT_THAT(error, ::testing::StartsWith(root + "/ui/hud.json: not valid JSON: "));
    EXPECT_THAT(error, ::testing::HasSubstr("line 1, column 17"));
}

TEST(UiLayoutFile, OneFileReplacesOnlyWhatItDescribesAndAnUnknownKindIsRefused) {
    UiLayouts layouts;
    layouts.menus.home.title.text.text = "kept";
    // Complete down to the nested child, since leaving out a required key such as a size or a
    // picture's name is an error.
    const std::string joystick = R"({
      "base": {"anchor": [0.5, 0.5], "size": [300, 300], "offset": [0, 0], "sprite": "Ring", "color": "#FFFFFF80",
               "sliced": false, "children": []},
      "knob": {"anchor": [0.5, 0.5], "size": [100, 100], "offset": [0, 0], "sprite": "Circle", "color": "#FFFFFF",
               "sliced": false, "children": [{"name": "Shine", "anchor": [0.3, 0.7], "size": [20, 20],
               "offset": [0, 0], "sprite": "Star", "color": "#FFFFFF", "sliced": false, "children": []}]}
    })";
    ASSERT_EQ(ParseUiLayoutFile(kJoystick, joystick, "joystick.json", layouts), "");
    EXPECT_EQ(layouts.joystick.base.layout.size, glm::vec2(300, 300));
    // The alpha digits 80 are hex for 128.
    EXPECT_EQ(layouts.joystick.base.image.color, Rgba8(255, 255, 255, 128));
    ASSERT_EQ(layouts.joystick.knob.children.size(), 1u);
    EXPECT_EQ(layouts.joystick.knob.children[0].name, "Shine");
    EXPECT_EQ(layouts.joystick.knob.children[0].picture.image.sprite, engine::ui::SpriteShape::Star);
    // The title belongs to the menus, which the joystick text does not describe, so it must still
    // hold the value set at the start.
    EXPECT_EQ(layouts.menus.home.title.text.text, "kept");

    // The path is checked against the known files, so even a well-formed empty object is refused.
    // The message lists the known paths and has to grow when a layout file is added.
    EXPECT_EQ(ParseUiLayoutFile("ui/shop.json", "{}", "shop.json", layouts),
              "ui/shop.json: not a UI layout file (expected one of ui/menus.json, ui/hud.json, ui/joystick.json, "
              "ui/station.json, ui/buildings.json, ui/widgets.json, ui/spell.json)");
}

}  // namespace
