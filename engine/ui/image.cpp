/*
 * Builds the quads of an image: one stretched quad, a bordered grid of up to nine, or a part of
 * the picture cut by a fill amount. The setters ignore an unchanged value and otherwise mark the
 * geometry dirty, so the work waits for Build at a later draw. Build picks the sprite, or the
 * atlas's white one when none is set, fits the rect to its aspect if asked, and hands rect and uv
 * to the builder for the type. Each builder cuts positions and uvs together, which keeps the
 * picture aligned with its quads.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

void AddQuad(std::vector<UIQuad>& quads, const render::Rect& p, const render::Rect& uv) {
    UIQuad q;
    q.position[0] = {p.x, p.y};
    q.position[1] = {p.xMax(), p.y};
    q.position[2] = {p.xMax(), p.yMax()};
    q.position[3] = {p.x, p.yMax()};
    q.uv[0] = {uv.x, uv.y};
    q.uv[1] = {uv.xMax(), uv.y};
    q.uv[2] = {uv.xMax(), uv.yMax()};
    q.uv[3] = {uv.x, uv.yMax()};
    quads.push_back(q);
}

// A quarter turn with y up: clockwise takes the bottom direction (0, -1) to the left (-1, 0),
// counter-clockwise takes it to the right (1, 0).
glm::vec2 Turn(const glm::vec2& d, bool clockwise) { return clockwise ? glm::vec2(d.y, -d.x) : glm::vec2(-d.y, d.x); }

}  // namespace

void Image::SetSprite(Sprite sprite) {
    if (sprite == _sprite) return;
    _sprite = std::move(sprite);
    SetDirty();
}

void Image::SetType(ImageType type) {
    if (type == _type) return;
    _type = type;
    SetDirty();
}

void Image::SetFillMethod(FillMethod method) {
    if (method == _fillMethod) return;
    _fillMethod = method;
    SetDirty();
}

void Image::SetFillOrigin(FillOrigin origin) {
    if (origin == _fillOrigin) return;
    _fillOrigin = origin;
    SetDirty();
}

void Image::SetFillClockwise(bool clockwise) {
    if (clockwise == _fillClockwise) return;
    _fillClockwise = clockwise;
    SetDirty();
}

void Image::SetFillAmount(float amount) {
    // NaN has to be caught first: clamp would let it through, and as it never equals itself the
    // early return below would never trigger.
    amount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    if (amount == _fillAmount) return;
    _fillAmount = amount;
    // Other types ignore the amount, so they keep their quads. The stored value is still used
    // later, as SetType marks the geometry dirty itself.
    if (_type == ImageType::Filled) SetDirty();
}

void Image::SetFillCenter(bool fill) {
    if (fill == _fillCenter) return;
    _fillCenter = fill;
    SetDirty();
}

void Image::SetPreserveAspect(bool preserve) {
    if (preserve == _preserveAspect) return;
    _preserveAspect = preserve;
    SetDirty();
}

void Image::SetPixelsPerUnitMultiplier(float multiplier) {
    // The floor keeps zero and negative multipliers out of the division in BuildSliced.
    multiplier = std::max(multiplier, 0.01f);
    if (multiplier == _pixelsPerUnit) return;
    _pixelsPerUnit = multiplier;
    SetDirty();
}

void Image::SetNativeSize() {
    if (_sprite.size.x > 0 && _sprite.size.y > 0) rectTransform().SetSize(_sprite.size);
}

const render::Texture* Image::Build(const BuildContext& context, std::vector<UIQuad>& quads) {
    const Sprite& s = _sprite ? _sprite : context.ui.atlas().white();
    render::Rect r = context.rect;
    if (_preserveAspect && _type != ImageType::Sliced && s.size.x > 0 && s.size.y > 0 && r.width > 0 && r.height > 0) {
        // Shrinks towards the pivot, as a rect resized in place would.
        const glm::vec2 pivot(-r.x / r.width, -r.y / r.height);
        // With a 200 by 100 rect, a square sprite and a centred pivot, w is 100 and x moves from
        // -100 to -50, so the pivot stays at 0.
        const float aspect = s.size.x / s.size.y;
        if (r.width / r.height > aspect) {
            const float w = r.height * aspect;
            r.x += (r.width - w) * pivot.x;
            r.width = w;
        } else {
            const float h = r.width / aspect;
            r.y += (r.height - h) * pivot.y;
            r.height = h;
        }
    }
    switch (_type) {
        case ImageType::Simple: BuildSimple(r, s.uv, quads); break;
        case ImageType::Sliced:
            // Without a border there is nothing to slice, and a zero sprite size would divide by
            // zero in BuildSliced; both cases draw one stretched quad.
            if (_sprite && _sprite.hasBorder() && s.size.x > 0 && s.size.y > 0) {
                BuildSliced(r, s.uv, quads);
            } else {
                BuildSimple(r, s.uv, quads);
            }
            break;
        case ImageType::Filled: BuildFilled(r, s.uv, quads); break;
    }
    return s.texture.get();
}

void Image::BuildSimple(const render::Rect& rect, const render::Rect& uv, std::vector<UIQuad>& quads) const {
    AddQuad(quads, rect, uv);
}

void Image::BuildSliced(const render::Rect& r, const render::Rect& uv, std::vector<UIQuad>& quads) const {
    const glm::vec4 px = _sprite.border;  // left, bottom, right, top
    // px stays in sprite pixels for the uvs while b is in the rect's units: a multiplier of 2
    // draws a 10 pixel border 5 units wide, still showing all 10 pixels.
    glm::vec4 b = px / _pixelsPerUnit;
    // A rect smaller than two borders shrinks every border by the same factor, so the corners
    // still meet and stay round: a sliced circle on a short bar is a pill with round ends.
    float k = 1;
    // Borders of 20 and 20 in a width of 30 give k = 0.75, so each becomes 15 and they meet in the
    // middle.
    if (b.x + b.z > 0) k = std::min(k, std::max(r.width, 0.0f) / (b.x + b.z));
    if (b.y + b.w > 0) k = std::min(k, std::max(r.height, 0.0f) / (b.y + b.w));
    b *= k;
    const glm::vec2 uvPerPixel(uv.width / _sprite.size.x, uv.height / _sprite.size.y);
    const float xs[4] = {r.x, r.x + b.x, r.xMax() - b.z, r.xMax()};
    const float ys[4] = {r.y, r.y + b.y, r.yMax() - b.w, r.yMax()};
    const float us[4] = {uv.x, uv.x + px.x * uvPerPixel.x, uv.xMax() - px.z * uvPerPixel.x, uv.xMax()};
    const float vs[4] = {uv.y, uv.y + px.y * uvPerPixel.y, uv.yMax() - px.w * uvPerPixel.y, uv.yMax()};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !_fillCenter) continue;
            // Drops cells with no area, such as a missing border's or a middle squeezed out by the
            // shrinking above.
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
            AddQuad(quads, {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]},
                    {us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]});
        }
}

void Image::BuildFilled(const render::Rect& r, const render::Rect& uv, std::vector<UIQuad>& quads) const {
    const float f = _fillAmount;
    if (f <= 0) return;
    switch (_fillMethod) {
        case FillMethod::Horizontal: {
            // Origins of the other axis are accepted too: Top counts as Right here, and Bottom as
            // Left. The vertical case mirrors this.
            const bool fromRight = _fillOrigin == FillOrigin::Right || _fillOrigin == FillOrigin::Top;
            // Rect and uv lose the same fraction, so the picture is uncovered rather than
            // squeezed: 0.25 of a 200 wide rect from the right draws its last 50 units with the
            // last quarter of the texture.
            const float w = r.width * f, u = uv.width * f;
            AddQuad(quads, {fromRight ? r.xMax() - w : r.x, r.y, w, r.height},
                    {fromRight ? uv.xMax() - u : uv.x, uv.y, u, uv.height});
            return;
        }
        case FillMethod::Vertical: {
            const bool fromTop = _fillOrigin == FillOrigin::Top || _fillOrigin == FillOrigin::Right;
            const float h = r.height * f, v = uv.height * f;
            AddQuad(quads, {r.x, fromTop ? r.yMax() - h : r.y, r.width, h},
                    {uv.x, fromTop ? uv.yMax() - v : uv.y, uv.width, v});
            return;
        }
        case FillMethod::Radial360: break;
    }
    // Four quadrants around the centre, swept in turn from the origin's edge. In each, the filled
    // part lies between the quadrant's first axis and a ray turned fq * 90 degrees towards its second
    // (angles in the rect's own 0..1 space): at most four corners, so one quad.
    const glm::vec2 c(r.x + r.width * 0.5f, r.y + r.height * 0.5f), e(r.width * 0.5f, r.height * 0.5f);
    const glm::vec2 uc(uv.x + uv.width * 0.5f, uv.y + uv.height * 0.5f), ue(uv.width * 0.5f, uv.height * 0.5f);
    // Direction from the centre to the middle of the edge where the sweep starts; Bottom is the
    // starting value.
    glm::vec2 a(0, -1);
    switch (_fillOrigin) {
        case FillOrigin::Bottom: break;
        case FillOrigin::Right: a = {1, 0}; break;
        case FillOrigin::Top: a = {0, 1}; break;
        case FillOrigin::Left: a = {-1, 0}; break;
    }
    for (int i = 0; i < 4; ++i) {
        // Share of this quadrant that is filled: f = 0.6 gives 1, 1, 0.4, and then 0, which ends
        // the loop.
        const float fq = std::clamp(f * 4 - static_cast<float>(i), 0.0f, 1.0f);
        if (fq <= 0) break;
        const glm::vec2 b = Turn(a, _fillClockwise);
        const float phi = fq * 1.57079632679f;
        glm::vec2 corners[4];  // in (along a, along b), each 0..1
        corners[0] = {0, 0};
        corners[1] = {1, 0};
        // Up to 45 degrees the ray leaves through the side at 1 along a, at height tan(phi): fq =
        // 1/3 is 30 degrees, about 0.577. The shape is a triangle, so its last corner is repeated
        // to make four.
        if (phi <= 0.78539816339f) {
            corners[2] = corners[3] = {1, std::tan(phi)};
        } else {
            corners[2] = {1, 1};
            // Past 45 degrees the ray leaves through the side at 1 along b: fq = 2/3 is 60
            // degrees, again about 0.577. Near 90 degrees rounding can turn the tangent negative,
            // hence the floor at 0, which completes the full quadrant.
            corners[3] = {std::max(0.0f, 1.0f / std::tan(phi)), 1};
        }
        UIQuad q;
        for (int k = 0; k < 4; ++k) {
            // The same s scales both half extents, so each corner samples the point of the picture
            // it covers. Corners run from a towards b, so their winding follows the fill
            // direction.
            const glm::vec2 s = a * corners[k].x + b * corners[k].y;  // -1..1 along the rect's axes
            q.position[k] = c + s * e;
            q.uv[k] = uc + s * ue;
        }
        quads.push_back(q);
        // The next quadrant starts on the axis where this one ended, leaving no gap between them.
        a = b;
    }
}

}  // namespace engine::ui
