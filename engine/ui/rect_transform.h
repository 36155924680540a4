#pragma once
// RectTransform: where a UI object sits, as a rectangle relative to its parent's.
//
// The layout, in canvas units (the reference resolution's pixels, see Canvas):
//   the anchors pick a point (anchorMin == anchorMax) or a region (they differ) of the parent's
//   rect, as fractions of it; the rect's size is the region's size plus sizeDelta; the pivot (a
//   fraction of the rect itself) sits at anchoredPosition from the anchors' reference point.
//   So a centred 200 x 80 button is anchors (0.5, 0.5), pivot (0.5, 0.5), sizeDelta (200, 80), and a
//   bar along the top with 24 units of margin is anchors (0, 1)-(1, 1), pivot (0.5, 1),
//   sizeDelta (-48, 60), anchoredPosition (0, -24).
// Scale and rotation come from the object's Transform, about the pivot, and nest down the
// hierarchy. The layout writes the pivot's place into the Transform's local position; moving the
// Transform afterwards (a tween, SetPosition, a re-parent that keeps the world pose) moves
// anchoredPosition by as much, so both stay one position. Under a screen canvas at the scene's root,
// a Transform's world position is its pivot in screen pixels.
//
// Results are computed on demand and cached: a rect is recomputed only when one of its inputs, its
// parent's rect or its Transform changed. Objects under a canvas take part in the UI only with a
// RectTransform (CreateUIObject makes one; Graphics, Buttons and canvases add one).
#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/geometry.h"

namespace engine::ui {

class Button;
class Canvas;
class CanvasGroup;
class Graphic;

class RectTransform final : public Component {
public:
    // ---- the layout's inputs
    const glm::vec2& anchorMin() const { return _anchorMin; }
    const glm::vec2& anchorMax() const { return _anchorMax; }
    const glm::vec2& pivot() const { return _pivot; }
    const glm::vec2& sizeDelta() const { return _sizeDelta; }
    const glm::vec2& anchoredPosition();
    void SetAnchorMin(const glm::vec2& anchor);
    void SetAnchorMax(const glm::vec2& anchor);
    void SetAnchors(const glm::vec2& min, const glm::vec2& max);
    void SetPivot(const glm::vec2& pivot);
    void SetSizeDelta(const glm::vec2& sizeDelta);
    void SetAnchoredPosition(const glm::vec2& position);
    // The rect's corners from the anchors' corners: bottom-left and top-right.
    glm::vec2 offsetMin();
    glm::vec2 offsetMax();
    void SetOffsets(const glm::vec2& offsetMin, const glm::vec2& offsetMax);
    // The size of the rect with the current anchors (sets sizeDelta from the parent's size).
    void SetSize(const glm::vec2& size);
    // Fills the parent, inset by margins (left, bottom, right, top).
    void Stretch(const glm::vec4& margins = glm::vec4(0));
    // Moves anchoredPosition so that the pivot lands on a screen point, in pixels.
    void SetScreenPosition(const glm::vec2& pixels);

    // ---- results (recomputed when something changed)
    // In its own space, canvas units, relative to the pivot: x, y are the bottom-left corner.
    render::Rect rect();
    glm::vec2 size();
    // In its canvas's units, from the canvas's bottom-left corner (scale and rotation applied:
    // the bounds of the corners).
    render::Rect canvasRect();
    // Screen pixels, origin bottom-left: bottom-left, bottom-right, top-right, top-left.
    void GetScreenCorners(glm::vec2 corners[4]);
    // The bounds of the screen corners.
    render::Rect screenRect();
    bool ContainsScreenPoint(const glm::vec2& pixels);
    // False when the rect is squashed to a line (scaled or turned edge-on) and has no inside.
    bool ScreenToLocalPoint(const glm::vec2& pixels, glm::vec2& local);
    glm::vec2 LocalToScreenPoint(const glm::vec2& local);
    // Local canvas units to screen pixels (x, y of the result; z is dropped).
    const glm::mat4& localToScreenMatrix();
    // The canvas that draws it: the nearest enabled one above (or on) it.
    Canvas* canvas();

    // Rise when the rect's size or pivot, or its matrix to the screen, changed.
    uint64_t rectVersion() const { return _rectVersion; }
    uint64_t matrixVersion() const { return _matrixVersion; }

private:
    friend class Canvas;
    friend class Graphic;
    friend class UISystem;
    struct Child {
        Transform* transform;
        size_t components;
        Ref<RectTransform> rect;
    };

    // Brings the layout up to date; `parentFresh` when the caller has just refreshed the parent.
    void Refresh(bool parentFresh = false);
    RectTransform* ParentRect();
    Canvas* RootCanvas();
    void RefreshComponents();
    void ValidateChildren();
    void SetRootLayout(const glm::vec2& size, const glm::vec2& pivot, const glm::mat4& matrix);
    void SetMatrix(const glm::mat4& matrix);
    void MarkDirty() { _dirty = true; }

    glm::vec2 _anchorMin{0.5f}, _anchorMax{0.5f}, _pivot{0.5f};
    glm::vec2 _sizeDelta{100, 100};
    glm::vec2 _anchoredPosition{0};
    bool _dirty = true;

    // The layout as last computed.
    glm::vec2 _size{0};
    glm::vec2 _layoutPivot{0.5f};
    glm::vec2 _written{0};  // the local position the layout last wrote
    bool _hasWritten = false;
    glm::mat4 _matrix{1};
    glm::vec2 _inverseX{1, 0}, _inverseY{0, 1}, _origin{0};
    bool _invertible = true;
    uint64_t _rectVersion = 1, _matrixVersion = 1;
    uint64_t _seenWorld = 0, _seenParentRect = 0, _seenParentMatrix = 0;
    const RectTransform* _seenParentRectPtr = nullptr;

    // Cached look-ups, refreshed when the hierarchy or the components change.
    Transform* _seenParent = nullptr;
    size_t _seenParentComponents = 0;
    bool _parentLooked = false;
    Ref<RectTransform> _parent;
    size_t _seenComponents = static_cast<size_t>(-1);
    Ref<Canvas> _canvasHere;
    Ref<Graphic> _graphicHere;
    Ref<Button> _buttonHere;
    Ref<CanvasGroup> _groupHere;
    std::vector<Child> _children;
};

// A new object with a RectTransform, under `parent` (or at the root of the active scene).
GameObject* CreateUIObject(World& world, std::string name, Transform* parent = nullptr);
// The object's RectTransform, added if it has none.
RectTransform& RectTransformOf(GameObject& object);

}  // namespace engine::ui
