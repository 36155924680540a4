#pragma once
// Tweens of UI values, in engine::tween beside the generic ones they are made of:
//
//   engine::tween::Fill(*bar, 0.75f, 0.3f);
//   engine::tween::Fade(*panelGroup, 0, 0.2f).OnComplete([panel] { panel->SetActive(false); });
//   engine::tween::AnchorPos(*popup, {0, 0}, 0.35f).SetEase(engine::tween::Ease::OutBack);
//
// Each is bound to the component it changes: it dies with it.
#include <glm/glm.hpp>

#include "engine/tween/tween.h"

namespace engine::ui {
class CanvasGroup;
class Graphic;
class Image;
class RectTransform;
}  // namespace engine::ui

namespace engine::tween {

// A graphic's colour (an Image's, a Text's), and its alpha alone.
Tween Color(ui::Graphic& graphic, const glm::vec4& to, float duration);
Tween Fade(ui::Graphic& graphic, float alpha, float duration);
// An image's fill amount, kept within 0..1.
Tween Fill(ui::Image& image, float to, float duration);
// A canvas group's alpha (everything below it).
Tween Fade(ui::CanvasGroup& group, float alpha, float duration);
// A rect's anchoredPosition and sizeDelta, in canvas units.
Tween AnchorPos(ui::RectTransform& rect, const glm::vec2& to, float duration);
Tween SizeDelta(ui::RectTransform& rect, const glm::vec2& to, float duration);

}  // namespace engine::tween
