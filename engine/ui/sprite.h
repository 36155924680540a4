#pragma once
// Sprite: a picture an Image draws, as a texture and the part of it that holds the picture. The
// border marks the nine slices of a sliced image: corners keep their size, edges and centre stretch.
#include <glm/glm.hpp>

#include <memory>
#include <utility>

#include "engine/render/geometry.h"
#include "engine/render/texture.h"

namespace engine::ui {

struct Sprite {
    std::shared_ptr<render::Texture> texture;  // none: a plain colour
    render::Rect uv{0, 0, 1, 1};               // the picture's part of the texture, 0..1
    glm::vec2 size{0};                         // the picture in texture pixels (its native size)
    glm::vec4 border{0};                       // slices in texture pixels: left, bottom, right, top

    // The whole texture as one sprite.
    static Sprite FromTexture(std::shared_ptr<render::Texture> texture, const glm::vec4& border = glm::vec4(0)) {
        Sprite s;
        if (texture) s.size = {texture->width(), texture->height()};
        s.texture = std::move(texture);
        s.border = border;
        return s;
    }

    explicit operator bool() const { return texture != nullptr; }
    bool hasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
    friend bool operator==(const Sprite& a, const Sprite& b) {
        return a.texture == b.texture && a.uv.x == b.uv.x && a.uv.y == b.uv.y && a.uv.width == b.uv.width &&
               a.uv.height == b.uv.height && a.size == b.size && a.border == b.border;
    }
};

}  // namespace engine::ui
