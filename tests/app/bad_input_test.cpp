// The bad-input table: the real runner, as a subprocess with a time bound, against spoilt options,
// scripts, saves and asset files. Each row says what it expects: a clear error (the exit code and a
// fragment of the message on stderr) or a recovery (exit 0, and when given a line of the dump's log).
// A crash fails its row with the signal, a hang with the time bound; neither stops the table.
//
// GRAZE_BAD_INPUT_LONG=1 adds a sweep by hand: every asset file cut at many lengths.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifdef GRAZE_BINARY
namespace fs = std::filesystem;

namespace {

// A run that takes longer than this is a hang: a normal short run starts and ends in well under it.
constexpr auto kTimeBound = std::chrono::seconds(20);
// Kept as text because it goes straight into the argument list. Rows that need a longer run add a
// second `--frames` after this one and rely on the later value counting.
constexpr const char* kFrames = "5";

// `exitCode` stays -1 unless the runner exited by itself, and that is also the value of
// kEndsCleanly. ExpectOutcome therefore looks at `hung` and `signal` before it looks at the code.
struct Outcome {
    int exitCode = -1;
    int signal = 0;
    bool hung = false;
    std::string stderrText;
};

// Reads the bytes unchanged. A file that does not exist gives an empty string, so a dump that was
// never written fails later as "no dump" rather than here.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the game binary with `args`, its stderr into `folder`/stderr.txt, killed past the time bound.
Outcome RunBounded(const std::vector<std::string>& args, const fs::path& folder) {
    const fs::path errFile = folder / "stderr.txt";
    std::vector<std::string> argv{GRAZE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    // execv wants an array of char pointers ended by a null. The pointers lead into the strings of
    // `argv`, so that vector must not change from here on.
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    Outcome out;
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "cannot start the runner";
        return out;
    }
    if (pid == 0) {
        // The child drops its stdout and sends its stderr to the file. If that fails it ends with
        // 126, and with 127 if the binary cannot be started; no row expects either, so both show
        // up as failures. `_exit` keeps the copied process from running the test program's exit
        // handlers.
        if (!freopen("/dev/null", "w", stdout) || !freopen(errFile.c_str(), "w", stderr)) _exit(126);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    // The steady clock is not moved by changes to the system time, so the bound stays 20 seconds.
    const auto deadline = std::chrono::steady_clock::now() + kTimeBound;
    int status = 0;
    for (;;) {
        // WNOHANG returns at once while the child is still running, which lets the loop watch the
        // deadline between sleeps of 10 ms.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Waits for the killed child to be gone, so that it leaves no zombie and writes
            // nothing more to the file read below.
            waitpid(pid, &status, 0);
            out.hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A hung run keeps exit code -1 and signal 0: the SIGKILL that ended it came from this
    // function and says nothing about the runner.
    if (!out.hung && WIFEXITED(status)) out.exitCode = WEXITSTATUS(status);
    if (!out.hung && WIFSIGNALED(status)) out.signal = WTERMSIG(status);
    // Read only after the child has ended, so the text is complete.
    out.stderrText = ReadAll(errFile);
    return out;
}

// The temporary stream closes at the end of the statement, so the content is written out before
// the runner starts.
void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// The folder a row works in: a fresh copy of the build's assets, a save folder, room for a script.
struct Workspace {
    fs::path root, assets, save, dump;
    explicit Workspace(const std::string& name) {
        // The process id keeps test processes that run at the same time out of each other's
        // folders; the row's name separates the rows within one process.
        root = fs::temp_directory_path() / ("graze-bad-input-" + name + "-" + std::to_string(getpid()));
        // An earlier process with the same id may have left its folder behind.
        fs::remove_all(root);
        fs::create_directories(root);
        assets = root / "assets";
        // Rows spoil this copy, so the build's own assets stay whole for the next row.
        fs::copy(GRAZE_ASSETS_DIR, assets, fs::copy_options::recursive);
        // Only named here, not created: the runner is given a save folder that does not exist yet.
        save = root / "save";
        dump = root / "dump.json";
    }
    ~Workspace() {
        // With an error code the removal reports failure instead of throwing, which a destructor
        // must not do. A folder that cannot be removed does not fail the row.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path In(const std::string& relative) const { return assets / relative; }
    fs::path Script() const { return root / "script.jsonl"; }
};

// A row whose value the tuning and save ranges decide: clamped and logged (exit 0) or refused at the
// start (exit 1, naming the file); either way no crash, no hang, no other status.
constexpr int kEndsCleanly = -1;

// `name` becomes both the test's name and part of its folder's name. `spoil` may be null when the
// arguments alone are the bad input, and a null `fragment` means that no message is checked.
struct Row {
    const char* name;
    std::vector<std::string> args;  // after the defaults; "{script}" stands for the row's script file
    std::function<void(const Workspace&)> spoil;
    int exitCode;          // or kEndsCleanly
    const char* fragment;  // on stderr when the row fails the start, in the dump's log when it runs
};

Outcome RunRow(const Row& row, const Workspace& w) {
    // Runs after the workspace has been copied and before the runner starts, so the runner sees
    // the spoilt files from its first read.
    if (row.spoil) row.spoil(w);
    std::vector<std::string> args{"--headless", "--frames",      kFrames,    "--save-dir",     w.save.string(),
                                  "--dump",     w.dump.string(), "--assets", w.assets.string()};
    // Taken by value, because the placeholder is replaced in the copy while the table stays as it
    // is. The 8 is the length of "{script}", and only its first occurrence in an argument is
    // replaced.
    for (std::string a : row.args) {
        if (const size_t at = a.find("{script}"); at != std::string::npos) a.replace(at, 8, w.Script().string());
        args.push_back(a);
    }
    return RunBounded(args, w.root);
}

// The order of the checks matters: a hang or a signal leaves no exit code to judge, so either ends
// the function before the code is compared.
void ExpectOutcome(const Row& row, const Workspace& w, const Outcome& o) {
    ASSERT_FALSE(o.hung) << row.name << ": the runner did not end within the time bound";
    ASSERT_EQ(o.signal, 0) << row.name << ": the runner died of signal " << o.signal << "\n" << o.stderrText;
    if (row.exitCode == kEndsCleanly) {
        EXPECT_TRUE(o.exitCode == 0 || o.exitCode == 1) << row.name << ": exit " << o.exitCode << "\n" << o.stderrText;
        // The fragment is asked for only when the start was refused. A run that clamped the value
        // and ended with 0 passes without a look at its log.
        if (o.exitCode == 1 && row.fragment) {
            EXPECT_NE(o.stderrText.find(row.fragment), std::string::npos) << row.name << "\n" << o.stderrText;
        }
        return;
    }
    EXPECT_EQ(o.exitCode, row.exitCode) << row.name << "\n" << o.stderrText;
    if (!row.fragment) return;
    // A refused start is judged by its stderr; the dump is read only for rows that expect exit 0.
    if (row.exitCode != 0) {
        EXPECT_NE(o.stderrText.find(row.fragment), std::string::npos)
            << row.name << ": stderr lacks \"" << row.fragment << "\":\n"
            << o.stderrText;
        return;
    }
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, which
    // is no object, and the row fails with its name instead of a parse error.
    const nlohmann::json dump = nlohmann::json::parse(ReadAll(w.dump), nullptr, false);
    ASSERT_TRUE(dump.is_object() && dump["log"].is_array()) << row.name << ": no dump";
    bool found = false;
    // One line that contains the fragment is enough, wherever in the log it stands.
    for (const auto& line : dump["log"])
        found = found || line.get<std::string>().find(row.fragment) != std::string::npos;
    EXPECT_TRUE(found) << row.name << ": the dump's log lacks \"" << row.fragment << "\"";
}

// The returned function holds its own copy of the text, as it runs long after the table was built.
// The text is written by its length, so it may contain zero bytes when the caller builds the
// string with an explicit size, as ScriptBinary does.
auto ScriptOf(std::string text) {
    return [text](const Workspace& w) { WriteFile(w.Script(), text); };
}
// Replaces `file` (under the assets copy) by `text`.
auto AssetIs(std::string file, std::string text) {
    return [file, text](const Workspace& w) { WriteFile(w.In(file), text); };
}
// Cuts `file` (under the assets copy) to `fraction` of its length, or to `bytes` when given.
auto AssetCut(std::string file, double fraction, long bytes = -1) {
    // A `bytes` of 0 counts as given and empties the file; only a negative value falls back on the
    // fraction. Half of a 1001-byte file is 500 bytes, as the conversion drops the rest.
    return [file, fraction, bytes](const Workspace& w) {
        const auto size = fs::file_size(w.In(file));
        fs::resize_file(w.In(file), bytes >= 0 ? static_cast<uintmax_t>(bytes)
                                               : static_cast<uintmax_t>(static_cast<double>(size) * fraction));
    };
}
auto AssetIsAFolder(std::string file) {
    return [file](const Workspace& w) {
        // The file has to go first, since a folder cannot be created under a name that a file
        // holds. The path then exists but cannot be read as a file.
        fs::remove(w.In(file));
        fs::create_directories(w.In(file));
    };
}
// Sets the JSON value at `pointer` in `file` (under the assets copy).
auto AssetValue(std::string file, std::string pointer, nlohmann::json value) {
    return [file, pointer, value](const Workspace& w) {
        // The asset has to be valid JSON before it is changed; if it is not, the parse throws and
        // the row fails here.
        nlohmann::json j = nlohmann::json::parse(ReadAll(w.In(file)));
        // A pointer to a member that does not exist adds it instead of failing. When a key is
        // renamed in the assets, its row must follow, or it would spoil a value that the game does
        // not read.
        j[nlohmann::json::json_pointer(pointer)] = value;
        WriteFile(w.In(file), j.dump(2));
    };
}

// Refused options and scripts expect exit 2 and refused asset files exit 1, while bad save values
// expect a normal run with exit 0. A new row's name must be unique and made of letters, digits or
// underscores, because GoogleTest takes it as the test's name.
const Row kRows[] = {
    // ---- options: each numeric option's range, NaN and inf, and the words
    {"FramesNegative", {"--frames", "-1"}, nullptr, 2, "--frames expects a count of frames from 0 to 100000000"},
    {"FramesPastTheRange", {"--frames", "100000001"}, nullptr, 2, "from 0 to 100000000"},
    {"FramesNotAWholeNumber", {"--frames", "1e3"}, nullptr, 2, "'1e3'"},
    {"FramesEmpty", {"--frames="}, nullptr, 2, "--frames"},
    {"FixedDtTiny", {"--fixed-dt", "1e-30"}, nullptr, 2, "--fixed-dt expects seconds per frame from 0.0001 to 1"},
    {"FixedDtNegative", {"--fixed-dt", "-0.01"}, nullptr, 2, "--fixed-dt"},
    {"FixedDtTooLong", {"--fixed-dt", "2"}, nullptr, 2, "--fixed-dt"},
    {"FixedDtNaN", {"--fixed-dt", "nan"}, nullptr, 2, "'nan'"},
    {"FixedDtInf", {"--fixed-dt", "inf"}, nullptr, 2, "'inf'"},
    {"FixedDtOverflow", {"--fixed-dt", "1e999"}, nullptr, 2, "--fixed-dt"},
    {"FixedDtAtTheBound", {"--fixed-dt", "0.0001"}, nullptr, 0, nullptr},
    {"SeedNegative", {"--seed", "-1"}, nullptr, 2, "--seed expects a whole number from 0 to"},
    {"SeedOverflow", {"--seed", "99999999999999999999"}, nullptr, 2, "--seed"},
    {"ScreenZero", {"--screen", "0x0"}, nullptr, 2, "each side from 16 to 8192 pixels"},
    {"ScreenHuge", {"--screen", "100000x100"}, nullptr, 2, "--screen"},
    {"ScreenHalf", {"--screen", "1080x"}, nullptr, 2, "--screen"},
    {"ScreenshotFarAway",
     {"--screenshot", "shot.png", "--at", "1e9"},
     nullptr,
     2,
     "--at expects seconds from 0 to 3600"},
    {"ScreenshotAtNaN", {"--screenshot", "shot.png", "--at", "nan"}, nullptr, 2, "--at"},
    {"ScreenshotAtNegative", {"--screenshot", "shot.png", "--at", "-1"}, nullptr, 2, "--at"},
    {"PrefIntOverflow", {"--pref", "LEVEL1=int:99999999999"}, nullptr, 2, "is not a whole number"},
    {"PrefFloatNaN", {"--pref", "X1=float:nan"}, nullptr, 2, "is not a number"},
    {"UnknownOption", {"--frame", "3"}, nullptr, 2, "unknown option '--frame'"},
    // ---- save values: whatever is seeded, the game starts and ends (their clamping is the save's)
    {"SaveLevelNegative", {"--pref", "LEVEL1=int:-5"}, nullptr, 0, nullptr},
    {"SaveLevelHuge", {"--pref", "LEVEL1=int:2147483647"}, nullptr, 0, nullptr},
    {"SaveAnimalLevelNegative", {"--pref", "LEVELANIMAL1=int:-2147483648"}, nullptr, 0, nullptr},
    {"SaveAnimalLevelHuge", {"--pref", "LEVELANIMAL1=int:2147483647"}, nullptr, 0, nullptr},
    {"SaveStarsNegative", {"--pref", "STARSNUMBER1=int:-1"}, nullptr, 0, nullptr},
    {"SaveFieldHuge", {"--pref", "CURRENTMAXFIELD1=int:1000000"}, nullptr, 0, nullptr},
    {"SaveSpellNegative", {"--pref", "CURRENTSPELLANIMAL1=int:-7"}, nullptr, 0, nullptr},
    {"SaveLevelAsText", {"--pref", "LEVEL1=string:eight"}, nullptr, 0, nullptr},
    {"SaveLevelAsFloat", {"--pref", "LEVEL1=float:3e38"}, nullptr, 0, nullptr},
    // ---- scripts: not a file, too big, cut, empty, wrong types
    {"ScriptIsAFolder", {"--script", "/tmp"}, nullptr, 2, "the script '/tmp' is a folder"},
    {"ScriptIsADevice", {"--script", "/dev/zero"}, nullptr, 2, "the script '/dev/zero' is not a regular file"},
    {"ScriptMissing", {"--script", "/nonexistent/ride.jsonl"}, nullptr, 2, "there is no such file"},
    {"ScriptTooBig",
     {"--script", "{script}"},
     [](const Workspace& w) {
         // Each line is a valid step, so the size alone is at fault. At 24 bytes a line, the loop
         // stops after 174763 lines with 4194312 bytes, 8 more than 4 MiB.
         std::string line = "{\"at\": 0.5, \"key\": \"H\"}\n";
         std::string text;
         while (text.size() <= (4u << 20)) text += line;
         WriteFile(w.Script(), text);
     },
     2,
     "a script may hold"},
    {"ScriptEmpty", {"--script", "{script}"}, ScriptOf(""), 0, nullptr},
    {"ScriptLineCut",
     {"--script", "{script}"},
     ScriptOf("{\"at\": 0.5, \"drag\": {\"from\": [540, 19"),
     2,
     "line 1: not valid JSON"},
    {"ScriptBinary",
     {"--script", "{script}"},
     ScriptOf(std::string("\x00\xff\xfe\x01garbage", 12)),
     2,
     "not valid JSON"},
    {"ScriptTimeNegative",
     {"--script", "{script}"},
     ScriptOf("{\"at\": -1, \"key\": \"H\"}\n"),
     2,
     "\"at\" must be seconds"},
    {"ScriptTimeOverflow", {"--script", "{script}"}, ScriptOf("{\"at\": 1e999, \"key\": \"H\"}\n"), 2, "line 1"},
    {"ScriptTimeAsText",
     {"--script", "{script}"},
     ScriptOf("{\"at\": \"soon\", \"key\": \"H\"}\n"),
     2,
     "\"at\" must be seconds"},
    {"ScriptTimeFarAway", {"--script", "{script}"}, ScriptOf("{\"at\": 1e300, \"key\": \"H\"}\n"), 0, nullptr},
    {"ScriptDragForever",
     {"--script", "{script}"},
     ScriptOf("{\"at\": 0, \"drag\": {\"from\": [540, 1800], \"to\": [1e30, -1e30], \"over\": 1e300}}\n"),
     0,
     nullptr},
    {"ScriptUnknownKey", {"--script", "{script}"}, ScriptOf("{\"at\": 0, \"key\": \"Hyper\"}\n"), 2, "must name a key"},
    {"ScriptClickNothing",
     {"--script", "{script}"},
     ScriptOf("{\"at\": 0, \"click\": \"NoSuchButton\"}\n"),
     0,
     "no active UI object named \"NoSuchButton\""},
    // ---- asset files: cut, empty, the wrong type, huge numbers, missing, a folder
    {"TuningStatsCut", {}, AssetCut("tuning/stats.json", 0.5), 1, "tuning/stats.json"},
    {"TuningStatsEmpty", {}, AssetIs("tuning/stats.json", ""), 1, "tuning/stats.json"},
    {"TuningStatsAnArray", {}, AssetIs("tuning/stats.json", "[1, 2, 3]"), 1, "tuning/stats.json"},
    {"TuningStatsMissing",
     {},
     [](const Workspace& w) { fs::remove(w.In("tuning/stats.json")); },
     1,
     "tuning/stats.json"},
    {"TuningStatsAFolder", {}, AssetIsAFolder("tuning/stats.json"), 1, "tuning/stats.json"},
    {"TuningSpeedAsText",
     {},
     AssetValue("tuning/stats.json", "/TestStatsUtils/playerBaseSpeed", "fast"),
     1,
     "playerBaseSpeed"},
    {"TuningSpeedHuge",
     {"--frames", "120"},
     AssetValue("tuning/stats.json", "/TestStatsUtils/playerBaseSpeed", 1e308),
     kEndsCleanly,
     "playerBaseSpeed"},
    {"TuningDifficultyHuge",
     {"--frames", "120"},
     AssetValue("tuning/stats.json", "/TestStatsUtils/difficultyMax", 1e308),
     kEndsCleanly,
     "difficultyMax"},
    {"TuningBaseSpeedHuge",
     {"--frames", "120"},
     AssetValue("tuning/stats.json", "/baseStats/SPEED", 2147483647),
     kEndsCleanly,
     "SPEED"},
    {"TuningFieldWidthHuge",
     {"--frames", "120"},
     AssetValue("tuning/fields.json", "/grassLayout/fieldWidth", 1e30),
     kEndsCleanly,
     "fieldWidth"},
    {"TuningFieldSpacingTiny",
     {"--frames", "120"},
     AssetValue("tuning/fields.json", "/grassLayout/spaceX", 1e-30),
     kEndsCleanly,
     "spaceX"},
    {"TuningFieldsCut", {}, AssetCut("tuning/fields.json", 0.3), 1, "tuning/fields.json"},
    {"TuningFieldsEmptyList",
     {},
     AssetValue("tuning/fields.json", "/fields", nlohmann::json::array()),
     1,
     "tuning/fields.json"},
    {"TuningAnimalsCut", {}, AssetCut("tuning/animals.json", 0.5), 1, "tuning/animals.json"},
    {"TuningAnimalsAString", {}, AssetIs("tuning/animals.json", "\"cows\""), 1, "tuning/animals.json"},
    {"TuningMapsCut", {}, AssetCut("tuning/maps.json", 0.5), 1, "tuning/maps.json"},
    {"UiMenusCut", {}, AssetCut("ui/menus.json", 0.5), 1, "ui/menus.json"},
    {"UiHudEmpty", {}, AssetIs("ui/hud.json", ""), 1, "ui/hud.json"},
    {"UiJoystickANumber", {}, AssetIs("ui/joystick.json", "42"), 1, "ui/joystick.json"},
    {"UiWidgetsCut", {}, AssetCut("ui/widgets.json", 0.5), 1, "ui/widgets.json"},
    {"ServicesConfigCut", {}, AssetCut("services/tk_config.json", 0.5), 1, "services/tk_config.json"},
    {"ServicesConfigEmpty", {}, AssetIs("services/tk_config.json", ""), 1, "services/tk_config.json"},
    {"ServicesConfigAList", {}, AssetIs("services/tk_config.json", "[]"), 1, "services/tk_config.json"},
    {"FontFirst2000Bytes", {}, AssetCut("fonts/DejaVuSans.ttf", 0, 2000), 1, "cannot load the interface font"},
    {"FontHalf", {}, AssetCut("fonts/DejaVuSans.ttf", 0.5), 1, "fonts/DejaVuSans.ttf"},
    {"FontHeaderOnly", {}, AssetCut("fonts/DejaVuSans.ttf", 0, 12), 1, "fonts/DejaVuSans.ttf"},
    {"FontEmpty", {}, AssetIs("fonts/DejaVuSans.ttf", ""), 1, "fonts/DejaVuSans.ttf"},
    {"FontText",
     {},
     AssetIs("fonts/DejaVuSans.ttf", "not a font, though long enough for a header"),
     1,
     "not a TrueType or OpenType font"},
    {"FontAFolder", {}, AssetIsAFolder("fonts/DejaVuSans.ttf"), 1, "not a regular file"},
    {"FontMissing",
     {},
     [](const Workspace& w) { fs::remove(w.In("fonts/DejaVuSans.ttf")); },
     1,
     "fonts/DejaVuSans.ttf"},
};

// Holds no state: each row builds its own workspace, so rows can run alone or in any order.
class BadInput : public testing::TestWithParam<Row> {};

TEST_P(BadInput, EndsAsTheRowExpects) {
    const Row& row = GetParam();
    // Has to outlive ExpectOutcome, which reads the dump from this folder; the folder is removed
    // when the test ends.
    const Workspace w(row.name);
    ExpectOutcome(row, w, RunRow(row, w));
}

// Names each test after its row, so that a single row can be picked with a filter such as
// `Rows/BadInput.FontHalf`.
INSTANTIATE_TEST_SUITE_P(Rows, BadInput, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// By hand: every asset file cut at many lengths still ends with a clear error or a clean run.
TEST(BadInputLong, EveryAssetFileCutAtManyLengths) {
    // Only the presence of the variable counts, so setting it to 0 starts the sweep as well.
    if (!std::getenv("GRAZE_BAD_INPUT_LONG")) GTEST_SKIP() << "set GRAZE_BAD_INPUT_LONG=1 to run the sweep";
    // Walks the build's own assets for the names and sizes; the cutting is done in each run's
    // copy.
    for (const auto& entry : fs::recursive_directory_iterator(GRAZE_ASSETS_DIR)) {
        if (!entry.is_regular_file() || entry.path().filename() == ".keep") continue;
        // The relative path serves twice: it finds the file in the copy, and it is the text that
        // stderr has to contain.
        const std::string file = fs::relative(entry.path(), GRAZE_ASSETS_DIR).string();
        const auto size = entry.file_size();
        for (int k = 0; k < 16; ++k) {
            // Sixteen cuts from nothing to 15/16 of the file, never its full length. A file of
            // 1000 bytes is cut to 0, 62, 125 and so on up to 937.
            const long cut = static_cast<long>(size * static_cast<uintmax_t>(k) / 16);
            // Passes the length in bytes, so the fraction of 0 is ignored. This row does not go
            // through ExpectOutcome; the checks below judge the run themselves.
            const Row row{"cut", {}, AssetCut(file, 0, cut), 1, nullptr};
            // The same folder name serves every cut, because the workspace is removed at the end
            // of each pass and copied afresh in the next.
            const Workspace w("long");
            const Outcome o = RunRow(row, w);
            // A hang or a crash ends the whole sweep at that file, while a wrong exit code or
            // message is noted and the sweep goes on.
            ASSERT_FALSE(o.hung) << file << " cut to " << cut;
            ASSERT_EQ(o.signal, 0) << file << " cut to " << cut << "\n" << o.stderrText;
            // Stricter than the table's kEndsCleanly rows: each cut has to be refused with exit 1
            // and a message that names the file.
            EXPECT_TRUE(o.exitCode == 1 && o.stderrText.find(file) != std::string::npos)
                << file << " cut to " << cut << ": exit " << o.exitCode << "\n"
                << o.stderrText;
        }
    }
}

}  // namespace
#endif
