#include "game/services/journal.h"

#include <cerrno>
#include <cstring>

#include "engine/core/log.h"

namespace Tarvek::Velkit {

Journal::Journal(std::string path) : _path(std::move(path)) {}

Journal::~Journal() {
    if (_file) std::fclose(_file);
}

bool Journal::Write(std::string_view service, std::string_view event, const nlohmann::ordered_json& fields) {
    if (_failed) return false;
    if (!_file) {
        _file = std::fopen(_path.c_str(), "ab");
        if (!_file) {
            _failed = true;
            engine::log::Warning("[Velkit] Journal : cannot write \"{}\" ({}); service events are not kept", _path,
                                 std::strerror(errno));
            return false;
        }
    }
    nlohmann::ordered_json line;
    line["service"] = service;
    line["event"] = event;
    if (fields.is_object())
        for (const auto& [key, value] : fields.items()) line[key] = value;
    const std::string text = line.dump() + "\n";
    // Flushed line by line: a crash keeps every event already reported.
    if (std::fwrite(text.data(), 1, text.size(), _file) != text.size() || std::fflush(_file) != 0) {
        _failed = true;
        engine::log::Warning("[Velkit] Journal : writing \"{}\" failed ({}); service events are not kept", _path,
                             std::strerror(errno));
        return false;
    }
    ++_lines;
    return true;
}

}  // namespace Tarvek::Velkit
