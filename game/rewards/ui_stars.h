#pragma once
// The star counter: the player's stars, the currency of spell upgrades. A landed star adds one and
// the count is saved at once; the spell building takes stars one at a time and saves at its own
// moments. It answers the registry's StarCounter.
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/framework/queries.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class UIStars final : public TKBehaviour, public StarCounter {
public:
    engine::Ref<engine::ui::Text> textNumber;
    int countStar = 0;

    static constexpr float kBounceScale = 1.4f;
    static constexpr float kBounceTime = 0.25f;  // each way

    int StarCount() const override { return countStar; }
    void AddStar() override;
    void RemoveStar() override;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    void Show();
};

// A pill at the top right of the playing screen, under `menu`: a gold star and the count, as the
// widgets' layout draws them.
UIStars* BuildStarCounter(engine::World& world, engine::GameObject* menu);

}  // namespace Tarvek
