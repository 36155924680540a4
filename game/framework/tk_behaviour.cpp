#include "game/framework/tk_behaviour.h"

#include "engine/platform/platform.h"

#include <stdexcept>

#include "game/flow/game.h"
#include "game/flow/resources_manager.h"
#include "game/player/cam.h"
#include "game/player/player.h"
#include "game/progression/data_manager.h"
#include "game/services/tk_manager.h"

namespace Tarvek {

engine::Ref<Game> TKBehaviour::GAME;
engine::Ref<DataManager> TKBehaviour::DATAMANAGER;
engine::Ref<ResourcesManager> TKBehaviour::RESOURCESMANAGER;
engine::Ref<Velkit::TKManager> TKBehaviour::TKMANAGER;
engine::Ref<Player> TKBehaviour::PLAYER;
engine::Ref<Cam> TKBehaviour::CAM;

Game* TKBehaviour::game() const { return GAME.get(); }
DataManager* TKBehaviour::dataManager() const { return DATAMANAGER.get(); }
ResourcesManager* TKBehaviour::resourcesManager() const { return RESOURCESMANAGER.get(); }
Velkit::TKManager* TKBehaviour::tkManager() const { return TKMANAGER.get(); }
Player* TKBehaviour::player() const { return PLAYER.get(); }
Cam* TKBehaviour::cam() const { return CAM.get(); }

bool TKBehaviour::IsInit() { return GAME && DATAMANAGER && RESOURCESMANAGER && PLAYER && CAM; }

void TKBehaviour::OnCreate() {
    TKMANAGER = Velkit::TKManager::instance;
    // Members found in another world that is still alive (a test or benchmark that keeps one)
    // are not this world's: look them up again here.
    const auto foreign = [this](const auto& ref) { return ref && &ref->world() != &world(); };
    if (foreign(GAME) || foreign(DATAMANAGER) || foreign(RESOURCESMANAGER) || foreign(PLAYER) || foreign(CAM)) {
        GAME = nullptr;
        DATAMANAGER = nullptr;
        RESOURCESMANAGER = nullptr;
        PLAYER = nullptr;
        CAM = nullptr;
    }
    if (IsInit()) return;
    const std::vector<engine::GameObject*> roots = world().activeScene().rootObjects();
    for (engine::GameObject* root : roots) {
        if (!GAME) GAME = root->GetComponentInChildren<Game>(true);
        if (!DATAMANAGER) DATAMANAGER = root->GetComponentInChildren<DataManager>(true);
        if (!RESOURCESMANAGER) RESOURCESMANAGER = root->GetComponentInChildren<ResourcesManager>(true);
        if (!PLAYER) PLAYER = root->GetComponentInChildren<Player>(true);
        if (!CAM) CAM = root->GetComponentInChildren<Cam>(true);
        if (IsInit()) return;
    }
}

void TKBehaviour::OnQuit() { isQuitting = true; }

void TKBehaviour::OnDestroy() {
    if (!isQuitting) OnDestroyNotQuitting();
}

namespace {

const engine::Platform& PlatformOf(const engine::World& world) {
    const auto* platform = world.Get<engine::Platform>();
    if (!platform) throw std::logic_error("TKBehaviour: the world has no platform service");
    return *platform;
}

}  // namespace

float TKBehaviour::ScreenScaleW() const {
    return static_cast<float>(PlatformOf(world()).screenWidth()) / kReferenceWidth;
}

float TKBehaviour::ScreenScaleH() const {
    return static_cast<float>(PlatformOf(world()).screenHeight()) / kReferenceHeight;
}

void TKBehaviour::OpenKeyboard(std::function<void(const std::string&)> action, const std::string& text,
                               KeyboardType type, bool autocorrection, bool multiline, bool secure, bool alert,
                               const std::string& textPlaceholder, int characterLimit) {
    _keyboardAction = std::move(action);
    auto* provider = world().Get<engine::TextKeyboard>();
    _keyboard = provider ? provider->Open(text, {type, autocorrection, multiline, secure, alert, textPlaceholder,
                                                 characterLimit})
                         : nullptr;
    if (!_keyboard) return;
    StartRoutine(WatchKeyboard());
}

engine::Routine TKBehaviour::WatchKeyboard() {
    const std::shared_ptr<engine::KeyboardSession> keyboard = _keyboard;
    while (keyboard->active()) co_await engine::NextFrame{};
    // Only a confirmed keyboard delivers its text; cancelled or lost focus delivers nothing.
    if (keyboard->status() == engine::KeyboardStatus::Done && _keyboardAction) _keyboardAction(keyboard->text());
}

engine::RoutineId TKBehaviour::InvokeCallback(float delay, std::function<void()> lambda, bool unscaleTIme) {
    return StartRoutine(DelayedCall(delay, std::move(lambda), unscaleTIme));
}

engine::Routine TKBehaviour::DelayedCall(float delay, std::function<void()> lambda, bool unscaled) {
    if (unscaled)
        co_await engine::RealSeconds{delay};
    else
        co_await engine::Seconds{delay};
    lambda();
}

}  // namespace Tarvek
