#include "game/content/assembly/maps.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/shapes.h"
#include "engine/render/texture.h"
#include "game/content/assembly/maps_props.h"
#include "game/content/data/models.h"
#include "game/fields/water_move.h"
#include "game/flow/map.h"
#include "game/player/player.h"

namespace Tarvek::content {

namespace render = engine::render;

namespace {

constexpr int kTreeVariants = 3;
constexpr int kSmallVariants = 2;
constexpr int kFlowerVariants = 3;

// One map's prop meshes, shared by every copy of its props.
struct PropMeshes {
    std::shared_ptr<render::Mesh> trees[2][kTreeVariants];
    std::shared_ptr<render::Mesh> bushes[kSmallVariants], rocks[kSmallVariants], flowers[kFlowerVariants];
    std::shared_ptr<render::Mesh> fence, specials[2], ground, water, stream, banks;
};

PropMeshes MeshesOf(ModelLibrary& lib, int map) {
    const props::Theme& theme = props::ThemeOf(map);
    PropMeshes m;
    const std::string prefix = fmt::format("Map{}/", map);
    auto cached = [&](const std::string& key, auto&& shape) -> std::shared_ptr<render::Mesh> {
        return lib.Mesh(prefix + key, [&] { return shape().Build(prefix + key); });
    };
    for (int k = 0; k < 2; ++k)
        for (int v = 0; v < kTreeVariants; ++v)
            m.trees[k][v] =
                cached(fmt::format("tree{}{}", k, v), [&] { return props::TreeShape(theme, theme.trees[k], v + k); });
    for (int v = 0; v < kSmallVariants; ++v) {
        m.bushes[v] = cached(fmt::format("bush{}", v), [&] { return props::BushShape(theme, v); });
        m.rocks[v] = cached(fmt::format("rock{}", v), [&] { return props::RockShape(theme, v); });
    }
    for (int v = 0; v < kFlowerVariants; ++v)
        m.flowers[v] = cached(fmt::format("flowers{}", v), [&] { return props::FlowerPatchShape(theme, v); });
    m.fence = cached("fence", [&] { return props::FenceShape(theme); });
    for (int k = 0; k < 2; ++k)
        m.specials[k] =
            cached(fmt::format("special{}", k), [&] { return props::SpecialShape(theme, theme.specials[k]); });
    m.ground = cached("ground", [&] { return props::GroundShape(theme); });
    m.water = lib.Mesh(prefix + "water", [&] { return render::shapes::Cylinder(props::kPondRadius, 0.04f, 28); });
    m.stream =
        lib.Mesh(prefix + "stream", [&] { return render::shapes::Plane(props::kStreamWidth, kStretchLength, 1, 40); });
    m.banks = cached("banks", [&] { return props::StreamBanksShape(theme); });
    return m;
}

// The surfaces whose texture moves, one per kind of water in a map.
struct MapWater {
    render::MeshRenderer* pond = nullptr;
    render::MeshRenderer* stream = nullptr;
};
// Texture repeats across a pond, and across and along a stream (about one every 4 m of its length).
constexpr glm::vec2 kPondTiles{1.5f, 1.5f};
constexpr glm::vec2 kStreamTiles{1, 40};

class Dresser {
public:
    Dresser(engine::World& world, ModelLibrary& lib, engine::Transform& chunk, uint64_t seed)
        : _world(world), _lib(lib), _chunk(chunk), _rand(seed) {}

    engine::GameObject* Put(const std::shared_ptr<render::Mesh>& mesh, const char* name, const glm::vec3& at, float yaw,
                            float scale, bool shadow) {
        engine::GameObject* o = _world.CreateObject(name, &_chunk);
        o->transform().SetLocalPosition(at);
        o->transform().SetLocalEulerAngles({0, yaw, 0});
        o->transform().SetLocalScale(scale);
        auto* r = o->AddComponent<render::MeshRenderer>(mesh, _lib.propMaterial());
        r->castShadow = shadow;
        r->shadowScale = 0.9f;
        return o;
    }

    // Open water on `bed` (a pond's shore, a stream's banks). The first surface of its kind in the
    // map moves its texture; the others draw with that same moving copy, so every pond of a map is
    // still one draw and the drift runs once a frame.
    void PutWater(engine::GameObject& bed, const std::shared_ptr<render::Mesh>& mesh, glm::vec2 tiles,
                  render::MeshRenderer*& leader) {
        engine::GameObject* o = _world.CreateObject("Water", &bed.transform());
        o->transform().SetLocalPosition({0, kWaterHeight, 0});
        auto* r = o->AddComponent<render::MeshRenderer>(mesh, WaterMaterial(_world, tiles));
        r->castShadow = false;
        if (leader) {
            r->SetSharedMaterial(leader->material());
            return;
        }
        leader = r;
        o->AddComponent<WaterMove>();
    }

private:
    static constexpr float kWaterHeight = 0.03f;  // just over the shore, under the lily pads

    // Rippled blues that tile, so the drifting texture never shows a seam; one shared material per
    // tiling (each surface then moves its own copy).
    static const std::shared_ptr<render::Material>& WaterMaterial(engine::World& world, glm::vec2 tiles) {
        struct Shared {
            std::vector<std::shared_ptr<render::Material>> materials;
        };
        Shared* shared = world.Get<Shared>();
        if (!shared) shared = &world.Emplace<Shared>();
        for (const auto& m : shared->materials)
            if (m->mainTextureScale == tiles) return m;
        auto m = std::make_shared<render::Material>("Water");
        m->mainTexture =
            render::Texture::Noise(128, 128, 5, 3, 17, render::Rgba8(40, 130, 225), render::Rgba8(150, 215, 255));
        m->mainTextureScale = tiles;
        shared->materials.push_back(m);
        return shared->materials.back();
    }

public:
    kit::Scatter& rand() { return _rand; }

private:
    engine::World& _world;
    ModelLibrary& _lib;
    engine::Transform& _chunk;
    kit::Scatter _rand;
};

// A band of scenery: a grid of cells, each holding at most one prop, ponds and the like claiming
// their neighbours first so nothing grows in the water.
void Scatter(Dresser& d, const PropMeshes& m, const props::Theme& theme, float xNear, float xFar, bool specials,
             MapWater& water, int streamColumn = -1) {
    constexpr float kCell = 5;
    const float xFrom = std::min(xNear, xFar), xTo = std::max(xNear, xFar);
    const int cols = static_cast<int>((xTo - xFrom) / kCell);
    const int rows = static_cast<int>(kStretchLength / kCell);
    std::vector<char> taken(static_cast<size_t>(cols * rows), 0);
    auto cell = [&](int c, int r) -> char& { return taken[static_cast<size_t>(r * cols + c)]; };
    auto centre = [&](int c, int r) { return glm::vec3(xFrom + (c + 0.5f) * kCell, 0, (r + 0.5f) * kCell); };
    kit::Scatter& rand = d.rand();
    if (streamColumn >= 0)
        for (int r = 0; r < rows; ++r) cell(streamColumn, r) = 1;
    if (specials)
        for (int r = 1; r + 1 < rows; r += 3)
            for (int c = 1; c + 1 < cols; ++c) {
                if (streamColumn >= 0 && std::abs(c - streamColumn) <= 1) continue;
                if (rand.Next() > 0.06f) continue;
                const int k = rand.Pick(2);
                engine::GameObject* special =
                    d.Put(m.specials[k], "Special", centre(c, r), rand.Range(0, 360), rand.Range(0.9f, 1.15f), true);
                if (theme.specials[k] == props::Special::Pond && !props::FrozenPond(theme))
                    d.PutWater(*special, m.water, kPondTiles, water.pond);
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) cell(c + dc, r + dr) = 1;
            }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (cell(c, r)) continue;
            const glm::vec3 at = centre(c, r) + glm::vec3(rand.Range(-1.6f, 1.6f), 0, rand.Range(-1.6f, 1.6f));
            const float p = rand.Next(), yaw = rand.Range(0, 360);
            if (p < theme.treeDensity) {
                const int kind = rand.Next() < 0.7f ? 0 : 1;
                d.Put(m.trees[kind][rand.Pick(kTreeVariants)], "Tree", at, yaw, rand.Range(0.85f, 1.3f), true);
            } else if (p < theme.treeDensity + 0.1f) {
                d.Put(m.bushes[rand.Pick(kSmallVariants)], "Bush", at, yaw, rand.Range(0.8f, 1.2f), false);
            } else if (p < theme.treeDensity + 0.15f) {
                d.Put(m.rocks[rand.Pick(kSmallVariants)], "Rock", at, yaw, rand.Range(0.7f, 1.2f), false);
            } else if (p < theme.treeDensity + 0.24f) {
                d.Put(m.flowers[rand.Pick(kFlowerVariants)], "Flowers", at, yaw, rand.Range(0.9f, 1.3f), false);
            }
        }
}

void DressChunk(engine::World& world, ModelLibrary& lib, engine::Transform& chunk, int map, int index,
                const PropMeshes& m, MapWater& water) {
    const props::Theme& theme = props::ThemeOf(map);
    Dresser d(world, lib, chunk, static_cast<uint64_t>(map) * 1009 + static_cast<uint64_t>(index) * 31 + 7);
    d.Put(m.ground, "Ground", {0, 0, 0}, 0, 1, false);

    // The wild side: a fence along the field, then the countryside.
    const float wild = -kTownSide;
    if (theme.fence)
        for (float z = 2; z < kStretchLength; z += 4)
            d.Put(m.fence, "Fence", {wild * (kFieldHalfWidth + 1.8f), 0, z}, 0, 1, false);
    // A stream runs along the wild side, in the first column of the countryside, in sight of the
    // field; on a snowy map it is frozen over and left out.
    constexpr float kWildFrom = kFieldHalfWidth + 3.5f, kCell = 5;
    const bool stream = !props::FrozenPond(theme);
    if (stream) {
        engine::GameObject* banks =
            d.Put(m.banks, "Stream", {wild * (kWildFrom + 0.5f * kCell), 0, kStretchLength / 2}, 0, 1, false);
        d.PutWater(*banks, m.stream, kStreamTiles, water.stream);
    }
    Scatter(d, m, theme, wild * kWildFrom, wild * (kFieldHalfWidth + 40), true, water, stream ? 0 : -1);

    // The town side: a flower border along the field, flowers where the buildings stand, woods
    // beyond them.
    kit::Scatter& rand = d.rand();
    for (float z = 2; z < kStretchLength; z += rand.Range(3, 6))
        d.Put(m.flowers[rand.Pick(kFlowerVariants)], "Flowers", {kTownSide * rand.Range(12.0f, 13.2f), 0, z},
              rand.Range(0, 360), rand.Range(0.8f, 1.1f), false);
    for (float z = 3; z < kStretchLength; z += rand.Range(6, 14)) {
        const float x = kTownSide * rand.Range(kTownNear + 1, kTownFar);
        d.Put(m.flowers[rand.Pick(kFlowerVariants)], "Flowers", {x, 0, z}, rand.Range(0, 360), 1, false);
    }
    Scatter(d, m, theme, kTownSide * (kTownFar + 3), kTownSide * (kTownFar + 38), false, water);

    // The bare end of each stretch, where no grass grows: a few flowers to cross.
    for (int i = 0; i < 6; ++i) {
        const glm::vec3 at(rand.Range(-kFieldHalfWidth + 1, kFieldHalfWidth - 1), 0,
                           rand.Range(kStretchLength - 36, kStretchLength - 4));
        d.Put(m.flowers[rand.Pick(kFlowerVariants)], "Flowers", at, rand.Range(0, 360), 0.9f, false);
    }
}

engine::GameObject* BuildMap(engine::World& world, engine::Transform* parent, int map) {
    ModelLibrary& lib = ModelLibrary::Of(world);
    const props::Theme& theme = props::ThemeOf(map);
    const PropMeshes meshes = MeshesOf(lib, map);
    engine::GameObject* root = world.CreateObject(fmt::format("Map{}", map), parent);
    root->AddComponent<Map>();
    auto* scenery = root->AddComponent<MapScenery>();
    scenery->skyTop = theme.skyTop;
    scenery->skyHorizon = theme.skyHorizon;
    MapWater water;
    for (int c = 0; c < kSceneryChunks; ++c) {
        engine::GameObject* chunk = world.CreateObject(fmt::format("Scenery{}", c), &root->transform());
        DressChunk(world, lib, chunk->transform(), map, c, meshes, water);
        scenery->chunks.emplace_back(chunk);
    }
    return root;
}

// Floor division and a non-negative modulo: stretches behind the start are negative.
int FloorDiv(float z, float length) { return static_cast<int>(std::floor(z / length)); }
int Mod(int a, int n) { return ((a % n) + n) % n; }

}  // namespace

std::string MapPath(int index) { return fmt::format("Maps/Map{}", index); }

const char* MapThemeName(int index) { return props::ThemeOf(index).name; }

void MapScenery::OnCreate() {
    TKBehaviour::OnCreate();
    _placed.assign(chunks.size(), std::numeric_limits<int>::min());
    if (applyEnvironment) {
        render::Environment& env = render::Renderer::Of(world()).environment;
        env.skyGradient = true;
        env.skyTopColor = skyTop;
        env.skyHorizonColor = skyHorizon;
        env.clearColor = skyHorizon;
        env.fogMode = render::FogMode::Linear;
        env.fogColor = skyHorizon;
        env.fogStart = 60;
        env.fogEnd = 220;
    }
    OnUpdate();
}

void MapScenery::OnUpdate() {
    engine::GameObject* target = follow.get();
    if (!target && player()) target = &player()->gameObject();
    const float z = target ? transform().InverseTransformPoint(target->transform().position()).z : 0.0f;
    const int n = static_cast<int>(chunks.size());
    if (n == 0) return;
    // Chunk c shows the one stretch among s - 1 … s + n - 2 that is c modulo n.
    const int first = FloorDiv(z, kStretchLength) - 1;
    for (int c = 0; c < n; ++c) {
        const int stretch = first + Mod(c - first, n);
        if (_placed[static_cast<size_t>(c)] != stretch) Place(c, stretch);
    }
}

void MapScenery::Place(int chunk, int stretch) {
    _placed[static_cast<size_t>(chunk)] = stretch;
    if (engine::GameObject* o = chunks[static_cast<size_t>(chunk)].get())
        o->transform().SetLocalPosition({0, 0, static_cast<float>(stretch) * kStretchLength});
}

void RegisterMaps(engine::World& world) {
    for (int i = 0; i < kMapTemplateCount; ++i)
        world.RegisterTemplate(MapPath(i),
                               [i](engine::World& w, engine::Transform* parent) { return BuildMap(w, parent, i); });
    RegisterMapPreviews(world);
}

}  // namespace Tarvek::content
