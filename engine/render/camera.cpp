/*
 * Turns a transform and lens settings into view and projection matrices, and uses them to map
 * points between pixels and world space. Both directions go through viewProjectionMatrix, so
 * projecting a point and casting a ray through its pixel agree. Enabling the camera registers it
 * with its world's renderer, and disabling it takes it out again.
 */
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/renderer.h"

namespace engine::render {

// Sizes below 1 become 1, which keeps the aspect and the divisions in ScreenToWorldRay finite.
void Camera::SetPixelSize(int width, int height) {
    _pixelWidth = width > 0 ? width : 1;
    _pixelHeight = height > 0 ? height : 1;
}

glm::mat4 Camera::viewMatrix() const {
    // The engine's objects look along +Z; GL's view space looks along -Z, hence the mirror in z.
    const glm::mat3 r = glm::mat3_cast(transform().rotation());
    const glm::vec3 p = transform().position();
    glm::mat4 view(1);
    for (int row = 0; row < 3; ++row) {
        // r[row] is one of the camera's axes in world space, so the axes become the view's rows.
        // Unrotated at the origin, a point at z = 5 gets view z = -5.
        const float sign = row == 2 ? -1.0f : 1.0f;
        for (int col = 0; col < 3; ++col) view[col][row] = sign * r[row][col];
        view[3][row] = -sign * glm::dot(r[row], p);
    }
    return view;
}

glm::mat4 Camera::projectionMatrix() const {
    const float nearPlane = nearClipPlane > 1e-4f ? nearClipPlane : 1e-4f;
    // The projection divides by far minus near, so the two must differ.
    const float farPlane = farClipPlane > nearPlane * 1.001f ? farClipPlane : nearPlane * 1.001f;
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearPlane, farPlane);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec4 clip = viewProjectionMatrix() * glm::vec4(world, 1);
    const float depth = glm::dot(world - transform().position(), transform().forward());
    // Behind the eye w is negative; dividing keeps the mirrored point, as other engines report it.
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    const glm::vec2 ndc = glm::vec2(clip) / w;
    return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(_pixelWidth),
            (ndc.y * 0.5f + 0.5f) * static_cast<float>(_pixelHeight), depth};
}

Ray Camera::ScreenToWorldRay(const glm::vec2& pixel) const {
    const glm::mat4 inverse = glm::inverse(viewProjectionMatrix());
    const glm::vec2 ndc(pixel.x / static_cast<float>(_pixelWidth) * 2 - 1,
                        pixel.y / static_cast<float>(_pixelHeight) * 2 - 1);
    glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1, 1);
    glm::vec4 farPoint = inverse * glm::vec4(ndc, 1, 1);
    nearPoint /= nearPoint.w;
    farPoint /= farPoint.w;
    return {glm::vec3(nearPoint), glm::normalize(glm::vec3(farPoint - nearPoint))};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    const Ray ray = ScreenToWorldRay(glm::vec2(screen));
    const glm::vec3 forward = transform().forward();
    const float along = glm::dot(ray.direction, forward);
    // The ray starts on the near plane, not at the eye: with near 0.3 and z = 10 at the centre
    // pixel, the point lies 9.7 along it.
    const float fromEye = glm::dot(ray.origin - transform().position(), forward);
    return ray.GetPoint((screen.z - fromEye) / (along > 1e-6f ? along : 1e-6f));
}

void Camera::OnEnable() { Renderer::Of(world()).Register(this); }

void Camera::OnDisable() {
    if (_renderer) _renderer->Unregister(this);
}

}  // namespace engine::render
