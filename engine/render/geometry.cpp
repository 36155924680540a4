/*
 * Box and frustum arithmetic for visibility tests. A view-projection matrix becomes six
 * inward-facing planes, and a box or sphere is rejected once it lies wholly behind one of them.
 * The tests can keep a shape just outside a frustum corner, but do not drop one that reaches
 * inside.
 */
#include "engine/render/geometry.h"

#include <cmath>

namespace engine::render {

bool Bounds::Contains(const glm::vec3& p, float tolerance) const {
    const glm::vec3 d = glm::abs(p - center);
    return d.x <= extents.x + tolerance && d.y <= extents.y + tolerance && d.z <= extents.z + tolerance;
}

bool Bounds::Intersects(const Bounds& other) const {
    const glm::vec3 d = glm::abs(center - other.center);
    const glm::vec3 r = extents + other.extents;
    return d.x <= r.x && d.y <= r.y && d.z <= r.z;
}

// The box only grows. A default Bounds is a point at the origin, which stays included, so start
// from the first real point instead.
void Bounds::Encapsulate(const glm::vec3& p) {
    const glm::vec3 lo = glm::min(min(), p);
    const glm::vec3 hi = glm::max(max(), p);
    *this = FromMinMax(lo, hi);
}

void Bounds::Encapsulate(const Bounds& other) {
    const glm::vec3 lo = glm::min(min(), other.min());
    const glm::vec3 hi = glm::max(max(), other.max());
    *this = FromMinMax(lo, hi);
}

Bounds Bounds::Transformed(const glm::mat4& m) const {
    // Arvo: the new half size is the absolute linear part applied to the old one.
    Bounds out;
    out.center = glm::vec3(m * glm::vec4(center, 1));
    for (int row = 0; row < 3; ++row)
        out.extents[row] =
            std::abs(m[0][row]) * extents.x + std::abs(m[1][row]) * extents.y + std::abs(m[2][row]) * extents.z;
    return out;
}

Frustum Frustum::FromViewProjection(const glm::mat4& vp) {
    // Gribb & Hartmann: each plane is the fourth row plus or minus another row.
    auto row = [&](int r) { return glm::vec4(vp[0][r], vp[1][r], vp[2][r], vp[3][r]); };
    const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // A point is inside when -w <= x <= w in clip space, and likewise for y and z; r3 + r0 >= 0 is
    // the left half of that.
    const glm::vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    Frustum f;
    for (int i = 0; i < 6; ++i) {
        const glm::vec3 n(raw[i]);
        const float len = glm::length(n);
        // Unit normals make SignedDistance a true distance, which the sphere test compares with
        // its radius.
        f.planes[i].normal = len > 0 ? n / len : n;
        f.planes[i].distance = len > 0 ? raw[i].w / len : raw[i].w;
    }
    return f;
}

bool Frustum::Intersects(const Bounds& box) const {
    for (const Plane& p : planes) {
        // How far the box extends along the plane's normal: extents (1, 2, 3) against normal (0,
        // 1, 0) reach 2.
        const float reach = std::abs(p.normal.x) * box.extents.x + std::abs(p.normal.y) * box.extents.y +
                            std::abs(p.normal.z) * box.extents.z;
        if (p.SignedDistance(box.center) < -reach) return false;
    }
    return true;
}

bool Frustum::Intersects(const Bounds& box, uint32_t planeMask) const {
    // Each pass clears the lowest set bit: mask 0b100101 tests planes 0, 2 and 5. An empty mask
    // returns true, and bits beyond kAllPlanes would index past the array.
    for (; planeMask != 0; planeMask &= planeMask - 1) {
        const Plane& p = planes[__builtin_ctz(planeMask)];
        const float reach = std::abs(p.normal.x) * box.extents.x + std::abs(p.normal.y) * box.extents.y +
                            std::abs(p.normal.z) * box.extents.z;
        if (p.SignedDistance(box.center) < -reach) return false;
    }
    return true;
}

bool Frustum::Intersects(const glm::vec3& center, float radius) const {
    for (const Plane& p : planes)
        if (p.SignedDistance(center) < -radius) return false;
    return true;
}

}  // namespace engine::render
