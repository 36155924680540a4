/*
 * Shows and hides the menus and turns their buttons into game state changes. Play, back and retry
 * pass through AfterInterstitial, which hands the change to the ad service as a callback, so the
 * state moves on when that runs; the settings button only raises an event. The win menu needs no
 * press, as being enabled is enough.
 */
#include "game/flow/menus.h"

#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "game/flow/game.h"
#include "game/services/ads_manager.h"
#include "game/services/quiet_managers.h"
#include "game/services/tk_manager.h"

namespace Tarvek {

namespace {

constexpr float kPopupFrom = 0.85f;
constexpr float kPopupDuration = 0.3f;

}  // namespace

void AMenu::Display() {
    // For the win menu this call already enters Playing and hides the menu again, so the lines
    // below then work on a hidden card.
    gameObject().SetActive(true);
    if (!popup) return;
    popup->transform().SetLocalScale(glm::vec3(kPopupFrom));
    // Real time: a menu still pops while a full-screen ad has frozen the game.
    engine::tween::Scale(popup->transform(), 1.0f, kPopupDuration)
        .SetEase(engine::tween::Ease::OutBack)
        .SetUpdate(true);
}

void AMenu::Hide() { gameObject().SetActive(false); }

bool AMenu::IsDisplayed() const { return gameObject().activeSelf(); }

void AMenu::AfterInterstitial(std::function<void()> then) {
    // Bound to this menu: an ad that closes after the menu is gone runs nothing.
    engine::Callback<> guarded(this, std::move(then));
    Velkit::TKManager* hub = tkManager();
    if (!hub || !hub->adsManager) {
        engine::log::Error("{}: no ad service in the hub, so the button acts without an interstitial",
                           gameObject().name());
        guarded();
        return;
    }
    hub->adsManager->ShowInterstitial(std::move(guarded), -1, false);
}

void MenuHome::OnCreate() {
    AMenu::OnCreate();
    if (bSetting) bSetting->onClick.Subscribe(this, [this] { onOpenSettings.Invoke(); });
}

void MenuHome::OnFirstFrame() {
    if (!bPlay) return;
    bPlay->onClick.Subscribe(this, [this] { AfterInterstitial([this] { game()->state(States::Playing); }); });
}

void MenuHome::OnAfterUpdate() {
    Velkit::TKManager* hub = tkManager();
    if (!hub) return;
    if (hub->adsManager && hub->adsManager->IsInterstitialOrRewardedVisible()) return;
    if (hub->noInternetManager) hub->noInternetManager->CheckInternet();
}

void MenuGame::OnFirstFrame() {
    if (!bBack) return;
    // Home rebuilds the map and goes straight on to Playing, so the back button restarts the
    // level.
    bBack->onClick.Subscribe(this, [this] { AfterInterstitial([this] { game()->state(States::Home); }); });
}

void MenuLose::OnFirstFrame() {
    if (!bRetry) return;
    bRetry->onClick.Subscribe(this, [this] { AfterInterstitial([this] { game()->state(States::Home); }); });
}

void MenuWin::OnEnable() {
    AMenu::OnEnable();
    // Takes effect because Win is already stored by then; with the state at Playing the write
    // would do nothing and the menu would stay up.
    if (Game* controller = game()) controller->state(States::Playing);
}

}  // namespace Tarvek
