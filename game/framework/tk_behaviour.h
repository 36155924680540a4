#pragma once
// The base of every game component: the registry of the six singletons the game talks to, the
// quit-aware destruction protocol, a delayed call, screen scale factors and the text keyboard.
#include <functional>
#include <string>

#include "engine/core/world.h"
#include "engine/input/text_keyboard.h"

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

    Game* game() const;
    DataManager* dataManager() const;
    ResourcesManager* resourcesManager() const;
    Velkit::TKManager* tkManager() const;
    Player* player() const;
    Cam* cam() const;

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
    static bool IsInit();
    engine::Routine DelayedCall(float delay, std::function<void()> lambda, bool unscaled);
    engine::Routine WatchKeyboard();

    std::shared_ptr<engine::KeyboardSession> _keyboard;
    std::function<void(const std::string&)> _keyboardAction;

    static engine::Ref<Game> GAME;
    static engine::Ref<DataManager> DATAMANAGER;
    static engine::Ref<ResourcesManager> RESOURCESMANAGER;
    static engine::Ref<Velkit::TKManager> TKMANAGER;
    static engine::Ref<Player> PLAYER;
    static engine::Ref<Cam> CAM;
};

}  // namespace Tarvek
