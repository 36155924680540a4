/*
 * Runs the game as a small state machine. The first frame enters Home, which rebuilds the map and
 * rolls on into Playing; Lose waits for a menu button, while Win advances the saved level and is
 * carried back to Playing by the win menu. Listeners hear of a state before its menus and hub
 * calls are handled, so they cannot count on those effects yet. Unlocks are checked after a win,
 * and buildings open through delayed callbacks.
 */
#include "game/flow/game.h"

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "game/flow/resources_manager.h"
#include "game/framework/dump.h"
#include "game/progression/save/data_manager.h"
#include "game/services/tk_manager.h"

namespace Tarvek {

// ---------------------------------------------------------------- state

int Game::Level() const { return dataManager() ? dataManager()->GetLevel() : DataManager::DEFAULT_LEVEL; }

// Only Home makes a second pass: it is stored, announced and handled, then value becomes Playing,
// which differs from the stored Home, so the loop runs again. The other states return after one
// pass. _state is stored before the listeners run, so a listener writing the same state again
// changes nothing.
void Game::state(States value) {
    while (value != _state) {
        _state = value;
        onStateChange.Invoke(value);
        switch (value) {
            case States::Home:
                HideAllMenus();
                if (menuHome) menuHome->Display();
                Reset();
                // Home is a reset: play starts again within the same change.
                value = States::Playing;
                continue;
            case States::Playing:
                if (tkManager()) tkManager()->OnGameStarted(Level());
                HideAllMenus();
                if (menuGame) menuGame->Display();
                break;
            case States::Lose:
                if (tkManager()) tkManager()->OnGameFinished(false, 0);
                HideAllMenus();
                if (menuLose) menuLose->Display();
                break;
            case States::Win:
                // The next rebuild takes the map of the new level.
                if (resourcesManager()) resourcesManager()->mapLast(nullptr);
                if (tkManager()) tkManager()->OnGameFinished(true, 0);
                // Has to come before the win menu shows: the nested Playing reports Level() to the
                // hub, and that must be the new level.
                if (dataManager()) dataManager()->NextLevel();
                HideAllMenus();
                // Showing the win menu enters Playing, nested here, with the new level.
                if (menuWin) menuWin->Display();
                CheckForUnlocks();
                break;
            case States::None: break;
        }
        return;
    }
}

// Stored before the event, which carries no value: listeners have to read currentState() to learn
// it.
void Game::currentState(StateGameplay value) {
    _currentState = value;
    onStateGameplayChange.Invoke();
}

void Game::CurrentFieldMax(int value) {
    _currentFieldMax = value;
    if (dataManager()) dataManager()->SetCurrentMaxFIeld(value);
}

void Game::HideAllMenus() {
    if (menuHome) menuHome->Hide();
    if (menuGame) menuGame->Hide();
    if (menuLose) menuLose->Hide();
    if (menuWin) menuWin->Hide();
}

void Game::Reset() {
    if (map) {
        world().Destroy(&map->gameObject());
        map = nullptr;
    }
    ResourcesManager* loader = resourcesManager();
    if (!loader) return;
    // After a loss the loader still holds its last choice and gives the same map again; a win
    // clears that choice.
    const auto chosen = loader->GetMap();
    if (!chosen) {
        engine::log::Error("Game: the map loader gives no map for level {}, so the level has no ground", Level());
        return;
    }
    map = chosen->Instantiate(world(), &transform());
}

void Game::Win() {
    // Both counts start equal, so a win normally passes the maximum: from 2 the field becomes 3,
    // which exceeds 2, so 3 is saved and Win is entered. The maximum is raised first because the
    // field banner reads it during the state change.
    _currentField += 1;
    if (_currentField <= static_cast<float>(_currentFieldMax)) return;
    CurrentFieldMax(_currentFieldMax + 1);
    state(States::Win);
}

void Game::Lose() {
    if (_state == States::Playing) state(States::Lose);
}

// ---------------------------------------------------------------- unlocks

void Game::CheckForUnlocks() {
    // The level has already been advanced here. The tests are exact matches, so a reward comes on
    // arriving at its level, not on being past it.
    const int level = Level();
    engine::log::Debug("Current level : {}", level);
    if (level == 5) {
        if (!dataManager() || !dataManager()->GetBuildingUnlock(2)) UnlockBuilding(2, true);
    } else if (level == 4) {
        if (SpeciesRoster* stats = Stats())
            stats->UnlockAnimal(AnimalType::DONKEY);
        else
            engine::log::Error("Game: no stats manager is linked, so the donkey stays locked at level 4");
        onShowUiUnlock.Invoke(AnimalType::DONKEY);
    }
}

void Game::UnlockBuilding(int index, bool withCam) {
    BuildingRow* row = Buildings();
    if (!row) {
        engine::log::Error("Game: no buildings manager is linked, so building {} stays closed", index);
        return;
    }
    if (row->IsBuildingAlreadyUnlocked(index)) return;
    // Filled when the building opens, read when the camera comes back.
    auto target = std::make_shared<engine::Ref<engine::GameObject>>();
    if (withCam) {
        onBuildingUnlockZoom.Invoke(index);
        // The delays order the two callbacks: the opening at 1.2 s fills target before the return
        // at 3 s reads it. With the order reversed, the arrow would be pointed at nothing.
        InvokeCallback(kUnlockReturnDelay, [this, target] {
            onBuildingUnlockReturn.Invoke();
            onPointArrow.Invoke(*target ? &(*target)->transform() : nullptr);
        });
    }
    InvokeCallback(kUnlockOpenDelay, [this, index, withCam, target] {
        BuildingRow* opening = Buildings();
        if (!opening) return;
        engine::Transform* opened = opening->UnlockBuilding(index, withCam, true);
        *target = opened ? &opened->gameObject() : nullptr;
    });
}

// ---------------------------------------------------------------- hooks

void Game::OnCreate() {
    TKBehaviour::OnCreate();
    Dump::Of(world()).Add(this, [this](nlohmann::json& out) {
        out["state"] = Name(_state);
        out["gameplay"] = Name(_currentState);
        out["fieldMax"] = _currentFieldMax;
    });
    _currentFieldMax = dataManager() ? dataManager()->GetCurrentMaxFIeld() : 0;
    _currentField = static_cast<float>(_currentFieldMax);
}

// Goes through the whole list instead of stopping at the first gap, so one run names everything
// that is missing. A false result does not stop play: state() tests each of these pieces for null
// before using it.
bool Game::CheckScene() {
    bool whole = true;
    auto need = [&whole](bool present, const char* what) {
        if (present) return;
        engine::log::Error("Game: the scene gives the game controller no {}", what);
        whole = false;
    };
    need(static_cast<bool>(menuHome), "menuHome");
    need(static_cast<bool>(menuGame), "menuGame");
    need(static_cast<bool>(menuLose), "menuLose");
    need(static_cast<bool>(menuWin), "menuWin");
    need(dataManager() != nullptr, "save store (DataManager)");
    need(resourcesManager() != nullptr, "map loader (ResourcesManager)");
    need(tkManager() != nullptr, "services hub (TKManager)");
    return whole;
}

// Entering Home here and not in OnCreate lets listeners that subscribe in their own OnCreate, as
// the field banner does, hear the first changes.
void Game::OnFirstFrame() {
    CheckScene();
    state(States::Home);
    if (tkManager()) tkManager()->tkConfig.InterstitialInterval = kInterstitialIntervalInGame;
}

void Game::OnQuit() {
    TKBehaviour::OnQuit();
    if (tkManager()) tkManager()->tkConfig.InterstitialInterval = kInterstitialIntervalDefault;
}

void Game::OnUpdate() {
    const engine::Input* input = world().Get<engine::Input>();
    if (!input) return;
    // Developer shortcuts; only a hardware keyboard sends these keys.
    if (input->GetKeyDown(engine::Key::H)) UnlockBuilding(0, false);
    if (input->GetKeyDown(engine::Key::G)) {
        if (SpeciesRoster* stats = Stats()) {
            stats->MarkAnimalLocked(AnimalType::DONKEY);
            stats->UnlockAnimal(AnimalType::DONKEY);
        } else {
            engine::log::Error("Game: no stats manager is linked, so the donkey unlock cannot be replayed");
        }
    }
    if (input->GetKeyDown(engine::Key::J)) UnlockBuilding(2, false);
    // GetKey, unlike GetKeyDown, stays true while the key is down, so holding K raises the event
    // every frame.
    if (input->GetKey(engine::Key::K)) onDeveloperStar.Invoke();
}

}  // namespace Tarvek
