// Vector sprites. Index: distance helpers · the shapes · drawing.
//
// Every shape is a signed distance (negative inside) sampled at pixel centres; coverage is the
// distance in pixels clamped around the edge, which anti-aliases without supersampling. Shapes
// given by an implicit function that is not a true distance are divided by their gradient first.
#include "engine/ui/vector_sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine::ui {
namespace {

using glm::vec2;

// ---------------------------------------------------------------- distance helpers

float Dot2(vec2 v) { return glm::dot(v, v); }

// Unsigned distance to a line segment; callers subtract half a thickness to get a stroke with
// round ends. The ends must differ, or the division is by zero. For p (2, 0) and a segment from
// (0, 0) to (1, 0), h is 2 clamped to 1, and the distance is 1.
float Segment(vec2 p, vec2 a, vec2 b) {
    const vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h);
}

// Exact distance to a simple polygon, negative inside.
float Polygon(vec2 p, const vec2* v, int n) {
    // Distances stay squared through the loop, so one square root at the end is enough.
    float d = Dot2(p - v[0]);
    float s = 1;
    // `j` trails `i` and starts at the last vertex, which closes the outline without repeating a
    // point.
    for (int i = 0, j = n - 1; i < n; j = i, ++i) {
        const vec2 e = v[j] - v[i], w = p - v[i];
        // The vector from p's nearest point on this edge to p, with the projection clamped to the
        // edge's ends.
        const vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, Dot2(b));
        // Crossing test: the sign flips for each edge that crosses p's height on one side of it,
        // so an odd count means inside. Pairing >= with < makes a vertex at exactly p's height
        // count once, and testing both all-true and all-false lets the vertices run either way
        // round.
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// Exact distance to a box whose `halfSize` includes the rounding. With half size 10 and radius 4,
// p (10, 0) gives q (4, -6) and 4 + 0 - 4 = 0, on the edge; the centre gives 0 - 6 - 4 = -10. A
// radius equal to the smaller half size makes a capsule.
float RoundedBox(vec2 p, vec2 halfSize, float radius) {
    const vec2 q = glm::abs(p) - halfSize + radius;
    return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// Distance to a heart standing on its tip at the origin, worked out for the right half and
// mirrored.
float Heart(vec2 p) {
    p.x = std::abs(p.x);
    // Beyond the line x + y = 1 the outline is the lobe, a circle about (0.25, 0.75) with radius
    // about 0.354.
    if (p.y + p.x > 1.0f) return std::sqrt(Dot2(p - vec2(0.25f, 0.75f))) - std::sqrt(2.0f) / 4.0f;
    // Elsewhere the nearest outline point is either the notch at (0, 1) or p's projection on the
    // diagonal x = y, held at the tip when x + y is negative. For (0, 0.5) the squares are 0.25
    // and 0.125, giving 0.354, negative because x < y.
    const float d = std::sqrt(std::min(Dot2(p - vec2(0.0f, 1.0f)), Dot2(p - 0.5f * std::max(p.x + p.y, 0.0f))));
    return p.x - p.y < 0 ? -d : d;
}

// An implicit function made into an approximate distance by its gradient.
float Normalized(const std::function<float(vec2)>& f, vec2 p) {
    // Half the width of the central differences that estimate the gradient. A function that rises
    // twice as fast as distance has gradient 2, so its 0.2 becomes 0.1. The floor on the
    // gradient's length avoids dividing by zero where the function is flat.
    constexpr float h = 1e-3f;
    const float v = f(p);
    const vec2 g((f(p + vec2(h, 0)) - f(p - vec2(h, 0))) / (2 * h), (f(p + vec2(0, h)) - f(p - vec2(0, h))) / (2 * h));
    return v / std::max(glm::length(g), 1e-4f);
}

// ---------------------------------------------------------------- the shapes (p in -1..1, y up)

float Star(vec2 p) {
    // Ten vertices 36 degrees apart, starting straight up, alternate between the points at 0.9 and
    // the inner corners at 0.4.
    vec2 v[10];
    for (int i = 0; i < 10; ++i) {
        const float a = glm::radians(90.0f + 36.0f * static_cast<float>(i));
        const float r = i % 2 == 0 ? 0.9f : 0.4f;
        v[i] = vec2(std::cos(a), std::sin(a)) * r + vec2(0, -0.04f);
    }
    // Subtracting from a distance grows the shape and rounds its outer corners. The top vertex at
    // 0.86 therefore reaches 0.90, which stays inside the square.
    return Polygon(p, v, 10) - 0.04f;
}

float HeartShape(vec2 p) {
    // The heart spans 1.21 by 1.10 with its tip at the origin: centred and scaled to the square.
    constexpr float k = 1.5f;
    // The picture's centre maps to (0, 0.55), half the heart's height. Dividing p by k enlarges
    // the shape, and multiplying the result by k turns it back into a distance in p's units.
    return Heart(p / k + vec2(0, 0.55f)) * k;
}

float Arrow(vec2 p) {
    // The vertices run round the outline from the tail to the tip at 0.86; the 0.04 of rounding
    // takes it to 0.90.
    const vec2 v[7] = {{-0.82f, -0.19f}, {0.05f, -0.19f}, {0.05f, -0.6f}, {0.86f, 0.0f},
                       {0.05f, 0.6f},    {0.05f, 0.19f},  {-0.82f, 0.19f}};
    return Polygon(p, v, 7) - 0.04f;
}

float Egg(vec2 p) {
    return Normalized(
               [](vec2 q) {
                   // `y` runs from -1 to 1 over the egg's height and `a` is the half width there,
                   // from 0.798 at the bottom to 0.602 at the top. The final factor of 0.7 leaves
                   // the zero line, and so the outline, where it is, and widens the faded edge to
                   // about 1.4 pixels.
                   const float y = q.y / 0.93f;
                   const float a = 0.7f * (1.0f - 0.14f * y);  // wider low, narrower at the top
                   return std::sqrt(q.x * q.x / (a * a) + y * y) - 1.0f;
               },
               p) *
           0.7f;
}

float Cross(vec2 p) {
    // Two diagonal strokes joined by min; with the half thickness of 0.17 they reach past their
    // end points with round caps.
    return std::min(Segment(p, {-0.6f, -0.6f}, {0.6f, 0.6f}), Segment(p, {-0.6f, 0.6f}, {0.6f, -0.6f})) - 0.17f;
}

float Check(vec2 p) {
    // Both strokes share `b`, so the corner comes out round and without a gap.
    const vec2 a(-0.66f, 0.02f), b(-0.2f, -0.46f), c(0.72f, 0.5f);
    return std::min(Segment(p, a, b), Segment(p, b, c)) - 0.15f;
}

float Gear(vec2 p) {
    const float body = Normalized(
        [](vec2 q) {
            const float angle = std::atan2(q.y, q.x);
            // The cosine peaks eight times round the circle, and clamping its steep wave gives
            // flat teeth with sloped sides. At angle 0 it is 2.15, clamped to 1, for a radius of
            // 0.92; at 22.5 degrees it is -1.45, clamped to 0, for 0.68.
            const float tooth = std::clamp(std::cos(8.0f * angle) * 1.8f + 0.35f, 0.0f, 1.0f);
            return glm::length(q) - (0.68f + 0.24f * tooth);
        },
        p);
    // Taking the max with the negated disc of radius 0.28 cuts the axle hole.
    return std::max(body, 0.28f - glm::length(p));
}

float Lock(vec2 p) {
    const float body = RoundedBox(p - vec2(0, -0.32f), {0.64f, 0.5f}, 0.12f);
    const vec2 c(0, 0.2f);
    constexpr float r = 0.36f, half = 0.075f;
    float shackle;
    // Above `c` the shackle is half a ring; below it, two straight legs of the same thickness. The
    // legs run down to y = 0.05 while the body's top is at 0.18, so they overlap and no seam
    // shows.
    if (p.y >= c.y) {
        shackle = std::abs(glm::length(p - c) - r) - half;
    } else {
        shackle = std::max(std::abs(std::abs(p.x) - r) - half, 0.05f - p.y);
    }
    const float hole =
        std::min(glm::length(p - vec2(0, -0.22f)) - 0.11f, RoundedBox(p - vec2(0, -0.4f), {0.045f, 0.18f}, 0.02f));
    // The keyhole is subtracted last, from the union of body and shackle.
    return std::max(std::min(body, shackle), -hole);
}

float Play(vec2 p) {
    // Drawn smaller than the square to leave room for the 0.07 of rounding.
    const vec2 v[3] = {{-0.46f, -0.68f}, {0.74f, 0.0f}, {-0.46f, 0.68f}};
    return Polygon(p, v, 3) - 0.07f;
}

// The spells' icons: bold silhouettes that still read at the size of a thumb.

float Grow(vec2 p) {
    const vec2 v[7] = {{-0.2f, -0.52f}, {0.2f, -0.52f},  {0.2f, 0.12f}, {0.52f, 0.12f},
                       {0.0f, 0.74f},   {-0.52f, 0.12f}, {-0.2f, 0.12f}};
    const float arrow = Polygon(p, v, 7) - 0.05f;
    // The bar's top is at -0.65 and the grown arrow ends at -0.57, which keeps a gap of 0.08
    // between them.
    const float base = RoundedBox(p - vec2(0, -0.74f), {0.66f, 0.09f}, 0.09f);
    return std::min(arrow, base);
}

float Roll(vec2 p) {
    // A ring open from its right end to 80 degrees above it; the head at the right end points on
    // round the ring, into the gap.
    constexpr float r = 0.56f, half = 0.13f, gap = 1.396f;
    const float angle = std::atan2(p.y, p.x);
    float ring = std::abs(glm::length(p) - r) - half;
    // Inside the gap the nearest part of the ring is one of its two ends, so the distance is to
    // those points, which gives round caps. The gap of 1.396 radians is the 80 degrees.
    if (angle > 0.0f && angle < gap)
        ring = std::min(glm::length(p - vec2(r, 0)), glm::length(p - vec2(std::cos(gap), std::sin(gap)) * r)) - half;
    // The base straddles the ring's right end, wider than the stroke, and the apex points up into
    // the gap.
    const vec2 head[3] = {{r - 0.3f, 0.0f}, {r + 0.3f, 0.0f}, {r, 0.38f}};
    return std::min(ring, Polygon(p, head, 3) - 0.03f);
}

float Stomp(vec2 p) {
    // A hoof: a rounded block with its cleft, over the ground and the marks of the blow.
    const float hoof = RoundedBox(p - vec2(0, 0.12f), {0.42f, 0.38f}, 0.2f);
    // The cleft reaches down to -0.28, past the hoof's bottom at -0.26, so it opens downwards; its
    // top at 0.24 stays inside the hoof. Ending it higher would leave a closed slot.
    const float cleft = RoundedBox(p - vec2(0, -0.02f), {0.045f, 0.26f}, 0.04f);
    const float body = std::max(hoof, -cleft);
    const float ground = RoundedBox(p - vec2(0, -0.5f), {0.78f, 0.07f}, 0.07f);
    const float marks =
        std::min(std::min(Segment(p, {-0.62f, -0.22f}, {-0.82f, 0.02f}), Segment(p, {0.62f, -0.22f}, {0.82f, 0.02f})),
                 std::min(Segment(p, {-0.5f, -0.72f}, {-0.66f, -0.86f}), Segment(p, {0.5f, -0.72f}, {0.66f, -0.86f}))) -
        0.06f;
    // The ground and marks join after the cleft is cut, so the cut cannot touch them.
    return std::min(std::min(body, ground), marks);
}

float Dash(vec2 p) {
    // One right-pointing chevron with its tip at x + 0.12; the second copy sits 0.58 further
    // right.
    const auto chevron = [&](float x) {
        return std::min(Segment(p, {x - 0.3f, 0.5f}, {x + 0.12f, 0.0f}),
                        Segment(p, {x + 0.12f, 0.0f}, {x - 0.3f, -0.5f}));
    };
    return std::min(chevron(-0.12f), chevron(0.46f)) - 0.14f;
}

float Fluff(vec2 p) {
    const float puffs =
        std::min(std::min(glm::length(p - vec2(-0.42f, -0.12f)) - 0.32f, glm::length(p - vec2(0.42f, -0.1f)) - 0.34f),
                 std::min(glm::length(p - vec2(-0.08f, 0.18f)) - 0.44f, glm::length(p - vec2(0.3f, 0.26f)) - 0.3f));
    // The bar's bottom is at -0.44, level with the two lower puffs, which gives the cloud a flat
    // base and fills the dips between them.
    const float bottom = RoundedBox(p - vec2(0, -0.26f), {0.72f, 0.18f}, 0.18f);
    return std::min(puffs, bottom);
}

// ---------------------------------------------------------------- drawing

float Coverage(float distancePixels) { return std::clamp(0.5f - distancePixels, 0.0f, 1.0f); }

// Adding 0.5 rounds to nearest instead of truncating: 0.5 gives 128, not 127.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

// The names also label the atlas sprites and textures made from the shapes. They are string
// literals, so the pointer needs no owner; `Count` or an unknown value gives "?".
const char* SpriteShapeName(SpriteShape shape) {
    switch (shape) {
        case SpriteShape::White: return "White";
        case SpriteShape::RoundedRect: return "RoundedRect";
        case SpriteShape::RoundedFrame: return "RoundedFrame";
        case SpriteShape::SoftShadow: return "SoftShadow";
        case SpriteShape::Circle: return "Circle";
        case SpriteShape::Ring: return "Ring";
        case SpriteShape::Star: return "Star";
        case SpriteShape::Heart: return "Heart";
        case SpriteShape::Arrow: return "Arrow";
        case SpriteShape::Coin: return "Coin";
        case SpriteShape::Egg: return "Egg";
        case SpriteShape::Cross: return "Cross";
        case SpriteShape::Check: return "Check";
        case SpriteShape::Gear: return "Gear";
        case SpriteShape::Lock: return "Lock";
        case SpriteShape::Play: return "Play";
        case SpriteShape::Grow: return "Grow";
        case SpriteShape::Roll: return "Roll";
        case SpriteShape::Stomp: return "Stomp";
        case SpriteShape::Dash: return "Dash";
        case SpriteShape::Fluff: return "Fluff";
        case SpriteShape::Count: break;
    }
    return "?";
}

int DefaultSpriteSize(SpriteShape shape) {
    switch (shape) {
        case SpriteShape::White: return 8;
        case SpriteShape::RoundedRect:
        case SpriteShape::RoundedFrame: return 64;
        case SpriteShape::SoftShadow: return 96;
        default: return 128;
    }
}

VectorSprite DrawVectorSprite(SpriteShape shape, int size) {
    // Sizes below 8, zero and negative ones included, are raised to 8, so callers must read the
    // real size from the result.
    size = std::max(8, size);
    VectorSprite out;
    out.width = out.height = size;
    out.rgba.assign(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
    const float s = static_cast<float>(size);
    const float half = s * 0.5f;
    // Panels are measured in pixels, so their corners keep a fixed share of the picture.
    const float radius = s * 0.375f;
    // At least two pixels, so the frame does not fade away in small pictures.
    const float frame = std::max(2.0f, s * 0.09f);
    const float blur = s * 0.125f, shadowRadius = s / 6.0f;
    switch (shape) {
        case SpriteShape::RoundedRect:
        // The border holds the curved corner plus a margin. At size 64 the radius is 24 and the
        // border 27, which leaves 10 straight pixels in the middle.
        case SpriteShape::RoundedFrame: out.border = glm::vec4(std::ceil(radius) + 3); break;
        // The shadow's border must also hold its fade: at size 96 it is 16 + 24 + 1 = 41, leaving
        // 14 pixels between the two sides.
        case SpriteShape::SoftShadow: out.border = glm::vec4(std::ceil(shadowRadius + 2 * blur) + 1); break;
        case SpriteShape::Circle:
        // At size 128 this is 63 on each side, so just the 2 middle pixels lie between the
        // borders.
        case SpriteShape::Ring: out.border = glm::vec4(half - 1); break;
        default: break;
    }
    // Shapes have y up, and row 0 has the lowest y, so the rows are stored from the picture's
    // bottom to its top.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const vec2 px(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            const vec2 c = px - vec2(half);  // pixels from the centre
            const vec2 p = c / half;         // -1..1
            float alpha = 0, shade = 1;
            switch (shape) {
                case SpriteShape::White: alpha = 1; break;
                // Panels use `c`, already in pixels. The half size is one pixel short of the edge,
                // which leaves room for the anti-aliased rim.
                case SpriteShape::RoundedRect: alpha = Coverage(RoundedBox(c, vec2(half - 1), radius)); break;
                case SpriteShape::RoundedFrame: {
                    const float d = RoundedBox(c, vec2(half - 1), radius);
                    // Folding the distance about the middle of the band keeps what lies between
                    // -frame and 0, so the frame sits wholly inside the panel's outline and shares
                    // its outer edge.
                    alpha = Coverage(std::abs(d + frame * 0.5f) - frame * 0.5f);
                    break;
                }
                case SpriteShape::SoftShadow: {
                    // The box is shrunk by `blur`, because the fade extends that far on both sides
                    // of its edge and must end inside the picture. Opacity goes from 1 at -blur
                    // through 0.5 on the edge to 0 at +blur, along a smoothstep curve.
                    const float d = RoundedBox(c, vec2(half - 1 - blur), shadowRadius);
                    const float t = std::clamp((d + blur) / (2 * blur), 0.0f, 1.0f);
                    alpha = 1 - t * t * (3 - 2 * t);
                    break;
                }
                case SpriteShape::Circle: alpha = Coverage(glm::length(c) - (half - 1)); break;
                case SpriteShape::Ring: {
                    const float thickness = s * 0.12f;
                    // The centre line is set in by half the thickness, so the ring's outer edge
                    // matches the circle's.
                    alpha = Coverage(std::abs(glm::length(c) - (half - 1 - thickness * 0.5f)) - thickness * 0.5f);
                    break;
                }
                case SpriteShape::Coin: {
                    alpha = Coverage((glm::length(p) - 0.94f) * half);
                    // A pressed rim inside the edge, darker so it shows through any tint.
                    shade = 1 - 0.28f * Coverage((std::abs(glm::length(p) - 0.72f) - 0.04f) * half);
                    break;
                }
                // These shapes are measured in units of half the picture, so multiplying by `half`
                // gives the pixels Coverage expects. At size 128, 0.01 is 0.64 pixels.
                case SpriteShape::Star: alpha = Coverage(Star(p) * half); break;
                case SpriteShape::Heart: alpha = Coverage(HeartShape(p) * half); break;
                case SpriteShape::Arrow: alpha = Coverage(Arrow(p) * half); break;
                case SpriteShape::Egg: alpha = Coverage(Egg(p) * half); break;
                case SpriteShape::Cross: alpha = Coverage(Cross(p) * half); break;
                case SpriteShape::Check: alpha = Coverage(Check(p) * half); break;
                case SpriteShape::Gear: alpha = Coverage(Gear(p) * half); break;
                case SpriteShape::Lock: alpha = Coverage(Lock(p) * half); break;
                case SpriteShape::Play: alpha = Coverage(Play(p) * half); break;
                case SpriteShape::Grow: alpha = Coverage(Grow(p) * half); break;
                case SpriteShape::Roll: alpha = Coverage(Roll(p) * half); break;
                case SpriteShape::Stomp: alpha = Coverage(Stomp(p) * half); break;
                case SpriteShape::Dash: alpha = Coverage(Dash(p) * half); break;
                case SpriteShape::Fluff: alpha = Coverage(Fluff(p) * half); break;
                case SpriteShape::Count: break;
            }
            // Four bytes a pixel, row after row; the casts come before the multiplications so the
            // index is computed in size_t.
            uint8_t* o = &out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
            // Transparent pixels stay white too, so filtering at an edge never darkens it.
            o[0] = o[1] = o[2] = Byte(shade);
            // Alpha is stored apart from the colour, which is not premultiplied by it.
            o[3] = Byte(alpha);
        }
    }
    return out;
}

// Draws the shape afresh into a texture of its own on each call, apart from the atlas, so a caller
// that needs it repeatedly should keep the result.
std::shared_ptr<render::Texture> MakeVectorTexture(SpriteShape shape, int size) {
    const VectorSprite v = DrawVectorSprite(shape, size);
    auto t = render::Texture::FromPixels(v.width, v.height, v.rgba.data(), SpriteShapeName(shape));
    // Clamping stops filtering at one edge from picking up pixels of the opposite edge.
    t->wrap = render::TextureWrap::Clamp;
    return t;
}

}  // namespace engine::ui
