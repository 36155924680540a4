#pragma once
// Contacts: what a contact hook receives (Contact), how hooks are called (ContactDispatch), and the
// overlap tests between world shapes.
//
// When. Each fixed step the physics world finds every pair of a moving collider (one with a
// KinematicBody) and another collider whose volumes overlap, whose layers meet in the collision
// matrix, and which do not belong to the same body. It gathers them, and only after the search
// delivers them, so a hook may move, disable or destroy anything. Once per step and pair:
//   - two solid colliders: OnCollisionEnter on the first step, OnCollisionStay on each later step,
//     OnCollisionExit on the first step they no longer touch;
//   - one of them a trigger (or both: two triggers meet too): OnTriggerEnter, OnTriggerStay,
//     OnTriggerExit in the same way. A pair is one or the other, never both; a collider that
//     becomes a trigger mid-contact ends the collision (exit) and begins a trigger (enter).
// Each event goes to every live component of the two colliders' objects (a collider on a body's
// child reports to that child, not to the body's object), in component order: first the moving
// side's object, then the other's. Disabled components hear contacts too (they may re-enable
// themselves).
//
// Leaving. A collider that is disabled, deactivated or destroyed while touching ends its contacts at
// once: the other side gets the exit (in the delivery under way, or the next step's); the side that
// left hears nothing more, neither the events still queued for it nor the exit. A destroyed
// object's components never hear anything after OnDisable. A side hears an exit only for a contact
// it heard begin, so enters and exits always pair up.
//
// Order of one delivery: exits of contacts ended since the last step; then this step's finds as
// found: pairs of moving colliders first, then each moving collider's statics in the order of its
// near list (the grid's order, columns by z then x, when the list was last built; see
// physics_world.h), a trigger switch's exit just before its enter; then the exits of pairs that
// separated.
//
// Listeners. A moving collider's object is asked for its listening components once per delivery
// (and again when a hook adds a component to it); a static whose collider was alone on its object
// when found (a blade of grass) is passed over without a look, unless a component was added to any
// object since.
#include <glm/glm.hpp>

#include <cstdint>
#include <new>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"

namespace engine {

// Where two volumes touch, before it is turned into a point and a normal: the closest points of
// their cores (segment or box surface) and the radii around them. `fallbackNormal` serves when the
// cores meet (deep overlap).
struct ContactGeometry {
    glm::vec3 onA{0};
    glm::vec3 onB{0};
    float radiusA = 0;
    float radiusB = 0;
    glm::vec3 fallbackNormal{0, 1, 0};

    // Unit direction from B toward A (the way out of B for A).
    glm::vec3 Normal() const;
    // The middle of the overlap, on the line between the cores.
    glm::vec3 Point() const;
    ContactGeometry Swapped() const;
};

// A round body's core as one search saw it: its segment from `a` along `axis` (`inverse` is
// 1 / |axis|², 0 for a sphere) and its radius. A contact with a sphere whose B side holds the sphere
// needs nothing else to know its A side, so a stay found again leaves that side to be worked out
// when a hook asks.
struct RoundCore {
    glm::vec3 a{0};
    glm::vec3 axis{0};
    float inverse = 0;
    float radius = 0;

    // `sphere` (onB and radiusB the sphere's) with its A side as this core has it.
    ContactGeometry Against(const ContactGeometry& sphere) const;
};

// What a contact hook receives. Pointers are valid during the call only; a copy keeps the
// geometry, so its point and normal read the same after the call.
struct Contact {
    Collider* collider = nullptr;      // the other collider; null in an exit when it was destroyed
    GameObject* gameObject = nullptr;  // its object (null with it)
    Collider* thisCollider = nullptr;  // the receiving side's own collider

    // Unit direction from the other collider toward this one; a contact point in the overlap. Exits
    // give the last values of the contact.
    glm::vec3 normal() const {
        const glm::vec3 n = geometry().Normal();
        return _flip ? -n : n;
    }
    glm::vec3 point() const { return geometry().Point(); }
    Transform* transform() const { return gameObject ? &gameObject->transform() : nullptr; }

    Contact() : _geometry(new (&_own.geometry) ContactGeometry()) {}
    // The delivery's contacts refer to the geometry where it is kept, which outlives the call: most
    // hooks never ask, and a copy per listener would cost every stay. A near list's stays refer to
    // the body's core besides, their body's side being worked out only when asked.
    Contact(Collider* other, Collider* self, const ContactGeometry& geometry, bool flip)
        : collider(other),
          gameObject(other ? &other->gameObject() : nullptr),
          thisCollider(self),
          _geometry(&geometry),
          _flip(flip) {}
    // `otherObject` is `other`'s object, already at hand; with a `core`, the geometry's A side is
    // the core's against the sphere on B.
    Contact(Collider* other, GameObject* otherObject, Collider* self, const ContactGeometry& geometry, bool flip,
            const RoundCore* core = nullptr)
        : collider(other),
          gameObject(otherObject),
          thisCollider(self),
          _geometry(&geometry),
          _core(core),
          _flip(flip) {}
    // Not from a geometry that dies before the contact does.
    Contact(Collider*, Collider*, ContactGeometry&&, bool) = delete;
    Contact(Collider*, GameObject*, Collider*, ContactGeometry&&, bool, const RoundCore* = nullptr) = delete;
    Contact(const Contact& other) { *this = other; }
    Contact& operator=(const Contact& other) {
        if (this == &other) return *this;
        collider = other.collider;
        gameObject = other.gameObject;
        thisCollider = other.thisCollider;
        _geometry = new (&_own.geometry) ContactGeometry(other.geometry());
        _core = nullptr;
        _flip = other._flip;
        return *this;
    }

    // Where the volumes touch, A being the side `_flip` says.
    ContactGeometry geometry() const { return _core ? _core->Against(*_geometry) : *_geometry; }

private:
    // Which walks a run of stays with one contact, setting what changes from one to the next.
    friend class PhysicsWorld;

    // A copy's geometry; left unwritten in the delivery's own contacts.
    union Own {
        Own() {}
        ContactGeometry geometry;
    } _own;
    const ContactGeometry* _geometry;  // A is `thisCollider` unless flipped
    const RoundCore* _core = nullptr;  // A's side comes from it, when given
    bool _flip = false;
};

// Calls the contact hooks of components (a friend of Component).
class ContactDispatch {
public:
    enum class Kind : uint8_t { Enter, Stay, Exit };
    // The matching hook on one component, whatever its state. A plain virtual call: cheaper than
    // one through a member pointer, and delivery makes one per listener and contact.
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((always_inline))
#endif
    static void
    Call(Component& receiver, Kind kind, bool trigger, const Contact& contact) {
        // The bulk of every delivery first.
        if (kind == Kind::Stay && !trigger) {
            receiver.OnCollisionStay(contact);
            return;
        }
        switch (static_cast<int>(kind) + (trigger ? 3 : 0)) {
            case 0: receiver.OnCollisionEnter(contact); break;
            case 1: receiver.OnCollisionStay(contact); break;
            case 2: receiver.OnCollisionExit(contact); break;
            case 3: receiver.OnTriggerEnter(contact); break;
            case 4: receiver.OnTriggerStay(contact); break;
            default: receiver.OnTriggerExit(contact); break;
        }
    }

    // The hook on every live component of `object` in component order, checking `stillValid()`
    // before each call (a hook may end the contact or destroy its own object). Components added
    // during the calls wait for the next event. The receiving collider itself is skipped: colliders
    // do not react to contacts; so is `silent`, a component known to have no contact hooks (the
    // body a collider moves with).
    template <class Valid>
    static void ToObject(GameObject& object, Kind kind, bool trigger, const Contact& contact, const Valid& stillValid,
                         const Component* silent = nullptr) {
        const size_t count = object.componentCount();
        // The receiving collider is alive, so it is on the list: alone there, nobody listens (a
        // blade of grass), and the list itself need not be read.
        if (count == 1 && contact.thisCollider && &contact.thisCollider->gameObject() == &object) return;
        for (size_t i = 0; i < count; ++i) {
            Component* c = object.componentAt(i);
            if (c == contact.thisCollider || c == silent) continue;
            if (!stillValid()) return;
            if (c->_gone || !c->_created) continue;
            Call(*c, kind, trigger, contact);
        }
    }

    // The components of `object` that may hear contacts, in component order: all but its colliders
    // and bodies, whose hooks do nothing. `out` is cleared first.
    static void Listeners(const GameObject& object, std::vector<Component*>& out);

    // Whether a component may still hear: made, and not destroyed.
    static bool Live(const Component& c) { return !c._gone && c._created; }
    static bool Gone(const Component& c) { return c._gone; }

    // One listener of such a list, if it is still live.
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((always_inline))
#endif
    static void
    ToOne(Component& c, Kind kind, bool trigger, const Contact& contact) {
        if (!c._gone && c._created) Call(c, kind, trigger, contact);
    }

    // ToObject over such a list, looked up before.
    template <class Valid>
    static void ToList(Component* const* list, size_t count, Kind kind, bool trigger, const Contact& contact,
                       const Valid& stillValid) {
        for (size_t i = 0; i < count; ++i) {
            Component* c = list[i];
            if (!stillValid()) return;
            if (c->_gone || !c->_created) continue;
            Call(*c, kind, trigger, contact);
        }
    }
};

// Whether two volumes overlap (touching is not overlapping); fills `geometry` (A is `a`) when they
// do and it is given.
bool ShapesOverlap(const WorldShape& a, const WorldShape& b, ContactGeometry* geometry = nullptr);

// Closest points of two segments [p0,p1] and [q0,q1]: s and t in [0,1] along each.
void ClosestSegmentPoints(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& q0, const glm::vec3& q1, float& s,
                          float& t);

// The closest point of an oriented box (centre, unit axes, half extents) to `p`.
glm::vec3 ClosestPointOnBox(const WorldShape& box, const glm::vec3& p);

}  // namespace engine
