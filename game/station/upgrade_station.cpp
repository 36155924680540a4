// The upgrade station. Index: the slot (start, purchase, buttons and padlock, evolution model,
// pedestal) · the slot's button · the building · the entrance.
#include "game/station/upgrade_station.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_tweens.h"
#include "game/animals/animal.h"
#include "game/fields/grass_manager.h"
#include "game/flow/game.h"
#include "game/player/cam.h"
#include "game/player/herd.h"
#include "game/player/player.h"
#include "game/progression/save/data_manager.h"
#include "game/progression/stats/stats_manager.h"
#include "game/services/ads_manager.h"
#include "game/services/analytics_manager.h"
#include "game/services/tk_manager.h"
#include "game/station/ui_upgrades_animal.h"

namespace Tarvek {

namespace {

std::string Whole(float value) { return fmt::format("{:.0f}", value); }

// Takes null and does nothing with it, so callers can pass scene references that were left empty,
// or SetButton's area when the button image has no parent.
void Show(engine::GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace

// ---------------------------------------------------------------- the slot: start

void AnimalToFill::OnCreate() {
    TKBehaviour::OnCreate();
    for (const auto& o : abUpgrades) Show(o.get(), false);
    for (const auto& o : controlUpgrades) Show(o.get(), true);
}

// Brings the slot in line with the save. The step's type and price are settled first, in the
// branch below, because SetButton, the fill and ShowAmount all read them afterwards.
void AnimalToFill::OnFirstFrame() {
    StatsManager* stats = StatsManager::Instance(world());
    DataManager* data = dataManager();
    // Without both managers the slot stays as the scene built it: no price, no button face and no
    // turning pedestal. The message names the one that is absent, StatsManager first.
    if (!stats || !data) {
        engine::log::Error("AnimalToFill {}: the scene has no {}", Name(myAnimal),
                           stats ? "DataManager" : "StatsManager");
        return;
    }
    SetupModel();
    myLevel = data->GetLevelAnimal(myAnimal);
    ShowLevel();
    // Level 0 means the species is not yet had; any other saved level counts as unlocked.
    if (myLevel != 0) {
        stats->SetBaseIsUnlocked(myAnimal, true);
        Unlock();
        SetupCurrentCost();
        std::string evolved = stats->SetupEvolution(myAnimal, myLevel);
        // At exactly an evolution's level the replay passes nothing, yet the evolutions before it
        // were bought: the last of them is shown, as the ridden animal shows it.
        if (evolved.empty()) evolved = stats->GetCurrentEvolution(myAnimal, stats->GetCurrentEvolutionNumber(myAnimal));
        // An empty name changes nothing, so a species with no evolution behind it keeps the
        // scene's model.
        SetEvolution(evolved);
    } else {
        _typeOfUpgrade = stats->GetUnlockType(myAnimal);
        if (_typeOfUpgrade == UpgradeType::BUY) valueNeeded = static_cast<float>(stats->GetBuyCost(myAnimal));
        stats->SetBaseIsUnlocked(myAnimal, false);
        Fade();
    }
    if (switchButton) switchButton->gameObject().SetActive(myLevel != 0);
    // The previous type is still NONE here, so a slot that loads with an evolution on offer shows
    // its button without counting an evolution as bought.
    SetButton(_typeOfUpgrade);
    // A price of 0 would divide by zero, so it gives an empty fill instead.
    if (imageToFill) imageToFill->SetFillAmount(valueNeeded > 0 ? _currentValue / valueNeeded : 0);
    ShowAmount();
    ShowEvolutionBar();
    Turn();
}

// Searches the whole slot, inactive children included. SetEvolution calls it again after swapping
// the body, because the references found before pointed into the model that was destroyed.
void AnimalToFill::SetupModel() {
    _myOutline = gameObject().GetComponentInChildren<engine::render::Outline>(true);
    animalAnimator = gameObject().GetComponentInChildren<engine::render::Animator>(true);
}

void AnimalToFill::SetupCurrentCost() {
    StatsManager* stats = StatsManager::Instance(world());
    if (!stats) return;
    // A cost of -1 says that no evolution is on offer at this level, and the step becomes a plain
    // level up with its own price. Any other cost makes the next step an evolution.
    int c = stats->GetCostEvolutionUpgrade(myAnimal, myLevel);
    if (c == -1) {
        _typeOfUpgrade = UpgradeType::BASIC_UPGRADE;
        c = stats->GetCurrentUpgradeCost(myAnimal, myLevel);
    } else {
        _typeOfUpgrade = UpgradeType::EVOLUTION;
    }
    valueNeeded = static_cast<float>(c);
}

void AnimalToFill::ShowAmount() {
    if (textAmount) textAmount->SetText(Whole(valueNeeded));
}

void AnimalToFill::ShowLevel() {
    if (textLevel) textLevel->SetText(fmt::format("Level {}", myLevel));
}

void AnimalToFill::ShowEvolutionBar() {
    StatsManager* stats = StatsManager::Instance(world());
    engine::ui::Image* bar = evolutionFillImage.get();
    if (!stats || !bar) return;
    // The bar measures the way from the last evolution's level to the next one's. With evolutions
    // at levels 10 and 20 and the slot at 13, it fills to (13 - 10) / (20 - 10) = 0.3.
    const int next = stats->GetNextEvolutionLevel(myAnimal);
    engine::Transform* frame = bar->transform().parent();
    // With no further evolution the parent frame is switched off, which hides the bar along with
    // it.
    if (next == -1) {
        if (frame) frame->gameObject().SetActive(false);
        return;
    }
    // An earlier call may have hidden the frame, so it is switched on again.
    if (frame) frame->gameObject().SetActive(true);
    const float current = static_cast<float>(stats->GetCurrentEvolutionLevel(myAnimal));
    const float span = static_cast<float>(next) - current;
    bar->SetFillAmount(span > 0 ? (static_cast<float>(myLevel) - current) / span : 0);
}

// ---------------------------------------------------------------- the slot: purchase

void AnimalToFill::HasBeenFilled() {
    DataManager* data = dataManager();
    StatsManager* stats = StatsManager::Instance(world());
    // Checked before the level is raised, so a purchase without both managers changes neither the
    // save nor the slot.
    if (!data || !stats) return;
    myLevel = data->UpgradeLevelAnimal(myAnimal);
    if (myAnimal == AnimalType::COW && myLevel % kCowMilestone == 0)
        CountEvent(kEventTwentyLevelsCow, "Custom event : 20 more levels on cow");

    _currentValue = 0;
    if (engine::ui::Image* flash = imageToFill.get()) {
        // A second purchase within the flash time would otherwise leave two tweens driving the
        // same fill.
        engine::tween::Kill(*flash);
        // The flash ends on an empty fill. The image is looked up again in the callback, as it may
        // be gone by the time the tween completes.
        engine::tween::Fill(*flash, 1, kFlashTime).OnComplete(this, [this] {
            if (imageToFill) imageToFill->SetFillAmount(0);
        });
    }

    // The flag still tells whether the slot was unlocked before this purchase; Unlock sets it, so
    // it has to be read first. A new species is then ridden at once through the same call as the
    // switch button.
    if (!isUnlocked) {
        CountEvent(kEventUnlockAnimal, "Custom event : Unlock new animal");
        if (switchButton) {
            switchButton->gameObject().SetActive(true);
            switchButton->SetInteractable(true);
        }
        if (textLevel) textLevel->gameObject().SetActive(true);
        Unlock();
        ClickedOnSwitchButton();
    } else {
        const Game* g = game();
        // `_typeOfUpgrade` still names the step just taken, because SetupCurrentCost replaces it
        // only further down. Only plain level ups are reported, and only when the game's setting
        // asks for it.
        if (g && g->ABUpgradeBecomeMoreExpensive() && _typeOfUpgrade == UpgradeType::BASIC_UPGRADE)
            stats->HaveBeenUpgraded(myAnimal, myLevel);
    }

    // Works from the level raised above and has to run before SetButton and ShowAmount, which show
    // the type and price it sets.
    SetupCurrentCost();
    SetButton(_typeOfUpgrade);
    ShowAmount();
    ShowLevel();
    if (engine::ui::Text* label = textLevel.get()) {
        // The label grows to 1.1 times its size in 0.1 s and returns to 1 in another 0.1 s.
        engine::tween::Scale(label->transform(), kLevelBounce, kLevelBounceTime)
            .Then(engine::tween::Scale(label->transform(), 1.0f, kLevelBounceTime));
    }
    // Fired after SetButton, which may have put an evolved body on the pedestal and found its
    // animator, so the jump goes to the model now standing there.
    if (animalAnimator) animalAnimator->SetTrigger("Jump");
    // Also after SetButton, since that may have unlocked an evolution in the stats from which the
    // bar takes its two ends.
    ShowEvolutionBar();
    for (const auto& p : particlesUp)
        if (p) p->Play();
}

// Falls back to the slot's own position when it has no pedestal.
glm::vec3 AnimalToFill::SlotPosition() const { return model ? model->transform().position() : transform().position(); }

void AnimalToFill::ClickedOnSwitchButton() {
    if (Player* p = player()) p->ChangeToAnimal(myAnimal);
}

// The line is logged in any case; the event is sent only when the hub and its analytics manager
// exist.
void AnimalToFill::CountEvent(int index, const char* line) {
    engine::log::Debug("{}", line);
    Velkit::TKManager* hub = tkManager();
    if (hub && hub->analyticsManager) hub->analyticsManager->AddCustomEvent(index);
}

// ---------------------------------------------------------------- the slot: buttons and padlock

void AnimalToFill::SetButton(UpgradeType type) {
    if (type == _previousTypeOfUpgrade) return;
    // The button area is the image's parent, and null when either is absent; Show then leaves it
    // alone.
    engine::GameObject* area =
        buttonImage && buttonImage->transform().parent() ? &buttonImage->transform().parent()->gameObject() : nullptr;
    switch (type) {
        case UpgradeType::BUY:
            // HasBeenFilled switches the level text on again at the first purchase.
            if (textLevel) textLevel->gameObject().SetActive(false);
            break;
        case UpgradeType::UNLOCKABLE:
            // The whole button area goes, so a species that can only be unlocked offers nothing to
            // press while its padlock shows.
            Show(area, false);
            if (textUpgradeType) textUpgradeType->SetText("LOCKED");
            Show(lockedObject.get(), true);
            break;
        case UpgradeType::EVOLUTION:
        case UpgradeType::BASIC_UPGRADE:
            // Undoes what the UNLOCKABLE case did, for a slot that has just left it.
            Show(area, true);
            Show(lockedObject.get(), false);
            if (textUpgradeType) textUpgradeType->SetText(type == UpgradeType::EVOLUTION ? "EVOLVE" : "UPGRADE");
            break;
        case UpgradeType::NONE: break;
    }
    if (_previousTypeOfUpgrade == UpgradeType::EVOLUTION) {
        // The evolution offered before this purchase has been bought.
        CountEvent(kEventBoughtEvolve, "Custom event : Bought evolve");
        // UnlockEvolution gives the template name of the new body, and SetEvolution swaps the
        // model. Going from EVOLUTION to BASIC_UPGRADE, for example, passes through here once.
        if (StatsManager* stats = StatsManager::Instance(world())) SetEvolution(stats->UnlockEvolution(myAnimal));
        if (UpgradePlace* place = myPlace.get(); place && place->evolveParticle) place->evolveParticle->Play();
    }
    // Stored last, because the check above needs the type that was on offer before this call.
    _previousTypeOfUpgrade = type;
}

void AnimalToFill::Unlock() {
    isUnlocked = true;
    // Solid again, so it sorts with the opaque geometry.
    Tint(1, 0, engine::render::Material::kQueueGeometry);
}

// Changes only the look: `isUnlocked` starts false and is left to Unlock.
void AnimalToFill::Fade() { Tint(kLockedAlpha, kTransparentMode, engine::render::Material::kQueueTransparent); }

// The body wears a copy of its first renderer's material; every part that shares that material
// takes the copy, so the whole model changes look at once.
void AnimalToFill::Tint(float alpha, float mode, int queue) {
    if (!model) return;
    std::vector<engine::render::MeshRenderer*> renderers;
    model->GetComponentsInChildren(renderers, true);
    if (renderers.empty() || !renderers[0]->sharedMaterial()) return;
    // Held by value, so the old material stays alive for the comparisons below while the renderers
    // let go of it one after the other.
    const std::shared_ptr<engine::render::Material> worn = renderers[0]->sharedMaterial();
    // Changing the shared material itself would alter every other object that wears it.
    auto copy = worn->Instantiate();
    copy->color.a = alpha;
    copy->SetFloat("_Mode", mode);
    copy->renderQueue = queue;
    for (engine::render::MeshRenderer* r : renderers)
        if (r->sharedMaterial() == worn) r->SetSharedMaterial(copy);
}

// ---------------------------------------------------------------- the slot: evolution model

engine::GameObject* AnimalToFill::body() const {
    // Null when the pedestal, its holder or the body is absent. SetEvolution can still fill an
    // empty holder, as it then has no old body to destroy.
    if (!model || model->transform().childCount() == 0) return nullptr;
    engine::Transform* holder = model->transform().GetChild(0);
    return holder->childCount() > 0 ? &holder->GetChild(0)->gameObject() : nullptr;
}

// Every check comes before the first change, so an unknown template or a pedestal without a holder
// leaves the old model standing.
void AnimalToFill::SetEvolution(const std::string& evolution) {
    if (evolution.empty()) return;
    if (!model || model->transform().childCount() == 0) {
        engine::log::Error("AnimalToFill {}: the pedestal holds no body to evolve", Name(myAnimal));
        return;
    }
    if (!world().HasTemplate(evolution)) {
        engine::log::Error("AnimalToFill {}: no model template \"{}\"; the old model stays", Name(myAnimal), evolution);
        return;
    }
    engine::Transform* holder = model->transform().GetChild(0);
    // Taken before the new model is made. In an empty holder the new model would be the first
    // child, and body() would return it as the old one to be destroyed.
    engine::GameObject* old = body();
    engine::GameObject* made = world().Instantiate(evolution, holder);
    made->transform().SetLocalScale(glm::vec3(1.0f));
    // The new body takes over the old animator's controller, which has to happen while the old
    // body still exists.
    if (engine::render::Animator* fresh = made->GetComponentInChildren<engine::render::Animator>(true);
        fresh && animalAnimator && animalAnimator->runtimeAnimatorController())
        fresh->SetController(animalAnimator->runtimeAnimatorController());
    // Destroyed at once, so that SetupModel's search below cannot find the old outline or
    // animator.
    if (old) world().DestroyImmediate(old);
    // body() takes the holder's first child, so the new model has to stand there.
    made->transform().SetAsFirstSibling();
    SetupModel();
    // A player riding this species is changed to it again, so the ride follows the evolution.
    if (Player* p = player(); p && p->currentAnimal && p->currentAnimal->myType == myAnimal)
        p->ChangeToAnimal(myAnimal);
}

// ---------------------------------------------------------------- the slot: pedestal

void AnimalToFill::Turn() {
    if (!model) return;
    // FoldTurn works out the pedestal's angle from this moment. StartTurn leaves it alone, so
    // restarting the tween does not shift the count of turns.
    _turnStart = time().time();
    StartTurn(0);
}

void AnimalToFill::StartTurn(float yawDegrees) {
    engine::Transform& pedestal = model->transform();
    pedestal.SetLocalEulerAngles(glm::vec3(0.0f, yawDegrees, 0.0f));
    // One turn looped for ever: the same as starting the next turn when one ends, without making a
    // tween every eight seconds of play.
    _turn = engine::tween::LocalRotate(pedestal, {0, 360, 0}, kTurnTime, engine::tween::RotateMode::LocalAxisAdd)
                .SetEase(engine::tween::Ease::Linear)
                .SetLoops(-1);
    // The showroom may have been folded before this slot began to turn; the new tween then waits
    // for FoldTurn.
    if (_turnFolded) _turn.Pause();
}

void AnimalToFill::FoldTurn(bool folded) {
    // A repeated call with the same state would otherwise restart the turn for nothing.
    if (folded == _turnFolded) return;
    _turnFolded = folded;
    if (folded) {
        _turn.Pause();
        return;
    }
    // When Turn has not run yet, clearing the flag is enough: Turn will start the tween unpaused.
    if (!model || !_turn.IsActive()) return;
    // Started afresh from the angle the turns have reached by now, so the rule holds across a fold.
    _turn.Kill();
    // Only the fraction of a turn matters for the angle. At 20 s after Turn, with 8 s to a turn,
    // 2.5 turns have passed, the fraction is 0.5 and the pedestal starts at 180 degrees.
    const double turns = (time().time() - _turnStart) / kTurnTime;
    StartTurn(static_cast<float>(360.0 * (turns - std::floor(turns))));
}

// ---------------------------------------------------------------- the slot's button

void CustomButton::OnCreate() {
    TKBehaviour::OnCreate();
    _myButton = gameObject().GetComponent<engine::ui::Button>();
    _buttonImage = gameObject().GetComponent<engine::ui::Image>();
    costNumber = gameObject().GetComponentInChildren<engine::ui::Text>(true);
    // Taken once while the button is at rest. Pressed returns to this size; reading the scale
    // during a press would make the button smaller with each one.
    baseScale = transform().localScale();
    // A purchase at one slot changes the herd that pays for all of them, so each button checks its
    // price again.
    if (Player* p = player()) p->onPlayerBuy.Subscribe(this, [this] { SetActivate(); });
    if (_myButton)
        _myButton->onClick.Subscribe(this, [this] { Pressed(); });
    else
        engine::log::Error("CustomButton on '{}': there is no Button on its object", gameObject().name());
}

// A button that is enabled again takes up the slot's present price and the present herd.
void CustomButton::OnEnable() { SetActivate(); }

void CustomButton::Face(engine::ui::SpriteShape sprite, const engine::render::Color& color, const char* name) {
    // Recorded before the image check, so face() answers even for a button without an image.
    _face = name;
    if (!_buttonImage) return;
    _buttonImage->SetSprite(engine::ui::UISystem::Of(world()).sprite(sprite));
    _buttonImage->SetColor(color);
}

void CustomButton::SetActivate() {
    const AnimalToFill* slot = myAnimal.get();
    if (!slot || !_myButton) return;
    // Pressed pays this copy, so a change of the slot's price reaches the button only through
    // another SetActivate.
    _neededValue = slot->valueNeeded;
    const Player* p = player();
    const float herd = p ? static_cast<float>(p->babies.size()) : 0;
    // Exactly enough babies will do: a price of 10 passes with 10 and fails with 9. Without a
    // player the herd counts as 0, and `cheatButton` lifts the check.
    if (_neededValue > herd && !(p && p->cheatButton)) {
        Face(cannotUpSprite, cannotUpColor, "cannotUp");
        _myButton->SetInteractable(false);
        return;
    }
    _myButton->SetInteractable(true);
    // Only buying and evolving have faces of their own; every other type takes the level-up face.
    switch (slot->GetCurrentUpgradeType()) {
        case UpgradeType::BUY: Face(buySprite, buyColor, "buy"); break;
        case UpgradeType::EVOLUTION: Face(evolveSprite, evolveColor, "evolve"); break;
        default: Face(canUpSprite, canUpColor, "canUp"); break;
    }
}

void CustomButton::Pressed() {
    // Quick presses would otherwise stack their tweens. Both targets are derived from `baseScale`,
    // so an interrupted press still ends at the full size.
    engine::tween::Kill(transform());
    engine::tween::Scale(transform(), baseScale - glm::vec3(kPressShrink), kPressTime)
        .Then(engine::tween::Scale(transform(), baseScale, kPressTime));
    Herd* herd = Herd::Instance(world());
    if (!herd) {
        engine::log::Error("CustomButton: no herd to pay with");
        return;
    }
    // The slot goes along as the station slot to be filled, at the price last seen by SetActivate.
    herd->UpgradeAnimal(myAnimal.get(), _neededValue);
}

// ---------------------------------------------------------------- the building

void UpgradePlace::ReturnToGame() {
    if (Cam* rig = cam()) rig->TransitionTo(CameraPos::LARGE);
    // The first leave activates the ads and shows none; later leaves ask for an interstitial, with
    // a callback that does nothing.
    if (isFirstTime) {
        if (Player* p = player()) p->ActivateAds();
    } else if (Velkit::TKManager* hub = tkManager(); hub && hub->adsManager) {
        hub->adsManager->ShowInterstitial(engine::Callback<>(this, [] {}), 0, false);
    }
    isFirstTime = false;
    if (Game* g = game(); g && !g->ABIslesMap()) DreamOfTheNextField();
    ShowShowroom(false);
    Building::ReturnToGame();
}

void UpgradePlace::DreamOfTheNextField() {
    const DataManager* data = dataManager();
    GrassManager* fields = GrassManager::Instance(world());
    Player* p = player();
    if (!data || !fields || !p) return;
    // Levels count from 1 and fields from 0, so level 1 looks at field 0.
    const int f = data->GetLevel() - 1;
    // A level past the last field has no field to dream of.
    if (f < 0 || f >= fields->FieldCount()) return;
    if (!fields->SimulateGrassCut(f)) return;
    // Null when nothing is ridden or the ridden object is not an Animal; the check below then
    // gives up the dream.
    auto* animal = dynamic_cast<Animal*>(p->currentAnimal.get());
    const auto& texture = fields->fieldSettings[static_cast<size_t>(f)].fieldColor;
    if (!animal || !texture) return;
    // One pixel stands for the whole field's colour. Its bytes are scaled to the range 0 to 1, so
    // 255 becomes 1.
    const glm::u8vec4 pixel = texture->GetPixel(1, 1);
    animal->DreamColor(glm::vec4(pixel) / 255.0f);
}

void UpgradePlace::OnFirstFrame() {
    BuildingToUnlock::OnFirstFrame();
    // The showroom is built folded.
    if (engine::GameObject* room = showroom.get(); room && room->transform().localScale().x == 0) FoldTurns(true);
}

void UpgradePlace::FoldTurns(bool folded) {
    engine::GameObject* room = showroom.get();
    if (!room) return;
    _slots.clear();
    // Inactive slots are included, so a hidden one does not keep turning. The list is emptied
    // after use and holds no slot pointers between folds.
    room->GetComponentsInChildren<AnimalToFill>(_slots, true);
    for (AnimalToFill* slot : _slots) slot->FoldTurn(folded);
    _slots.clear();
}

void UpgradePlace::ShowShowroom(bool shown) {
    engine::GameObject* room = showroom.get();
    if (!room) return;
    FoldTurns(!shown);
    // Leaving while the room is still unfolding would otherwise let that tween scale it up again
    // after it was set to 0.
    engine::tween::Kill(room->transform());
    if (shown) {
        engine::tween::Scale(room->transform(), 1.0f, kShowroomTime).SetEase(engine::tween::Ease::OutBack);
    } else {
        room->transform().SetLocalScale(0.0f);
    }
}

// ---------------------------------------------------------------- the entrance

void EnterUpgradePlace::InitBuilding() {
    engine::log::Debug("Custom event : Enter shop");
    if (Velkit::TKManager* hub = tkManager(); hub && hub->analyticsManager)
        hub->analyticsManager->AddCustomEvent(kEventEnterShop);
    if (Player* p = player()) p->SellPlace = transform().position() + glm::vec3(kSellOffset, 0, 0);
    OpenInside();
    // The entrance knows its building only by a general type; one that is not an UpgradePlace has
    // no showroom to open.
    if (auto* place = dynamic_cast<UpgradePlace*>(myBuilding.get())) place->ShowShowroom(true);
    // The delay of 1 s outlasts the showroom's 0.35 s unfolding, so pending unlocks are presented
    // in a room that is fully open.
    InvokeCallback(kCarouselDelay, [this] {
        if (UIUpgradesAnimal* carousel = uiShopAnimals.get()) carousel->EnterUpgradesAnimal();
    });
}

}  // namespace Tarvek
