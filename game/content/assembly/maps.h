#pragma once
// The level map templates "Maps/Map0" … "Maps/Map5": the ground and the scenery along the fields,
// each map with its own palette and set of props. The world they dress:
//
//   - the player advances along +z; the ground repeats by stretches of 160 units (three fields of
//     grass, then 40 units without);
//   - the grass covers the band |x| ≤ kFieldHalfWidth;
//   - the town side (x < 0) keeps the band kTownNear ≤ |x| ≤ kTownFar free for the row of
//     buildings; only flowers grow there;
//   - the wild side (x > 0) has a fence along the field, then trees, rocks, ponds, hay bales...
//
// Each map's root carries `Map` and `MapScenery`; the scenery is four stretch-long chunks that
// MapScenery keeps around the player (one behind, the current one, two ahead), so the ground never
// ends however far the player walks. Props are drawn, not touched: they carry no colliders.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/geometry.h"
#include "game/content/data/tuning.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek::content {

inline constexpr float kFieldHalfWidth = 10;
inline constexpr float kStretchLength = 160;
inline constexpr float kTownSide = -1;  // the sign of x on the buildings' side
inline constexpr float kTownNear = 11;
inline constexpr float kTownFar = 30;
inline constexpr int kSceneryChunks = 4;

// "Maps/Map3".
std::string MapPath(int index);
// The theme's name, e.g. "Meadow" (for logs and the preview).
const char* MapThemeName(int index);

// Keeps the scenery chunks of a map around the followed object (the player unless told otherwise)
// and gives the scene the map's sky when created. Costs four comparisons a frame; a chunk moves
// only when the followed object enters another stretch.
class MapScenery final : public TKBehaviour {
public:
    // The chunks, in order: chunk c shows the stretches s with s mod kSceneryChunks = c.
    std::vector<engine::Ref<engine::GameObject>> chunks;
    // What the scenery stays around; empty: the player.
    engine::Ref<engine::GameObject> follow;
    bool applyEnvironment = true;
    engine::render::Color skyTop{1}, skyHorizon{1};

    // The stretch chunk c shows now.
    int PlacedStretch(int chunk) const { return _placed[static_cast<size_t>(chunk)]; }

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void Place(int chunk, int stretch);

    std::vector<int> _placed;
};

// Registers every map template under "Maps/", and the preview scenes "MapPreview0" … "MapPreview5"
// (one map seen from behind a rider, with a strip of grass).
void RegisterMaps(engine::World& world);
void RegisterMapPreviews(engine::World& world);

}  // namespace Tarvek::content
