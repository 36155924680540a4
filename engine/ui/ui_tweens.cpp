/*
 * Adapts UI components to the generic tweens by handing them an owner, a getter, a setter, a
 * target and a duration. The lambdas hold the component by reference, so they must not run after
 * it is gone; passing it as the first argument gives the tween its owner.
 */
#include "engine/ui/ui_tweens.h"

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine::tween {

Tween Color(ui::Graphic& g, const glm::vec4& to, float duration) {
    return Color(
        g, [&g] { return g.color(); }, [&g](glm::vec4 v) { g.SetColor(v); }, to, duration);
}

// The getter and setter carry the whole colour although only alpha is the target.
Tween Fade(ui::Graphic& g, float alpha, float duration) {
    return Fade(
        g, [&g] { return g.color(); }, [&g](glm::vec4 v) { g.SetColor(v); }, alpha, duration);
}

Tween Fill(ui::Image& image, float to, float duration) {
    return Fill(
        image, [&image] { return image.fillAmount(); }, [&image](float v) { image.SetFillAmount(v); }, to, duration);
}

Tween Fade(ui::CanvasGroup& group, float alpha, float duration) {
    // The group's alpha is a plain field, so it is written directly, without a setter.
    return To<float>(
        group, [&group] { return group.alpha; }, [&group](float v) { group.alpha = v; }, alpha, duration);
}

Tween AnchorPos(ui::RectTransform& rect, const glm::vec2& to, float duration) {
    return To<glm::vec2>(
        rect, [&rect] { return rect.anchoredPosition(); }, [&rect](glm::vec2 v) { rect.SetAnchoredPosition(v); }, to,
        duration);
}

Tween SizeDelta(ui::RectTransform& rect, const glm::vec2& to, float duration) {
    return To<glm::vec2>(
        rect, [&rect] { return rect.sizeDelta(); }, [&rect](glm::vec2 v) { rect.SetSizeDelta(v); }, to, duration);
}

}  // namespace engine::tween
