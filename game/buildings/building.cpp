/*
 * Runs the row of buildings, from opening an entrance to walking in and out. The manager indexes
 * the buildings it finds beneath it, reopens the saved ones on the first frame and shifts the row
 * as the player advances. Opening goes from the manager to the entrance, then to the building's
 * change of look and the save. Entering goes from the trigger to PlayerEnters, which halts the
 * player and leaves the rest to the entrance's own InitBuilding; OpenInside then shows the
 * interface, and ReturnToGame later hides it and resumes play.
 */
#include "game/buildings/building.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"
#include "game/animals/animal.h"
#include "game/flow/game.h"
#include "game/framework/dump.h"
#include "game/player/cam.h"
#include "game/player/player.h"
#include "game/progression/save/data_manager.h"

namespace Tarvek {
namespace {

constexpr float kSignShrinkTime = 0.5f;
constexpr float kSignGrowTime = 0.5f;
constexpr float kSignOpenScale = 1.2f;
constexpr float kPlaceTime = 1.0f;  // the player walks to its place inside the spell building
constexpr const char* kPlayerName = "Player";

// The sprite named `name` of the UI's vector sprites; the sign keeps its picture for an unknown name.
bool ShowSprite(engine::GameObject* sign, const std::string& name) {
    if (!sign) return false;
    auto* image = sign->GetComponentInChildren<engine::ui::Image>(true);
    if (!image) return false;
    // Walks the enum by number, so SpriteShape must run from 0 without gaps and keep Count last.
    for (int i = 0; i < static_cast<int>(engine::ui::SpriteShape::Count); ++i) {
        const auto shape = static_cast<engine::ui::SpriteShape>(i);
        if (name != engine::ui::SpriteShapeName(shape)) continue;
        image->SetSprite(engine::ui::UISystem::Of(sign->world()).sprite(shape));
        return true;
    }
    engine::log::Error("EnterBuilding: the sign's picture '{}' is not a sprite of the UI", name);
    return false;
}

// ShowUIAnimal belongs to Animal while the player holds a more general ridden animal, hence the
// cast; a mount of another type is left alone.
void HideAnimalDisplay(Player* player) {
    if (!player || !player->currentAnimal) return;
    if (auto* animal = dynamic_cast<Animal*>(player->currentAnimal.get())) animal->ShowUIAnimal(false);
}

}  // namespace

// ---------------------------------------------------------------- building

void Building::OnCreate() {
    TKBehaviour::OnCreate();
    Init();
}

// Called from OnCreate through the virtual table: an override that still wants the interface
// hidden at the start must call this one.
void Building::Init() { ShowObjects(false); }

void Building::ShowObjects(bool shown) {
    for (const auto& object : ObjectsToShow)
        if (object) object->SetActive(shown);
}

// The interface is hidden even when there is no Game to put back into play.
void Building::ReturnToGame() {
    if (Game* g = game()) g->currentState(StateGameplay::PLAYING);
    ShowObjects(false);
}

// ---------------------------------------------------------------- building that swaps materials

void BuildingToUnlock::ChangementOnUnlockBuilding() {
    std::vector<engine::render::MeshRenderer*> renderers;
    gameObject().GetComponentsInChildren(renderers);
    // Only complete pairs count: with three present and two future materials, the third present
    // one is never replaced.
    const size_t pairs = std::min(presentMaterialsToChange.size(), futureMaterials.size());
    for (engine::render::MeshRenderer* renderer : renderers) {
        // Works on a copy of the list, which goes back to the renderer only if a slot changed.
        std::vector<std::shared_ptr<engine::render::Material>> materials = renderer->sharedMaterials();
        bool changed = false;
        for (auto& slot : materials) {
            if (!slot) continue;
            for (size_t k = 0; k < pairs; ++k) {
                // A substring: a renderer's own copy carries a suffix after the shared name.
                if (!presentMaterialsToChange[k] ||
                    slot->name.find(presentMaterialsToChange[k]->name) == std::string::npos)
                    continue;
                // The first matching pair wins, and the break keeps the new material from being
                // matched again by a later pair. Since names match by substring, list the longer
                // name first: with "Wall" ahead of "WallTop", a "WallTop" slot takes the
                // replacement for "Wall".
                slot = futureMaterials[k];
                changed = true;
                break;
            }
        }
        if (changed) renderer->SetSharedMaterials(std::move(materials));
    }
}

// ---------------------------------------------------------------- entrance

bool EnterBuilding::UnlockBuilding(bool anim) {
    // The result tells whether it was open before this call, not whether the call succeeded.
    // BuildingsManager relies on false to change the look and save just once.
    if (isUnlocked) return true;
    // Set before the animation, so the player can enter at once and a second call cannot restart
    // the tweens.
    isUnlocked = true;
    engine::GameObject* sign = unlockWayObject.get();
    if (!anim) {
        ShowSprite(sign, buildingFinished);
        return false;
    }
    // The entrance still counts as open without a sign; only the animation is skipped.
    if (!sign) {
        engine::log::Error("EnterBuilding on '{}': no sign to open", gameObject().name());
        return false;
    }
    // The picture changes while the sign is at scale 0, so the swap is not seen. Shrinking takes
    // 0.5 s and growing to 1.2 another 0.5 s.
    engine::tween::Scale(sign->transform(), 0.0f, kSignShrinkTime).OnComplete(this, [this] {
        if (!particulesUnlock.empty()) {
            if (engine::GameObject* effect = world().Instantiate(particulesUnlock))
                effect->transform().SetPosition(transform().position());
        }
        // Read again because the sign may have gone while it was shrinking.
        engine::GameObject* opened = unlockWayObject.get();
        if (!opened) return;
        ShowSprite(opened, buildingFinished);
        engine::tween::Scale(opened->transform(), kSignOpenScale, kSignGrowTime);
    });
    return false;
}

// A contact that arrives meanwhile is dropped, not kept for later. Unlocking is not affected.
void EnterBuilding::Desactivate(float time) {
    _isActivate = false;
    InvokeCallback(time, [this] { _isActivate = true; });
}

// The player is recognised by object name alone, so kPlayerName must change along with the name of
// that object.
void EnterBuilding::OnTriggerEnter(const engine::Contact& contact) {
    if (!contact.gameObject || contact.gameObject->name() != kPlayerName) return;
    PlayerEnters();
}

void EnterBuilding::PlayerEnters() {
    if (!isUnlocked || !_isActivate) return;
    Player* p = player();
    if (p) {
        // Drops the path in progress, so the agent does not keep walking to its old target.
        if (p->agent) p->agent->ResetPath();
        if (RiddenAnimal* animal = p->currentAnimal.get(); animal && animal->animator) {
            animal->animator->SetTrigger("Idle");
            // Clears a Walk trigger still pending, which could otherwise pull the animal out of
            // Idle.
            animal->animator->ResetTrigger("Walk");
        }
    }
    // Set before InitBuilding, because OpenInside moves the rig to the UPGRADE position and the
    // rig needs this building's camera by then.
    if (Cam* rig = cam()) rig->camUpgrading = cameraBuilding;
    InitBuilding();
    // This and the end of the spell happen even when InitBuilding turned the player away.
    if (Game* g = game()) g->onPointArrow.Invoke(nullptr);
    // A spell does not run on inside a building.
    if (p && p->currentAnimal && p->currentAnimal->mySpell) p->currentAnimal->mySpell->SpellEndNow();
}

void EnterBuilding::OpenInside() {
    if (myBuilding) {
        for (const auto& object : myBuilding->ObjectsToShow)
            if (object) object->SetActive(true);
    }
    if (Game* g = game()) g->currentState(StateGameplay::UPGRADING);
    if (Cam* rig = cam()) rig->TransitionTo(CameraPos::UPGRADE);
}

void EnterSpellPlace::InitBuilding() {
    Player* p = player();
    // A dragon is not let in: play simply resumes, with no interface and no camera move.
    if (p && p->currentAnimal && p->currentAnimal->myType == AnimalType::DRAGON) {
        if (myBuilding) myBuilding->ReturnToGame();
        return;
    }
    Game* g = game();
    // Without a Game the player goes in; with one, ABNewBuildings must be on.
    if (g && !g->ABNewBuildings()) return;
    OpenInside();
    // The player is moved to its place only when ABNewUpgrades is off; a missing Game counts as
    // off.
    if (p && (!g || !g->ABNewUpgrades()) && placeForPlayer) {
        engine::tween::Move(p->transform(), placeForPlayer->transform().position(), kPlaceTime);
        engine::tween::Rotate(p->transform(), {0, -180, 0}, kPlaceTime);
    }
    HideAnimalDisplay(p);
}

void EnterPensionPlace::InitBuilding() {
    OpenInside();
    HideAnimalDisplay(player());
    // The incubator's timer panel hears of the player inside once the incubator exists.
}

// ---------------------------------------------------------------- manager

void BuildingsManager::OnCreate() {
    TKBehaviour::OnCreate();
    // A second manager removes itself before it registers or touches any building. It must return
    // at once, since the component is already destroyed.
    if (BuildingsManager* live = Instance(world()); live && live != this) {
        world().DestroyImmediate(this);
        return;
    }
    registry().Set<BuildingsManager>(this);
    registry().SetUnder<BuildingRow, BuildingRow>(this, this);
    // Must come before the search below: buildings in these groups would otherwise take an index,
    // and saved unlocks are looked up by index.
    for (const auto& group : abBuildings)
        if (group) world().DestroyImmediate(group.get());
    for (const auto& group : controlBuildings)
        if (group) group->SetActive(true);
    std::vector<Building*> found;
    gameObject().GetComponentsInChildren(found);
    _buildings.assign(found.begin(), found.end());
    Dump::Of(world()).Add(this, [this](nlohmann::json& out) {
        nlohmann::json open = nlohmann::json::array();
        for (int i = 0; i < BuildingCount(); ++i) open.push_back(IsBuildingAlreadyUnlocked(i));
        out["buildingsOpen"] = open;
        out["buildingsRow"] = myState;
    });
}

// Restores without animation and without saving, since the flags come from the save itself.
// _buildings has been filled in OnCreate by then.
void BuildingsManager::OnFirstFrame() {
    const DataManager* data = dataManager();
    if (!data) return;
    for (int i = 0; i < BuildingCount(); ++i)
        if (data->GetBuildingUnlock(i)) UnlockBuilding(i, false, false);
}

void BuildingsManager::OnAfterUpdate() {
    const Player* p = player();
    if (!p) return;
    const float z = p->transform().position().z;
    // At or behind z = 0 the row stays where it last was; the negated test also turns away NaN.
    if (!(z > 0)) return;
    // Integer division gives the step: z = 79 gives 139 / 140 = 0, z = 80 gives 1 and z = 220
    // gives 2. Step 1 puts the row at local z 160 - 9.43 = 150.57. A smaller step moves the row
    // back again.
    const int s = (static_cast<int>(std::trunc(z)) + static_cast<int>(kStretchLead)) / static_cast<int>(kStretch);
    if (s == myState) return;
    glm::vec3 local = transform().localPosition();
    local.z = static_cast<float>(s) * kRowStep + kRowOffset;
    transform().SetLocalPosition(local);
    // The entrance zones are static triggers: filed where they stood until physics hears of the move.
    engine::PhysicsWorld::Of(world()).MarkMoved(transform());
    myState = s;
}

void BuildingsManager::OnDestroy() {
    registry().Release<BuildingsManager>(this);
    // The BuildingRow entry is cleared only if it still points here, so a duplicate being
    // destroyed does not unhook the live manager.
    if (registry().Get<BuildingRow>() == this) registry().SetUnder<BuildingRow, BuildingRow>(nullptr, nullptr);
    TKBehaviour::OnDestroy();
}

// The bounds check the other lookups lean on: they accept any index and only test for null.
Building* BuildingsManager::GetBuilding(int index) const {
    if (index < 0 || index >= BuildingCount()) return nullptr;
    return _buildings[static_cast<size_t>(index)].get();
}

bool BuildingsManager::IsBuildingAlreadyUnlocked(int index) const {
    const Building* building = GetBuilding(index);
    return building && building->myEnter && building->myEnter->isUnlocked;
}

engine::Transform* BuildingsManager::GetEntranceBuilding(int index) {
    Building* building = GetBuilding(index);
    if (!building || !building->myEnter) return nullptr;
    return &building->myEnter->transform();
}

engine::Transform* BuildingsManager::UnlockBuilding(int index, bool anim, bool save) {
    Building* building = GetBuilding(index);
    if (!building) return nullptr;
    EnterBuilding* enter = building->myEnter.get();
    if (!enter) {
        engine::log::Error("BuildingsManager: building {} has no entrance", index);
        return nullptr;
    }
    // False means it has just opened. A restore also comes through here, so the building's look is
    // rebuilt from the saved flag, while `save` keeps the flag from being written again.
    if (!enter->UnlockBuilding(anim)) {
        building->ChangementOnUnlockBuilding();
        if (save) {
            if (DataManager* data = dataManager()) data->SetBuildingUnlock(index, true);
        }
    }
    // Returned for an entrance that was already open too; null means there is no such building or
    // it has no entrance.
    return &enter->transform();
}

}  // namespace Tarvek
