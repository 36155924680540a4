#include "game/player/trigger_cam.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/player/cam.h"

namespace Tarvek {
namespace {

bool IsPlayer(const engine::Contact& contact) {
    return contact.gameObject && contact.gameObject->name() == TriggerCam::kPlayerName;
}

}  // namespace

int TriggerCam::FieldsState() {
    if (const BuildingRow* row = registry().Get<BuildingRow>()) return row->GetMyState();
    if (!_reportedNoBuildings)
        engine::log::Error("TriggerCam on '{}': no buildings manager is connected; the first stretch is assumed",
                           gameObject().name());
    _reportedNoBuildings = true;
    return 0;
}

void TriggerCam::Toggle() {
    Cam* rig = cam();
    if (!rig) {
        engine::log::Error("TriggerCam on '{}': there is no camera rig to switch", gameObject().name());
        return;
    }
    rig->TransitionTo(rig->currentPos == CameraPos::LARGE ? CameraPos::PLAYING : CameraPos::LARGE);
}

void TriggerCam::OnTriggerEnter(const engine::Contact& contact) {
    if (!IsPlayer(contact)) return;
    // On the first stretch a town-facing-down volume stays silent: the player has not left the town yet.
    if (!isTriggerDown || FieldsState() != 0) Toggle();
}

void TriggerCam::OnTriggerExit(const engine::Contact& contact) {
    if (!IsPlayer(contact)) return;
    Cam* rig = cam();
    if (!rig || rig->currentPos != CameraPos::LARGE) return;
    // Leaving only ever switches from the town view to the field view, on the field side.
    const float zp = contact.gameObject->transform().position().z;
    const float zt = transform().position().z;
    if (zp < zt && isTriggerDown) {
        if (FieldsState() != 0) Toggle();
    } else if (zp > zt && !isTriggerDown) {
        Toggle();
    }
}

}  // namespace Tarvek
