#pragma once
// The species' spells: a timed ability cast from the spell button. Spell runs the timing (start,
// every frame while active, end after `duration` seconds); each species' spell gives the effect.
//
// Index: the timing · cow and sheep · donkey and unicorn · elephant · tiger and its fangs.
#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/render/particles.h"
#include "game/framework/carried_spell.h"

namespace engine {
class Collider;
}

namespace Tarvek {

class Animal;

class Spell : public CarriedSpell {
public:
    static constexpr float kSpellSpeed = 20;   // agent speed while the donkey rolls or the tiger runs
    static constexpr float kNormalSpeed = 12;  // agent speed they hand back, whatever it was before

    // Casts: StartSpell now, EndSpell `duration` seconds later (in this frame's step for 0).
    void Use() override;
    void SpellEndNow() override;

    float currentDuration() const { return _currentDuration; }
    // The animal that carries it as the grazing animal; null when it has none.
    Animal* animal() const;

protected:
    void OnCreate() override;
    // Developer shortcut: S casts the ridden animal's spell (only a hardware keyboard sends it).
    void OnUpdate() override;

    virtual void StartSpell() = 0;
    virtual void EndSpell() = 0;
    virtual void UpdateSpell() {}
    // False refuses the cast: the spell does not suit the animal carrying it (said in the log).
    virtual bool SuitsAnimal() const { return true; }

    // Resets the walk and idle triggers and sets `trigger` on the animal's animator.
    void PlayAnimation(const char* trigger) const;
    void SetAgentSpeed(float speed) const;

private:
    engine::Routine RunSpell();
    bool IsRidden() const;

    float _currentDuration = 0;
    engine::RoutineId _routine;
};

// The cow's and the sheep's spell: the animal doubles for `duration`; the sheep spins meanwhile.
class ScaleUpSpell : public Spell {
public:
    engine::Ref<engine::render::ParticleSystem> buffFX;
    glm::vec3 temporaryScale{2, 2, 2};

protected:
    void StartSpell() override;
};

class CowSpell final : public ScaleUpSpell {
protected:
    // The animal's own scale-up timer, given the same duration, brings it back.
    void EndSpell() override {}
};

class SheepSpell final : public ScaleUpSpell {
protected:
    void StartSpell() override;
    void EndSpell() override;
};

// The donkey's and the unicorn's roll: fast, wider, a trail left behind the animal.
class DonkeySpell final : public Spell {
public:
    engine::Ref<engine::render::ParticleSystem> fxSpell;
    engine::Ref<engine::render::ParticleSystem> fxSpellTrail;

protected:
    void StartSpell() override;
    void EndSpell() override;
    bool SuitsAnimal() const override;
};

// The elephant's two-stage jump: two landings that shake the ground and mow a wide circle. The
// landings run on the spell's delayed calls and still happen when the spell ends first.
class ElephantSpell final : public Spell {
public:
    // The follow view's lens widens by this much at the top of the jump, from whatever it was
    // authored with, and comes back to it.
    static constexpr float kJumpWidening = 10;
    static constexpr float kLensTime = 0.6f;
    static constexpr float kFirstLanding = 0.6f;   // from the cast
    static constexpr float kSecondJump = 0.2f;     // from the first landing
    static constexpr float kSecondLanding = 0.6f;  // from the second jump
    static constexpr float kLandingBuffTime = 0.1f;
    static constexpr float kFirstRadius = 4;
    static constexpr float kSecondRadius = 7;
    static constexpr float kFirstShake = 3;
    static constexpr float kSecondShake = 4;
    static constexpr float kShakeTime = 0.6f;

    engine::Ref<engine::render::ParticleSystem> seisme1;
    engine::Ref<engine::render::ParticleSystem> seisme2;

    float fieldOfView() const { return _fieldOfView; }

protected:
    void StartSpell() override;
    void EndSpell() override;
    bool SuitsAnimal() const override;

private:
    void TweenLens(float to);
    void Land(float shake, engine::render::ParticleSystem* dust, float radius);

    float _fieldOfView = 0;
    float _groundFieldOfView = 0;  // the view's lens when the jump began
    bool _widened = false;         // the lens is away from it
};

// The tiger's rush: fast, eating as if every field were softer, its fangs mowing beside it.
class TigerSpell final : public Spell {
protected:
    void StartSpell() override;
    void EndSpell() override;
};

// A second mowing collider among the tiger spell's children: while active, every blade of grass it
// begins to touch is eaten by `related` (or, when that is gone, the player's current animal).
class FangSpellTigerEffect final : public TKBehaviour {
public:
    int layerGrass = 0;
    engine::Ref<Animal> related;
    engine::Ref<engine::render::ParticleSystem> particles;
    bool isActivated = false;

    void Activate();
    void Desactivate();

protected:
    void OnCreate() override;
    void OnCollisionEnter(const engine::Contact& contact) override;
    void OnTriggerEnter(const engine::Contact& contact) override;

private:
    void Bite(const engine::Contact& contact);
    // The fangs' collider only looks for grass while they bite.
    void EnableCollider(bool enabled);
};

}  // namespace Tarvek
