#pragma once
// The strict reading every data loader shares: one JSON object read key by key, numbers and colours
// checked as they are read, and a problem thrown with the key's JSON path and what was expected, so
// a loader's message reads `species[2].power: expected a whole number, got "x"`. A loader catches
// Problem at the edge of one file and puts the file's name in front.
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace Tarvek::content::reader {

using Json = nlohmann::json;

struct Problem {
    std::string text;
};

// The value as the message shows it: its JSON text, cut short when long.
std::string Got(const Json& value);
[[noreturn]] void Fail(const std::string& path, std::string_view expected, const Json& got);
[[noreturn]] void Fail(const std::string& path, const std::string& message);

std::string Join(const std::string& path, std::string_view key);
std::string Index(const std::string& path, size_t i);
// Number formatting for messages: 0.8, not 0.800000.
std::string Num(double v);

// A finite number. The parser already refuses text like 1e999; a document built in code may still
// hold an infinity, and no value may be one.
double NumberOf(const Json& v, const std::string& path, const std::string& expected);
int WholeOf(const Json& v, const std::string& path, const std::string& expected);

// "#RRGGBB" or "#RRGGBBAA", the way artists write colours down; each channel over 255.
inline constexpr const char* kColourExpected = "a colour \"#RRGGBB\" or \"#RRGGBBAA\"";
glm::vec4 ColourOf(const Json& v, const std::string& path);

// One JSON object read key by key; a key nobody asked for is refused when the reading is done, so
// a misspelt key never silently keeps a default.
class Object {
public:
    Object(const Json& value, std::string path);

    const std::string& path() const { return _path; }
    std::string PathOf(std::string_view key) const { return Join(_path, key); }

    const Json& Get(std::string_view key, const std::string& expected);

    float Number(std::string_view key);
    float NumberAtLeast(std::string_view key, double min);
    float NumberAbove(std::string_view key, double min);
    float NumberIn(std::string_view key, double min, double max, std::string_view what = "a number");
    // The same with an upper end: a missing value, one of another kind or below the lower end is
    // refused as the one-ended reading words it; one above `max` with the whole range.
    float NumberAtLeast(std::string_view key, double min, double max);
    float NumberAbove(std::string_view key, double min, double max);
    int Whole(std::string_view key);
    int WholeAtLeast(std::string_view key, int min);
    int WholeIn(std::string_view key, int min, int max, const std::string& expected);
    // As above: the kind and the lower end worded as Whole and WholeAtLeast do, then the range.
    int Whole(std::string_view key, int min, int max);
    int WholeAtLeast(std::string_view key, int min, int max);
    bool Flag(std::string_view key);
    // A text that is not empty.
    std::string Text(std::string_view key, const std::string& expected = "a text");
    const Json& Array(std::string_view key, const std::string& expected);
    Object Child(std::string_view key);

    // Refuses the keys that were never asked for.
    void Done() const;

private:
    const Json& _value;
    std::string _path;
    std::vector<std::string> _known;
};

// nlohmann's parse message without its exception tag, which says nothing to a designer.
std::string JsonError(const Json::exception& e);
// `file` under the assets folder `root`.
std::string JoinPath(const std::string& root, std::string_view file);
// The whole file into `text`; "" on success, otherwise the problem, naming the file.
std::string ReadWholeFile(const std::string& path, std::string& text);
// `text` parsed into `out`; "" on success, otherwise `file: not valid JSON: ...`.
std::string ParseJson(std::string_view text, std::string_view file, Json& out);

}  // namespace Tarvek::content::reader
