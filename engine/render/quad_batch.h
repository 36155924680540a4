#pragma once
// QuadBatch: textured, coloured quads in screen pixels (origin bottom-left), for the UI and other
// overlays. Quads queue up and go to the GPU in one draw call per run of the same texture and clip;
// a font atlas is one texture, so a paragraph of text is one call. Only usable inside a render pass
// (Renderer::AddPass), which hands it over; the renderer flushes it when the pass returns.
#include <cstdint>
#include <vector>

#include "engine/render/geometry.h"
#include "engine/render/texture.h"

namespace engine::render {

struct FrameStats;

struct QuadVertex {
    glm::vec2 position{0};  // pixels
    glm::vec2 uv{0};
    Color color{1};
};

class QuadBatch {
public:
    // Corners bottom-left, bottom-right, top-right, top-left (any convex quad: rotated, skewed, filled).
    // No texture: plain colour. Colours multiply the texture, alpha blends.
    void Add(const QuadVertex corners[4], const Texture* texture = nullptr);
    void AddRect(const Rect& pixels, const Color& color, const Texture* texture = nullptr,
                 const Rect& uv = Rect{0, 0, 1, 1});
    // Clips what follows to a rectangle in pixels; nullptr lifts the clip.
    void SetClip(const Rect* pixels);
    // Draws what is queued.
    void Flush();

    int pendingQuads() const { return static_cast<int>(_vertices.size() / 4); }
    int viewportWidth() const { return _width; }
    int viewportHeight() const { return _height; }

private:
    friend class Renderer;
    struct Gpu;
    void Begin(int width, int height, FrameStats* stats, Gpu* gpu, const Texture* white);
    void End();

    std::vector<QuadVertex> _vertices;
    const Texture* _texture = nullptr;
    const Texture* _white = nullptr;
    Rect _clip;
    bool _clipped = false;
    int _width = 0, _height = 0;
    FrameStats* _stats = nullptr;
    Gpu* _gpu = nullptr;
};

}  // namespace engine::render
