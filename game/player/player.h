#pragma once
// The player: rides one animal (its first child), walks a nav-mesh agent a step ahead in the
// joystick's direction, owns the walking speed (slow-downs on hard grass, boosts, holds during
// spells), swaps species, restores the herd and the start point when play begins, and is the hub
// through which stations, buildings and bonuses reach the player's HUD.
//
// Index: events · fields · operations · hooks the later subsystems connect · private state.
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/nav/nav_agent.h"
#include "game/framework/registry.h"
#include "game/framework/ridden_animal.h"
#include "game/framework/tk_behaviour.h"
#include "game/framework/types.h"
#include "game/player/ui_joystick.h"

namespace Tarvek {

class BabyAnimal;

class Player final : public TKBehaviour, public SceneSingleton {
public:
    SceneSlot sceneSlot() const override { return SceneSlot::Player; }
    void RegisterIn(Registry& registry) override { registry.Set<Player>(this); }

public:
    // ---- events
    using OnPlayerBuy = engine::Event<>;
    using OnPlayerAnimalChange = engine::Event<AnimalType>;

    static constexpr int kStackColumns = 10;

    // ---- fields, in their given order
    // Station slots accept a purchase without enough babies.
    bool cheatButton = false;
    engine::Ref<RiddenAnimal> currentAnimal;
    // The herd, oldest first; kept by the herd's operations.
    std::vector<engine::Ref<BabyAnimal>> babies;
    engine::Ref<UiJoystick> _joystick;
    // One template path per species, in AnimalType order.
    std::array<std::string, kAnimalTypeCount> animalTemplates;
    engine::Ref<engine::NavAgent> agent;
    // Template path of the star spawned by AddAStar.
    std::string starObject;
    // Strength of the strongest field already eaten; the grazing animal writes it.
    float spyPreviousStrenghtChew = -1;
    // Extra speed on top of the base (the fire bonus).
    float rewardSpeed = 0;
    OnPlayerBuy onPlayerBuy;
    OnPlayerAnimalChange onPlayerAnimalChange;
    // Where spent babies wait before they jump into the station; set by the station's entrance.
    glm::vec3 SellPlace{0.0f};
    // While true, joystick input is ignored.
    bool cantMove = false;

    // The walking speed before multipliers: the tuning holder's playerBaseSpeed (12, lowered to 9
    // while the game's ABCloseFields is on), read when the player is created; a scene without the
    // holder keeps the shipped 9.
    float playerBaseSpeed = 9;

    // ---- operations
    void OnMoveJoystick(glm::vec2 vector, e_Action action);
    // A speed change relative to the base; the slow-down lasts 1 s after the last call.
    void SetMultiplierSpeed(float multiplier);
    // Subscribed to the stats' change event: on purpose the character stats never change the walking
    // speed directly.
    void ChangeSpeed() {}
    // Hands the animator to a spell (true) or gives it back (false); with `playerWalk` the player keeps
    // walking in its last direction while the spell holds it.
    void BlockAnimator(bool block, bool playerWalk);
    // Holds the agent's speed against eating slow-downs and their recovery (a dash) and leaves the
    // animator alone.
    void HoldSpeed(bool hold) { _blockSpeed = hold; }
    void StopMovePlayer(bool hasToStop);
    bool IsPlayerMoving() const { return _isPlayerMoving; }
    // Back to the start of the current group of fields, in 1 s.
    void ResetPos();
    void ActivateAds();
    void ChangeToAnimal(AnimalType type);
    void ChangeSpell();
    void AnimalHaveLvUp(AnimalType type);
    void ShowUiUnlock(AnimalType type);
    void AddAStar();
    void ActivateBonus(BonusType type);

    // Where play starts on a save of `level`: the start of its group of fields from level 5 on, and
    // nothing (the scene's own place) up to level 4.
    static bool HasStartPoint(int level) { return level > 4; }
    static glm::vec3 StartPoint(int level);

    // ---- hooks the later subsystems connect; each is raised where the player's rules call them
    // A baby of this species should join the herd: once per saved baby when play starts (all of the
    // previously ridden species), and a cow for the developer key C. The herd takes one from the pool.
    engine::Event<AnimalType> onBabyRequested;
    // The herd counter should show this size (the counter on the HUD listens).
    engine::Event<int> onShowBabiesNumber;
    void ShowBabiesNumber(int number);
    // The speed is back to normal: the ridden animal hides its needs-upgrade hint.
    engine::Event<> onSpeedRecovered;
    // The spell button should show this animal's spell.
    engine::Event<RiddenAnimal&> onChangeSpell;
    // The ridden animal's level rose by one: it rescales and recomputes its stomach.
    engine::Event<RiddenAnimal&> onCurrentAnimalLevelUp;
    // The species-unlocked banner should show this species.
    engine::Event<AnimalType> onShowUiUnlock;
    // A bonus reward of this type should appear (never NONE).
    engine::Event<BonusType> onActivateBonus;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnUpdate() override;
    void OnPause(bool paused) override;
    void OnQuit() override;

private:
    engine::Routine RecoverSpeed();
    engine::Routine KeepWalking();
    float NormalSpeed() const { return playerBaseSpeed + rewardSpeed; }
    void SetAnimatorTriggers(const char* set, const char* reset);
    // The registry's game controller; null, and said once, while the scene has none.
    Game* Controller();
    // Follows the game controller's building-unlock sequence and its developer key.
    void ListenToTheGame();
    void DumpState(nlohmann::json& out) const;
    void SaveHerd();
    // Saves the herd's size within a second of a change, so a kill or a crash loses at most that.
    engine::Routine SaveHerdEverySecond();
    static constexpr float kHerdSaveInterval = 1;

    bool _blockAnimatorOnAnimation = false;
    bool _blockSpeed = false;
    glm::vec3 _direction{0.0f};
    bool _isPlayerMoving = false;
    float _cooldownSpeed = 1;
    bool _alreadyPickUpStar = false;
    bool _reportedNoController = false;
};

}  // namespace Tarvek
