// The spells. Index: the timing · cow and sheep · donkey and unicorn · elephant · tiger and its fangs.
#include "game/spells/spell.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics_world.h"
#include "engine/render/virtual_camera.h"
#include "engine/tween/tween.h"
#include "game/animals/animal_kinds.h"
#include "game/framework/dump.h"
#include "game/player/cam.h"
#include "game/player/player.h"

namespace Tarvek {

// ---------------------------------------------------------------- the timing

void Spell::OnCreate() {
    TKBehaviour::OnCreate();
    // Only the ridden animal's spell writes the entry; the others add nothing to the dump.
    Dump::Of(world()).Add(this, [this](nlohmann::json& out) {
        if (IsRidden()) out["spell"] = {{"name", nameSpell}, {"active", isActivated}};
    });
}

void Spell::OnUpdate() {
    const engine::Input* input = world().Get<engine::Input>();
    // The key cannot restart a running spell, but Use itself has no such test, so a direct call
    // can.
    if (input && input->GetKeyDown(engine::Key::S) && !isActivated && IsRidden()) Use();
}

bool Spell::IsRidden() const {
    const Player* p = player();
    // The null test on currentAnimal is needed: without it, a player with no animal and a spell
    // with no animal would compare equal and count as ridden.
    return p && p->currentAnimal && p->currentAnimal.get() == animalRelated.get();
}

// Null both when there is no animal and when the ridden one is not an Animal, so callers must test
// the result.
Animal* Spell::animal() const { return dynamic_cast<Animal*>(animalRelated.get()); }

// The suitability test comes first, so a refused cast changes nothing. On a recast the old routine
// is stopped without its EndSpell: StartSpell may run twice before a single EndSpell, and each
// spell's StartSpell has to stand being repeated.
void Spell::Use() {
    if (!SuitsAnimal()) return;
    StartSpell();
    isActivated = true;
    // A cast while one runs restarts the clock; the running routine would end it early otherwise.
    if (_routine) StopRoutine(_routine);
    _routine = StartRoutine(RunSpell());
}

// Only moves the clock to its end. EndSpell runs when RunSpell next looks at the clock, not inside
// this call; with no spell running it has no effect, as RunSpell starts again from 0.
void Spell::SpellEndNow() { _currentDuration = duration; }

// Time is added after each update, so the last frame may overshoot. With a duration of 1 and
// frames of 0.4 s, UpdateSpell runs at 0, 0.4 and 0.8, and the spell ends on the next frame at
// 1.2. A duration of 0 ends without any update.
engine::Routine Spell::RunSpell() {
    _currentDuration = 0;
    for (;;) {
        if (duration > _currentDuration) {
            UpdateSpell();
            _currentDuration += time().deltaTime();
            co_await engine::NextFrame{};
            continue;
        }
        // The state is cleared before EndSpell, so code run from there already sees an idle spell,
        // and a new cast does not try to stop the routine it is called from.
        isActivated = false;
        _routine = {};
        EndSpell();
        co_return;
    }
}

void Spell::PlayAnimation(const char* trigger) const {
    RiddenAnimal* a = animalRelated.get();
    if (!a || !a->animator) return;
    // Idle and Walk triggers still waiting are cleared first, so they do not compete with the
    // spell's own animation.
    a->animator->ResetTrigger("Idle");
    a->animator->ResetTrigger("Walk");
    a->animator->SetTrigger(trigger);
}

void Spell::SetAgentSpeed(float speed) const {
    Player* p = player();
    if (p && p->agent) p->agent->speed = speed;
}

namespace {

void Play(engine::render::ParticleSystem* fx) {
    if (!fx) return;
    // The object must be active before it plays: DonkeySpell::EndSpell, for one, switches its
    // effects' objects off.
    fx->gameObject().SetActive(true);
    fx->Play();
}

const char* AnimalName(const RiddenAnimal* a) { return a ? a->gameObject().name().c_str() : "(no animal)"; }

}  // namespace

// ---------------------------------------------------------------- cow and sheep

void ScaleUpSpell::StartSpell() {
    // Nothing here scales the animal back; TemporaryScaleUp is given the duration together with
    // the scale.
    if (Animal* a = animal()) a->TemporaryScaleUp(duration, temporaryScale);
    Play(buffFX.get());
}

void SheepSpell::StartSpell() {
    ScaleUpSpell::StartSpell();
    if (RiddenAnimal* a = animalRelated.get(); a && a->animator) {
        a->animator->SetTrigger("Spin");
        a->animator->ResetTrigger("Idle");
        a->animator->ResetTrigger("Walk");
    }
    if (Player* p = player()) p->BlockAnimator(true, true);
}

void SheepSpell::EndSpell() {
    if (Player* p = player()) p->BlockAnimator(false, false);
}

// ---------------------------------------------------------------- donkey and unicorn

bool DonkeySpell::SuitsAnimal() const {
    // A missing animal fails both casts too, and is logged as "(no animal)". Returning false makes
    // Use stop before StartSpell.
    if (dynamic_cast<Donkey*>(animalRelated.get()) || dynamic_cast<Unicorn*>(animalRelated.get())) return true;
    engine::log::Error("DonkeySpell \"{}\": '{}' is neither a donkey nor a unicorn, so it does not roll", nameSpell,
                       AnimalName(animalRelated.get()));
    return false;
}

void DonkeySpell::StartSpell() {
    PlayAnimation("Roll");
    if (Player* p = player()) p->BlockAnimator(true, true);
    SetAgentSpeed(kSpellSpeed);
    Play(fxSpell.get());
    if (engine::render::ParticleSystem* trail = fxSpellTrail.get()) {
        Play(trail);
        // Under the animal the trail stays behind it on the field instead of riding with the spell.
        trail->transform().SetParent(transform().parent(), true);
    }
    RiddenAnimal* a = animalRelated.get();
    if (a && a->myType == AnimalType::DONKEY) {
        if (auto* donkey = dynamic_cast<Donkey*>(a)) donkey->BuffCollider(duration);
    } else if (auto* unicorn = dynamic_cast<Unicorn*>(a)) {
        unicorn->BuffCollider(duration);
    }
}

void DonkeySpell::EndSpell() {
    if (Player* p = player()) p->BlockAnimator(false, true);
    // Goes back to a constant, not to a speed remembered at the cast; after a recast, a remembered
    // speed would be the rolling one.
    SetAgentSpeed(kNormalSpeed);
    if (fxSpell) fxSpell->gameObject().SetActive(false);
    if (engine::render::ParticleSystem* trail = fxSpellTrail.get()) {
        trail->gameObject().SetActive(false);
        // Undoes the move made in StartSpell, so the trail belongs to the spell again before the
        // next cast.
        trail->transform().SetParent(&transform(), false);
    }
}

// ---------------------------------------------------------------- elephant

bool ElephantSpell::SuitsAnimal() const {
    if (dynamic_cast<Elephant*>(animalRelated.get())) return true;
    engine::log::Error("ElephantSpell \"{}\": '{}' is not an elephant, so it does not jump", nameSpell,
                       AnimalName(animalRelated.get()));
    return false;
}

void ElephantSpell::StartSpell() {
    PlayAnimation("Jump1");
    if (Player* p = player()) {
        p->BlockAnimator(true, false);
        // The block on movement, like instantEating below, is held until EndSpell lifts it.
        p->cantMove = true;
    }
    if (Animal* a = animal()) a->instantEating = true;
    if (Cam* rig = cam(); rig && rig->camPlaying) {
        // A cast while the lens still comes back keeps the ground value it is coming back to.
        if (!_widened) _groundFieldOfView = rig->camPlaying->fieldOfView;
        // The tween starts from the lens as it is now, while its target is built on the ground
        // value. With ground 60 and a recast at 63 on the way back, the rise still aims at 60 +
        // kJumpWidening; building on 63 would widen the view a little more with each such cast.
        _fieldOfView = rig->camPlaying->fieldOfView;
        _widened = true;
        TweenLens(_groundFieldOfView + kJumpWidening);
    }
    // Not cancelled by the end: a short spell still lands twice.
    InvokeCallback(kFirstLanding, [this] {
        Land(kFirstShake, seisme1.get(), kFirstRadius);
        // The callbacks are nested, so each delay counts from the step before: the second landing
        // comes kFirstLanding + kSecondJump + kSecondLanding after the cast.
        InvokeCallback(kSecondJump, [this] {
            if (RiddenAnimal* a = animalRelated.get(); a && a->animator) a->animator->SetTrigger("Jump2");
            InvokeCallback(kSecondLanding, [this] { Land(kSecondShake, seisme2.get(), kSecondRadius); });
        });
    });
}

void ElephantSpell::EndSpell() {
    // Without a camera at the cast nothing was widened, and there is no ground value to return to.
    if (_widened) TweenLens(_groundFieldOfView);
    if (Player* p = player()) {
        p->BlockAnimator(false, true);
        p->cantMove = false;
    }
    if (Animal* a = animal()) a->instantEating = false;
}

void ElephantSpell::TweenLens(float to) {
    // The way back replaces a rise still under way (a spell shorter than the lens tween), from where
    // the rise had got to.
    engine::tween::Kill(engine::tween::Target(*this));
    // Exact comparison of floats works here because EndSpell passes the very same stored value; a
    // rise passes that value plus the widening.
    const bool back = to == _groundFieldOfView;
    engine::tween::To<float>(
        engine::tween::Target(*this), [this] { return _fieldOfView; },
        [this](float v) {
            _fieldOfView = v;
            // The camera is looked up at each step, so the tween does not depend on one found when
            // it began.
            Cam* rig = cam();
            if (rig && rig->camPlaying) rig->camPlaying->fieldOfView = v;
        },
        to, kLensTime)
        .OnComplete([this, back] {
            // Only a finished way back clears the flag. Until then StartSpell keeps the old ground
            // value.
            if (back) _widened = false;
        });
}

void ElephantSpell::Land(float shake, engine::render::ParticleSystem* dust, float radius) {
    if (Cam* rig = cam()) rig->ApplyShake(shake, kShakeTime);
    if (dust) {
        dust->gameObject().SetActive(true);
        dust->Play();
    }
    // The buff has its own time rather than the spell's duration, because a landing can come after
    // the spell has ended.
    if (auto* elephant = dynamic_cast<Elephant*>(animalRelated.get())) elephant->BuffCollider(kLandingBuffTime, radius);
}

// ---------------------------------------------------------------- tiger and its fangs

namespace {

// Looked up at each use; a spell without fangs gives null, and the callers then skip that part.
FangSpellTigerEffect* Fangs(engine::GameObject& spell) {
    return spell.GetComponentInChildren<FangSpellTigerEffect>(true);
}

}  // namespace

void TigerSpell::StartSpell() {
    SetAgentSpeed(kSpellSpeed);
    // Otherwise the first blade eaten would set the walking speed again and end the dash.
    if (Player* p = player()) p->HoldSpeed(true);
    if (Animal* a = animal()) a->instantEating = true;
    if (FangSpellTigerEffect* fangs = Fangs(gameObject())) fangs->Activate();
}

void TigerSpell::EndSpell() {
    // The hold is released before the normal speed is written, the reverse of StartSpell, which
    // sets the dash speed and then holds it.
    if (Player* p = player()) p->HoldSpeed(false);
    SetAgentSpeed(kNormalSpeed);
    if (Animal* a = animal()) a->instantEating = false;
    if (FangSpellTigerEffect* fangs = Fangs(gameObject())) fangs->Desactivate();
}

void FangSpellTigerEffect::OnCreate() {
    TKBehaviour::OnCreate();
    // The layer's name is resolved once, so Bite only compares numbers on each contact.
    layerGrass = engine::PhysicsWorld::Of(world()).layers().NameToLayer("Grass");
    EnableCollider(isActivated);
}

void FangSpellTigerEffect::Activate() {
    // The flag goes up before the collider is enabled, so a contact raised by enabling it already
    // passes the test in Bite.
    isActivated = true;
    EnableCollider(true);
    if (particles) particles->Play();
}

void FangSpellTigerEffect::Desactivate() {
    isActivated = false;
    EnableCollider(false);
    if (particles) particles->Stop();
}

void FangSpellTigerEffect::EnableCollider(bool enabled) {
    if (auto* c = gameObject().GetComponent<engine::Collider>()) c->SetEnabled(enabled);
}

// Both kinds of contact lead to Bite, so the fangs work the same whether the touch is reported as
// a collision or as a trigger.
void FangSpellTigerEffect::OnCollisionEnter(const engine::Contact& contact) { Bite(contact); }
void FangSpellTigerEffect::OnTriggerEnter(const engine::Contact& contact) { Bite(contact); }

void FangSpellTigerEffect::Bite(const engine::Contact& contact) {
    // The flag is tested as well as the collider, so a contact that arrives after Desactivate eats
    // nothing.
    if (!isActivated || !contact.gameObject || contact.gameObject->layer() != layerGrass) return;
    // The eater is looked up on the first valid contact and kept. If there is no player, or the
    // ride is not an Animal, it stays null and the next contact tries again.
    if (!related) {
        Player* p = player();
        related = p ? dynamic_cast<Animal*>(p->currentAnimal.get()) : nullptr;
    }
    if (Animal* eater = related.get()) eater->AbsorbGrass(*contact.gameObject);
}

}  // namespace Tarvek
