#pragma once
// The local journal of the services that talk to the outside (analytics, attribution): one JSON
// object a line, appended to a file in the save folder, so a run can be read back afterwards.
// The host emplaces it on the world with its path; without one, those events go nowhere.
//   world.Emplace<Tarvek::Velkit::Journal>(saveFolder + "/" + Tarvek::Velkit::Journal::kFileName);
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <string_view>

#include "engine/core/world.h"

namespace Tarvek::Velkit {

class Journal {
public:
    static constexpr const char* kFileName = "velkit_journal.jsonl";

    explicit Journal(std::string path);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const std::string& path() const { return _path; }

    // Appends {"service":…,"event":…, then `fields`' members} and flushes it. False when the file
    // cannot be written; that is reported once and play goes on.
    bool Write(std::string_view service, std::string_view event, const nlohmann::ordered_json& fields = {});
    int linesWritten() const { return _lines; }

    // The world's journal, or nothing.
    static Journal* Of(const engine::World& world) { return world.Get<Journal>(); }

private:
    std::string _path;
    std::FILE* _file = nullptr;
    bool _failed = false;
    int _lines = 0;
};

}  // namespace Tarvek::Velkit
