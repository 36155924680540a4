/*
 * Turns the four tuning JSON texts into a checked Tuning. LoadTuning reads each file and hands its
 * text to ParseTuningFile, which picks the readers by file kind; a failed check throws a Problem,
 * which becomes the returned message. A reader asks an Object for its keys and then calls Done,
 * which refuses keys nobody asked for, so reading has to be finished before Done. Results are
 * built in local copies and moved out on success, so a failure leaves the caller's Tuning as it
 * was. InstallTuning puts the finished result in the world.
 */
#include "game/content/data/tuning.h"

#include <fmt/format.h>

#include <cctype>
#include <optional>
#include <utility>

#include "game/content/data/json_reader.h"
#include "game/content/data/models_names.h"

namespace Tarvek::content {
namespace {

using namespace reader;

// ---------------------------------------------------------------- the four files

void ReadStats(Object& root, StatsTuning& out) {
    // These numbers sit in a nested object, with baseStats and maxHerd beside it at the top level.
    // root is left open on return because ReadHerd still has to take maxHerd from it.
    Object t = root.Child("TestStatsUtils");
    out.maxSpeedPercent = t.NumberIn("maxSpeedPercent", 0, 100, "a percentage");
    out.minSpeedPercent = t.NumberIn("minSpeedPercent", 0, 100, "a percentage");
    out.difficultyModifier = t.NumberAtLeast("difficultyModifier", 0, 1000);
    out.difficultyMax = t.NumberIn("difficultyMax", -100000, 100000);
    out.playerBaseSpeed = t.NumberAbove("playerBaseSpeed", 0, 500);
    out.scalingSpeed = t.NumberAtLeast("scalingSpeed", 0, 100);
    out.scalingRange = t.NumberAtLeast("scalingRange", 0, 100);
    out.scalingStrengh = t.NumberAtLeast("scalingStrengh", 0, 100);
    out.scalingProductivity = t.NumberAtLeast("scalingProductivity", 0, 100);
    out.timerDragonMax = t.NumberAbove("timerDragonMax", 0, 31536000);
    t.Done();

    Object base = root.Child("baseStats");
    // The stat's name is the JSON key and its enum number the array index, so a new StatsType
    // value makes a new key required in the file.
    for (int i = 0; i < kStatsTypeCount; ++i)
        out.baseStats[static_cast<size_t>(i)] = base.NumberAtLeast(Name(static_cast<StatsType>(i)), 0, 1000);
    base.Done();
}

void ReadHerd(Object& root, HerdTuning& out) {
    // Runs after ReadStats on the same root, and its Done closes the file. Run first, it would
    // refuse the keys ReadStats has yet to ask for.
    out.maxHerd = root.WholeIn("maxHerd", 1, 20000, "a herd's cap from 1 to 20000 babies");
    root.Done();
}

void ReadMaps(Object& root, MapsTuning& out) {
    // Read before ignoreFirstMapRandom because it sets that key's upper bound: with 4 maps the
    // skip may be 0 to 3, with 1 map only 0.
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
    // The ranges above keep spaceX at 0.01 or more, so blades() neither divides by zero nor
    // overflows: the extreme, 200 / 0.01 x 60, is about 1.2 million. The default 20 / 0.095 gives
    // 210 whole blades a row, 12600 in all; 4166 a row (249960) is the most that passes.
    if (next.blades() > kMaxBlades)
        Fail(root.PathOf("grassLayout"),
             fmt::format("at most {} blades (fieldWidth / spaceX x 60); this plants {}", kMaxBlades, next.blades()),
             root.Get("grassLayout", "an object of keys"));
    layout.Done();
    out = next;
}

void ReadFields(Object& root, std::vector<FieldTuning>& out, GrassLayoutTuning& layout) {
    // Both keys live in one file, so ReadGrassLayout closes only its own object and root stays
    // open until the fields are read.
    ReadGrassLayout(root, layout);
    const Json& list = root.Array("fields", "an array of fields");
    // The field start-up shows field 0 on two parts and field 1 on the third.
    if (list.size() < 2) Fail(root.PathOf("fields"), "at least 2 fields", list);
    if (list.size() > static_cast<size_t>(kMaxFields))
        Fail(root.PathOf("fields"), fmt::format("from 2 to {} fields", kMaxFields), list);
    std::vector<FieldTuning> fields;
    for (size_t i = 0; i < list.size(); ++i) {
        Object f(list[i], Index("fields", i));
        FieldTuning field;
        field.fieldColor = ColourOf(f.Get("fieldColor", "a colour \"#RRGGBB\""), f.PathOf("fieldColor"));
        // The check below needs a strict rise, so only the first field can have 0: after a field
        // of 10, another 10 is refused and 11 passes.
        field.strengh = f.Whole("strengh", 0, 1000000);
        // A field counts as reached only when it is tougher than every one before it.
        if (i > 0 && field.strengh <= fields.back().strengh)
            Fail(f.PathOf("strengh"), fmt::format("a toughness above {} (field {}'s)", fields.back().strengh, i - 1),
                 list[i]["strengh"]);
        field.grassValue = f.NumberAbove("grassValue", 0, 1000);
        f.Done();
        // Added only after its checks, so that fields.back() above still means the previous field.
        fields.push_back(field);
    }
    root.Done();
    out = std::move(fields);
}

std::string LowerName(AnimalType type) {
    std::string name = SpeciesName(type);
    // tolower is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char first.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::string EvolvedModels(AnimalType type) {
    std::string list;
    // Stage 0 is the unevolved body, so the list starts at 1. With three evolved models it reads
    // "a", "b" or "c"; with one there is no separator.
    for (int e = 1; e < kEvolutionStages; ++e)
        list += fmt::format("{}\"{}\"", e == 1 ? "" : (e + 1 == kEvolutionStages ? " or " : ", "), ModelPath(type, e));
    return list;
}

void ReadEvolutions(Object& s, AnimalType type, std::vector<EvolutionTuning>& out) {
    // out has to arrive empty, since out.back() is taken for the previous evolution; ReadSpecies
    // passes a fresh record.
    const Json& list = s.Array("evolutions", "an array of evolutions");
    const std::string path = s.PathOf("evolutions");
    // Each evolution has a model of its own.
    if (list.size() > static_cast<size_t>(kEvolutionStages - 1))
        Fail(path, fmt::format("at most {} evolutions", kEvolutionStages - 1), list);
    for (size_t i = 0; i < list.size(); ++i) {
        Object e(list[i], Index(path, i));
        EvolutionTuning evo;
        evo.levelNeeded = e.WholeAtLeast("levelNeeded", 1, 10000);
        if (i > 0 && evo.levelNeeded <= out.back().levelNeeded)
            Fail(e.PathOf("levelNeeded"),
                 fmt::format("a level above {} (the previous evolution's)", out.back().levelNeeded),
                 list[i]["levelNeeded"]);
        evo.cost = e.WholeAtLeast("cost", 0, 1000000);
        const std::string expected = fmt::format("{} (the {}'s evolved models)", EvolvedModels(type), LowerName(type));
        evo.model = e.Text("model", expected);
        const std::optional<ModelRef> ref = ParseModelPath(evo.model);
        // ref is tested for a value before it is used. A path that parses is still refused when it
        // names another species or this one's unevolved model (evolution 0).
        if (!ref || ref->type != type || ref->evolution < 1) Fail(e.PathOf("model"), expected, list[i]["model"]);
        e.Done();
        out.push_back(std::move(evo));
    }
}

void ReadSpells(Object& s, std::vector<SpellTuning>& out) {
    const Json& list = s.Array("spells", "an array of spell tiers");
    const std::string path = s.PathOf("spells");
    if (list.size() > static_cast<size_t>(kMaxSpellTiers))
        Fail(path, fmt::format("at most {} spell tiers", kMaxSpellTiers), list);
    // As with the evolutions, out has to arrive empty: the name check compares against what is
    // already in it.
    for (size_t i = 0; i < list.size(); ++i) {
        Object o(list[i], Index(path, i));
        SpellTuning spell;
        spell.nameSpell = o.Text("nameSpell", "a spell name");
        // The spell progression finds a tier by its name, so two tiers may not share one.
        for (const SpellTuning& earlier : out)
            if (earlier.nameSpell == spell.nameSpell)
                Fail(o.PathOf("nameSpell"), "a name no earlier tier uses", list[i]["nameSpell"]);
        spell.duration = o.NumberAtLeast("duration", 0, 600);
        spell.cooldown = o.NumberAtLeast("cooldown", 0, 3600);
        spell.rarity = o.WholeIn("rarity", 0, 2, "a rarity of 0, 1 or 2");
        o.Done();
        out.push_back(std::move(spell));
    }
}

void ReadSpecies(Object& root, std::array<SpeciesTuning, kAnimalTypeCount>& out) {
    const Json& list = root.Array("species", "an array of species in AnimalType order");
    // The exact count is what lets the loop below index the list without a bounds check.
    if (list.size() != static_cast<size_t>(kAnimalTypeCount))
        Fail(root.PathOf("species"), fmt::format("{} species in AnimalType order (COW to DRAGON)", kAnimalTypeCount),
             list);
    std::array<SpeciesTuning, kAnimalTypeCount> all;
    for (int i = 0; i < kAnimalTypeCount; ++i) {
        const auto type = static_cast<AnimalType>(i);
        Object s(list[static_cast<size_t>(i)], Index("species", static_cast<size_t>(i)));
        SpeciesTuning sp;
        sp.type = type;
        // The type key repeats what the position already says. Checking it catches entries that
        // were reordered, which would otherwise give one species another's numbers, because
        // Tuning::Species looks up by enum value.
        const std::string expectedType = fmt::format("\"{}\" (species are listed in AnimalType order)", Name(type));
        const Json& typeValue = s.Get("type", expectedType);
        if (!typeValue.is_string() || typeValue.get<std::string>() != Name(type))
            Fail(s.PathOf("type"), expectedType, typeValue);
        sp.maxCapacity = s.NumberAbove("maxCapacity", 0, 100000);
        sp.power = s.Whole("power", 0, 100000);
        sp.buyCost = s.WholeAtLeast("buyCost", 0, 1000000);
        sp.baseCostUpgrade = s.WholeAtLeast("baseCostUpgrade", 0, 100000);
        sp.needToBeUnlock = s.Flag("needToBeUnlock");
        sp.needToBeBought = s.Flag("needToBeBought");
        sp.baseRadius = s.NumberAbove("baseRadius", 0, 10);
        sp.scaleRadius = s.NumberAtLeast("scaleRadius", 0, 0.1);
        // The radius fields each species' class declares, and no others.
        if (type == AnimalType::COW || type == AnimalType::SHEEP)
            sp.skillScaleUpRadius = s.NumberAbove("skillScaleUpRadius", 0, 10);
        // Other species never ask for this key, so s.Done refuses it if it is written for them and
        // the field keeps its 0. Here 0 is also a legal value, unlike skillScaleUpRadius.
        if (type == AnimalType::DONKEY || type == AnimalType::UNICORN)
            sp.bonusBuffRadius = s.NumberAtLeast("bonusBuffRadius", 0, 10);
        ReadEvolutions(s, type, sp.evolutions);
        ReadSpells(s, sp.spells);
        s.Done();
        all[static_cast<size_t>(i)] = std::move(sp);
    }
    root.Done();
    out = std::move(all);
}

}  // namespace

std::string ParseTuningFile(std::string_view fileKind, std::string_view text, std::string_view file, Tuning& out) {
    Json root;
    if (std::string err = ParseJson(text, file, root); !err.empty()) return err;
    // Starts from the caller's values, so parts belonging to other files survive: parsing
    // maps.json replaces maps alone.
    Tuning next = out;
    try {
        Object top(root, "");
        // The position in kTuningFiles chooses the reader, so reordering that array means
        // reordering these branches too.
        if (fileKind == kTuningFiles[0]) {
            ReadStats(top, next.stats);
            ReadHerd(top, next.herd);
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
    // Carries the results from file to file; if the third fails, the first two are dropped with
    // it.
    Tuning next = out;
    for (std::string_view kind : kTuningFiles) {
        // The joined path opens the file and names it in messages, while kind still selects the
        // reader.
        const std::string path = JoinPath(assetsRoot, kind);
        std::string text;
        if (std::string err = ReadWholeFile(path, text); !err.empty()) return err;
        if (std::string err = ParseTuningFile(kind, text, path, next); !err.empty()) return err;
    }
    out = std::move(next);
    return {};
}

std::string InstallTuning(engine::World& world, const std::string& assetsRoot) {
    // Begins from the struct defaults, not from the Tuning the world may already hold.
    Tuning tuning;
    if (std::string err = LoadTuning(assetsRoot, tuning); !err.empty()) return err;
    // An existing Tuning is assigned in place, so pointers to the service itself stay good, but
    // pointers to its fields, evolutions or spells do not outlive the call.
    if (Tuning* existing = world.Get<Tuning>()) {
        *existing = std::move(tuning);
    } else {
        world.Emplace<Tuning>(std::move(tuning));
    }
    return {};
}

}  // namespace Tarvek::content
