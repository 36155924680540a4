/*
 * Builds ready-made meshes on the CPU: boxes, round solids, flat sheets and a tapering grass
 * blade. Most generators first correct their sizes and counts, then add vertices with positions,
 * normals, colours and uvs to a local Builder, and then add triangles as indices into them.
 * Builder::Finish comes last in each: it settles the winding and moves the arrays into a new
 * shared Mesh. Because winding is derived from the vertex normals, a generator must supply outward
 * normals, while the order of its triangle corners is free.
 */
#include "engine/render/shapes.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine::render::shapes {
namespace {

constexpr float kPi = glm::pi<float>();

// Collects one mesh. Indices count from the start of the whole vertex list, so a generator that
// adds several parts must offset each part's indices by the vertices already there.
struct Builder {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    // Stamped on each vertex as it is added; changing it between calls to Add gives a gradient, as
    // GrassBlade does.
    Color color;

    uint32_t Add(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
        vertices.push_back({p, n, color, uv});
        return static_cast<uint32_t>(vertices.size() - 1);
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
    // Two triangles over a grid cell; Finish fixes their winding.
    void Cell(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    // Every generator only says which corners make a triangle; here each triangle is turned so its
    // geometric normal agrees with its vertex normals. That keeps one winding rule in one place.
    std::shared_ptr<Mesh> Finish(const char* name) {
        // The cross product is compared with the sum of the three corner normals, so a smooth
        // surface is judged by its average direction. For example, Face passes p0, p1, p2 with
        // right x up pointing inward, the dot product is negative, and the triangle is stored as
        // p0, p2, p1. A triangle without area gives 0 and keeps its order.
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            const Vertex& a = vertices[indices[i]];
            const Vertex& b = vertices[indices[i + 1]];
            const Vertex& c = vertices[indices[i + 2]];
            const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
            if (glm::dot(face, a.normal + b.normal + c.normal) < 0) std::swap(indices[i + 1], indices[i + 2]);
        }
        auto mesh = std::make_shared<Mesh>(name);
        // The arrays are moved out, so nothing may be added to or read from the builder after
        // this.
        mesh->SetData(std::move(vertices), std::move(indices));
        return mesh;
    }
};

// Counts that are too low are raised with a warning instead of failing, since the loops divide by
// them and a closed shape needs a least number of sides: Sphere with 2 segments is built with 3.
int AtLeast(const char* shape, const char* what, int value, int minimum) {
    if (value >= minimum) return value;
    log::Warning("shapes::{}: {} {} is below {}; using {}", shape, what, value, minimum, minimum);
    return minimum;
}

// A negative size is replaced by its magnitude with a warning: -2 becomes 2.
float Positive(const char* shape, const char* what, float value) {
    if (value > 0) return value;
    log::Warning("shapes::{}: {} must be positive, got {}; using {}", shape, what, value, std::abs(value));
    return std::abs(value);
}

// One flat face: `right` and `up` as a viewer outside sees them (right x up points inward in this
// left-handed world), uv (0,0) at the bottom-left corner.
void Face(Builder& b, const glm::vec3& center, const glm::vec3& normal, const glm::vec3& right, const glm::vec3& up) {
    const uint32_t p0 = b.Add(center - right - up, normal, {0, 0});
    const uint32_t p1 = b.Add(center + right - up, normal, {1, 0});
    const uint32_t p2 = b.Add(center + right + up, normal, {1, 1});
    const uint32_t p3 = b.Add(center - right + up, normal, {0, 1});
    b.Cell(p0, p1, p2, p3);
}

struct FaceAxes {
    glm::vec3 normal, right, up;
};
// In each row right x up equals -normal, which keeps uvs unmirrored for a viewer outside. Finish
// would repair the winding of a row that broke this, but not its uvs. The vectors must stay unit
// axes, because the callers use their absolute values to pick one component of the half size.
constexpr FaceAxes kBoxFaces[6] = {
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
};

}  // namespace

std::shared_ptr<Mesh> Box(const glm::vec3& size, const Color& color) {
    const glm::vec3 half = glm::abs(size) * 0.5f;
    Builder b{{}, {}, color};
    // The dot products pick the half size along each face axis. For size (2, 4, 6) half is (1, 2,
    // 3), so the +X face is centred at (1, 0, 0) with right (0, 0, 3) and up (0, 2, 0). Faces
    // share no vertices, which keeps the edges hard.
    for (const FaceAxes& f : kBoxFaces)
        Face(b, f.normal * half, f.normal, f.right * glm::dot(glm::abs(f.right), half),
             f.up * glm::dot(glm::abs(f.up), half));
    return b.Finish("Box");
}

std::shared_ptr<Mesh> RoundedBox(const glm::vec3& size, float radius, int segments, const Color& color) {
    segments = AtLeast("RoundedBox", "segments", segments, 1);
    const glm::vec3 half = glm::abs(size) * 0.5f;
    // A radius above the smallest half size would make `inner` negative and turn the clamp range
    // below inside out. A negative radius becomes 0, which gives a sharp box.
    radius = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
    const glm::vec3 inner = half - radius;
    Builder b{{}, {}, color};
    for (const FaceAxes& f : kBoxFaces) {
        const glm::vec3 ra = glm::abs(f.right), ua = glm::abs(f.up);
        const float halfR = glm::dot(ra, half), innerR = glm::dot(ra, inner);
        const float halfU = glm::dot(ua, half), innerU = glm::dot(ua, inner);
        // Along each face axis: one rounded band, the flat middle, the other band. Each face takes half
        // of every edge's arc, so neighbouring faces meet at the same positions and normals.
        auto coords = [&](float innerH) {
            std::vector<float> c;
            // Values rise from -half to -inner here and from inner to half in the next loop, 2 *
            // (segments + 1) in all. With half 1, radius 0.25 and one segment they are -1, -0.75,
            // 0.75, 1.
            for (int k = 0; k <= segments; ++k) c.push_back(-innerH - radius * std::cos(0.5f * kPi * k / segments));
            for (int k = 0; k <= segments; ++k) c.push_back(innerH + radius * std::sin(0.5f * kPi * k / segments));
            return c;
        };
        const std::vector<float> cr = coords(innerR), cu = coords(innerU);
        const uint32_t base = static_cast<uint32_t>(b.vertices.size());
        const int nr = static_cast<int>(cr.size()), nu = static_cast<int>(cu.size());
        const float faceOffset = glm::dot(glm::abs(f.normal), half);
        for (int j = 0; j < nu; ++j)
            for (int i = 0; i < nr; ++i) {
                // The point starts on the sharp box's face. Clamping it to the inner box finds the
                // nearest core point, and the vertex is placed one radius from there along the
                // same direction. On the flat middle that direction is the face normal; at an edge
                // both offsets equal the radius, so it leans 45 degrees, where the neighbouring
                // face's arc ends too.
                const glm::vec3 q = f.normal * faceOffset + f.right * cr[i] + f.up * cu[j];
                const glm::vec3 core = glm::clamp(q, -inner, inner);
                const glm::vec3 d = q - core;
                const float len = glm::length(d);
                // With radius 0 the point and its core coincide and there is no direction to
                // normalise, so the face normal stands in.
                const glm::vec3 n = len > 1e-9f ? d / len : f.normal;
                // The uvs come from the flat grid position, not the rounded one, so they run from
                // 0 to 1 over each face. The lower bound on the divisor covers a box with no
                // extent along that axis.
                const glm::vec2 uv((cr[i] + halfR) / std::max(2 * halfR, 1e-9f),
                                   (cu[j] + halfU) / std::max(2 * halfU, 1e-9f));
                b.Add(core + n * radius, n, uv);
            }
        for (int j = 0; j + 1 < nu; ++j)
            for (int i = 0; i + 1 < nr; ++i) {
                const uint32_t a = base + static_cast<uint32_t>(j * nr + i);
                b.Cell(a, a + 1, a + 1 + static_cast<uint32_t>(nr), a + static_cast<uint32_t>(nr));
            }
    }
    // Cells in the flat middle or along a sharp edge (radius 0) collapse; drop what has no area.
    std::vector<uint32_t> kept;
    kept.reserve(b.indices.size());
    for (size_t i = 0; i + 2 < b.indices.size(); i += 3) {
        const glm::vec3& p0 = b.vertices[b.indices[i]].position;
        const glm::vec3& p1 = b.vertices[b.indices[i + 1]].position;
        const glm::vec3& p2 = b.vertices[b.indices[i + 2]].position;
        // The cross product's length is twice the area, and the limit is absolute, not scaled to
        // the box. Only indices are dropped; vertices stay, so the remaining indices need no
        // renumbering.
        if (glm::length(glm::cross(p1 - p0, p2 - p0)) > 1e-10f)
            kept.insert(kept.end(), {b.indices[i], b.indices[i + 1], b.indices[i + 2]});
    }
    b.indices = std::move(kept);
    return b.Finish("RoundedBox");
}

std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings, const Color& color) {
    radius = Positive("Sphere", "radius", radius);
    segments = AtLeast("Sphere", "segments", segments, 3);
    rings = AtLeast("Sphere", "rings", rings, 2);
    Builder b{{}, {}, color};
    for (int r = 0; r <= rings; ++r) {
        const float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);
        // The column at s == segments repeats the position of column 0 but has u = 1 instead of 0;
        // sharing one vertex would squeeze the whole texture backwards into the last strip.
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            b.Add(n * radius, n, {static_cast<float>(s) / segments, 1 - static_cast<float>(r) / rings});
        }
    }
    const uint32_t row = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s);
            const uint32_t c = a + row;
            // In the first and last bands two corners of each cell meet at a pole, so the triangle
            // with no area is left out there. The total is 2 * segments * (rings - 1): 3 segments
            // and 2 rings give 6 triangles.
            if (r != 0) b.Triangle(a, a + 1, c + 1);
            if (r != rings - 1) b.Triangle(a, c + 1, c);
        }
    return b.Finish("Sphere");
}

namespace {

// A flat disc facing `normalY` (+1 up, -1 down) at height y.
void Cap(Builder& b, float radius, float y, float normalY, int segments) {
    const glm::vec3 n(0, normalY, 0);
    const uint32_t center = b.Add({0, y, 0}, n, {0.5f, 0.5f});
    const uint32_t first = static_cast<uint32_t>(b.vertices.size());
    // The rim gets its own vertices even where a side wall has some at the same places, because
    // their normals must point along Y for a hard edge.
    for (int s = 0; s <= segments; ++s) {
        const float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const float c = std::cos(phi), sn = std::sin(phi);
        b.Add({c * radius, y, sn * radius}, n, {0.5f + 0.5f * c, 0.5f + 0.5f * sn});
    }
    // Both ends use the same corner order; Finish turns the triangles of the upward disc.
    for (int s = 0; s < segments; ++s)
        b.Triangle(center, first + static_cast<uint32_t>(s), first + static_cast<uint32_t>(s + 1));
}

}  // namespace

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments, const Color& color) {
    radius = Positive("Cylinder", "radius", radius);
    height = Positive("Cylinder", "height", height);
    segments = AtLeast("Cylinder", "segments", segments, 3);
    Builder b{{}, {}, color};
    const float h = height * 0.5f;
    for (int s = 0; s <= segments; ++s) {
        const float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const glm::vec3 n(std::cos(phi), 0, std::sin(phi));
        const float u = static_cast<float>(s) / segments;
        b.Add(n * radius + glm::vec3(0, -h, 0), n, {u, 0});
        b.Add(n * radius + glm::vec3(0, h, 0), n, {u, 1});
    }
    for (int s = 0; s < segments; ++s) {
        // Each column added a bottom vertex at 2 * s and a top one at 2 * s + 1. These indices
        // have no base offset, so the wall must be added before the caps.
        const uint32_t a = static_cast<uint32_t>(2 * s);
        b.Cell(a, a + 2, a + 3, a + 1);
    }
    Cap(b, radius, h, 1, segments);
    Cap(b, radius, -h, -1, segments);
    return b.Finish("Cylinder");
}

std::shared_ptr<Mesh> Cone(float radius, float height, int segments, const Color& color) {
    radius = Positive("Cone", "radius", radius);
    height = Positive("Cone", "height", height);
    segments = AtLeast("Cone", "segments", segments, 3);
    Builder b{{}, {}, color};
    const float h = height * 0.5f;
    auto sideNormal = [&](float phi) {
        // This is square to the slope, which runs inward by radius while rising by height. With
        // radius 3 and height 4 at phi 0 the normal is (0.8, 0.6, 0) and the slope (-3, 4, 0);
        // their dot product is 0.
        return glm::normalize(glm::vec3(std::cos(phi) * height, radius, std::sin(phi) * height));
    };
    for (int s = 0; s < segments; ++s) {
        const float phi0 = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const float phi1 = 2 * kPi * static_cast<float>(s + 1) / static_cast<float>(segments);
        const float mid = 0.5f * (phi0 + phi1);
        const uint32_t a = b.Add({std::cos(phi0) * radius, -h, std::sin(phi0) * radius}, sideNormal(phi0),
                                 {static_cast<float>(s) / segments, 0});
        const uint32_t c = b.Add({std::cos(phi1) * radius, -h, std::sin(phi1) * radius}, sideNormal(phi1),
                                 {static_cast<float>(s + 1) / segments, 0});
        // One apex per face so its normal can point between the two edges.
        const uint32_t apex = b.Add({0, h, 0}, sideNormal(mid), {(s + 0.5f) / segments, 1});
        b.Triangle(a, c, apex);
    }
    Cap(b, radius, -h, -1, segments);
    return b.Finish("Cone");
}

std::shared_ptr<Mesh> Capsule(float radius, float height, int segments, int capRings, const Color& color) {
    radius = Positive("Capsule", "radius", radius);
    segments = AtLeast("Capsule", "segments", segments, 3);
    capRings = AtLeast("Capsule", "capRings", capRings, 1);
    // Height includes both round ends, so it cannot be less than the diameter. At that limit the
    // two equators coincide and the capsule is a sphere.
    height = std::max(height, 2 * radius);
    const float halfCylinder = height * 0.5f - radius;
    Builder b{{}, {}, color};
    // Rows from the top pole to the equator, then the equator again lower down to the bottom pole.
    int rows = 0;
    // This makes 2 * (capRings + 1) rows. The equator appears twice, and the band between its two
    // copies is the straight wall. With radius 1 and height 4 the equators lie at y = 1 and y =
    // -1, with v 0.75 and 0.25, so the texture follows height evenly.
    for (int half = 0; half < 2; ++half)
        for (int r = 0; r <= capRings; ++r, ++rows) {
            const float theta = 0.5f * kPi * (static_cast<float>(r) / capRings + static_cast<float>(half));
            const float y0 = half == 0 ? halfCylinder : -halfCylinder;
            for (int s = 0; s <= segments; ++s) {
                const float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
                const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
                const glm::vec3 p = n * radius + glm::vec3(0, y0, 0);
                b.Add(p, n, {static_cast<float>(s) / segments, 0.5f + p.y / height});
            }
        }
    const uint32_t row = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r + 1 < rows; ++r)
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s);
            const uint32_t c = a + row;
            // Only the first and last bands touch a pole, where half of each cell has no area. The
            // last band is rows - 2, as rows counts lines of vertices.
            if (r != 0) b.Triangle(a, a + 1, c + 1);
            if (r != rows - 2) b.Triangle(a, c + 1, c);
        }
    return b.Finish("Capsule");
}

std::shared_ptr<Mesh> Plane(float width, float depth, int cellsX, int cellsZ, const Color& color) {
    width = Positive("Plane", "width", width);
    depth = Positive("Plane", "depth", depth);
    cellsX = AtLeast("Plane", "cellsX", cellsX, 1);
    cellsZ = AtLeast("Plane", "cellsZ", cellsZ, 1);
    Builder b{{}, {}, color};
    for (int j = 0; j <= cellsZ; ++j)
        for (int i = 0; i <= cellsX; ++i) {
            // The uvs span the whole plane once, however many cells there are. Neighbouring cells
            // share vertices: 2 by 1 cells take 6 vertices and 4 triangles.
            const float u = static_cast<float>(i) / cellsX, v = static_cast<float>(j) / cellsZ;
            b.Add({(u - 0.5f) * width, 0, (v - 0.5f) * depth}, {0, 1, 0}, {u, v});
        }
    const uint32_t row = static_cast<uint32_t>(cellsX + 1);
    for (int j = 0; j < cellsZ; ++j)
        for (int i = 0; i < cellsX; ++i) {
            const uint32_t a = static_cast<uint32_t>(j) * row + static_cast<uint32_t>(i);
            b.Cell(a, a + 1, a + 1 + row, a + row);
        }
    return b.Finish("Plane");
}

std::shared_ptr<Mesh> Quad(float width, float height, const Color& color) {
    Builder b{{}, {}, color};
    // The quad is centred on the origin and faces -Z, towards a viewer looking along +Z. Negative
    // sizes are made positive without a warning.
    Face(b, glm::vec3(0), {0, 0, -1}, {std::abs(width) * 0.5f, 0, 0}, {0, std::abs(height) * 0.5f, 0});
    return b.Finish("Quad");
}

std::shared_ptr<Mesh> GrassBlade(const GrassBladeShape& shape) {
    const int segments = AtLeast("GrassBlade", "segments", shape.segments, 1);
    const float width = Positive("GrassBlade", "width", shape.width);
    const float height = Positive("GrassBlade", "height", shape.height);
    Builder b{{}, {}, colors::white};
    for (int i = 0; i <= segments; ++i) {
        const float t = static_cast<float>(i) / segments;
        // The root is at the origin, not at half height as in the solids. The lean grows with t
        // squared, so the blade leaves the ground upright and its tip ends bend * height along Z.
        const glm::vec3 spine(0, height * t, shape.bend * height * t * t);
        // The normal is square to the bent spine, towards -Z where the blade faces.
        const glm::vec3 tangent = glm::normalize(glm::vec3(0, 1, 2 * shape.bend * t));
        const glm::vec3 n = glm::normalize(glm::cross(tangent, glm::vec3(1, 0, 0)));
        // Must be set before the row's vertices are added, because Add copies the current colour
        // into them.
        b.color = glm::mix(shape.baseColor, shape.tipColor, t);
        // The width reaches 0 at the tip, so one vertex replaces the pair there and the blade has
        // 2 * segments + 1 vertices.
        if (i == segments) {
            b.Add(spine, n, {0.5f, 1});
            break;
        }
        const float halfWidth = 0.5f * width * (1 - t);
        b.Add(spine + glm::vec3(-halfWidth, 0, 0), n, {0, t});
        b.Add(spine + glm::vec3(halfWidth, 0, 0), n, {1, t});
    }
    for (int i = 0; i + 1 < segments; ++i) {
        const uint32_t a = static_cast<uint32_t>(2 * i);
        b.Cell(a, a + 1, a + 3, a + 2);
    }
    // The last pair of side vertices and the tip close the blade. With 3 segments the loop above
    // joins pairs 0 to 2 and this adds triangle 4, 5, 6; with 1 segment the loop adds nothing and
    // the blade is the single triangle 0, 1, 2.
    const uint32_t last = static_cast<uint32_t>(2 * (segments - 1));
    b.Triangle(last, last + 1, last + 2);
    return b.Finish("GrassBlade");
}

}  // namespace engine::render::shapes
