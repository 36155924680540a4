// The species. Index: the shared radius rule · scale-up radius · buffs · the dragon · building one.
#include "game/animals/animal_kinds.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"

namespace Tarvek {

// ---------------------------------------------------------------- the shared radius rule

float GrazingSpecies::SharedRadius(float baseRadius, float scaleRadius, int level, float difficulty) {
    // Only outclassing the field widens the cut; a field too tough takes nothing away.
    float t = difficulty < 0 ? scaleRadius * difficulty * kStrengthFactor : 0;
    // The floor caps the bonus and the ceiling keeps t from ever narrowing the cut. With base 0.8,
    // scale 0.025, level 10 and difficulty -4, t is -0.25 and the radius is 0.8 + 0.25 + 0.25 =
    // 1.3. The cap is reached at difficulty -160, where 160 × 2.5 = 400.
    t = std::max(std::min(t, 0.0f), -kStrengthCap * scaleRadius);
    // t is zero or negative here, so subtracting it widens the radius. Only the upper end of the
    // level is clamped.
    return baseRadius + (scaleRadius * static_cast<float>(std::min(level, kLevelCap)) - t);
}

// Recomputes the radius from the current fields instead of adjusting the old one, so it also
// replaces a radius set by ScaleUpRadius. Without a collider it does nothing.
void GrazingSpecies::UpdateCollider() {
    if (engine::CapsuleCollider* c = collider())
        c->SetRadius(SharedRadius(baseRadius, scaleRadius, GetLevelAnimal(), _currentDifficulty));
}

// ---------------------------------------------------------------- scale-up radius

void GrazingSpecies::ScaleUpRadius(float skillRadius) {
    // An animal that outclasses the field already mows wider than the fixed radius: growing must
    // not narrow its cut.
    if (engine::CapsuleCollider* c = collider())
        c->SetRadius(
            std::max(skillRadius, SharedRadius(baseRadius, scaleRadius, GetLevelAnimal(), _currentDifficulty)));
}

// The radius is set after the base call, so it replaces whatever radius that call leaves. With the
// default values and difficulty 0, a level 10 cow goes from 1.05 to 1.25, while a level 30 cow
// keeps its 1.55.
void Cow::TemporaryScaleUp(float timer, const glm::vec3& scale) {
    Animal::TemporaryScaleUp(timer, scale);
    ScaleUpRadius(skillScaleUpRadius);
}

void Sheep::TemporaryScaleUp(float timer, const glm::vec3& scale) {
    Animal::TemporaryScaleUp(timer, scale);
    ScaleUpRadius(skillScaleUpRadius);
}

// ---------------------------------------------------------------- buffs

void GrazingSpecies::Buff(bool& isBuffed, float time, float radius) {
    // Refused, not queued: a second spell neither extends nor stacks the first.
    if (isBuffed) return;
    // The flag goes up before the timer starts, so a second call is refused until the callback
    // lowers it.
    isBuffed = true;
    // The bonus goes into baseRadius and not straight into the collider, so a recomputation during
    // the buff, after a level or field change, still includes it.
    baseRadius += radius;
    UpdateCollider();
    // The radius is captured by value, so exactly what was added is taken away even if
    // bonusBuffRadius changes meanwhile. The flag is captured by reference and must therefore be a
    // member of this animal, never a local of the caller.
    InvokeCallback(time, [this, &isBuffed, radius] {
        isBuffed = false;
        baseRadius -= radius;
        UpdateCollider();
    });
}

void Donkey::BuffCollider(float time) { Buff(_isBuffed, time, bonusBuffRadius); }
void Unicorn::BuffCollider(float time) { Buff(_isBuffed, time, bonusBuffRadius); }
void Elephant::BuffCollider(float time, float radius) { Buff(_isBuffed, time, radius); }

// ---------------------------------------------------------------- the dragon

void Dragon::UpdateCollider() {
    // Level and difficulty play no part, so repeated calls give the same radius until baseRadius
    // itself changes.
    if (engine::CapsuleCollider* c = collider()) c->SetRadius(baseRadius);
}

void Dragon::OnCreate() {
    Animal::OnCreate();
    // The countdown belongs to this component and starts at creation, whether or not the dragon is
    // moving or eating by then.
    InvokeCallback(kDepartureTime, [this] { Leave(); });
}

// The order matters: the effect is placed while the dragon's own transform can still be read, the
// player's position is reset next, and the change of animal comes last.
void Dragon::Leave() {
    if (!fxChange.empty()) {
        if (engine::GameObject* fx = world().Instantiate(fxChange))
            fx->transform().SetPosition(transform().position() + glm::vec3(0, kEffectHeight, 0));
    }
    AnimalRider& ctx = rider();
    ctx.ResetPlayerPos();
    // The switch destroys this dragon: nothing of it may be touched after.
    ctx.ChangeToAnimal(ctx.PreviousAnimal());
}

// ---------------------------------------------------------------- building one

namespace {

// S needs public baseRadius and scaleRadius fields. The tuned values replace the class defaults
// only after the component has been added, so code running inside AddComponent still sees the
// defaults.
template <class S>
S* AddGrazing(engine::GameObject& object, const content::SpeciesTuning& tuning) {
    S* s = object.AddComponent<S>();
    s->baseRadius = tuning.baseRadius;
    s->scaleRadius = tuning.scaleRadius;
    return s;
}

}  // namespace

Animal* AddSpeciesAnimal(engine::GameObject& object, AnimalType type, const content::SpeciesTuning& tuning,
                         float colliderHeight) {
    // Checked before anything is added, so a refused type leaves the object as it was. The switch
    // below has no default: a new species needs its own case, or `animal` stays null when it is
    // dereferenced after the switch.
    if (!IsAnimalType(static_cast<int>(type))) {
        engine::log::Error("AddSpeciesAnimal: {} is not a species", static_cast<int>(type));
        return nullptr;
    }
    // A collider already on the object keeps its own size; the tuned radius and colliderHeight
    // serve only a new one.
    if (!object.GetComponent<engine::CapsuleCollider>())
        object.AddComponent<engine::CapsuleCollider>(tuning.baseRadius, colliderHeight);
    Animal* animal = nullptr;
    switch (type) {
        case AnimalType::COW: {
            Cow* cow = AddGrazing<Cow>(object, tuning);
            // Zero or a negative value in the tuning means "not set" and keeps the class default
            // of 1.25.
            if (tuning.skillScaleUpRadius > 0) cow->skillScaleUpRadius = tuning.skillScaleUpRadius;
            animal = cow;
            break;
        }
        case AnimalType::SHEEP: {
            Sheep* sheep = AddGrazing<Sheep>(object, tuning);
            if (tuning.skillScaleUpRadius > 0) sheep->skillScaleUpRadius = tuning.skillScaleUpRadius;
            animal = sheep;
            break;
        }
        case AnimalType::DONKEY: {
            Donkey* donkey = AddGrazing<Donkey>(object, tuning);
            if (tuning.bonusBuffRadius > 0) donkey->bonusBuffRadius = tuning.bonusBuffRadius;
            animal = donkey;
            break;
        }
        case AnimalType::UNICORN: {
            Unicorn* unicorn = AddGrazing<Unicorn>(object, tuning);
            if (tuning.bonusBuffRadius > 0) unicorn->bonusBuffRadius = tuning.bonusBuffRadius;
            animal = unicorn;
            break;
        }
        // The elephant takes no bonus from the tuning, because its BuffCollider receives the
        // radius with each call.
        case AnimalType::ELEPHANT: animal = AddGrazing<Elephant>(object, tuning); break;
        case AnimalType::TIGER: animal = AddGrazing<Tiger>(object, tuning); break;
        case AnimalType::DRAGON: {
            Dragon* dragon = object.AddComponent<Dragon>();
            dragon->baseRadius = tuning.baseRadius;
            dragon->scaleRadius = tuning.scaleRadius;
            animal = dragon;
            break;
        }
    }
    animal->myType = type;
    animal->maxCapacity = tuning.maxCapacity;
    return animal;
}

}  // namespace Tarvek
