#pragma once
// Keeps an object (a sign, a billboard) turned towards the camera rig's follow view.
#include "engine/core/transform.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class LookAtCam final : public TKBehaviour {
public:
    // When false the component removes itself on its first frame and turns nothing.
    bool activeInUpdate = false;

    void ObjectLookAtCam(const engine::Transform& cam);

protected:
    void OnFirstFrame() override;
    void OnUpdate() override;
};

}  // namespace Tarvek
