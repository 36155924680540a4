#pragma once
// The maps' themes and the shapes of their props.
#include "game/content/data/models_kit.h"

namespace Tarvek::content::props {

using kit::Color;

enum class Tree { Round, Pine, Blossom, Acacia, SnowPine, Cactus };
enum class Special { HayBale, Pumpkin, Mushroom, Pond, Snowman, Log };

struct Theme {
    const char* name;
    Color ground;  // beside the fields
    Color band;    // under the grass and on the bare stretch
    Color skyTop, skyHorizon;
    Tree trees[2];
    Color leaves[3];
    Color trunk;
    bool fence;
    Color fenceColor;
    Color rock;
    Color flowers[3];
    Special specials[2];
    float treeDensity;  // chance a scatter cell holds a tree
};

const Theme& ThemeOf(int map);

// The water of a pond, inside its shore; a snowy map's ponds are frozen and do not move.
inline constexpr float kPondRadius = 3.2f;
bool FrozenPond(const Theme& theme);
// A stream's water, between its banks; it runs the whole length of a stretch.
inline constexpr float kStreamWidth = 3.2f;
// The two banks of a stream, centred on it, a stretch long: pebbly edges and a few stones.
kit::Shape StreamBanksShape(const Theme& theme);

kit::Shape TreeShape(const Theme& theme, Tree tree, int variant);
kit::Shape BushShape(const Theme& theme, int variant);
kit::Shape RockShape(const Theme& theme, int variant);
// One section of fence, 4 units long along z, centred on its origin.
kit::Shape FenceShape(const Theme& theme);
kit::Shape FlowerPatchShape(const Theme& theme, int variant);
kit::Shape SpecialShape(const Theme& theme, Special special);
// The ground of one stretch: local z from 0 to kStretchLength.
kit::Shape GroundShape(const Theme& theme);

}  // namespace Tarvek::content::props
