#include "game/framework/tk_behaviour.h"

#include <stdexcept>

#include "engine/platform/platform.h"

namespace Tarvek {

// The hub registers itself when it is made; the scene's singletons are searched for while any is
// missing, so the first component of a scene fills them for all the others.
void TKBehaviour::OnCreate() {
    Registry& slots = registry();
    if (slots.SceneComplete()) return;
    slots.FillSceneSlots(world());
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
    _keyboard = provider ? provider->Open(
                               text, {type, autocorrection, multiline, secure, alert, textPlaceholder, characterLimit})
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
