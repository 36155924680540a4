/*
 * Registers one world template per spell tier of the species in Tuning, the dragon excepted.
 * Instantiating a template creates an object named after the tier, adds the species' spell
 * component with its particle systems below it, and then copies the tier's numbers onto the
 * component. Looks are described in an EffectDef and turned by Effect into a system that starts
 * inactive; the spell, or the tiger's fangs, hold the pointers to them. Tuning has to be in the
 * world before registration.
 */
#include "game/content/assembly/spells_scene.h"

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/render/particles.h"
#include "game/animals/animal.h"
#include "game/content/data/tuning.h"
#include "game/spells/spell.h"

namespace Tarvek::content {
namespace {

namespace render = engine::render;
using render::Rgba8;

// One effect's look; the systems start switched off and the spell plays them.
struct EffectDef {
    const char* name = "Effect";
    glm::vec3 at{0, 0, 0};
    glm::vec3 turn{0, 0, 0};  // degrees; particles leave along the turned up axis
    render::Color startColor = render::colors::white;
    render::Color endColor = render::Color(1, 1, 1, 0);
    float duration = 1;
    bool looping = false;
    // Burst and rate both default to 0, so a definition that sets neither emits nothing.
    int burst = 0;
    float rate = 0;
    float lifetime = 0.8f;
    float speed = 3, speedSpread = 1;
    float spread = 30;
    float startSize = 0.4f, endSize = 0.1f;
    float gravity = 0;
    float radius = 0.5f;
    // Has to hold the burst plus rate times lifetime, or particles go missing.
    int maxParticles = 100;
    render::SimulationSpace space = render::SimulationSpace::World;
};

// The object ends up switched off and playOnAwake is off too, so activating it is not enough: the
// owner must also start the system. The component belongs to the new object, and the returned
// pointer is good only as long as that object lives.
render::ParticleSystem* Effect(engine::World& w, engine::Transform& parent, const EffectDef& def) {
    engine::GameObject* o = w.CreateObject(def.name, &parent);
    o->transform().SetLocalPosition(def.at);
    o->transform().SetLocalEulerAngles(def.turn);
    auto* p = o->AddComponent<render::ParticleSystem>();
    p->playOnAwake = false;
    p->looping = def.looping;
    p->duration = def.duration;
    p->rateOverTime = def.rate;
    if (def.burst > 0) p->bursts = {{0, def.burst}};
    p->startLifetime = def.lifetime;
    p->startSpeed = def.speed;
    p->startSpeedSpread = def.speedSpread;
    p->spreadAngle = def.spread;
    p->startSize = def.startSize;
    p->endSize = def.endSize;
    p->startColor = def.startColor;
    p->endColor = def.endColor;
    p->gravityModifier = def.gravity;
    p->emitterRadius = def.radius;
    p->simulationSpace = def.space;
    p->SetMaxParticles(def.maxParticles);
    o->SetActive(false);
    return p;
}

render::Color Faded(render::Color c) { return render::Color(c.r, c.g, c.b, 0); }

// The doubling's glow: sparkles thrown up around the animal, then a gentle shimmer while it lasts.
render::ParticleSystem* Buff(engine::World& w, engine::Transform& parent, render::Color colour, float time) {
    EffectDef def;
    def.name = "BuffFX";
    def.at = {0, 1.0f, 0};
    def.startColor = colour;
    def.endColor = Faded(render::Color(1, 1, 1, 1));
    def.duration = time;
    def.burst = 80;
    def.rate = 30;
    def.lifetime = 1.3f;
    def.speed = 6;
    def.speedSpread = 2;
    def.spread = 70;
    def.startSize = 0.9f;
    def.endSize = 0.2f;
    def.gravity = 0.35f;
    def.radius = 1.2f;
    // At most 80 from the burst plus 30 x 1.3 = 39 from the rate live at once, 119 in all, within
    // the cap.
    def.maxParticles = 160;
    def.space = render::SimulationSpace::Local;
    return Effect(w, parent, def);
}

// Cow and sheep share everything but the spell class and the glow's colour. The casts give both
// branches of the conditional one type, ScaleUpSpell*, without which it would not compile.
void AddCow(engine::World& w, engine::GameObject& o, const SpellTuning& tier, bool sheep) {
    ScaleUpSpell* spell = sheep ? static_cast<ScaleUpSpell*>(o.AddComponent<SheepSpell>())
                                : static_cast<ScaleUpSpell*>(o.AddComponent<CowSpell>());
    // The glow gets the same tier.duration that Register later gives the spell, so both are set to
    // last equally long.
    spell->buffFX = Buff(w, o.transform(), sheep ? Rgba8(255, 170, 220) : Rgba8(255, 214, 60), tier.duration);
}

// Donkey and unicorn both run DonkeySpell; the flag changes colours only.
void AddRoll(engine::World& w, engine::GameObject& o, bool unicorn) {
    auto* spell = o.AddComponent<DonkeySpell>();
    const render::Color dust = unicorn ? Rgba8(200, 150, 255) : Rgba8(196, 160, 110);
    EffectDef swirl;
    swirl.name = "FxSpell";
    swirl.at = {0, 0.6f, 0};
    swirl.startColor = unicorn ? Rgba8(255, 255, 255) : Rgba8(230, 210, 170);
    swirl.endColor = Faded(dust);
    swirl.looping = true;
    swirl.rate = 60;
    swirl.lifetime = 0.5f;
    swirl.speed = 3.5f;
    swirl.spread = 180;
    swirl.startSize = 0.8f;
    swirl.endSize = 0.25f;
    swirl.radius = 1.1f;
    swirl.space = render::SimulationSpace::Local;
    spell->fxSpell = Effect(w, o.transform(), swirl);
    // World space: once it hangs under the animal, what it emits stays where the animal was.
    EffectDef trail;
    trail.name = "FxSpellTrail";
    trail.at = {0, 0.3f, -0.6f};
    trail.startColor = unicorn ? Rgba8(255, 140, 220) : Rgba8(176, 134, 82);
    trail.endColor = Faded(unicorn ? Rgba8(120, 220, 255) : dust);
    trail.looping = true;
    trail.rate = 90;
    trail.lifetime = 1.2f;
    trail.speed = 1.2f;
    trail.speedSpread = 0.6f;
    trail.spread = 60;
    trail.startSize = 1.3f;
    // Larger than the start: the puffs swell while they fade, and the slight negative gravity
    // lifts them.
    trail.endSize = 2.2f;
    trail.gravity = -0.05f;
    trail.radius = 0.7f;
    // 90 a second for 1.2 s keeps 108 particles alive, more than the default cap of 100.
    trail.maxParticles = 120;
    spell->fxSpellTrail = Effect(w, o.transform(), trail);
}

// A ring of dust thrown out flat from the feet.
render::ParticleSystem* DustRing(engine::World& w, engine::Transform& parent, const char* name, float strength) {
    EffectDef def;
    def.name = name;
    def.at = {0, 0.2f, 0};
    def.startColor = Rgba8(205, 178, 130);
    def.endColor = Faded(Rgba8(170, 150, 115));
    def.duration = 0.3f;
    // Strength 1 gives 80 particles at speed 9, strength 1.5 gives 120 at 13.5. Above 2.5 the
    // burst would pass the cap of 200.
    def.burst = static_cast<int>(80 * strength);
    def.lifetime = 1.1f;
    def.speed = 9 * strength;
    def.speedSpread = 2;
    def.spread = 86;
    def.startSize = 1.4f;
    def.endSize = 2.6f;
    def.gravity = 0.15f;
    def.radius = 1.0f;
    def.maxParticles = 200;
    return Effect(w, parent, def);
}

void AddStomp(engine::World& w, engine::GameObject& o) {
    auto* spell = o.AddComponent<ElephantSpell>();
    spell->seisme1 = DustRing(w, o.transform(), "Seisme1", 1.0f);
    spell->seisme2 = DustRing(w, o.transform(), "Seisme2", 1.5f);
}

// Fangs in front of the tiger's muzzle: a bite-sized sphere that mows, and claw streaks behind it.
constexpr glm::vec3 kFangsAt{0, 0.8f, 1.6f};
// With its centre at z = 1.6 and y = 0.8, the sphere reaches from 0.2 to 3.0 ahead and down past y
// = 0, so it meets the grass.
constexpr float kFangsRadius = 1.4f;

void AddRush(engine::World& w, engine::GameObject& o) {
    o.AddComponent<TigerSpell>();
    engine::GameObject* fangs = w.CreateObject("Fangs", &o.transform());
    fangs->transform().SetLocalPosition(kFangsAt);
    auto* bite = fangs->AddComponent<engine::SphereCollider>(kFangsRadius);
    bite->SetTrigger(true);
    auto* effect = fangs->AddComponent<FangSpellTigerEffect>();
    EffectDef streaks;
    streaks.name = "FangParticles";
    streaks.turn = {90, 0, 0};  // out of the muzzle, forward
    streaks.startColor = Rgba8(255, 255, 255);
    streaks.endColor = Faded(Rgba8(255, 120, 20));
    streaks.looping = true;
    streaks.rate = 90;
    streaks.lifetime = 0.45f;
    streaks.speed = 6;
    streaks.speedSpread = 2;
    streaks.spread = 40;
    streaks.startSize = 0.7f;
    streaks.endSize = 0.15f;
    streaks.radius = 0.6f;
    streaks.space = render::SimulationSpace::Local;
    // Parented to the fangs, not to the spell object, so the streaks switch on and off with them.
    render::ParticleSystem* particles = Effect(w, fangs->transform(), streaks);
    particles->gameObject().SetActive(true);  // the fangs play and stop it themselves
    effect->particles = particles;
}

// The button's picture of what the species' spell does.
engine::ui::SpriteShape IconOf(AnimalType type) {
    using engine::ui::SpriteShape;
    // No default case, so a compiler that warns about unhandled enumerators will point here when a
    // species is added. The dragon leaves the switch and gets the star.
    switch (type) {
        case AnimalType::COW: return SpriteShape::Grow;
        case AnimalType::SHEEP: return SpriteShape::Fluff;
        case AnimalType::DONKEY:
        case AnimalType::UNICORN: return SpriteShape::Roll;
        case AnimalType::ELEPHANT: return SpriteShape::Stomp;
        case AnimalType::TIGER: return SpriteShape::Dash;
        case AnimalType::DRAGON: break;
    }
    return SpriteShape::Star;
}

// The template path comes from the tier's name alone, so names must be unique across all species.
// type and tier are captured by value: the template does not depend on the caller's references,
// and later changes to Tuning do not reach it.
void Register(engine::World& world, AnimalType type, const SpellTuning& tier) {
    world.RegisterTemplate(Animal::SpellTemplatePath(tier.nameSpell),
                           [type, tier](engine::World& w, engine::Transform* parent) {
                               engine::GameObject* o = w.CreateObject(tier.nameSpell, parent);
                               switch (type) {
                                   case AnimalType::COW: AddCow(w, *o, tier, false); break;
                                   case AnimalType::SHEEP: AddCow(w, *o, tier, true); break;
                                   case AnimalType::DONKEY: AddRoll(w, *o, false); break;
                                   case AnimalType::UNICORN: AddRoll(w, *o, true); break;
                                   case AnimalType::ELEPHANT: AddStomp(w, *o); break;
                                   case AnimalType::TIGER: AddRush(w, *o); break;
                                   case AnimalType::DRAGON: break;
                               }
                               // Looked up by the base class, so one block serves every species.
                               // It is null for the dragon, whose case adds no spell; that object
                               // would stay bare.
                               if (auto* spell = o->GetComponent<Spell>()) {
                                   spell->nameSpell = tier.nameSpell;
                                   spell->duration = tier.duration;
                                   spell->cooldown = tier.cooldown;
                                   spell->rarity = tier.rarity;
                                   spell->spriteSpell = IconOf(type);
                               }
                               return o;
                           });
}

}  // namespace

// Without Tuning nothing is registered and nothing is logged.
void RegisterSpellTemplates(engine::World& world) {
    const auto* tuning = world.Get<Tuning>();
    if (!tuning) return;
    for (const SpeciesTuning& species : tuning->species) {
        if (species.type == AnimalType::DRAGON && !species.spells.empty())
            engine::log::Error("Spells: the dragon has no spell of its own; its {} tiers are left out",
                               species.spells.size());
        if (species.type == AnimalType::DRAGON) continue;
        for (const SpellTuning& tier : species.spells) Register(world, species.type, tier);
    }
}

}  // namespace Tarvek::content
