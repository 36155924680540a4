/*
 * Reads JSON strictly, so that a bad value stops the loading with a message that says where it
 * stands and what belongs there. A loader reads a file into text, parses it, wraps the top value
 * in an Object, asks for its keys one by one and then calls Done to refuse the keys nobody asked
 * for. File and parse errors come back as strings, with "" for success; a bad value is thrown as a
 * Problem.
 */
#include "game/content/data/json_reader.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

namespace Tarvek::content::reader {

std::string Got(const Json& value) {
    std::string text = value.dump();
    if (text.size() > 48) text = text.substr(0, 45) + "...";
    return text;
}

void Fail(const std::string& path, std::string_view expected, const Json& got) {
    throw Problem{fmt::format("{}: expected {}, got {}", path, expected, Got(got))};
}

void Fail(const std::string& path, const std::string& message) { throw Problem{fmt::format("{}: {}", path, message)}; }

std::string Join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
}

std::string Index(const std::string& path, size_t i) { return fmt::format("{}[{}]", path, i); }

std::string Num(double v) { return fmt::format("{}", v); }

double NumberOf(const Json& v, const std::string& path, const std::string& expected) {
    if (!v.is_number()) Fail(path, expected, v);
    const double d = v.get<double>();
    // The value itself is left out of this message, because dump() writes an infinity as null,
    // which would mislead whoever reads it.
    if (!std::isfinite(d)) Fail(path, fmt::format("expected {}, got an infinity", expected));
    return d;
}

int WholeOf(const Json& v, const std::string& path, const std::string& expected) {
    const double d = NumberOf(v, path, expected);
    // The range is checked before the cast, since casting a double beyond int's range is
    // undefined. 3.0 passes as 3, while 2.5 and 2147483648 are refused.
    if (d != std::floor(d) || d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
        Fail(path, expected, v);
    return static_cast<int>(d);
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

glm::vec4 ColourOf(const Json& v, const std::string& path) {
    if (!v.is_string()) Fail(path, kColourExpected, v);
    const std::string s = v.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') Fail(path, kColourExpected, v);
    float channel[4] = {1, 1, 1, 1};
    // Each step reads the two digits after i, so "#FF8000" runs i = 0, 2, 4 and gives 1, 128/255
    // and 0, with alpha left at 1; nine characters add i = 6 for alpha.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) Fail(path, kColourExpected, v);
        channel[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {channel[0], channel[1], channel[2], channel[3]};
}

// Keeps a reference to `value`, not a copy, so the parsed document must outlive this Object and
// those made by Child.
Object::Object(const Json& value, std::string path) : _value(value), _path(std::move(path)) {
    if (!value.is_object()) Fail(_path.empty() ? "top level" : _path, "an object of keys", value);
}

const Json& Object::Get(std::string_view key, const std::string& expected) {
    // Noted for Done, which compares the object's keys with this list.
    _known.emplace_back(key);
    auto it = _value.find(std::string(key));
    if (it == _value.end()) Fail(PathOf(key), fmt::format("missing (expected {})", expected));
    return *it;
}

float Object::Number(std::string_view key) {
    return static_cast<float>(NumberOf(Get(key, "a number"), PathOf(key), "a number"));
}

// The limit is compared as a double, before the value is narrowed to float, so rounding plays no
// part in the check.
float Object::NumberAtLeast(std::string_view key, double min) {
    const std::string expected = fmt::format("a number of {} or more", Num(min));
    const Json& j = Get(key, expected);
    const double v = NumberOf(j, PathOf(key), expected);
    if (v < min) Fail(PathOf(key), expected, j);
    return static_cast<float>(v);
}

float Object::NumberAbove(std::string_view key, double min) {
    const std::string expected = fmt::format("a number above {}", Num(min));
    const Json& j = Get(key, expected);
    const double v = NumberOf(j, PathOf(key), expected);
    if (v <= min) Fail(PathOf(key), expected, j);
    return static_cast<float>(v);
}

float Object::NumberIn(std::string_view key, double min, double max, std::string_view what) {
    const std::string expected = fmt::format("{} from {} to {}", what, Num(min), Num(max));
    const Json& j = Get(key, expected);
    const double v = NumberOf(j, PathOf(key), expected);
    if (v < min || v > max) Fail(PathOf(key), expected, j);
    return static_cast<float>(v);
}

float Object::NumberAtLeast(std::string_view key, double min, double max) {
    const std::string expected = fmt::format("a number of {} or more", Num(min));
    const Json& j = Get(key, expected);
    const double v = NumberOf(j, PathOf(key), expected);
    if (v < min) Fail(PathOf(key), expected, j);
    if (v > max) Fail(PathOf(key), fmt::format("a number from {} to {}", Num(min), Num(max)), j);
    return static_cast<float>(v);
}

float Object::NumberAbove(std::string_view key, double min, double max) {
    const std::string expected = fmt::format("a number above {}", Num(min));
    const Json& j = Get(key, expected);
    const double v = NumberOf(j, PathOf(key), expected);
    if (v <= min) Fail(PathOf(key), expected, j);
    if (v > max) Fail(PathOf(key), fmt::format("a number above {} and at most {}", Num(min), Num(max)), j);
    return static_cast<float>(v);
}

int Object::Whole(std::string_view key) { return WholeOf(Get(key, "a whole number"), PathOf(key), "a whole number"); }

int Object::WholeAtLeast(std::string_view key, int min) {
    const std::string expected = fmt::format("a whole number of {} or more", min);
    const Json& j = Get(key, expected);
    const int v = WholeOf(j, PathOf(key), expected);
    if (v < min) Fail(PathOf(key), expected, j);
    return v;
}

int Object::WholeIn(std::string_view key, int min, int max, const std::string& expected) {
    const Json& j = Get(key, expected);
    const int v = WholeOf(j, PathOf(key), expected);
    if (v < min || v > max) Fail(PathOf(key), expected, j);
    return v;
}

int Object::Whole(std::string_view key, int min, int max) {
    const Json& j = Get(key, "a whole number");
    const int v = WholeOf(j, PathOf(key), "a whole number");
    if (v < min || v > max) Fail(PathOf(key), fmt::format("a whole number from {} to {}", min, max), j);
    return v;
}

int Object::WholeAtLeast(std::string_view key, int min, int max) {
    const int v = WholeAtLeast(key, min);
    // The key is known to exist, because the call above would have thrown otherwise; operator[] on
    // a const object must not be given a missing key.
    if (v > max) Fail(PathOf(key), fmt::format("a whole number from {} to {}", min, max), _value[std::string(key)]);
    return v;
}

bool Object::Flag(std::string_view key) {
    const Json& v = Get(key, "true or false");
    if (!v.is_boolean()) Fail(PathOf(key), "true or false", v);
    return v.get<bool>();
}

std::string Object::Text(std::string_view key, const std::string& expected) {
    const Json& v = Get(key, expected);
    if (!v.is_string() || v.get<std::string>().empty()) Fail(PathOf(key), expected, v);
    return v.get<std::string>();
}

const Json& Object::Array(std::string_view key, const std::string& expected) {
    const Json& v = Get(key, expected);
    if (!v.is_array()) Fail(PathOf(key), expected, v);
    return v;
}

// The child keeps its own list of known keys, so the parent's Done does not look inside it; call
// Done on each child as well.
Object Object::Child(std::string_view key) {
    const Json& v = Get(key, "an object of keys");
    return Object(v, PathOf(key));
}

// Call it after the last read, as a key asked for later would still count as unknown. It throws at
// the first unknown key, and the message lists the known ones in the order they were asked for.
void Object::Done() const {
    for (const auto& [key, value] : _value.items()) {
        bool known = false;
        for (const std::string& k : _known) known = known || k == key;
        if (known) continue;
        std::string list;
        for (const std::string& k : _known) list += (list.empty() ? "" : ", ") + k;
        Fail(PathOf(key), fmt::format("unknown key (expected one of: {})", list));
    }
}

std::string JsonError(const Json::exception& e) {
    std::string what = e.what();
    // Cuts up to and including the "] ", so "[json.exception.parse_error.101] parse error" becomes
    // "parse error". A text without that opening stays as it is.
    if (const size_t tag = what.find("] "); what.rfind("[json.exception", 0) == 0 && tag != std::string::npos)
        what = what.substr(tag + 2);
    return what;
}

std::string JoinPath(const std::string& root, std::string_view file) {
    if (root.empty()) return std::string(file);
    return root.back() == '/' ? root + std::string(file) : fmt::format("{}/{}", root, file);
}

// `text` is set only on success. Binary mode keeps the file's bytes unchanged, line ends included.
std::string ReadWholeFile(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return fmt::format("{}: cannot be read ({})", path, std::strerror(errno));
    std::ostringstream out;
    out << file.rdbuf();
    // The file's own state is tested, not that of `out`: copying an empty file sets the fail bit
    // on `out`, yet an empty file counts as read here and gives an empty text.
    if (file.bad()) return fmt::format("{}: reading failed", path);
    text = out.str();
    return {};
}

std::string ParseJson(std::string_view text, std::string_view file, Json& out) {
    try {
        // The assignment comes after a successful parse, so `out` keeps its old value on failure.
        out = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        return fmt::format("{}: not valid JSON: {}", file, JsonError(e));
    } catch (const Json::exception& e) {
        // A number too large for a double (1e999) is refused by the parser itself.
        return fmt::format("{}: not valid JSON: {}", file, JsonError(e));
    }
    return {};
}

}  // namespace Tarvek::content::reader
