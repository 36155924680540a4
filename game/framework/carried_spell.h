#pragma once
// A spell as the layers below the spells see it: the spell button on the HUD, the spell building's
// panel, the buildings that end a running spell and the animal that carries one. The spells
// themselves (game/spells) derive from it.
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/render/geometry.h"
#include "engine/ui/vector_sprites.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class RiddenAnimal;

class CarriedSpell : public TKBehaviour {
public:
    // ---- fields, in their given order
    engine::Ref<RiddenAnimal> animalRelated;                              // set by the animal that made it
    engine::ui::SpriteShape spriteSpell = engine::ui::SpriteShape::Star;  // the button's icon
    std::string nameSpell;
    float duration = 1;  // seconds the effect lasts
    float cooldown = 1;  // seconds from a cast until the next may start
    int rarity = 0;      // 0, 1 or 2: the colour of the button's frame
    bool isActivated = false;

    // Casts: the effect starts now and ends `duration` seconds later.
    virtual void Use() = 0;
    // A running effect ends at its next frame step; an idle spell is left as it is.
    virtual void SpellEndNow() = 0;
};

// The frame colour of a rarity: invisible for 0, gold for 1, blue for 2; nothing for any other value
// (the spell button then shows no frame, the spell building keeps the colour it had).
inline std::optional<engine::render::Color> RarityColor(int rarity) {
    switch (rarity) {
        case 0: return engine::render::Color(0, 0, 0, 0);
        case 1: return engine::render::Color(1, 0.75f, 0, 1);
        case 2: return engine::render::Color(0, 0.25f, 1, 1);
        default: return std::nullopt;
    }
}

}  // namespace Tarvek
