#pragma once
// The game's tuning numbers, read from assets/tuning/*.json at start-up: the global tuning holder's
// values, the map count, the fields in play order and one record per species. The loader is strict:
// a missing file, a missing or unknown key, or a value of the wrong kind stops the start with a
// message naming the file, the key as a JSON path and what was expected.
//
//   stats.json    TestStatsUtils numbers and the character stats' base values
//   maps.json     numberMaps, ignoreFirstMapRandom
//   fields.json   fields[]: fieldColor, strengh, grassValue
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
    float maxSpeedPercent = 0;
    float minSpeedPercent = 0;
    float difficultyModifier = 0;
    float difficultyMax = 0;
    float playerBaseSpeed = 12;
    float scalingSpeed = 0.1f;
    float scalingRange = 0.1f;
    float scalingStrengh = 0.1f;
    float scalingProductivity = 0.1f;
    float timerDragonMax = 3600;
    // Starting value of each character stat, indexed by StatsType.
    std::array<float, kStatsTypeCount> baseStats{};
};

// Level map templates there are: "Maps/Map0" to "Maps/Map5".
inline constexpr int kMapTemplateCount = 6;

struct MapsTuning {
    int numberMaps = 1;            // templates Maps/Map0 … Maps/Map<numberMaps - 1>
    int ignoreFirstMapRandom = 0;  // the random choice past the last map never picks these first ones
};

// One field in play order. The colour is the grass's; the field code makes its texture from it.
struct FieldTuning {
    glm::vec4 fieldColor{1};  // linear RGBA
    int32_t strengh = 0;
    float grassValue = 1;
};

// How densely the authored field is planted: its width across and the spacing of blades in a row
// (rows are a unit apart, 60 of them).
struct GrassLayoutTuning {
    float fieldWidth = 20;
    float spaceX = 0.095f;
    // Blades the authoring step plants.
    int blades() const { return static_cast<int>(fieldWidth / spaceX) * 60; }
};

struct EvolutionTuning {
    int levelNeeded = 0;
    int cost = 0;
    std::string model;  // template path of the body model, e.g. "Models/Cow/Evolution1"
};

// One spell tier, weakest first.
struct SpellTuning {
    std::string nameSpell;
    float duration = 1;
    float cooldown = 1;
    int rarity = 0;  // 0, 1 or 2
};

struct SpeciesTuning {
    AnimalType type = AnimalType::COW;
    float maxCapacity = 25;
    int power = 0;
    int buyCost = 1;
    int baseCostUpgrade = 5;
    bool needToBeUnlock = false;
    bool needToBeBought = false;
    // Mowing radius rule. skillScaleUpRadius belongs to the cow and the sheep, bonusBuffRadius to the
    // donkey and the unicorn; the others keep 0.
    float baseRadius = 0.8f;
    float scaleRadius = 0.025f;
    float skillScaleUpRadius = 0;
    float bonusBuffRadius = 0;
    std::vector<EvolutionTuning> evolutions;  // ascending levelNeeded
    std::vector<SpellTuning> spells;          // tiers, weakest first
};

struct Tuning {
    StatsTuning stats;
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
