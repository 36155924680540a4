#pragma once
// Layers: 32 named layers, masks over them, and which layers meet in contacts. A collider's layer is
// its object's layer (GameObject::layer()); the table lives on the physics world.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

inline constexpr int kLayerCount = 32;

// A set of layers, one bit per layer index. A layer outside 0..31 is in no mask.
struct LayerMask {
    uint32_t value = 0;

    constexpr LayerMask() = default;
    constexpr explicit LayerMask(uint32_t bits) : value(bits) {}

    static constexpr LayerMask All() { return LayerMask(~0u); }
    static constexpr LayerMask None() { return LayerMask(0u); }
    static constexpr LayerMask Of(int layer) { return LayerMask(Bit(layer)); }
    // Every layer but "Ignore Raycast" (2): what a ray sees unless told otherwise.
    static constexpr LayerMask DefaultRaycastLayers() { return LayerMask(~Bit(2)); }

    static constexpr uint32_t Bit(int layer) {
        return layer >= 0 && layer < kLayerCount ? 1u << static_cast<unsigned>(layer) : 0u;
    }
    constexpr bool Contains(int layer) const { return (value & Bit(layer)) != 0; }

    friend constexpr LayerMask operator|(LayerMask a, LayerMask b) { return LayerMask(a.value | b.value); }
    friend constexpr LayerMask operator&(LayerMask a, LayerMask b) { return LayerMask(a.value & b.value); }
    friend constexpr LayerMask operator~(LayerMask a) { return LayerMask(~a.value); }
    friend constexpr bool operator==(LayerMask a, LayerMask b) { return a.value == b.value; }
};

class LayerTable {
public:
    // The built-in names: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI".
    // The game names its own layers (8 and up by habit) with SetName.
    LayerTable();

    // Refused with an error: an index outside 0..31, an empty name, a name another layer has.
    bool SetName(int index, std::string name);
    // −1 for a name no layer has.
    int NameToLayer(std::string_view name) const;
    // "" for an unnamed layer or an index outside 0..31.
    const std::string& LayerToName(int index) const;

    // The mask of the named layers: GetMask("Grass", "Default"). An unknown name is reported and adds
    // nothing.
    template <class... Names>
    LayerMask GetMask(const Names&... names) const {
        return MaskOf({std::string_view(names)...});
    }
    LayerMask MaskOf(std::initializer_list<std::string_view> names) const;

    // The collision matrix of contacts (queries take masks instead). Every pair meets by default.
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;
    // The layers `layer` meets; none for a layer outside 0..31.
    uint32_t CollisionBits(int layer) const {
        return layer >= 0 && layer < kLayerCount ? _meets[static_cast<size_t>(layer)] : 0u;
    }
    bool Meet(int a, int b) const { return (CollisionBits(a) & LayerMask::Bit(b)) != 0; }

private:
    std::array<std::string, kLayerCount> _names;
    std::array<uint32_t, kLayerCount> _meets;
};

}  // namespace engine
