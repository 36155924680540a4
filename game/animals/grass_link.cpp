/*
 * Makes itself the animals' grass when enabled, then passes each eaten blade to the GrassManager
 * and returns the field's strength and value, or a default bite and a logged error when there is
 * no manager.
 */
#include "game/animals/grass_link.h"

#include "engine/core/log.h"
#include "game/fields/grass_manager.h"

namespace Tarvek {

void GrassLink::OnEnable() { Animal::SetGrass(this); }

GrassBite GrassLink::GrassCutted(engine::GameObject& blade, engine::Transform& eater) {
    GrassManager* fields = GrassManager::Instance.get();
    if (!fields) {
        engine::log::Error("GrassLink: no GrassManager to cut the blade '{}'", blade.name());
        return {};
    }
    const FieldSettings settings = fields->GrassCutted(blade, eater);
    return {settings.strengh, settings.grassValue};
}

}  // namespace Tarvek
