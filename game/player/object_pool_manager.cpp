// The baby pool: growth by thirty and the probe that hands out slots.
#include "game/player/object_pool_manager.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/player/baby_animal.h"

namespace Tarvek {


void ObjectPoolManager::OnCreate() {
    // One per world, as the grass manager.
    if (ObjectPoolManager* first = Instance(world()); first && first != this) {
        world().Destroy(this);
        return;
    }
    TKBehaviour::OnCreate();
    registry().Set<ObjectPoolManager>(this);
    UpgradePool(kGrowth, poolBabies, babyTemplate);
}

void ObjectPoolManager::UpgradePool(int count, std::vector<PoolObject>& list, const std::string& templatePath) {
    if (templatePath.empty() || !world().HasTemplate(templatePath)) {
        engine::log::Error("ObjectPoolManager: no baby template \"{}\", so the pool cannot grow", templatePath);
        return;
    }
    list.reserve(list.size() + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        engine::GameObject* copy = world().Instantiate(templatePath);
        if (!copy) return;
        copy->transform().SetPosition(kHiddenPosition);
        list.push_back({true, copy});
    }
}

engine::GameObject* ObjectPoolManager::GetPoolObject(PoolType type, AnimalType typeAnimal) {
    if (type != PoolType::BABY) {
        engine::log::Error("Not implemented");
        return nullptr;
    }
    const int size = static_cast<int>(poolBabies.size());
    engine::GameObject* taken = nullptr;
    // The step grows with each attempt (offsets 0, 1, 3, 6, ...), so a call probes only some slots
    // and the pool may grow while a few are still free.
    for (int i = 0; i < size && !taken; ++i) {
        _currentIndex = (_currentIndex + i) % size;
        PoolObject& slot = poolBabies[static_cast<size_t>(_currentIndex)];
        if (!slot.isAvailable) continue;
        slot.isAvailable = false;
        taken = slot.pooledObject.get();
    }
    if (!taken) {
        _currentIndex = size;
        UpgradePool(kGrowth, poolBabies, babyTemplate);
        if (_currentIndex >= static_cast<int>(poolBabies.size())) return nullptr;
        PoolObject& slot = poolBabies[static_cast<size_t>(_currentIndex)];
        slot.isAvailable = false;
        taken = slot.pooledObject.get();
    }
    BabyAnimal* baby = taken ? taken->GetComponent<BabyAnimal>() : nullptr;
    if (!baby) {
        engine::log::Error("ObjectPoolManager: slot {} holds no BabyAnimal", _currentIndex);
        return nullptr;
    }
    baby->Init(_currentIndex, typeAnimal);
    return taken;
}

void ObjectPoolManager::SetHidePoolObject(PoolType type, int index) {
    if (type != PoolType::BABY) {
        engine::log::Error("Not implemented");
        return;
    }
    if (index < 0 || index >= static_cast<int>(poolBabies.size())) {
        engine::log::Error("ObjectPoolManager: there is no slot {} to return", index);
        return;
    }
    PoolObject& slot = poolBabies[static_cast<size_t>(index)];
    if (engine::GameObject* object = slot.pooledObject.get()) object->transform().SetPosition(kHiddenPosition);
    slot.isAvailable = true;
}

int ObjectPoolManager::availableCount() const {
    int n = 0;
    for (const PoolObject& slot : poolBabies) n += slot.isAvailable ? 1 : 0;
    return n;
}

}  // namespace Tarvek
