#pragma once
// Vector sprites: pictures drawn from shapes in code, so the game needs no image files to look
// finished. Each is white with anti-aliased edges (an Image's colour tints it); the coin alone has a
// grey inner rim, so it keeps its relief under any tint. Panels, frames, shadows, circles and rings
// carry nine-slice borders: a circle sliced on a wide rect is a pill, the natural bar.
//
//   image->SetSprite(engine::ui::UISystem::Of(world).sprite(engine::ui::SpriteShape::Star));
#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/texture.h"

namespace engine::ui {

enum class SpriteShape : uint8_t {
    White,         // a plain block
    RoundedRect,   // a panel with round corners; sliced
    RoundedFrame,  // the panel's rim alone; sliced
    SoftShadow,    // a blurred rounded rect to lay under a panel; sliced
    Circle,        // sliced: a pill
    Ring,          // sliced; filled Radial360 it is a round progress bar
    Star,
    Heart,
    Arrow,  // pointing right
    Coin,
    Egg,
    Cross,
    Check,
    Gear,
    Lock,
    Play,   // a triangle pointing right
    Grow,   // a thick arrow rising from a bar: the animal grows
    Roll,   // a round arrow: the animal rolls
    Stomp,  // a hoof landing on the ground with shock marks
    Dash,   // two chevrons: a burst of speed
    Fluff,  // a cloud: wool puffed up
    Count
};

const char* SpriteShapeName(SpriteShape shape);

struct VectorSprite {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // bottom row first
    glm::vec4 border{0};        // left, bottom, right, top, pixels
};

// Draws `shape` in a square of `size` pixels (sizes below 8 become 8); borders scale with it.
VectorSprite DrawVectorSprite(SpriteShape shape, int size);
// The same as a texture of its own.
std::shared_ptr<render::Texture> MakeVectorTexture(SpriteShape shape, int size);
// The size the UI's atlas draws each shape at.
int DefaultSpriteSize(SpriteShape shape);

}  // namespace engine::ui
