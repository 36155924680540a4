#pragma once
// The pool of herd babies: every baby object ever made, by slot, kept in the engine's pool. Babies
// that are not in the herd wait far below the world instead of being destroyed or deactivated, so
// joining and spending babies makes no object after the first thirty. Which free slot goes next is
// this pool's own probing rule.
#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/pool.h"
#include "game/framework/tk_behaviour.h"
#include "game/framework/types.h"

namespace Tarvek {

class ObjectPoolManager final : public TKBehaviour {
public:
    enum class PoolType : int { BABY = 0 };

    // How many babies the pool makes at once, at start and whenever a probe finds no free slot.
    static constexpr int kGrowth = 30;
    // Babies built ahead of the next growths, so a growth adopts them instead of building thirty in
    // its frame. A growth that has to build, or a burst of growths in one frame (the saved herd
    // seated at the start), makes three growths' worth at once; in play, building starts again when
    // fewer than one growth wait and runs until three do, a few a frame, so a refill is rare.
    static constexpr int kSparesLow = kGrowth;
    static constexpr int kSparesHigh = 3 * kGrowth;
    static constexpr int kSparesPerFrame = 2;
    // Where parked babies wait.
    static inline const glm::vec3 kHiddenPosition{0.0f, -1000000.0f, 0.0f};

    // The one pool; empty while none lives.
    static ObjectPoolManager* Instance(engine::World& world) { return Registry::Of(world).Get<ObjectPoolManager>(); }

    // Template path of the baby object to copy.
    std::string babyTemplate;
    // Every slot: its baby and whether it is free.
    const std::vector<engine::Pool::Slot>& poolBabies() const { return _babies.slots(); }

    // A parked baby of `typeAnimal`, initialised for the herd; nothing (and an error) for another
    // pool type or when the template cannot be built.
    engine::GameObject* GetPoolObject(PoolType type, AnimalType typeAnimal);
    // Parks slot `index` and frees it.
    void SetHidePoolObject(PoolType type, int index);

    // The last slot handed out or probed.
    int currentIndex() const { return _currentIndex; }
    int availableCount() const { return _babies.availableCount(); }
    // Babies built ahead and not yet slots.
    int spareCount() const { return _babies.spareCount(); }

protected:
    void OnCreate() override;

private:
    void OnUpdate() override;

    // `count` more slots; false when none could be made.
    bool UpgradePool(int count);

    engine::Pool _babies;
    int _currentIndex = 0;
    bool _refilling = true;
    uint64_t _lastGrowthFrame = ~uint64_t{0};
};

}  // namespace Tarvek
