#include "game/rewards/ui_stars.h"

#include <fmt/format.h>

#include "engine/tween/tween.h"
#include "game/flow/game.h"
#include "game/framework/dump.h"
#include "game/progression/save/data_manager.h"

namespace Tarvek {

void UIStars::OnCreate() {
    TKBehaviour::OnCreate();
    if (const Game* g = game(); g && !g->ABBonusGrass()) {
        world().Destroy(&gameObject());
        return;
    }
    if (const DataManager* data = dataManager()) countStar = data->GetStarsNumber();
    registry().Set<StarCounter>(this, this);
    Dump::Of(world()).Add(this, [this](nlohmann::json& out) { out["stars"] = countStar; });
}

// The label is bound after creation, so the saved count is first written here, without a bounce.
void UIStars::OnFirstFrame() {
    if (engine::ui::Text* label = textNumber.get()) label->SetText(fmt::format("{}", countStar));
}

void UIStars::AddStar() {
    ++countStar;
    Show();
    if (DataManager* data = dataManager()) data->SetStarsNumber(countStar);
}

void UIStars::RemoveStar() {
    --countStar;
    Show();
}

void UIStars::Show() {
    engine::ui::Text* label = textNumber.get();
    if (!label) return;
    char digits[16];
    const auto end = fmt::format_to_n(digits, sizeof digits, "{}", countStar);
    label->SetText(std::string_view(digits, end.size));
    // A bounce already running starts over from the size it has reached.
    engine::Transform& t = label->transform();
    engine::tween::Kill(t);
    engine::tween::Scale(t, kBounceScale, kBounceTime).Then(engine::tween::Scale(t, 1.0f, kBounceTime));
}

}  // namespace Tarvek
