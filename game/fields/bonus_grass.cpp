/*
 * Gives a bonus blade's decoration the manager's one shared material when it is created; if there
 * is no manager or no such material, the renderer keeps the material it came with.
 */
#include "game/fields/bonus_grass.h"

#include "engine/core/log.h"
#include "game/fields/grass_manager.h"

namespace Tarvek {

void BonusGrass::OnCreate() {
    TKBehaviour::OnCreate();
    myRend = gameObject().GetComponentInChildren<engine::render::MeshRenderer>(true);
    if (!myRend) {
        engine::log::Error("BonusGrass on '{}': there is no renderer to colour", gameObject().name());
        return;
    }
    if (const GrassManager* fields = GrassManager::Instance(world()); fields && fields->matBonusGrass)
        myRend->SetSharedMaterial(fields->matBonusGrass);
}

}  // namespace Tarvek
