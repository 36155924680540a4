#pragma once
// The small value types the renderer speaks in: colours, boxes, rays, frusta and screen rectangles.
#include <glm/glm.hpp>

#include <cstdint>

namespace engine::render {

// Linear RGBA, each channel 0..1.
using Color = glm::vec4;

namespace colors {
inline constexpr Color white{1, 1, 1, 1};
inline constexpr Color black{0, 0, 0, 1};
inline constexpr Color clear{0, 0, 0, 0};
}  // namespace colors

// A colour from 0..255 channels, the way artists write them down.
constexpr Color Rgba8(int r, int g, int b, int a = 255) {
    return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

// An axis-aligned box as centre and half size.
struct Bounds {
    glm::vec3 center{0};
    glm::vec3 extents{0};

    static Bounds FromMinMax(const glm::vec3& min, const glm::vec3& max) {
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    glm::vec3 size() const { return extents * 2.0f; }
    bool Contains(const glm::vec3& p, float tolerance = 1e-5f) const;
    bool Intersects(const Bounds& other) const;
    void Encapsulate(const glm::vec3& p);
    void Encapsulate(const Bounds& other);
    // The box around this box after `m` (exact for the transformed box's corners).
    Bounds Transformed(const glm::mat4& m) const;
};

struct Ray {
    glm::vec3 origin{0};
    glm::vec3 direction{0, 0, 1};  // unit length
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Points p with dot(normal, p) + distance >= 0 are on the inner side.
struct Plane {
    glm::vec3 normal{0, 1, 0};
    float distance = 0;
    float SignedDistance(const glm::vec3& p) const { return glm::dot(normal, p) + distance; }
};

// The six planes of a view volume, normals pointing inwards.
struct Frustum {
    Plane planes[6];                              // left, right, bottom, top, near, far
    static constexpr uint32_t kAllPlanes = 0x3f;  // bit k: planes[k]

    static Frustum FromViewProjection(const glm::mat4& viewProjection);
    bool Intersects(const Bounds& box) const;
    // Against the planes in `planeMask` alone: for a box known to reach inside the others.
    bool Intersects(const Bounds& box, uint32_t planeMask) const;
    bool Intersects(const glm::vec3& center, float radius) const;
};

// A screen rectangle in pixels, origin at the bottom-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    bool Contains(const glm::vec2& p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

}  // namespace engine::render
