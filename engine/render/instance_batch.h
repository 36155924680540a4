#pragma once
// InstanceBatch: many copies of one mesh in one material, kept by their owner as a flat array of
// world matrices and tints, culled as one box and drawn in one instanced call from a buffer of its
// own. Only the instances changed since the last frame are uploaded, so a frame costs the same
// whether the batch holds a hundred instances or fifty thousand.
//
// The owner places instances explicitly (nothing follows a Transform): it is for large sets that
// rarely move, like a field of grass. A hidden instance keeps its slot and draws nothing. Instances
// are drawn in slot order, also in a transparent material (no back-to-front sort inside the batch).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/geometry.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine::render {

class Renderer;

class InstanceBatch final : public Component {
public:
    InstanceBatch() = default;
    InstanceBatch(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material);
    ~InstanceBatch() override;

    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;  // shared: changing it changes every batch and renderer holding it

    // A new instance at the end, shown; returns its slot.
    int Add(const glm::mat4& model, const Color& tint = colors::white);
    // Moves slot `i` (0 ≤ i < count()) and shows it.
    void Set(int i, const glm::mat4& model);
    void SetTint(int i, const Color& tint);
    // Slot `i` draws nothing until the next Set; the bounds stay as they were (they only ever err on
    // the large side until an instance moves).
    void Hide(int i);
    bool IsShown(int i) const;
    const glm::mat4& model(int i) const { return _instances[static_cast<size_t>(i)].model; }
    void Reserve(int n);
    void Clear();

    int count() const { return static_cast<int>(_instances.size()); }
    int shownCount() const { return _shown; }
    // The world box of the shown instances (empty at the origin when none is shown); remade when the
    // mesh is replaced.
    Bounds bounds() const;
    // Whether the last prepared frame found it inside the view.
    bool isVisible() const;

    // The slots [begin, end) written since the renderer last uploaded them; begin == end: none.
    int dirtyBegin() const { return _dirtyBegin; }
    int dirtyEnd() const { return _dirtyEnd; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Renderer;
    struct Instance {  // the GPU layout of one instance, as the renderer's
        glm::mat4 model;
        Color tint;
    };
    void MarkDirty(int i);
    Bounds InstanceBounds(const glm::mat4& model) const;

    std::vector<Instance> _instances;
    int _shown = 0;
    int _dirtyBegin = 0, _dirtyEnd = 0;
    mutable Bounds _bounds;
    mutable bool _hasBounds = false;
    mutable bool _boundsStale = false;          // an instance moved: the box is remade from the shown ones
    mutable const Mesh* _boundsMesh = nullptr;  // the mesh the box was made for
    // The GPU copy: its buffer, its size in instances, and the context it belongs to.
    uint32_t _buffer = 0;
    size_t _bufferCapacity = 0;
    uint32_t _bufferContext = 0;
    Renderer* _renderer = nullptr;
    int _registryIndex = -1;
    int _batchIndex = -1;
    uint64_t _visibleFrame = 0;
};

}  // namespace engine::render
