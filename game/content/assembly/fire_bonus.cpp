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

std::shared_ptr<render::Material> FlameMaterial(engine::World& w) {
    struct Cache {
        std::shared_ptr<render::Material> material;
    };
    Cache* cache = w.Get<Cache>();
    if (!cache) cache = &w.Emplace<Cache>();
    if (!cache->material) {
        auto m = std::make_shared<render::Material>("Flame");
        m->mainTexture = render::Texture::RadialBlob(64, render::colors::white, 0.8f);
        m->renderQueue = render::Material::kQueueTransparent;
        m->shading = render::Shading::Unlit;
        m->blend = render::BlendMode::Additive;
        cache->material = m;
    }
    return cache->material;
}

struct FlameLayer {
    const char* name;
    render::Color start, end;
    float rate, lifetime, speed, size, endSize, radius, spread;
    bool additive;
};

void AddLayer(engine::World& w, engine::Transform& root, const FlameLayer& l, int seed) {
    engine::GameObject* o = w.CreateObject(l.name, &root);
    o->transform().SetLocalPosition({0, kGround + 0.2f, 0});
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
    p->gravityModifier = -0.05f;
    p->SetMaxParticles(static_cast<int>(l.rate * l.lifetime) + 8);
    if (l.additive) p->material = FlameMaterial(w);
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
        {"Smoke", Rgba8(90, 80, 75, 150), Rgba8(60, 60, 60, 0), 14, 1.6f, 3.2f, 1.0f, 2.4f, 1.6f, 12, false},
        {"Flames", Rgba8(255, 90, 20, 230), Rgba8(200, 30, 10, 0), 70, 0.75f, 3.6f, 1.5f, 0.4f, 1.9f, 14, true},
        {"Core", Rgba8(255, 200, 60, 255), Rgba8(255, 110, 20, 0), 55, 0.5f, 2.8f, 1.1f, 0.3f, 1.4f, 10, true},
        {"Sparks", Rgba8(255, 240, 160, 255), Rgba8(255, 150, 40, 0), 16, 0.9f, 6.0f, 0.16f, 0.05f, 1.6f, 30, true},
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
