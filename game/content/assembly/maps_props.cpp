/*
 * Turns a map index into a palette, and the palette into prop geometry. ThemeOf picks a row of a
 * constant table; each shape builder then starts an empty Shape, appends simple solids coloured
 * mostly from that row, and returns the result by value. Nothing is added to a world here and the
 * table is the only shared state, so the builders can be called in any order.
 */
#include "game/content/assembly/maps_props.h"

#include <algorithm>
#include <cmath>

#include "game/content/assembly/maps.h"

namespace Tarvek::content::props {
namespace {

using kit::Rgba8;
using kit::Shape;
namespace pal = kit::palette;

constexpr float kPi = 3.14159265f;

// Rows are filled by position, in the order of Theme's fields, so two neighbouring colours that
// trade places still compile. A map without a fence still needs a fenceColor to keep the later
// values in step. One row more than kMapTemplateCount is a compile error; one too few leaves a
// theme with a null name.
const Theme kThemes[kMapTemplateCount] = {
    {"Meadow",
     Rgba8(120, 205, 85),
     Rgba8(95, 170, 65),
     Rgba8(70, 150, 235),
     Rgba8(205, 235, 250),
     {Tree::Round, Tree::Round},
     {Rgba8(70, 185, 75), Rgba8(110, 205, 70), Rgba8(50, 160, 90)},
     Rgba8(140, 95, 60),
     true,
     Rgba8(255, 255, 255),
     Rgba8(170, 170, 185),
     {Rgba8(255, 80, 100), Rgba8(255, 220, 50), pal::white},
     {Special::HayBale, Special::Pond},
     0.32f},
    {"Autumn Farm",
     Rgba8(175, 200, 80),
     Rgba8(140, 170, 60),
     Rgba8(90, 150, 230),
     Rgba8(255, 225, 190),
     {Tree::Round, Tree::Round},
     {Rgba8(255, 140, 40), Rgba8(235, 70, 50), Rgba8(255, 200, 50)},
     Rgba8(125, 80, 50),
     true,
     Rgba8(175, 110, 60),
     Rgba8(165, 150, 140),
     {Rgba8(255, 120, 40), Rgba8(255, 230, 80), Rgba8(200, 60, 90)},
     {Special::HayBale, Special::Pumpkin},
     0.28f},
    {"Pine Hills",
     Rgba8(95, 180, 95),
     Rgba8(80, 155, 70),
     Rgba8(60, 130, 220),
     Rgba8(190, 225, 240),
     {Tree::Pine, Tree::Pine},
     {Rgba8(40, 140, 85), Rgba8(30, 120, 75), Rgba8(60, 160, 95)},
     Rgba8(120, 80, 55),
     false,
     Rgba8(150, 110, 70),
     Rgba8(150, 155, 170),
     {Rgba8(120, 140, 255), pal::white, Rgba8(255, 220, 60)},
     {Special::Mushroom, Special::Pond},
     0.4f},
    {"Blossom Valley",
     Rgba8(135, 215, 115),
     Rgba8(105, 185, 85),
     Rgba8(120, 160, 245),
     Rgba8(255, 225, 240),
     {Tree::Blossom, Tree::Round},
     {Rgba8(255, 160, 200), Rgba8(255, 200, 225), Rgba8(120, 210, 110)},
     Rgba8(130, 85, 70),
     true,
     Rgba8(255, 240, 245),
     Rgba8(190, 180, 200),
     {Rgba8(190, 120, 255), Rgba8(255, 120, 190), pal::white},
     {Special::Pond, Special::Mushroom},
     0.3f},
    {"Sunny Savanna",
     Rgba8(235, 205, 115),
     Rgba8(200, 175, 85),
     Rgba8(60, 140, 240),
     Rgba8(255, 235, 185),
     {Tree::Acacia, Tree::Cactus},
     {Rgba8(120, 180, 60), Rgba8(90, 165, 70), Rgba8(70, 175, 90)},
     Rgba8(150, 100, 60),
     false,
     Rgba8(150, 100, 60),
     Rgba8(220, 130, 80),
     {Rgba8(255, 90, 60), Rgba8(255, 200, 40), Rgba8(255, 140, 200)},
     {Special::Log, Special::HayBale},
     0.18f},
    {"Snowland",
     Rgba8(240, 248, 255),
     Rgba8(205, 225, 240),
     Rgba8(110, 165, 230),
     Rgba8(230, 240, 255),
     {Tree::SnowPine, Tree::SnowPine},
     {Rgba8(40, 130, 100), Rgba8(50, 150, 110), Rgba8(30, 115, 95)},
     Rgba8(115, 80, 60),
     true,
     Rgba8(180, 120, 80),
     Rgba8(150, 175, 210),
     {Rgba8(120, 200, 255), Rgba8(255, 110, 130), pal::white},
     {Special::Snowman, Special::Pond},
     0.34f},
};

Color Lighter(const Color& c, float t) { return glm::mix(c, Color(1, 1, 1, 1), t); }

}  // namespace

// There is no frozen flag: ice is read off the ground colour. Blue alone separates the table, 255
// in the Snowland row against 115 at most in the others, so repainting a ground can freeze or thaw
// that map's ponds.
bool FrozenPond(const Theme& theme) { return theme.ground.b > 0.95f && theme.ground.r > 0.9f; }

// An index out of range gets the nearest row, -1 the first and 99 the last. The reference points
// into the constant table and stays valid for the whole run.
const Theme& ThemeOf(int map) { return kThemes[std::clamp(map, 0, kMapTemplateCount - 1)]; }

// The variant must not be negative, as its remainder indexes the leaves. Leaf colour repeats every
// 3 and the odd or even build every 2, so a round tree or a pine has six looks, variants 0 to 5;
// blossoms and acacias vary only in leaf colour, the cactus not at all.
Shape TreeShape(const Theme& theme, Tree tree, int variant) {
    Shape s;
    const Color leaf = theme.leaves[variant % 3];
    switch (tree) {
        case Tree::Round:
            s.Rod({0, 1.1f, 0}, 0.28f, 2.2f, theme.trunk, {}, 8);
            s.Ball({0, 2.9f, 0}, {2.6f, 2.3f, 2.6f}, leaf);
            s.Ball({0.7f, 2.4f, 0.4f}, 1.5f, Lighter(leaf, 0.12f));
            s.Ball({-0.6f, 2.6f, -0.5f}, 1.6f, leaf);
            if (variant % 2) s.Ball({0, 3.9f, 0.1f}, 1.3f, Lighter(leaf, 0.2f));
            break;
        case Tree::Blossom:
            s.Rod({0, 1.0f, 0}, 0.25f, 2.0f, theme.trunk, {}, 8);
            s.Limb({0, 1.7f, 0}, {0.7f, 2.4f, 0.2f}, 0.14f, theme.trunk);
            s.Ball({0, 2.8f, 0}, {2.4f, 2.0f, 2.4f}, leaf);
            s.Ball({0.8f, 2.5f, 0.3f}, 1.4f, Lighter(leaf, 0.25f));
            for (int i = 0; i < 6; ++i) {
                const float a = static_cast<float>(i) * kPi / 3;
                s.Ball({std::sin(a) * 1.1f, 2.9f + 0.4f * std::cos(a * 2), std::cos(a) * 1.1f}, 0.3f, pal::white);
            }
            break;
        case Tree::Pine:
        case Tree::SnowPine: {
            // Only the foliage grows with h, not the trunk. The lowest cone of a tall pine is
            // centred at 2.0 and is 2.25 high, so it starts at 0.875, still below the trunk's top
            // at 1.2.
            const float h = variant % 2 ? 1.25f : 1.0f;
            s.Rod({0, 0.6f, 0}, 0.25f, 1.2f, theme.trunk, {}, 8);
            for (int i = 0; i < 3; ++i) {
                const float y = (1.6f + i * 1.1f) * h, r = 1.6f - i * 0.38f;
                s.Spike({0, y, 0}, r, 1.8f * h, leaf, {}, 9);
                // The cap must lie outside the green cone to be seen. Its base, 0.075h above the
                // cone's middle, has radius 0.5r where the cone has narrowed to about 0.46r, and
                // its tip ends 0.025h higher.
                if (tree == Tree::SnowPine) s.Spike({0, y + 0.5f * h, 0}, r * 0.5f, 0.85f * h, pal::white, {}, 9);
            }
            break;
        }
        case Tree::Acacia:
            s.Limb({0, 0, 0}, {0.4f, 2.6f, 0}, 0.2f, theme.trunk);
            s.Limb({0.4f, 2.6f, 0}, {-0.5f, 3.2f, 0.2f}, 0.12f, theme.trunk);
            s.Ball({0.2f, 3.4f, 0}, {4.2f, 0.9f, 3.4f}, leaf);
            s.Ball({-0.6f, 3.5f, 0.3f}, {2.2f, 0.7f, 2.0f}, Lighter(leaf, 0.15f));
            break;
        case Tree::Cactus: {
            const Color green = Rgba8(70, 185, 95);
            s.Pill({0, 1.2f, 0}, 0.38f, 2.4f, green);
            s.Limb({0.3f, 1.1f, 0}, {0.8f, 1.2f, 0}, 0.2f, green);
            s.Pill({0.85f, 1.6f, 0}, 0.2f, 1.0f, green);
            s.Limb({-0.3f, 1.4f, 0}, {-0.7f, 1.5f, 0}, 0.18f, green);
            s.Pill({-0.72f, 1.85f, 0}, 0.18f, 0.8f, green);
            s.Ball({0, 2.45f, 0}, 0.3f, Rgba8(255, 110, 160));
            break;
        }
    }
    return s;
}

Shape BushShape(const Theme& theme, int variant) {
    Shape s;
    const Color leaf = theme.leaves[(variant + 1) % 3];
    s.Ball({0, 0.45f, 0}, {1.3f, 0.95f, 1.2f}, leaf);
    s.Ball({0.55f, 0.35f, 0.2f}, 0.8f, Lighter(leaf, 0.1f));
    s.Ball({-0.5f, 0.35f, -0.15f}, 0.75f, leaf);
    if (variant % 2)
        for (int i = 0; i < 4; ++i)
            s.Ball({std::sin(i * 1.7f) * 0.55f, 0.7f + 0.1f * static_cast<float>(i % 2), std::cos(i * 1.7f) * 0.5f},
                   0.18f, theme.flowers[i % 3]);
    return s;
}

Shape RockShape(const Theme& theme, int variant) {
    Shape s;
    // k scales offsets and sizes alike, so both rocks keep one form. The main ball is centred at
    // 0.3k but is 0.8k high, which buries about 0.1k of it.
    const float k = variant % 2 ? 1.4f : 0.9f;
    s.Ball({0, 0.3f * k, 0}, {1.3f * k, 0.8f * k, 1.1f * k}, theme.rock, {10, 25, 5});
    s.Ball({0.55f * k, 0.2f * k, 0.3f * k}, {0.7f * k, 0.5f * k, 0.6f * k}, Lighter(theme.rock, 0.15f), {0, 40, 10});
    return s;
}

Shape FenceShape(const Theme& theme) {
    Shape s;
    // The posts stand on the ends of the section, so sections laid 4 units apart share a post
    // position at each joint.
    for (float z : {-2.0f, 2.0f}) {
        s.Block({0, 0.55f, z}, {0.22f, 1.1f, 0.22f}, theme.fenceColor, 0.25f);
        s.Spike({0, 1.17f, z}, 0.16f, 0.14f, theme.fenceColor, {}, 4);
    }
    // At 4.1 long, the rails pass each post's centre by 0.05 and end inside its 0.22 width.
    for (float y : {0.4f, 0.85f}) s.Block({0, y, 0}, {0.1f, 0.16f, 4.1f}, theme.fenceColor, 0.3f);
    return s;
}

Shape FlowerPatchShape(const Theme& theme, int variant) {
    Shape s;
    // The seed comes from the variant alone, and every flower takes its place and height from the
    // same sequence. One extra draw in the loop moves all the flowers after it.
    kit::Scatter r(static_cast<uint64_t>(variant) * 7 + 3);
    const Color stem = Rgba8(70, 160, 60);
    for (int i = 0; i < 6; ++i) {
        const glm::vec3 p(r.Range(-0.7f, 0.7f), 0, r.Range(-0.7f, 0.7f));
        const float h = r.Range(0.25f, 0.5f);
        s.Rod(p + glm::vec3(0, h * 0.5f, 0), 0.025f, h, stem, {}, 4);
        const Color petal = theme.flowers[(i + variant) % 3];
        s.Ball(p + glm::vec3(0, h, 0), {0.26f, 0.1f, 0.26f}, petal);
        s.Ball(p + glm::vec3(0, h + 0.04f, 0), 0.09f, pal::gold);
    }
    s.Ball({0, 0.05f, 0}, {1.4f, 0.12f, 1.3f}, Lighter(theme.leaves[1], 0.05f));
    return s;
}

// The theme reaches only the pond and the log; the rest have fixed colours on every map.
Shape SpecialShape(const Theme& theme, Special special) {
    Shape s;
    switch (special) {
        case Special::HayBale: {
            const Color hay = Rgba8(250, 210, 80);
            // Laid on its side along x; the centre height equals the radius, so it rests on the
            // ground.
            s.Rod({0, 0.75f, 0}, 0.75f, 1.4f, hay, {0, 0, 90}, 12);
            s.Rod({0, 0.75f, 0}, 0.77f, 0.12f, Rgba8(215, 160, 50), {0, 0, 90}, 12);
            s.Rod({0.72f, 0.75f, 0}, 0.45f, 0.02f, Rgba8(235, 185, 60), {0, 0, 90}, 12);
            break;
        }
        case Special::Pumpkin: {
            const Color orange = Rgba8(255, 135, 30);
            for (int i = 0; i < 5; ++i) {
                const float a = static_cast<float>(i) * 2 * kPi / 5;
                s.Ball({std::sin(a) * 0.22f, 0.42f, std::cos(a) * 0.22f}, {0.62f, 0.8f, 0.62f}, orange);
            }
            s.Rod({0, 0.9f, 0}, 0.07f, 0.25f, Rgba8(90, 140, 50), {10, 0, 0}, 6);
            s.Ball({0.3f, 0.85f, 0}, {0.3f, 0.06f, 0.2f}, Rgba8(90, 170, 60));
            break;
        }
        case Special::Mushroom:
            s.Rod({0, 0.35f, 0}, 0.16f, 0.7f, pal::cream, {}, 8);
            s.Ball({0, 0.75f, 0}, {1.0f, 0.55f, 1.0f}, Rgba8(240, 50, 60));
            for (int i = 0; i < 5; ++i) {
                const float a = static_cast<float>(i) * 2 * kPi / 5;
                s.Ball({std::sin(a) * 0.3f, 0.92f, std::cos(a) * 0.3f}, 0.14f, pal::white);
            }
            break;
        case Special::Pond: {
            const bool ice = FrozenPond(theme);
            const Color water = ice ? Rgba8(190, 230, 255) : Rgba8(70, 165, 240);
            // Open water is a surface of its own that moves (the map adds it); ice is part of the prop.
            if (ice) s.Rod({0, 0.02f, 0}, kPondRadius, 0.06f, water, {}, 14);
            // Wider than the water by 0.3, so a pale rim shows at the shore. On a frozen pond its
            // top, at 0.025, stays below the top of the ice at 0.05.
            s.Rod({0, 0.0f, 0}, 3.5f, 0.05f, Lighter(water, 0.35f), {}, 14);
            for (int i = 0; i < 9; ++i) {
                const float a = static_cast<float>(i) * 2 * kPi / 9;
                s.Ball({std::sin(a) * 3.4f, 0.1f, std::cos(a) * 3.4f}, {0.7f, 0.35f, 0.55f}, theme.rock);
            }
            if (!ice)
                for (int i = 0; i < 3; ++i) {
                    const glm::vec3 p(std::sin(i * 2.1f) * 1.6f, 0.07f, std::cos(i * 2.1f) * 1.4f);
                    s.Rod(p, 0.45f, 0.03f, Rgba8(90, 190, 80), {}, 8);
                    if (i == 1) s.Ball(p + glm::vec3(0, 0.08f, 0), {0.25f, 0.12f, 0.25f}, Rgba8(255, 150, 200));
                }
            break;
        }
        case Special::Snowman:
            s.Ball({0, 0.6f, 0}, 1.2f, pal::white);
            s.Ball({0, 1.45f, 0}, 0.85f, pal::white);
            s.Ball({0, 2.05f, 0}, 0.6f, pal::white);
            s.Spike({0, 2.05f, 0.38f}, 0.07f, 0.3f, Rgba8(255, 130, 30), {90, 0, 0}, 6);
            for (float x : {-0.12f, 0.12f}) s.Ball({x, 2.15f, 0.26f}, 0.09f, pal::ink);
            s.Rod({0, 1.78f, 0}, 0.36f, 0.14f, Rgba8(235, 60, 70), {}, 10);
            s.Rod({0, 2.38f, 0}, 0.26f, 0.3f, pal::ink, {}, 10);
            s.Rod({0, 2.24f, 0}, 0.4f, 0.04f, pal::ink, {}, 10);
            break;
        case Special::Log:
            s.Rod({0, 0.4f, 0}, 0.4f, 2.4f, theme.trunk, {90, 0, 0}, 10);
            s.Rod({0, 0.4f, 1.2f}, 0.32f, 0.02f, Rgba8(230, 190, 130), {90, 0, 0}, 10);
            s.Rod({0, 0.4f, -1.2f}, 0.32f, 0.02f, Rgba8(230, 190, 130), {90, 0, 0}, 10);
            break;
    }
    return s;
}

// Runs from z = -80 to 80, while GroundShape runs from 0 to 160: to cover the same stretch the
// banks have to be placed half a stretch further on.
Shape StreamBanksShape(const Theme& theme) {
    Shape s;
    const Color bed = glm::mix(theme.rock, theme.ground, 0.45f);
    for (float side : {-1.0f, 1.0f}) {
        // Spans 1.4 to 2.3 from the middle, so it overlaps the water's edge at 1.6 by 0.2.
        s.Block({side * (kStreamWidth / 2 + 0.25f), 0.0f, 0}, {0.9f, 0.06f, kStretchLength}, bed, 0);
        // Stones along the edge, spaced unevenly so the bank does not read as a rail.
        for (int i = 0; i < 40; ++i) {
            // The side shifts the phase, so the banks do not mirror each other. The stones'
            // centres stay inside the stretch: the first cannot be below -79.3, nor the last above
            // 75.4.
            const float z = -kStretchLength / 2 + 2 + static_cast<float>(i) * 3.9f + std::sin(i * 2.7f + side) * 1.3f;
            const float size = 0.35f + 0.2f * std::abs(std::sin(i * 1.9f + side * 0.7f));
            s.Ball({side * (kStreamWidth / 2 + 0.35f), 0.06f, z}, {size * 1.4f, size * 0.6f, size}, theme.rock);
        }
    }
    // The stream bed under the water, darker, so the water's edge reads against the meadow.
    s.Block({0, -0.01f, 0}, {kStreamWidth, 0.03f, kStretchLength},
            glm::mix(theme.rock, Color(0.1f, 0.2f, 0.3f, 1), 0.5f), 0);
    return s;
}

Shape GroundShape(const Theme& theme) {
    Shape s;
    constexpr float kBand = kFieldHalfWidth + 1.5f, kWide = 70;
    const float mid = kStretchLength * 0.5f;
    // The three layers are stacked 0.005 apart so that they do not flicker where they overlap: the
    // meadows top out at -0.015, this band at -0.01 and the soft edge at -0.005. All stay under y
    // = 0, where the props stand.
    s.Block({0, -0.03f, mid}, {2 * kBand, 0.04f, kStretchLength}, theme.band, 0);
    // The centre works out at 40.75 + 5.75 = 46.5, so a 70-wide meadow covers 11.5 to 81.5 and
    // starts exactly where the band ends.
    for (float side : {-1.0f, 1.0f})
        s.Block({side * (kBand + kWide) * 0.5f + side * kBand * 0.5f, -0.035f, mid}, {kWide, 0.04f, kStretchLength},
                theme.ground, 0);
    // A soft edge between the band and the meadows.
    for (float side : {-1.0f, 1.0f})
        s.Block({side * kBand, -0.025f, mid}, {0.8f, 0.04f, kStretchLength}, glm::mix(theme.band, theme.ground, 0.5f),
                0);
    return s;
}

}  // namespace Tarvek::content::props
