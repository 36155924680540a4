/*
 * Stores a material's named numbers in a flat list searched from the front by exact name, and
 * copies whole materials.
 */
#include "engine/render/material.h"

namespace engine::render {

Material::Material(std::string name) : name(std::move(name)) {}

void Material::SetFloat(std::string_view property, float value) {
    for (auto& [key, v] : _floats)
        if (key == property) {
            v = value;
            return;
        }
    _floats.emplace_back(std::string(property), value);
}

float Material::GetFloat(std::string_view property) const {
    for (const auto& [key, v] : _floats)
        if (key == property) return v;
    return 0;
}

bool Material::HasFloat(std::string_view property) const {
    for (const auto& [key, v] : _floats)
        if (key == property) return true;
    return false;
}

// The copy gets its own floats but still points at the same mainTexture. Copying a copy adds the
// suffix again.
std::shared_ptr<Material> Material::Instantiate() const {
    auto copy = std::make_shared<Material>(*this);
    copy->name = name + " (Instance)";
    return copy;
}

}  // namespace engine::render
