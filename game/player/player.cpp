// The player controller. Index: creation and first frame · joystick · speed · animator · start point
// · species · stars, bonuses and widgets · developer key · saving the herd.
#include "game/player/player.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "game/content/data/tuning.h"
#include "game/flow/game.h"
#include "game/framework/dump.h"
#include "game/player/cam.h"
#include "game/progression/save/data_manager.h"
#include "game/progression/stats/stats_manager.h"

namespace Tarvek {

// ---------------------------------------------------------------- creation and first frame

void Player::OnCreate() {
    TKBehaviour::OnCreate();
    Dump::Of(world()).Add(this, [this](nlohmann::json& out) { DumpState(out); });
    if (const TestStatsUtils* tuning = TestStatsUtils::Instance(world())) playerBaseSpeed = tuning->playerBaseSpeed;
    agent = gameObject().GetComponent<engine::NavAgent>();
    if (!agent) engine::log::Error("Player on '{}': there is no NavAgent on its object", gameObject().name());
    if (DataManager* data = dataManager())
        data->onAnimalLevelUp.Subscribe(this, [this](AnimalType type) { AnimalHaveLvUp(type); });
    else
        engine::log::Error("Player: there is no DataManager in the scene");
    ListenToTheGame();
}

// The species keys are written only while an animal is ridden, "model" only when that animal has
// one and "speed" only with an agent, so a reader of the dump must cope with missing keys.
void Player::DumpState(nlohmann::json& out) const {
    const glm::vec3 p = transform().position();
    out["player"] = {p.x, p.y, p.z};
    if (const RiddenAnimal* animal = currentAnimal.get()) {
        out["animal"] = Name(animal->myType);
        out["evolution"] = animal->GetEvolutionLevel();
        if (animal->animalModel) out["model"] = animal->animalModel->name();
        out["radius"] = animal->radius();
    }
    if (agent) out["speed"] = agent->speed;
    out["herd"] = babies.size();
    out["cantMove"] = cantMove;
}

void Player::ListenToTheGame() {
    Game* controller = game();
    // Without a controller at creation none of the four subscriptions below is made, and nothing
    // here tries again later.
    if (!controller) return;
    // Frozen while the camera shows a building opening, free again when it comes back.
    controller->onBuildingUnlockZoom.Subscribe(this, [this](int) {
        // The flag blocks new joystick destinations, but the agent would still walk to the one it
        // already has; dropping the path ends that step too.
        cantMove = true;
        if (agent) agent->ResetPath();
    });
    controller->onBuildingUnlockReturn.Subscribe(this, [this] { cantMove = false; });
    controller->onShowUiUnlock.Subscribe(this, [this](AnimalType type) { ShowUiUnlock(type); });
    controller->onDeveloperStar.Subscribe(this, [this] { AddAStar(); });
}

// Everything here depends on the save: with no DataManager the method ends at once, so speed
// recovery, herd saving and the joystick subscription never start.
void Player::OnFirstFrame() {
    DataManager* data = dataManager();
    if (!data) return;
    ActivateAds();

    // Fields below the current level count as already eaten.
    const int level = data->GetLevel();
    // Fields are counted from 0, so the last one eaten is level - 2: level 2 reads field 0 and
    // level 5 reads field 3, which needs at least four fields. Level 1 has eaten none and keeps
    // -1.
    spyPreviousStrenghtChew = -1;
    if (level >= 2) {
        if (const FieldList* fields = registry().Get<FieldList>(); fields && level - 2 < fields->FieldCount())
            spyPreviousStrenghtChew = static_cast<float>(fields->FieldStrength(level - 2));
        else
            engine::log::Error("Player: no grass fields give the strength of field {}; none counts as eaten",
                               level - 2);
    }

    if (HasStartPoint(level) && agent) {
        const glm::vec3 p = StartPoint(level);
        // The camera changes only after a successful warp; if the warp fails, both the player and
        // the view stay as the scene placed them.
        if (!agent->Warp(p))
            engine::log::Error("Player: no walkable ground at the start point ({}, {}, {})", p.x, p.y, p.z);
        // The start point lies on the fields, past the town's trigger the player never crosses.
        else if (Cam* rig = cam())
            rig->TransitionTo(CameraPos::PLAYING);
    }
    const glm::vec3 pos = transform().position();
    engine::log::Debug("Level : {} pos ({:.2f}, {:.2f}, {:.2f})", level, pos.x, pos.y, pos.z);

    StartRoutine(RecoverSpeed());

    // The saved herd comes back as babies of the species ridden last.
    const int saved = data->GetLittleAnimalNumber();
    if (saved > 0 && onBabyRequested.subscriberCount() == 0)
        engine::log::Error("Player: {} saved babies but no herd is connected to take them", saved);
    const AnimalType herdSpecies = data->GetPreviousAnimal();
    for (int i = 0; i < saved; ++i) onBabyRequested.Invoke(herdSpecies);
    // The counter shows the size of the herd after the requests, not the saved number, so it
    // reflects the babies that really joined.
    ShowBabiesNumber(static_cast<int>(babies.size()));
    // Started after the restore, so the routine's first remembered size is the restored herd and
    // bringing it back does not count as a change.
    StartRoutine(SaveHerdEverySecond());

    // Joystick input waits for the ridden animal to exist.
    InvokeCallback(0.001f, [this] {
        if (DataManager* d = dataManager()) ChangeToAnimal(d->GetPreviousAnimal());
        if (_joystick)
            _joystick->onMove().Subscribe(this, [this](glm::vec2 v, e_Action a) { OnMoveJoystick(v, a); });
        else
            engine::log::Error("Player: _joystick is not set, so the player cannot be steered");
    });
}

// ---------------------------------------------------------------- joystick

Game* Player::Controller() {
    Game* controller = game();
    if (!controller && !_reportedNoController)
        engine::log::Error("Player: there is no game controller, so the player stays put");
    // Finding a controller clears the flag, so the error is logged once for each stretch without
    // one rather than on every joystick event.
    _reportedNoController = !controller;
    return controller;
}

void Player::OnMoveJoystick(glm::vec2 vector, e_Action action) {
    // Handled before the checks below, so lifting the finger while frozen or outside play still
    // counts. Otherwise the flag would stay true and BlockAnimator(false) would choose "Walk" for
    // a player standing still.
    if (action == e_Action::ENDED) _isPlayerMoving = false;
    if (cantMove) return;
    const Game* controller = Controller();
    if (!controller || controller->currentState() != StateGameplay::PLAYING) return;
    switch (action) {
        case e_Action::EXECUTING: {
            const glm::vec2 v = glm::clamp(vector, glm::vec2(-1.0f), glm::vec2(1.0f));
            // Screen right is world +x, screen up is world +z; the deflection picks only the direction.
            const glm::vec3 world(v.x, 0.0f, v.y);
            const float length = glm::length(world);
            // A near-zero vector cannot be normalised, so it becomes a zero direction and the next
            // line leaves the agent's destination alone. A push of (0.3, 0.4) has length 0.5 and
            // gives (0.6, 0, 0.8), the same as a full push that way.
            _direction = length > 1e-5f ? world / length : glm::vec3(0.0f);
            if (_direction == glm::vec3(0.0f) || !agent) return;
            // The target is one unit ahead of where the player stands now, so walking goes on only
            // as long as these events keep arriving.
            agent->SetDestination(transform().position() + _direction);
            return;
        }
        case e_Action::BEGAN:
            // While a spell holds the animator the trigger is skipped, but the moving flag is
            // still updated, because BlockAnimator(false) reads it to choose the animation to
            // return to.
            if (!_blockAnimatorOnAnimation) SetAnimatorTriggers("Walk", "Idle");
            _isPlayerMoving = true;
            return;
        case e_Action::ENDED:
            // The agent is not stopped: it finishes its last one-unit step.
            if (!_blockAnimatorOnAnimation) SetAnimatorTriggers("Idle", "Walk");
            return;
    }
}

void Player::StopMovePlayer(bool hasToStop) {
    cantMove = hasToStop;
    // Cleared when freeing the player as well as when stopping it; the next BEGAN sets it again.
    // The agent's current path is not reset here, so it may still finish its last step.
    _isPlayerMoving = false;
}

// ---------------------------------------------------------------- speed

void Player::SetMultiplierSpeed(float multiplier) {
    // While the speed is held only strong slow-downs get through.
    if (_blockSpeed && multiplier >= -0.5f) return;
    // Reached when the speed is free or the multiplier is below -0.5; exactly -0.5 is refused
    // during a hold. Each accepted call restarts the full second.
    _cooldownSpeed = 1;
    // The reward is added after scaling, so a slow-down never shrinks it: base 9, reward 2 and
    // multiplier -0.5 give 2 + 4.5 = 6.5.
    if (agent) agent->speed = rewardSpeed + playerBaseSpeed * (1 + multiplier);
}

engine::Routine Player::RecoverSpeed() {
    for (;;) {
        const float normal = NormalSpeed();
        // The countdown runs only while the speed differs from normal and is not held, so a hold
        // pauses it with the remaining time kept. The exact float comparison works because
        // recovery assigns this same value. After a recovery the countdown stays at or below zero,
        // so a later change of rewardSpeed is applied on the next free frame.
        if (agent && agent->speed != normal && !_blockSpeed) {
            _cooldownSpeed -= time().deltaTime();
            if (_cooldownSpeed <= 0) {
                agent->speed = normal;
                onSpeedRecovered.Invoke();
            }
        }
        co_await engine::NextFrame{};
    }
}

// ---------------------------------------------------------------- animator

void Player::SetAnimatorTriggers(const char* set, const char* reset) {
    RiddenAnimal* animal = currentAnimal.get();
    if (!animal || !animal->animator) return;
    animal->animator->SetTrigger(set);
    // Clears the opposite trigger, which could otherwise still be pending and flip the animation
    // straight back.
    animal->animator->ResetTrigger(reset);
}

void Player::BlockAnimator(bool block, bool playerWalk) {
    // Both flags move together, so releasing the animator also ends a hold made through HoldSpeed.
    // They must be set before KeepWalking starts, since its loop runs only while the animator is
    // blocked.
    _blockSpeed = _blockAnimatorOnAnimation = block;
    if (!block) {
        if (RiddenAnimal* animal = currentAnimal.get(); animal && animal->animator)
            animal->animator->SetTrigger(_isPlayerMoving ? "Walk" : "Idle");
        return;
    }
    if (playerWalk) StartRoutine(KeepWalking());
}

engine::Routine Player::KeepWalking() {
    // The spell carries the player on in its last direction, even after the finger is lifted.
    while (_blockAnimatorOnAnimation && !_isPlayerMoving) {
        // With no direction recorded yet the target is the player's own position, so it stays
        // where it is.
        if (agent) agent->SetDestination(transform().position() + _direction);
        co_await engine::NextFrame{};
    }
}

// ---------------------------------------------------------------- start point

glm::vec3 Player::StartPoint(int level) {
    if (!HasStartPoint(level)) return glm::vec3(0.0f);
    // Fields come in groups of three, 160 units long; the group of `level` starts 10 units before.
    const int group = (level - 2) / 3;
    // The integer division keeps three levels on one point: levels 5 to 7 give group 1 and z =
    // 150, level 8 gives group 2 and z = 310.
    return {0.0f, 0.0f, static_cast<float>(group * 160 - 10)};
}

void Player::ResetPos() {
    if (!agent) return;
    const DataManager* data = dataManager();
    const glm::vec3 target = StartPoint(data ? data->GetLevel() : DataManager::DEFAULT_LEVEL);
    // The agent is off while the tween moves the transform, so the two do not fight over the
    // position; the warp then puts the agent where the tween ended. Up to level 4 the target is
    // the world origin.
    agent->SetEnabled(false);
    engine::tween::Move(transform(), target, 1.0f).OnComplete([this, target] {
        if (!agent) return;
        agent->Warp(target);
        agent->SetEnabled(true);
    });
}

// ---------------------------------------------------------------- species

void Player::ChangeToAnimal(AnimalType type) {
    const int index = static_cast<int>(type);
    // The range test comes first because the index is used on the array right after it. A refused
    // species returns before any event, save or destruction, so the current animal stays.
    if (!IsAnimalType(index) || animalTemplates[static_cast<size_t>(index)].empty() ||
        !world().HasTemplate(animalTemplates[static_cast<size_t>(index)])) {
        engine::log::Error("Player: no animal template for species {} ({})", Name(type), index);
        return;
    }
    engine::log::Debug("Changed to {}", Name(type));
    // Raised before the swap, so listeners that read currentAnimal still find the old animal.
    onPlayerAnimalChange.Invoke(type);
    if (DataManager* data = dataManager()) data->SetPreviousAnimal(type);
    if (transform().childCount() > 0) world().DestroyImmediate(&transform().GetChild(0)->gameObject());

    engine::GameObject* made = world().Instantiate(animalTemplates[static_cast<size_t>(index)], &transform());
    if (!made) return;
    // The first child is taken to be the ridden animal, and the next swap destroys child 0. Left
    // behind other children, the new animal would survive and something else would be removed.
    made->transform().SetAsFirstSibling();
    currentAnimal = made->GetComponentInChildren<RiddenAnimal>(true);
    if (!currentAnimal)
        engine::log::Error("Player: the template \"{}\" has no Animal", animalTemplates[static_cast<size_t>(index)]);
    ChangeSpell();
}

void Player::ChangeSpell() {
    if (RiddenAnimal* animal = currentAnimal.get()) onChangeSpell.Invoke(*animal);
}

void Player::AnimalHaveLvUp(AnimalType type) {
    RiddenAnimal* animal = currentAnimal.get();
    if (!animal || animal->myType != type) return;
    // The level rises before the event, so listeners already read the new one. Level-ups of
    // species not being ridden were dropped above.
    animal->GainLevel();
    onCurrentAnimalLevelUp.Invoke(*animal);
}

// ---------------------------------------------------------------- stars, bonuses and widgets

void Player::ActivateAds() { engine::log::Debug("Activate"); }

void Player::ShowUiUnlock(AnimalType type) { onShowUiUnlock.Invoke(type); }

void Player::ActivateBonus(BonusType type) {
    if (type != BonusType::NONE) onActivateBonus.Invoke(type);
}

void Player::AddAStar() {
    if (starObject.empty())
        engine::log::Error("Player: starObject is not set, so no star appears");
    else
        world().Instantiate(starObject);
    // Placed after the spawn, so later stars still appear but no longer try to open the building.
    if (_alreadyPickUpStar) return;
    // Only the first star of a run may open building 1, and only once.
    const DataManager* data = dataManager();
    if (data && !data->GetBuildingUnlock(1))
        InvokeCallback(1.5f, [this] {
            if (Game* controller = Controller()) controller->UnlockBuilding(1, true);
        });
    _alreadyPickUpStar = true;
}

// ---------------------------------------------------------------- developer key

void Player::OnUpdate() {
    const engine::Input* input = world().Get<engine::Input>();
    if (input && input->GetKeyDown(engine::Key::C)) onBabyRequested.Invoke(AnimalType::COW);
}

// ---------------------------------------------------------------- saving the herd

void Player::SaveHerd() {
    // Only the number of babies is stored, not their species, which is why OnFirstFrame brings
    // them all back as one species.
    if (DataManager* data = dataManager()) data->SetLittleAnimalNumber(static_cast<int>(babies.size()));
}

// Real (unscaled) time: what a kill loses is wall-clock play, and a frozen time scale must not hold
// the save back. Only a change is written, so a herd that stays put costs nothing.
engine::Routine Player::SaveHerdEverySecond() {
    size_t saved = babies.size();
    for (;;) {
        co_await engine::RealSeconds{kHerdSaveInterval};
        // Only sizes at the interval are compared: a herd going from 5 to 7 and back to 5 in
        // between writes nothing.
        if (babies.size() == saved) continue;
        saved = babies.size();
        SaveHerd();
    }
}

void Player::OnPause(bool paused) {
    // Saves at once instead of waiting for the interval, since a paused app may be killed without
    // reaching OnQuit.
    if (paused) SaveHerd();
}

void Player::OnQuit() {
    SaveHerd();
    TKBehaviour::OnQuit();
}

void Player::ShowBabiesNumber(int number) { onShowBabiesNumber.Invoke(number); }

}  // namespace Tarvek
