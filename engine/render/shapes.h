#pragma once
// Procedural meshes, centred on the origin unless said otherwise, sizes in metres. Vertex colours are
// the given colour (white by default, so a merge's part colour or a material colour shows as is).
// Triangles face outward; seen from outside they wind clockwise, the engine's front-face convention.
#include <memory>

#include "engine/render/mesh.h"

namespace engine::render::shapes {

std::shared_ptr<Mesh> Box(const glm::vec3& size = glm::vec3(1), const Color& color = colors::white);
// A box whose edges are quarter circles of `radius` (clamped to half the smallest side), with
// `segments` steps per quarter.
std::shared_ptr<Mesh> RoundedBox(const glm::vec3& size, float radius, int segments = 3,
                                 const Color& color = colors::white);
std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 16, int rings = 12,
                             const Color& color = colors::white);
// Upright along Y.
std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 1, int segments = 16,
                               const Color& color = colors::white);
// Base at y = -height/2, apex at +height/2.
std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1, int segments = 16,
                           const Color& color = colors::white);
// Upright along Y; `height` is the whole length, caps included (at least 2 * radius).
std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2, int segments = 16, int capRings = 4,
                              const Color& color = colors::white);
// In the XZ plane, facing up.
std::shared_ptr<Mesh> Plane(float width = 1, float depth = 1, int cellsX = 1, int cellsZ = 1,
                            const Color& color = colors::white);
// In the XY plane, facing -Z (towards a camera that looks along +Z); billboards and particles use it.
std::shared_ptr<Mesh> Quad(float width = 1, float height = 1, const Color& color = colors::white);

// A blade of grass: a quad strip from the root (at the origin) up Y, narrowing to a point, its tip
// leaning towards +Z by `bend` times its height along a parabola. Drawn double-sided.
struct GrassBladeShape {
    float width = 0.08f;
    float height = 0.5f;
    int segments = 3;
    float bend = 0.3f;
    Color baseColor = Rgba8(46, 120, 38);
    Color tipColor = Rgba8(150, 210, 80);
};
std::shared_ptr<Mesh> GrassBlade(const GrassBladeShape& shape = {});

}  // namespace engine::render::shapes
