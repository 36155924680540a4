/*
 * Each update turns the object towards the rig's playing camera, and leaves its rotation alone
 * while there is no rig or playing camera.
 */
#include "game/player/look_at_cam.h"

#include "engine/core/world.h"
#include "game/player/cam.h"

namespace Tarvek {

void LookAtCam::ObjectLookAtCam(const engine::Transform& cam) { transform().LookAt(cam.position()); }

void LookAtCam::OnFirstFrame() {
    if (!activeInUpdate) world().Destroy(this);
}

void LookAtCam::OnUpdate() {
    if (!activeInUpdate) return;
    Cam* rig = cam();
    if (rig && rig->camPlaying) ObjectLookAtCam(rig->camPlaying->transform());
}

}  // namespace Tarvek
