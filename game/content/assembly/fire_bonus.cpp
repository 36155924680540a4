#include "game/content/assembly/fire_bonus.h"

#include "engine/physics/collider.h"
#include "engine/render/particles.h"
#include "engine/render/texture.h"
#include "game/framework/dump.h"
#include "game/framework/types.h"
#include "game/player/player.h"
#include "game/progression/stats/stats_manager.h"
#include "game/rewards/fire_bonus_effect.h"

namespace Tarvek::content {
namespace {

namespace render = engine::render;
using render::Rgba8;

// The effect rides kAbove over the ground; the flames and the volume sit at the ground below it.
constexpr float kGround = -FireBonusEffect::kAbove;
// Wide enough to take the blades in front of the animal, a little beyond its own mowing width.
constexpr float kBurnRadius = 2.4f;

// One soft round spot, blended over the grass (flames, smoke) or added to it (the hot core, sparks).
std::shared_ptr<render::Material> FlameMaterial(engine::World& w, bool additive) {
    struct Cache {
        std::shared_ptr<render::Material> blended, added;
    };
    Cache* cache = w.Get<Cache>();
    if (!cache) cache = &w.Emplace<Cache>();
    std::shared_ptr<render::Material>& slot = additive ? cache->added : cache->blended;
    if (!slot) {
        slot = std::make_shared<render::Material>(additive ? "FlameGlow" : "Flame");
        slot->mainTexture = render::Texture::RadialBlob(64, render::colors::white, additive ? 0.9f : 0.55f);
        slot->renderQueue = render::Material::kQueueTransparent;
        slot->shading = render::Shading::Unlit;
        slot->blend = additive ? render::BlendMode::Additive : render::BlendMode::Alpha;
    }
    return slot;
}

struct FlameLayer {
    const char* name;
    render::Color start, end;
    float rate, lifetime, speed, size, endSize, radius, spread;
    bool additive;
    // Flames stay with the fire as it runs ahead; smoke and sparks are left behind in the world.
    bool local;
};

// The flames stand a little further ahead than the fire's own point, so they lick the grass in
// front of the animal rather than its head.
constexpr float kFlamesAhead = 0.9f;

void AddLayer(engine::World& w, engine::Transform& root, const FlameLayer& l, int seed) {
    engine::GameObject* o = w.CreateObject(l.name, &root);
    o->transform().SetLocalPosition({0, kGround + 0.15f, kFlamesAhead});
    auto* p = o->AddComponent<render::ParticleSystem>();
    p->rateOverTime = l.rate;
    p->startLifetime = l.lifetime;
    p->startSpeed = l.speed;
    p->startSpeedSpread = l.speed * 0.35f;
    p->spreadAngle = l.spread;
    p->startSize = l.size;
    p->endSize = l.endSize;
    p->startColor = l.start;
    p->endColor = l.end;
    p->emitterRadius = l.radius;
    p->simulationSpace = l.local ? render::SimulationSpace::Local : render::SimulationSpace::World;
    p->SetMaxParticles(static_cast<int>(l.rate * l.lifetime) + 8);
    p->material = FlameMaterial(w, l.additive);
    p->SetSeed(static_cast<uint64_t>(seed));
}

engine::GameObject* BuildFire(engine::World& w, engine::Transform* parent) {
    engine::GameObject* root = w.CreateObject("FireBonus", parent);
    root->AddComponent<engine::KinematicBody>();
    auto* volume = root->AddComponent<engine::SphereCollider>();
    volume->SetRadius(kBurnRadius);
    volume->SetCenter({0, kGround, 0});
    volume->SetTrigger(true);
    // Smoke first, so the flames draw over it; then the outer flames, the hot core and the sparks.
    const FlameLayer layers[] = {
        {"Smoke", Rgba8(120, 110, 104, 70), Rgba8(170, 170, 170, 0), 10, 1.2f, 3.4f, 1.0f, 2.4f, 1.4f, 12, false,
         false},
        {"Flames", Rgba8(255, 96, 16, 255), Rgba8(215, 30, 8, 0), 60, 0.7f, 3.0f, 1.5f, 0.5f, 1.5f, 10, false, true},
        {"Tongues", Rgba8(255, 150, 30, 255), Rgba8(255, 70, 10, 0), 40, 0.55f, 4.2f, 0.9f, 0.3f, 1.2f, 6, false, true},
        {"Core", Rgba8(255, 215, 90, 200), Rgba8(255, 120, 20, 0), 40, 0.4f, 2.0f, 1.0f, 0.4f, 1.0f, 8, true, true},
        {"Sparks", Rgba8(255, 235, 150, 255), Rgba8(255, 140, 30, 0), 14, 0.9f, 6.0f, 0.18f, 0.06f, 1.4f, 30, true,
         false},
    };
    int seed = 11;
    for (const FlameLayer& l : layers) AddLayer(w, root->transform(), l, ++seed);
    root->AddComponent<FireBonusEffect>();
    return root;
}

}  // namespace

void RegisterFireBonusTemplate(engine::World& world) { world.RegisterTemplate(kFireBonusTemplate, BuildFire); }

void ConnectBonuses(engine::World& world, Player& player, StatsManager& stats) {
    stats.rewardList[static_cast<size_t>(BonusType::FIRE)] = kFireBonusTemplate;
    // Bound to the stats manager: a bonus activated after it is gone spawns nothing.
    player.onActivateBonus.Subscribe(&stats, [s = &stats](BonusType type) { s->InstantiateReward(type); });
    Dump::Of(world).Add(&player, [&world, &player](nlohmann::json& out) {
        out["rewardSpeed"] = player.rewardSpeed;
        out["fires"] = LiveFires::Of(world).count;
    });
}

}  // namespace Tarvek::content
