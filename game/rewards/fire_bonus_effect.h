#pragma once
// The fire bonus: flames that travel just ahead of the player for 30 s of walking, mow every blade
// they touch on the ridden animal's behalf and make the player faster while any fire burns.
#include "engine/core/world.h"
#include "game/animals/animal.h"
#include "game/framework/tk_behaviour.h"

namespace engine {
struct Contact;
}

namespace Tarvek {

// How many fires burn in a world: the speed reward ends with the last of them, not the first.
struct LiveFires {
    int count = 0;
    static LiveFires& Of(engine::World& world);
};

class FireBonusEffect final : public TKBehaviour {
public:
    static constexpr float kRewardSpeed = 6;
    // Where the flames ride: ahead of the player and above it.
    static constexpr float kAhead = 1.5f;
    static constexpr float kAbove = 2;

    // ---- fields, in their given order
    int layerGrass = 0;
    // The animal that eats what the fire touches; the player's current animal when it is gone.
    engine::Ref<Animal> related;
    // Moving time the fire lasts, in seconds.
    float duration = 30;
    float _timer = 0;

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;
    void OnCollisionEnter(const engine::Contact& contact) override;
    void OnTriggerEnter(const engine::Contact& contact) override;

private:
    void Burn(const engine::Contact& contact);
    Animal* CurrentAnimal() const;
    void FollowPlayer();
    bool _counted = false;
};

}  // namespace Tarvek
