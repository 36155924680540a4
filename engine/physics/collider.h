#pragma once
// Colliders: sphere, capsule and box volumes on a game object, solid or trigger; and KinematicBody,
// the mark of colliders that move and make contacts.
//
// A collider takes part while it is active and enabled: it joins its world's physics in OnEnable and
// leaves it in OnDisable (so also when its object is deactivated or destroyed). Its layer and tag are
// its object's. Its world pose comes from the transform.
//
// Static and moving. A collider moves with the nearest enabled KinematicBody on its object or above
// it (a compound: colliders of one body never touch each other); without one it is static. Bodies
// are re-read every fixed step. Statics sit in the physics world's grid and are re-read only when
// told: setting a collider's shape (SetRadius, SetCenter...) tells it; moving a static's transform
// must be followed by PhysicsWorld::MarkMoved (see physics_world.h for why).
#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace engine {

class PhysicsWorld;

enum class Axis : uint8_t { X = 0, Y = 1, Z = 2 };

// An axis-aligned box in world space.
struct Bounds {
    glm::vec3 min{0};
    glm::vec3 max{0};

    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return max - min; }
    bool Intersects(const Bounds& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y && min.z <= o.max.z &&
               o.min.z <= max.z;
    }
    bool Contains(const glm::vec3& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }
};

// A collider's volume in world space: a segment with a radius (a sphere is a segment of no length)
// or an oriented box.
struct WorldShape {
    enum class Type : uint8_t { Sphere, Capsule, Box };

    glm::vec3 a{0};    // sphere centre, capsule segment start, box centre
    float radius = 0;  // sphere and capsule
    glm::vec3 b{0};    // capsule segment end; equal to `a` for a sphere and a box
    Type type = Type::Sphere;
    glm::mat3 axes{1};         // box: its unit axes in world space, as columns
    glm::vec3 halfExtents{0};  // box

    static WorldShape Sphere(const glm::vec3& center, float radius);
    static WorldShape Capsule(const glm::vec3& p0, const glm::vec3& p1, float radius);
    static WorldShape Box(const glm::vec3& center, const glm::vec3& halfExtents, const glm::mat3& axes = glm::mat3(1));

    bool round() const { return type != Type::Box; }
    Bounds bounds() const;
};

class Collider : public Component {
public:
    static constexpr Kind kKind = Kind::Collider;
    WorldShape::Type shapeType() const { return _type; }

    // In the object's local space.
    const glm::vec3& center() const { return _center; }
    void SetCenter(const glm::vec3& center);

    // A trigger reports OnTriggerEnter/Stay/Exit instead of collisions, and rays pass through it
    // unless a query asks for triggers.
    bool isTrigger() const { return _isTrigger; }
    void SetTrigger(bool trigger);

    int layer() const { return gameObject().layer(); }
    const std::string& tag() const { return gameObject().tag(); }
    bool CompareTag(std::string_view tag) const { return gameObject().CompareTag(tag); }

    // The volume where the transform puts it now.
    WorldShape worldShape() const;
    Bounds bounds() const { return worldShape().bounds(); }

    // True while the collider takes part in its world's physics (active and enabled).
    bool simulated() const { return _physics != nullptr; }
    // True when it moves with a KinematicBody (as of the physics world's last look).
    bool moving() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    // The local shape changed: the physics re-reads it.
    void ShapeChanged();

private:
    friend class SphereCollider;
    friend class CapsuleCollider;
    friend class BoxCollider;
    friend class PhysicsWorld;
    explicit Collider(WorldShape::Type type) : Component(Kind::Collider), _type(type) {}

    WorldShape::Type _type;
    bool _isTrigger = false;
    glm::vec3 _center{0};
    PhysicsWorld* _physics = nullptr;  // set while simulated
    uint32_t _proxy = 0;
    uint32_t _serial = 0;  // which registration this is; exits check it
};

// Radius in local units, scaled by the largest axis of the object's scale.
class SphereCollider final : public Collider {
public:
    SphereCollider() : Collider(WorldShape::Type::Sphere) {}
    explicit SphereCollider(float radius) : Collider(WorldShape::Type::Sphere), _radius(radius) {}

    float radius() const { return _radius; }
    void SetRadius(float radius);

private:
    float _radius = 0.5f;
};

// A cylinder with hemispherical ends along one local axis. `height` is end to end, caps included;
// a height under twice the radius gives a sphere. The radius scales with the larger of the two
// other axes, the height with the capsule's own axis.
class CapsuleCollider final : public Collider {
public:
    CapsuleCollider() : Collider(WorldShape::Type::Capsule) {}
    CapsuleCollider(float radius, float height, Axis direction = Axis::Y)
        : Collider(WorldShape::Type::Capsule), _radius(radius), _height(height), _direction(direction) {}

    float radius() const { return _radius; }
    void SetRadius(float radius);
    float height() const { return _height; }
    void SetHeight(float height);
    Axis direction() const { return _direction; }
    void SetDirection(Axis direction);

private:
    float _radius = 0.5f;
    float _height = 2.0f;
    Axis _direction = Axis::Y;
};

// An oriented box; `size` is the full edge lengths in local units.
class BoxCollider final : public Collider {
public:
    BoxCollider() : Collider(WorldShape::Type::Box) {}
    explicit BoxCollider(const glm::vec3& size) : Collider(WorldShape::Type::Box), _size(size) {}

    const glm::vec3& size() const { return _size; }
    void SetSize(const glm::vec3& size);

private:
    glm::vec3 _size{1};
};

// Marks the colliders of its object and of its children (down to a child's own body) as moving:
// each fixed step tests them against everything near them and reports their contacts.
class KinematicBody final : public Component {
public:
    KinematicBody() : Component(Kind::Body) {}

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* _physics = nullptr;  // set while it marks its colliders
};

}  // namespace engine
