#pragma once
// MeshRenderer: draws a mesh with a list of materials (material i draws sub-mesh i; materials past the
// last sub-mesh draw the last one again, for extra passes). Renderers that share a mesh and a
// material are drawn together in one instanced call, so a tint per renderer costs nothing.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/geometry.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine::render {

class Renderer;

class MeshRenderer final : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material);

    std::shared_ptr<Mesh> mesh;
    Color color = colors::white;  // multiplies the material colour for this renderer only
    // A soft round shadow on the ground plane under the object (see Environment), sized from the
    // bounds' footprint times shadowScale.
    bool castShadow = false;
    float shadowScale = 1.2f;

    // The first material, shared with every other renderer that holds it.
    const std::shared_ptr<Material>& sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return _materials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    // This renderer's own copy of material `slot`, made on first call and named "<name> (Instance)";
    // changing it changes this renderer only (and takes it out of the shared batch).
    const std::shared_ptr<Material>& material(int slot = 0);
    int materialCount() const { return static_cast<int>(_materials.size()); }

    // The mesh's bounds in world space (empty at the object's position when there is no mesh).
    Bounds bounds() const;
    // Whether the last prepared frame found it inside the view.
    bool isVisible() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Renderer;
    std::vector<std::shared_ptr<Material>> _materials;
    std::vector<bool> _ownsMaterial;  // slot holds this renderer's own instance
    std::vector<int> _batchCache;     // the renderer's draw batch per slot, checked by key each frame
    // Slot 0 kept beside the renderer too: the draw list reads it for every renderer of every frame,
    // and most renderers have only that slot.
    Material* _firstMaterial = nullptr;
    int _firstBatch = -1;
    Renderer* _renderer = nullptr;
    int _registryIndex = -1;
    uint64_t _visibleFrame = 0;
    // The animated model that culls this renderer with its other parts, or -1 (see Renderer).
    int _model = -1;
};

}  // namespace engine::render
