#pragma once
// What one field is made of (its grass texture, toughness and worth), and the colour gradient the
// bonus decorations cycle through.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/render/geometry.h"
#include "engine/render/texture.h"

namespace Tarvek {

// One field, in play order. A bonus blade hands out a modified copy, so the shared entry never changes.
struct FieldSettings {
    // The grass texture of the rows showing this field; its pixel (1, 1) is the field's one colour.
    std::shared_ptr<engine::render::Texture> fieldColor;
    int32_t strengh = 0;
    // Stomach units one blade adds.
    float grassValue = 1;

    FieldSettings() = default;
    FieldSettings(const FieldSettings& other) = default;
    FieldSettings& operator=(const FieldSettings& other) = default;
};

// Colour keys along 0..1, blended linearly; before the first key its colour, after the last its colour.
struct ColorGradient {
    std::vector<std::pair<float, engine::render::Color>> keys;

    engine::render::Color Evaluate(float t) const;
};

// An 8 × 8 grass texture: rows of blades darker at the root, pixel (1, 1) exactly `color`.
std::shared_ptr<engine::render::Texture> MakeFieldTexture(const engine::render::Color& color, int fieldIndex);

}  // namespace Tarvek
