#include "game/content/data/tuning.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include "game/content/data/models_names.h"

namespace Tarvek::content {
namespace {

using Json = nlohmann::json;

// Thrown inside one file's reading and caught at its edge, where the file name is added.
struct Problem {
    std::string text;
};

std::string Got(const Json& value) {
    std::string text = value.dump();
    if (text.size() > 48) text = text.substr(0, 45) + "...";
    return text;
}

[[noreturn]] void Fail(const std::string& path, std::string_view expected, const Json& got) {
    throw Problem{fmt::format("{}: expected {}, got {}", path, expected, Got(got))};
}

[[noreturn]] void Fail(const std::string& path, const std::string& message) {
    throw Problem{fmt::format("{}: {}", path, message)};
}

std::string Join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
}

std::string Index(const std::string& path, size_t i) { return fmt::format("{}[{}]", path, i); }

// Number formatting for messages: 0.8, not 0.800000.
std::string Num(double v) { return fmt::format("{}", v); }

double NumberOf(const Json& v, const std::string& path, const std::string& expected) {
    if (!v.is_number()) Fail(path, expected, v);
    return v.get<double>();
}

int WholeOf(const Json& v, const std::string& path, const std::string& expected) {
    if (!v.is_number()) Fail(path, expected, v);
    const double d = v.get<double>();
    if (d != std::floor(d) || d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
        Fail(path, expected, v);
    return static_cast<int>(d);
}

// One JSON object read key by key; a key nobody asked for is refused when the reading is done, so
// a misspelt key never silently keeps a default.
class Object {
public:
    Object(const Json& value, std::string path) : _value(value), _path(std::move(path)) {
        if (!value.is_object()) Fail(_path.empty() ? "top level" : _path, "an object of keys", value);
    }

    const std::string& path() const { return _path; }
    std::string PathOf(std::string_view key) const { return Join(_path, key); }

    const Json& Get(std::string_view key, const std::string& expected) {
        _known.emplace_back(key);
        auto it = _value.find(std::string(key));
        if (it == _value.end()) Fail(PathOf(key), fmt::format("missing (expected {})", expected));
        return *it;
    }

    float Number(std::string_view key) {
        return static_cast<float>(NumberOf(Get(key, "a number"), PathOf(key), "a number"));
    }
    float NumberAtLeast(std::string_view key, double min) {
        const std::string expected = fmt::format("a number of {} or more", Num(min));
        const Json& j = Get(key, expected);
        const double v = NumberOf(j, PathOf(key), expected);
        if (v < min) Fail(PathOf(key), expected, j);
        return static_cast<float>(v);
    }
    float NumberAbove(std::string_view key, double min) {
        const std::string expected = fmt::format("a number above {}", Num(min));
        const Json& j = Get(key, expected);
        const double v = NumberOf(j, PathOf(key), expected);
        if (v <= min) Fail(PathOf(key), expected, j);
        return static_cast<float>(v);
    }
    float NumberIn(std::string_view key, double min, double max, std::string_view what = "a number") {
        const std::string expected = fmt::format("{} from {} to {}", what, Num(min), Num(max));
        const Json& j = Get(key, expected);
        const double v = NumberOf(j, PathOf(key), expected);
        if (v < min || v > max) Fail(PathOf(key), expected, j);
        return static_cast<float>(v);
    }
    int Whole(std::string_view key) { return WholeOf(Get(key, "a whole number"), PathOf(key), "a whole number"); }
    int WholeAtLeast(std::string_view key, int min) {
        const std::string expected = fmt::format("a whole number of {} or more", min);
        const Json& j = Get(key, expected);
        const int v = WholeOf(j, PathOf(key), expected);
        if (v < min) Fail(PathOf(key), expected, j);
        return v;
    }
    int WholeIn(std::string_view key, int min, int max, const std::string& expected) {
        const Json& j = Get(key, expected);
        const int v = WholeOf(j, PathOf(key), expected);
        if (v < min || v > max) Fail(PathOf(key), expected, j);
        return v;
    }
    bool Flag(std::string_view key) {
        const Json& v = Get(key, "true or false");
        if (!v.is_boolean()) Fail(PathOf(key), "true or false", v);
        return v.get<bool>();
    }
    std::string Text(std::string_view key, const std::string& expected = "a text") {
        const Json& v = Get(key, expected);
        if (!v.is_string() || v.get<std::string>().empty()) Fail(PathOf(key), expected, v);
        return v.get<std::string>();
    }
    const Json& Array(std::string_view key, const std::string& expected) {
        const Json& v = Get(key, expected);
        if (!v.is_array()) Fail(PathOf(key), expected, v);
        return v;
    }
    Object Child(std::string_view key) {
        const Json& v = Get(key, "an object of keys");
        return Object(v, PathOf(key));
    }

    // Refuses the keys that were never asked for.
    void Done() const {
        for (const auto& [key, value] : _value.items()) {
            bool known = false;
            for (const std::string& k : _known) known = known || k == key;
            if (known) continue;
            std::string list;
            for (const std::string& k : _known) list += (list.empty() ? "" : ", ") + k;
            Fail(PathOf(key), fmt::format("unknown key (expected one of: {})", list));
        }
    }

private:
    const Json& _value;
    std::string _path;
    std::vector<std::string> _known;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBB" or "#RRGGBBAA", the way artists write colours down.
glm::vec4 ColourOf(const Json& v, const std::string& path) {
    static const char* kExpected = "a colour \"#RRGGBB\" or \"#RRGGBBAA\"";
    if (!v.is_string()) Fail(path, kExpected, v);
    const std::string s = v.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') Fail(path, kExpected, v);
    float channel[4] = {1, 1, 1, 1};
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) Fail(path, kExpected, v);
        channel[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {channel[0], channel[1], channel[2], channel[3]};
}

// ---------------------------------------------------------------- the four files

void ReadStats(Object& root, StatsTuning& out) {
    Object t = root.Child("TestStatsUtils");
    out.maxSpeedPercent = t.NumberIn("maxSpeedPercent", 0, 100, "a percentage");
    out.minSpeedPercent = t.NumberIn("minSpeedPercent", 0, 100, "a percentage");
    out.difficultyModifier = t.NumberAtLeast("difficultyModifier", 0);
    out.difficultyMax = t.Number("difficultyMax");
    out.playerBaseSpeed = t.NumberAbove("playerBaseSpeed", 0);
    out.scalingSpeed = t.NumberAtLeast("scalingSpeed", 0);
    out.scalingRange = t.NumberAtLeast("scalingRange", 0);
    out.scalingStrengh = t.NumberAtLeast("scalingStrengh", 0);
    out.scalingProductivity = t.NumberAtLeast("scalingProductivity", 0);
    out.timerDragonMax = t.NumberAbove("timerDragonMax", 0);
    t.Done();

    Object base = root.Child("baseStats");
    for (int i = 0; i < kStatsTypeCount; ++i)
        out.baseStats[static_cast<size_t>(i)] = base.NumberAtLeast(Name(static_cast<StatsType>(i)), 0);
    base.Done();
    root.Done();
}

void ReadMaps(Object& root, MapsTuning& out) {
    out.numberMaps = root.WholeIn("numberMaps", 1, kMapTemplateCount,
                                  fmt::format("a count from 1 to {} (the maps Maps/Map0 to Maps/Map{})",
                                              kMapTemplateCount, kMapTemplateCount - 1));
    out.ignoreFirstMapRandom = root.WholeIn(
        "ignoreFirstMapRandom", 0, out.numberMaps - 1,
        fmt::format("a whole number from 0 to {} (below numberMaps, so a random map remains)", out.numberMaps - 1));
    root.Done();
}

void ReadGrassLayout(Object& root, GrassLayoutTuning& out) {
    Object layout = root.Child("grassLayout");
    GrassLayoutTuning next;
    next.fieldWidth = layout.NumberIn("fieldWidth", 2, 200, "a width");
    next.spaceX = layout.NumberIn("spaceX", 0.01, 2, "a spacing");
    // Past this the authoring step alone takes seconds and the frame budget is gone.
    constexpr int kMaxBlades = 250000;
    if (next.blades() > kMaxBlades)
        Fail(root.PathOf("grassLayout"),
             fmt::format("at most {} blades (fieldWidth / spaceX x 60); this plants {}", kMaxBlades, next.blades()),
             root.Get("grassLayout", "an object of keys"));
    layout.Done();
    out = next;
}

void ReadFields(Object& root, std::vector<FieldTuning>& out, GrassLayoutTuning& layout) {
    ReadGrassLayout(root, layout);
    const Json& list = root.Array("fields", "an array of fields");
    // The field start-up shows field 0 on two parts and field 1 on the third.
    if (list.size() < 2) Fail(root.PathOf("fields"), "at least 2 fields", list);
    std::vector<FieldTuning> fields;
    for (size_t i = 0; i < list.size(); ++i) {
        Object f(list[i], Index("fields", i));
        FieldTuning field;
        field.fieldColor = ColourOf(f.Get("fieldColor", "a colour \"#RRGGBB\""), f.PathOf("fieldColor"));
        field.strengh = f.Whole("strengh");
        // A field counts as reached only when it is tougher than every one before it.
        if (i > 0 && field.strengh <= fields.back().strengh)
            Fail(f.PathOf("strengh"), fmt::format("a toughness above {} (field {}'s)", fields.back().strengh, i - 1),
                 list[i]["strengh"]);
        field.grassValue = f.NumberAbove("grassValue", 0);
        f.Done();
        fields.push_back(field);
    }
    root.Done();
    out = std::move(fields);
}

std::string LowerName(AnimalType type) {
    std::string name = SpeciesName(type);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::string EvolvedModels(AnimalType type) {
    std::string list;
    for (int e = 1; e < kEvolutionStages; ++e)
        list += fmt::format("{}\"{}\"", e == 1 ? "" : (e + 1 == kEvolutionStages ? " or " : ", "), ModelPath(type, e));
    return list;
}

void ReadEvolutions(Object& s, AnimalType type, std::vector<EvolutionTuning>& out) {
    const Json& list = s.Array("evolutions", "an array of evolutions");
    const std::string path = s.PathOf("evolutions");
    for (size_t i = 0; i < list.size(); ++i) {
        Object e(list[i], Index(path, i));
        EvolutionTuning evo;
        evo.levelNeeded = e.WholeAtLeast("levelNeeded", 1);
        if (i > 0 && evo.levelNeeded <= out.back().levelNeeded)
            Fail(e.PathOf("levelNeeded"),
                 fmt::format("a level above {} (the previous evolution's)", out.back().levelNeeded),
                 list[i]["levelNeeded"]);
        evo.cost = e.WholeAtLeast("cost", 0);
        const std::string expected = fmt::format("{} (the {}'s evolved models)", EvolvedModels(type), LowerName(type));
        evo.model = e.Text("model", expected);
        const std::optional<ModelRef> ref = ParseModelPath(evo.model);
        if (!ref || ref->type != type || ref->evolution < 1) Fail(e.PathOf("model"), expected, list[i]["model"]);
        e.Done();
        out.push_back(std::move(evo));
    }
}

void ReadSpells(Object& s, std::vector<SpellTuning>& out) {
    const Json& list = s.Array("spells", "an array of spell tiers");
    const std::string path = s.PathOf("spells");
    for (size_t i = 0; i < list.size(); ++i) {
        Object o(list[i], Index(path, i));
        SpellTuning spell;
        spell.nameSpell = o.Text("nameSpell", "a spell name");
        // The spell progression finds a tier by its name, so two tiers may not share one.
        for (const SpellTuning& earlier : out)
            if (earlier.nameSpell == spell.nameSpell)
                Fail(o.PathOf("nameSpell"), "a name no earlier tier uses", list[i]["nameSpell"]);
        spell.duration = o.NumberAtLeast("duration", 0);
        spell.cooldown = o.NumberAtLeast("cooldown", 0);
        spell.rarity = o.WholeIn("rarity", 0, 2, "a rarity of 0, 1 or 2");
        o.Done();
        out.push_back(std::move(spell));
    }
}

void ReadSpecies(Object& root, std::array<SpeciesTuning, kAnimalTypeCount>& out) {
    const Json& list = root.Array("species", "an array of species in AnimalType order");
    if (list.size() != static_cast<size_t>(kAnimalTypeCount))
        Fail(root.PathOf("species"), fmt::format("{} species in AnimalType order (COW to DRAGON)", kAnimalTypeCount),
             list);
    std::array<SpeciesTuning, kAnimalTypeCount> all;
    for (int i = 0; i < kAnimalTypeCount; ++i) {
        const auto type = static_cast<AnimalType>(i);
        Object s(list[static_cast<size_t>(i)], Index("species", static_cast<size_t>(i)));
        SpeciesTuning sp;
        sp.type = type;
        const std::string expectedType = fmt::format("\"{}\" (species are listed in AnimalType order)", Name(type));
        const Json& typeValue = s.Get("type", expectedType);
        if (!typeValue.is_string() || typeValue.get<std::string>() != Name(type))
            Fail(s.PathOf("type"), expectedType, typeValue);
        sp.maxCapacity = s.NumberAbove("maxCapacity", 0);
        sp.power = s.Whole("power");
        sp.buyCost = s.WholeAtLeast("buyCost", 0);
        sp.baseCostUpgrade = s.WholeAtLeast("baseCostUpgrade", 0);
        sp.needToBeUnlock = s.Flag("needToBeUnlock");
        sp.needToBeBought = s.Flag("needToBeBought");
        sp.baseRadius = s.NumberAbove("baseRadius", 0);
        sp.scaleRadius = s.NumberAtLeast("scaleRadius", 0);
        // The radius fields each species' class declares, and no others.
        if (type == AnimalType::COW || type == AnimalType::SHEEP)
            sp.skillScaleUpRadius = s.NumberAbove("skillScaleUpRadius", 0);
        if (type == AnimalType::DONKEY || type == AnimalType::UNICORN)
            sp.bonusBuffRadius = s.NumberAtLeast("bonusBuffRadius", 0);
        ReadEvolutions(s, type, sp.evolutions);
        ReadSpells(s, sp.spells);
        s.Done();
        all[static_cast<size_t>(i)] = std::move(sp);
    }
    root.Done();
    out = std::move(all);
}

std::string JsonError(const Json::parse_error& e) {
    // nlohmann's text starts with its own exception tag, which says nothing to a designer.
    std::string what = e.what();
    if (const size_t tag = what.find("] "); what.rfind("[json.exception", 0) == 0 && tag != std::string::npos)
        what = what.substr(tag + 2);
    return what;
}

std::string JoinPath(const std::string& root, std::string_view file) {
    if (root.empty()) return std::string(file);
    return root.back() == '/' ? root + std::string(file) : fmt::format("{}/{}", root, file);
}

}  // namespace

std::string ParseTuningFile(std::string_view fileKind, std::string_view text, std::string_view file, Tuning& out) {
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        return fmt::format("{}: not valid JSON: {}", file, JsonError(e));
    }
    Tuning next = out;
    try {
        Object top(root, "");
        if (fileKind == kTuningFiles[0]) {
            ReadStats(top, next.stats);
        } else if (fileKind == kTuningFiles[1]) {
            ReadMaps(top, next.maps);
        } else if (fileKind == kTuningFiles[2]) {
            ReadFields(top, next.fields, next.grass);
        } else if (fileKind == kTuningFiles[3]) {
            ReadSpecies(top, next.species);
        } else {
            return fmt::format("{}: not a tuning file (expected one of {}, {}, {}, {})", fileKind, kTuningFiles[0],
                               kTuningFiles[1], kTuningFiles[2], kTuningFiles[3]);
        }
    } catch (const Problem& p) {
        return fmt::format("{}: {}", file, p.text);
    }
    out = std::move(next);
    return {};
}

std::string LoadTuning(const std::string& assetsRoot, Tuning& out) {
    Tuning next = out;
    for (std::string_view kind : kTuningFiles) {
        const std::string path = JoinPath(assetsRoot, kind);
        std::ifstream file(path, std::ios::binary);
        if (!file) return fmt::format("{}: cannot be read ({})", path, std::strerror(errno));
        std::ostringstream text;
        text << file.rdbuf();
        if (file.bad()) return fmt::format("{}: reading failed", path);
        if (std::string err = ParseTuningFile(kind, text.str(), path, next); !err.empty()) return err;
    }
    out = std::move(next);
    return {};
}

std::string InstallTuning(engine::World& world, const std::string& assetsRoot) {
    Tuning tuning;
    if (std::string err = LoadTuning(assetsRoot, tuning); !err.empty()) return err;
    if (Tuning* existing = world.Get<Tuning>()) {
        *existing = std::move(tuning);
    } else {
        world.Emplace<Tuning>(std::move(tuning));
    }
    return {};
}

}  // namespace Tarvek::content
