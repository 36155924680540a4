// The spell building's inside. Index: numbers · effects · the card.
#include "game/content/assembly/spell_interior.h"

#include "engine/render/particles.h"
#include "engine/render/virtual_camera.h"
#include "engine/ui/ui.h"
#include "game/buildings/building.h"
#include "game/content/data/models_kit.h"
#include "game/content/data/ui_layouts.h"
#include "game/framework/ui_kit.h"
#include "game/player/cam.h"
#include "game/station/ui_upgrade_character.h"
#include "game/station/ui_upgrade_spell.h"

namespace Tarvek::content {
namespace {

namespace render = engine::render;
using kit::Rgba8;

// ---------------------------------------------------------------- numbers

// In the entrance's space (+z looks out of the door): high in front of the rider and looking down past
// it, so the rider stands in the upper half of the screen, over the card.
constexpr glm::vec3 kCameraAt{3.5f, 7, 13.5f};
constexpr glm::vec3 kLookAt{0, -1.2f, -1.3f};
constexpr float kCameraFieldOfView = 50;
constexpr glm::vec3 kStarBurstAt{0, 2.6f, 0};    // over the rider's head
constexpr glm::vec3 kUnlockBurstAt{0, 1.2f, 0};  // around the animal as it jumps

// ---------------------------------------------------------------- effects

struct BurstDef {
    const char* name = "Burst";
    glm::vec3 at{0};
    render::Color colour = render::colors::white;
    int count = 10;
    float speed = 4;
    float size = 0.35f;
    float lifetime = 0.7f;
};

render::ParticleSystem* Burst(engine::World& w, engine::Transform& parent, const BurstDef& def) {
    engine::GameObject* o = w.CreateObject(def.name, &parent);
    o->transform().SetLocalPosition(def.at);
    auto* p = o->AddComponent<render::ParticleSystem>();
    p->looping = false;
    p->playOnAwake = false;
    p->duration = 0.3f;
    p->rateOverTime = 0;
    p->bursts = {{0, def.count}};
    p->startLifetime = def.lifetime;
    p->startSpeed = def.speed;
    p->startSpeedSpread = def.speed * 0.4f;
    p->spreadAngle = 60;
    p->startSize = def.size;
    p->endSize = def.size * 0.2f;
    p->startColor = def.colour;
    p->endColor = render::Color(def.colour.r, def.colour.g, def.colour.b, 0);
    p->gravityModifier = 0.4f;
    p->emitterRadius = 0.5f;
    return p;
}

}  // namespace

// ---------------------------------------------------------------- the card

UIUpgradeSpell* BuildSpellInterior(engine::World& world, engine::GameObject& screen, EnterSpellPlace& enter) {
    const SpellLayout& layout = UiLayoutsFor(world, "Spell building").spell;
    ui_kit::UiKit kit = ui_kit::UiKit::Of(world);

    engine::GameObject* card = kit.Panel(&screen, "UIUpgradeSpell", layout.card);
    engine::ui::Text* name = kit.Label(card, "textNameSpell", layout.heading);
    engine::ui::Image* rarity = kit.Picture(card, "imageRarity", layout.rarity);
    // The display rests at half scale and bounces from there after a new tier.
    rarity->transform().SetLocalScale(UIUpgradeSpell::kSettleScale);
    engine::ui::Image* icon = kit.Picture(&rarity->gameObject(), "imageSpell", layout.icon);
    engine::GameObject* track = kit.Panel(card, "Progress", layout.track);
    kit.Picture(track, "Star", layout.star);
    engine::ui::Text* fill = kit.Label(track, "textFill", layout.fill);
    engine::ui::Button* button = kit.Button(card, "buttonUpgradeSpell", layout.button);
    engine::ui::Text* word = button->gameObject().GetComponentInChildren<engine::ui::Text>(true);
    if (word) word->gameObject().SetName("textUpgrade");
    engine::ui::Text* hint = kit.Label(card, "hint", layout.hint);

    // The screen is hidden until the player walks in, so both components are created then, with
    // their references in place.
    engine::Transform& stage = enter.placeForPlayer ? enter.placeForPlayer->transform() : enter.transform();
    auto* hold = button->gameObject().AddComponent<MyNewCustomButton>();
    auto* panel = card->AddComponent<UIUpgradeSpell>();
    panel->imageRarity = rarity;
    panel->imageSpell = icon;
    panel->textFill = fill;
    panel->textUpgrade = word;
    if (layout.button.label) panel->upgradeWord = layout.button.label->text;
    panel->maxWord = layout.maxWord;
    panel->transformSpell = &rarity->gameObject();
    panel->buttonUpgrade = hold;
    panel->textNameSpell = name;
    panel->nextTierObjects = {track, &hint->transform().parent()->gameObject()};
    panel->upParticle = Burst(world, stage, {"StarSparkle", kStarBurstAt, Rgba8(255, 214, 60), 6, 3, 0.3f, 0.5f});
    panel->unlockParticle = Burst(world, stage, {"SpellUnlock", kUnlockBurstAt, Rgba8(150, 110, 255), 50, 7, 0.5f, 1});

    engine::GameObject* eye = world.CreateObject("CamSpell", &enter.transform());
    eye->transform().SetLocalPosition(kCameraAt);
    auto* camera = eye->AddComponent<render::VirtualCamera>();
    camera->fieldOfView = kCameraFieldOfView;
    camera->SetPriority(Cam::kStandbyPriority);
    engine::GameObject* focus = world.CreateObject("CamSpellFocus", &enter.transform());
    focus->transform().SetLocalPosition(kLookAt);
    camera->lookAtOffset = glm::vec3(0);
    camera->SetLookAt(focus);
    enter.cameraBuilding = camera;
    return panel;
}

}  // namespace Tarvek::content
