// The real game on a save that refuses writes: play goes on, and what it would have saved is in
// its memory, as the dump's prefs show.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/storage/prefs.h"

#ifdef GRAZE_BINARY
namespace {

namespace fs = std::filesystem;

// Clears the path and returns it without making the folder; the test leaves that to OpenPrefs. The
// process id keeps runs at the same time apart.
fs::path Folder(const std::string& name) {
    fs::path p = fs::temp_directory_path() / ("graze-refused-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(p);
    return p;
}

TEST(SaveRefused, ASharedMemoryFileThatIsAFolderLetsAMowingRunFinishWithItsValuesInMemory) {
    const fs::path save = Folder("shm");
    {
        // The block closes the store before the next step: SQLite uses a "-shm" file beside the
        // database while it is open in WAL mode, and the folder needs that name free.
        auto prefs = engine::storage::OpenPrefs(save.string());
        prefs->SetInt("LEVEL1", 2);
        prefs->SetInt("LITTLEANIMALNUMBER1", 5);
        prefs->SetInt("TK_PLAYER_LAUNCH_COUNT1", 7);
    }
    // SQLite cannot open a folder as its shared memory file, so the database refuses the game's
    // writes although its own file is intact.
    fs::create_directory(save / "prefs.sqlite-shm");
    const fs::path dump = save.string() + ".json";
    const std::string cmd = std::string(GRAZE_BINARY) + " --headless --frames 3600 --seed 1 --save-dir " +
                            save.string() + " --assets " + GRAZE_ASSETS_DIR + " --script " + GRAZE_SOURCE_DIR +
                            "/tests/app/dumps/forward.jsonl --dump " + dump.string() + " >/dev/null 2>&1";
    // The status is in the form wait gives, so it has to be taken apart with the macros below.
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::ifstream in(dump);
    ASSERT_TRUE(in) << "no dump";
    const nlohmann::json j = nlohmann::json::parse(in);
    const nlohmann::json& prefs = j["prefs"];
    // 7 in the file and one for this start.
    EXPECT_EQ(prefs["TK_PLAYER_LAUNCH_COUNT1"], 8) << "counted, in memory";
    EXPECT_GT(prefs["LEVEL1"].get<int>(), 2) << "the fields mown on this run";
    EXPECT_GT(prefs["LITTLEANIMALNUMBER1"].get<int>(), 5) << "the herd grown on this run";
    int refusals = 0;
    for (const auto& line : j["log"]) {
        const std::string text = line.get<std::string>();
        if (text.find("could not store") != std::string::npos) ++refusals;
    }
    EXPECT_EQ(refusals, 1) << "said once, not once per write";
    in.close();

    // The file is as it was before the run.
    fs::remove(save / "prefs.sqlite-shm");
    auto after = engine::storage::OpenPrefs(save.string());
    EXPECT_EQ(after->GetInt("LEVEL1"), 2);
    // Still 7, not the 8 of the dump: the launch was counted in memory alone.
    EXPECT_EQ(after->GetInt("TK_PLAYER_LAUNCH_COUNT1"), 7);
    fs::remove_all(save);
    fs::remove(dump);
}

}  // namespace
#endif
