// The upgrade station's inside. Index: numbers · effects · the showroom · the species' cards · the
// character panel · putting it together.
#include "game/content/assembly/station_interior.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/ui/ui.h"
#include "game/content/data/models.h"
#include "game/content/data/models_kit.h"
#include "game/content/data/models_names.h"
#include "game/content/data/tuning.h"
#include "game/content/data/ui_layouts.h"
#include "game/framework/ui_kit.h"
#include "game/player/cam.h"
#include "game/station/ui_upgrade_character.h"
#include "game/station/ui_upgrades_animal.h"
#include "game/station/upgrade_station.h"

namespace Tarvek::content {
namespace {

namespace render = engine::render;
using kit::Rgba8;

// ---------------------------------------------------------------- numbers

// The showroom stands out front on the fields' side of the door, in the entrance's space (+z looks
// out of the door); turned a quarter, its own forward looks along the row towards the town, where the
// camera stands, so the trailing herd and the sign stay out of the picture.
constexpr glm::vec3 kShowroomAt{-5.5f, 0, 3.5f};
constexpr glm::vec3 kShowroomTurn{0, 90, 0};
// In the showroom's frame: the camera a little above the centred pedestal, looking down at it so the
// card and the character panel leave it the upper half of the screen.
constexpr glm::vec3 kCameraAt{-1, 9, 23};
constexpr glm::vec3 kFocusAt{-1, -1.8f, 3};
constexpr float kCameraFieldOfView = 50;
constexpr float kPedestalRadius = 1.25f;
constexpr float kPedestalHeight = 0.35f;

// ---------------------------------------------------------------- effects

render::ParticleSystem* Burst(engine::World& w, const char* name, engine::Transform& parent, glm::vec3 at,
                              render::Color colour, int count, float speed) {
    engine::GameObject* o = w.CreateObject(name, &parent);
    o->transform().SetLocalPosition(at);
    auto* p = o->AddComponent<render::ParticleSystem>();
    p->looping = false;
    p->playOnAwake = false;
    p->duration = 0.4f;
    p->rateOverTime = 0;
    p->bursts = {{0, count}};
    p->startLifetime = 0.9f;
    p->startSpeed = speed;
    p->startSpeedSpread = speed * 0.4f;
    p->spreadAngle = 55;
    p->startSize = 0.4f;
    p->endSize = 0.08f;
    p->startColor = colour;
    p->endColor = render::Color(colour.r, colour.g, colour.b, 0);
    p->gravityModifier = 0.5f;
    p->emitterRadius = 0.6f;
    return p;
}

// ---------------------------------------------------------------- the showroom

const std::shared_ptr<render::Mesh>& PedestalMesh(engine::World& w) {
    return ModelLibrary::Of(w).Mesh("Station/Pedestal", [] {
        kit::Shape s;
        s.Rod({0, kPedestalHeight / 2, 0}, kPedestalRadius, kPedestalHeight, Rgba8(240, 226, 196), {}, 24);
        s.Rod({0, kPedestalHeight + 0.02f, 0}, kPedestalRadius * 0.86f, 0.05f, Rgba8(214, 128, 16), {}, 24);
        return s.Build("Station/Pedestal");
    });
}

// The slot of `type` under the carousel: the pedestal ("model"), its first child holding the body.
AnimalToFill* BuildSlot(engine::World& w, engine::Transform& carousel, AnimalType type, UpgradePlace& place) {
    engine::GameObject* slot = w.CreateObject(fmt::format("AnimalToFill{}", static_cast<int>(type)), &carousel);
    slot->transform().SetLocalPosition(UIUpgradesAnimal::CentrePosition());
    auto* fill = slot->AddComponent<AnimalToFill>();
    fill->myAnimal = type;
    fill->myPlace = &place;
    // A species neither bought nor unlock-only is had at its level-up price.
    if (const auto* tuning = w.Get<Tuning>())
        fill->valueNeeded = static_cast<float>(tuning->Species(type).baseCostUpgrade);

    engine::GameObject* pedestal = w.CreateObject("Pedestal", &slot->transform());
    // Folded until the carousel places it.
    pedestal->transform().SetLocalScale(0.0f);
    engine::GameObject* holder = w.CreateObject("Holder", &pedestal->transform());
    holder->transform().SetLocalPosition({0, kPedestalHeight, 0});
    w.Instantiate(ModelPath(type, 0), &holder->transform());
    engine::GameObject* base = w.CreateObject("Base", &pedestal->transform());
    base->AddComponent<render::MeshRenderer>(PedestalMesh(w), ModelLibrary::Of(w).propMaterial());
    fill->model = pedestal;
    fill->particlesUp = {Burst(w, "Sparkles", slot->transform(), {0, 1.2f, 0}, Rgba8(255, 214, 60), 24, 5),
                         Burst(w, "Hearts", slot->transform(), {0, 2.0f, 0}, Rgba8(255, 120, 170), 10, 3)};
    return fill;
}

// ---------------------------------------------------------------- the species' cards

// The card of one slot on the station's screen, folded until the carousel centres its slot.
void BuildCard(ui_kit::UiKit& kit, const StationLayout& layout, engine::GameObject& screen, AnimalToFill& slot) {
    const int index = static_cast<int>(slot.myAnimal);
    engine::GameObject* card = kit.Panel(&screen, fmt::format("AnimalPanel{}", index).c_str(), layout.card);
    card->transform().SetLocalScale(0.0f);
    slot.upgradeUI = card;
    slot.textLevel = kit.Label(card, "textLevel", layout.level);
    slot.textUpgradeType = kit.Label(card, "textUpgradeType", layout.step);
    ui_kit::GaugeParts evolution = kit.Gauge(card, "EvolutionBar", layout.evolution);
    slot.evolutionFillImage = evolution.fill;

    engine::GameObject* area = kit.Node("ButtonArea", &card->transform());
    engine::ui::RectTransformOf(*area).Stretch();
    engine::ui::Button* price = kit.Button(area, fmt::format("CustomButton{}", index).c_str(), layout.price);
    auto* pays = price->gameObject().AddComponent<CustomButton>();
    pays->myAnimal = &slot;
    pays->buySprite = layout.buyFace.sprite;
    pays->buyColor = layout.buyFace.color;
    pays->evolveSprite = layout.evolveFace.sprite;
    pays->evolveColor = layout.evolveFace.color;
    pays->canUpSprite = layout.canUpFace.sprite;
    pays->canUpColor = layout.canUpFace.color;
    pays->cannotUpSprite = layout.cannotUpFace.sprite;
    pays->cannotUpColor = layout.cannotUpFace.color;
    slot.buttonImage = price->gameObject().GetComponent<engine::ui::Image>();
    if (auto* amount = price->gameObject().GetComponentInChildren<engine::ui::Text>(true)) {
        amount->gameObject().SetName("textAmount");
        slot.textAmount = amount;
    }
    ui_kit::GaugeParts flash = kit.Gauge(area, "imageToFill", layout.flash);
    flash.fill->SetFillAmount(0);
    slot.imageToFill = flash.fill;

    engine::ui::Button* ride = kit.Button(card, fmt::format("SwitchButton{}", index).c_str(), layout.ride);
    ride->onClick.Subscribe(&slot, [s = &slot] { s->ClickedOnSwitchButton(); });
    slot.switchButton = ride;
    slot.lockedObject = &kit.Picture(card, "lockedObject", layout.padlock)->gameObject();
    slot.lockedObject->SetActive(false);
}

// ---------------------------------------------------------------- the character panel

UIUpgradeCharacter* BuildCharacterPanel(ui_kit::UiKit& kit, const StationLayout& layout, engine::GameObject& screen) {
    engine::GameObject* panel = kit.Panel(&screen, "UIUpgradeCharacter", layout.statsPanel);
    for (int i = 0; i < kStatsTypeCount; ++i) {
        const float x = (static_cast<float>(i) - static_cast<float>(kStatsTypeCount - 1) / 2) * layout.statStep;
        ui_kit::LabelDef name = layout.statName;
        name.layout.offset.x += x;
        name.text.text = layout.statNames[static_cast<size_t>(i)];
        kit.Label(panel, fmt::format("statName{}", i).c_str(), name);
        ui_kit::ButtonDef def = layout.statButton;
        def.layout.offset.x += x;
        kit.Button(panel, fmt::format("buttonUpgrade{}", i).c_str(), def);
    }
    // Made after its buttons, which it collects when it is created.
    auto* character = panel->AddComponent<UIUpgradeCharacter>();
    std::vector<engine::ui::Button*> buttons;
    panel->GetComponentsInChildren(buttons, true);
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Held, a stat keeps rising while the herd can pay, faster and faster.
        auto* hold = buttons[i]->gameObject().AddComponent<MyNewCustomButton>();
        hold->onClickButton.Subscribe(character, [character, button = engine::Ref<engine::ui::Button>(buttons[i]), i] {
            if (button && button->interactable()) character->Upgrade(static_cast<int>(i));
        });
    }
    return character;
}

}  // namespace

// ---------------------------------------------------------------- putting it together

StationInterior BuildStationInterior(engine::World& world, UpgradePlace& place, EnterUpgradePlace& enter,
                                     engine::GameObject& screen) {
    StationInterior made;
    const StationLayout& layout = UiLayoutsFor(world, "Upgrade station").station;
    ui_kit::UiKit kit = ui_kit::UiKit::Of(world);

    // The frame stays at full scale, so the camera keeps its place while the showroom folds.
    engine::GameObject* frame = world.CreateObject("ShowroomFrame", &enter.transform());
    frame->transform().SetLocalPosition(kShowroomAt);
    frame->transform().SetLocalEulerAngles(kShowroomTurn);
    engine::GameObject* room = world.CreateObject("Showroom", &frame->transform());
    room->transform().SetLocalScale(0.0f);
    place.showroom = room;
    engine::GameObject* carouselObject = world.CreateObject("UIUpgradesAnimal", &room->transform());
    for (int i = 0; i < kAnimalTypeCount; ++i)
        made.slots[static_cast<size_t>(i)] =
            BuildSlot(world, carouselObject->transform(), static_cast<AnimalType>(i), place);
    place.evolveParticle =
        Burst(world, "EvolveBurst", carouselObject->transform(),
              UIUpgradesAnimal::CentrePosition() + glm::vec3(0, 1.5f, 0), Rgba8(170, 110, 240), 60, 8);

    for (AnimalToFill* slot : made.slots) BuildCard(kit, layout, screen, *slot);
    made.character = BuildCharacterPanel(kit, layout, screen);

    // The arrows come after the cards, so they draw over a card's edge.
    made.carousel = carouselObject->AddComponent<UIUpgradesAnimal>();
    made.carousel->leftArrow = kit.Button(&screen, "leftArrow", layout.leftArrow);
    made.carousel->rightArrow = kit.Button(&screen, "rightArrow", layout.rightArrow);
    enter.uiShopAnimals = made.carousel;

    engine::GameObject* eye = world.CreateObject("CamStation", &frame->transform());
    eye->transform().SetLocalPosition(kCameraAt);
    made.camera = eye->AddComponent<render::VirtualCamera>();
    made.camera->fieldOfView = kCameraFieldOfView;
    made.camera->SetPriority(Cam::kStandbyPriority);
    engine::GameObject* focus = world.CreateObject("CamStationFocus", &frame->transform());
    focus->transform().SetLocalPosition(kFocusAt);
    made.camera->SetLookAt(focus);
    enter.cameraBuilding = made.camera;
    return made;
}

}  // namespace Tarvek::content
