// The baby pool: growth by thirty and the probe that hands out slots.
#include "game/player/object_pool_manager.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/player/baby_animal.h"

namespace Tarvek {

void ObjectPoolManager::OnCreate() {
    if (ObjectPoolManager* first = Instance(world()); first && first != this) {
        world().Destroy(this);
        return;
    }
    TKBehaviour::OnCreate();
    registry().Set<ObjectPoolManager>(this);
    if (babyTemplate.empty() || !world().HasTemplate(babyTemplate)) {
        engine::log::Error("ObjectPoolManager: no baby template \"{}\", so the pool cannot grow", babyTemplate);
        return;
    }
    engine::PoolDef def;
    def.name = "babies";
    def.templatePath = babyTemplate;
    def.initialSize = kGrowth;
    def.growth = kGrowth;
    def.park = engine::PoolDef::Park::MoveAway;
    def.parkPosition = kHiddenPosition;
    _babies = engine::Pool(world(), std::move(def));
}

bool ObjectPoolManager::UpgradePool(int count) {
    const int before = _babies.size();
    _babies.Reserve(before + count);
    return _babies.size() > before;
}

engine::GameObject* ObjectPoolManager::GetPoolObject(PoolType type, AnimalType typeAnimal) {
    if (type != PoolType::BABY) {
        engine::log::Error("Not implemented");
        return nullptr;
    }
    const int size = _babies.size();
    int taken = -1;
    // The step grows with each attempt (offsets 0, 1, 3, 6, ...), so a call probes only some slots
    // and the pool may grow while a few are still free.
    for (int i = 0; i < size && taken < 0; ++i) {
        _currentIndex = (_currentIndex + i) % size;
        if (_babies.slot(_currentIndex).available) taken = _babies.TakeSlot(_currentIndex);
    }
    if (taken < 0) {
        _currentIndex = size;
        if (!UpgradePool(kGrowth)) return nullptr;
        taken = _babies.TakeSlot(_currentIndex);
        if (taken < 0) return nullptr;
    }
    engine::GameObject* object = _babies.slot(taken).object.get();
    BabyAnimal* baby = object ? object->GetComponent<BabyAnimal>() : nullptr;
    if (!baby) {
        engine::log::Error("ObjectPoolManager: slot {} holds no BabyAnimal", _currentIndex);
        return nullptr;
    }
    baby->Init(_currentIndex, typeAnimal);
    return object;
}

void ObjectPoolManager::SetHidePoolObject(PoolType type, int index) {
    if (type != PoolType::BABY) {
        engine::log::Error("Not implemented");
        return;
    }
    if (index < 0 || index >= _babies.size()) {
        engine::log::Error("ObjectPoolManager: there is no slot {} to return", index);
        return;
    }
    _babies.Give(index);
}

}  // namespace Tarvek
