#pragma once
// The base of every game component: the six singletons the game talks to (read from the world's
// registry, which the first component of a scene fills), the quit-aware destruction protocol, a
// delayed call, screen scale factors and the text keyboard.
#include <functional>
#include <string>

#include "engine/core/world.h"
#include "engine/input/text_keyboard.h"
#include "game/framework/registry.h"

namespace Tarvek {

class Game;
class DataManager;
class ResourcesManager;
class Player;
class Cam;
namespace Velkit {
class TKManager;
}

using KeyboardType = engine::KeyboardType;

class TKBehaviour : public engine::Component {
public:
    // The reference resolution the scale factors measure against (portrait).
    static constexpr float kReferenceWidth = 1248.0f;
    static constexpr float kReferenceHeight = 2688.0f;

    // The registry's slots. The classes are only named here; whoever uses one includes its header.
    Game* game() const { return registry().Get<Game>(); }
    DataManager* dataManager() const { return registry().Get<DataManager>(); }
    ResourcesManager* resourcesManager() const { return registry().Get<ResourcesManager>(); }
    Velkit::TKManager* tkManager() const { return registry().Get<Velkit::TKManager>(); }
    Player* player() const { return registry().Get<Player>(); }
    Cam* cam() const { return registry().Get<Cam>(); }
    // The world's registry; a component never changes worlds, so it is looked up once.
    Registry& registry() const {
        if (!_registry) _registry = &Registry::Of(world());
        return *_registry;
    }

    float ScreenScaleW() const;
    float ScreenScaleH() const;

    void OpenKeyboard(std::function<void(const std::string&)> action, const std::string& text,
                      KeyboardType type = KeyboardType::Default, bool autocorrection = true, bool multiline = false,
                      bool secure = false, bool alert = false, const std::string& textPlaceholder = "",
                      int characterLimit = 0);

protected:
    bool isQuitting = false;

    void OnCreate() override;
    void OnQuit() override;
    void OnDestroy() override;
    virtual void OnDestroyNotQuitting() {}

    // Calls `lambda` once after `delay` seconds (game time unless `unscaleTIme`); never if this
    // component is deactivated or destroyed first.
    engine::RoutineId InvokeCallback(float delay, std::function<void()> lambda, bool unscaleTIme = false);

private:
    engine::Routine DelayedCall(float delay, std::function<void()> lambda, bool unscaled);
    engine::Routine WatchKeyboard();

    mutable Registry* _registry = nullptr;
    std::shared_ptr<engine::KeyboardSession> _keyboard;
    std::function<void(const std::string&)> _keyboardAction;
};

}  // namespace Tarvek
