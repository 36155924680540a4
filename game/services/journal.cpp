#include "game/services/journal.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/core/log.h"

namespace Tarvek::Velkit {
namespace {

// A JSON string: quotes, backslashes and control characters escaped as the JSON library does.
void AppendText(fmt::memory_buffer& out, std::string_view text) {
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
            case '"': out.append(std::string_view("\\\"")); break;
            case '\\': out.append(std::string_view("\\\\")); break;
            case '\b': out.append(std::string_view("\\b")); break;
            case '\f': out.append(std::string_view("\\f")); break;
            case '\n': out.append(std::string_view("\\n")); break;
            case '\r': out.append(std::string_view("\\r")); break;
            case '\t': out.append(std::string_view("\\t")); break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned char>(c));
                else
                    out.push_back(c);
        }
    }
    out.push_back('"');
}

// Shortest text that reads back as the same double, and still a number with a fraction ("2.0"),
// as the JSON library writes it; JSON has no infinity or NaN, so those are null.
void AppendNumber(fmt::memory_buffer& out, double value) {
    if (!std::isfinite(value)) {
        out.append(std::string_view("null"));
        return;
    }
    const size_t start = out.size();
    fmt::format_to(std::back_inserter(out), "{}", value);
    const std::string_view written(out.data() + start, out.size() - start);
    if (written.find_first_of(".e") == std::string_view::npos) out.append(std::string_view(".0"));
}

void AppendField(fmt::memory_buffer& out, const JournalField& field) {
    out.push_back(',');
    AppendText(out, field.key);
    out.push_back(':');
    switch (field.kind) {
        case JournalField::Kind::Int: fmt::format_to(std::back_inserter(out), "{}", field.whole); break;
        case JournalField::Kind::Number: AppendNumber(out, field.number); break;
        case JournalField::Kind::Text: AppendText(out, field.text); break;
        case JournalField::Kind::Json:
            // An empty object is what most parameters are; anything else is the library's text.
            if (field.json->is_object() && field.json->empty())
                out.append(std::string_view("{}"));
            else
                out.append(field.json->dump());
            break;
    }
}

}  // namespace

Journal::Journal(std::string path) : _path(std::move(path)) {}

Journal::~Journal() {
    if (_file) std::fclose(_file);
}

bool Journal::Write(std::string_view service, std::string_view event, std::initializer_list<JournalField> fields) {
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
    _line.clear();
    _line.append(std::string_view("{\"service\":"));
    AppendText(_line, service);
    _line.append(std::string_view(",\"event\":"));
    AppendText(_line, event);
    for (const JournalField& field : fields) AppendField(_line, field);
    _line.append(std::string_view("}\n"));
    // Flushed line by line: a crash keeps every event already reported.
    if (std::fwrite(_line.data(), 1, _line.size(), _file) != _line.size() || std::fflush(_file) != 0) {
        _failed = true;
        engine::log::Warning("[Velkit] Journal : writing \"{}\" failed ({}); service events are not kept", _path,
                             std::strerror(errno));
        return false;
    }
    ++_lines;
    return true;
}

}  // namespace Tarvek::Velkit
