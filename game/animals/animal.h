#pragma once
// The ridden animal: its species, its saved level and the animator the walk and idle triggers go
// to; and the grazing itself — every grass blade its capsule keeps touching is cut, the field's
// toughness against the animal's strength slows the player, the blade fills the stomach and each
// full stomach sends a baby to the herd. It grows with its level and can be scaled up for a while.
// The species (game/animals/) decide the mowing radius.
//
// Index: what it asks of the game · the grass it eats · the animal · private state.
#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "engine/render/animator.h"
#include "game/framework/queries.h"
#include "game/framework/ridden_animal.h"
#include "game/framework/types.h"

namespace engine {
class CapsuleCollider;
}

namespace Tarvek {

class Animal;
class GameAnimalContext;

// What the animal asks of the game, in four parts by what asks: eating and leaving ask the rider,
// reaching fields asks the progress, the evolved model asks the evolutions, the eating tick asks the
// haptics. The live game answers each part through the world's registry (the default); a test hands
// in its own with Animal::SetContext, for any of the parts it implements.
class AnimalRider {
public:
    virtual ~AnimalRider() = default;
    // The player's spyPreviousStrenghtChew: strength of the strongest field already eaten.
    virtual float PreviousStrength() const = 0;
    virtual void SetPreviousStrength(float strength) = 0;
    virtual float RewardSpeed() const = 0;
    virtual void SetMultiplierSpeed(float multiplier) = 0;
    // A baby of this species joins the herd.
    virtual void AddBaby(AnimalType type) = 0;
    virtual bool IsCurrentAnimal(const Animal& animal) const = 0;
    // The species the save store remembers as ridden before (never DRAGON).
    virtual AnimalType PreviousAnimal() const = 0;
    virtual void ResetPlayerPos() = 0;
    virtual void ChangeToAnimal(AnimalType type) = 0;
};

class AnimalProgress {
public:
    virtual ~AnimalProgress() = default;
    // The game controller's Win(): a new field reached.
    virtual void Win() = 0;
    virtual int CurrentFieldMax() const = 0;
    virtual bool IsBuildingUnlocked(int index) const = 0;
    virtual void UnlockBuilding(int index, bool withCam) = 0;
};

class AnimalEvolutions {
public:
    virtual ~AnimalEvolutions() = default;
    // Evolutions applied to the species (0: the base model), and the template of the body model
    // evolution `index` shows (1 = the first evolution); empty when there is none.
    virtual int EvolutionNumber(AnimalType type) const = 0;
    virtual std::string EvolutionModel(AnimalType type, int index) const = 0;
};

class AnimalHaptics {
public:
    virtual ~AnimalHaptics() = default;
    // One light haptic tick.
    virtual void LightImpact() = 0;
};

class Animal : public RiddenAnimal {
public:
    static constexpr float kLevelScale = 0.003f;    // model scale gained per level, each axis
    static constexpr int kFirstUnlockBabies = 6;    // babies on the first field before building 0 opens
    static constexpr int kInstantEatingBonus = 25;  // difficulty removed while a spell speeds eating
    static constexpr int kEvolutionPower = 15;      // difficulty removed per evolution
    static constexpr float kCapacityBonus = 15;     // stomach size over the authored one
    static constexpr float kFirstVibration = 0.5f;  // eating time before the first haptic tick
    static constexpr float kVibrationInterval = 0.1f;
    static constexpr float kScaleTweenTime = 0.4f;
    // Spell templates are registered under this folder by their nameSpell.
    static constexpr const char* kSpellFolder = "Spells/";
    static std::string SpellTemplatePath(const std::string& nameSpell) { return kSpellFolder + nameSpell; }

    // ---- fields, in their given order
    // Every field counts as mowable, eating never slows the player, the upgrade hint never shows.
    bool cheat = false;
    // While true every blade's difficulty is kInstantEatingBonus lower.
    bool instantEating = false;
    // Stomach size; authored per species, recomputed by UpdateCapacity.
    float maxCapacity = 25;
    // The rider's model; it keeps its size and place while the animal model scales.
    engine::Ref<engine::GameObject> characerModel;
    // Set by each contact with grass, cleared after each frame's haptic check.
    bool isEating = false;

    // ---- events the HUD above the animal subscribes to
    engine::Event<bool> onNeedUpgrade;   // the upgrade hint shows (true) or hides
    engine::Event<float> onFillAmount;   // the stomach gauge, 0 to 1
    engine::Event<bool> onShowUIAnimal;  // hide or show the whole HUD
    // The animal dreams of grass of this colour (the HUD shows the dream bubble).
    engine::Event<glm::vec4> onDream;

    // ---- operations
    // Cuts the blade and eats it; what a persisting contact with grass does, and any effect that
    // makes the animal eat a blade. Without grass fields connected it says so once and eats nothing.
    void AbsorbGrass(engine::GameObject& grass);
    // Eats a blade already cut: difficulty, field reached, slowdown, hint, radius, stomach, gauge.
    void Eat(const GrassBite& settings);
    void StatsHaveChanged();
    void Upgrade();
    void UpdateCapacity();
    // Replaces the carried spell by a copy of the species' current tier and hands it to the button.
    void SetSpell();
    void ShowUIAnimal(bool show) { onShowUIAnimal.Invoke(show); }
    // Leaving the station strong enough for the next field: the animal dreams of that field's grass.
    void DreamColor(const glm::vec4& color);
    void ShowUI() { onNeedUpgrade.Invoke(false); }
    int GetLevelAnimal() const override { return _myLevel; }
    int GetEvolutionLevel() const override { return _evolutionLV; }
    bool Cheat() const override { return cheat; }
    // Rescales and recomputes the stomach for the new level.
    void GainLevel() override;
    // Overrides the evolution read at creation (the model stays as it is).
    void SetEvolutionLevel(int level) { _evolutionLV = level; }

    virtual void IsFull();
    virtual void TemporaryScaleUp(float timer, const glm::vec3& scale);
    // The mowing radius; every species has its rule.
    virtual void UpdateCollider();

    // ---- state, for the HUD, the dump and tests
    float currentCapacity() const { return _currentCapacity; }
    float currentDifficulty() const { return _currentDifficulty; }
    int strenghtChew() const { return _strenghtChew; }
    float baseCapacity() const { return _baseCapacity; }
    float ctrFirstUnlock() const { return _ctrFirstUnlock; }
    float timerVibration() const { return _timerVibration; }
    bool haveTemporaryDifferentScale() const { return _haveTemporaryDifferentScale; }
    int layerGrass() const { return _layerGrass; }
    engine::CapsuleCollider* collider() const;
    // The collider's radius, 0 without one.
    float radius() const override;

    // Replaces each part of the context `context` implements; null restores the live game's answers.
    template <class C>
    void SetContext(std::shared_ptr<C> context) {
        if constexpr (std::is_base_of_v<AnimalRider, C>) _rider = context;
        if constexpr (std::is_base_of_v<AnimalProgress, C>) _progress = context;
        if constexpr (std::is_base_of_v<AnimalEvolutions, C>) _evolutions = context;
        if constexpr (std::is_base_of_v<AnimalHaptics, C>) _haptics = context;
    }
    void SetContext(std::nullptr_t);
    AnimalRider& rider();
    AnimalProgress& progress();
    AnimalEvolutions& evolutions();
    AnimalHaptics& haptics();

protected:
    void OnCreate() override;
    void OnAfterUpdate() override;
    void OnCollisionStay(const engine::Contact& contact) override;
    void OnTriggerStay(const engine::Contact& contact) override;

    engine::Routine UpdateTemporaryScale(float timer);
    void EndTemporaryScale();
    void UpdateScale();
    // Swaps the body model for the species' current evolution, carrying the rider over.
    void SetEvolution();

    float _currentDifficulty = 0;

private:
    void Contact(const engine::Contact& contact);

    int _myLevel = 0;
    float _currentCapacity = 0;
    engine::Ref<engine::CapsuleCollider> _myCol;
    int _strenghtChew = -1;
    float _baseCapacity = 0;
    bool _haveTemporaryDifferentScale = false;
    glm::vec3 _baseScaleModel{0.0f};
    int _layerGrass = 0;
    int _evolutionLV = 0;
    float _ctrFirstUnlock = kFirstUnlockBabies;
    float _timerVibration = kFirstVibration;
    std::shared_ptr<AnimalRider> _rider;
    std::shared_ptr<AnimalProgress> _progress;
    std::shared_ptr<AnimalEvolutions> _evolutions;
    std::shared_ptr<AnimalHaptics> _haptics;
    // The live game's answers, made the first time a part is asked for.
    std::shared_ptr<GameAnimalContext> _live;
    GameAnimalContext& Live();
    bool _reportedNoGrass = false;
    bool _reportedNoRule = false;
};

}  // namespace Tarvek
