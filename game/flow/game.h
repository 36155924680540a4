#pragma once
// The game controller: the game state (home, playing, lost, won) and what each change does — the
// menu shown, the level map rebuilt, the hub told of each game's start and end, the level advanced,
// unlocks granted — the gameplay sub-state other components obey, the count of fields won, the
// building-unlock sequence with its camera zoom, the fixed A/B switches and the developer keys.
//
// Index: what it asks of later subsystems · events · fields · state · unlocks · A/B switches · hooks.
#include "engine/core/event.h"
#include "game/flow/map.h"
#include "game/flow/menus.h"
#include "game/framework/queries.h"
#include "game/framework/registry.h"
#include "game/framework/tk_behaviour.h"
#include "game/framework/types.h"

namespace Tarvek {

class Game : public TKBehaviour, public SceneSingleton {
public:
    SceneSlot sceneSlot() const override { return SceneSlot::Game; }
    void RegisterIn(Registry& registry) override { registry.Set<Game>(this); }

public:
    using StateChangeEvent = engine::Event<States>;
    using OnStateGameplayChange = engine::Event<>;

    static constexpr float kUnlockOpenDelay = 1.2f;    // the building opens while the camera shows it
    static constexpr float kUnlockReturnDelay = 3.0f;  // the camera returns and the player moves again
    static constexpr float kInterstitialIntervalInGame = 30;
    static constexpr float kInterstitialIntervalDefault = 45;

    // ---- fields, in their given order
    StateChangeEvent onStateChange;
    engine::Ref<MenuHome> menuHome;
    engine::Ref<MenuGame> menuGame;
    engine::Ref<MenuLose> menuLose;
    engine::Ref<MenuWin> menuWin;
    // The instance of the current level map.
    engine::Ref<Map> map;
    OnStateGameplayChange onStateGameplayChange;
    // The arrow widget should point at this building (null: at nothing); the player's arrow owner
    // subscribes.
    engine::Event<engine::Transform*> onPointArrow;
    // The building-unlock sequence: the camera shows building n and the player waits (0 s), then
    // the camera comes back and the player moves again (3 s).
    engine::Event<int> onBuildingUnlockZoom;
    engine::Event<> onBuildingUnlockReturn;
    // A species was unlocked by a level milestone: the unlock banner shows it.
    engine::Event<AnimalType> onShowUiUnlock;
    // The developer key K: a star appears.
    engine::Event<> onDeveloperStar;

    int ExecutionOrder() const override { return 0; }

    // ---- state
    States state() const { return _state; }
    // The state change: listeners see every state entered, Home followed at once by Playing.
    // Writing the current state does nothing.
    void state(States value);

    StateGameplay currentState() const { return _currentState; }
    // Raises onStateGameplayChange on every write, also of the same value.
    void currentState(StateGameplay value);

    int CurrentFieldMax() const { return _currentFieldMax; }
    // Saved at once.
    void CurrentFieldMax(int value);

    // Rebuilds the level map from the loader's template, under this object.
    void Reset();
    // A field completed: counts it, saves the count, enters Win (and so Playing again).
    void Win();
    // Only from Playing.
    void Lose();

    // ---- unlocks
    // With the camera: zoom at 0 s, the building opens at 1.2 s, at 3 s the camera returns, the arrow
    // points at it and the player, frozen meanwhile, moves again. Without: it opens silently at 1.2 s.
    // Nothing at all for a building already open.
    virtual void UnlockBuilding(int index, bool withCam = true);

    // ---- the A/B switches: fixed answers, never sampled
    bool ABUpgradeCostMore() const { return true; }
    bool ABNewGrass() const { return true; }
    bool ABLessBabies() const { return false; }
    bool ABBonusGrass() const { return true; }
    bool ABUpgradeBecomeMoreExpensive() const { return true; }
    bool ABNewBuildings() const { return true; }
    bool ABHarderToGetBabies() const { return true; }
    bool ABVibration() const { return true; }
    bool ABNoAdFirstField() const { return true; }
    bool ABTimerAd() const { return false; }
    bool ABCloseFields() const { return true; }
    bool ABThreeFields() const { return true; }
    bool ABFasterInter() const { return false; }
    bool ABIslesMap() const { return false; }
    bool ABNewUpgrades() const { return false; }
    bool ABInterFaster() const { return true; }
    bool ABStartInter() const { return true; }
    bool ABTriggerInter() const { return true; }

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnUpdate() override;
    void OnQuit() override;

private:
    // The saved level; the first one in a scene without a save store (said by CheckScene).
    int Level() const;
    void HideAllMenus();
    void CheckForUnlocks();
    // The registry's row of buildings and species records; null while none is in the scene.
    BuildingRow* Buildings() const { return registry().Get<BuildingRow>(); }
    SpeciesRoster* Stats() const { return registry().Get<SpeciesRoster>(); }
    // Said once per missing piece: a scene without menus, map loader or hub is misconfigured.
    bool CheckScene();

    States _state = States::None;
    StateGameplay _currentState = StateGameplay::PLAYING;
    float _currentField = 0;
    int _currentFieldMax = 0;
};

}  // namespace Tarvek
