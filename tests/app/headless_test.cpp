/*
 * Runs the game without a window and checks what comes back: an exit code, an error text and a
 * JSON dump of the final state. Most tests call the runner in-process with options built by a
 * shared helper, each on its own temporary save folder that it removes at the end. One test starts
 * the built program instead, to check the exit statuses and the dump file as a shell sees them.
 * Across both, 0 means the run finished, 1 that it could not start and 2 that the command line or
 * script was wrong.
 */
#include "app/headless.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/storage/prefs.h"

namespace fs = std::filesystem;

namespace {

// Returns a path that does not exist yet, clearing whatever an earlier run left there. Tests that
// put files in it before the run must create the folder first. The process id keeps test processes
// running side by side apart.
fs::path TempFolder(const std::string& name) {
    fs::path p = fs::temp_directory_path() / ("graze-app-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(p);
    return p;
}

// Sets only what each run here needs; the seed, the time step and the rest keep their defaults,
// and tests override fields on the returned copy.
graze::app::Options Headless(const fs::path& save, int frames) {
    graze::app::Options o;
    o.headless = true;
    o.frames = frames;
    o.saveDir = save.string();
    o.assetsDir = GRAZE_ASSETS_DIR;
    return o;
}

}  // namespace

TEST(Headless, DumpCountsFramesAndTimeAndCarriesTheLog) {
    const fs::path save = TempFolder("dump");
    auto o = Headless(save, 30);
    // A step other than the default shows that time follows the option: 30 frames of 0.05 s make
    // 1.5 s, where the default would give 0.5 s. The check allows a small error because 0.05 has
    // no exact float form.
    o.fixedDt = 0.05f;
    const auto r = graze::app::RunHeadless(o);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.dump["frames"], 30);
    EXPECT_NEAR(r.dump["time"].get<double>(), 1.5, 1e-4);
    ASSERT_TRUE(r.dump["prefs"].is_object());
    const auto& log = r.dump["log"];
    ASSERT_TRUE(log.is_array());
    EXPECT_NE(std::find(log.begin(), log.end(), "[Velkit] TKManager : Initialize !"), log.end());
    fs::remove_all(save);
}

TEST(Headless, StoredKeysAppearUnderTheirStoredNames) {
    const fs::path save = TempFolder("prefs");
    {
        // The handle lives only in this inner block, so it is gone before the run opens the same
        // folder.
        auto prefs = engine::storage::OpenPrefs(save.string());
        prefs->SetInt("LEVEL1", 8);
        prefs->SetFloat("VOLUME1", 0.5f);
        prefs->SetString("NAME1", "cow");
    }
    const auto r = graze::app::RunHeadless(Headless(save, 2));
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.dump["prefs"]["LEVEL1"], 8);
    EXPECT_FLOAT_EQ(r.dump["prefs"]["VOLUME1"].get<float>(), 0.5f);
    EXPECT_EQ(r.dump["prefs"]["NAME1"], "cow");
    fs::remove_all(save);
}

TEST(Headless, SaveFolderThatCannotBeMadeIsAClearError) {
    const fs::path base = TempFolder("blocked");
    fs::create_directories(base);
    // A plain file stands where a parent folder is needed, so creating the save folder fails
    // whatever the user's permissions are, even for root.
    std::ofstream(base / "file") << "x";
    const auto r = graze::app::RunHeadless(Headless(base / "file" / "save", 1));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.error.find((base / "file" / "save").string()), std::string::npos) << r.error;
    fs::remove_all(base);
}

TEST(Headless, SeededPrefsAreInTheStoreBeforeStartAndAScriptCanQuit) {
    const fs::path save = TempFolder("seed");
    fs::create_directories(save);
    const fs::path script = save / "quit.jsonl";
    std::ofstream(script) << "{\"at\": 0.5, \"quit\": true}\n";
    // The save goes one level down, apart from the script, which lies in the outer folder.
    auto o = Headless(save / "save", 600);
    // The fields are name, type and then one value slot per type; for an Int only the 8 counts.
    o.prefs.push_back({"LEVEL1", graze::app::SeedPref::Type::Int, 8, 0, ""});
    o.scriptFile = script.string();
    const auto r = graze::app::RunHeadless(o);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.dump["prefs"]["LEVEL1"], 8);
    // 0.5 s times 60 is 30, far below the 600 frames asked for, so only the script can have ended
    // the run.
    EXPECT_EQ(r.dump["frames"], 30) << "quit after half a second at 60 frames a second";
    fs::remove_all(save);
}

TEST(Headless, MalformedScriptIsAUsageErrorNamingTheLine) {
    const fs::path save = TempFolder("badscript");
    fs::create_directories(save);
    const fs::path script = save / "bad.jsonl";
    // The second line has a time but nothing to do, which is what makes it malformed.
    std::ofstream(script) << "{\"at\": 0, \"key\": \"H\"}\n{\"at\": 1}\n";
    auto o = Headless(save / "save", 10);
    o.scriptFile = script.string();
    const auto r = graze::app::RunHeadless(o);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.error.find("bad.jsonl line 2"), std::string::npos) << r.error;
    fs::remove_all(save);
}

TEST(Headless, MissingGameDataStopsTheStartNamingTheFile) {
    const fs::path save = TempFolder("noassets");
    auto o = Headless(save, 1);
    o.assetsDir = (save / "nowhere").string();
    const auto r = graze::app::RunHeadless(o);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.error.find("nowhere/services/tk_config.json"), std::string::npos) << r.error;
    fs::remove_all(save);
}

TEST(Headless, ABadUiLayoutStopsTheStartBeforePlayWithItsMessage) {
    const fs::path save = TempFolder("badlayout");
    const fs::path assets = save / "assets";
    fs::create_directories(save);
    // Works on a copy of the assets, since the layout is about to be damaged and the real files
    // serve the other tests.
    fs::copy(GRAZE_ASSETS_DIR, assets, fs::copy_options::recursive);
    nlohmann::json menus;
    // This temporary stream closes at the end of the statement, before the same file is truncated
    // and written below.
    std::ifstream(assets / "ui" / "menus.json") >> menus;
    menus["home"]["play"]["size"] = "x";
    std::ofstream(assets / "ui" / "menus.json", std::ios::trunc) << menus.dump(2);
    auto o = Headless(save / "save", 1);
    o.assetsDir = assets.string();
    const auto r = graze::app::RunHeadless(o);
    EXPECT_EQ(r.exitCode, 1);
    // Compared whole, unlike most errors here: file, path of the key inside it, what was expected
    // and what was found.
    EXPECT_EQ(r.error, (assets / "ui" / "menus.json").string() +
                           ": home.play.size: expected two numbers of 0 or more, got \"x\"");
    EXPECT_FALSE(r.dump.contains("state")) << "no frame was played";
    fs::remove_all(save);
}

#ifdef GRAZE_BINARY
namespace {

// Runs the built program through the shell, which splits the arguments at blanks, and discards its
// output. The value from system() is a wait status, so the exit code has to be extracted from it.
int RunGraze(const std::string& args) {
    const std::string cmd = std::string(GRAZE_BINARY) + " " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WEXITSTATUS(status);
}

}  // namespace

TEST(HeadlessBinary, ExitStatusesAndTheDumpFile) {
    const fs::path save = TempFolder("binary");
    // The dump lies beside the save folder, not in it, and so needs its own removal at the end.
    const fs::path dump = save.string() + ".json";
    EXPECT_EQ(RunGraze("--headless --frames 3 --save-dir " + save.string() + " --dump " + dump.string()), 0);
    std::ifstream in(dump);
    ASSERT_TRUE(in.good());
    const auto j = nlohmann::json::parse(in);
    EXPECT_EQ(j["frames"], 3);
    EXPECT_EQ(RunGraze("--headless --frames nope"), 2);
    EXPECT_EQ(RunGraze("--wat"), 2);
    // Relies on the first run having created the save folder. The file then blocks the deeper
    // folder, which gives status 1, as opposed to 2 for a bad command line.
    std::ofstream(save / "blocker") << "x";
    EXPECT_EQ(RunGraze("--headless --frames 1 --save-dir " + (save / "blocker" / "deeper").string()), 1);
    fs::remove_all(save);
    fs::remove(dump);
}
#endif

TEST(Headless, DumpListsTheActiveUiObjectsAndWhetherThePlayerMayMove) {
    const fs::path save = TempFolder("ui");
    const auto r = graze::app::RunHeadless(Headless(save, 30));
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.dump["cantMove"], false);
    ASSERT_TRUE(r.dump["ui"].is_array());
    // Both point into the dump, which stays unchanged while they are used. The loop must go on
    // taking entries by reference, or they would point at dead copies.
    const nlohmann::json* back = nullptr;
    const nlohmann::json* counterText = nullptr;
    for (const auto& entry : r.dump["ui"]) {
        ASSERT_TRUE(entry.contains("name") && entry.contains("interactable") && entry.contains("color")) << entry;
        ASSERT_EQ(entry["color"].size(), 4u) << entry;
        EXPECT_NE(entry["name"], "ButtonPlay") << "the home menu is hidden while playing: only active objects count";
        if (entry["name"] == "ButtonBack") back = &entry;
        // The presence of "text" is tested first because reading a missing key of a const JSON
        // object is undefined.
        if (entry["name"] == "Text" && entry.contains("text") && entry["text"] == "0") counterText = &entry;
    }
    ASSERT_NE(back, nullptr) << r.dump["ui"];
    EXPECT_EQ((*back)["interactable"], true);
    // A button's caption is not part of its own entry; labels appear as separate entries, like the
    // "Text" one found above.
    EXPECT_FALSE(back->contains("text"));
    EXPECT_NE(counterText, nullptr) << "the herd counter's label shows the empty herd";
    fs::remove_all(save);
}
