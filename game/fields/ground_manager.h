#pragma once
// Marks the ground tiles of the three-field layout; a ground that is not part of it removes itself.
#include <vector>

#include "engine/core/game_object.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class GroundManager final : public TKBehaviour {
public:
    // Ground tiles in order of increasing z.
    std::vector<engine::Ref<engine::GameObject>> listGrounds;
    bool isAbThree = false;

protected:
    void OnCreate() override;
};

}  // namespace Tarvek
