// The baby pool: growth by thirty and the probe that hands out slots.
#include "game/player/object_pool_manager.h"

#include <algorithm>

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

void ObjectPoolManager::OnUpdate() {
    if (!_babies.valid()) return;
    const int spares = _babies.spareCount();
    if (spares < kSparesLow) _refilling = true;
    if (!_refilling) return;
    if (spares >= kSparesHigh || _babies.Prebuild(std::min(kSparesPerFrame, kSparesHigh - spares)) == 0)
        _refilling = false;  // full, or the template builds nothing: the growth reports it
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
        const bool built = _babies.spareCount() < kGrowth;
        const uint64_t frame = time().frameCount();
        const bool burst = _lastGrowthFrame == frame;
        _lastGrowthFrame = frame;
        if (!UpgradePool(kGrowth)) return nullptr;
        // A growth that had to build, or the second in one frame (the level's start seating the
        // saved herd), is a long frame already: the spares for the next growths are cheapest
        // made here.
        if (built || burst) {
            _babies.Prebuild(kSparesHigh - _babies.spareCount());
            _refilling = false;
        }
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
