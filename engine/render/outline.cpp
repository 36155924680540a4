/*
 * Gathers the mesh renderers at and below its object each time it is enabled, then stays
 * registered with the world's renderer until it is disabled.
 */
#include "engine/render/outline.h"

#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"

namespace engine::render {

void Outline::Refresh() {
    _scratch.clear();
    gameObject().GetComponentsInChildren<MeshRenderer>(_scratch, true);
    _renderers.assign(_scratch.begin(), _scratch.end());
}

void Outline::OnEnable() {
    Refresh();
    Renderer::Of(world()).Register(this);
}

void Outline::OnDisable() {
    if (_renderer) _renderer->Unregister(this);
}

}  // namespace engine::render
