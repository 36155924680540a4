/*
 * Turns an object's quads into coloured screen vertices and queues them in a batch, redoing just
 * the stage whose inputs changed. Setters do no geometry work: they raise a flag that the next
 * Emit reads. Emit calls Build when the quads are out of date, then places the quads with the
 * node's matrix, then adds the cached vertices to the batch, so each stage relies on the one
 * before it having run.
 */
#include "engine/ui/graphic.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

void Graphic::OnCreate() { rectTransform(); }

RectTransform& Graphic::rectTransform() {
    if (!_rect) _rect = &RectTransformOf(gameObject());
    return *_rect;
}

void Graphic::SetColor(const render::Color& color) {
    if (color == _color) return;
    _color = color;
    _colorDirty = true;
}

void Graphic::SetAlpha(float alpha) { SetColor({_color.r, _color.g, _color.b, alpha}); }

void Graphic::SetTint(const render::Color& tint) {
    if (tint == _tint) return;
    _tint = tint;
    _colorDirty = true;
}

bool Graphic::Raycast(const glm::vec2& pixels) { return rectTransform().ContainsScreenPoint(pixels); }

void Graphic::Emit(render::QuadBatch& batch, RectTransform& node, float alpha, float pixelScale, UISystem& ui,
                   UIFrameStats& stats) {
    // The rect is placed so that the pivot is its origin: a 100 by 40 node with pivot (0.5, 0.5)
    // gives x = -50, y = -20.
    const BuildContext context{
        {-node._layoutPivot.x * node._size.x, -node._layoutPivot.y * node._size.y, node._size.x, node._size.y},
        pixelScale,
        ui};
    bool rebuilt = false;
    // The node's address is compared as well as its version, since two nodes may carry equal
    // version numbers.
    if (_geometryDirty || _builtRect != node._rectVersion || _builtNode != &node || Stale(context)) {
        _quads.clear();
        const render::Texture* texture = Build(context, _quads);
        _texture = texture ? texture : ui.atlas().texture().get();
        _geometryDirty = false;
        _builtRect = node._rectVersion;
        _builtNode = &node;
        rebuilt = true;
        ++stats.geometryRebuilds;
    }
    // New quads force this step even when matrix and alpha are unchanged, because the vertices
    // derive from them.
    if (rebuilt || _colorDirty || _builtMatrix != node._matrixVersion || _builtAlpha != alpha) {
        const glm::mat4& m = node._matrix;
        const glm::vec2 ax(m[0][0], m[0][1]), ay(m[1][0], m[1][1]);
        glm::vec2 origin(m[3][0], m[3][1]);
        if (SnapsToPixels()) {
            // Unturned at the scale it was rasterized for: a whole-pixel origin puts every glyph on
            // the pixel grid (their offsets are whole pixels already).
            const float tolerance = 1e-3f * pixelScale;
            if (std::abs(ax.y) < 1e-4f && std::abs(ay.x) < 1e-4f && std::abs(ax.x - pixelScale) < tolerance &&
                std::abs(ay.y - pixelScale) < tolerance)
                origin = glm::round(origin);
        }
        const render::Color fade(1, 1, 1, alpha);
        const render::Color colors[2] = {_color * _tint * fade, SecondColor() * _tint * fade};
        _vertices.resize(_quads.size() * 4);
        for (size_t q = 0; q < _quads.size(); ++q) {
            const UIQuad& quad = _quads[q];
            const render::Color& c = colors[quad.slot & 1];
            for (int k = 0; k < 4; ++k) {
                render::QuadVertex& v = _vertices[q * 4 + static_cast<size_t>(k)];
                v.position = origin + ax * quad.position[k].x + ay * quad.position[k].y;
                v.uv = quad.uv[k];
                v.color = c;
            }
        }
        _colorDirty = false;
        _builtMatrix = node._matrixVersion;
        _builtAlpha = alpha;
        ++stats.vertexRebuilds;
    }
    ++stats.graphics;
    // Tested after both rebuilds, so a fully faded graphic still has current caches and still
    // counts in stats.graphics. The larger alpha of the two colours decides: one visible slot is
    // enough to draw.
    const float shown = alpha * _tint.a * std::max(_color.a, SecondColor().a);
    if (shown <= 0 || _vertices.empty()) return;
    for (size_t i = 0; i < _vertices.size(); i += 4) batch.Add(&_vertices[i], _texture);
    stats.quads += static_cast<int>(_vertices.size() / 4);
}

}  // namespace engine::ui
