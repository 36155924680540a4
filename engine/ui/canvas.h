#pragma once
// Canvas: the root of a UI hierarchy, and how it meets the screen.
//
// A screen canvas covers the screen. Its units are the reference resolution's pixels (1248 x 2688,
// portrait) scaled to the screen: the scale factor is 2^lerp(log2(screenW / refW),
// log2(screenH / refH), matchWidthOrHeight), so 0 keeps the width fitting, 1 the height, and a
// blend between them splits the difference; the canvas's size in units is the screen's over it.
// Placed at the scene's root, its Transform is set so that world positions below it are pixels.
//
// A world canvas sits over a 3D object: put it on a child of the object (at the height the bubble
// should float) and size its RectTransform; each frame its own world position is projected with
// the main camera, and its rect's pivot lands there, offset by anchoredPosition (canvas units).
// It is hidden while that point is behind the camera. It keeps the screen's scale factor, times
// referenceDistance / distance when referenceDistance is set, so far bubbles shrink.
//
// Canvases draw in sortingOrder (lower first); at equal order world canvases go below screen ones
// (the farther first), then in the order they were enabled. A screen canvas under another
// canvas's RectTransform lays out as a child and draws on its own sortingOrder.
//
// CanvasGroup: alpha, interactable and blocksRaycasts for everything below it. Nested groups
// multiply their alphas, and any group that says no to a flag says it for all below; a group at
// alpha 0 that still blocks raycasts still blocks.
#include <glm/glm.hpp>

#include <cstdint>

#include "engine/core/component.h"

namespace engine::ui {

class RectTransform;
class UISystem;

enum class RenderMode : uint8_t { ScreenSpace, WorldSpace };
enum class ScaleMode : uint8_t { ConstantPixelSize, ScaleWithScreenSize };

class Canvas final : public Component {
public:
    static constexpr glm::vec2 kReferenceResolution{1248, 2688};

    RenderMode renderMode = RenderMode::ScreenSpace;
    int sortingOrder = 0;
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    glm::vec2 referenceResolution = kReferenceResolution;
    float matchWidthOrHeight = 0.5f;  // 0: width, 1: height
    float constantScaleFactor = 1;    // ConstantPixelSize: pixels per canvas unit
    float referenceDistance = 0;      // world canvases: the distance at which the scale is unchanged

    // The scaler's rule, for a screen and a reference in pixels.
    static float ScaleFactorFor(const glm::vec2& screen, const glm::vec2& reference, float matchWidthOrHeight);

    // Screen pixels per canvas unit, as laid out now (a nested canvas has its root's).
    float scaleFactor();
    // The canvas's rect in canvas units.
    glm::vec2 size();
    // World canvases: whether the anchor point is in front of the camera. Screen canvases: true.
    bool visible();
    // Distance of a world canvas's anchor in front of the camera (0 for a screen canvas).
    float depth() const { return _depth; }
    // Under another canvas's RectTransform (and a screen canvas).
    bool isNested();
    // The outermost canvas this one is nested in (itself when it is not nested).
    Canvas* rootCanvas();
    RectTransform& rectTransform();

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RectTransform;
    friend class UISystem;
    // Sets the root's rect and matrix from the screen (or the projection).
    void RefreshRoot(RectTransform& rect);

    UISystem* _ui = nullptr;
    Ref<RectTransform> _rect;
    float _scale = 1;
    float _depth = 0;
    bool _visible = true;
    uint64_t _order = 0;  // when it was enabled, for ties
    bool _warnedNoCamera = false;
};

class CanvasGroup final : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

protected:
    void OnCreate() override;
};

}  // namespace engine::ui
