/*
 * Turns a collider's local dimensions and its object's transform into a world-space volume, and
 * keeps the physics world told of changes. Nothing is cached here: worldShape splits the matrix
 * into unit axes and lengths on each call and passes scaled sizes to the WorldShape factories,
 * whose result bounds() can box in. Setters store the new value first and then notify, and they
 * notify only while the collider is registered, so a disabled one just keeps the value until
 * OnEnable registers it.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"

namespace engine {

// ---------------------------------------------------------------- world shapes

WorldShape WorldShape::Sphere(const glm::vec3& center, float radius) {
    WorldShape s;
    s.type = Type::Sphere;
    s.a = s.b = center;
    s.radius = std::abs(radius);
    return s;
}

WorldShape WorldShape::Capsule(const glm::vec3& p0, const glm::vec3& p1, float radius) {
    WorldShape s;
    s.type = Type::Capsule;
    s.a = p0;
    s.b = p1;
    s.radius = std::abs(radius);
    return s;
}

WorldShape WorldShape::Box(const glm::vec3& center, const glm::vec3& halfExtents, const glm::mat3& axes) {
    WorldShape s;
    s.type = Type::Box;
    s.a = s.b = center;
    s.halfExtents = glm::abs(halfExtents);
    s.axes = axes;
    return s;
}

Bounds WorldShape::bounds() const {
    Bounds out;
    if (type == Type::Box) {
        glm::vec3 extent;
        // Each world axis adds up how far the three half-edges reach along it, signs dropped. A
        // box with half extents of 1 turned 45° about Z reaches 0.707 + 0.707 = 1.414 on X and Y,
        // and 1 on Z.
        for (int i = 0; i < 3; ++i)
            extent[i] = std::abs(axes[0][i]) * halfExtents.x + std::abs(axes[1][i]) * halfExtents.y +
                        std::abs(axes[2][i]) * halfExtents.z;
        out.min = a - extent;
        out.max = a + extent;
    } else {
        out.min = glm::min(a, b) - glm::vec3(radius);
        out.max = glm::max(a, b) + glm::vec3(radius);
    }
    return out;
}

// ---------------------------------------------------------------- colliders

namespace {

// A matrix column as a unit axis and its length; a zero column keeps the identity axis.
void Column(const glm::mat4& m, int i, glm::vec3& axis, float& scale) {
    const glm::vec3 c(m[i]);
    scale = glm::length(c);
    // Guards the division: an axis scaled to nothing flattens the shape instead of filling it with
    // NaNs.
    if (scale > 1e-20f) {
        axis = c / scale;
    } else {
        axis = glm::vec3(0);
        axis[i] = 1;
        scale = 0;
    }
}

}  // namespace

WorldShape Collider::worldShape() const {
    const glm::mat4& m = transform().localToWorldMatrix();
    glm::vec3 axis[3];
    float scale[3];
    for (int i = 0; i < 3; ++i) Column(m, i, axis[i], scale[i]);
    const glm::vec3 center = AffinePoint(m, _center);
    switch (_type) {
        case WorldShape::Type::Sphere: {
            const float r = static_cast<const SphereCollider*>(this)->radius();
            return WorldShape::Sphere(center, r * std::max({scale[0], scale[1], scale[2]}));
        }
        case WorldShape::Type::Capsule: {
            const auto* c = static_cast<const CapsuleCollider*>(this);
            const int k = static_cast<int>(c->direction());
            // The modulo picks the two axes other than k: for Y (1) they are 2 and 0. The radius
            // loses its sign here because the next line subtracts it.
            const float r = std::abs(c->radius()) * std::max(scale[(k + 1) % 3], scale[(k + 2) % 3]);
            // Half the segment between the cap centres, never negative. Height 2 and radius 0.5
            // unscaled give 1 - 0.5 = 0.5; with X scaled by 3 the radius is 1.5, so 1 - 1.5 clamps
            // to 0 and leaves a sphere.
            const float half = std::max(0.0f, std::abs(c->height()) * 0.5f * scale[k] - r);
            return WorldShape::Capsule(center - axis[k] * half, center + axis[k] * half, r);
        }
        case WorldShape::Type::Box: {
            const glm::vec3 size = static_cast<const BoxCollider*>(this)->size();
            return WorldShape::Box(center, glm::abs(size) * 0.5f * glm::vec3(scale[0], scale[1], scale[2]),
                                   glm::mat3(axis[0], axis[1], axis[2]));
        }
    }
    return {};
}

void Collider::OnEnable() { PhysicsWorld::Of(world()).Register(*this); }

void Collider::OnDisable() {
    if (_physics) _physics->Unregister(*this);
}

void Collider::ShapeChanged() {
    if (_physics) _physics->ShapeChanged(*this);
}

void Collider::SetCenter(const glm::vec3& center) {
    _center = center;
    ShapeChanged();
}

void Collider::SetTrigger(bool trigger) {
    // Setting the same value again must not reach the physics as a change.
    if (_isTrigger == trigger) return;
    _isTrigger = trigger;
    if (_physics) _physics->TriggerChanged(*this);
}

bool Collider::moving() const { return _physics && _physics->IsMoving(*this); }

void SphereCollider::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    _height = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(Axis direction) {
    _direction = direction;
    ShapeChanged();
}

void BoxCollider::SetSize(const glm::vec3& size) {
    _size = size;
    ShapeChanged();
}

void KinematicBody::OnEnable() {
    _physics = &PhysicsWorld::Of(world());
    _physics->BodyEnabled(*this);
}

void KinematicBody::OnDisable() {
    if (!_physics) return;
    PhysicsWorld* physics = _physics;
    // Cleared before the call, so the body already counts as not marking its colliders while
    // BodyDisabled runs; the local copy keeps the world reachable.
    _physics = nullptr;
    physics->BodyDisabled(*this);
}

}  // namespace engine
