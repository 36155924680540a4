#include "game/content/assembly/town.h"

#include "engine/nav/nav_grid.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/virtual_camera.h"
#include "engine/tween/tween.h"
#include "game/animals/animal.h"
#include "game/content/assembly/spell_interior.h"
#include "game/content/assembly/station_scene.h"
#include "game/content/data/models.h"
#include "game/content/data/models_kit.h"
#include "game/content/data/ui_layouts.h"
#include "game/framework/ui_kit.h"
#include "game/player/cam.h"
#include "game/player/player.h"
#include "game/station/ui_upgrade_spell.h"

namespace Tarvek::content {
namespace {

namespace render = engine::render;
using kit::Rgba8;

// Where the row stands: the doors on the line x = kDoorX, the entrance zones between them and the
// grass (which ends at |x| = 10, so a player mowing the edge never brushes a zone).
constexpr float kDoorX = -15;
constexpr float kZoneDepth = 1.7f;  // from the door to the middle of its zone
constexpr float kFootprintInset = 0.8f;
constexpr glm::vec3 kZoneSize{4.2f, 4, 3};
// The buildings' places along the row, from the town towards the fields.
constexpr float kBuildingZ[kBuildingModels] = {-6, 11, 28};
// The sign on the path: beside the zone, towards the town, on a post as tall as a rider.
constexpr glm::vec3 kSignAt{3.4f, 0, 1.2f};  // in the entrance's space: beside the door, on the town side
constexpr float kSignBubbleHeight = 3.4f;
// The camera that frames a building from the path while the player is inside.
constexpr glm::vec3 kInsideCameraAt{8, 8.5f, 15};  // in the entrance's space
constexpr glm::vec3 kInsideLookAt{0, 3.2f, -4.5f};
constexpr float kInsideFieldOfView = 50;
constexpr float kLeaveBlock = 1.2f;  // seconds the entrance ignores the player after leaving
constexpr float kWalkOut = 1;        // seconds to walk back to the entrance

// ---------------------------------------------------------------- the footprint

// A building is solid: its footprint is taken out of the nav grid, and follows the row when it jumps
// (a comparison a frame; the grid only rebuilds on a jump).
class BuildingFootprint final : public engine::Component {
public:
    glm::vec2 half{1};  // the model's half width and half depth

protected:
    void OnCreate() override {
        if (auto* grid = world().Get<engine::NavGrid>()) _id = grid->AddObstacle(Box());
        _placed = transform().position();
    }
    void OnAfterUpdate() override {
        const glm::vec3 at = transform().position();
        if (at == _placed) return;
        _placed = at;
        if (auto* grid = world().Get<engine::NavGrid>()) grid->MoveObstacle(_id, Box());
    }
    void OnDestroy() override {
        if (auto* grid = world().Get<engine::NavGrid>()) grid->RemoveObstacle(_id);
    }

private:
    engine::NavBox Box() const {
        engine::NavBox box;
        box.center = transform().position();
        box.size = {2 * half.x, 1, 2 * half.y};
        box.yawDegrees = transform().eulerAngles().y;
        return box;
    }
    engine::NavObstacleId _id;
    glm::vec3 _placed{0};
};

// ---------------------------------------------------------------- the unlock effect

// A burst of confetti that removes itself once its last particle has landed.
class UnlockBurst final : public engine::Component {
    void OnCreate() override {
        std::vector<render::ParticleSystem*> found;
        gameObject().GetComponentsInChildren(found);
        _systems.assign(found.begin(), found.end());
    }
    void OnUpdate() override {
        for (const engine::Ref<render::ParticleSystem>& s : _systems)
            if (s && s->isAlive()) return;
        world().Destroy(&gameObject());
    }
    std::vector<engine::Ref<render::ParticleSystem>> _systems;
};

engine::GameObject* BuildUnlockEffect(engine::World& w, engine::Transform* parent) {
    engine::GameObject* root = w.CreateObject("BuildingUnlockEffect", parent);
    const render::Color colours[] = {Rgba8(255, 205, 40), Rgba8(255, 110, 160), Rgba8(70, 170, 255),
                                     Rgba8(255, 255, 255)};
    int seed = 0;
    for (const render::Color& c : colours) {
        engine::GameObject* o = w.CreateObject("Confetti", &root->transform());
        o->transform().SetLocalPosition({0, 1.2f, 0});
        auto* p = o->AddComponent<render::ParticleSystem>();
        p->looping = false;
        p->duration = 0.6f;
        p->rateOverTime = 0;
        p->bursts = {{0, 18}, {0.25f, 8}};
        p->startLifetime = 1.6f;
        p->startSpeed = 9;
        p->startSpeedSpread = 3;
        p->spreadAngle = 40;
        p->gravityModifier = 0.9f;
        p->startSize = 0.55f;
        p->endSize = 0.2f;
        p->startColor = c;
        p->endColor = render::Color(c.r, c.g, c.b, 0);
        p->emitterRadius = 0.6f;
        p->SetSeed(static_cast<uint64_t>(++seed));
    }
    root->AddComponent<UnlockBurst>();
    return root;
}

// ---------------------------------------------------------------- the sign

const std::shared_ptr<render::Mesh>& SignPostMesh(engine::World& w) {
    return ModelLibrary::Of(w).Mesh("Town/SignPost", [] {
        kit::Shape s;
        s.Rod({0, 1.3f, 0}, 0.12f, 2.6f, Rgba8(150, 105, 65), {}, 8);
        s.Block({0, 2.55f, 0}, {1.5f, 0.9f, 0.16f}, Rgba8(200, 150, 95), 0.25f);
        s.Block({0, 2.55f, 0.06f}, {1.2f, 0.6f, 0.08f}, Rgba8(235, 200, 150), 0.25f);
        s.Ball({0, 0.05f, 0}, {0.7f, 0.14f, 0.7f}, Rgba8(110, 180, 80));
        return s.Build("Town/SignPost");
    });
}

// The post on the path and the bubble over it; the bubble's icon is the entrance's sign.
engine::GameObject* BuildSign(engine::World& w, engine::Transform& entrance) {
    const BuildingsLayout& layout = UiLayoutsFor(w, "Building sign").buildings;
    engine::GameObject* post = w.CreateObject("SignPost", &entrance);
    post->transform().SetLocalPosition(kSignAt);
    post->transform().SetLocalEulerAngles({0, 20, 0});
    post->AddComponent<render::MeshRenderer>(SignPostMesh(w), ModelLibrary::Of(w).propMaterial());
    ui_kit::UiKit kit = ui_kit::UiKit::Of(w);
    ui_kit::WorldPanelDef bubble;
    bubble.position = {0, kSignBubbleHeight, 0};
    bubble.size = layout.signPlate.layout.size;
    bubble.pivot = {0.5f, 0.5f};
    engine::GameObject* panel = kit.WorldPanel(post, "SignBubble", bubble);
    kit.Panel(panel, "Plate", layout.signPlate);
    return &kit.Picture(panel, "Sign", layout.signIcon)->gameObject();
}

// ---------------------------------------------------------------- leaving

void ShowAnimalDisplay(Player* player) {
    if (!player || !player->currentAnimal) return;
    if (auto* animal = dynamic_cast<Animal*>(player->currentAnimal.get())) animal->ShowUIAnimal(true);
}

// Out of the spell building or the incubator: back on the path, the wide view, the entrance
// resting a moment so the player standing in it does not walk straight back in.
void LeaveToThePath(engine::World& w, Building& building, bool walkOut) {
    Registry& registry = Registry::Of(w);
    building.ReturnToGame();
    if (Cam* rig = registry.Get<Cam>()) rig->TransitionTo(CameraPos::LARGE);
    EnterBuilding* enter = building.myEnter.get();
    if (enter) enter->Desactivate(kLeaveBlock);
    Player* player = registry.Get<Player>();
    if (player && enter && walkOut) {
        engine::tween::Move(player->transform(), enter->transform().position(), kWalkOut);
        engine::tween::Rotate(player->transform(), {0, 0, 0}, kWalkOut);
    }
    ShowAnimalDisplay(player);
}

}  // namespace

// ---------------------------------------------------------------- the parts of a building

BuildingModel PlaceBuildingModel(engine::World& world, int index, engine::Transform& row) {
    BuildingModel model = BuildBuildingModel(world, index, &row);
    model.root->SetName(kBuildingNames[index]);
    // The model's door looks along its +z; turned a quarter, it looks along +x, at the fields.
    model.root->transform().SetLocalEulerAngles({0, 90, 0});
    model.root->transform().SetLocalPosition({kDoorX - model.door.z, 0, kBuildingZ[index]});
    // The doorstep and the scaffold stay walkable: the player reaches the door.
    model.root->AddComponent<BuildingFootprint>()->half = model.halfExtent - glm::vec2(kFootprintInset);
    return model;
}

engine::GameObject* EntranceObject(engine::World& world, const BuildingModel& model) {
    engine::GameObject* zone = world.CreateObject("Entrance", &model.root->transform());
    zone->transform().SetLocalPosition(model.door + glm::vec3(0, 0, kZoneDepth));
    auto* volume = zone->AddComponent<engine::BoxCollider>(kZoneSize);
    volume->SetCenter({0, kZoneSize.y / 2, 0});
    volume->SetTrigger(true);
    return zone;
}

void FurnishEntrance(engine::World& world, int index, Building& building, EnterBuilding& enter) {
    enter.myBuilding = &building;
    enter.particulesUnlock = kBuildingUnlockEffect;
    enter.buildingFinished = BuildingPicture(index);
    enter.unlockWayObject = BuildSign(world, enter.transform());
    engine::GameObject* eye = world.CreateObject("CameraBuilding", &enter.transform());
    eye->transform().SetLocalPosition(kInsideCameraAt);
    auto* camera = eye->AddComponent<render::VirtualCamera>();
    camera->fieldOfView = kInsideFieldOfView;
    camera->SetPriority(Cam::kStandbyPriority);
    engine::GameObject* focus = world.CreateObject("CameraFocus", &enter.transform());
    focus->transform().SetLocalPosition(kInsideLookAt);
    camera->lookAtOffset = glm::vec3(0);
    camera->SetLookAt(focus);
    enter.cameraBuilding = camera;
    building.myEnter = &enter;
}

engine::ui::Button* BuildInside(engine::World& world, int index, Building& building) {
    const BuildingsLayout& layout = UiLayoutsFor(world, "Building interface").buildings;
    ui_kit::UiKit kit = ui_kit::UiKit::Of(world);
    engine::GameObject* canvas = kit.ScreenCanvas(kBuildingNames[index], 5);
    engine::GameObject* inside = kit.Node("Inside", &canvas->transform());
    engine::ui::RectTransformOf(*inside).Stretch();
    const ui_kit::LabelDef* titles[kBuildingModels] = {&layout.stationTitle, &layout.spellTitle,
                                                       &layout.incubatorTitle};
    kit.Label(inside, "Title", *titles[index]);
    engine::ui::Button* leave = kit.Button(inside, "ButtonLeave", layout.leave);
    building.ObjectsToShow.push_back(inside);
    inside->SetActive(false);
    return leave;
}

// ---------------------------------------------------------------- the row

void RegisterTownTemplates(engine::World& world) { world.RegisterTemplate(kBuildingUnlockEffect, BuildUnlockEffect); }

BuildingsManager* BuildTown(engine::World& world) {
    engine::GameObject* row = world.CreateObject("Buildings");
    row->transform().SetLocalPosition({0, 0, BuildingsManager::kRowOffset});
    BuildStation(world, row->transform());

    BuildingModel spellModel = PlaceBuildingModel(world, 1, row->transform());
    auto* spell = spellModel.root->AddComponent<SpellPlace>();
    spell->presentMaterialsToChange = spellModel.lockedMaterials;
    spell->futureMaterials = spellModel.openMaterials;
    auto* spellEnter = AddEntrance<EnterSpellPlace>(world, 1, spellModel, *spell);
    engine::GameObject* place = world.CreateObject("PlaceForPlayer", &spellModel.root->transform());
    place->transform().SetLocalPosition(spellModel.door + glm::vec3(0, 0, 0.4f));
    spellEnter->placeForPlayer = place;
    BuildInside(world, 1, *spell)->onClick.Subscribe(spell, [spell] { spell->ReturnToGame(); });
    BuildSpellInterior(world, *spell->ObjectsToShow.back(), *spellEnter);

    BuildingModel pensionModel = PlaceBuildingModel(world, 2, row->transform());
    auto* pension = pensionModel.root->AddComponent<BuildingToUnlock>();
    pension->presentMaterialsToChange = pensionModel.lockedMaterials;
    pension->futureMaterials = pensionModel.openMaterials;
    AddEntrance<EnterPensionPlace>(world, 2, pensionModel, *pension);
    BuildInside(world, 2, *pension)->onClick.Subscribe(pension, [&world, pension] {
        LeaveToThePath(world, *pension, false);
    });

    return row->AddComponent<BuildingsManager>();
}

}  // namespace Tarvek::content
