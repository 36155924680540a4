#pragma once
// Material: how a surface is drawn. A material is shared by every renderer that holds it; a renderer
// that asks for its own copy (MeshRenderer::material) gets one named "<name> (Instance)".
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/geometry.h"
#include "engine/render/texture.h"

namespace engine::render {

enum class Shading { Lit, Unlit };
// How a transparent material (render queue 3000 and up) lands on what is behind it.
enum class BlendMode { Alpha, Additive };

class Material {
public:
    // Render queues: lower draws first. Below kQueueTransparent a material is opaque (drawn front to
    // back, writing depth); from it on it is transparent (drawn back to front, blended).
    static constexpr int kQueueBackground = 1000;
    static constexpr int kQueueGeometry = 2000;
    static constexpr int kQueueAlphaTest = 2450;
    static constexpr int kQueueTransparent = 3000;
    static constexpr int kQueueOverlay = 4000;

    explicit Material(std::string name = "Material");

    std::string name;
    Color color = colors::white;
    std::shared_ptr<Texture> mainTexture;  // none: white
    glm::vec2 mainTextureOffset{0};        // uv scroll
    glm::vec2 mainTextureScale{1};
    int renderQueue = kQueueGeometry;
    Shading shading = Shading::Lit;
    BlendMode blend = BlendMode::Alpha;
    bool doubleSided = false;  // no back-face culling (grass blades, leaves, flat cards)

    bool isTransparent() const { return renderQueue >= kQueueTransparent; }

    // Named numbers for the game and for effects. The renderer reads "_WindStrength": how far, in
    // metres, the top of a mesh sways in the wind (grass), scaled by each vertex's uv.y squared.
    void SetFloat(std::string_view property, float value);
    // 0 when the material has no such property.
    float GetFloat(std::string_view property) const;
    bool HasFloat(std::string_view property) const;
    const std::vector<std::pair<std::string, float>>& floats() const { return _floats; }

    // A copy of everything, named "<name> (Instance)".
    std::shared_ptr<Material> Instantiate() const;

private:
    std::vector<std::pair<std::string, float>> _floats;
};

}  // namespace engine::render
