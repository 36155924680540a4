#pragma once
// World: the objects, scenes, templates, time, random numbers and the per-frame loop, plus the
// engine services (input, physics, tweens, renderer...) that belong to it. A test builds as many
// worlds as it needs; nothing here is global.
//
// Index: objects and destruction · scenes and templates · searches · the frame · services.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace engine {

// Where an engine system plugs into the frame (see component.h for the order).
enum class Phase {
    FrameStart,    // before anything else: input settles the frame's events
    FixedStep,     // after the components' fixed step, once per step: physics and contacts
    BeforeUpdate,  // before OnUpdate: gesture dispatch
    Tweens,        // after routines
    LateFrame,     // after OnAfterUpdate, before destruction
    Render,        // after destruction
    FrameEnd,
    Count
};

class World {
public:
    using TemplateFactory = std::function<GameObject*(World&, Transform* parent)>;
    using SceneFactory = std::function<void(World&)>;

    explicit World(uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Time& time() { return _time; }
    Random& random() { return _random; }

    // ---- objects and destruction
    // A new object at the root of the active scene, or under `parent`.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Marks for destruction at the end of this frame's updates.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    // Runs OnDisable/OnDestroy now; the memory goes at the end of the frame, so a hook may
    // destroy the object it is running on.
    void DestroyImmediate(GameObject* object);
    void DestroyImmediate(Component* component);
    // Moves a root object (with its children) into the scene that survives scene loads.
    void DontDestroyOnLoad(GameObject* object);
    int objectCount() const { return static_cast<int>(_objects.size()); }

    // ---- scenes and templates
    void RegisterTemplate(std::string path, TemplateFactory factory);
    bool HasTemplate(std::string_view path) const;
    // Template paths under a folder ("Maps/"), sorted by name.
    std::vector<std::string> TemplatesUnder(std::string_view folder) const;
    // Builds a fresh hierarchy from the template; its components start together once it is
    // whole. An unknown path logs an error and gives nothing.
    GameObject* Instantiate(std::string_view path, Transform* parent = nullptr);
    // Builds `build`'s objects with their hooks held until all exist, then starts them together.
    GameObject* Build(const std::function<GameObject*()>& build);

    void RegisterScene(std::string name, SceneFactory factory);
    // Destroys the active scene's objects (not the kept ones) and builds the named scene.
    bool LoadScene(std::string_view name);
    void UnloadActiveScene();
    Scene& activeScene() { return *_active; }
    Scene& persistentScene() { return _persistent; }

    // ---- searches (inactive objects only when asked), active scene then kept objects
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) {
        for (Scene* s : {_active.get(), &_persistent})
            for (GameObject* root : s->rootObjects())
                if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) {
        for (Scene* s : {_active.get(), &_persistent})
            for (GameObject* root : s->rootObjects()) root->GetComponentsInChildren<T>(out, includeInactive);
    }
    GameObject* FindObjectByName(std::string_view name, bool includeInactive = false);

    // ---- the frame
    // One whole frame of `unscaledDt` seconds of real time, hooks in the documented order.
    void Step(float unscaledDt);
    // Pause hooks to every live component (focus lost / regained).
    void SetPaused(bool paused);
    bool paused() const { return _paused; }
    // Quit hooks to every live component, then everything is destroyed with isQuitting semantics.
    void Quit();
    bool quitting() const { return _quitting; }

    // Engine systems hook into the frame; hooks run in registration order within a phase.
    void AddPhaseHook(Phase phase, std::function<void()> hook);

    // ---- services: one instance per type, owned by the world, destroyed in reverse order
    template <class T, class... A>
    T& Emplace(A&&... args) {
        auto owned = std::make_shared<T>(std::forward<A>(args)...);
        T& ref = *owned;
        _services.push_back({TypeKey<T>(), owned});
        return ref;
    }
    // Registers a service owned elsewhere (must outlive the world's use of it).
    template <class T>
    void Provide(T* service) {
        _services.push_back({TypeKey<T>(), std::shared_ptr<void>(service, [](void*) {})});
    }
    template <class T>
    T* Get() const {
        for (auto it = _services.rbegin(); it != _services.rend(); ++it)
            if (it->key == TypeKey<T>()) return static_cast<T*>(it->ptr.get());
        return nullptr;
    }

    // Rises with every component added to any object: what was learnt of an object's components
    // holds while it stays the same.
    uint64_t componentsAdded() const { return _nextSequence; }
    // Rises with every change of a watched transform's version (Transform::Watch).
    uint64_t watchedMoves() const { return _watchedMoves; }

    // Counters for tests and benchmarks.
    int updateListSize() const { return static_cast<int>(_update.live.size() + _update.incoming.size()); }
    int afterUpdateListSize() const { return static_cast<int>(_after.live.size() + _after.incoming.size()); }
    int routineCount() const { return static_cast<int>(_routines.size()); }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    struct HookEntry {
        Component* c;
        int order;
        uint64_t seq;
        uint32_t gen;
    };
    // Components in (execution order, creation order); additions wait in `incoming` until the
    // next pass, removals leave holes that are compacted after it.
    struct HookList {
        std::vector<HookEntry> live;
        std::vector<HookEntry> incoming;
        std::vector<HookEntry> scratch;  // the merge's buffer, kept so a merge does not allocate
        bool holes = false;
        void Merge();
        void Compact();
    };
    struct RoutineSlot {
        uint64_t id;
        Routine::Handle handle;
        Component* host;
        uint64_t suspendedFrame;
        double wakeAt;
        bool stopped;
    };

    template <class T>
    static const void* TypeKey() {
        static const char key = 0;
        return &key;
    }

    void OnComponentAttached(Component* c);
    void ActivateTree(GameObject* root);
    void DeactivateTree(GameObject* root);
    void RunCreate(std::vector<Component*>& batch);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void AddToLists(Component* c);
    void RemoveFromLists(Component* c);
    void SleepFrameHooks(Component* c);
    void WakeFrameHooks(Component* c);
    void RunList(HookList& list, int index, void (Component::*hook)());
    void RunStarts();
    void Sweep();
    void FreeGraves();
    void StepRoutines();
    void Schedule(RoutineSlot& slot);
    void CompactRoutines();
    RoutineId StartRoutine(Component* host, Routine routine);
    void StopRoutine(Component* host, RoutineId id);
    void StopRoutinesOf(Component* host);
    void RemoveRoot(GameObject* o);
    void AddRoot(Scene* scene, GameObject* o, int index = -1);
    void RunPhase(Phase p);
    void ForEachLiveComponent(const std::function<void(Component*)>& fn);

    Time _time;
    Random _random;
    std::vector<std::unique_ptr<GameObject>> _objects;
    // Destroyed things keep their memory until the frame ends, so a hook may destroy its own object.
    std::vector<std::unique_ptr<GameObject>> _graveObjects;
    std::vector<std::unique_ptr<Component>> _graveComponents;
    std::vector<Component*> _deadComponents;
    std::vector<std::unique_ptr<Scene>> _oldScenes;
    std::vector<Ref<GameObject>> _destroyObjects;
    std::vector<Ref<Component>> _destroyComponents;
    std::vector<Component*> _starting;
    std::vector<Component*> _startBatch;  // kept, so a frame that starts components allocates nothing once warm
    std::vector<Component*> _heldBatch;
    // Lists for activation walks, kept so turning an object on or off allocates nothing once warm;
    // a hook that activates more during a walk takes the next one.
    std::deque<std::vector<Component*>> _walkLists;
    size_t _walkDepth = 0;
    struct WalkList;
    HookList _fixed, _update, _after;
    std::vector<RoutineSlot> _routines;
    bool _routinesHaveStopped = false;
    uint64_t _nextRoutineId = 0;
    uint64_t _nextSequence = 0;
    uint64_t _watchedMoves = 0;
    int _holding = 0;
    std::map<std::string, TemplateFactory, std::less<>> _templates;
    std::map<std::string, SceneFactory, std::less<>> _scenes;
    std::unique_ptr<Scene> _active;
    Scene _persistent{"DontDestroyOnLoad"};
    // A deque: a hook may add hooks while its phase runs without moving the one being called.
    std::deque<std::function<void()>> _phaseHooks[static_cast<int>(Phase::Count)];
    struct Service {
        const void* key;
        std::shared_ptr<void> ptr;
    };
    std::vector<Service> _services;
    bool _paused = false;
    bool _quitting = false;
    bool _inFrame = false;
};

}  // namespace engine
