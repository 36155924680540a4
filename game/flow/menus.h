#pragma once
// The four screen menus of the game controller. Showing a menu activates its panel, hiding it
// deactivates it; their buttons change the game state behind an interstitial opportunity.
#include <functional>

#include "engine/core/event.h"
#include "engine/ui/button.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class AMenu : public TKBehaviour {
public:
    // The card that pops in when the menu shows; none for a menu without one.
    engine::Ref<engine::GameObject> popup;

    virtual void Display();
    virtual void Hide();
    bool IsDisplayed() const;

protected:
    // The hub's interstitial opportunity (default delay, not forced), then `then`; `then` runs at
    // once when no ad shows, and never if this menu is gone by the time the ad closes.
    void AfterInterstitial(std::function<void()> then);
};

class MenuHome final : public AMenu {
public:
    engine::Ref<engine::ui::Button> bPlay;
    engine::Ref<engine::ui::Button> bSetting;

    // The settings button was pressed: the settings panel's owner shows it.
    engine::Event<> onOpenSettings;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnAfterUpdate() override;
};

class MenuGame final : public AMenu {
public:
    engine::Ref<engine::ui::Button> bBack;

protected:
    void OnFirstFrame() override;
};

class MenuLose final : public AMenu {
public:
    engine::Ref<engine::ui::Button> bRetry;

protected:
    void OnFirstFrame() override;
};

// Never stays on screen: becoming enabled starts the next play phase at once.
class MenuWin final : public AMenu {
public:
    engine::Ref<engine::ui::Button> bNext;  // nothing is attached to it

protected:
    void OnEnable() override;
};

}  // namespace Tarvek
