/*
 * Turns the game's state changes into a short banner animation. OnCreate hides the banner and
 * subscribes to the game controller; entering Win starts the pop, hold and shrink, while Home or
 * Lose cuts it off. Playing does not hide it, because a win passes into Playing at once and the
 * banner would be gone before it was seen.
 */
#include "game/flow/field_banner.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"
#include "game/flow/game.h"

namespace Tarvek {

void FieldBanner::OnCreate() {
    TKBehaviour::OnCreate();
    Game* controller = game();
    if (!controller || !banner || !label) {
        engine::log::Error("FieldBanner on '{}': it needs the game controller, its banner and its label",
                           gameObject().name());
        return;
    }
    Hide();
    controller->onStateChange.Subscribe(this, [this](States entered) {
        const Game* g = game();
        // The count is raised before Win is entered: the first field won makes it 1, and the
        // banner says FIELD 2!
        if (entered == States::Win && g)
            Show(g->CurrentFieldMax() + 1);  // fields are counted from 1 on screen
        else if (entered == States::Home || entered == States::Lose)
            Hide();
    });
}

bool FieldBanner::showing() const {
    const engine::GameObject* b = banner.get();
    return b && b->activeSelf();
}

void FieldBanner::Show(int field) {
    engine::GameObject* b = banner.get();
    engine::ui::Text* text = label.get();
    if (!b || !text) return;
    char words[32];
    // An int takes at most 11 characters, so the text is 18 at most and end.size stays within
    // words.
    const auto end = fmt::format_to_n(words, sizeof words, "FIELD {}!", field);
    text->SetText(std::string_view(words, end.size));
    b->SetActive(true);
    engine::Transform& t = b->transform();
    // Ends a run still in progress, whose last step would otherwise hide the new one.
    engine::tween::Kill(t);
    t.SetLocalScale(glm::vec3(0.0f));
    engine::tween::Scale(t, 1.0f, kPopTime)
        .SetEase(engine::tween::Ease::OutBack)
        .Then(engine::tween::Scale(t, 0.0f, kShrinkTime).SetDelay(kHoldTime).OnComplete(this, [this] { Hide(); }));
}

void FieldBanner::Hide() {
    engine::GameObject* b = banner.get();
    if (!b) return;
    engine::tween::Kill(b->transform());
    b->SetActive(false);
}

}  // namespace Tarvek
