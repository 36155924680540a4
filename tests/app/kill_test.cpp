// The kill tool: the real game on a mowing run, killed with SIGKILL at random moments and restarted
// on the same save each time. After every kill the save must open clean and hold everything it had
// taken: the launch counted once per start, the level and the herd never lower than before.
//
// CTest runs a few kills; GRAZE_KILLS=155 runs more by hand, GRAZE_KILL_SEED=S replays the moments
// of a run that printed seed S.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/storage/prefs.h"

#ifdef GRAZE_BINARY
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kScript = fs::path(GRAZE_SOURCE_DIR) / "tests/app/dumps/forward.jsonl";
// Far more frames than a kill lets pass: every run ends by the kill, or by its end.
constexpr int kFrames = 40000;
// The line that says play began: the launch was counted before it.
constexpr const char* kPlayBegan = "Level : ";
constexpr const char* kLevelLine = "Current level : ";
// Lines that say a save did not open clean.
constexpr const char* kBadSave[] = {"damaged", "set aside", "moved it to", "Could not open preferences",
                                    "is not a Graze preferences file"};

// A count from the environment, or `fallback`; anything but a whole number in [1, max] is refused.
std::optional<long> FromEnvironment(const char* name, long fallback, long max, std::string& error) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > max) {
        error = fmt::format("{}=\"{}\" is not a whole number from 1 to {}", name, text, max);
        return std::nullopt;
    }
    return value;
}

struct Saved {
    int level = 0;
    int herd = 0;
    int launches = 0;
};

// Reads a copy of the save, so the next start finds the folder exactly as the kill left it.
Saved ReadSave(const fs::path& save, const fs::path& scratch, std::vector<std::string>& problems) {
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    // A kill early in the first start can come before the game has made its save folder at all.
    if (fs::is_directory(save))
        for (const auto& entry : fs::directory_iterator(save)) {
            if (entry.path().filename().string().rfind("prefs.sqlite", 0) == 0)
                fs::copy_file(entry.path(), scratch / entry.path().filename());
        }
    Saved s;
    engine::log::MemorySink sink;
    {
        auto prefs = engine::storage::OpenPrefs(scratch.string());
        s.level = prefs->GetInt("LEVEL1", 1);
        s.herd = prefs->GetInt("LITTLEANIMALNUMBER1");
        s.launches = prefs->GetInt("TK_PLAYER_LAUNCH_COUNT1");
    }
    for (const auto& line : sink.lines())
        if (line.level >= engine::log::Level::Warning) problems.push_back(line.text);
    fs::remove_all(scratch);
    return s;
}

// One start of the game; `killAfter` counts from the start, or from the first play line.
struct GameRun {
    bool killed = false;
    bool sawPlay = false;
    int exitCode = -1;
    int lastLevelLine = 0;
    std::vector<std::string> lines;
};

GameRun StartAndKill(const std::vector<std::string>& args, std::optional<std::chrono::microseconds> killFromStart,
                     std::optional<std::chrono::microseconds> killFromPlay) {
    GameRun run;
    int out[2];
    if (pipe(out) != 0) {
        ADD_FAILURE() << "pipe failed";
        return run;
    }
    // Built before the fork: the child only execs.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    const Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> deadline;
    if (killFromStart) deadline = start + *killFromStart;
    // A run that never reaches play within this is stuck.
    const Clock::time_point giveUp = start + std::chrono::seconds(60);
    std::string pending;
    bool open = true;
    while (open) {
        const Clock::time_point now = Clock::now();
        if (deadline && now >= *deadline) {
            kill(child, SIGKILL);
            run.killed = true;
            break;
        }
        if (now >= giveUp) {
            kill(child, SIGKILL);
            ADD_FAILURE() << "the game neither ended nor was killed within a minute";
            break;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>((deadline ? *deadline : giveUp) - now);
        pollfd p{out[0], POLLIN, 0};
        poll(&p, 1, static_cast<int>(std::max<long>(0, std::min<long>(wait.count(), 50))));
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n == 0) open = false;
            if (n <= 0) break;
            pending.append(buffer, static_cast<size_t>(n));
        }
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string line = pending.substr(0, end);
            if (!run.sawPlay && line.find(kPlayBegan) != std::string::npos) {
                run.sawPlay = true;
                if (killFromPlay && !deadline) deadline = Clock::now() + *killFromPlay;
            }
            if (const size_t at = line.find(kLevelLine); at != std::string::npos)
                run.lastLevelLine = std::atoi(line.c_str() + at + std::strlen(kLevelLine));
            run.lines.push_back(std::move(line));
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(out[0]);
    if (!run.killed) run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

void ExpectCleanOpen(const GameRun& run, const std::string& what) {
    for (const std::string& line : run.lines)
        for (const char* bad : kBadSave) EXPECT_EQ(line.find(bad), std::string::npos) << what << ": " << line;
}

TEST(KillTool, TheSaveSurvivesKillsAtRandomMomentsOfAMowingRun) {
    std::string error;
    const auto kills = FromEnvironment("GRAZE_KILLS", 5, 100000, error);
    ASSERT_TRUE(kills) << error;
    const auto seed =
        FromEnvironment("GRAZE_KILL_SEED", static_cast<long>(std::random_device{}() % 1000000 + 1), 1000000000, error);
    ASSERT_TRUE(seed) << error;
    std::printf("kill tool: %ld kills, seed %ld (GRAZE_KILL_SEED=%ld replays these moments)\n", *kills, *seed, *seed);
    std::fflush(stdout);
    RecordProperty("seed", static_cast<int>(*seed));
    std::mt19937 random(static_cast<unsigned>(*seed));

    const fs::path save = fs::temp_directory_path() / fmt::format("graze-kill-{}-{}", getpid(), *seed);
    const fs::path scratch = save.string() + "-read";
    fs::remove_all(save);
    const std::vector<std::string> args = {GRAZE_BINARY, "--headless",     "--frames", "0",
                                           "--save-dir", save.string(),    "--assets", GRAZE_ASSETS_DIR,
                                           "--script",   kScript.string(), "--seed",   "1"};
    auto withFrames = [&](int frames) {
        std::vector<std::string> a = args;
        a[3] = std::to_string(frames);
        return a;
    };

    Saved before;
    for (long k = 0; k < *kills; ++k) {
        // Most kills land in play, some while the game starts (opening the save, the first writes).
        const bool duringStart = std::uniform_int_distribution<int>(0, 3)(random) == 0;
        const auto at = std::chrono::microseconds(duringStart ? std::uniform_int_distribution<int>(0, 60000)(random)
                                                              : std::uniform_int_distribution<int>(0, 400000)(random));
        const std::string what = fmt::format("kill {} of {}, {} us after {}", k + 1, *kills, at.count(),
                                             duringStart ? "the start" : "play began");
        SCOPED_TRACE(what);
        const GameRun run = duringStart ? StartAndKill(withFrames(kFrames), at, std::nullopt)
                                        : StartAndKill(withFrames(kFrames), std::nullopt, at);
        ExpectCleanOpen(run, what);
        if (!run.killed) {
            EXPECT_EQ(run.exitCode, 0) << "a run that ends on its own ends clean";
        }

        std::vector<std::string> problems;
        const Saved after = ReadSave(save, scratch, problems);
        EXPECT_TRUE(problems.empty()) << what << ": the save opened with: " << problems.front();
        if (run.sawPlay) {
            EXPECT_EQ(after.launches, before.launches + 1) << "one launch counted per start that played";
        } else {
            EXPECT_GE(after.launches, before.launches);
            EXPECT_LE(after.launches, before.launches + 1);
        }
        EXPECT_GE(after.level, before.level);
        EXPECT_GE(after.level, run.lastLevelLine) << "a level the game announced was saved before it said so";
        // Nothing on this run spends babies, so the herd only grows.
        EXPECT_GE(after.herd, before.herd);
        std::printf("%s: %s; level %d, herd %d, launches %d\n", what.c_str(), run.killed ? "killed" : "ended first",
                    after.level, after.herd, after.launches);
        if (::testing::Test::HasFailure()) break;
        before = after;
    }

    // The last start plays to its end and quits: clean, counted once, nothing lost.
    const fs::path dumpFile = save.string() + ".json";
    std::vector<std::string> last = withFrames(600);
    last.insert(last.end(), {"--dump", dumpFile.string()});
    const GameRun final = StartAndKill(last, std::nullopt, std::nullopt);
    ExpectCleanOpen(final, "the last start");
    EXPECT_EQ(final.exitCode, 0);
    std::ifstream in(dumpFile);
    ASSERT_TRUE(in) << "no dump from the last start";
    const nlohmann::json dump = nlohmann::json::parse(in);
    EXPECT_EQ(dump["prefs"]["TK_PLAYER_LAUNCH_COUNT1"], before.launches + 1);
    EXPECT_GE(dump["prefs"].value("LEVEL1", 1), before.level);
    EXPECT_GE(dump["prefs"].value("LITTLEANIMALNUMBER1", 0), before.herd);
    in.close();
    fs::remove(dumpFile);
    fs::remove_all(save);
}

}  // namespace
#endif
