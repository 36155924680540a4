#pragma once
// Camera: the render camera. Its pose is its transform (it looks along its forward, +Z); the lens is a
// vertical field of view and clip planes; the aspect comes from the viewport the host renders into.
// Screen points are pixels with the origin at the bottom-left corner of that viewport.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/render/geometry.h"

namespace engine::render {

class Renderer;

class Camera final : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    uint32_t cullingMask = ~0u;  // layers this camera draws
    uint32_t eventMask = ~0u;    // layers that receive pointer input through this camera

    // The viewport in pixels; the renderer sets it on every camera it knows when the host renders.
    int pixelWidth() const { return _pixelWidth; }
    int pixelHeight() const { return _pixelHeight; }
    float aspect() const { return _pixelHeight > 0 ? static_cast<float>(_pixelWidth) / _pixelHeight : 1.0f; }
    void SetPixelSize(int width, int height);

    // World to view space (view space looks down -Z, as GL expects).
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix() const;
    glm::mat4 viewProjectionMatrix() const { return projectionMatrix() * viewMatrix(); }
    Frustum frustum() const { return Frustum::FromViewProjection(viewProjectionMatrix()); }

    // x, y: pixels; z: distance in front of the camera along its forward (negative behind it).
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    // The point at pixel (x, y) and distance z in front of the camera along its forward.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    // From the near plane through the pixel; the direction is unit length.
    Ray ScreenToWorldRay(const glm::vec2& pixel) const;

    bool TakesEventsFrom(int layer) const { return layer >= 0 && layer < 32 && (eventMask >> layer) & 1u; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Renderer;
    Renderer* _renderer = nullptr;
    int _registryIndex = -1;
    int _pixelWidth = 1080, _pixelHeight = 2340;
};

}  // namespace engine::render
