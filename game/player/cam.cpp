/*
 * Chooses the live view by giving virtual cameras priorities instead of moving one camera.
 * TransitionTo ranks the three main views, while the game controller's unlock events raise
 * camUnlock above them and later drop it below, so the main view chosen last shows again.
 * Separately, ApplyShake turns the follow view's noise on and OnUpdate times it and turns it off.
 */
#include "game/player/cam.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/flow/game.h"
#include "game/framework/dump.h"
#include "game/player/player.h"

namespace Tarvek {

void Cam::OnCreate() {
    TKBehaviour::OnCreate();
    Dump::Of(world()).Add(this, [this](nlohmann::json& out) { out["camera"] = Name(currentPos); });
    if (!camPlaying) engine::log::Error("Cam: camPlaying (the follow view) is not set");
    if (!camTown) engine::log::Error("Cam: camTown (the town view) is not set");
    if (!camUnlock) engine::log::Error("Cam: camUnlock (the building-unlock view) is not set");
    _camMultiChannelPerlin = camPlaying;
    // Gives the main views their first priorities, so that they agree with currentPos from the
    // start.
    TransitionTo(CameraPos::LARGE);
    if (tkCamera)
        tkCamera->eventMask = inputLayerMask.value;
    else
        engine::log::Error("Cam: tkCamera (the rendering camera) is not set");
    // The game controller's building-unlock sequence moves the rig.
    if (Game* controller = game()) {
        controller->onBuildingUnlockZoom.Subscribe(this, [this](int index) { ZoomOnBuildingUnlock(index); });
        controller->onBuildingUnlockReturn.Subscribe(this, [this] { ReturnToGameAfterUnlock(); });
    }
}

void Cam::TransitionTo(CameraPos cameraPos) {
    // Skips cameras that aren't set, so a scene may lack a view and still switch between the
    // others.
    auto set = [](const engine::Ref<engine::render::VirtualCamera>& camera, int priority) {
        if (camera) camera->SetPriority(priority);
    };
    switch (cameraPos) {
        case CameraPos::PLAYING:
            set(camPlaying, kLivePriority);
            set(camUpgrading, kStandbyPriority);
            set(camTown, kStandbyPriority);
            break;
        case CameraPos::UPGRADE:
            if (!camUpgrading) engine::log::Error("Cam: TransitionTo(UPGRADE) needs camUpgrading, which is not set");
            set(camPlaying, kStandbyPriority);
            set(camUpgrading, kLivePriority);
            set(camTown, kStandbyPriority);
            break;
        case CameraPos::LARGE:
            set(camPlaying, kStandbyPriority);
            set(camUpgrading, kStandbyPriority);
            set(camTown, kLivePriority);
            break;
    }
    // Recorded even when the wanted camera is missing, so it tells which view was asked for.
    currentPos = cameraPos;
}

// Restarting the clock is what lets a new shake replace the old: 0.8 s into a 1 s shake, a call
// with 0.3 s ends the noise 0.3 s from now.
void Cam::ApplyShake(float intensity, float duration) {
    timerShakeMax = duration;
    timerShake = 0;
    if (!_camMultiChannelPerlin) return;
    // A shake of no duration never runs: it must not leave the noise on.
    _camMultiChannelPerlin->noise.amplitudeGain = duration > 0 ? intensity : 0;
}

void Cam::OnUpdate() {
    // Equal timers mean no shake is running; both start at 0, so nothing happens until ApplyShake
    // sets a longer duration.
    if (timerShake >= timerShakeMax) return;
    timerShake += time().deltaTime();
    // Reaching the end exactly counts: a shake of 0.5 s stepped by 0.25 s must stop too.
    if (timerShake >= timerShakeMax) {
        timerShake = timerShakeMax;
        if (_camMultiChannelPerlin) _camMultiChannelPerlin->noise.amplitudeGain = 0;
    }
}

void Cam::ZoomOnBuildingUnlock(int index) {
    if (!camUnlock) {
        engine::log::Error("Cam: ZoomOnBuildingUnlock({}) needs camUnlock, which is not set", index);
        return;
    }
    // At 100 it outranks the live main view's 20, whose priority is left alone for the return.
    camUnlock->SetPriority(kUnlockLivePriority);
    BuildingRow* row = buildings();
    engine::Transform* entrance = row ? row->GetEntranceBuilding(index) : nullptr;
    if (!row)
        engine::log::Error("Cam: ZoomOnBuildingUnlock({}) has no buildings manager to find the entrance", index);
    else if (!entrance)
        engine::log::Error("Cam: building {} has no entrance to zoom on", index);
    // Also set when no entrance was found: null clears the target, so the view doesn't stay on the
    // building shown before.
    camUnlock->SetFollow(entrance ? &entrance->gameObject() : nullptr);
}

void Cam::ReturnToGameAfterUnlock() {
    // At 1 it falls below even the standby views at 5, so the main view holding 20 takes over
    // without a TransitionTo.
    if (camUnlock) camUnlock->SetPriority(kUnlockDonePriority);
    if (!camPlaying) return;
    if (Player* p = player())
        camPlaying->SetFollow(&p->gameObject());
    else
        engine::log::Error("Cam: ReturnToGameAfterUnlock has no player to follow");
}

}  // namespace Tarvek
