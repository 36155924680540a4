/*
 * Gathers primitives as posed, coloured references to meshes and merges them into a single mesh on
 * Build. The primitive methods generate a mesh, work out its pose and hand both to Add, while
 * Append takes over the parts of a finished shape under a further pose. Nothing is merged before
 * Build, which leaves the shape unchanged, so it can be built again or extended.
 */
#include "game/content/data/models_kit.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

#include "engine/render/shapes.h"

namespace Tarvek::content::kit {

namespace shapes = engine::render::shapes;

// The rightmost factor acts on a vertex first: Z, then X, then Y about the fixed axes.
glm::quat Euler(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

// Scale acts first, along the primitive's own axes, then the rotation, then the move.
glm::mat4 Pose(const glm::vec3& at, const glm::vec3& degrees, const glm::vec3& scale) {
    return glm::translate(glm::mat4(1), at) * glm::mat4_cast(Euler(degrees)) * glm::scale(glm::mat4(1), scale);
}

// A part holds only a raw pointer, so _keep must own the mesh for as long as the part exists. The
// pointer is taken before the move empties `mesh`.
Shape& Shape::Add(std::shared_ptr<engine::render::Mesh> mesh, const glm::mat4& pose, const Color& color) {
    _parts.push_back({mesh.get(), pose, color});
    _keep.push_back(std::move(mesh));
    return *this;
}

// Low segment counts on purpose: the facets are the style.
Shape& Shape::Ball(const glm::vec3& at, const glm::vec3& size, const Color& color, const glm::vec3& degrees) {
    // A sphere of diameter 1, so the scale in the pose is the full extent.
    return Add(shapes::Sphere(0.5f, 12, 8), Pose(at, degrees, size), color);
}

Shape& Shape::Block(const glm::vec3& at, const glm::vec3& size, const Color& color, float round,
                    const glm::vec3& degrees) {
    // Rounding follows the thinnest side: a plank 0.14 thick with `round` 0.2 gets a radius of
    // 0.028. The size goes into the mesh and not the pose, as scaling would stretch the rounded
    // edges.
    const float smallest = std::min({size.x, size.y, size.z});
    auto mesh = round > 0 ? shapes::RoundedBox(size, round * smallest, 2) : shapes::Box(size);
    return Add(std::move(mesh), Pose(at, degrees), color);
}

Shape& Shape::Rod(const glm::vec3& at, float radius, float length, const Color& color, const glm::vec3& degrees,
                  int segments) {
    return Add(shapes::Cylinder(radius, length, segments), Pose(at, degrees), color);
}

Shape& Shape::Spike(const glm::vec3& at, float radius, float length, const Color& color, const glm::vec3& degrees,
                    int segments) {
    return Add(shapes::Cone(radius, length, segments), Pose(at, degrees), color);
}

Shape& Shape::Pill(const glm::vec3& at, float radius, float length, const Color& color, const glm::vec3& degrees) {
    // A length shorter than both caps is raised to 2 * radius, which leaves a ball.
    return Add(shapes::Capsule(radius, std::max(length, 2 * radius), 10, 3), Pose(at, degrees), color);
}

Shape& Shape::Limb(const glm::vec3& from, const glm::vec3& to, float radius, const Color& color) {
    const glm::vec3 d = to - from;
    const float length = glm::length(d);
    // Ends that coincide give no direction and would divide by zero below.
    if (length < 1e-5f) return Ball(from, 2 * radius, color);
    // Turn local Y onto the limb's direction.
    const glm::vec3 dir = d / length;
    const glm::vec3 up(0, 1, 0);
    // Stays the identity when the limb already points up. There, and when it points straight down,
    // the cross product is nearly zero and cannot be normalized, so the downward case takes a half
    // turn about X instead.
    glm::quat q(1, 0, 0, 0);
    const float c = glm::dot(up, dir);
    if (c < -0.9999f) {
        q = glm::angleAxis(glm::pi<float>(), glm::vec3(1, 0, 0));
    } else if (c < 0.9999f) {
        q = glm::angleAxis(std::acos(c), glm::normalize(glm::cross(up, dir)));
    }
    const glm::mat4 pose = glm::translate(glm::mat4(1), (from + to) * 0.5f) * glm::mat4_cast(q);
    // The added 2 * radius puts the centres of the caps on the two end points: a limb over a
    // distance of 2 with radius 0.5 is 3 long.
    return Add(shapes::Capsule(radius, std::max(length + 2 * radius, 2 * radius), 10, 3), pose, color);
}

// `other` must be a different shape: appending a shape to itself would lengthen the list the loop
// is walking and never end.
Shape& Shape::Append(const Shape& other, const glm::mat4& pose) {
    for (size_t i = 0; i < other._parts.size(); ++i) {
        engine::render::MeshPart p = other._parts[i];
        p.transform = pose * p.transform;
        _parts.push_back(p);
    }
    // Shares ownership of the meshes, so `other` may be a local that is gone before Build.
    _keep.insert(_keep.end(), other._keep.begin(), other._keep.end());
    return *this;
}

std::shared_ptr<engine::render::Mesh> Shape::Build(const std::string& name, float scale) const {
    if (scale == 1) return engine::render::Mesh::Merge(_parts, name);
    std::vector<engine::render::MeshPart> parts = _parts;
    // Multiplied from the left, the scale shrinks or grows the distances between parts along with
    // the parts.
    const glm::mat4 s = glm::scale(glm::mat4(1), glm::vec3(scale));
    for (auto& p : parts) p.transform = s * p.transform;
    return engine::render::Mesh::Merge(parts, name);
}

// Each layer stands a little in front of the last: at size 1 the white ends at z = 0.4, the pupil
// at 0.45 and the glint at 0.51.
void Eye(Shape& s, const glm::vec3& at, float size, float side) {
    s.Ball(at, glm::vec3(size, size, size * 0.8f), palette::white);
    const glm::vec3 pupil = at + glm::vec3(0, -0.02f * size, 0.2f * size);
    s.Ball(pupil, glm::vec3(size * 0.66f, size * 0.7f, size * 0.5f), palette::ink);
    s.Ball(pupil + glm::vec3(0.14f * size * side, 0.16f * size, 0.2f * size), size * 0.22f, palette::white);
}

// Only x is mirrored. Both eyes get side 1, which shifts both glints towards +x.
void Eyes(Shape& s, const glm::vec3& right, float size) {
    Eye(s, {right.x, right.y, right.z}, size, 1);
    Eye(s, {-right.x, right.y, right.z}, size, 1);
}

float Scatter::Next() {
    // splitmix64: the same numbers on every platform.
    uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Keeps the top 24 bits, which a float holds exactly. The largest result is 16777215 /
    // 16777216, so rounding never yields 1.
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

}  // namespace Tarvek::content::kit
