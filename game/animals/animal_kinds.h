#pragma once
// The seven species the player rides. Each decides how wide it mows: the radius of its capsule. Six
// share one rule that grows with the level and with how far the animal outclasses the field; the
// dragon mows wide whatever its level and leaves after 20 s for the species ridden before it.
#include <glm/glm.hpp>

#include <string>

#include "game/animals/animal.h"
#include "game/content/data/tuning.h"

namespace Tarvek {

// The six species of the shared radius rule.
class GrazingSpecies : public Animal {
public:
    static constexpr int kLevelCap = 100;           // levels past it add no radius
    static constexpr float kStrengthFactor = 2.5f;  // radius units (of scaleRadius) per point outclassed
    static constexpr float kStrengthCap = 400;      // the strength part is at most this many scaleRadius

    float baseRadius = 0.8f;
    float scaleRadius = 0.025f;

    // baseRadius + scaleRadius × min(level, 100) + the strength bonus of a negative difficulty.
    static float SharedRadius(float baseRadius, float scaleRadius, int level, float difficulty);

    void UpdateCollider() override;

protected:
    // `isBuffed` is the species' own flag; it lives as long as the species, which hosts the timer.
    void Buff(bool& isBuffed, float time, float radius);
    // The radius while scaled up: `skillRadius`, or the shared rule's when that is wider.
    void ScaleUpRadius(float skillRadius);
};

class Cow final : public GrazingSpecies {
public:
    float skillScaleUpRadius = 1.25f;
    // Scales up, then mows with the fixed radius (or its usual one, when wider) until a field change
    // or the end of the scale-up.
    void TemporaryScaleUp(float timer, const glm::vec3& scale) override;
};

class Sheep final : public GrazingSpecies {
public:
    float skillScaleUpRadius = 1.25f;
    void TemporaryScaleUp(float timer, const glm::vec3& scale) override;
};

class Tiger final : public GrazingSpecies {};

// A buff widens baseRadius for `time` seconds of game time; one asked while another runs is ignored.
class Donkey final : public GrazingSpecies {
public:
    float bonusBuffRadius = 1.5f;
    void BuffCollider(float time);
    bool isBuffed() const { return _isBuffed; }

private:
    bool _isBuffed = false;
};

class Unicorn final : public GrazingSpecies {
public:
    float bonusBuffRadius = 1.5f;
    void BuffCollider(float time);
    bool isBuffed() const { return _isBuffed; }

private:
    bool _isBuffed = false;
};

class Elephant final : public GrazingSpecies {
public:
    // The given radius is added and, after `time`, the same value taken away.
    void BuffCollider(float time, float radius);
    bool isBuffed() const { return _isBuffed; }

private:
    bool _isBuffed = false;
};

class Dragon final : public Animal {
public:
    static constexpr float kDepartureTime = 20;  // game seconds from creation
    static constexpr float kEffectHeight = 2;

    // Template path of the effect shown where the dragon leaves; empty shows none.
    std::string fxChange;
    float baseRadius = 1.96f;
    float scaleRadius = 0.025f;  // declared like the others', unused by the dragon's rule

    void UpdateCollider() override;

protected:
    void OnCreate() override;

private:
    void Leave();
};

// Adds the species' component for `type` to `object` with the species' tuning (capacity and radii)
// and, when the object has none, the capsule collider it mows with. Null when `type` is not a species.
// Call it inside a template factory or World::Build, so the animal starts once its values are set.
Animal* AddSpeciesAnimal(engine::GameObject& object, AnimalType type, const content::SpeciesTuning& tuning,
                         float colliderHeight = 2.0f);

}  // namespace Tarvek
