#pragma once
// The game's tuning numbers, read from assets/tuning/*.json at start-up: the global tuning holder's
// values, the map count, the fields in play order and one record per species. The loader is strict:
// a missing file, a missing or unknown key, a value of the wrong kind or outside its range (below,
// beside each field: [a, b] includes both ends, (a, b] excludes a), and any infinity, stops the
// start with a message naming the file, the key as a JSON path and what was expected. The ranges
// are wide enough for any design and narrow enough that no frame crawls and no sum overflows.
//
//   stats.json    TestStatsUtils numbers, the character stats' base values, the herd's cap
//   maps.json     numberMaps, ignoreFirstMapRandom
//   fields.json   grassLayout, fields[]: fieldColor, strengh, grassValue
//   animals.json  species[] in AnimalType order: capacity, power, prices, radii, evolutions, spells
#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "game/framework/types.h"

namespace Tarvek::content {

// The global tuning holder's numbers (speed clamps, difficulty, stat increments, incubation time).
struct StatsTuning {
    float maxSpeedPercent = 0;     // [0, 100]
    float minSpeedPercent = 0;     // [0, 100]
    float difficultyModifier = 0;  // [0, 1000]
    float difficultyMax = 0;       // [-100000, 100000], compared with a field's strength less the animal's
    float playerBaseSpeed = 12;    // (0, 500] units a second
    float scalingSpeed = 0.1f;     // [0, 100] each
    float scalingRange = 0.1f;
    float scalingStrengh = 0.1f;
    float scalingProductivity = 0.1f;
    float timerDragonMax = 3600;  // (0, 31536000] seconds: at most a year
    // Starting value of each character stat, indexed by StatsType; [0, 1000], the saved stats' range.
    std::array<float, kStatsTypeCount> baseStats{};
};

// The herd's cap (stats.json "maxHerd", [1, 20000]): a saved herd above it comes back as this many,
// since one baby is built per saved unit. Far beyond anything play reaches.
struct HerdTuning {
    int maxHerd = 5000;
};

// Level map templates there are: "Maps/Map0" to "Maps/Map5".
inline constexpr int kMapTemplateCount = 6;

struct MapsTuning {
    int numberMaps = 1;            // [1, kMapTemplateCount]: templates Maps/Map0 … Maps/Map<numberMaps - 1>
    int ignoreFirstMapRandom = 0;  // [0, numberMaps - 1]: the random choice past the last map skips these
};

// fields[] holds 2 to kMaxFields fields.
inline constexpr int kMaxFields = 1000;

// One field in play order. The colour is the grass's; the field code makes its texture from it.
struct FieldTuning {
    glm::vec4 fieldColor{1};  // linear RGBA, from "#RRGGBB" or "#RRGGBBAA"
    int32_t strengh = 0;      // [0, 1000000], rising from field to field
    float grassValue = 1;     // (0, 1000]
};

// How densely the authored field is planted: its width across and the spacing of blades in a row
// (rows are a unit apart, 60 of them).
struct GrassLayoutTuning {
    float fieldWidth = 20;  // [2, 200]
    float spaceX = 0.095f;  // [0.01, 2], and at most 250000 blades in all
    // Blades the authoring step plants.
    int blades() const { return static_cast<int>(fieldWidth / spaceX) * 60; }
};

struct EvolutionTuning {
    int levelNeeded = 0;  // [1, 10000] (the saved species levels' range), rising
    int cost = 0;         // [0, 1000000]
    std::string model;    // template path of the body model, e.g. "Models/Cow/Evolution1"
};

// One spell tier, weakest first.
struct SpellTuning {
    std::string nameSpell;  // not empty, not shared with another tier
    float duration = 1;     // [0, 600] seconds
    float cooldown = 1;     // [0, 3600] seconds
    int rarity = 0;         // 0, 1 or 2
};

// A species has at most this many spell tiers (the saved tier is below it).
inline constexpr int kMaxSpellTiers = 10;

struct SpeciesTuning {
    AnimalType type = AnimalType::COW;
    float maxCapacity = 25;   // (0, 100000]
    int power = 0;            // [0, 100000]
    int buyCost = 1;          // [0, 1000000]
    int baseCostUpgrade = 5;  // [0, 100000]
    bool needToBeUnlock = false;
    bool needToBeBought = false;
    // Mowing radius rule. skillScaleUpRadius belongs to the cow and the sheep, bonusBuffRadius to the
    // donkey and the unicorn; the others keep 0. A radius bounds the blades a frame looks at.
    float baseRadius = 0.8f;                  // (0, 10]
    float scaleRadius = 0.025f;               // [0, 0.1] per level
    float skillScaleUpRadius = 0;             // (0, 10]
    float bonusBuffRadius = 0;                // [0, 10]
    std::vector<EvolutionTuning> evolutions;  // ascending levelNeeded, at most kEvolutionStages - 1
    std::vector<SpellTuning> spells;          // tiers, weakest first, at most kMaxSpellTiers
};

struct Tuning {
    StatsTuning stats;
    HerdTuning herd;
    MapsTuning maps;
    std::vector<FieldTuning> fields;
    GrassLayoutTuning grass;
    std::array<SpeciesTuning, kAnimalTypeCount> species;

    const SpeciesTuning& Species(AnimalType type) const { return species[static_cast<size_t>(type)]; }
};

// The files under the assets folder, in the order they are read.
inline constexpr std::array<std::string_view, 4> kTuningFiles = {"tuning/stats.json", "tuning/maps.json",
                                                                 "tuning/fields.json", "tuning/animals.json"};

// Reads every tuning file under `assetsRoot` into `out`. Returns "" on success; otherwise the first
// problem, e.g. `assets/tuning/animals.json: species[2].power: expected a whole number, got "x"`,
// and `out` is left untouched.
std::string LoadTuning(const std::string& assetsRoot, Tuning& out);

// One file's text, for callers that hold it already (`file` is only used in messages). `fileKind`
// is one of kTuningFiles; the fields of `out` that file describes are replaced, the rest kept.
std::string ParseTuningFile(std::string_view fileKind, std::string_view text, std::string_view file, Tuning& out);

// LoadTuning, then the result becomes the world's Tuning service (world.Get<content::Tuning>()),
// replacing an earlier one. On an error the world is left as it was.
std::string InstallTuning(engine::World& world, const std::string& assetsRoot);

}  // namespace Tarvek::content
