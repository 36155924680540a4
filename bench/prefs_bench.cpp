// One preference write through the SQLite store, against what a developer might write instead:
// the whole store rewritten as a JSON file, atomically (dump, temp file, fsync, rename). Both hold
// 200 keys and both are durable when the call returns.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/storage/prefs.h"
#include "figures.h"

namespace {

constexpr int kKeys = 200;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "graze-prefs-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) _path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool ok() const { return !_path.empty(); }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

// A save of the size the game keeps: counters, volumes, names, a third of each.
std::string KeyOf(int i) { return fmt::format("Field{:03}.Progress", i); }

void FillPrefs(engine::storage::Prefs& prefs) {
    for (int i = 0; i < kKeys; ++i) {
        switch (i % 3) {
            case 0: prefs.SetInt(KeyOf(i), i * 17); break;
            case 1: prefs.SetFloat(KeyOf(i), static_cast<float>(i) * 0.25f); break;
            default: prefs.SetString(KeyOf(i), fmt::format("Species{}", i)); break;
        }
    }
}

nlohmann::json FillJson() {
    nlohmann::json doc = nlohmann::json::object();
    for (int i = 0; i < kKeys; ++i) {
        switch (i % 3) {
            case 0: doc[KeyOf(i)] = i * 17; break;
            case 1: doc[KeyOf(i)] = static_cast<float>(i) * 0.25f; break;
            default: doc[KeyOf(i)] = fmt::format("Species{}", i); break;
        }
    }
    return doc;
}

// Write to a temp file, sync it, rename over the old one: a crash leaves either file whole.
bool WriteAtomically(const std::string& path, const std::string& text, std::string& error) {
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

void BM_PrefsWriteSqlite(benchmark::State& state) {
    TempFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("could not make a temp folder");
        return;
    }
    auto prefs = engine::storage::OpenPrefs(folder.path());
    FillPrefs(*prefs);
    int stars = 0;
    // A changing value, so every iteration reaches the file.
    for (auto _ : state) prefs->SetInt("Stars", ++stars);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsWriteSqlite);

void BM_PrefsRewriteJson(benchmark::State& state) {
    TempFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("could not make a temp folder");
        return;
    }
    const std::string path = folder.path() + "/prefs.json";
    nlohmann::json doc = FillJson();
    int stars = 0;
    std::string error;
    for (auto _ : state) {
        doc["Stars"] = ++stars;
        if (!WriteAtomically(path, doc.dump(), error)) {
            state.SkipWithError(("could not write the JSON file: " + error).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsRewriteJson);

[[maybe_unused]] const bool kFigures = [] {
    bench::Ratio("prefs.write_vs_json_rewrite", "BM_PrefsRewriteJson", "BM_PrefsWriteSqlite");
    bench::TimeOf("prefs.write_us", "BM_PrefsWriteSqlite", "us");
    return true;
}();

}  // namespace
