#include "game/rewards/ui_babies_number.h"

#include <fmt/format.h>

#include "engine/tween/tween.h"
#include "game/player/player.h"

namespace Tarvek {

void UIBabiesNumber::OnCreate() {
    TKBehaviour::OnCreate();
    if (Player* rider = player()) rider->onShowBabiesNumber.Subscribe(this, [this](int number) { SetUI(number); });
}

void UIBabiesNumber::SetUI(int number) {
    engine::ui::Text* label = textNumber.get();
    if (!label) return;
    _shown = number;
    // Formatted into a fixed buffer: a herd joining every few frames costs no allocation here.
    char digits[16];
    const auto end = fmt::format_to_n(digits, sizeof digits, "{}", number);
    label->SetText(std::string_view(digits, end.size));
    // A bounce already running starts over from the size it has reached, so quick joins stay smooth.
    engine::Transform& t = label->transform();
    engine::tween::Kill(t);
    engine::tween::Scale(t, kBounceScale, kBounceTime).Then(engine::tween::Scale(t, 1.0f, kBounceTime));
}

}  // namespace Tarvek
