/*
 * Turns a species and evolution into model path text and back; parsing rebuilds each valid path
 * and compares it whole, so the two directions cannot disagree.
 */
#include "game/content/data/models_names.h"

#include <fmt/format.h>

#include <iterator>

namespace Tarvek::content {

const char* SpeciesName(AnimalType type) {
    static const char* const names[] = {"Cow", "Donkey", "Elephant", "Tiger", "Sheep", "Unicorn", "Dragon"};
    // This checks the count only; the order must follow AnimalType by hand, since the enum value
    // is the index.
    static_assert(std::size(names) == kAnimalTypeCount);
    const int i = static_cast<int>(type);
    return IsAnimalType(i) ? names[i] : "Unknown";
}

std::string ModelPath(AnimalType type, int evolution) {
    return fmt::format("Models/{}/Evolution{}", SpeciesName(type), evolution);
}

std::string BabyModelPath(AnimalType type) { return fmt::format("Models/{}/Baby", SpeciesName(type)); }

std::optional<ModelRef> ParseModelPath(std::string_view path) {
    for (int t = 0; t < kAnimalTypeCount; ++t)
        for (int e = 0; e < kEvolutionStages; ++e)
            if (path == ModelPath(static_cast<AnimalType>(t), e)) return ModelRef{static_cast<AnimalType>(t), e};
    return std::nullopt;
}

}  // namespace Tarvek::content
