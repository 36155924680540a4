#pragma once
// Graphic: what a UI object draws (an Image, a Text), in its RectTransform's rect. One per object.
//
// A graphic keeps two caches: its quads in its own rect's units, rebuilt when its content or its
// rect's size changes; and their screen vertices, rebuilt when its matrix to the screen or its
// colour changes. A steady screen re-sends the cached vertices and allocates nothing.
//
// Its colour multiplies its texture; a Button's tint multiplies on top (so a pressed button darkens
// whatever colour it has), and so do the alphas of the CanvasGroups above it.
// raycastTarget: whether it catches pointers (images do by default, texts do not).
#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/geometry.h"
#include "engine/render/quad_batch.h"
#include "engine/render/texture.h"

namespace engine::ui {

class RectTransform;
class UISystem;

// A quad in a graphic's own units (relative to its pivot): corners bottom-left, bottom-right,
// top-right, top-left, any convex shape. `slot` picks the colour (0 the graphic's, 1 its second).
struct UIQuad {
    glm::vec2 position[4];
    glm::vec2 uv[4];
    uint8_t slot = 0;
};

// What one drawn frame of the UI did.
struct UIFrameStats {
    int canvases = 0;
    int graphics = 0;
    int quads = 0;
    int drawCalls = 0;         // runs of one texture: the draw calls the quads become
    int geometryRebuilds = 0;  // graphics whose quads were rebuilt
    int vertexRebuilds = 0;    // graphics whose screen vertices were rebuilt
};

class Graphic : public Component {
public:
    bool raycastTarget = true;

    const render::Color& color() const { return _color; }
    void SetColor(const render::Color& color);
    void SetAlpha(float alpha);
    // The Button's multiplier; white when no button drives it.
    const render::Color& tint() const { return _tint; }
    void SetTint(const render::Color& tint);

    RectTransform& rectTransform();
    // Whether a screen point (pixels) falls on it; by default, inside its rect.
    virtual bool Raycast(const glm::vec2& pixels);
    // Rebuild the quads at the next draw.
    void SetDirty() { _geometryDirty = true; }

    // The screen vertices of the last draw, four a quad (tests and tools read them).
    const std::vector<render::QuadVertex>& vertices() const { return _vertices; }
    int quadCount() const { return static_cast<int>(_vertices.size() / 4); }

protected:
    Graphic() = default;
    void OnCreate() override;

    struct BuildContext {
        render::Rect rect;  // own units, relative to the pivot
        float pixelScale;   // screen pixels per unit (the canvas's scale factor)
        UISystem& ui;
    };
    // Fills `quads` in own units; gives the texture they sample (null: the atlas's).
    virtual const render::Texture* Build(const BuildContext& context, std::vector<UIQuad>& quads) = 0;
    // Further reasons to rebuild, checked every draw (a text's pixel size, its atlas's glyphs).
    virtual bool Stale(const BuildContext&) const { return false; }
    virtual render::Color SecondColor() const { return _color; }
    // Keep quads on whole pixels when drawn unrotated at the canvas's scale (texts).
    virtual bool SnapsToPixels() const { return false; }
    void MarkColorDirty() { _colorDirty = true; }

private:
    friend class UISystem;
    void Emit(render::QuadBatch& quads, RectTransform& node, float alpha, float pixelScale, UISystem& ui,
              UIFrameStats& stats);

    render::Color _color{1};
    render::Color _tint{1};
    Ref<RectTransform> _rect;
    std::vector<UIQuad> _quads;
    std::vector<render::QuadVertex> _vertices;
    const render::Texture* _texture = nullptr;
    bool _geometryDirty = true;
    bool _colorDirty = true;
    uint64_t _builtRect = 0, _builtMatrix = 0;
    float _builtAlpha = -1;
    const RectTransform* _builtNode = nullptr;
};

}  // namespace engine::ui
