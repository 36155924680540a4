#pragma once
// What a lower layer asks of a higher one. Each interface is implemented by the component that
// answers it, which registers itself in its world's registry (registry.Set<FieldList>(this, this));
// the asker reads the registry and copes with no answer. Notifications go through events instead.
#include <glm/glm.hpp>

#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/framework/types.h"

namespace Tarvek {

// The grass fields in play order: how tough each one is (the player's start point reads it).
class FieldList {
public:
    virtual ~FieldList() = default;
    virtual int FieldCount() const = 0;
    virtual int FieldStrength(int fieldIndex) const = 0;
};

// What one cut blade is worth: its field's toughness and the value the stomach gains.
struct GrassBite {
    int strengh = 0;
    float grassValue = 0;
};

// Cuts a blade for whoever eats it.
class GrassCutter {
public:
    virtual ~GrassCutter() = default;
    // Cuts `blade` (it flies into `eater`) and tells what it was worth.
    virtual GrassBite Cut(engine::GameObject& blade, engine::Transform& eater) = 0;
};

// The row of buildings beside the fields.
class BuildingRow {
public:
    virtual ~BuildingRow() = default;
    virtual bool IsBuildingAlreadyUnlocked(int index) const = 0;
    // Opens building `index` (animated when `anim`, saved when `save`); what the arrow should point at.
    virtual engine::Transform* UnlockBuilding(int index, bool anim, bool save) = 0;
    // The entrance of building `index`; null when there is no such building.
    virtual engine::Transform* GetEntranceBuilding(int index) = 0;
    // The stretch of fields the player is on, 0 for the first.
    virtual int GetMyState() const = 0;
};

// The species' stats records, as the unlock rules change them.
class SpeciesRoster {
public:
    virtual ~SpeciesRoster() = default;
    virtual void UnlockAnimal(AnimalType type) = 0;
    // The record says the species is locked again (isUnlocked = false), unsaved.
    virtual void MarkAnimalLocked(AnimalType type) = 0;
};

// What the herd asks of the station slot it fills: where spent babies fly to, and the word that the
// slot was paid. The station hands its slot to the herd with each purchase.
class HerdStationSlot {
public:
    virtual ~HerdStationSlot() = default;
    virtual glm::vec3 SlotPosition() const = 0;
    virtual void HasBeenFilled() = 0;
};

// The star counter on the HUD: stars are the currency of spell upgrades. A landed star adds one and
// saves at once; the spell building takes them one at a time and saves at its own moments.
class StarCounter {
public:
    virtual ~StarCounter() = default;
    virtual int StarCount() const = 0;
    virtual void AddStar() = 0;
    virtual void RemoveStar() = 0;
};

}  // namespace Tarvek
