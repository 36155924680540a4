#pragma once

namespace Tarvek {

// What the fields read from the ridden animal beyond the player's view of it. The grazing animal
// implements it; an animal without it counts as evolution 0 and no cheat.
class FieldMower {
public:
    virtual ~FieldMower() = default;
    virtual int GetEvolutionLevel() const = 0;
    virtual bool Cheat() const = 0;
};

}  // namespace Tarvek
