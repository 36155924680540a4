#pragma once
// The modelling kit behind the procedural models and props: a Shape gathers primitives (balls,
// rounded blocks, rods, spikes, pills) in one part's local space and merges them into one mesh with
// vertex colours. Sizes are whole extents (a ball of size 1 has radius 0.5); angles are degrees.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/geometry.h"
#include "engine/render/mesh.h"

namespace Tarvek::content::kit {

using engine::render::Color;
using engine::render::Rgba8;

// Rotation from degrees, turned like a transform's euler angles (Y, then X, then Z).
glm::quat Euler(const glm::vec3& degrees);
glm::mat4 Pose(const glm::vec3& at, const glm::vec3& degrees = glm::vec3(0), const glm::vec3& scale = glm::vec3(1));

class Shape {
public:
    // An ellipsoid of extents `size`.
    Shape& Ball(const glm::vec3& at, const glm::vec3& size, const Color& color, const glm::vec3& degrees = {});
    Shape& Ball(const glm::vec3& at, float size, const Color& color) { return Ball(at, glm::vec3(size), color); }
    // A box whose edges are rounded by `round` (0: sharp) times its smallest side.
    Shape& Block(const glm::vec3& at, const glm::vec3& size, const Color& color, float round = 0.3f,
                 const glm::vec3& degrees = {});
    // A cylinder along its local Y.
    Shape& Rod(const glm::vec3& at, float radius, float length, const Color& color, const glm::vec3& degrees = {},
               int segments = 10);
    // A cone along its local Y, base down.
    Shape& Spike(const glm::vec3& at, float radius, float length, const Color& color, const glm::vec3& degrees = {},
                 int segments = 8);
    // A capsule along its local Y, `length` caps included.
    Shape& Pill(const glm::vec3& at, float radius, float length, const Color& color, const glm::vec3& degrees = {});
    // A pill from one point to another.
    Shape& Limb(const glm::vec3& from, const glm::vec3& to, float radius, const Color& color);
    // Another shape's parts, moved by `pose`.
    Shape& Append(const Shape& other, const glm::mat4& pose);

    bool empty() const { return _parts.empty(); }
    // Everything merged, scaled uniformly by `scale` about the part's origin.
    std::shared_ptr<engine::render::Mesh> Build(const std::string& name, float scale = 1) const;

private:
    Shape& Add(std::shared_ptr<engine::render::Mesh> mesh, const glm::mat4& pose, const Color& color);

    std::vector<std::shared_ptr<engine::render::Mesh>> _keep;
    std::vector<engine::render::MeshPart> _parts;
};

// A big friendly eye looking along +z: white, a large pupil and a glint. `side` is -1 or +1 (left,
// right) so the glints of both eyes sit on the same side, as in a drawing.
void Eye(Shape& s, const glm::vec3& at, float size, float side);
// Both eyes, at (±x, y, z).
void Eyes(Shape& s, const glm::vec3& right, float size);

// Colours the cast shares.
namespace palette {
inline constexpr Color white = Rgba8(252, 252, 250);
inline constexpr Color ink = Rgba8(38, 34, 46);
inline constexpr Color pink = Rgba8(255, 160, 180);
inline constexpr Color blush = Rgba8(255, 130, 150);
inline constexpr Color gold = Rgba8(255, 200, 40);
inline constexpr Color cream = Rgba8(255, 240, 200);
inline constexpr Color red = Rgba8(235, 55, 60);
inline constexpr Color blue = Rgba8(40, 120, 235);
inline constexpr Color purple = Rgba8(150, 80, 220);
inline constexpr Color gem = Rgba8(60, 220, 255);
}  // namespace palette

// A cheap, deterministic number stream for layouts that must not change with the world's seed or
// the standard library (props, spots).
class Scatter {
public:
    explicit Scatter(uint64_t seed) : _state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    float Next();  // [0, 1)
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
    int Pick(int count) { return static_cast<int>(Next() * static_cast<float>(count)) % count; }

private:
    uint64_t _state;
};

}  // namespace Tarvek::content::kit
