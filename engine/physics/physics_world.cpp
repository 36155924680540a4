#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/near_lanes.h"

namespace engine {

namespace {

// The contact search's visitor runs for every candidate of a field: folded into the grid's loop it
// costs a sixth less than as a call.
#if defined(__GNUC__) || defined(__clang__)
#define PHYSICS_INLINE __attribute__((always_inline))
#else
#define PHYSICS_INLINE
#endif

// A round shape against a sphere (centre, radius): the bulk of a sweep through grass, so without the
// general test's dispatch. `inverse` is 1 / |a.b − a.a|², or 0 for a sphere. On a hit, `onA` is the
// closest point of the shape's segment; the rest of the geometry is the sphere's (see SphereGeometry).
PHYSICS_INLINE inline bool RoundSphere(const WorldShape& a, const glm::vec3& axis, float inverse,
                                       const glm::vec4& sphere, glm::vec3& onA) {
    const glm::vec3 c(sphere);
    const float t = std::clamp(glm::dot(c - a.a, axis) * inverse, 0.0f, 1.0f);
    onA = a.a + axis * t;
    const glm::vec3 d = onA - c;
    const float r = a.radius + sphere.w;
    return glm::dot(d, d) < r * r;
}

// Written field by field where it is kept: a geometry built on the stack and copied whole stalls
// on its own stores.
PHYSICS_INLINE inline void SphereGeometry(ContactGeometry& g, const glm::vec3& onA, float radiusA,
                                          const glm::vec4& sphere) {
    g.onA = onA;
    g.onB = glm::vec3(sphere);
    g.radiusA = radiusA;
    g.radiusB = sphere.w;
    g.fallbackNormal = glm::vec3(0, 1, 0);
}

// How far past a round body's surface its near list reaches all round, when the body is still or
// slow. A wider list is built less often when the body moves, but the field's moves ahead void it
// as often whatever its size, and each build costs more: a sweep through grass was cheapest near
// 0.75 and the game's frame near 0.6.
constexpr float kNearMargin = 0.65f;
// Built again a little before the margin is used up, so rounding at the edge cannot matter.
constexpr float kNearSlack = 0.01f;
// A body on its way reaches ahead instead: its list holds the statics within kAheadMargin of its
// core stretched along the way it went last step (a sphere's, or a capsule's going along its own
// axis, as an animal walks), by as far as kAheadSteps such steps take it, at most kAheadMost. It
// lasts about twice as many steps as one widened all round, for fewer entries: most of what the
// margin holds lies beside and behind a body, where it does not go. Only when that reaches
// further than the margin all round (the body is not slow).
constexpr float kAheadMargin = 0.3f;
constexpr float kAheadSteps = 12.0f;
constexpr float kAheadMost = 1.2f;
constexpr float kAheadAlign = 0.95f;  // the cosine between the way and the axis it takes as along it

// Where a near list's padding lies: a sphere no body reaches.
constexpr float kFarAway = 1e30f;

// What a static files in the grid beside its extent: its sphere, if it is one.
glm::vec4 SphereOf(const WorldShape& shape) {
    return shape.type == WorldShape::Type::Sphere ? glm::vec4(shape.a, shape.radius) : Grid::kNoSphere;
}

}  // namespace

// ---------------------------------------------------------------- construction

PhysicsWorld::PhysicsWorld(World& world, const PhysicsSettings& settings)
    : _world(&world), _settings(settings), _grid(settings.cellSize) {
    _settings.cellSize = _grid.cellSize();
    world.AddPhaseHook(Phase::FixedStep, [this] { Step(); });
}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Of(World& world) {
    if (PhysicsWorld* physics = world.Get<PhysicsWorld>()) return *physics;
    return world.Emplace<PhysicsWorld>(world);
}

void PhysicsWorld::SetCellSize(float cellSize) {
    _grid.SetCellSize(cellSize);
    for (NearList& near : _near) ReleaseNear(near);
    _settings.cellSize = _grid.cellSize();
}

bool PhysicsWorld::InGrid(const Collider& collider) const {
    return collider._physics == this && _grid.Contains(collider._proxy);
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::Register(Collider& collider) {
    if (collider._physics) return;
    uint32_t id;
    if (!_freeProxies.empty()) {
        id = _freeProxies.back();
        _freeProxies.pop_back();
    } else {
        id = static_cast<uint32_t>(_proxies.size());
        _proxies.emplace_back();
        // A static waits in the queue at most once: room for every proxy means a move in play never
        // grows it.
        if (_moved.capacity() < _proxies.capacity()) _moved.reserve(_proxies.capacity());
    }
    Proxy& x = _proxies[id];
    x = Proxy{};
    x.collider = &collider;
    x.object = &collider.gameObject();
    x.serial = ++_serials;
    x.trigger = collider._isTrigger;
    collider._physics = this;
    collider._proxy = id;
    collider._serial = x.serial;
    ReadPose(x);
    Classify(id);
}

void PhysicsWorld::Unregister(Collider& collider) {
    if (collider._physics != this) return;
    const uint32_t id = collider._proxy;
    Proxy& x = _proxies[id];
    // Off the near lists first: they give the ending contacts their last geometry.
    if (x.moving) {
        ReleaseNear(_near[x.bodySlot]);
    } else {
        _grid.Remove(id);
        Watch(x, false);
        StaticRemoved(id, x.bounds);
    }
    while (x.contactHead != kNone) {
        const uint32_t edge = x.contactHead;
        EndContact(edge >> 1, static_cast<int>(edge & 1));
    }
    // Its waiting exits hold it by a Ref from now on, so each tells the other side whether it was
    // destroyed.
    for (uint32_t i = 0; i < _exitCount; ++i)
        for (int s = 0; s < 2; ++s)
            if (ExitRecord& e = _exits[i]; e.proxy[s] == id && e.serial[s] == x.serial) {
                e.left[s] = Ref<Collider>(&collider);
                _exitsHeld = true;
            }
    if (x.moving) RemoveBody(id);
    x.collider = nullptr;
    x.queued = false;
    x.bodyObject = nullptr;
    x.body = nullptr;
    _freeProxies.push_back(id);
    collider._physics = nullptr;
}

void PhysicsWorld::ShapeChanged(Collider& collider) { MarkMoved(collider); }

void PhysicsWorld::TriggerChanged(Collider& collider) {
    if (collider._physics != this) return;
    Proxy& x = _proxies[collider._proxy];
    x.trigger = collider._isTrigger;
    if (!x.moving) StaticChanged(x.bounds);
}

void PhysicsWorld::BodyEnabled(KinematicBody& body) {
    GameObject* object = &body.gameObject();
    _bodyObjects.insert(std::upper_bound(_bodyObjects.begin(), _bodyObjects.end(), object), object);
    ++_bodyChanges;
    ReclassifySubtree(*object);
}

void PhysicsWorld::BodyDisabled(KinematicBody& body) {
    GameObject* object = &body.gameObject();
    auto it = std::lower_bound(_bodyObjects.begin(), _bodyObjects.end(), object);
    if (it != _bodyObjects.end() && *it == object) _bodyObjects.erase(it);
    ++_bodyChanges;
    ReclassifySubtree(*object);
}

void PhysicsWorld::ReclassifySubtree(GameObject& root) {
    for (size_t i = 0; i < root.componentCount(); ++i)
        if (Component* k = root.componentAt(i); k->kind() == Component::Kind::Collider)
            if (auto* c = static_cast<Collider*>(k); c->_physics == this) RefreshStatic(c->_proxy);
    Transform& t = root.transform();
    for (int i = 0; i < t.childCount(); ++i) ReclassifySubtree(t.GetChild(i)->gameObject());
}

// ---------------------------------------------------------------- reading colliders

void PhysicsWorld::ReadPose(Proxy& x) {
    // The version first: the matrix read below cannot raise it, and a later move will.
    x.version = x.collider->transform().worldVersion();
    x.shape = x.collider->worldShape();
    x.bounds = x.shape.bounds();
    x.shapeDirty = false;
}

GameObject* PhysicsWorld::FindBodyObject(GameObject& object) const {
    if (_bodyObjects.empty()) return nullptr;
    for (Transform* t = &object.transform(); t; t = t->parent()) {
        GameObject* g = &t->gameObject();
        if (std::binary_search(_bodyObjects.begin(), _bodyObjects.end(), g)) return g;
    }
    return nullptr;
}

uint64_t PhysicsWorld::ChainOf(const Collider& collider) const {
    uint64_t h = 1469598103934665603ull;
    for (const Transform* t = collider.transform().parent(); t; t = t->parent())
        h = (h ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(t))) * 1099511628211ull;
    return h;
}

void PhysicsWorld::Classify(uint32_t id) {
    Proxy& x = _proxies[id];
    const uint64_t chain = ChainOf(*x.collider);
    // A static under the same ancestors, with no body enabled or disabled since, is still no body's:
    // a row of blades re-filed after a move need not search its ancestors among the bodies.
    const bool stillStatic = !x.moving && x.bodiesSeen == _bodyChanges && chain == x.chain;
    GameObject* body = stillStatic ? nullptr : FindBodyObject(x.collider->gameObject());
    x.chain = chain;
    x.bodiesSeen = _bodyChanges;
    x.bodyObject = body;
    x.body = nullptr;
    if (body)
        for (size_t i = 0; i < body->componentCount() && !x.body; ++i)
            if (Component* c = body->componentAt(i); c->kind() == Component::Kind::Body)
                if (auto* k = static_cast<KinematicBody*>(c); k->_physics == this) x.body = k;
    if (body) {
        if (!x.moving) {
            _grid.Remove(id);
            Watch(x, false);
            AddBody(id);
        }
    } else {
        if (x.moving) RemoveBody(id);
        _grid.Update(id, x.bounds, SphereOf(x.shape));
        Watch(x, true);
        StaticChanged(x.bounds);
    }
}

// A filed static's transform is watched: while none moves, the near lists' stays need not compare
// their statics' versions (GatherNear).
void PhysicsWorld::Watch(Proxy& x, bool watch) {
    if (x.watched == watch) return;
    x.watched = watch;
    if (watch)
        x.collider->transform().Watch();
    else
        x.collider->transform().Unwatch();
}

void PhysicsWorld::RefreshStatic(uint32_t id) {
    // Where it was filed matters as much as where it goes: near lists may hold it there.
    if (!_proxies[id].moving && _grid.Contains(id)) StaticChanged(_proxies[id].bounds);
    ReadPose(_proxies[id]);
    Classify(id);
}

void PhysicsWorld::RefreshBodyPose(uint32_t id) {
    Proxy& x = _proxies[id];
    if (x.shapeDirty || x.collider->transform().worldVersion() != x.version) ReadPose(x);
}

void PhysicsWorld::AddBody(uint32_t id) {
    Proxy& x = _proxies[id];
    x.moving = true;
    x.bodySlot = static_cast<uint32_t>(_bodies.size());
    _bodies.push_back(id);
    _sweep.push_back(id);
    if (_near.size() < _bodies.size()) _near.emplace_back();
    NearList& near = _near[x.bodySlot];
    ReleaseNear(near);
    near.searched = false;
    near.moves = ~uint64_t{0};  // another body's, maybe: its first search compares
}

void PhysicsWorld::RemoveBody(uint32_t id) {
    Proxy& x = _proxies[id];
    const uint32_t last = _bodies.back();
    ReleaseNear(_near[x.bodySlot]);
    std::swap(_near[x.bodySlot], _near[_bodies.size() - 1]);
    _bodies[x.bodySlot] = last;
    _proxies[last].bodySlot = x.bodySlot;
    _bodies.pop_back();
    _sweep.erase(std::find(_sweep.begin(), _sweep.end(), id));
    x.moving = false;
    x.bodySlot = kNone;
}

void PhysicsWorld::MarkMoved(Collider& collider) {
    if (collider._physics != this) return;
    Proxy& x = _proxies[collider._proxy];
    if (x.moving) {
        x.shapeDirty = true;
    } else if (!x.queued) {
        x.queued = true;
        _moved.push_back(collider._proxy);
    }
}

void PhysicsWorld::MarkMoved(Transform& root) {
    GameObject& object = root.gameObject();
    for (size_t i = 0; i < object.componentCount(); ++i)
        if (Component* c = object.componentAt(i); c->kind() == Component::Kind::Collider)
            MarkMoved(*static_cast<Collider*>(c));
    for (int i = 0; i < root.childCount(); ++i) MarkMoved(*root.GetChild(i));
}

void PhysicsWorld::Flush() {
    for (size_t i = 0; i < _moved.size(); ++i) {
        const uint32_t id = _moved[i];
        Proxy& x = _proxies[id];
        if (!x.queued) continue;
        x.queued = false;
        if (x.collider && !x.moving) RefreshStatic(id);
    }
    _moved.clear();
}

int PhysicsWorld::ReportUnmarkedMoves() {
    int count = 0;
    for (const Proxy& x : _proxies) {
        if (!x.collider || x.moving || x.queued || x.collider->transform().worldVersion() == x.version) continue;
        ++count;
        log::Warning(
            "PhysicsWorld: the static collider on '{}' moved without MarkMoved; it is still filed where it was",
            x.collider->gameObject().name());
    }
    return count;
}

// ---------------------------------------------------------------- the fixed step

void PhysicsWorld::Step() {
    if (_stepping) {
        log::Error("PhysicsWorld::Step: called from inside a step (a contact hook?); ignored");
        return;
    }
    _stepping = true;
    FindContacts();
    Deliver();
    _stepping = false;
}

void PhysicsWorld::FindContacts() {
    ++_stamp;
    _foundNow = 0;
    Flush();

    // Moving colliders are re-read when their transform says they moved.
    for (uint32_t id : _bodies) {
        Proxy& x = _proxies[id];
        if (!x.shapeDirty && x.collider->transform().worldVersion() == x.version) continue;
        ReadPose(x);
        // Only a collider below its body's object can leave it by a re-parent.
        if (x.bodyObject != &x.collider->gameObject() && ChainOf(*x.collider) != x.chain) _reclassify.push_back(id);
    }
    for (uint32_t id : _reclassify) Classify(id);
    _reclassify.clear();

    // Moving against moving: sweep and prune along x, the order kept from step to step.
    for (size_t i = 1; i < _sweep.size(); ++i) {
        const uint32_t id = _sweep[i];
        const float key = _proxies[id].bounds.min.x;
        size_t j = i;
        for (; j > 0 && _proxies[_sweep[j - 1]].bounds.min.x > key; --j) _sweep[j] = _sweep[j - 1];
        _sweep[j] = id;
    }
    for (size_t i = 0; i < _sweep.size(); ++i) {
        const Proxy& a = _proxies[_sweep[i]];
        const uint32_t layersA = _layers.CollisionBits(a.collider->gameObject().layer());
        for (size_t j = i + 1; j < _sweep.size(); ++j) {
            const Proxy& b = _proxies[_sweep[j]];
            if (b.bounds.min.x > a.bounds.max.x) break;
            if (a.bodyObject == b.bodyObject || !a.bounds.Intersects(b.bounds)) continue;
            if (!(layersA & LayerMask::Bit(b.collider->gameObject().layer()))) continue;
            ContactGeometry g;
            if (ShapesOverlap(a.shape, b.shape, &g)) Touch(_sweep[i], _sweep[j], g, a.trigger || b.trigger);
        }
    }

    // Moving against static.
    for (size_t i = 0; i < _bodies.size(); ++i) {
        if (_proxies[_bodies[i]].shape.round())
            GatherNear(_bodies[i]);
        else
            Gather(_bodies[i]);
    }

    _addedAtSearch = _world->componentsAdded();

    // What was not found again has ended, unless a near list answers for it. Most steps, all of it
    // is what the lists let go as no longer found, and ends without a sweep.
    const size_t ending = _live.size() - _ownedLive - _foundNow;
    if (ending == 0 || EndReleased(ending)) {
        _ending.clear();
        return;
    }
    _ending.clear();
    // Otherwise a sweep: the stamps sit side by side, four compared at a time.
    using I4 = detail::GridI4;
    const uint32_t now = _stamp;
    const I4 nows = I4{1, 1, 1, 1} * static_cast<int32_t>(now);
    const I4 owned = I4{1, 1, 1, 1} * static_cast<int32_t>(kOwned);
    for (size_t i = 0; i < _live.size();) {
        if (i + 4 <= _live.size()) {
            I4 found;
            std::memcpy(&found, &_found[i], sizeof found);
            if (detail::LaneBits((found == nows) | (found == owned)) == 15u) {
                i += 4;
                continue;
            }
        }
        if (_found[i] != now && _found[i] != kOwned)
            EndContact(_live[i], -1);  // the last entry takes its place: looked at next
        else
            ++i;
    }
}

bool PhysicsWorld::EndReleased(size_t ending) {
    // _ending may name a contact twice, or one found or ended since: only the distinct ones that are
    // live, not found and not a list's count, and they must be all of those the sweep would end.
    // They are kept by their place in _live, lowest first.
    constexpr size_t kMost = 32;
    if (ending > kMost || _ending.size() > 4 * kMost) return false;
    uint32_t at[kMost];
    size_t n = 0;
    for (const uint32_t c : _ending) {
        const uint32_t live = _contacts[c].live;
        if (live == kNone || _found[live] == _stamp || _found[live] == kOwned) continue;
        size_t k = n;
        while (k > 0 && at[k - 1] > live) --k;
        if (k > 0 && at[k - 1] == live) continue;
        if (n == ending) return false;
        for (size_t m = n++; m > k; --m) at[m] = at[m - 1];
        at[k] = live;
    }
    if (n != ending) return false;
    // In the sweep's order: it ends what it meets going up _live, and each end moves the last entry
    // into the place it left, which it looks at next. So the places are taken lowest first, and
    // when the last entry was one of them it is the next, in the place just left.
    for (size_t i = 0; i < n;) {
        const uint32_t place = at[i];
        const bool lastMoves = at[n - 1] == _live.size() - 1 && n - 1 > i;
        EndContact(_live[place], -1);
        if (lastMoves)
            --n;  // at[i] names the entry moved into `place`
        else
            ++i;
    }
    return true;
}

void PhysicsWorld::Gather(uint32_t body) {
    const Proxy& x = _proxies[body];
    const WorldShape shape = x.shape;
    const Bounds bounds = x.bounds;
    const bool trigger = x.trigger;
    const uint32_t meets = _layers.CollisionBits(x.collider->gameObject().layer());
    const bool filter = meets != ~0u;
    const bool round = shape.round();
    const glm::vec3 axis = shape.b - shape.a;
    const float length2 = glm::dot(axis, axis);
    const float inverse = length2 > 1e-12f ? 1.0f / length2 : 0.0f;

    // Past the overlap test: the candidate's own checks, then the contact found again or begun.
    // `fill(ContactGeometry&)` writes the contact's geometry.
    const auto found = [&](uint32_t id, const auto& fill) PHYSICS_INLINE {
        const Proxy& q = _proxies[id];
        if (q.object->transform().worldVersion() != q.version) {
            _recheck.push_back(id);
            return;
        }
        if (filter && !(meets & LayerMask::Bit(q.object->layer()))) return;
        const bool pairTrigger = trigger || q.trigger;
        // The common case, a blade still touching this body, without a call.
        if (const uint32_t head = q.contactHead; head != kNone && (head & 1)) {
            ContactRecord& r = _contacts[head >> 1];
            if (r.proxy[0] == body && _found[r.live] != _stamp && r.trigger == pairTrigger) {
                SetFound(r.live, _stamp);
                fill(r.geometry);
                Queue({head >> 1, r.serial, ContactDispatch::Kind::Stay, pairTrigger});
                return;
            }
        }
        ContactGeometry g;
        fill(g);
        Touch(body, id, g, pairTrigger);
    };
    const auto general = [&](const Grid::Entry& e) PHYSICS_INLINE {
        ContactGeometry g;
        if (ShapesOverlap(shape, _proxies[e.id].shape, &g)) found(e.id, [&g](ContactGeometry& to) { to = g; });
    };
    if (round) {
        const Grid::RoundProbe probe{shape.a, axis, inverse, shape.radius};
        _grid.QueryRound(bounds, probe, [&](const Grid::RoundHits& hits) PHYSICS_INLINE {
            // What each hit reads lies in three places (its proxy, its object's transform, its
            // contact): ask for all of a block's at once rather than wait on each in turn. Spheres
            // only: an extent hit of another shape is often no contact.
            for (uint32_t m = hits.spheres; m; m &= m - 1) __builtin_prefetch(&_proxies[hits.ids[__builtin_ctz(m)]]);
            for (uint32_t m = hits.spheres; m; m &= m - 1) {
                const Proxy& q = _proxies[hits.ids[__builtin_ctz(m)]];
                __builtin_prefetch(q.object->transform().worldVersionAddress());
                if (q.contactHead != kNone) __builtin_prefetch(&_contacts[q.contactHead >> 1]);
            }
            for (uint32_t m = hits.spheres | hits.others; m; m &= m - 1) {
                const uint32_t i = static_cast<uint32_t>(__builtin_ctz(m));
                if (hits.spheres >> i & 1) {
                    // The grid's lanes did the exact test; the closest point follows from their t,
                    // by the same arithmetic as RoundSphere's.
                    const glm::vec3 onA = shape.a + axis * hits.t[i];
                    const glm::vec4 sphere(hits.x[i], hits.y[i], hits.z[i], hits.r[i]);
                    found(hits.ids[i],
                          [&](ContactGeometry& g) PHYSICS_INLINE { SphereGeometry(g, onA, shape.radius, sphere); });
                    continue;
                }
                const Grid::Entry& e = hits.entries[i];
                glm::vec3 onA;
                if (!e.isSphere())
                    general(e);
                else if (RoundSphere(shape, axis, inverse, e.sphere, onA))
                    found(e.id,
                          [&](ContactGeometry& g) PHYSICS_INLINE { SphereGeometry(g, onA, shape.radius, e.sphere); });
            }
        });
    } else {
        _grid.Query(bounds, general);
    }

    RecheckMoved(body, shape, bounds, trigger, meets);
}

void PhysicsWorld::RecheckMoved(uint32_t body, const WorldShape& shape, const Bounds& bounds, bool trigger,
                                uint32_t meets) {
    // Statics that moved without a word while touching: read them now, then test them where they are.
    for (size_t i = 0; i < _recheck.size(); ++i) {
        const uint32_t id = _recheck[i];
        RefreshStatic(id);
        const Proxy& q = _proxies[id];
        if (q.moving || !q.bounds.Intersects(bounds)) continue;
        ContactGeometry g;
        if (!ShapesOverlap(shape, q.shape, &g)) continue;
        if (meets != ~0u && !(meets & LayerMask::Bit(q.collider->gameObject().layer()))) continue;
        Touch(body, id, g, trigger || q.trigger);
    }
    _recheck.clear();
}

struct PhysicsWorld::NearPass {
    NearList& near;
    uint32_t body;
    const WorldShape& shape;
    glm::vec3 axis;
    float inverse;
    Bounds bounds;
    bool trigger;
    uint32_t meets;
    bool filter;
    RoundCore last;  // the core of the list's last search, for contacts ending now
    uint32_t core;   // this search's, in _cores
    uint32_t runStart, runEnd;
};

void PhysicsWorld::CloseRun(NearPass& pass) {
    _runCount = pass.runEnd;
    if (pass.runEnd != pass.runStart) {
        Event run{pass.runStart, pass.runEnd, ContactDispatch::Kind::Stay, false, false, true};
        run.core = pass.core;
        Queue(run);
    }
    pass.runStart = pass.runEnd;
}

void PhysicsWorld::NearCandidate(NearPass& pass, uint32_t i, const ContactGeometry& g) {
    NearList& near = pass.near;
    NearHit& h = near.hits[i];
    if (h.object->transform().worldVersion() != h.seen) {
        _recheck.push_back(near.ids[i]);
        return;
    }
    if (pass.filter && !(pass.meets & LayerMask::Bit(h.object->layer()))) return;
    const bool quiet = h.object->componentCount() == 1;
    const bool trigger = pass.trigger || (h.flags & kRunTrigger);
    uint32_t c;
    if (_proxies[near.ids[i]].contactHead == kNone) {
        // Touching nothing yet, the bulk: its contact begins, and the enter joins the run in its place.
        c = NewContact(pass.body, near.ids[i], g, trigger);
        RunEntry& e = _runs[pass.runEnd++];
        e.collider = h.collider;
        e.object = h.object;
        e.contact = c | kRunEnter | (quiet ? kRunQuiet : 0) | (trigger ? kRunTrigger : 0);
    } else {
        CloseRun(pass);
        c = Touch(pass.body, near.ids[i], g, trigger, quiet);
    }
    ContactRecord& r = _contacts[c];
    if (r.proxy[0] == pass.body) {
        h.flags = (h.flags & ~kRunQuiet) | (quiet ? kRunQuiet : 0);
        near.contact[i] = c;
        ++near.owned;
        h.serial = r.serial;
        SetFound(r.live, kOwned);
    }
}

void PhysicsWorld::NearEntry(NearPass& pass, uint32_t found) {
    NearList& near = pass.near;
    const uint32_t i = found & ~(1u << 31);
    const uint32_t c = near.contact[i];
    if (!(found >> 31)) {
        // A stay the checks turned down: moved untold (looked at again after the search, where it
        // is now) or no longer met.
        ReleaseOne(near, i, pass.last, 0);
        if (near.hits[i].object->transform().worldVersion() != near.hits[i].seen) _recheck.push_back(near.ids[i]);
        return;
    }
    if (near.r[i] >= 0) {
        if (c == kNone) {
            // Touching, and not the list's yet.
            const glm::vec3 onA = pass.shape.a + pass.axis * near.t[i];
            ContactGeometry g;
            SphereGeometry(g, onA, pass.shape.radius, glm::vec4(near.x[i], near.y[i], near.z[i], near.r[i]));
            NearCandidate(pass, i, g);
            return;
        }
        // The list's contact touches no more: the end of the search ends it.
        ReleaseOne(near, i, pass.last, 0);
        return;
    }
    // No sphere: its own test every step, and a stay of its own with its whole geometry.
    const Proxy& q = _proxies[near.ids[i]];
    ContactGeometry g;
    const bool overlaps = q.bounds.Intersects(pass.bounds) && ShapesOverlap(pass.shape, q.shape, &g);
    if (c == kNone) {
        if (overlaps) NearCandidate(pass, i, g);
        return;
    }
    const NearHit& h = near.hits[i];
    if (overlaps && h.object->transform().worldVersion() == h.seen &&
        (!pass.filter || (pass.meets & LayerMask::Bit(h.object->layer())))) {
        // In the run with the spheres' stays, marked as taking its geometry whole.
        _contacts[c].geometry = g;
        RunEntry& e = _runs[pass.runEnd++];
        e.collider = h.collider;
        e.object = h.object;
        e.contact = c | h.flags | kRunWhole | (pass.trigger ? kRunTrigger : 0);
        return;
    }
    ReleaseOne(near, i, pass.last, 0);
    if (h.object->transform().worldVersion() != h.seen) _recheck.push_back(near.ids[i]);
}

// A round body tests the statics of its near list instead of the grid. Why that misses nothing: the
// list holds every static within its margin of the list's core (the body's at the build, stretched
// ahead when it was on its way) widened by the body's radius then. A point of the body's segment
// is a blend of its end points, and the distance from a segment is convex, so no point of it lies
// further from the list's core than the further end point; while that plus the radius's growth
// stays under the margin, whatever overlaps the body now lies within the list's reach, and is on
// the list. A static filed or re-filed where the list's region lies voids the list, one taken out
// is struck off it; changes far away cost it nothing.
void PhysicsWorld::GatherNear(uint32_t body) {
    const Proxy& x = _proxies[body];
    NearList& near = _near[x.bodySlot];
    const WorldShape& shape = x.shape;
    // How far the body's end points are from the list's core: the distance from a segment is
    // convex, so no point of the body's core is further, and the body lies within the list's reach
    // while that and the radius's growth stay under the list's margin.
    const glm::vec3 core = near.pb - near.pa;
    const float coreLength2 = glm::dot(core, core);
    const auto off = [&](const glm::vec3& p) {
        const float t = coreLength2 > 1e-12f ? std::clamp(glm::dot(p - near.pa, core) / coreLength2, 0.0f, 1.0f) : 0.0f;
        return glm::length(near.pa + core * t - p);
    };
    const float moved = std::max(off(shape.a), off(shape.b)) + std::max(0.0f, shape.radius - near.radius);
    // The lists' contacts are of one kind, the body's trigger flag with each static's.
    if (!near.valid || !(moved < near.margin - kNearSlack) || near.trigger != x.trigger) BuildNear(near, body);

    const Bounds bounds = x.bounds;
    const bool trigger = x.trigger;
    const uint32_t meets = _layers.CollisionBits(x.collider->gameObject().layer());
    const bool filter = meets != ~0u;
    const glm::vec3 axis = shape.b - shape.a;
    const float length2 = glm::dot(axis, axis);
    const float inverse = length2 > 1e-12f ? 1.0f / length2 : 0.0f;
    const uint32_t stamp = _stamp;
    // The core its contacts had when last found, for those that end now; then this search's.
    const RoundCore last = near.searched ? near.core : RoundCore{shape.a, axis, inverse, shape.radius};
    near.core = RoundCore{shape.a, axis, inverse, shape.radius};
    near.stamp = stamp;
    near.searched = true;
    near.lastA = shape.a;
    near.lastB = shape.b;
    if (_coreCount == _cores.size()) _cores.resize(std::max<size_t>(4, _cores.size() * 2));
    const uint32_t coreIndex = _coreCount++;
    _cores[coreIndex] = near.core;

    // Stays join a run, delivered as one event: the run is closed before anything else is queued,
    // so delivery keeps the order of the finds. The run's end is kept here while the stays are
    // written, and handed to the rarer paths, which are calls of their own so that the common one
    // keeps what it needs in registers.
    NearPass pass{near,  body,   shape, axis,      inverse,   bounds,   trigger,
                  meets, filter, last,  coreIndex, _runCount, _runCount};
    // Room for a stay of every entry, so a stay joins its run without a check.
    if (const size_t most = size_t{_runCount} + near.count; _runs.size() < most)
        _runs.resize(std::max<size_t>(64, 2 * most));

    // First the lanes alone, over the whole list: which entries touch (spheres), which of the
    // list's contacts touch no more, which need their own test (others), and each sphere's t along
    // the core. Every group is tested, every step, without a branch: leaving the groups that could
    // not have changed untested (by how far each entry was from changing when last tested, against
    // the body's travel since) took longer than testing them, for the branch on it, which no
    // predictor learns while the body moves.
    const uint32_t count = near.count;
    // The widest lanes write sixteen entries at a time.
    if (near.found.size() < size_t{count} + 16) near.found.resize(size_t{count} + 16);
    const uint32_t* contacts = near.contact.data();
    const detail::LaneQuery query{shape.a.x, shape.a.y, shape.a.z, axis.x, axis.y, axis.z, inverse, shape.radius};
    const detail::LaneArrays arrays{near.x.data(), near.y.data(), near.z.data(),    near.r.data(),
                                    contacts,      near.t.data(), near.found.data()};
    uint32_t* touching = near.found.data();
    const uint32_t found = detail::NearLanes(query, arrays, count);
    // A sphere the list's contact touches still, the bulk of a sweep, costs its checks and its place
    // in the run: its geometry waits for a hook to ask.
    NearHit* const hits = near.hits.data();
    RunEntry* const runs = _runs.data();
    if (const uint64_t added = _world->componentsAdded(); added != near.added) {
        near.added = added;
        for (uint32_t i = 0; i < count; ++i)
            if (contacts[i] != kNone)
                hits[i].flags = (hits[i].flags & ~kRunQuiet) | (hits[i].object->componentCount() == 1 ? kRunQuiet : 0);
    }
    // A stay's static is compared with the version it was filed at, unless no filed static has
    // moved since the list's last search compared them: then none can differ. The stays of a
    // list whose body filters no layer and whose statics are still, the bulk, are only copied
    // into the run, by a loop of their own.
    const uint64_t moves = _world->watchedMoves();
    const bool compare = moves != near.moves;
    near.moves = moves;
    RunEntry* run = runs + pass.runEnd;
    const auto walk = [&](auto checked) PHYSICS_INLINE {
        for (uint32_t j = 0; j < found; ++j) {
            const uint32_t entry = touching[j];
            // Unflagged: a sphere the list's contact touches still.
            if (!(entry >> 31)) {
                const NearHit& h = hits[entry];
                if (!decltype(checked)::value || ((!compare || h.object->transform().worldVersion() == h.seen) &&
                                                  (!filter || (meets & LayerMask::Bit(h.object->layer())))))
                    [[likely]] {
                    run->collider = h.collider;
                    run->object = h.object;
                    run->contact = contacts[entry] | h.flags;  // the pair's trigger flag among them
                    ++run;
                    continue;
                }
            }
            pass.runEnd = static_cast<uint32_t>(run - runs);
            NearEntry(pass, entry);
            run = runs + pass.runEnd;
        }
    };
    if (compare || filter)
        walk(std::true_type{});
    else
        walk(std::false_type{});
    const uint32_t runEnd = static_cast<uint32_t>(run - runs);
    pass.runEnd = runEnd;
    CloseRun(pass);

    RecheckMoved(body, shape, bounds, trigger, meets);
}

void PhysicsWorld::ReleaseOne(NearList& near, uint32_t i, const RoundCore& core, uint32_t stamp) {
    const uint32_t c = near.contact[i];
    near.contact[i] = kNone;
    --near.owned;
    ContactRecord& r = _contacts[c];
    if (r.live == kNone || r.serial != near.hits[i].serial) return;
    SetFound(r.live, stamp);
    if (stamp != _stamp) _ending.push_back(c);
    // A sphere's body side follows from the core; any other's was written whole by its last find.
    if (near.r[i] >= 0) r.geometry = core.Against(r.geometry);
}

void PhysicsWorld::ReleaseNear(NearList& near) {
    // The field's moves ahead void the list often, while it holds few contacts: four looked at a time.
    using I4 = detail::GridI4;
    const I4 none = I4{1, 1, 1, 1} * static_cast<int32_t>(kNone);
    if (near.valid)
        for (uint32_t base = 0; near.owned && base < near.count; base += 4) {
            I4 four;
            std::memcpy(&four, near.contact.data() + base, sizeof four);
            for (uint32_t m = detail::LaneBits(four != none); m; m &= m - 1)
                ReleaseOne(near, base + static_cast<uint32_t>(__builtin_ctz(m)), near.core, near.stamp);
        }
    near.valid = false;
}

void PhysicsWorld::BuildNear(NearList& near, uint32_t bodyId) {
    const Proxy& body = _proxies[bodyId];
    const WorldShape& shape = body.shape;
    // The old list's contacts are let go, and taken up again by the new one where they are on it;
    // those that are not cannot touch the body, are found at the old list's last search, and end
    // after this one. One taken up again keeps its quiet flag while no component was added since
    // the old list read it.
    _released.clear();
    const uint32_t build = ++_builds;
    const bool flagsHold = near.valid && near.added == _world->componentsAdded();
    if (near.valid) {
        // Four looked at a time, as ReleaseNear does: a list owns about half its entries.
        using I4 = detail::GridI4;
        const I4 none = I4{1, 1, 1, 1} * static_cast<int32_t>(kNone);
        const uint32_t* contacts = near.contact.data();
        for (uint32_t base = 0, left = near.owned; left && base < near.count; base += 4) {
            I4 four;
            std::memcpy(&four, contacts + base, sizeof four);
            for (uint32_t m = detail::LaneBits(four != none); m; m &= m - 1) {
                const uint32_t i = base + static_cast<uint32_t>(__builtin_ctz(m));
                const uint32_t c = contacts[i];
                --left;
                ContactRecord& r = _contacts[c];
                if (r.live == kNone || r.serial != near.hits[i].serial) continue;
                r.carried = build;
                r.carriedFlags = near.hits[i].flags;
                // Bit 31 on any other than a sphere: its geometry was written whole by its last find.
                _released.push_back(c | (near.r[i] < 0 ? 1u << 31 : 0u));
            }
        }
    }
    // The list's core: the body's, stretched ahead when the body is on its way (last step's
    // travel of its middle, from the last search's end points).
    glm::vec3 pa = shape.a, pb = shape.b;
    float margin = kNearMargin;
    if (near.searched) {
        const glm::vec3 way = (shape.a + shape.b - near.lastA - near.lastB) * 0.5f;
        const float pace = glm::length(way);
        const float ahead = std::min(kAheadMost, pace * kAheadSteps);
        if (ahead + kAheadMargin > kNearMargin && std::isfinite(ahead)) {
            const glm::vec3 heading = way / pace;
            const glm::vec3 axis = shape.b - shape.a;
            const float length = glm::length(axis);
            const float along = length > 1e-6f ? glm::dot(axis, heading) / length : 1.0f;
            if (length <= 1e-6f) {
                pb = pa + heading * ahead;
                margin = kAheadMargin;
            } else if (along >= kAheadAlign) {
                pb = shape.b + axis * (ahead / length);
                margin = kAheadMargin;
            } else if (along <= -kAheadAlign) {
                pa = shape.a - axis * (ahead / length);
                margin = kAheadMargin;
            }
        }
    }
    near.valid = true;
    near.owned = 0;
    near.added = _world->componentsAdded();
    near.pa = pa;
    near.pb = pb;
    near.margin = margin;
    near.radius = shape.radius;
    near.trigger = body.trigger;
    near.lastA = shape.a;
    near.lastB = shape.b;
    const float reach = shape.radius + margin;
    near.region = Bounds{glm::min(pa, pb) - glm::vec3(reach), glm::max(pa, pb) + glm::vec3(reach)};
    const WorldShape wide = pa == pb ? WorldShape::Sphere(pa, reach) : WorldShape::Capsule(pa, pb, reach);
    // The arrays are kept at their size and written in place; they double when a list outgrows
    // them, with room left for the padding.
    const auto room = [&near](size_t needed) {
        if (needed <= near.ids.size()) return;
        const size_t size = std::max<size_t>(64, needed * 2);
        for (auto* lane : {&near.x, &near.y, &near.z, &near.r, &near.t}) lane->resize(size, -1.0f);
        near.ids.resize(size);
        near.contact.resize(size, kNone);
        near.hits.resize(size);
        near.found.resize(size);
    };
    room(4);
    const glm::vec3 axis = pb - pa;
    const float length2 = glm::dot(axis, axis);
    const Grid::RoundProbe probe{pa, axis, length2 > 1e-12f ? 1.0f / length2 : 0.0f, wide.radius};
    // First the entries alone, from the grid's own arrays, in the grid's order (so contacts are
    // found in the order a query of the grid would give); what their proxies say after, in a loop
    // of its own. Asking for each proxy as the query met it took longer than waiting on it.
    uint32_t n = 0;
    const Proxy* const proxies = _proxies.data();
    _grid.QueryRound(near.region, probe, [&](const Grid::RoundHits& hits) PHYSICS_INLINE {
        // Room for the whole block at once (a mask holds 32), and for the padding.
        if (n + 32 + 4 > near.ids.size()) room(n + 32 + 4);
        float *x = near.x.data(), *y = near.y.data(), *z = near.z.data(), *r = near.r.data();
        uint32_t* ids = near.ids.data();
        uint32_t k = n;
        if (!hits.others) {
            for (uint32_t m = hits.spheres; m; m &= m - 1) {
                const uint32_t i = static_cast<uint32_t>(__builtin_ctz(m));
                x[k] = hits.x[i];
                y[k] = hits.y[i];
                z[k] = hits.z[i];
                r[k] = hits.r[i];
                ids[k++] = hits.ids[i];
            }
            n = k;
            return;
        }
        for (uint32_t m = hits.spheres | hits.others; m; m &= m - 1) {
            const uint32_t i = static_cast<uint32_t>(__builtin_ctz(m));
            if (hits.spheres >> i & 1) {
                x[k] = hits.x[i];
                y[k] = hits.y[i];
                z[k] = hits.z[i];
                r[k] = hits.r[i];
                ids[k++] = hits.ids[i];
            } else if (const uint32_t id = hits.entries[i].id; ShapesOverlap(wide, proxies[id].shape)) {
                x[k] = y[k] = z[k] = 0;
                r[k] = Grid::kNoSphere.w;
                ids[k++] = id;
            }
        }
        n = k;
    });
    // A static usually touches one body: its first contact is the one, if any. A sphere's becomes
    // the list's when the body is its first side and the kind still holds.
    const auto takeUp = [&](uint32_t k, const Proxy& q) {
        const uint32_t head = q.contactHead;
        const uint32_t id = near.ids[k];
        const uint32_t c = (head & 1) && _contacts[head >> 1].proxy[0] == bodyId ? head >> 1 : FindContact(bodyId, id);
        if (c == kNone) return;
        ContactRecord& record = _contacts[c];
        if (record.proxy[0] != bodyId || record.trigger != (body.trigger || q.trigger)) return;
        NearHit& h = near.hits[k];
        near.contact[k] = c;
        ++near.owned;
        h.serial = record.serial;
        if (record.carried == build && flagsHold)
            h.flags |= record.carriedFlags & kRunQuiet;
        else
            h.flags |= q.object->componentCount() == 1 ? kRunQuiet : 0;
        record.carried = 0;
        if (_found[record.live] != kOwned) SetFound(record.live, kOwned);
        const float r = near.r[k];
        if (r < 0) return;
        // The sphere's side as it is filed now.
        record.geometry.onB = glm::vec3(near.x[k], near.y[k], near.z[k]);
        record.geometry.radiusB = r;
        record.geometry.fallbackNormal = glm::vec3(0, 1, 0);
    };
    // Then what each needs of its proxy, and the contacts it takes up.
    const uint32_t* ids = near.ids.data();
    uint32_t* owned = near.contact.data();
    NearHit* hits = near.hits.data();
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t id = ids[k];
        const Proxy& q = proxies[id];
        NearHit& h = hits[k];
        h.object = q.object;
        h.collider = q.collider;
        h.seen = q.version;
        // Whether it is alone on its object matters only once it is the list's.
        h.flags = q.trigger || body.trigger ? kRunTrigger : 0;
        owned[k] = kNone;
        if (q.contactHead != kNone) takeUp(k, q);
    }
    near.count = n;
    // Whole lanes of four: the padding is a point far away, which no lane finds.
    for (uint32_t i = n; i < ((n + 3u) & ~3u); ++i) {
        near.x[i] = near.y[i] = near.z[i] = kFarAway;
        near.r[i] = 0;
        near.contact[i] = kNone;
    }
    // Those let go for good leave with the geometry they were last found with, and end after the
    // search unless found there.
    for (const uint32_t released : _released) {
        const uint32_t c = released & ~(1u << 31);
        ContactRecord& r = _contacts[c];
        if (r.carried != build) continue;  // taken up again
        r.carried = 0;
        SetFound(r.live, near.stamp);
        if (!(released >> 31)) r.geometry = near.core.Against(r.geometry);
        if (_found[r.live] != _stamp) _ending.push_back(c);
    }
}

void PhysicsWorld::StaticRemoved(uint32_t id, const Bounds& bounds) {
    for (NearList& near : _near) {
        if (!near.valid || !near.region.Intersects(bounds)) continue;
        // Four ids compared at a time: the field takes blades out in their hundreds while the
        // animal eats. A lane past the count (the padding's, left as it was) comes after the list's.
        using I4 = detail::GridI4;
        const I4 want = I4{1, 1, 1, 1} * static_cast<int32_t>(id);
        const uint32_t* ids = near.ids.data();
        uint32_t i = near.count;
        for (uint32_t base = 0; base < near.count; base += 4) {
            I4 four;
            std::memcpy(&four, ids + base, sizeof four);
            if (const uint32_t hit = detail::LaneBits(four == want)) {
                i = base + static_cast<uint32_t>(__builtin_ctz(hit));
                break;
            }
        }
        if (i >= near.count) continue;
        // Its contact leaves with the geometry of the last search.
        if (near.contact[i] != kNone) ReleaseOne(near, i, near.core, near.stamp);
        // Where no lane finds it; its place in the order changes nothing.
        near.x[i] = near.y[i] = near.z[i] = kFarAway;
        near.r[i] = 0;
        near.ids[i] = kNone;
    }
}

// ---------------------------------------------------------------- contact records

uint32_t PhysicsWorld::FindContact(uint32_t p, uint32_t q) const {
    const Proxy& a = _proxies[p];
    const Proxy& b = _proxies[q];
    const bool fromB = b.contactCount <= a.contactCount;
    const uint32_t want = fromB ? p : q;
    for (uint32_t edge = fromB ? b.contactHead : a.contactHead; edge != kNone;) {
        const ContactRecord& r = _contacts[edge >> 1];
        const uint32_t side = edge & 1;
        if (r.proxy[side ^ 1] == want) return edge >> 1;
        edge = r.next[side];
    }
    return kNone;
}

uint32_t PhysicsWorld::Touch(uint32_t moving, uint32_t other, const ContactGeometry& geometry, bool trigger,
                             bool quiet) {
    // A static usually touches one body: its first contact is the one, and without one it has none.
    const uint32_t head = _proxies[other].contactHead;
    uint32_t c = head == kNone                                          ? kNone
                 : _contacts[head >> 1].proxy[(head & 1) ^ 1] == moving ? head >> 1
                                                                        : FindContact(moving, other);
    if (c != kNone) {
        ContactRecord& r = _contacts[c];
        if (_found[r.live] == _stamp) return c;  // two moving colliders find each other once each
        SetFound(r.live, _stamp);
        r.geometry = r.proxy[0] == moving ? geometry : geometry.Swapped();
        if (r.trigger == trigger) {
            Queue({c, r.serial, ContactDispatch::Kind::Stay, trigger, quiet});
            return c;
        }
        // A solid pair turned trigger (or back): one ends, the other begins.
        EndContact(c, -1);
    }
    c = NewContact(moving, other, geometry, trigger);
    Queue({c, _contacts[c].serial, ContactDispatch::Kind::Enter, trigger, quiet});
    return c;
}

uint32_t PhysicsWorld::NewContact(uint32_t p, uint32_t q, const ContactGeometry& geometry, bool trigger) {
    uint32_t c;
    if (!_freeContacts.empty()) {
        c = _freeContacts.back();
        _freeContacts.pop_back();
    } else {
        c = static_cast<uint32_t>(_contacts.size());
        _contacts.emplace_back();
    }
    ContactRecord& r = _contacts[c];
    r.collider[0] = _proxies[p].collider;
    r.collider[1] = _proxies[q].collider;
    r.object[0] = _proxies[p].object;
    r.object[1] = _proxies[q].object;
    r.proxy[0] = p;
    r.proxy[1] = q;
    r.trigger = trigger;
    r.heard[0] = r.heard[1] = false;
    r.geometry = geometry;
    r.live = static_cast<uint32_t>(_live.size());
    _live.push_back(c);
    _found.push_back(_stamp);
    ++_foundNow;
    Link(c, 0);
    Link(c, 1);
    return c;
}

void PhysicsWorld::EndContact(uint32_t c, int leftSide) {
    ++_ended;
    // Every field written: the slots are kept, their Refs empty (Deliver resets any it set).
    if (_exitCount == _exits.size()) _exits.resize(std::max<size_t>(16, _exits.size() * 2));
    const uint32_t x = _exitCount++;
    ExitRecord& e = _exits[x];
    ContactRecord& r = _contacts[c];
    for (int s = 0; s < 2; ++s) {
        e.side[s] = r.collider[s];
        e.object[s] = r.object[s];
        e.proxy[s] = r.proxy[s];
        e.serial[s] = _proxies[r.proxy[s]].serial;
        // Only a side that heard the contact begin hears it end.
        e.hears[s] = s != leftSide && r.heard[s];
    }
    e.trigger = r.trigger;
    e.geometry = r.geometry;
    Queue({x, 0, ContactDispatch::Kind::Exit, r.trigger});

    Unlink(c, 0);
    Unlink(c, 1);
    const uint32_t last = _live.back();
    if (_found[r.live] == kOwned) --_ownedLive;
    if (_found[r.live] == _stamp) --_foundNow;
    _live[r.live] = last;
    _found[r.live] = _found.back();
    _contacts[last].live = r.live;
    _live.pop_back();
    _found.pop_back();
    r.live = kNone;
    r.collider[0] = r.collider[1] = nullptr;
    r.object[0] = r.object[1] = nullptr;
    ++r.serial;
    _freeContacts.push_back(c);
}

void PhysicsWorld::Link(uint32_t c, int side) {
    ContactRecord& r = _contacts[c];
    Proxy& x = _proxies[r.proxy[side]];
    const uint32_t edge = c << 1 | static_cast<uint32_t>(side);
    r.prev[side] = kNone;
    r.next[side] = x.contactHead;
    if (x.contactHead != kNone) _contacts[x.contactHead >> 1].prev[x.contactHead & 1] = edge;
    x.contactHead = edge;
    ++x.contactCount;
}

void PhysicsWorld::Unlink(uint32_t c, int side) {
    ContactRecord& r = _contacts[c];
    Proxy& x = _proxies[r.proxy[side]];
    const uint32_t prev = r.prev[side], next = r.next[side];
    if (prev != kNone)
        _contacts[prev >> 1].next[prev & 1] = next;
    else
        x.contactHead = next;
    if (next != kNone) _contacts[next >> 1].prev[next & 1] = prev;
    r.prev[side] = r.next[side] = kNone;
    --x.contactCount;
}

// ---------------------------------------------------------------- delivery

bool PhysicsWorld::ListenersCached(const GameObject& object) const {
    return &object == _listening && object.componentCount() == _listeningCount &&
           _world->componentsAdded() == _listeningAdded;
}

// The same body for most deliveries: its listeners are looked up again only when its components
// may have changed (one added anywhere, or one fewer on it).
template <class Valid>
inline void PhysicsWorld::DeliverToBody(const ContactRecord& r, ContactDispatch::Kind kind, bool trigger,
                                        const Valid& open, const RoundCore* core) {
    GameObject& object = *r.object[0];
    if (object.componentCount() <= 1) return;
    if (!ListenersCached(object)) {
        ContactDispatch::Listeners(object, _listeners);
        _listening = &object;
        _listeningCount = object.componentCount();
        _listeningAdded = _world->componentsAdded();
    }
    const size_t n = _listeners.size();
    if (n == 0) return;
    const Contact contact(r.collider[1], r.object[1], r.collider[0], r.geometry, false, core);
    if (n == 1)
        ContactDispatch::ToOne(*_listeners[0], kind, trigger, contact);
    else
        ContactDispatch::ToList(_listeners.data(), n, kind, trigger, contact, open);
}

void PhysicsWorld::DeliverOpen(const Event& event) {
    // An open contact means both colliders are simulated, hence alive: a collider leaves in
    // OnDisable, which the engine runs before any destruction, and leaving ends its contacts.
    const auto open = [this, &event] { return _contacts[event.index].serial == event.serial; };
    const bool enter = event.kind == ContactDispatch::Kind::Enter;
    if (!open()) return;
    {
        ContactRecord& r = _contacts[event.index];
        if (enter) r.heard[0] = true;
        DeliverToBody(r, event.kind, event.trigger, open);
    }
    if (!open()) return;
    ContactRecord& r = _contacts[event.index];
    if (enter) r.heard[1] = true;
    // A blade found alone with its collider, and nothing added anywhere since: nobody listens.
    if (event.quiet && _world->componentsAdded() == _addedAtSearch) return;
    GameObject& object = *r.object[1];
    // The receiving collider alone on its object: nobody listens.
    if (object.componentCount() == 1) return;
    const Contact contact(r.collider[0], r.object[0], r.collider[1], r.geometry, true);
    ContactDispatch::ToObject(object, event.kind, event.trigger, contact, open, _proxies[r.proxy[1]].body);
}

void PhysicsWorld::DeliverRunEntry(uint32_t entry, bool bodyHeard, const RoundCore* core) {
    if (entry & (kRunWhole | kRunEnter)) core = nullptr;
    const uint32_t c = entry & kRunContact;
    const bool trigger = entry & kRunTrigger;
    const bool enter = entry & kRunEnter;
    const ContactDispatch::Kind kind = enter ? ContactDispatch::Kind::Enter : ContactDispatch::Kind::Stay;
    const auto open = [this, c] { return _contacts[c].live != kNone; };
    if (!open()) return;
    if (!bodyHeard) {
        if (enter) _contacts[c].heard[0] = true;
        DeliverToBody(_contacts[c], kind, trigger, open, core);
    }
    if (!open()) return;
    if (enter) _contacts[c].heard[1] = true;
    // A blade found alone with its collider, and nothing added anywhere since: nobody listens.
    if ((entry & kRunQuiet) && _world->componentsAdded() == _addedAtSearch) return;
    const ContactRecord& r = _contacts[c];
    GameObject& object = *r.object[1];
    if (object.componentCount() == 1) return;
    const Contact contact(r.collider[0], r.object[0], r.collider[1], r.geometry, true, core);
    ContactDispatch::ToObject(object, kind, trigger, contact, open, _proxies[r.proxy[1]].body);
}

void PhysicsWorld::DeliverRun(uint32_t from, uint32_t to, const RoundCore* core) {
    // A contact ends during delivery only by EndContact, which takes it off _live and counts it, and
    // no contact begins until the next search: an entry still live is the contact it was when found,
    // and the records stay where they are.
    ContactRecord* const records = _contacts.data();
    for (uint32_t k = from; k < to;) {
        // While nothing has changed since delivery began (no contact ended, no component added
        // anywhere) and the body's one listener lives, every entry is still open, that listener is
        // the body's only one, and a lone blade still has nobody to hear: the checks come down to
        // two counts and the listener's state, read after each call. A component leaves its
        // object's list only when the world frees what was destroyed: at the frame's end, or in a
        // scene load or a quit outside a frame, which add components or end the body's contacts,
        // counted first. One destroyed meanwhile is marked gone at once. After any change an
        // entry goes the careful way, which also looks the listeners up again.
        const uint64_t added = _world->componentsAdded();
        const ContactRecord& first = records[_runs[k].contact & kRunContact];
        // The body's object is compared before it is read: the run's contact being open, it lives.
        if (_ended != _endedAtDelivery || added != _addedAtSearch || _listeners.size() != 1 ||
            _listeningAdded != added || first.object[0] != _listening ||
            _listening->componentCount() != _listeningCount || !ContactDispatch::Live(*_listeners[0])) {
            DeliverRunEntry(_runs[k++].contact, false, core);
            continue;
        }
        Component& listener = *_listeners[0];
        // One contact for the rest of the run: a stay sets the other side and its geometry. What
        // the checks compare is read from the members after each call rather than held across it,
        // so the loop keeps what it needs in the registers a call leaves alone.
        Contact contact(nullptr, nullptr, first.collider[0], first.geometry, false, core);
        const RunEntry* e = _runs.data() + k;
        const RunEntry* const end = _runs.data() + to;
        for (; e != end; ++e) {
            contact.collider = e->collider;
            contact.gameObject = e->object;
            contact._geometry = &records[e->contact & kRunContact].geometry;
            // A sphere's collision stay, the bulk, tells the hook apart from the rest with one test.
            if (!(e->contact & (kRunTrigger | kRunWhole | kRunEnter))) [[likely]] {
                ContactDispatch::Call(listener, ContactDispatch::Kind::Stay, false, contact);
            } else {
                const bool enter = e->contact & kRunEnter;
                // The body's side heard the contact begin, before its hook runs (which may end it).
                if (enter) records[e->contact & kRunContact].heard[0] = true;
                contact._core = e->contact & (kRunWhole | kRunEnter) ? nullptr : core;
                ContactDispatch::Call(listener, enter ? ContactDispatch::Kind::Enter : ContactDispatch::Kind::Stay,
                                      (e->contact & kRunTrigger) != 0, contact);
                contact._core = core;
            }
            // The ended count first: the body gone ends this contact, and then its listener may be too. A
            // listener once made stays made.
            if (_ended != _endedAtDelivery || _world->componentsAdded() != _addedAtSearch ||
                ContactDispatch::Gone(listener)) {
                DeliverRunEntry(e->contact, true, core);
                ++e;
                break;
            }
            // The other side: an enter's is told it was heard even where nobody listens.
            if (!(e->contact & kRunQuiet) || (e->contact & kRunEnter)) DeliverRunEntry(e->contact, true, core);
        }
        k = static_cast<uint32_t>(e - _runs.data());
    }
}

void PhysicsWorld::Deliver() {
    _endedAtDelivery = _ended;
    // Hooks may end contacts as they run: their exits join the end of this list.
    for (size_t i = 0; i < _eventCount; ++i) {
        const Event event = _events[i];
        if (event.run)
            DeliverRun(event.index, event.serial, &_cores[event.core]);
        else if (event.kind == ContactDispatch::Kind::Exit)
            DeliverExit(event.index);
        else
            DeliverOpen(event);
    }
    _eventCount = 0;
    _runCount = 0;
    _coreCount = 0;
    if (_exitsHeld)
        for (uint32_t i = 0; i < _exitCount; ++i) _exits[i].left[0].Reset(), _exits[i].left[1].Reset();
    _exitCount = 0;
    _exitsHeld = false;
}

void PhysicsWorld::DeliverExit(uint32_t x) {
    for (int s = 0; s < 2; ++s) {
        const ExitRecord& e = _exits[x];
        if (!e.hears[s]) continue;
        // Still the same registration: a side that left since hears nothing more.
        const auto hears = [this, x, s] { return ExitSideHere(_exits[x], s); };
        if (!hears()) continue;
        Collider* self = e.side[s];
        GameObject& object = *e.object[s];
        // The receiving collider alone on its object (a blade): nobody listens.
        if (object.componentCount() == 1) continue;
        Collider* other = ExitSide(e, s ^ 1);
        // Held here: a hook ending another contact may move _exits.
        const ContactGeometry geometry = e.geometry;
        const Contact contact(other, other ? e.object[s ^ 1] : nullptr, self, geometry, s == 1);
        // The body whose listeners were looked up last (the ridden animal) is not asked again.
        if (ListenersCached(object))
            ContactDispatch::ToList(_listeners.data(), _listeners.size(), ContactDispatch::Kind::Exit, e.trigger,
                                    contact, hears);
        else
            ContactDispatch::ToObject(object, ContactDispatch::Kind::Exit, e.trigger, contact, hears);
    }
}

// ---------------------------------------------------------------- queries

bool PhysicsWorld::Accept(const Proxy& x, LayerMask mask, QueryTriggers triggers) const {
    if (x.trigger &&
        !(triggers == QueryTriggers::Collide || (triggers == QueryTriggers::UseGlobal && _settings.queriesHitTriggers)))
        return false;
    return mask.value == ~0u || mask.Contains(x.collider->gameObject().layer());
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                           LayerMask mask, QueryTriggers triggers) {
    const float length = glm::length(direction);
    if (!(length > 0) || !std::isfinite(length) || !(maxDistance >= 0) ||
        !std::isfinite(origin.x + origin.y + origin.z)) {
        log::Error("Raycast: no ray from ({}, {}, {}) along ({}, {}, {}) over {}", origin.x, origin.y, origin.z,
                   direction.x, direction.y, direction.z, maxDistance);
        return false;
    }
    Flush();
    const glm::vec3 d = direction / length;
    float best = maxDistance;
    uint32_t bestId = kNone;
    glm::vec3 bestNormal(0);
    const auto consider = [&](uint32_t id) {
        const Proxy& x = _proxies[id];
        float t;
        glm::vec3 n;
        if (!RaycastShape(x.shape, origin, d, best, t, n)) return;
        if (bestId != kNone && !(t < best)) return;
        if (!Accept(x, mask, triggers)) return;
        best = t;
        bestId = id;
        bestNormal = n;
    };

    // The grid, in pieces one column long along the ray, nearest first, so the first hit ends it.
    Bounds extent;
    if (_grid.Occupied(extent)) {
        float t0 = 0, t1 = best;
        for (int i = 0; i < 3 && t0 <= t1; ++i) {
            if (std::abs(d[i]) < 1e-12f) {
                if (origin[i] < extent.min[i] || origin[i] > extent.max[i]) t0 = kInfinity;
                continue;
            }
            float ta = (extent.min[i] - origin[i]) / d[i], tb = (extent.max[i] - origin[i]) / d[i];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
        }
        if (t0 <= t1) {
            if (++_queryMark == 0) {
                for (Proxy& x : _proxies) x.queryMark = 0;
                _queryMark = 1;
            }
            const float flat = std::sqrt(d.x * d.x + d.z * d.z);
            const float step = flat > 1e-6f ? _grid.cellSize() / flat : kInfinity;
            for (float a = t0;;) {
                float b = std::min({a + step, t1, best});
                if (!(b > a)) b = std::min(t1, best);  // far out, a column is below float precision
                const glm::vec3 p0 = origin + d * a, p1 = origin + d * b;
                const Bounds piece{glm::min(p0, p1), glm::max(p0, p1)};
                _grid.Query(piece, [&](const Grid::Entry& e) {
                    Proxy& x = _proxies[e.id];
                    if (x.queryMark == _queryMark) return;
                    x.queryMark = _queryMark;
                    consider(e.id);
                });
                if (b >= t1 || b >= best) break;
                a = b;
            }
        }
    }
    for (uint32_t id : _bodies) {
        RefreshBodyPose(id);
        consider(id);
    }
    if (bestId == kNone) return false;
    hit.distance = best;
    hit.point = origin + d * best;
    hit.normal = bestNormal;
    hit.collider = _proxies[bestId].collider;
    return true;
}

int PhysicsWorld::Overlap(const WorldShape& shape, std::vector<Collider*>& results, LayerMask mask,
                          QueryTriggers triggers) {
    results.clear();
    Flush();
    const Bounds area = shape.bounds();
    _grid.Query(area, [&](const Grid::Entry& e) {
        const Proxy& x = _proxies[e.id];
        if (ShapesOverlap(shape, x.shape) && Accept(x, mask, triggers)) results.push_back(x.collider);
    });
    for (uint32_t id : _bodies) {
        RefreshBodyPose(id);
        const Proxy& x = _proxies[id];
        if (x.bounds.Intersects(area) && ShapesOverlap(shape, x.shape) && Accept(x, mask, triggers))
            results.push_back(x.collider);
    }
    return static_cast<int>(results.size());
}

int PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& results, LayerMask mask,
                                QueryTriggers triggers) {
    return Overlap(WorldShape::Sphere(center, radius), results, mask, triggers);
}

int PhysicsWorld::OverlapCapsule(const glm::vec3& point0, const glm::vec3& point1, float radius,
                                 std::vector<Collider*>& results, LayerMask mask, QueryTriggers triggers) {
    return Overlap(WorldShape::Capsule(point0, point1, radius), results, mask, triggers);
}

int PhysicsWorld::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                             std::vector<Collider*>& results, LayerMask mask, QueryTriggers triggers) {
    return Overlap(WorldShape::Box(center, halfExtents, glm::mat3_cast(glm::normalize(rotation))), results, mask,
                   triggers);
}

}  // namespace engine
