// RectTransform. Index: inputs · refreshing the layout · results · look-ups.
#include "engine/ui/rect_transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

GameObject* CreateUIObject(World& world, std::string name, Transform* parent) {
    GameObject* o = world.CreateObject(std::move(name), parent);
    o->AddComponent<RectTransform>();
    return o;
}

// The look-up comes first, so an object that already has a RectTransform keeps it with its
// settings. Only an object without one gets a new one, with the defaults: centred anchors and a
// sizeDelta of 100 x 100.
RectTransform& RectTransformOf(GameObject& object) {
    if (RectTransform* r = object.GetComponent<RectTransform>()) return *r;
    return *object.AddComponent<RectTransform>();
}

// ---------------------------------------------------------------- inputs

const glm::vec2& RectTransform::anchoredPosition() {
    // A move of the Transform since the last layout is part of the position.
    Refresh();
    return _anchoredPosition;
}

void RectTransform::SetAnchorMin(const glm::vec2& anchor) {
    if (anchor == _anchorMin) return;
    Refresh();  // take in any move of the Transform before the inputs change
    _anchorMin = anchor;
    MarkDirty();
}

void RectTransform::SetAnchorMax(const glm::vec2& anchor) {
    if (anchor == _anchorMax) return;
    Refresh();
    _anchorMax = anchor;
    MarkDirty();
}

void RectTransform::SetAnchors(const glm::vec2& min, const glm::vec2& max) {
    if (min == _anchorMin && max == _anchorMax) return;
    Refresh();
    _anchorMin = min;
    _anchorMax = max;
    MarkDirty();
}

void RectTransform::SetPivot(const glm::vec2& pivot) {
    if (pivot == _pivot) return;
    Refresh();
    _pivot = pivot;
    MarkDirty();
}

void RectTransform::SetSizeDelta(const glm::vec2& sizeDelta) {
    if (sizeDelta == _sizeDelta) return;
    Refresh();
    _sizeDelta = sizeDelta;
    MarkDirty();
}

void RectTransform::SetAnchoredPosition(const glm::vec2& position) {
    // Unlike the other setters, this one refreshes before it compares, because a move of the
    // Transform changes _anchoredPosition. With (0, 0) stored and the Transform since moved by
    // (10, 0), asking for (0, 0) would otherwise return early and leave the object 10 units off.
    Refresh();
    if (position == _anchoredPosition) return;
    _anchoredPosition = position;
    MarkDirty();
}

glm::vec2 RectTransform::offsetMin() {
    Refresh();
    // For the top bar with pivot (0.5, 1), sizeDelta (-48, 60) and anchoredPosition (0, -24), this
    // gives (0 + 24, -24 - 60) = (24, -84), and offsetMax gives (-24, -24).
    return _anchoredPosition - _sizeDelta * _pivot;
}

glm::vec2 RectTransform::offsetMax() {
    Refresh();
    return _anchoredPosition + _sizeDelta * (glm::vec2(1) - _pivot);
}

void RectTransform::SetOffsets(const glm::vec2& offsetMin, const glm::vec2& offsetMax) {
    Refresh();
    // This inverts offsetMin and offsetMax with the pivot held fixed. The size must come first,
    // since the position is found from it: offsets (24, -84) and (-24, -24) with pivot (0.5, 1)
    // give sizeDelta (-48, 60), then position (0, -24).
    _sizeDelta = offsetMax - offsetMin;
    _anchoredPosition = offsetMin + _sizeDelta * _pivot;
    MarkDirty();
}

void RectTransform::SetSize(const glm::vec2& size) {
    Refresh();
    RectTransform* parent = ParentRect();
    // A rect placed by its own canvas takes no share of a parent, so its parent size counts as
    // zero. Otherwise the anchors' region is taken off: anchors 0 to 1 across an 800 wide parent
    // and a wanted width of 600 give a sizeDelta of -200.
    const glm::vec2 parentSize = parent && !RootCanvas() ? parent->_size : glm::vec2(0);
    SetSizeDelta(size - (_anchorMax - _anchorMin) * parentSize);
}

void RectTransform::Stretch(const glm::vec4& margins) {
    Refresh();
    // The anchors are written without MarkDirty because SetOffsets marks the layout in every case.
    // Right and top margins are negated there, since offsetMax is measured from the parent's
    // top-right corner and an inset points back from it.
    _anchorMin = glm::vec2(0);
    _anchorMax = glm::vec2(1);
    SetOffsets({margins.x, margins.y}, {-margins.z, -margins.w});
}

void RectTransform::SetScreenPosition(const glm::vec2& pixels) {
    Refresh();
    if (RootCanvas()) return;  // a canvas's root is where its canvas puts it
    RectTransform* parent = ParentRect();
    if (!parent) {
        // Without a parent rect the matrix starts from identity, so layout units are screen pixels
        // and the pivot's distance to the target can be added as it is.
        SetAnchoredPosition(_anchoredPosition + (pixels - glm::vec2(_matrix[3])));
        return;
    }
    glm::vec2 local;
    // A parent squashed to a line has no inverse, so the position is left as it was.
    if (!parent->ScreenToLocalPoint(pixels, local)) return;
    // The pivot's place in the parent's units moves by as much as the point asked for.
    SetAnchoredPosition(_anchoredPosition + (local - _written));
}

// ---------------------------------------------------------------- refreshing the layout

void RectTransform::SetMatrix(const glm::mat4& matrix) {
    // The first call goes through even for an identity matrix, which moves the version off its
    // initial 1. Later calls with an equal matrix leave the version alone, so children that
    // compare it stay cached.
    if (matrix == _matrix && _matrixVersion > 1) return;
    _matrix = matrix;
    ++_matrixVersion;
    // The 2D part: local x and y axes on screen, and the origin.
    const glm::vec2 ax(matrix[0][0], matrix[0][1]), ay(matrix[1][0], matrix[1][1]);
    const float det = ax.x * ay.y - ay.x * ax.y;
    _origin = glm::vec2(matrix[3][0], matrix[3][1]);
    // A scale of zero on either axis makes the determinant zero. The inverse columns then keep
    // their old values, so they may be read only while _invertible is true.
    _invertible = std::abs(det) > 1e-12f;
    if (_invertible) {
        _inverseX = glm::vec2(ay.y, -ax.y) / det;  // first column of the inverse
        _inverseY = glm::vec2(-ay.x, ax.x) / det;
    }
}

void RectTransform::SetRootLayout(const glm::vec2& size, const glm::vec2& pivot, const glm::mat4& matrix) {
    if (size != _size || pivot != _layoutPivot) {
        _size = size;
        _layoutPivot = pivot;
        ++_rectVersion;
    }
    SetMatrix(matrix);
    _dirty = false;
}

void RectTransform::Refresh(bool parentFresh) {
    // This must run before RootCanvas, which reads the cached _canvasHere without checking it.
    RefreshComponents();
    if (Canvas* c = RootCanvas()) {
        c->RefreshRoot(*this);
        return;
    }
    RectTransform* parent = ParentRect();
    // The parent is settled before its versions are read below, otherwise a pending change higher
    // up would go unnoticed. The call climbs until it reaches a canvas's root or a rect with no
    // parent rect.
    if (parent && !parentFresh) parent->Refresh(false);
    Transform& t = transform();
    const uint64_t world = t.worldVersion();
    const uint64_t parentRect = parent ? parent->_rectVersion : 0;
    const uint64_t parentMatrix = parent ? parent->_matrixVersion : 0;
    // The parent pointer is compared as well as its versions, because a new parent can happen to
    // have the same version numbers as the old one.
    if (!_dirty && world == _seenWorld && parentRect == _seenParentRect && parentMatrix == _seenParentMatrix &&
        parent == _seenParentRectPtr)
        return;

    // A local position that differs from the last written one means something moved the Transform.
    // Written (100, 50) and now (130, 50) adds (30, 0) to _anchoredPosition, so the position
    // computed below keeps the move. Before the first layout there is nothing to compare with, and
    // the Transform's x and y are overwritten.
    const glm::vec3 local = t.localPosition();
    if (_hasWritten && (local.x != _written.x || local.y != _written.y))
        _anchoredPosition += glm::vec2(local.x, local.y) - _written;

    const glm::vec2 parentSize = parent ? parent->_size : glm::vec2(0);
    // The parent's bottom-left corner, measured from the parent's pivot. For an 800 x 600 parent
    // with a centred pivot it is (-400, -300), so anchors at (1, 1) with anchoredPosition (-20,
    // -20) put this pivot at (380, 280).
    const glm::vec2 parentMin = parent ? -parent->_layoutPivot * parentSize : glm::vec2(0);
    const glm::vec2 size = (_anchorMax - _anchorMin) * parentSize + _sizeDelta;
    const glm::vec2 position =
        parentMin + parentSize * (_anchorMin + (_anchorMax - _anchorMin) * _pivot) + _anchoredPosition;
    if (size != _size || _pivot != _layoutPivot) {
        _size = size;
        _layoutPivot = _pivot;
        ++_rectVersion;
    }
    if (!_hasWritten || local.x != position.x || local.y != position.y)
        t.SetLocalPosition(glm::vec3(position, local.z));
    _written = position;
    _hasWritten = true;

    // The pivot is the local origin, so rotation and scale applied after the translation turn and
    // stretch the rect about it. The Transform's z is kept in its local position but left out of
    // the matrix.
    glm::mat4 m = parent ? parent->_matrix : glm::mat4(1);
    m = glm::translate(m, glm::vec3(position, 0)) * glm::mat4_cast(t.localRotation());
    m = glm::scale(m, t.localScale());
    SetMatrix(m);

    _dirty = false;
    // Read again instead of reusing `world`, since the write of the local position may have raised
    // the version. The layout would otherwise take its own write for an outside change.
    _seenWorld = t.worldVersion();
    _seenParentRect = parentRect;
    _seenParentMatrix = parentMatrix;
    _seenParentRectPtr = parent;
}

// ---------------------------------------------------------------- results

render::Rect RectTransform::rect() {
    Refresh();
    return {-_layoutPivot.x * _size.x, -_layoutPivot.y * _size.y, _size.x, _size.y};
}

glm::vec2 RectTransform::size() {
    Refresh();
    return _size;
}

const glm::mat4& RectTransform::localToScreenMatrix() {
    Refresh();
    return _matrix;
}

glm::vec2 RectTransform::LocalToScreenPoint(const glm::vec2& local) {
    Refresh();
    return glm::vec2(_matrix * glm::vec4(local, 0, 1));
}

bool RectTransform::ScreenToLocalPoint(const glm::vec2& pixels, glm::vec2& local) {
    Refresh();
    // On failure `local` is left untouched, and canvasRect relies on that.
    if (!_invertible) return false;
    const glm::vec2 d = pixels - _origin;
    local = _inverseX * d.x + _inverseY * d.y;
    return true;
}

void RectTransform::GetScreenCorners(glm::vec2 corners[4]) {
    // rect() also refreshes the layout, so _matrix is current when the corners are transformed.
    const render::Rect r = rect();
    const glm::vec2 local[4] = {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
    for (int i = 0; i < 4; ++i) corners[i] = glm::vec2(_matrix * glm::vec4(local[i], 0, 1));
}

render::Rect RectTransform::screenRect() {
    glm::vec2 c[4];
    GetScreenCorners(c);
    glm::vec2 lo = c[0], hi = c[0];
    for (int i = 1; i < 4; ++i) {
        lo = glm::min(lo, c[i]);
        hi = glm::max(hi, c[i]);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

render::Rect RectTransform::canvasRect() {
    glm::vec2 c[4];
    GetScreenCorners(c);
    Canvas* canvas = this->canvas();
    RectTransform* root = canvas ? &canvas->rootCanvas()->rectTransform() : nullptr;
    glm::vec2 lo(0), hi(0);
    for (int i = 0; i < 4; ++i) {
        // The screen point stays as the result when there is no canvas or its root can't be
        // inverted.
        glm::vec2 p = c[i];
        if (root && root->ScreenToLocalPoint(c[i], p)) {
            const render::Rect r = root->rect();
            p -= glm::vec2(r.x, r.y);  // from the canvas's bottom-left corner
        }
        // The first corner replaces the initial zeros, which would otherwise pull the point (0, 0)
        // into the bounds.
        lo = i == 0 ? p : glm::min(lo, p);
        hi = i == 0 ? p : glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::ContainsScreenPoint(const glm::vec2& pixels) {
    glm::vec2 local;
    if (!ScreenToLocalPoint(pixels, local)) return false;
    const glm::vec2 min = -_layoutPivot * _size;
    const glm::vec2 max = min + _size;
    // Left and bottom edges are inside, right and top edges outside, so two rects that share an
    // edge don't both contain a point on it.
    return local.x >= min.x && local.y >= min.y && local.x < max.x && local.y < max.y;
}

// ---------------------------------------------------------------- look-ups

RectTransform* RectTransform::ParentRect() {
    Transform* p = transform().parent();
    // Looked at again when the parent changes, or when it gains or loses components.
    const size_t components = p ? p->gameObject().componentCount() : 0;
    if (p != _seenParent || !_parentLooked || components != _seenParentComponents) {
        _seenParent = p;
        _seenParentComponents = components;
        _parentLooked = true;
        _parent = p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
    }
    return _parent.get();
}

void RectTransform::RefreshComponents() {
    GameObject& o = gameObject();
    // The component count stands in for a full comparison. _seenComponents starts at the largest
    // size_t, so the first call does the look-ups.
    if (o.componentCount() == _seenComponents) return;
    _seenComponents = o.componentCount();
    _canvasHere = o.GetComponent<Canvas>();
    _graphicHere = o.GetComponent<Graphic>();
    _buttonHere = o.GetComponent<Button>();
    _groupHere = o.GetComponent<CanvasGroup>();
}

// Returns the canvas on this object if that canvas places the rect itself. A world space canvas
// does so even under a parent rect, any other only without one. A disabled canvas gives null, and
// the rect is then laid out like an ordinary one.
Canvas* RectTransform::RootCanvas() {
    Canvas* c = _canvasHere.get();
    if (!c || !c->enabled()) return nullptr;
    if (c->renderMode == RenderMode::WorldSpace) return c;
    return ParentRect() ? nullptr : c;
}

Canvas* RectTransform::canvas() {
    for (RectTransform* r = this; r; r = r->ParentRect()) {
        // An ancestor may not have been refreshed yet, so its cached canvas is brought up to date
        // before it is read.
        r->RefreshComponents();
        if (Canvas* c = r->_canvasHere.get(); c && c->enabled()) return c;
    }
    return nullptr;
}

void RectTransform::ValidateChildren() {
    const Transform& t = transform();
    const auto n = static_cast<size_t>(t.childCount());
    // The sizes are compared first, which keeps _children[i] in range in the loop below. A changed
    // order, child or component count leads to a full rebuild.
    bool same = n == _children.size();
    for (size_t i = 0; same && i < n; ++i) {
        const Child& c = _children[i];
        Transform* child = t.GetChild(static_cast<int>(i));
        same = c.transform == child && c.components == child->gameObject().componentCount();
    }
    if (same) return;
    // Children without a RectTransform keep an entry with an empty rect, so the indices here match
    // the Transform's child indices.
    _children.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Transform* child = t.GetChild(static_cast<int>(i));
        _children[i] = {child, child->gameObject().componentCount(), child->gameObject().GetComponent<RectTransform>()};
    }
}

}  // namespace engine::ui
