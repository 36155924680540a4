#pragma once
// The local journal of the services that talk to the outside (analytics, attribution): one JSON
// object a line, appended to a file in the save folder, so a run can be read back afterwards.
// The host emplaces it on the world with its path; without one, those events go nowhere.
//   world.Emplace<Tarvek::Velkit::Journal>(saveFolder + "/" + Tarvek::Velkit::Journal::kFileName);
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/world.h"

namespace Tarvek::Velkit {

// One member of a journal line: a whole number, a number, a text or any JSON value, all borrowed
// for the call. Events in play carry numbers and texts, so writing them builds no JSON tree.
struct JournalField {
    enum class Kind { Int, Number, Text, Json };

    JournalField(std::string_view k, int v) : key(k), kind(Kind::Int), whole(v) {}
    JournalField(std::string_view k, int64_t v) : key(k), kind(Kind::Int), whole(v) {}
    JournalField(std::string_view k, double v) : key(k), kind(Kind::Number), number(v) {}
    JournalField(std::string_view k, std::string_view v) : key(k), kind(Kind::Text), text(v) {}
    JournalField(std::string_view k, const char* v) : key(k), kind(Kind::Text), text(v) {}
    JournalField(std::string_view k, const std::string& v) : key(k), kind(Kind::Text), text(v) {}
    JournalField(std::string_view k, const nlohmann::ordered_json& v) : key(k), kind(Kind::Json), json(&v) {}

    std::string_view key;
    Kind kind;
    int64_t whole = 0;
    double number = 0;
    std::string_view text;
    const nlohmann::ordered_json* json = nullptr;
};

class Journal {
public:
    static constexpr const char* kFileName = "velkit_journal.jsonl";

    explicit Journal(std::string path);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const std::string& path() const { return _path; }

    // Appends {"service":…,"event":…, then `fields` in order} and flushes it. False when the file
    // cannot be written; that is reported once and play goes on.
    bool Write(std::string_view service, std::string_view event, std::initializer_list<JournalField> fields = {});
    int linesWritten() const { return _lines; }

    // The world's journal, or nothing.
    static Journal* Of(const engine::World& world) { return world.Get<Journal>(); }

private:
    std::string _path;
    std::FILE* _file = nullptr;
    fmt::memory_buffer _line;  // kept between lines: a line of play allocates nothing
    bool _failed = false;
    int _lines = 0;
};

}  // namespace Tarvek::Velkit
