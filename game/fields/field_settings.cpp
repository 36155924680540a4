#include "game/fields/field_settings.h"

#include <fmt/format.h>
#include <glm/glm.hpp>

namespace Tarvek {

engine::render::Color ColorGradient::Evaluate(float t) const {
    if (keys.empty()) return engine::render::colors::white;
    if (t <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t > keys[i].first) continue;
        const float span = keys[i].first - keys[i - 1].first;
        const float f = span > 0 ? (t - keys[i - 1].first) / span : 1.0f;
        return glm::mix(keys[i - 1].second, keys[i].second, f);
    }
    return keys.back().second;
}

namespace {

glm::u8vec4 Bytes(const engine::render::Color& c) {
    const glm::vec4 v = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
    return glm::u8vec4(v);
}

}  // namespace

std::shared_ptr<engine::render::Texture> MakeFieldTexture(const engine::render::Color& color, int fieldIndex) {
    constexpr int kSize = 8;
    auto texture = std::make_shared<engine::render::Texture>(kSize, kSize, fmt::format("Field{}", fieldIndex));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Row 1 carries the colour itself (the station samples (1, 1)); the rows around it shade
            // it a little so the ground between blades does not read as a flat sheet.
            const float shade = 0.9f + 0.2f * static_cast<float>(y) / (kSize - 1) - ((x + y) % 3 == 0 ? 0.03f : 0.0f);
            const bool exact = y == 1;
            engine::render::Color c = exact ? color : glm::vec4(glm::vec3(color) * shade, color.a);
            texture->SetPixel(x, y, Bytes(c));
        }
    texture->filter = engine::render::TextureFilter::Nearest;
    return texture;
}

}  // namespace Tarvek
