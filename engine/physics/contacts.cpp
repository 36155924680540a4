/*
 * Tests pairs of world shapes for overlap and works out where they touch. ShapesOverlap picks the
 * test by shape type: round shapes are core segments with a radius, a round shape meets a box in
 * the box's own frame, and two boxes are tried on separating axes. The tests leave points, radii
 * and a fallback normal in a ContactGeometry, which Normal and Point turn into a direction and a
 * position when asked.
 */
#include "engine/physics/contacts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

// ---------------------------------------------------------------- contact geometry

glm::vec3 ContactGeometry::Normal() const {
    const glm::vec3 v = onA - onB;
    const float l2 = glm::dot(v, v);
    // Cores within about 1e-6 of each other give no usable direction, and dividing by their
    // distance would blow up.
    return l2 > 1e-12f ? v / std::sqrt(l2) : fallbackNormal;
}

glm::vec3 ContactGeometry::Point() const {
    const glm::vec3 n = Normal();
    // Averages A's surface point furthest toward B and B's furthest toward A. With onB at x 0, onA
    // at x 1.5 and both radii 1, these are 0.5 and 1, so the point is at 0.75.
    return ((onA - n * radiusA) + (onB + n * radiusB)) * 0.5f;
}

ContactGeometry ContactGeometry::Swapped() const {
    ContactGeometry g;
    g.onA = onB;
    g.onB = onA;
    g.radiusA = radiusB;
    g.radiusB = radiusA;
    // The fallback also points from B toward A, so trading sides must turn it round.
    g.fallbackNormal = -fallbackNormal;
    return g;
}

ContactGeometry RoundCore::Against(const ContactGeometry& sphere) const {
    // The arithmetic of the search's lanes, so the point and normal are those the search would write.
    ContactGeometry g = sphere;
    // An `inverse` of 0 gives t = 0, so a sphere's core stays at `a`.
    const float t = std::clamp(glm::dot(sphere.onB - a, axis) * inverse, 0.0f, 1.0f);
    g.onA = a + axis * t;
    g.radiusA = radius;
    return g;
}

// ---------------------------------------------------------------- delivery

void ContactDispatch::Listeners(const GameObject& object, std::vector<Component*>& out) {
    out.clear();
    for (size_t i = 0; i < object.componentCount(); ++i) {
        Component* c = object.componentAt(i);
        if (c->kind() == Component::Kind::Other) out.push_back(c);
    }
}

// ---------------------------------------------------------------- closest points

void ClosestSegmentPoints(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& q0, const glm::vec3& q1, float& s,
                          float& t) {
    constexpr float kEps = 1e-12f;
    const glm::vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    if (a <= kEps && e <= kEps) {
        s = t = 0;
        return;
    }
    if (a <= kEps) {
        s = 0;
        t = std::clamp(f / e, 0.0f, 1.0f);
        return;
    }
    const float c = glm::dot(d1, r);
    if (e <= kEps) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
        return;
    }
    const float b = glm::dot(d1, d2);
    const float denom = a * e - b * b;
    // The limit scales with a * e, so it judges the angle between the segments and not their
    // lengths. Near-parallel segments have no single best s: it starts at 0 and is put right below
    // if t leaves its range.
    s = denom > kEps * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
    t = (b * s + f) / e;
    // Once t is held at an end, s must be found again for that end. With p from x 0 to 4 and a
    // parallel q from x 2 to 6, s = 0 gives t = -0.5; t becomes 0 and s 8/16 = 0.5, both at x 2.
    if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
    } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
    }
}

glm::vec3 ClosestPointOnBox(const WorldShape& box, const glm::vec3& p) {
    // The axes are orthonormal, so the transpose undoes the box's rotation.
    const glm::vec3 local = glm::transpose(box.axes) * (p - box.a);
    return box.a + box.axes * glm::clamp(local, -box.halfExtents, box.halfExtents);
}

namespace {

// The squared distance from segment p0 + t (p1 - p0), t in [0,1], to the box [-h, h]; the best t
// and the box point there. The distance squared is piecewise quadratic in t, with a break where the
// segment crosses a face plane: each piece is minimised exactly.
float SegmentBoxDistance2(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& h, float& tBest,
                          glm::vec3& onBox) {
    const glm::vec3 d = p1 - p0;
    // Room for both ends and two face crossings on each of three axes.
    float ts[8];
    int n = 0;
    ts[n++] = 0;
    ts[n++] = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-12f) continue;
        for (float side : {-h[i], h[i]}) {
            const float t = (side - p0[i]) / d[i];
            if (t > 0 && t < 1) ts[n++] = t;
        }
    }
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && ts[j - 1] > ts[j]; --j) std::swap(ts[j - 1], ts[j]);
    float best = std::numeric_limits<float>::infinity();
    tBest = 0;
    for (int k = 0; k + 1 < n; ++k) {
        const float t0 = ts[k], t1 = ts[k + 1];
        if (t1 < t0) continue;
        // No face plane is crossed within a piece, so its middle tells which faces the whole piece
        // lies beyond.
        const float tm = (t0 + t1) * 0.5f;
        const glm::vec3 pm = p0 + tm * d;
        float num = 0, den = 0;
        for (int i = 0; i < 3; ++i) {
            if (pm[i] > h[i]) {
                num += (h[i] - p0[i]) * d[i];
                den += d[i] * d[i];
            } else if (pm[i] < -h[i]) {
                num += (-h[i] - p0[i]) * d[i];
                den += d[i] * d[i];
            }
        }
        // Where the squared distance is least, held to the piece; den 0 means it is constant
        // there. With half extents 1 and a segment from (-3,2,0) to (3,2,0), the piece [0,1/3]
        // gives 12/36 = 1/3 at squared distance 1, and the middle piece only ties, so 1/3 stays.
        const float t = den > 0 ? std::clamp(num / den, t0, t1) : tm;
        const glm::vec3 p = p0 + t * d;
        const glm::vec3 q = glm::clamp(p, -h, h);
        const float v = glm::dot(p - q, p - q);
        if (v < best) {
            best = v;
            tBest = t;
        }
        if (best == 0) break;
    }
    onBox = glm::clamp(p0 + tBest * d, -h, h);
    return best;
}

// The closest points of two round shapes; the squared distance between their cores.
float RoundRoundGeometry(const WorldShape& a, const WorldShape& b, ContactGeometry& g) {
    float s, t;
    ClosestSegmentPoints(a.a, a.b, b.a, b.b, s, t);
    g.onA = a.a + s * (a.b - a.a);
    g.onB = b.a + t * (b.b - b.a);
    g.radiusA = a.radius;
    g.radiusB = b.radius;
    g.fallbackNormal = glm::vec3(0, 1, 0);
    const glm::vec3 d = g.onA - g.onB;
    return glm::dot(d, d);
}

bool RoundRound(const WorldShape& a, const WorldShape& b, ContactGeometry* g) {
    ContactGeometry local;
    const float r = a.radius + b.radius;
    // The geometry is filled before the verdict, so a miss overwrites the caller's too.
    return RoundRoundGeometry(a, b, g ? *g : local) < r * r;
}

// A is the round shape, B the box: their closest points, and the squared distance from the core
// segment to the box (0 where it goes inside).
float RoundBoxGeometry(const WorldShape& round, const WorldShape& box, ContactGeometry& g) {
    const glm::mat3 toLocal = glm::transpose(box.axes);
    const glm::vec3 p0 = toLocal * (round.a - box.a), p1 = toLocal * (round.b - box.a);
    float t;
    glm::vec3 onBox;
    const float d2 = SegmentBoxDistance2(p0, p1, box.halfExtents, t, onBox);
    const glm::vec3 onSegment = p0 + t * (p1 - p0);
    g.onA = box.a + box.axes * onSegment;
    g.radiusA = round.radius;
    g.onB = box.a + box.axes * onBox;
    g.radiusB = 0;
    // The segment is inside: out through the nearest face.
    int axis = 0;
    float least = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        // The smallest depth is the shortest way out. With half extents 1, a point at (0.2, -0.9,
        // 0) has depths 0.8, 0.1 and 1, so the normal is minus the second axis.
        const float depth = box.halfExtents[i] - std::abs(onSegment[i]);
        if (depth < least) {
            least = depth;
            axis = i;
        }
    }
    g.fallbackNormal = box.axes[axis] * (onSegment[axis] < 0 ? -1.0f : 1.0f);
    return d2;
}

bool RoundBox(const WorldShape& round, const WorldShape& box, ContactGeometry* g) {
    ContactGeometry local;
    const float d2 = RoundBoxGeometry(round, box, g ? *g : local);
    // The second test catches a core of radius 0 inside the box, where 0 < 0 fails.
    return d2 < round.radius * round.radius || d2 == 0;
}

// Separating axes of two oriented boxes (the 3 + 3 face normals and 9 edge crossings).
bool BoxBox(const WorldShape& a, const WorldShape& b, ContactGeometry* g) {
    constexpr float kEps = 1e-6f;
    float r[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.axes[i], b.axes[j]);
            // The padding keeps rounding from parting overlapping boxes on the crossing of nearly
            // parallel edges, where distance and reaches are all close to zero.
            absR[i][j] = std::abs(r[i][j]) + kEps;
        }
    const glm::vec3 tw = b.a - a.a;
    const float t[3] = {glm::dot(tw, a.axes[0]), glm::dot(tw, a.axes[1]), glm::dot(tw, a.axes[2])};
    const glm::vec3& ha = a.halfExtents;
    const glm::vec3& hb = b.halfExtents;
    float least = std::numeric_limits<float>::infinity();
    glm::vec3 axis(0, 1, 0);
    // False means the axis separates the boxes. dist, ra and rb carry the axis's length, so depth
    // is divided by it; crossings of parallel edges are too short to give a direction. Half
    // extents of 1 set 1.5 apart along x give a depth of about 0.5 and the axis -x. On a tie the
    // earlier axis stays.
    auto test = [&](float dist, float ra, float rb, const glm::vec3& worldAxis, float length) {
        if (std::abs(dist) >= ra + rb) return false;
        if (length > 1e-6f) {
            const float depth = (ra + rb - std::abs(dist)) / length;
            if (depth < least) {
                least = depth;
                axis = worldAxis * ((dist > 0 ? -1.0f : 1.0f) / length);  // from B toward A
            }
        }
        return true;
    };
    for (int i = 0; i < 3; ++i) {
        const float rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
        if (!test(t[i], ha[i], rb, a.axes[i], 1)) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float dist = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        const float ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
        if (!test(dist, ra, hb[j], b.axes[j], 1)) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The centre offset along a.axes[i] × b.axes[j], built from the values in t and r.
            const float dist = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            const float ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
            const float rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
            const glm::vec3 cross = glm::cross(a.axes[i], b.axes[j]);
            if (!test(dist, ra, rb, cross, glm::length(cross))) return false;
        }
    }
    if (g) {
        // Equal points and zero radii make Normal() take the fallback, here the axis of least
        // depth, and Point() return p.
        const glm::vec3 p = (ClosestPointOnBox(a, b.a) + ClosestPointOnBox(b, a.a)) * 0.5f;
        g->onA = g->onB = p;
        g->radiusA = g->radiusB = 0;
        g->fallbackNormal = axis;
    }
    return true;
}

}  // namespace

bool ShapesOverlap(const WorldShape& a, const WorldShape& b, ContactGeometry* geometry) {
    const bool boxA = a.type == WorldShape::Type::Box, boxB = b.type == WorldShape::Type::Box;
    if (!boxA && !boxB) return RoundRound(a, b, geometry);
    if (boxA && boxB) return BoxBox(a, b, geometry);
    if (boxB) return RoundBox(a, b, geometry);
    // RoundBox wants the round shape first, so the sides are exchanged for the test and turned
    // back after it.
    ContactGeometry g;
    if (!RoundBox(b, a, geometry ? &g : nullptr)) return false;
    if (geometry) *geometry = g.Swapped();
    return true;
}

}  // namespace engine
