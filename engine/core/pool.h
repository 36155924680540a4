#pragma once
// Pool: reusable objects of one kind (babies, decorations, bits, stars, effects), built from a
// template or a factory and handed out and back instead of being made and destroyed.
//
//   engine::PoolDef def;
//   def.templatePath = "Baby";
//   def.initialSize = 30;
//   def.growth = 30;
//   def.park = engine::PoolDef::Park::MoveAway;
//   _babies = engine::Pool(world(), def);
//   engine::GameObject* baby = _babies.Take();
//   ...
//   _babies.Give(baby);
//
// The rules:
// - A pool is a plain object, owned by whoever uses it (usually a component), in one world.
// - Slots are numbered in the order they are built and keep their number for the pool's life, so
//   a run with the same calls hands out the same slots.
// - Take hands out the slot given back last; when none waits, the lowest-numbered new one. With
//   nothing free the pool first grows by `growth` slots.
// - Parked objects are either inactive (Park::Deactivate; an object built parked runs its creation
//   hook when first taken) or active far away at `parkPosition` (Park::MoveAway). Take makes a
//   deactivated one active again; where it goes is the taker's business. Give parks the object and
//   puts it back under the pool's parent if the taker moved it elsewhere.
// - onTake runs after an object is unparked, onGive before it is parked.
// - An object the world destroyed is never handed out: its slot builds a fresh one when next taken.
//   A taken slot stays the taker's until given back, even if its object dies meanwhile; give it
//   back by number then.
// - Once the slots exist, Take and Give allocate nothing (what the objects' own hooks do aside).
// - Prebuild makes objects ahead of need, parked, as spares that are not slots yet: nothing a taker
//   sees changes (the slots, their numbers, the free list), but a later growth adopts the spares,
//   oldest first, instead of building, and allocates nothing while they last. An owner spreads the
//   cost of a growth over the frames before it by prebuilding a few at a time.
// - A definition that cannot work (no template and no factory, both, an unknown template, a
//   negative size, a growth below one) is reported in the log when the pool is made; such a pool
//   builds nothing and Take gives nullptr. A build that gives nothing is reported too.
// - When the pool goes, its parked objects are destroyed with it; taken ones are left to their takers.
#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace engine {

class World;

struct PoolDef {
    enum class Park {
        Deactivate,  // parked objects are inactive
        MoveAway,    // parked objects stay active, out of sight at parkPosition
    };

    // What a slot's object is built from: a template path, or a factory (exactly one of the two).
    std::string templatePath;
    std::function<GameObject*(World&, Transform* parent)> make;
    // Where objects are built, and where they go back when given; none: the active scene's root.
    Transform* parent = nullptr;
    int initialSize = 0;
    // Slots added when Take finds none free.
    int growth = 1;
    Park park = Park::Deactivate;
    // Far below anything the game shows.
    glm::vec3 parkPosition{0.0f, -1000000.0f, 0.0f};
    std::function<void(GameObject&)> onTake;
    std::function<void(GameObject&)> onGive;
    // Names the pool in log lines; none: the template path.
    std::string name;
};

class Pool {
public:
    struct Slot {
        Ref<GameObject> object;
        bool available = true;
    };

    // An empty pool that builds nothing (to be assigned a made one).
    Pool() = default;
    // Builds `def.initialSize` slots now, parked.
    Pool(World& world, PoolDef def);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    Pool(Pool&& other) noexcept;
    Pool& operator=(Pool&& other) noexcept;

    // A parked object, unparked; nullptr when the pool cannot build one.
    GameObject* Take();
    // The same, as its slot number; -1 when the pool cannot build one.
    int TakeSlot();
    // Takes slot `index` itself, for an owner with a rule of its own for which one goes next; -1
    // (and nothing taken) when that slot is not free or cannot be built.
    int TakeSlot(int index);
    // Parks an object this pool handed out. Anything else is reported and left alone.
    void Give(GameObject* object);
    void Give(int slot);
    // Grows to at least `count` slots now, so later takes build nothing.
    void Reserve(int count);
    // Builds `count` spares now (see above); how many were built.
    int Prebuild(int count);

    // Whether the definition was sound.
    bool valid() const { return _world != nullptr; }
    int size() const { return static_cast<int>(_slots.size()); }
    int availableCount() const { return static_cast<int>(_free.size()); }
    // Objects built ahead and waiting for a growth.
    int spareCount() const { return static_cast<int>(_spares.size()); }
    // 0 <= index < size().
    const Slot& slot(int index) const { return _slots[static_cast<size_t>(index)]; }
    const std::vector<Slot>& slots() const { return _slots; }
    // The slot of an object this pool built, or -1.
    int IndexOf(const GameObject* object) const;
    const std::string& name() const { return _def.name; }

private:
    bool Grow(int count);
    // Hands out the slot at `freeEntry` of the free list.
    int TakeFree(size_t freeEntry);
    // A fresh object for slot `index`; false when none could be built.
    bool Build(size_t index);
    // A fresh parked object; nullptr (reported) when none could be built.
    GameObject* Make();
    // Gives slot `index` the oldest living spare; false when none is left.
    bool Adopt(size_t index);
    void Park(GameObject& object);
    Transform* Parent(bool report) const;
    void Release();

    World* _world = nullptr;  // null: the pool builds nothing
    PoolDef _def;
    Ref<GameObject> _parent;
    bool _hasParent = false;
    std::vector<Slot> _slots;
    // Free slot numbers; the next one handed out is at the back.
    std::vector<int> _free;
    // The address each slot's object had when built, to find a given object's slot without a search.
    std::vector<const GameObject*> _built;
    // Keyed from the spares' building on, so adopting one inserts nothing.
    std::unordered_map<const GameObject*, int> _slotOf;
    // Built ahead, oldest first.
    std::vector<Ref<GameObject>> _spares;
};

}  // namespace engine
