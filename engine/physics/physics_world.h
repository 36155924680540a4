#pragma once
// PhysicsWorld: the colliders of one engine::World, their grid, their contacts and the queries over
// them. One per world, made on first use (PhysicsWorld::Of) and stepped in the world's fixed step.
// To start with other settings, emplace it before the first collider:
//   world.Emplace<engine::PhysicsWorld>(world, engine::PhysicsSettings{.cellSize = 2});
//
// Index: settings · telling the grid what moved · queries · the fixed step · counts · internals.
//
// Why statics are told and not watched. A transform has no change callback, and reading every
// static's worldVersion each step would be the scan of thousands of blades that the grid is there to
// avoid. So a static collider is re-read only when
//   1. its own setters change it (SetRadius, SetCenter, SetSize...), or it is enabled again;
//   2. the game says so after moving it: MarkMoved(transform) takes a whole subtree, so moving a row
//      of 200 blades and calling it once on the row re-files the 200, at a cost proportional to them
//      and nothing else;
//   3. a moving collider finds it touching: the worldVersion of every touching static is compared,
//      and one that moved away or was re-parented under the body is re-read on the spot instead of
//      reporting a contact where it no longer is. A near list's stays skip the comparison while no
//      filed static has moved since their last: a filed static's transform is watched
//      (Transform::Watch), so one counter of the world says whether any did.
// What 3 cannot see is a static moved into someone's reach without MarkMoved: it stays filed where
// it was until told. ReportUnmarkedMoves lists such colliders (a debug scan, not for every frame).
// Colliders that move with a KinematicBody need none of this: they are re-read every step.
//
// How a moving collider meets the statics. A round one (sphere, capsule) keeps a near list: the
// statics within a margin of its volume, found by one query of the grid and kept in flat arrays,
// so a step tests that short list, four at a time and all of it, instead of the grid.
// A collider on its way reaches ahead instead, along the way it went, with a narrower margin: most
// of what a margin all round holds lies beside and behind it. The list is built again when an end
// point of the collider's core has strayed from the list's core, or its radius grown, by the
// margin (of the points of the collider's core, an end point is the furthest from the list's, so
// nothing beyond the margin can reach it before),
// and when a static is filed, re-filed or turned trigger where the list's region lies (one
// disabled or destroyed there is struck off the list instead); changes elsewhere (the field's rows
// moved ahead) cost it nothing. A box collider queries the grid every step.
//
// A static's contact with a round body is its near list's while the static is on the list: the
// list finds its stays and its end itself (the sweep after the search passes it over). A sphere's
// stay writes nothing to the contact: its point and normal follow from the body's core as the
// search saw it (RoundCore), worked out when a hook asks, and written into the contact when the
// list lets it go (its end, a rebuild, a change near it). Any other shape is tested every step and
// its stay writes its whole geometry.
//
// How the finds are delivered. Exits, and the enters and stays of pairs of moving colliders, are
// one queued event each; a near list's stays found in a row, with the enters of statics that
// touched nothing before, are one event for the run, over an array of their contacts that only
// the search writes. A run calls the body's listener for each in turn and, while no contact has
// ended, no component was added and the listener lives (read after each call), needs no other
// check; after any change the rest of it is delivered one by one with every check of one event.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/contacts.h"
#include "engine/physics/grid.h"
#include "engine/physics/layers.h"
#include "engine/physics/raycast.h"

namespace engine {

class World;
class Transform;

struct PhysicsSettings {
    // The grid's column size in world units: about the spacing of the common small statics.
    float cellSize = 1.0f;
    // Whether queries that say QueryTriggers::UseGlobal see triggers.
    bool queriesHitTriggers = false;
};

class PhysicsWorld {
public:
    explicit PhysicsWorld(World& world, const PhysicsSettings& settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world's physics, made (and hooked into its fixed step) on first use.
    static PhysicsWorld& Of(World& world);

    World& world() const { return *_world; }

    // ---- settings
    LayerTable& layers() { return _layers; }
    const LayerTable& layers() const { return _layers; }
    const PhysicsSettings& settings() const { return _settings; }
    // Re-files every static.
    void SetCellSize(float cellSize);
    void SetQueriesHitTriggers(bool hit) { _settings.queriesHitTriggers = hit; }

    // ---- telling the grid what moved (see the top of this file)
    void MarkMoved(Collider& collider);
    // Every collider on `root` and below it.
    void MarkMoved(Transform& root);
    // Logs each static whose transform moved since it was last read and that nobody marked; returns
    // how many. Scans every static.
    int ReportUnmarkedMoves();

    // ---- queries; they see the statics as last told and the moving colliders where they are now
    // The nearest surface the ray enters within maxDistance. `direction` need not be unit length.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                 LayerMask mask = LayerMask::DefaultRaycastLayers(), QueryTriggers triggers = QueryTriggers::UseGlobal);
    // The colliders overlapping the volume, in no particular order. `results` is cleared first and
    // only grows past its capacity, so a kept vector makes no allocation. Returns the count.
    int OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& results,
                      LayerMask mask = LayerMask::All(), QueryTriggers triggers = QueryTriggers::UseGlobal);
    int OverlapCapsule(const glm::vec3& point0, const glm::vec3& point1, float radius, std::vector<Collider*>& results,
                       LayerMask mask = LayerMask::All(), QueryTriggers triggers = QueryTriggers::UseGlobal);
    int OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                   std::vector<Collider*>& results, LayerMask mask = LayerMask::All(),
                   QueryTriggers triggers = QueryTriggers::UseGlobal);
    int Overlap(const WorldShape& shape, std::vector<Collider*>& results, LayerMask mask = LayerMask::All(),
                QueryTriggers triggers = QueryTriggers::UseGlobal);

    // ---- the fixed step: re-read what moved, find the contacts, deliver them (contacts.h says
    // when and in which order). The world calls it after the components' OnFixedStep.
    void Step();

    // ---- counts
    int staticCount() const { return _grid.size(); }
    int movingCount() const { return static_cast<int>(_bodies.size()); }
    int contactCount() const { return static_cast<int>(_live.size()); }
    const Grid& grid() const { return _grid; }
    // True when the collider is filed in the grid (a simulated static).
    bool InGrid(const Collider& collider) const;

private:
    friend class Collider;
    friend class KinematicBody;
    static constexpr uint32_t kNone = ~0u;

    struct alignas(64) Proxy {
        // What the contact search reads for every candidate, in one cache line.
        Collider* collider = nullptr;  // null while the slot is free
        GameObject* object = nullptr;  // the collider's, read without a visit to the collider
        uint64_t version = 0;          // the transform's worldVersion when last read
        uint32_t contactHead = kNone;  // first edge of its contact list (contact << 1 | side)
        uint32_t contactCount = 0;
        bool trigger = false;
        bool moving = false;
        bool queued = false;  // waits in _moved
        bool shapeDirty = false;
        uint32_t serial = 0;  // which registration; beside the contact list an exit reads with it
        WorldShape shape;
        // The rest.
        Bounds bounds;
        GameObject* bodyObject = nullptr;  // the object whose KinematicBody it moves with
        const Component* body = nullptr;   // that KinematicBody: it has no contact hooks to call
        uint64_t chain = 0;                // its ancestors' fingerprint, to notice a re-parent
        uint32_t bodySlot = kNone;         // index in _bodies
        uint32_t bodiesSeen = kNone;       // _bodyChanges when last classified
        bool watched = false;              // its transform is watched (Transform::Watch): filed
        uint32_t queryMark = 0;
    };

    struct alignas(64) ContactRecord {
        // What the search reads and writes for a contact found again, in one cache line.
        ContactGeometry geometry;            // A is side 0
        uint32_t proxy[2] = {kNone, kNone};  // side 0 moves
        uint32_t live = kNone;               // its place in _live and _found; kNone once ended
        uint32_t serial = 0;                 // rises when the slot is freed; queued events compare it
        bool trigger = false;
        bool heard[2] = {false, false};  // the side's object was given the enter
        // The rest.
        Collider* collider[2] = {nullptr, nullptr};
        GameObject* object[2] = {nullptr, nullptr};  // their objects, for delivery
        uint32_t next[2] = {kNone, kNone};
        uint32_t prev[2] = {kNone, kNone};
        // The build whose old list let it go (_builds), until the new list takes it up, and the
        // flags its entry had there.
        uint32_t carried = 0;
        uint32_t carriedFlags = 0;
    };

    struct Event {
        uint32_t index;   // contact (enter, stay) or exit record; a run's first entry in _runs
        uint32_t serial;  // the contact's, for enter and stay; a run's end in _runs
        ContactDispatch::Kind kind;
        bool trigger;
        bool quiet = false;  // side 1 had its collider alone when found (see DeliverOpen)
        bool run = false;    // the stays a near list found in a row (see DeliverRun)
        uint32_t core = 0;   // a run's: its body's core in _cores
    };
    // An entry of _runs: a contact found again by a near list, with what its stay needs beside it,
    // so that a stay delivered while nothing has changed reads nothing else.
    static constexpr uint32_t kRunQuiet = 1u << 31;    // as Event::quiet
    static constexpr uint32_t kRunTrigger = 1u << 30;  // a trigger pair
    static constexpr uint32_t kRunWhole = 1u << 29;    // no sphere: its geometry is written whole
    static constexpr uint32_t kRunEnter = 1u << 28;    // the contact begins: an enter, its geometry whole
    static constexpr uint32_t kRunContact = kRunEnter - 1;
    struct RunEntry {
        Collider* collider;  // the static's, and its object
        GameObject* object;
        uint32_t contact;  // with kRunQuiet, kRunTrigger, kRunWhole and kRunEnter
    };

    // A round body's near list (see GatherNear): the statics within a margin of its volume as it
    // was at the last build, in the grid's order. The arrays keep their size between builds; the
    // first `count` entries are the list, padded to a whole lane of four with points no lane finds.
    struct NearHit {
        // What a hit reads beside the lanes, without a visit to its proxy.
        GameObject* object = nullptr;  // its transform's worldVersion is compared
        uint64_t seen = 0;             // the version when the static was filed
        Collider* collider = nullptr;
        uint32_t serial = 0;  // its contact's, when it has one
        // kRunTrigger for a trigger pair (the static is one, or the body was at the build); once
        // its contact is the list's, kRunQuiet while its collider is alone on its object (a
        // component added anywhere has it read again, one taken away can only make it so).
        uint32_t flags = 0;
    };
    // A static's contact with the body is the list's own while it is on the list: the list finds
    // its stays and its end, the end-of-search sweep passes it over (_found holds kOwned), and a
    // sphere's geometry keeps the sphere's side only, the body's side following from the core of
    // the search (see RoundCore) until the list lets it go (ReleaseNear and ReleaseOne write it).
    static constexpr uint32_t kOwned = kNone;
    struct NearList {
        std::vector<float> x, y, z, r;  // the sphere; r negative when the static is no sphere
        std::vector<uint32_t> ids;
        std::vector<uint32_t> contact;  // the list's own contact with the entry, or kNone
        std::vector<NearHit> hits;
        std::vector<float> t;         // a step's: each sphere's closest point along the core
        std::vector<uint32_t> found;  // a step's: the entries to look at (bit 31: test the shape, or an end)
        uint32_t count = 0;
        uint32_t owned = 0;  // entries whose contact is the list's
        // The list's core: the body's at the build, stretched ahead when it was on its way; the
        // list holds the statics within `margin` of the body's radius around it.
        glm::vec3 pa{0}, pb{0};
        float margin = 0;
        float radius = 0;              // the body's at the build
        Bounds region;                 // the bounds of that reach
        RoundCore core;                // the body's at the last search
        glm::vec3 lastA{0}, lastB{0};  // its segment's end points then: the way it went follows
        uint32_t stamp = 0;            // that search's
        bool searched = false;         // core holds one
        uint64_t added = 0;            // the world's componentsAdded() when the entries' quiet flags were read
        uint64_t moves = 0;            // the world's watchedMoves() when its stays' versions were last compared
        bool trigger = false;          // the body's at the build: the pairs' kind follows from it
        bool valid = false;
    };

    // A contact that ended, waiting for delivery. Its sides are known by their proxy and the
    // registration they had: while that holds, the collider is alive and the raw pointers are good,
    // so an exit reads neither collider. A side that leaves while its exit waits is held by a Ref
    // from then on (Unregister), which tells a collider only disabled from one destroyed.
    struct ExitRecord {
        Collider* side[2];
        GameObject* object[2];
        uint32_t proxy[2];
        uint32_t serial[2];     // registration each side had when the contact ended
        Ref<Collider> left[2];  // set when that side left since
        bool hears[2];
        bool trigger;
        ContactGeometry geometry;
    };

    // Registration (colliders and bodies call these)
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void ShapeChanged(Collider& collider);
    void TriggerChanged(Collider& collider);
    void BodyEnabled(KinematicBody& body);
    void BodyDisabled(KinematicBody& body);
    bool IsMoving(const Collider& collider) const { return _proxies[collider._proxy].moving; }

    // Reading colliders
    void ReadPose(Proxy& x);
    GameObject* FindBodyObject(GameObject& object) const;
    uint64_t ChainOf(const Collider& collider) const;
    void Classify(uint32_t id);
    void RefreshStatic(uint32_t id);
    void Watch(Proxy& x, bool watch);
    void AddBody(uint32_t id);
    void RemoveBody(uint32_t id);
    void ReclassifySubtree(GameObject& root);
    void Flush();
    void RefreshBodyPose(uint32_t id);

    // Contacts
    void FindContacts();
    // Ends the `ending` contacts the search left unfound when _ending names them all, as the sweep
    // would; false (nothing done) otherwise.
    bool EndReleased(size_t ending);
    // Every write of _found goes here, keeping the counts the end of the search reads.
    void SetFound(uint32_t live, uint32_t value) {
        const uint32_t old = _found[live];
        if (old == kOwned) --_ownedLive;
        if (old == _stamp) --_foundNow;
        if (value == kOwned) ++_ownedLive;
        if (value == _stamp) ++_foundNow;
        _found[live] = value;
    }
    void Gather(uint32_t body);
    void GatherNear(uint32_t body);
    // The statics a search queued in _recheck (touching, moved untold): re-read and tested again.
    void RecheckMoved(uint32_t body, const WorldShape& shape, const Bounds& bounds, bool trigger, uint32_t meets);
    void BuildNear(NearList& near, uint32_t body);
    // One search of a near list, as its rarer paths need it (physics_world.cpp).
    struct NearPass;
    // What the search's common path leaves: an entry that begins, ends, moved untold, or is no sphere.
    void NearEntry(NearPass& pass, uint32_t found);
    // A candidate the list does not answer for yet: its own checks, then the contact found or begun.
    void NearCandidate(NearPass& pass, uint32_t i, const ContactGeometry& geometry);
    // The stays found since the last event become one event.
    void CloseRun(NearPass& pass);
    // The list lets its contacts go, as found by its last search (their body's side from its core),
    // and is void after. Called before a list is voided or a contact of it ends.
    void ReleaseNear(NearList& near);
    // Entry `i`'s contact, let go and marked found at `stamp` (0: not this step).
    void ReleaseOne(NearList& near, uint32_t i, const RoundCore& core, uint32_t stamp);
    // A static filed, re-filed or turned trigger, over `bounds` (before or after): the near lists
    // it may be on, or enter, are built again.
    void StaticChanged(const Bounds& bounds) {
        for (NearList& near : _near)
            if (near.valid && near.region.Intersects(bounds)) ReleaseNear(near);
    }
    // A static taken out of the grid (disabled, destroyed; a blade eaten): struck off the lists
    // that hold it, which stay as they are otherwise.
    void StaticRemoved(uint32_t id, const Bounds& bounds);
    // The contact it made or found again.
    uint32_t Touch(uint32_t moving, uint32_t other, const ContactGeometry& geometry, bool trigger, bool quiet = false);
    uint32_t FindContact(uint32_t p, uint32_t q) const;
    uint32_t NewContact(uint32_t p, uint32_t q, const ContactGeometry& geometry, bool trigger);
    void EndContact(uint32_t contact, int leftSide);
    void Link(uint32_t contact, int side);
    void Unlink(uint32_t contact, int side);
    // Without a call: the search queues an event for nearly every candidate it keeps.
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((always_inline))
#endif
    void
    Queue(const Event& event) {
        if (_eventCount == _events.size()) _events.resize(std::max<size_t>(64, _events.size() * 2));
        _events[_eventCount++] = event;
    }
    void Deliver();
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((always_inline))
#endif
    inline void
    DeliverOpen(const Event& event);
    void DeliverExit(uint32_t exit);
    // Whether side `s` of exit `x` is still the registration it was when the contact ended.
    bool ExitSideHere(const ExitRecord& e, int s) const {
        const Proxy& p = _proxies[e.proxy[s]];
        return p.collider && p.serial == e.serial[s];
    }
    // That side's collider, null once destroyed.
    Collider* ExitSide(const ExitRecord& e, int s) const { return ExitSideHere(e, s) ? e.side[s] : e.left[s].get(); }
    // The stays _runs[from, to) in order, each checked as DeliverOpen checks one.
    void DeliverRun(uint32_t from, uint32_t to, const RoundCore* core);
    // One of them, the careful way; the moving side's part left out when it was heard already.
    void DeliverRunEntry(uint32_t entry, bool bodyHeard, const RoundCore* core);
    // Whether _listeners are still `object`'s: it is the one last looked up, with as many components,
    // and none was added anywhere since.
    bool ListenersCached(const GameObject& object) const;
    // The moving side's hook for a contact: its listeners, looked up again only when they may have
    // changed, each hearing `kind` while `open()` holds.
    template <class Valid>
    void DeliverToBody(const ContactRecord& r, ContactDispatch::Kind kind, bool trigger, const Valid& open,
                       const RoundCore* core = nullptr);

    // Queries
    bool Accept(const Proxy& x, LayerMask mask, QueryTriggers triggers) const;

    World* _world;
    PhysicsSettings _settings;
    LayerTable _layers;
    Grid _grid;
    std::vector<Proxy> _proxies;
    std::vector<uint32_t> _freeProxies;
    std::vector<uint32_t> _bodies;          // moving proxies
    std::vector<NearList> _near;            // per entry of _bodies (kept as long; the rest unused)
    std::vector<uint32_t> _sweep;           // moving proxies by bounds.min.x, for body pairs
    std::vector<GameObject*> _bodyObjects;  // objects of enabled bodies, sorted, one entry per body
    uint32_t _bodyChanges = 0;              // rises when _bodyObjects changes
    std::vector<uint32_t> _moved;           // statics told to move
    std::vector<uint32_t> _recheck;         // touching statics whose transform changed
    std::vector<uint32_t> _reclassify;
    std::vector<ContactRecord> _contacts;
    std::vector<uint32_t> _freeContacts;
    std::vector<uint32_t> _live;    // open contacts
    std::vector<uint32_t> _found;   // per entry of _live: the last step that found it, read in one sweep
    uint32_t _ownedLive = 0;        // entries of _found that are kOwned
    uint32_t _foundNow = 0;         // and those that are this step's
    std::vector<uint32_t> _ending;  // contacts the lists let go unfound during this search
    std::vector<Event> _events;     // waiting for delivery: the first _eventCount
    size_t _eventCount = 0;
    // The stays found by near lists: contacts, in runs that events point to, the first _runCount.
    // Only the search writes it, so it holds still while hooks run.
    std::vector<RunEntry> _runs;
    uint32_t _runCount = 0;
    std::vector<RoundCore> _cores;  // the runs' bodies' cores, the first _coreCount
    uint32_t _coreCount = 0;
    std::vector<uint32_t> _released;  // a rebuild's: the contacts the old list let go
    std::vector<ExitRecord> _exits;   // the first _exitCount wait
    uint32_t _exitCount = 0;
    bool _exitsHeld = false;  // one of them holds a Ref
    // The listeners of the object last delivered to as a body, with its component count and the
    // world's componentsAdded() when they were looked up: while both hold, so does the list (a
    // component erased lowers the count, one added raises the world's count).
    GameObject* _listening = nullptr;
    size_t _listeningCount = 0;
    uint64_t _listeningAdded = 0;
    std::vector<Component*> _listeners;
    uint64_t _addedAtSearch = 0;    // the world's componentsAdded() when the search ended
    uint64_t _ended = 0;            // contacts ended, ever
    uint64_t _endedAtDelivery = 0;  // _ended when the delivery under way began
    uint32_t _stamp = 0;
    uint32_t _builds = 0;  // near lists built, ever
    uint32_t _serials = 0;
    uint32_t _queryMark = 0;
    bool _stepping = false;
};

}  // namespace engine
