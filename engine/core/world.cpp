/*
 * Owns the game objects it creates and takes their components through creation, frame hooks,
 * routines and destruction. A component goes from RunCreate to the _starting queue, and joins the
 * per-hook lists after its first frame. Step() runs one frame in fixed order: first frames, fixed
 * steps, updates, routines, late updates, then queued destroys. Destruction has two stages:
 * DestroyImmediate ends an object's life and parks its memory, and FreeGraves releases it once the
 * raw pointers in the lists are purged. Build() holds creation hooks back until a whole tree
 * stands.
 */
#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {
namespace {

// Bit i belongs to list i in AddToLists and to _listGen[i]; RunList derives its bit as 1 << index,
// so the three must stay in step.
constexpr uint8_t kFixedBit = 1, kUpdateBit = 2, kAfterBit = 4;

// Parent before children, siblings in order, inactive objects included. Callers only read or
// gather during the walk and run hooks afterwards, so a hook may re-parent objects without
// upsetting it.
template <class F>
void Walk(GameObject* o, const F& f) {
    f(o);
    Transform& t = o->transform();
    for (int i = 0; i < t.childCount(); ++i) Walk(&t.GetChild(i)->gameObject(), f);
}

}  // namespace

// ---------------------------------------------------------------- hook lists

void World::HookList::Merge() {
    if (incoming.empty()) return;
    // Equal orders fall back to attach order. The component pointer is not looked at, so entries
    // already nulled still sort correctly.
    auto less = [](const HookEntry& a, const HookEntry& b) {
        return a.order != b.order ? a.order < b.order : a.seq < b.seq;
    };
    std::sort(incoming.begin(), incoming.end(), less);
    scratch.resize(live.size() + incoming.size());
    // The live list is sorted already, so one linear merge is enough: live orders 0 and 5 with an
    // incoming 3 give 0, 3, 5. The swap that follows keeps both buffers for reuse.
    std::merge(live.begin(), live.end(), incoming.begin(), incoming.end(), scratch.begin(), less);
    live.swap(scratch);
    scratch.clear();
    incoming.clear();
}

void World::HookList::Compact() {
    if (!holes) return;
    std::erase_if(live, [](const HookEntry& e) { return e.c == nullptr; });
    holes = false;
}

namespace {

// The generation tells a current entry from an outdated one. A component put to sleep and woken
// again leaves its generation 1 entry in the list beside a new one of generation 2; by the bit
// alone both would run.
bool EntryValid(uint8_t listed, uint32_t gen, uint32_t entryGen, uint8_t bit) {
    return (listed & bit) && gen == entryGen;
}

}  // namespace

// ---------------------------------------------------------------- construction

World::World(uint64_t seed) : _random(seed), _active(std::make_unique<Scene>("Untitled")) { _active->_loaded = true; }

World::~World() {
    // Comes first, so quit and destroy hooks still find the phase hooks and services in place.
    Quit();
    for (auto& hooks : _phaseHooks) hooks.clear();
    while (!_services.empty()) _services.pop_back();
}

GameObject* World::CreateObject(std::string name, Transform* parent) {
    auto owned = std::make_unique<GameObject>(*this, nullptr, std::move(name));
    GameObject* o = owned.get();
    // Remembers the slot so that destruction can take the object out of the table without a
    // search.
    o->_worldIndex = _objects.size();
    _objects.push_back(std::move(owned));
    if (parent) {
        // Set before Attach, whose SyncActiveSlot reads it to decide whether the child joins the
        // parent's active list.
        o->_activeInHierarchy = parent->gameObject().activeInHierarchy();
        o->_transform.Attach(parent, -1);
    } else {
        AddRoot(_active.get(), o);
        o->_activeInHierarchy = true;
    }
    return o;
}

// A null scene means the active one, and a negative or too large index appends.
void World::AddRoot(Scene* scene, GameObject* o, int index) {
    if (!scene) scene = _active.get();
    o->_scene = scene;
    auto& roots = scene->_roots;
    if (index < 0 || index > static_cast<int>(roots.size())) index = static_cast<int>(roots.size());
    roots.insert(roots.begin() + index, o);
}

void World::RemoveRoot(GameObject* o) {
    if (Scene* s = o->_scene) {
        auto& roots = s->_roots;
        roots.erase(std::remove(roots.begin(), roots.end(), o), roots.end());
    }
    o->_scene = nullptr;
}

// Lends out a reusable scratch list per nesting depth, so a hook that starts another walk gets a
// different list from the one being run. Objects must end in reverse order of creation, as locals
// do, and _walkLists must keep its elements in place as it grows, since outer walks hold
// references into it.
struct World::WalkList {
    World& world;
    std::vector<Component*>& list;
    explicit WalkList(World& w)
        : world(w),
          list(w._walkDepth < w._walkLists.size() ? w._walkLists[w._walkDepth] : w._walkLists.emplace_back()) {
        ++world._walkDepth;
        list.clear();
    }
    ~WalkList() { --world._walkDepth; }
    WalkList(const WalkList&) = delete;
    WalkList& operator=(const WalkList&) = delete;
};

void World::OnComponentAttached(Component* c) {
    c->_sequence = ++_nextSequence;
    // Inside Build the component waits for the whole tree. On an inactive object nothing runs now;
    // ActivateTree picks it up later as not yet created.
    if (_holding > 0) {
        _heldBatch.push_back(c);
        return;
    }
    if (c->_gameObject->activeInHierarchy()) {
        WalkList batch(*this);
        batch.list.push_back(c);
        RunCreate(batch.list);
    }
}

GameObject* World::Build(const std::function<GameObject*()>& build) {
    ++_holding;
    GameObject* root = build();
    // Only the outermost Build runs the hooks, so a template that instantiates others still gets
    // one batch in execution order.
    if (--_holding == 0) {
        std::vector<Component*> batch;
        // Taken out first, because a hook may call Build again and fill _heldBatch anew.
        batch.swap(_heldBatch);
        RunCreate(batch);
    }
    return root;
}

void World::RegisterTemplate(std::string path, TemplateFactory factory) {
    _templates[std::move(path)] = std::move(factory);
}

bool World::HasTemplate(std::string_view path) const { return _templates.find(path) != _templates.end(); }

std::vector<std::string> World::TemplatesUnder(std::string_view folder) const {
    std::vector<std::string> out;
    for (auto& [path, f] : _templates)
        if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0) out.push_back(path);
    return out;
}

GameObject* World::Instantiate(std::string_view path, Transform* parent) {
    auto it = _templates.find(path);
    if (it == _templates.end()) {
        log::Error("Instantiate: no template at \"{}\"", path);
        return nullptr;
    }
    TemplateFactory& factory = it->second;
    return Build([&] { return factory(*this, parent); });
}

void World::RegisterScene(std::string name, SceneFactory factory) { _scenes[std::move(name)] = std::move(factory); }

void World::UnloadActiveScene() {
    // A copy, because each DestroyImmediate removes its object from the scene's own list.
    std::vector<GameObject*> roots = _active->_roots;
    for (GameObject* o : roots) DestroyImmediate(o);
    _active->_loaded = false;
}

bool World::LoadScene(std::string_view name) {
    // Looked up before anything is unloaded, so an unknown name leaves the current scene as it
    // was.
    auto it = _scenes.find(name);
    if (it == _scenes.end()) {
        log::Error("LoadScene: no scene named \"{}\"", name);
        return false;
    }
    UnloadActiveScene();
    // The old scene object is kept until FreeGraves, so pointers to it can still be read during
    // the rest of the frame.
    _oldScenes.push_back(std::move(_active));
    _active = std::make_unique<Scene>(std::string(name));
    SceneFactory& factory = it->second;
    Build([&]() -> GameObject* {
        factory(*this);
        return nullptr;
    });
    // Set after the build, so create hooks run by it still see isLoaded() as false.
    _active->_loaded = true;
    if (!_inFrame) FreeGraves();
    return true;
}

void World::DontDestroyOnLoad(GameObject* object) {
    // The whole tree moves: called on a child, this keeps its root and everything below it.
    GameObject* root = &object->transform().root()->gameObject();
    if (root->_scene == &_persistent) return;
    RemoveRoot(root);
    AddRoot(&_persistent, root);
}

GameObject* World::FindObjectByName(std::string_view name, bool includeInactive) {
    GameObject* found = nullptr;
    for (Scene* s : {_active.get(), &_persistent})
        for (GameObject* root : s->rootObjects()) {
            if (found) return found;
            Walk(root, [&](GameObject* o) {
                // Walk cannot stop early, so the test on found keeps the first match in walk
                // order. The active scene is searched before the persistent one.
                if (!found && o->name() == name && (includeInactive || o->activeInHierarchy())) found = o;
            });
        }
    return found;
}

// ---------------------------------------------------------------- lifecycle

void World::RunCreate(std::vector<Component*>& batch) {
    const auto earlier = [](Component* a, Component* b) { return a->ExecutionOrder() < b->ExecutionOrder(); };
    // Batches are mostly in order already; std::stable_sort would take a buffer from the heap each time.
    if (!std::is_sorted(batch.begin(), batch.end(), earlier)) {
        // An insertion sort that swaps only on strictly smaller order, so equal components keep
        // their place, as with stable_sort. Its cost grows with the square of the size, hence the
        // limit.
        if (batch.size() <= 256) {
            for (size_t i = 1; i < batch.size(); ++i)
                for (size_t j = i; j > 0 && earlier(batch[j], batch[j - 1]); --j) std::swap(batch[j], batch[j - 1]);
        } else {
            std::stable_sort(batch.begin(), batch.end(), earlier);
        }
    }
    for (Component* c : batch) {
        // Checked anew for each component, since an earlier hook in the batch may have destroyed
        // or deactivated it. One skipped for being inactive stays uncreated and is gathered again
        // by ActivateTree.
        if (c->_gone || !c->_gameObject->activeInHierarchy()) continue;
        if (!c->_created) {
            // Set before the call, so a hook that toggles its object does not get OnCreate a
            // second time.
            c->_created = true;
            c->OnCreate();
        }
        if (c->_enabled && !c->_gone && c->_gameObject->activeInHierarchy()) EnableComponent(c);
    }
}

void World::ActivateTree(GameObject* root) {
    // Moves made while the tree was inactive did not reach it, so it is marked before any hook can
    // read a world pose.
    root->transform().MarkActiveDirty();
    WalkList walk(*this);
    std::vector<Component*>& batch = walk.list;
    Walk(root, [&](GameObject* o) {
        if (!o->activeInHierarchy()) return;
        // Takes components never created and those enabled whose OnEnable has not run; ones
        // already running are left alone.
        for (auto& c : o->_components)
            if (!c->_gone && (!c->_created || (c->_enabled && !c->_enabledCalled))) batch.push_back(c.get());
    });
    if (_holding > 0) {
        _heldBatch.insert(_heldBatch.end(), batch.begin(), batch.end());
        return;
    }
    RunCreate(batch);
}

void World::DeactivateTree(GameObject* root) {
    WalkList walk(*this);
    std::vector<Component*>& batch = walk.list;
    Walk(root, [&](GameObject* o) {
        for (auto& c : o->_components) batch.push_back(c.get());
    });
    for (Component* c : batch) {
        // An earlier OnDisable may have activated the object again, in which case its components
        // keep running.
        if (c->_gone || c->_gameObject->activeInHierarchy()) continue;
        StopRoutinesOf(c);
        DisableComponent(c);
    }
}

void World::EnableComponent(Component* c) {
    if (c->_enabledCalled) return;
    c->_enabledCalled = true;
    c->OnEnable();
    // OnEnable may have disabled or destroyed its own component. The flag was set before the call,
    // so such a disable is seen and paired with OnDisable, and the component must not be queued
    // here.
    if (c->_gone || !c->_enabledCalled) return;
    if (!c->_started) {
        // Switching a component off and on before its first frame must not queue it twice.
        if (!c->_startQueued) {
            c->_startQueued = true;
            _starting.push_back(c);
        }
    } else {
        AddToLists(c);
    }
}

void World::DisableComponent(Component* c) {
    // OnDisable runs only to match an OnEnable. A component still waiting in _starting is filtered
    // out later by RunStarts.
    if (!c->_enabledCalled) return;
    c->_enabledCalled = false;
    RemoveFromLists(c);
    c->OnDisable();
}

void World::AddToLists(Component* c) {
    if (c->_hooksAsleep) return;
    HookList* lists[3] = {&_fixed, &_update, &_after};
    const uint8_t bits[3] = {kFixedBit, kUpdateBit, kAfterBit};
    const int order = c->ExecutionOrder();
    for (int i = 0; i < 3; ++i) {
        if (!(c->_frameHooks & bits[i]) || (c->_listed & bits[i])) continue;
        c->_listed |= bits[i];
        // Goes to incoming, not live, so a list being run does not change under its loop; the
        // component first runs at that list's next run. The raised generation outdates any older
        // entry.
        lists[i]->incoming.push_back({c, order, c->_sequence, ++c->_listGen[i]});
    }
}

// Only clears the bits. The entries stay until RunList meets them and finds them invalid, which
// makes removal cheap and possible in the middle of a run.
void World::RemoveFromLists(Component* c) {
    if (c->_listed & kFixedBit) _fixed.holes = true;
    if (c->_listed & kUpdateBit) _update.holes = true;
    if (c->_listed & kAfterBit) _after.holes = true;
    c->_listed = 0;
}

void World::SleepFrameHooks(Component* c) { RemoveFromLists(c); }

void World::WakeFrameHooks(Component* c) {
    // A component not yet started or not enabled is listed later by RunStarts or EnableComponent.
    // AddToLists still refuses while _hooksAsleep is set, so that must be cleared first.
    if (c->_started && c->_enabledCalled && !c->_gone) AddToLists(c);
}

void World::RunList(HookList& list, int index, void (Component::*hook)()) {
    const uint8_t bit = static_cast<uint8_t>(1u << index);
    list.Merge();
    for (size_t i = 0; i < list.live.size(); ++i) {
        HookEntry& e = list.live[i];
        Component* c = e.c;
        if (!c) continue;
        if (!EntryValid(c->_listed, c->_listGen[index], e.gen, bit)) {
            // Nulled, not erased, so the index of the running loop stays right; Compact closes the
            // gaps at the end.
            e.c = nullptr;
            list.holes = true;
            continue;
        }
        (c->*hook)();
        if (!(c->_frameHooks & bit)) {
            // The class does not override this hook: never call it again.
            c->_listed &= static_cast<uint8_t>(~bit);
            list.live[i].c = nullptr;
            list.holes = true;
        }
    }
    list.Compact();
}

void World::Destroy(GameObject* object) {
    if (!object || object->_destroyed) return;
    // Queued until Sweep. Queuing an object twice does no harm, as DestroyImmediate returns at
    // once for one already destroyed.
    _destroyObjects.push_back(Ref<GameObject>(object));
}

void World::Destroy(Component* component) {
    if (!component || component->_gone) return;
    _destroyComponents.push_back(Ref<Component>(component));
}

void World::DestroyImmediate(Component* c) {
    if (!c || c->_gone) return;
    DisableComponent(c);
    // OnDisable may have destroyed this same component, and then the inner call has done the rest.
    if (c->_gone) return;
    c->_gone = true;
    StopRoutinesOf(c);
    RemoveFromLists(c);
    // OnDestroy pairs with OnCreate: a component that was never active gets neither.
    if (c->_created) c->OnDestroy();
    c->EndLife();
    _deadComponents.push_back(c);
}

void World::DestroyImmediate(GameObject* o) {
    if (!o || o->_destroyed) return;
    std::vector<GameObject*> tree;
    Walk(o, [&](GameObject* g) { tree.push_back(g); });
    // The whole tree is flagged before any hook runs, so a hook that destroys one of its objects
    // returns without effect. Disabling everything before the first OnDestroy then lets OnDisable
    // hooks still find their neighbours.
    for (GameObject* g : tree) g->_destroyed = true;
    for (GameObject* g : tree)
        for (auto& c : g->_components) DisableComponent(c.get());
    for (GameObject* g : tree)
        for (auto& c : g->_components) {
            if (c->_gone) continue;
            c->_gone = true;
            StopRoutinesOf(c.get());
            RemoveFromLists(c.get());
            if (c->_created) c->OnDestroy();
        }
    // Only the top is cut loose; the objects below stay linked to each other until they are freed
    // together.
    o->_transform.Detach();
    for (GameObject* g : tree) {
        for (auto& c : g->_components) c->EndLife();
        g->EndLife();
        // Out of the world's table now; the memory goes when the frame ends.
        const size_t i = g->_worldIndex;
        std::unique_ptr<GameObject> owned = std::move(_objects[i]);
        // The last object fills the gap and gets its index: of five objects, removing slot 1 moves
        // the one from slot 4 there.
        if (i + 1 != _objects.size()) {
            _objects[i] = std::move(_objects.back());
            _objects[i]->_worldIndex = i;
        }
        _objects.pop_back();
        _graveObjects.push_back(std::move(owned));
    }
}

void World::Sweep() {
    // Destroy calls made by OnDestroy hooks during the sweep are swept too.
    while (!_destroyObjects.empty() || !_destroyComponents.empty()) {
        std::vector<Ref<Component>> comps;
        // Swapped out so that hooks can queue more destroys while this batch runs; the outer loop
        // then takes those.
        comps.swap(_destroyComponents);
        for (auto& c : comps) DestroyImmediate(c.get());
        std::vector<Ref<GameObject>> objs;
        objs.swap(_destroyObjects);
        for (auto& o : objs) DestroyImmediate(o.get());
    }
}

void World::FreeGraves() {
    if (_deadComponents.empty() && _graveObjects.empty() && _oldScenes.empty()) {
        CompactRoutines();
        return;
    }
    // Merged first, so dead components still waiting in incoming are purged too, before their
    // memory goes.
    _fixed.Merge();
    _update.Merge();
    _after.Merge();
    for (HookList* l : {&_fixed, &_update, &_after}) {
        for (auto& e : l->live)
            if (e.c && e.c->_gone) e.c = nullptr;
        l->holes = true;
        l->Compact();
    }
    std::erase_if(_starting, [](Component* c) { return c->_gone; });
    std::erase_if(_heldBatch, [](Component* c) { return c->_gone; });
    // Has to come before the memory is released, since it lowers the routine count on each host.
    CompactRoutines();
    for (Component* c : _deadComponents) {
        GameObject* o = c->_gameObject;
        if (o->_destroyed) continue;  // goes with its object
        auto& list = o->_components;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == c) {
                _graveComponents.push_back(std::move(list[i]));
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
    _deadComponents.clear();
    _graveComponents.clear();
    _graveObjects.clear();
    _oldScenes.clear();
}

// ---------------------------------------------------------------- routines

RoutineId World::StartRoutine(Component* host, Routine routine) {
    // The routine has not been released yet, so its destructor frees the frame on this path and
    // the caller gets an empty id.
    if (!host || host->_gone || !host->_gameObject->activeInHierarchy()) {
        log::Warning("StartRoutine: '{}' is inactive; the routine does not start",
                     host ? host->_gameObject->name() : std::string("?"));
        return {};
    }
    Routine::Handle h = routine.Release();
    if (!h) return {};
    const uint64_t id = ++_nextRoutineId;
    ++host->_routineCount;
    // Listed before the first resume, so that a body which destroys or deactivates its host has
    // its own slot marked stopped.
    _routines.push_back({id, h, host, 0, 0, false});
    const size_t index = _routines.size() - 1;
    h.resume();
    // Fetched by index after the resume, because the body may start other routines and make the
    // vector reallocate.
    RoutineSlot& slot = _routines[index];
    if (h.done()) {
        slot.stopped = true;
        _routinesHaveStopped = true;
    } else if (!slot.stopped) {
        Schedule(slot);
    }
    return {id};
}

// Reads what the awaiter left in the promise. Waits count from the present time: Seconds{0.5f} at
// game time 10 wakes at 10.5. The frame number keeps the routine from resuming again in the frame
// it suspended in.
void World::Schedule(RoutineSlot& slot) {
    auto& p = slot.handle.promise();
    slot.suspendedFrame = _time.frameCount();
    switch (p.wait) {
        case WaitKind::GameTime: slot.wakeAt = _time.time() + p.seconds; break;
        case WaitKind::RealTime: slot.wakeAt = _time.unscaledTime() + p.seconds; break;
        default: slot.wakeAt = 0; break;
    }
}

void World::StopRoutine(Component* host, RoutineId id) {
    if (!id) return;
    for (auto& s : _routines)
        if (s.id == id.value && s.host == host && !s.stopped) {
            // Only marked, since a routine may stop itself while running and its frame must not be
            // destroyed under it. CompactRoutines does that later.
            s.stopped = true;
            _routinesHaveStopped = true;
        }
}

void World::StopRoutinesOf(Component* host) {
    if (host->_routineCount == 0) return;
    for (auto& s : _routines)
        if (s.host == host && !s.stopped) {
            s.stopped = true;
            _routinesHaveStopped = true;
        }
}

void World::StepRoutines() {
    // Routines started during this pass have already run to their first co_await, so the count is
    // fixed beforehand and they wait for the next frame.
    const size_t count = _routines.size();
    const uint64_t frame = _time.frameCount();
    const double now = _time.time();
    const double real = _time.unscaledTime();
    for (size_t i = 0; i < count; ++i) {
        RoutineSlot& s = _routines[i];
        if (s.stopped || s.suspendedFrame >= frame) continue;
        const WaitKind wait = s.handle.promise().wait;
        // The small margin absorbs rounding in the summed times, which could otherwise delay a
        // wake-up by a frame. A frame wait is due at once here, having passed the frame test
        // above.
        const bool due = wait == WaitKind::GameTime   ? now + 1e-9 >= s.wakeAt
                         : wait == WaitKind::RealTime ? real + 1e-9 >= s.wakeAt
                                                      : true;
        if (!due) continue;
        Routine::Handle h = s.handle;
        h.resume();
        RoutineSlot& after = _routines[i];  // the vector may have grown
        if (h.done()) {
            after.stopped = true;
            _routinesHaveStopped = true;
        } else if (!after.stopped) {
            Schedule(after);
        }
    }
    CompactRoutines();
}

// The one place where frames are destroyed and slots erased, so indices into _routines hold while
// routines are being resumed.
void World::CompactRoutines() {
    if (!_routinesHaveStopped) return;
    for (auto& s : _routines)
        if (s.stopped) {
            s.handle.destroy();
            --s.host->_routineCount;
        }
    std::erase_if(_routines, [](const RoutineSlot& s) { return s.stopped; });
    _routinesHaveStopped = false;
}

// ---------------------------------------------------------------- the frame

void World::AddPhaseHook(Phase phase, std::function<void()> hook) {
    _phaseHooks[static_cast<int>(phase)].push_back(std::move(hook));
}

void World::RunPhase(Phase p) {
    auto& hooks = _phaseHooks[static_cast<int>(p)];
    for (size_t i = 0; i < hooks.size(); ++i) hooks[i]();
}

void World::RunStarts() {
    if (_starting.empty()) return;
    // Components enabled by these first frames queue for the next pass, in the list this one frees.
    std::vector<Component*>& batch = _startBatch;
    batch.swap(_starting);
    for (Component* c : batch) {
        // Cleared before the checks, so a component skipped here for being disabled can queue
        // again when it is next enabled.
        c->_startQueued = false;
        if (c->_gone || c->_started || !c->isActiveAndEnabled()) continue;
        c->_started = true;
        c->OnFirstFrame();
        // Listed only after its first frame. As this runs ahead of the fixed steps, the
        // component's frame hooks can run in the same frame.
        if (!c->_gone && c->isActiveAndEnabled()) AddToLists(c);
    }
    batch.clear();
}

void World::Step(float unscaledDt) {
    // While set, LoadScene and Quit leave freeing to the end of this frame, because lists with raw
    // pointers may be in use.
    _inFrame = true;
    _time.BeginFrame(unscaledDt);
    RunPhase(Phase::FrameStart);
    RunStarts();
    // Runs zero or more times: from an empty accumulator, 0.05 s of game time at a step of 0.02
    // gives two steps and carries 0.01 over.
    for (int steps = _time.TakeFixedSteps(); steps > 0; --steps) {
        RunList(_fixed, 0, &Component::OnFixedStep);
        RunPhase(Phase::FixedStep);
    }
    RunPhase(Phase::BeforeUpdate);
    RunList(_update, 1, &Component::OnUpdate);
    StepRoutines();
    RunPhase(Phase::Tweens);
    RunList(_after, 2, &Component::OnAfterUpdate);
    RunPhase(Phase::LateFrame);
    // Placed before Render, so its hooks no longer find objects queued for destruction earlier in
    // the frame. A Destroy made in Render or FrameEnd waits for the next frame's sweep.
    Sweep();
    RunPhase(Phase::Render);
    RunPhase(Phase::FrameEnd);
    FreeGraves();
    _inFrame = false;
}

void World::ForEachLiveComponent(const std::function<void(Component*)>& fn) {
    // Gathered as Refs, so components that an earlier call destroys are skipped. Inactive and
    // disabled components are called too.
    std::vector<Ref<Component>> all;
    for (Scene* s : {_active.get(), &_persistent})
        for (GameObject* root : s->rootObjects())
            Walk(root, [&](GameObject* o) {
                for (auto& c : o->_components)
                    if (!c->_gone) all.emplace_back(c.get());
            });
    for (auto& c : all)
        if (Component* live = c.get()) fn(live);
}

void World::SetPaused(bool paused) {
    if (_paused == paused || _quitting) return;
    // Records the state and tells the components. Step() does not read it, so time and hooks go on
    // unless something else acts.
    _paused = paused;
    ForEachLiveComponent([paused](Component* c) { c->OnPause(paused); });
}

void World::Quit() {
    if (_quitting) return;
    // OnQuit runs while both scenes are still whole; destruction starts only after the last of
    // these calls.
    ForEachLiveComponent([](Component* c) { c->OnQuit(); });
    _quitting = true;
    for (Scene* s : {_active.get(), &_persistent}) {
        std::vector<GameObject*> roots = s->_roots;
        for (GameObject* o : roots) DestroyImmediate(o);
    }
    // Takes in what the destroy hooks queued, since no later frame can be counted on to do it.
    Sweep();
    if (!_inFrame) FreeGraves();
}

}  // namespace engine
