#pragma once
// The animal shop carousel: the station's slots side by side, one centred, enlarged and walking with
// its panel shown, its two neighbours small at the sides, the rest hidden; two arrows move it by one
// slot, and centring an unlocked species makes the player ride it. Unlocks granted elsewhere (a level
// milestone, a rescued animal) are queued as they happen and presented one after the other, padlock
// falling away, the next time the player enters.
#include <glm/glm.hpp>

#include <vector>

#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "game/framework/tk_behaviour.h"
#include "game/framework/types.h"

namespace Tarvek {

class AnimalToFill;

class UIUpgradesAnimal final : public TKBehaviour {
public:
    static constexpr float kMoveTime = 0.5f;
    static constexpr float kLeaveTime = 0.25f;  // the slot leaving the view shrinks
    static constexpr float kCentreScale = 1.8f;
    static constexpr float kSideScale = 0.5f;
    // The centred slot's panel is a card on the station's screen, shown at its own size; the others
    // fold to nothing.
    static constexpr float kPanelScale = 1;
    static constexpr float kFirstCentreDelay = 1;  // after the start, the ridden species is centred
    static constexpr float kFallbackDelay = 3;     // and slot 0 if nothing was by then
    static constexpr float kUnlockPause = 0.7f;    // before each padlock falls, and between unlocks
    static constexpr float kPadlockTime = 0.5f;

    // Positions in the carousel's frame: forward F, right R.
    static glm::vec3 CentrePosition() { return {-1, 0, 3}; }
    static glm::vec3 LeftPosition() { return {-5, 0, 3}; }
    static glm::vec3 RightPosition() { return {3.5f, 0, 3}; }

    engine::Ref<engine::ui::Button> leftArrow;
    engine::Ref<engine::ui::Button> rightArrow;
    engine::Ref<AnimalToFill> currentAnimal;

    // Presents the oldest pending unlock, then the next one.
    void EnterUpgradesAnimal();
    void CatchRecentUnlockAnimal(AnimalType type);
    void ChangeArrow();
    void ChangeAnimal(int indexModifier);

    int currentIndex() const { return _currentIndex; }
    const std::vector<AnimalType>& pendingUnlocks() const { return _animationsUnlockNeeded; }
    int slotCount() const { return static_cast<int>(_animalsToFill.size()); }
    AnimalToFill* slot(int i) const;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    void SetAnimal(int index);
    void Place(AnimalToFill& slot, const glm::vec3& at, float bodyScale, float panelScale, bool walking);

    std::vector<engine::Ref<AnimalToFill>> _animalsToFill;
    int _currentIndex = 0;
    std::vector<AnimalType> _animationsUnlockNeeded;
    bool _presenting = false;
};

}  // namespace Tarvek
