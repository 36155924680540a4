/*
 * Destroys its own game object on creation unless isAbThree is set.
 */
#include "game/fields/ground_manager.h"

namespace Tarvek {

void GroundManager::OnCreate() {
    TKBehaviour::OnCreate();
    if (!isAbThree) world().Destroy(&gameObject());
}

}  // namespace Tarvek
