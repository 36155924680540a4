#pragma once
// Outline: an inverted hull around every MeshRenderer of this object and its children (gathered when
// the outline is enabled; call Refresh after adding parts). Each mesh is drawn again pushed out along
// its smoothed normals by `width` metres, front faces culled, in one solid colour. Toggle it with
// SetEnabled; find it with GetComponent<Outline>().
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/geometry.h"

namespace engine::render {

class MeshRenderer;
class Renderer;

class Outline final : public Component {
public:
    Color color = colors::white;
    float width = 0.03f;

    void Refresh();
    int rendererCount() const { return static_cast<int>(_renderers.size()); }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Renderer;
    std::vector<Ref<MeshRenderer>> _renderers;
    std::vector<MeshRenderer*> _scratch;
    Renderer* _renderer = nullptr;
    int _registryIndex = -1;
};

}  // namespace engine::render
