#include "game/framework/registry.h"

namespace Tarvek {

Registry& Registry::Of(engine::World& world) {
    if (Registry* registry = world.Get<Registry>()) return *registry;
    return world.Emplace<Registry>();
}

void Registry::Put(const void* key, engine::Object* owner, void* value) {
    for (Entry& e : _entries)
        if (e.key == key) {
            e.owner = owner;
            e.value = value;
            return;
        }
    _entries.push_back({key, engine::Ref<engine::Object>(owner), value});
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
            if (slot) continue;
            slot = dynamic_cast<engine::Component*>(member);
            member->RegisterIn(*this);
        }
        if (SceneComplete()) return;
    }
}

}  // namespace Tarvek
