/*
 * Ties a mesh to a list of material slots and reports its world box and visibility. _materials,
 * _ownsMaterial and _batchCache run in parallel, one entry per slot, so they must change length
 * together. _firstMaterial repeats the raw pointer of slot 0 and has to be refreshed whenever that
 * slot changes.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/render/renderer.h"

namespace engine::render {

namespace {
// The getters return references, so an empty slot list needs a lasting null pointer to refer to.
const std::shared_ptr<Material> kNoMaterial;
}

MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> material) : mesh(std::move(m)) {
    SetSharedMaterial(std::move(material));
}

const std::shared_ptr<Material>& MeshRenderer::sharedMaterial() const {
    return _materials.empty() ? kNoMaterial : _materials[0];
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (_materials.empty()) {
        _materials.push_back(std::move(material));
        _ownsMaterial.push_back(false);
        _batchCache.push_back(-1);
    } else {
        _materials[0] = std::move(material);
        // The new material counts as shared again, so the next material(0) makes a fresh copy.
        _ownsMaterial[0] = false;
    }
    _firstMaterial = _materials[0].get();
}

void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    _materials = std::move(materials);
    _ownsMaterial.assign(_materials.size(), false);
    _batchCache.assign(_materials.size(), -1);
    _firstMaterial = _materials.empty() ? nullptr : _materials[0].get();
    _firstBatch = -1;
}

// The first call for a slot swaps in a private copy, and later calls return that same copy. An
// empty slot stays null, and a slot out of range yields null too.
const std::shared_ptr<Material>& MeshRenderer::material(int slot) {
    if (slot < 0 || slot >= static_cast<int>(_materials.size())) return kNoMaterial;
    const size_t i = static_cast<size_t>(slot);
    if (!_ownsMaterial[i] && _materials[i]) {
        _materials[i] = _materials[i]->Instantiate();
        _ownsMaterial[i] = true;
        if (i == 0) _firstMaterial = _materials[0].get();
    }
    return _materials[i];
}

// Worked out from the current transform on each call, so there is no cached box to go stale.
Bounds MeshRenderer::bounds() const {
    const glm::mat4& m = transform().localToWorldMatrix();
    if (!mesh) return {glm::vec3(m[3]), glm::vec3(0)};
    return mesh->bounds().Transformed(m);
}

bool MeshRenderer::isVisible() const {
    return _renderer && _visibleFrame != 0 && _visibleFrame == _renderer->frameNumber();
}

void MeshRenderer::OnEnable() { Renderer::Of(world()).Register(this); }

void MeshRenderer::OnDisable() {
    if (_renderer) _renderer->Unregister(this);
}

}  // namespace engine::render
