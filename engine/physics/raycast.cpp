/*
 * Finds where a ray with a unit-length direction first enters a sphere, a capsule or an oriented
 * box, and the surface normal at that point. RaycastShape picks the test by shape type, and the
 * capsule test reuses the sphere test for its rounded ends. Each test refuses a ray that starts
 * inside the volume. The output parameters count only when the result is true, since the sphere
 * test writes its distance before it checks the range.
 */
#include "engine/physics/raycast.h"

#include <cmath>

#include "engine/physics/contacts.h"

namespace engine {

namespace {

// The entry distance into a sphere, if the ray starts outside it and reaches it within `maxT`.
bool RaySphere(const glm::vec3& o, const glm::vec3& d, const glm::vec3& c, float r, float maxT, float& t) {
    const glm::vec3 m = o - c;
    const float cc = glm::dot(m, m) - r * r;
    if (cc <= 0) return false;  // starts inside (or on it)
    const float b = glm::dot(m, d);
    if (b > 0) return false;  // pointing away
    const float disc = b * b - cc;
    if (disc < 0) return false;
    // The smaller root of t*t + 2*b*t + cc = 0 is the entry point. From (0,0,-5) along +z to a
    // unit sphere at the origin: cc = 24, b = -5, disc = 1, so t = 4.
    t = -b - std::sqrt(disc);
    if (t < 0) t = 0;
    return t <= maxT;
}

bool RayCapsule(const glm::vec3& o, const glm::vec3& d, const glm::vec3& a, const glm::vec3& b, float r, float maxT,
                float& t, glm::vec3& normal) {
    // Starting inside never hits.
    float s, u;
    ClosestSegmentPoints(o, o, a, b, s, u);
    const glm::vec3 onAxis = a + u * (b - a);
    if (glm::dot(o - onAxis, o - onAxis) <= r * r) return false;

    float best = maxT;
    bool hit = false;
    const glm::vec3 ba = b - a;
    const float baba = glm::dot(ba, ba);
    if (baba > 1e-12f) {
        // The side: the infinite cylinder, kept where the entry lies between the ends.
        const glm::vec3 oa = o - a;
        const float bard = glm::dot(ba, d), baoa = glm::dot(ba, oa), rdoa = glm::dot(d, oa), oaoa = glm::dot(oa, oa);
        const float qa = baba - bard * bard;
        // For a unit direction, qa is baba times the squared sine of the angle between ray and
        // axis. Near zero the ray runs along the axis and can enter only through the end spheres.
        if (qa > 1e-9f * baba) {
            const float qb = baba * rdoa - baoa * bard;
            const float qc = baba * oaoa - baoa * baoa - r * r * baba;
            const float h = qb * qb - qa * qc;
            if (h >= 0) {
                const float tc = (-qb - std::sqrt(h)) / qa;
                // The entry's position along the axis, scaled by baba: 0 at a, baba at b.
                const float y = baoa + tc * bard;
                if (tc >= 0 && tc <= best && y > 0 && y < baba) {
                    best = tc;
                    hit = true;
                    normal = (oa + tc * d - ba * (y / baba)) / r;
                }
            }
        }
    }
    // By now best has shrunk to the side hit, if there was one, so an end sphere wins only where
    // the ray enters it no later.
    for (const glm::vec3& end : {a, b}) {
        float te;
        if (RaySphere(o, d, end, r, best, te)) {
            best = te;
            hit = true;
            normal = (o + te * d - end) / r;
        }
    }
    if (hit) t = best;
    return hit;
}

bool RayBox(const WorldShape& box, const glm::vec3& o, const glm::vec3& d, float maxT, float& t, glm::vec3& normal) {
    const glm::mat3 toLocal = glm::transpose(box.axes);
    const glm::vec3 lo = toLocal * (o - box.a), ld = toLocal * d;
    const glm::vec3& h = box.halfExtents;
    if (std::abs(lo.x) < h.x && std::abs(lo.y) < h.y && std::abs(lo.z) < h.z) return false;
    // The ray is in the box from its last slab entry to its first slab exit. Starting exit at maxT
    // also rejects hits out of range: with half extent 1, a ray from x = -3 along +x enters at 2,
    // which fails for a maxT of 1.5.
    float enter = -kInfinity, exit = maxT;
    int axis = -1;
    float side = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(ld[i]) < 1e-12f) {
            if (lo[i] <= -h[i] || lo[i] >= h[i]) return false;
            continue;
        }
        const float inv = 1.0f / ld[i];
        const float tNear = ((ld[i] > 0 ? -h[i] : h[i]) - lo[i]) * inv;
        const float tFar = ((ld[i] > 0 ? h[i] : -h[i]) - lo[i]) * inv;
        if (tNear > enter) {
            enter = tNear;
            axis = i;
            side = ld[i] > 0 ? -1.0f : 1.0f;
        }
        exit = std::min(exit, tFar);
    }
    if (axis < 0 || enter < 0 || enter > exit) return false;
    t = enter;
    normal = box.axes[axis] * side;
    return true;
}

}  // namespace

bool RaycastShape(const WorldShape& shape, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                  float& distance, glm::vec3& normal) {
    switch (shape.type) {
        case WorldShape::Type::Box: return RayBox(shape, origin, direction, maxDistance, distance, normal);
        case WorldShape::Type::Sphere:
            if (!RaySphere(origin, direction, shape.a, shape.radius, maxDistance, distance)) return false;
            normal = (origin + distance * direction - shape.a) / shape.radius;
            return true;
        case WorldShape::Type::Capsule:
            return RayCapsule(origin, direction, shape.a, shape.b, shape.radius, maxDistance, distance, normal);
    }
    return false;
}

}  // namespace engine
