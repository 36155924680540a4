#pragma once
// Ray casts against world shapes, and what a hit reports. The physics world runs them over its grid
// (PhysicsWorld::Raycast); these are the per-shape tests.
//
// A ray that starts inside a volume does not hit it: a downward cast from a point under a roof finds
// the floor, not the roof it stands in.
#include <glm/glm.hpp>

#include <limits>

#include "engine/physics/collider.h"

namespace engine {

// Whether a query sees triggers: as the physics settings say (queriesHitTriggers, off unless set),
// never, or always.
enum class QueryTriggers : uint8_t { UseGlobal, Ignore, Collide };

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct RaycastHit {
    glm::vec3 point{0};
    glm::vec3 normal{0};  // of the surface hit, facing the ray's origin
    float distance = 0;   // from the origin along the ray
    Collider* collider = nullptr;

    Transform* transform() const { return collider ? &collider->transform() : nullptr; }
};

// The first point where the ray (unit `direction`) enters `shape` within `maxDistance`.
bool RaycastShape(const WorldShape& shape, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                  float& distance, glm::vec3& normal);

}  // namespace engine
