#pragma once
// How the procedural models are named: the template paths the tuning refers to and the part names
// the animators move. Kept apart from the builders so data code can check names without a renderer.
#include <optional>
#include <string>
#include <string_view>

#include "game/framework/types.h"

namespace Tarvek::content {

// Evolution 0 is the base model; every species has models for 0 … kEvolutionStages - 1.
inline constexpr int kEvolutionStages = 3;

// Part names inside a model. The rider sits on "body"; the walk swings the four legs.
inline constexpr const char* kPartBody = "body";
inline constexpr const char* kPartSeat = "seat";
inline constexpr const char* kPartHead = "head";
inline constexpr const char* kPartTail = "tail";
inline constexpr const char* kLegNames[4] = {"leg_fl", "leg_fr", "leg_bl", "leg_br"};

inline constexpr const char* kRiderModelPath = "Models/Rider";

// "Cow", "Donkey", … as the model and template names spell them.
const char* SpeciesName(AnimalType type);
// "Models/Cow/Evolution1"; evolution is not checked.
std::string ModelPath(AnimalType type, int evolution);
// "Models/Cow/Baby".
std::string BabyModelPath(AnimalType type);

struct ModelRef {
    AnimalType type;
    int evolution;
};
// The species and evolution an animal model path names; nothing for any other text.
std::optional<ModelRef> ParseModelPath(std::string_view path);

}  // namespace Tarvek::content
