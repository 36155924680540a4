#pragma once
// The row of buildings beside the fields: the manager that holds them and moves the row along with
// the player, the common building and entrance, the material swap of a building that changes look
// when it opens, and the entrances of the spell building and the incubator (the upgrade station's
// entrance lives with the station).
//
// Index: building · building that swaps materials · entrance (and its variants) · the manager.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/virtual_camera.h"
#include "game/framework/queries.h"
#include "game/framework/registry.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class EnterBuilding;

class Building : public TKBehaviour {
public:
    engine::Ref<EnterBuilding> myEnter;
    // The building's interface, visible only while the player is inside.
    std::vector<engine::Ref<engine::GameObject>> ObjectsToShow;

    // The building has just opened (not on a restore's second call).
    virtual void ChangementOnUnlockBuilding() {}
    // The player leaves: play goes on (PLAYING) and the interface hides.
    virtual void ReturnToGame();

protected:
    // Hides the interface.
    virtual void Init();
    void OnCreate() override;
    void ShowObjects(bool shown);
};

// Material k of presentMaterialsToChange becomes material k of futureMaterials when it opens.
class BuildingToUnlock : public Building {
public:
    std::vector<std::shared_ptr<engine::render::Material>> presentMaterialsToChange;
    std::vector<std::shared_ptr<engine::render::Material>> futureMaterials;

    void ChangementOnUnlockBuilding() override;
};

class EnterBuilding : public TKBehaviour {
public:
    bool isUnlocked = false;
    // The sign on the path to the entrance (a world-space image); locked look until it opens.
    engine::Ref<engine::GameObject> unlockWayObject;
    // Frames the building while the player is inside.
    engine::Ref<engine::render::VirtualCamera> cameraBuilding;
    engine::Ref<Building> myBuilding;
    // Template path of the effect spawned at the entrance when it opens with animation.
    std::string particulesUnlock;
    // The sign's picture once open (a sprite name of the UI kit).
    std::string buildingFinished;

    // Opens the entrance (animated when `anim`); whether it was open already.
    bool UnlockBuilding(bool anim = true);
    // Ignores the player for `time` seconds of game time.
    void Desactivate(float time);
    bool isActivate() const { return _isActivate; }

    // The player walks in: what the "enter" script event and the trigger zone both run.
    void PlayerEnters();

protected:
    virtual void InitBuilding() {}
    // What every inside shares: the building's interface shown, the sub-state UPGRADING, the camera
    // on the building.
    void OpenInside();
    void OnTriggerEnter(const engine::Contact& contact) override;

private:
    bool _isActivate = true;
};

class EnterSpellPlace final : public EnterBuilding {
public:
    // Where the player stands inside.
    engine::Ref<engine::GameObject> placeForPlayer;

protected:
    void InitBuilding() override;
};

class EnterPensionPlace final : public EnterBuilding {
protected:
    void InitBuilding() override;
};

class BuildingsManager final : public TKBehaviour, public BuildingRow {
public:
    static BuildingsManager* Instance(engine::World& world) { return Registry::Of(world).Get<BuildingsManager>(); }

    static constexpr float kStretch = 140;     // the player's z per row move
    static constexpr float kStretchLead = 60;  // the first move comes at z = kStretch - kStretchLead
    static constexpr float kRowStep = 160;     // how far the row jumps
    static constexpr float kRowOffset = -9.43f;

    int myState = 0;
    std::vector<engine::Ref<engine::GameObject>> controlBuildings;
    std::vector<engine::Ref<engine::GameObject>> abBuildings;

    bool IsBuildingAlreadyUnlocked(int index) const override;
    engine::Transform* UnlockBuilding(int index, bool anim = true, bool save = true) override;
    engine::Transform* GetEntranceBuilding(int index) override;
    int GetMyState() const override { return myState; }
    int BuildingCount() const { return static_cast<int>(_buildings.size()); }
    Building* GetBuilding(int index) const;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnAfterUpdate() override;
    void OnDestroy() override;

private:
    std::vector<engine::Ref<Building>> _buildings;
};

}  // namespace Tarvek
