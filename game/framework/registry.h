#pragma once
// The registry of one World: the scene singletons every component talks to (the game controller, the
// save store, the map loader, the services hub, the player, the camera rig), every "one per scene"
// manager, and the small query interfaces a lower layer asks of a higher one. It is a service of the
// World, so two worlds alive at once never see each other's members.
//
// A member is kept by type with a weak reference to the component that owns it: it reads as empty
// once that component is destroyed. Types are keys only, so a lower layer can read a slot whose class
// it never includes (it holds the pointer; only code that includes the class uses it).
#include <cstddef>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace Tarvek {

// The slots the base of every component fills by searching the scene (see TKBehaviour).
enum class SceneSlot : int { Game = 0, DataManager, ResourcesManager, Player, Cam };
inline constexpr int kSceneSlotCount = 5;

// Implemented by the class of each scene slot: the search finds it among the scene's components,
// inactive ones included, and lets it register itself under its own type.
class SceneSingleton {
public:
    virtual ~SceneSingleton() = default;
    virtual SceneSlot sceneSlot() const = 0;
    virtual void RegisterIn(class Registry& registry) = 0;
};

class Registry {
public:
    // The world's registry, made the first time it is asked for.
    static Registry& Of(engine::World& world);

    // The member of type T while its owner lives; null otherwise.
    template <class T>
    T* Get() const {
        return GetUnder<T, T>();
    }
    // `member` (owned by `owner`, which is usually the member itself) becomes the T; null clears it.
    template <class T>
    void Set(engine::Object* owner, T* member) {
        SetUnder<T>(owner, member);
    }
    // The same, keyed by a tag type other than the member's own (several members of one type).
    template <class Tag, class T>
    T* GetUnder() const {
        // Every baby asks for the game controller every frame: a lookup is one index, not a scan.
        const size_t i = Key<Tag>();
        if (i >= _entries.size()) return nullptr;
        const Entry& e = _entries[i];
        return e.owner ? static_cast<T*>(e.value) : nullptr;
    }
    template <class Tag, class T>
    void SetUnder(engine::Object* owner, T* member) {
        Put(Key<Tag>(), owner, static_cast<void*>(member));
    }
    template <class T>
    void Set(T* member) {
        Set<T>(member, member);
    }
    // Clears the T only if it is still `member` (a later one is kept).
    template <class T>
    void Release(const T* member) {
        if (Get<T>() == member) Put(Key<T>(), nullptr, nullptr);
    }

    // True when every scene slot holds a live member.
    bool SceneComplete() const;
    bool HasSceneSlot(SceneSlot slot) const { return _scene[static_cast<int>(slot)].get() != nullptr; }
    // Searches the active scene's roots in order, inactive objects included, for the empty scene slots;
    // stops at the first root after which every slot is filled.
    void FillSceneSlots(engine::World& world);

private:
    struct Entry {
        engine::Ref<engine::Object> owner;
        void* value = nullptr;
    };
    // Each key type gets the next free index the first time it is used, the same in every world.
    template <class T>
    static size_t Key() {
        static const size_t key = NextKey();
        return key;
    }
    static size_t NextKey();
    void Put(size_t key, engine::Object* owner, void* value);

    std::vector<Entry> _entries;
    engine::Ref<engine::Component> _scene[kSceneSlotCount];
};

}  // namespace Tarvek
