/*
 * Stores each world's members by a numeric key per type, and finds the scene singletons by walking
 * the active scene's roots.
 */
#include "game/framework/registry.h"

#include <atomic>

namespace Tarvek {

Registry& Registry::Of(engine::World& world) {
    if (Registry* registry = world.Get<Registry>()) return *registry;
    return world.Emplace<Registry>();
}

size_t Registry::NextKey() {
    // One counter serves all worlds; atomic, so two types first used on different threads still
    // get different keys.
    static std::atomic<size_t> next{0};
    return next++;
}

void Registry::Put(size_t key, engine::Object* owner, void* value) {
    // Keys are global, so this world's table may be shorter: key 5 in an empty table grows it to 6
    // entries.
    if (key >= _entries.size()) _entries.resize(key + 1);
    _entries[key].owner = engine::Ref<engine::Object>(owner);
    _entries[key].value = value;
}

bool Registry::SceneComplete() const {
    for (const auto& slot : _scene)
        if (!slot) return false;
    return true;
}

void Registry::FillSceneSlots(engine::World& world) {
    std::vector<SceneSingleton*> found;
    for (engine::GameObject* root : world.activeScene().rootObjects()) {
        found.clear();
        root->GetComponentsInChildren<SceneSingleton>(found, true);
        // The first of each kind in the root's hierarchy, for the slots still empty.
        for (SceneSingleton* member : found) {
            auto& slot = _scene[static_cast<int>(member->sceneSlot())];
            // A later duplicate is neither stored nor registered. A slot whose member was
            // destroyed reads empty and can be filled again.
            if (slot) continue;
            slot = dynamic_cast<engine::Component*>(member);
            member->RegisterIn(*this);
        }
        if (SceneComplete()) return;
    }
}

}  // namespace Tarvek
