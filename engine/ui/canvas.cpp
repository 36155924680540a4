/*
 * Works out how canvas units map to screen pixels and hands the result to the canvas's
 * RectTransform. RefreshRoot does the work: it picks a scale, then either centres the canvas on
 * the screen or projects its world position through the main camera, caching _scale, _depth and
 * _visible. The getters refresh the layout first and then read those caches from the root canvas,
 * so a nested canvas reports its root's values. OnCreate must run before OnEnable and OnDisable,
 * which use _ui unchecked.
 */
#include "engine/ui/canvas.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

float Canvas::ScaleFactorFor(const glm::vec2& screen, const glm::vec2& reference, float matchWidthOrHeight) {
    // Sizes of zero or below have no usable logarithm, so they give a neutral scale of 1.
    if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blended in log space, so a screen twice as wide and half as tall comes out even at 0.5.
    const float byWidth = std::log2(screen.x / reference.x);
    const float byHeight = std::log2(screen.y / reference.y);
    // With a 2496 x 2688 screen, the 1248 x 2688 reference and match 0.5, the logs are 1 and 0, so
    // the scale is 2^0.5, about 1.41.
    return std::exp2(byWidth + (byHeight - byWidth) * match);
}

RectTransform& Canvas::rectTransform() {
    if (!_rect) _rect = &RectTransformOf(gameObject());
    return *_rect;
}

void Canvas::OnCreate() {
    _ui = &UISystem::Of(world());
    rectTransform();
}

void Canvas::OnEnable() { _ui->Register(this); }

void Canvas::OnDisable() { _ui->Unregister(this); }

bool Canvas::isNested() { return renderMode == RenderMode::ScreenSpace && rectTransform().ParentRect() != nullptr; }

Canvas* Canvas::rootCanvas() {
    Canvas* c = this;
    // Each step goes to a canvas strictly above, so this ends at the outermost.
    while (c->isNested()) {
        Canvas* above = c->rectTransform().ParentRect()->canvas();
        if (!above) break;
        c = above;
    }
    return c;
}

float Canvas::scaleFactor() {
    rectTransform().Refresh();
    return rootCanvas()->_scale;
}

glm::vec2 Canvas::size() { return rectTransform().size(); }

bool Canvas::visible() {
    rectTransform().Refresh();
    return rootCanvas()->_visible;
}

void Canvas::RefreshRoot(RectTransform& rect) {
    if (!_ui) _ui = &UISystem::Of(world());
    const glm::vec2 screen = _ui->screenSize();
    // The floor on the constant factor keeps the division by _scale below from hitting zero.
    _scale = scaleMode == ScaleMode::ConstantPixelSize
                 ? std::max(constantScaleFactor, 1e-4f)
                 : ScaleFactorFor(screen, referenceResolution, matchWidthOrHeight);
    if (renderMode == RenderMode::ScreenSpace) {
        _visible = true;
        _depth = 0;
        const glm::mat4 m = glm::scale(glm::translate(glm::mat4(1), glm::vec3(screen * 0.5f, 0)), glm::vec3(_scale));
        // The centre pivot matches the translation to mid-screen. At scale 0.5 a 624 x 1344 screen
        // is 1248 x 2688 units, and the corner at x = -624 lands on pixel 312 - 312 = 0.
        rect.SetRootLayout(screen / _scale, glm::vec2(0.5f), m);
        Transform& t = transform();
        if (!t.parent()) {
            // So that world positions below a root canvas read as screen pixels.
            const glm::vec3 p = t.localPosition();
            if (p.x != screen.x * 0.5f || p.y != screen.y * 0.5f) t.SetLocalPosition({screen * 0.5f, p.z});
            if (t.localScale() != glm::vec3(_scale)) t.SetLocalScale(_scale);
        }
        return;
    }
    render::Camera* camera = render::Renderer::Of(world()).mainCamera();
    if (!camera) {
        // While the scene is still being built its camera may simply come later.
        if (!_warnedNoCamera && world().time().frameCount() > 0)
            log::Warning("Canvas '{}': a world canvas needs a camera to place it; hidden until there is one",
                         gameObject().name());
        _warnedNoCamera = _warnedNoCamera || world().time().frameCount() > 0;
        _visible = false;
        // The last matrix is kept, so the rect still has a layout while hidden.
        rect.SetRootLayout(rect._sizeDelta, rect._pivot, rect._matrix);
        return;
    }
    const glm::vec3 p = camera->WorldToScreenPoint(transform().position());
    _depth = p.z;
    _visible = p.z > camera->nearClipPlane;
    float k = _scale;
    // Past the reference distance the canvas shrinks: with 10 set, a point at 20 halves k. Depths
    // near or below zero skip the division.
    if (referenceDistance > 0 && p.z > 1e-3f) k *= referenceDistance / p.z;
    glm::mat4 m = glm::translate(glm::mat4(1), glm::vec3(p.x, p.y, 0));
    // The offset is applied inside the scale, so it counts in canvas units: 50 units at k = 0.5
    // move the canvas 25 pixels.
    m = glm::translate(glm::scale(m, glm::vec3(k)), glm::vec3(rect._anchoredPosition, 0));
    rect.SetRootLayout(rect._sizeDelta, rect._pivot, m);
}

void CanvasGroup::OnCreate() { RectTransformOf(gameObject()); }

}  // namespace engine::ui
