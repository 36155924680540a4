/*
 * Builds the game's maps from their templates and checks what they consist of, where their props
 * stand and how cheaply they draw, then how the scenery moves along with an object. Maps registers
 * the templates in a new world for each test, and Make turns one into a live map and steps the
 * world once, so its components have run before anything is read. Following ties the scenery to a
 * walker instead; each move needs a step before the chunks show their new stretches. The sky
 * belongs to the world and not to a map, so the test that compares skies destroys each map before
 * making the next.
 */
#include "game/content/assembly/maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "game/content/data/tuning.h"
#include "game/fields/water_move.h"
#include "game/flow/map.h"

using namespace Tarvek;
using namespace Tarvek::content;
namespace render = engine::render;

namespace {

class Maps : public ::testing::Test {
protected:
    engine::World world;

    void SetUp() override { RegisterMaps(world); }

    engine::GameObject* Make(int i) {
        engine::GameObject* map = world.Instantiate(MapPath(i));
        world.Step(1 / 60.0f);
        return map;
    }

    // Collects the renderers of inactive objects too, and ground and water along with the rest, so
    // callers filter by name. The pointers are good only until the map is destroyed.
    static std::vector<render::MeshRenderer*> Props(engine::GameObject& map) {
        std::vector<render::MeshRenderer*> out;
        map.GetComponentsInChildren<render::MeshRenderer>(out, true);
        return out;
    }
};

TEST_F(Maps, EveryMapTheTuningCountsIsATemplateUnderMaps) {
    Tuning tuning;
    // LoadTuning returns an error text, and an empty one means success, so a failure prints its
    // reason.
    ASSERT_EQ(LoadTuning(GRAZE_ASSETS_DIR, tuning), "");
    const std::vector<std::string> paths = world.TemplatesUnder("Maps/");
    ASSERT_EQ(paths.size(), static_cast<size_t>(kMapTemplateCount));
    // Ties the tuning to the templates: raising numberMaps without adding a map fails here, at the
    // first index that has no template.
    for (int i = 0; i < tuning.maps.numberMaps; ++i) EXPECT_TRUE(world.HasTemplate(MapPath(i))) << i;
    EXPECT_FALSE(world.HasTemplate(MapPath(kMapTemplateCount))) << "the count stops at the first gap";
}

TEST_F(Maps, TheRootCarriesTheMapMarkerAndFourStretchesOfScenery) {
    for (int i = 0; i < kMapTemplateCount; ++i) {
        engine::GameObject* map = Make(i);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->name(), "Map" + std::to_string(i));
        EXPECT_NE(map->GetComponent<Map>(), nullptr);
        auto* scenery = map->GetComponent<MapScenery>();
        ASSERT_NE(scenery, nullptr);
        ASSERT_EQ(scenery->chunks.size(), static_cast<size_t>(kSceneryChunks));
        for (const auto& chunk : scenery->chunks) {
            ASSERT_TRUE(chunk);
            // Chunks hang directly under the root, so their local z is measured from the map's own
            // origin, which Following relies on.
            EXPECT_EQ(chunk->transform().parent(), &map->transform());
            EXPECT_GT(chunk->transform().childCount(), 100) << "a stretch is well dressed";
        }
    }
}

TEST_F(Maps, PropsAreOnlyDrawnNeverTouched) {
    engine::GameObject* map = Make(0);
    // Walks the objects themselves and not Props, because an object without a renderer could still
    // carry a collider or a script, and that has to fail too.
    std::vector<engine::GameObject*> stack{map};
    while (!stack.empty()) {
        engine::GameObject* o = stack.back();
        stack.pop_back();
        for (size_t i = 0; i < o->componentCount(); ++i) {
            engine::Component* c = o->componentAt(i);
            // Open water is the one prop that moves: its texture drifts.
            const bool allowed = dynamic_cast<render::MeshRenderer*>(c) ||
                                 (o->name() == "Water" && dynamic_cast<WaterMove*>(c)) ||
                                 (o == map && (dynamic_cast<Map*>(c) || dynamic_cast<MapScenery*>(c)));
            EXPECT_TRUE(allowed) << o->name() << " carries more than a renderer";
        }
        for (int i = 0; i < o->transform().childCount(); ++i)
            stack.push_back(&o->transform().GetChild(i)->gameObject());
    }
}

// Open ponds and the stream hold water whose texture drifts; a frozen map holds none.
TEST_F(Maps, OpenWaterDriftsAndAFrozenMapHasNone) {
    struct Case {
        int map;
        bool water;
    };
    for (const Case c : {Case{0, true}, Case{3, true}, Case{5, false}}) {
        engine::GameObject* map = Make(c.map);
        std::vector<WaterMove*> water;
        map->GetComponentsInChildren<WaterMove>(water, true);
        if (!c.water) {
            EXPECT_TRUE(water.empty()) << MapThemeName(c.map);
        } else {
            ASSERT_FALSE(water.empty()) << MapThemeName(c.map);
            // The offset is taken before half a second passes; the water counts as drifting if it
            // differs afterwards, whatever its direction or speed.
            const glm::vec2 before = water[0]->water->mainTextureOffset;
            world.Step(0.5f);
            EXPECT_NE(water[0]->water->mainTextureOffset, before) << MapThemeName(c.map);
            std::set<const render::Material*> moving;
            for (WaterMove* w : water) {
                const std::string& bed = w->transform().parent()->gameObject().name();
                EXPECT_TRUE(bed == "Special" || bed == "Stream") << bed;
                moving.insert(w->water.get());
            }
            EXPECT_LE(water.size(), 2u) << "one moving surface per kind of water, the rest share its copy";
            int surfaces = 0;
            for (render::MeshRenderer* r : Props(*map)) {
                if (r->gameObject().name() != "Water") continue;
                ++surfaces;
                // A surface moves only if it shares the very material a WaterMove shifts. With a
                // copy of its own it would look the same but stand still.
                EXPECT_EQ(moving.count(r->sharedMaterial().get()), 1u) << "every surface shows moving water";
            }
            EXPECT_GT(surfaces, static_cast<int>(water.size())) << MapThemeName(c.map);
        }
        world.DestroyImmediate(map);
    }
}

TEST_F(Maps, TheBuildingsBandAndTheFieldStayClearOfTallProps) {
    for (int i = 0; i < kMapTemplateCount; ++i) {
        engine::GameObject* map = Make(i);
        int wild = 0;
        for (render::MeshRenderer* r : Props(*map)) {
            const std::string& name = r->gameObject().name();
            if (name == "Ground" || name == "Flowers") continue;
            // Where it stands across the strip: a pond's water sits on its pond.
            const glm::vec3 p = r->transform().position();
            const float x = p.x;
            EXPECT_GT(std::abs(x), kFieldHalfWidth + 1) << MapThemeName(i) << ": " << name << " on the field";
            // Multiplying by kTownSide turns the town's side into the positive one, whichever side
            // that is: with -1, an x of -20 becomes 20 and is compared with the band from
            // kTownNear to kTownFar, both ends included.
            EXPECT_FALSE(x * kTownSide >= kTownNear && x * kTownSide <= kTownFar)
                << MapThemeName(i) << ": " << name << " at x " << x << " where the buildings stand";
            if (x * kTownSide < 0) ++wild;
        }
        // The other side must be well filled, or a map without props would pass the checks above.
        EXPECT_GT(wild, 50) << MapThemeName(i);
    }
}

TEST_F(Maps, EachMapHasItsOwnPropsAndSky) {
    std::set<const render::Mesh*> seen;
    std::set<std::string> names;
    std::vector<glm::vec4> skies;
    for (int i = 0; i < kMapTemplateCount; ++i) {
        engine::GameObject* map = Make(i);
        std::set<const render::Mesh*> mine;
        for (render::MeshRenderer* r : Props(*map)) mine.insert(r->mesh.get());
        // Compared before this map's meshes join seen, or each would be found as its own
        // duplicate. Within one map a mesh may be used many times.
        for (const render::Mesh* m : mine) EXPECT_EQ(seen.count(m), 0u) << MapThemeName(i) << " reuses " << m->name();
        seen.insert(mine.begin(), mine.end());
        names.insert(MapThemeName(i));
        EXPECT_EQ(render::Renderer::Of(world).environment.skyTopColor, map->GetComponent<MapScenery>()->skyTop);
        skies.push_back(map->GetComponent<MapScenery>()->skyHorizon);
        world.DestroyImmediate(map);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kMapTemplateCount));
    // glm vectors have no ordering for a set, so each pair of horizons is compared once, with b
    // always after a.
    for (size_t a = 0; a < skies.size(); ++a)
        for (size_t b = a + 1; b < skies.size(); ++b) EXPECT_NE(skies[a], skies[b]) << a << " and " << b;
}

TEST_F(Maps, TheSameMapIsLaidOutTheSameWayEveryTime) {
    // Destroys its map before returning, so the second call builds a new one. Positions are
    // compared exactly and in order, so the layout may not depend on anything carried over from an
    // earlier build, such as a shared random sequence.
    auto layout = [&] {
        engine::GameObject* map = Make(3);
        std::vector<glm::vec3> out;
        for (render::MeshRenderer* r : Props(*map)) out.push_back(r->transform().position());
        world.DestroyImmediate(map);
        return out;
    };
    EXPECT_EQ(layout(), layout());
}

TEST_F(Maps, AMapIsAHandfulOfInstancedDraws) {
    engine::GameObject* eye = world.CreateObject("Main Camera");
    eye->SetTag("MainCamera");
    eye->transform().SetPosition({0, 14, -16});
    eye->transform().LookAt({0, 0, 14});
    eye->AddComponent<render::Camera>();
    engine::GameObject* map = Make(0);
    std::set<const render::Mesh*> kinds;
    for (render::MeshRenderer* r : Props(*map)) kinds.insert(r->mesh.get());
    EXPECT_LE(kinds.size(), 20u);
    render::Renderer& renderer = render::Renderer::Of(world);
    renderer.PrepareFrame({1080, 2340});
    int mesh = 0, instances = 0;
    for (const render::BatchInfo& b : renderer.frameBatches())
        if (b.kind == render::BatchKind::Mesh) {
            ++mesh;
            instances += b.instances;
        }
    // Shows that the camera really sees a dressed map, as an empty frame would meet the limit on
    // draws as well. Three batches of 60 props would count as 3 draws and 180 instances.
    EXPECT_GT(instances, 150);
    EXPECT_LE(mesh, static_cast<int>(kinds.size())) << "one draw per kind of prop, however many props";
}

// The scenery follows an object along z: stretches s - 1 … s + 2 around the stretch s it is in.
class Following : public Maps {
protected:
    engine::GameObject* map = nullptr;
    MapScenery* scenery = nullptr;
    engine::GameObject* walker = nullptr;

    void SetUp() override {
        Maps::SetUp();
        walker = world.CreateObject("walker");
        // Instantiated here and not through Make, which would step the world before follow is set.
        // This way the first placement already goes by the walker.
        map = world.Instantiate(MapPath(1));
        scenery = map->GetComponent<MapScenery>();
        scenery->follow = walker;
        world.Step(1 / 60.0f);
    }
    // Also checks that each chunk stands where its stretch number says. Two chunks on one stretch
    // would merge in the set, so four expected numbers prove four different stretches.
    std::set<int> Shown() {
        std::set<int> out;
        for (int c = 0; c < kSceneryChunks; ++c) {
            const float z = scenery->chunks[static_cast<size_t>(c)]->transform().localPosition().z;
            EXPECT_EQ(z, scenery->PlacedStretch(c) * kStretchLength);
            out.insert(scenery->PlacedStretch(c));
        }
        return out;
    }
    void WalkTo(float z) {
        walker->transform().SetPosition({0, 0, z});
        world.Step(1 / 60.0f);
    }
};

TEST_F(Following, StartsWithTheStretchBehindAndTwoAhead) {
    EXPECT_EQ(Shown(), (std::set<int>{-1, 0, 1, 2}));
    EXPECT_EQ(scenery->PlacedStretch(0), 0);
    EXPECT_EQ(scenery->PlacedStretch(3), -1);
}

TEST_F(Following, OnlyTheChunkLeftBehindMovesAhead) {
    // The version tells whether the transform was written to, even if with the same position,
    // which comparing positions would not reveal.
    const uint64_t kept = scenery->chunks[1]->transform().worldVersion();
    WalkTo(159.9f);
    EXPECT_EQ(Shown(), (std::set<int>{-1, 0, 1, 2}));
    // The boundary belongs to the next stretch: 159.9 is still in stretch 0 and 160 is in stretch
    // 1. Chunk 3 then goes from -1 to 3, four stretches ahead, and the others stay.
    WalkTo(160.0f);
    EXPECT_EQ(Shown(), (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(scenery->PlacedStretch(3), 3);
    EXPECT_EQ(scenery->chunks[1]->transform().worldVersion(), kept) << "a chunk that stays is not touched";
    WalkTo(1000);  // a jump, as when play resumes at a later field
    // 1000 / 160 is 6.25, so the walker is in stretch 6 and all four chunks are placed anew in a
    // single step.
    EXPECT_EQ(Shown(), (std::set<int>{5, 6, 7, 8}));
}

TEST_F(Following, WalkingBackBeforeTheStartStillHasGround) {
    // -170 / 160 is about -1.06 and has to round down to -2, which gives -3 to 0. Rounding towards
    // zero would give -1 and show -2 to 1.
    WalkTo(-170);
    EXPECT_EQ(Shown(), (std::set<int>{-3, -2, -1, 0}));
}

TEST_F(Following, TheMapsOwnPlaceCounts) {
    map->transform().SetPosition({0, 0, 320});  // stretch 0 of the map starts at world z 320
    // 330 - 320 leaves 10, which is in stretch 0. Measured from the world's origin, 330 would be
    // in stretch 2 and show 1 to 4.
    WalkTo(330);
    EXPECT_EQ(Shown(), (std::set<int>{-1, 0, 1, 2}));
}

}  // namespace
