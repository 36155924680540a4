#pragma once
// Image: a sprite (or a plain colour) in a rect.
//
//   Simple  the sprite stretched over the rect (or fitted inside it, keeping its shape, with
//           preserveAspect).
//   Sliced  nine slices by the sprite's border: corners keep their size, edges stretch along, the
//           centre both ways. A border is sprite pixels / pixelsPerUnitMultiplier canvas units;
//           all four shrink by one factor when the rect is smaller than two of them, so corners
//           stay round (a sliced Circle on a bar is a pill).
//   Filled  a part of the sprite by fillAmount (0..1, clamped): Horizontal from the Left or Right,
//           Vertical from the Bottom or Top, Radial360 swept around the centre from the Bottom,
//           Right, Top or Left edge, clockwise or not. The cut is straight through the texture,
//           so a filled bar shows exactly fillAmount of its length.
#include <glm/glm.hpp>

#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"

namespace engine::ui {

enum class ImageType : uint8_t { Simple, Sliced, Filled };
enum class FillMethod : uint8_t { Horizontal, Vertical, Radial360 };
// Horizontal reads Left or Right (Bottom as Left, Top as Right); Vertical reads Bottom or Top (Left
// as Bottom, Right as Top); Radial360 reads all four.
enum class FillOrigin : uint8_t { Left, Right, Bottom, Top };

class Image final : public Graphic {
public:
    const Sprite& sprite() const { return _sprite; }
    void SetSprite(Sprite sprite);
    ImageType type() const { return _type; }
    void SetType(ImageType type);

    FillMethod fillMethod() const { return _fillMethod; }
    void SetFillMethod(FillMethod method);
    FillOrigin fillOrigin() const { return _fillOrigin; }
    void SetFillOrigin(FillOrigin origin);
    bool fillClockwise() const { return _fillClockwise; }
    void SetFillClockwise(bool clockwise);
    float fillAmount() const { return _fillAmount; }
    // Clamped to 0..1 (a NaN reads as 0).
    void SetFillAmount(float amount);

    bool fillCenter() const { return _fillCenter; }
    void SetFillCenter(bool fill);  // sliced: false draws the frame alone
    bool preserveAspect() const { return _preserveAspect; }
    void SetPreserveAspect(bool preserve);
    float pixelsPerUnitMultiplier() const { return _pixelsPerUnit; }
    void SetPixelsPerUnitMultiplier(float multiplier);

    // Sizes the rect to the sprite's pixels.
    void SetNativeSize();

protected:
    const render::Texture* Build(const BuildContext& context, std::vector<UIQuad>& quads) override;

private:
    void BuildSimple(const render::Rect& rect, const render::Rect& uv, std::vector<UIQuad>& quads) const;
    void BuildSliced(const render::Rect& rect, const render::Rect& uv, std::vector<UIQuad>& quads) const;
    void BuildFilled(const render::Rect& rect, const render::Rect& uv, std::vector<UIQuad>& quads) const;

    Sprite _sprite;
    ImageType _type = ImageType::Simple;
    FillMethod _fillMethod = FillMethod::Horizontal;
    FillOrigin _fillOrigin = FillOrigin::Left;
    bool _fillClockwise = true;
    float _fillAmount = 1;
    bool _fillCenter = true;
    bool _preserveAspect = false;
    float _pixelsPerUnit = 1;
};

}  // namespace engine::ui
