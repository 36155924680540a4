/*
 * Keeps a burning object just ahead of the player and hands the grass it touches to an animal to
 * absorb. The fires of a world share one count, raised in OnCreate and lowered in OnDestroy, and
 * the fire that brings it to zero also clears the player's rewardSpeed.
 */
#include "game/rewards/fire_bonus_effect.h"

#include "engine/core/log.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics_world.h"
#include "game/player/player.h"

namespace Tarvek {

LiveFires& LiveFires::Of(engine::World& world) {
    if (LiveFires* fires = world.Get<LiveFires>()) return *fires;
    return world.Emplace<LiveFires>();
}

void FireBonusEffect::OnCreate() {
    TKBehaviour::OnCreate();
    layerGrass = engine::PhysicsWorld::Of(world()).layers().NameToLayer("Grass");
    related = CurrentAnimal();
    ++LiveFires::Of(world()).count;
    _counted = true;
    if (Player* p = player()) {
        p->rewardSpeed = kRewardSpeed;
    } else {
        engine::log::Error("FireBonusEffect: there is no player to burn ahead of");
    }
    FollowPlayer();
}

void FireBonusEffect::OnUpdate() {
    FollowPlayer();
    Player* p = player();
    // Standing still does not use up the fire: with a duration of 30, ten seconds of walking and a
    // long stop still leave twenty.
    if (p && p->IsPlayerMoving()) _timer += time().deltaTime();
    if (_timer >= duration) world().Destroy(&gameObject());
}

void FireBonusEffect::FollowPlayer() {
    Player* p = player();
    if (!p) return;
    const engine::Transform& t = p->transform();
    transform().SetRotation(t.rotation());
    // The offsets run along the player's own axes, so the flames stay in front through a turn.
    transform().SetPosition(t.position() + kAhead * t.forward() + kAbove * t.up());
}

void FireBonusEffect::OnCollisionEnter(const engine::Contact& contact) { Burn(contact); }
void FireBonusEffect::OnTriggerEnter(const engine::Contact& contact) { Burn(contact); }

void FireBonusEffect::Burn(const engine::Contact& contact) {
    if (!contact.gameObject || contact.gameObject->layer() != layerGrass) return;
    // The animal it burnt for may have left with a species switch: the new one eats from now on.
    if (!related) related = CurrentAnimal();
    if (Animal* animal = related.get()) animal->AbsorbGrass(*contact.gameObject);
}

// Null without a player or when the current animal is not an Animal; Burn then leaves the blade
// alone.
Animal* FireBonusEffect::CurrentAnimal() const {
    Player* p = player();
    return p ? dynamic_cast<Animal*>(p->currentAnimal.get()) : nullptr;
}

void FireBonusEffect::OnDestroy() {
    // The reward lasts while any fire burns, however this one ends (burnt out or with its scene).
    if (_counted) {
        // Cleared first, so one fire lowers the count once at most. Of two fires, the first to end
        // leaves 1 and the speed stays.
        _counted = false;
        int& count = LiveFires::Of(world()).count;
        if (count > 0) --count;
        if (count == 0)
            if (Player* p = player()) p->rewardSpeed = 0;
    }
    TKBehaviour::OnDestroy();
}

}  // namespace Tarvek
