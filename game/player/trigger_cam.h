#pragma once
// A trigger volume across the way between the town and the fields: walking through it switches the
// camera rig between the town view and the field view.
#include "engine/physics/contacts.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class TriggerCam final : public TKBehaviour {
public:
    // The object name of the player's collider, the only one the volume reacts to.
    static constexpr const char* kPlayerName = "Player";

    // True for a volume whose far side (greater world z) faces the town; false when its near side does.
    bool isTriggerDown = false;

protected:
    void OnTriggerEnter(const engine::Contact& contact) override;
    void OnTriggerExit(const engine::Contact& contact) override;

private:
    // LARGE goes to PLAYING, every other view to LARGE.
    void Toggle();
    // The buildings manager's myState; 0 (the first stretch) when no manager is connected.
    int FieldsState();

    bool _reportedNoBuildings = false;
};

}  // namespace Tarvek
