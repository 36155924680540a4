/*
 * Keeps a flat array of matrix and tint pairs, together with a shown count, a world box and one
 * range of changed slots. Add, Set and Hide update all of these in step, so a change to one of
 * them must keep the others right. The box grows at once when an instance appears, but a move only
 * marks it stale, and bounds() rebuilds it on the next call. Enabling the component registers it
 * with its world's renderer, and disabling it takes it out again.
 */
#include "engine/render/instance_batch.h"

#include <algorithm>

#include "engine/render/gpu.h"
#include "engine/render/renderer.h"

namespace engine::render {

namespace {
// A hidden slot holds the zero matrix: no affine matrix has a zero in its corner, and the shader
// collapses such an instance to one point, so it draws no pixel.
const glm::mat4 kHidden(0.0f);
bool Hidden(const glm::mat4& m) { return m[3][3] == 0.0f; }
}  // namespace

InstanceBatch::InstanceBatch(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat)
    : mesh(std::move(m)), material(std::move(mat)) {}

InstanceBatch::~InstanceBatch() {
    // With no context current this is a no-op; a lost context took the buffer with it.
    if (_buffer && _bufferContext == ContextEpoch()) {
        const GLuint buffer = _buffer;
        glDeleteBuffers(1, &buffer);
    }
}

// The changes are kept as one range, not a list: marking slot 3 and then slot 7 gives [3, 8),
// which also covers the untouched slots 4 to 6.
void InstanceBatch::MarkDirty(int i) {
    if (_dirtyBegin == _dirtyEnd) {
        _dirtyBegin = i;
        _dirtyEnd = i + 1;
        return;
    }
    _dirtyBegin = std::min(_dirtyBegin, i);
    _dirtyEnd = std::max(_dirtyEnd, i + 1);
}

// Without a mesh the box has no size and sits at the matrix's translation.
Bounds InstanceBatch::InstanceBounds(const glm::mat4& m) const {
    if (!mesh) return {glm::vec3(m[3]), glm::vec3(0)};
    return mesh->bounds().Transformed(m);
}

int InstanceBatch::Add(const glm::mat4& m, const Color& tint) {
    const int i = count();
    _instances.push_back({m, tint});
    if (Hidden(m)) {
        MarkDirty(i);
        return i;
    }
    ++_shown;
    // A stale box needs no growing here, because the rebuild in bounds() will walk over this new
    // slot too.
    if (!_boundsStale) {
        const Bounds b = InstanceBounds(m);
        if (_hasBounds)
            _bounds.Encapsulate(b);
        else
            _bounds = b, _hasBounds = true;
    }
    MarkDirty(i);
    return i;
}

void InstanceBatch::Set(int i, const glm::mat4& m) {
    // A zero matrix is routed to Hide, so that the shown count drops exactly once; a slot out of
    // range is ignored.
    if (i < 0 || i >= count() || Hidden(m)) {
        if (i >= 0 && i < count()) Hide(i);
        return;
    }
    Instance& instance = _instances[static_cast<size_t>(i)];
    if (Hidden(instance.model)) {
        ++_shown;
        // It comes back: the box grows to hold it, and never has to shrink for it.
        if (!_boundsStale) {
            const Bounds b = InstanceBounds(m);
            if (_hasBounds)
                _bounds.Encapsulate(b);
            else
                _bounds = b, _hasBounds = true;
        }
    } else if (instance.model != m) {
        // The old place can't be taken out of a merged box, so it must be rebuilt. Many moves
        // between two calls of bounds() cost a single pass.
        _boundsStale = true;
    }
    instance.model = m;
    MarkDirty(i);
}

void InstanceBatch::SetTint(int i, const Color& tint) {
    if (i < 0 || i >= count()) return;
    _instances[static_cast<size_t>(i)].tint = tint;
    MarkDirty(i);
}

void InstanceBatch::Hide(int i) {
    if (i < 0 || i >= count()) return;
    Instance& instance = _instances[static_cast<size_t>(i)];
    if (Hidden(instance.model)) return;
    instance.model = kHidden;
    --_shown;
    // With nothing shown the box is dropped, so the next instance starts a new one instead of
    // stretching the old.
    if (_shown == 0) _hasBounds = false, _boundsStale = false;
    MarkDirty(i);
}

bool InstanceBatch::IsShown(int i) const {
    return i >= 0 && i < count() && !Hidden(_instances[static_cast<size_t>(i)].model);
}

// A negative count would turn into a huge size_t, hence the clamp to 0.
void InstanceBatch::Reserve(int n) { _instances.reserve(static_cast<size_t>(std::max(n, 0))); }

void InstanceBatch::Clear() {
    _instances.clear();
    _shown = 0;
    _hasBounds = false;
    _boundsStale = false;
    _dirtyBegin = _dirtyEnd = 0;
}

Bounds InstanceBatch::bounds() const {
    if (_boundsMesh != mesh.get()) {
        _boundsMesh = mesh.get();
        _boundsStale = _shown > 0;
    }
    if (_boundsStale) {
        _boundsStale = false;
        _hasBounds = false;
        for (const Instance& instance : _instances) {
            if (Hidden(instance.model)) continue;
            const Bounds b = InstanceBounds(instance.model);
            if (_hasBounds)
                _bounds.Encapsulate(b);
            else
                _bounds = b, _hasBounds = true;
        }
    }
    if (!_hasBounds) return {glm::vec3(0), glm::vec3(0)};
    return _bounds;
}

bool InstanceBatch::isVisible() const {
    // Frame 0 stands for never seen, so a fresh batch does not count as visible.
    return _renderer && _visibleFrame != 0 && _visibleFrame == _renderer->frameNumber();
}

void InstanceBatch::OnEnable() { Renderer::Of(world()).Register(this); }

void InstanceBatch::OnDisable() {
    if (_renderer) _renderer->Unregister(this);
}

}  // namespace engine::render
