// The grazing animal. Index: the live game's answers · creation · eating · full stomach · haptics ·
// level scaling and capacity · temporary scale-up · the radius.
#include "game/animals/animal.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics_world.h"
#include "engine/tween/tween.h"
#include "game/content/data/models.h"
#include "game/content/data/tuning.h"
#include "game/flow/game.h"
#include "game/player/player.h"
#include "game/progression/save/data_manager.h"
#include "game/progression/stats/stats_manager.h"
#include "game/services/tk_manager.h"
#include "game/services/vibration_manager.h"

namespace Tarvek {

// ---------------------------------------------------------------- the live game's answers

// Each answer goes through the registry at the moment it is asked, so a controller or player
// created after the animal is still found; a missing one is said once per kind and changes nothing.
class GameAnimalContext final : public AnimalRider,
                                public AnimalProgress,
                                public AnimalEvolutions,
                                public AnimalHaptics {
public:
    explicit GameAnimalContext(const Animal& animal) : _animal(animal) {}

    // The const reads fall back to a neutral value without logging, here 0, so a world with no
    // player still gets through Eat. The calls that change something go through Need, which logs
    // the gap.
    float PreviousStrength() const override {
        const Player* p = _animal.player();
        return p ? p->spyPreviousStrenghtChew : 0;
    }
    void SetPreviousStrength(float strength) override {
        if (Player* p = Need(_animal.player(), "player")) p->spyPreviousStrenghtChew = strength;
    }
    float RewardSpeed() const override {
        const Player* p = _animal.player();
        return p ? p->rewardSpeed : 0;
    }
    void SetMultiplierSpeed(float multiplier) override {
        if (Player* p = Need(_animal.player(), "player")) p->SetMultiplierSpeed(multiplier);
    }
    void Win() override {
        if (Game* g = Need(_animal.game(), "game controller")) g->Win();
    }
    int CurrentFieldMax() const override {
        const Game* g = _animal.game();
        return g ? g->CurrentFieldMax() : 0;
    }
    // Without a data manager the building counts as locked, so IsFull goes on to ask for the
    // unlock.
    bool IsBuildingUnlocked(int index) const override {
        const DataManager* d = _animal.dataManager();
        return d && d->GetBuildingUnlock(index);
    }
    void UnlockBuilding(int index, bool withCam) override {
        if (Game* g = Need(_animal.game(), "game controller")) g->UnlockBuilding(index, withCam);
    }
    void AddBaby(AnimalType type) override {
        Player* p = Need(_animal.player(), "player");
        if (!p) return;
        // The error is logged once, but the event is invoked either way, so a herd that subscribes
        // later receives the babies made from then on.
        if (p->onBabyRequested.subscriberCount() == 0 && !_saidNoHerd) {
            engine::log::Error("Animal: a full stomach made a {} baby but no herd is connected to take it", Name(type));
            _saidNoHerd = true;
        }
        p->onBabyRequested.Invoke(type);
    }
    void LightImpact() override {
        Velkit::TKManager* hub = _animal.tkManager();
        if (hub && hub->vibrationManager) hub->vibrationManager->LightImpact();
    }
    // Compares object identity, not species: a second animal of the ridden species is not the
    // current one.
    bool IsCurrentAnimal(const Animal& animal) const override {
        const Player* p = _animal.player();
        return p && p->currentAnimal.get() == &animal;
    }
    AnimalType PreviousAnimal() const override {
        const DataManager* d = _animal.dataManager();
        return d ? d->GetPreviousAnimal() : AnimalType::COW;
    }
    void ResetPlayerPos() override {
        if (Player* p = Need(_animal.player(), "player")) p->ResetPos();
    }
    void ChangeToAnimal(AnimalType type) override {
        if (Player* p = Need(_animal.player(), "player")) p->ChangeToAnimal(type);
    }
    // The evolutions the stats manager counts for the species: the stations replay the ones bought
    // in earlier runs at every start, from the saved level.
    int EvolutionNumber(AnimalType type) const override {
        const StatsManager* stats = StatsManager::Instance(_animal.world());
        return stats ? stats->GetCurrentEvolutionNumber(type) : 0;
    }
    std::string EvolutionModel(AnimalType type, int index) const override {
        const StatsManager* stats = StatsManager::Instance(_animal.world());
        return stats ? stats->GetCurrentEvolution(type, index) : std::string();
    }

private:
    // Passes the pointer through unchanged, null included, so callers must still test the result
    // before using it.
    template <class T>
    T* Need(T* found, const char* what) {
        if (!found && !_saidMissing) {
            engine::log::Error("Animal on '{}': there is no {} in the scene", _animal.gameObject().name(), what);
            _saidMissing = true;
        }
        return found;
    }

    // A plain reference is enough because the animal itself owns this context through _live.
    const Animal& _animal;
    bool _saidMissing = false;
    bool _saidNoHerd = false;
};

namespace {

// The difficulty numbers of the tuning holder; a world without one (a test of something else) reads
// the tuning itself, or the defaults.
struct DifficultyNumbers {
    // Upper bound, in percent, on the slowdown Eat computes; minSpeedPercent is the lower one.
    float maxSpeedPercent = 0;
    float minSpeedPercent = 0;
    // Percent of slowdown added per point of difficulty, on top of the fixed 40 in Eat.
    float difficultyModifier = 0;
    // The highest difficulty at which a field still counts as reached; above it the upgrade hint
    // can show.
    float difficultyMax = 0;
};

// The first source found wins, and sources are not mixed. With neither present all four numbers
// are 0, so both bounds in Eat clamp the slowdown to 0 and the player keeps full speed.
DifficultyNumbers Difficulty(engine::World& world) {
    if (const TestStatsUtils* t = TestStatsUtils::Instance(world))
        return {t->maxSpeedPercent, t->minSpeedPercent, t->difficultyModifier, t->difficultyMax};
    if (const auto* tuning = world.Get<content::Tuning>()) {
        const content::StatsTuning& s = tuning->stats;
        return {s.maxSpeedPercent, s.minSpeedPercent, s.difficultyModifier, s.difficultyMax};
    }
    return {};
}

// Asks the stats manager's record first, then the authored species tuning, and counts 0 when the
// world has neither.
int Power(engine::World& world, AnimalType type) {
    if (const StatsManager* stats = StatsManager::Instance(world)) return stats->Record(type).power();
    const auto* tuning = world.Get<content::Tuning>();
    return tuning ? tuning->Species(type).power : 0;
}

}  // namespace

// Built on first use and then kept, so its "already said" flags last as long as the animal.
GameAnimalContext& Animal::Live() {
    if (!_live) _live = std::make_shared<GameAnimalContext>(*this);
    return *_live;
}

// A separate overload is needed because the template cannot deduce its type from a bare nullptr.
// Only the overrides are dropped; _live stays and answers again.
void Animal::SetContext(std::nullptr_t) {
    _rider.reset();
    _progress.reset();
    _evolutions.reset();
    _haptics.reset();
}

// The returned reference may dangle once SetContext replaces that part, so fetch it again rather
// than storing it.
AnimalRider& Animal::rider() { return _rider ? *_rider : Live(); }
AnimalProgress& Animal::progress() { return _progress ? *_progress : Live(); }
AnimalEvolutions& Animal::evolutions() { return _evolutions ? *_evolutions : Live(); }
AnimalHaptics& Animal::haptics() { return _haptics ? *_haptics : Live(); }

// ---------------------------------------------------------------- creation

void Animal::OnCreate() {
    TKBehaviour::OnCreate();
    // This subscription is made only here, so the player must already exist for a recovered speed
    // to hide the upgrade hint.
    if (Player* p = player()) {
        // The player raises the ridden species' level itself, then tells the animal.
        p->onSpeedRecovered.Subscribe(this, [this] { ShowUI(); });
    }
    if (StatsManager* stats = StatsManager::Instance(world()))
        stats->onStatsChange.Subscribe(this, [this] { StatsHaveChanged(); });
    // Runs before the animator, model and base scale are read below, because it may replace the
    // body and set both animalModel and animator.
    SetEvolution();
    SetSpell();
    // The level must be in place before UpdateScale at the end, which sizes the model from it.
    if (DataManager* data = dataManager()) _myLevel = data->GetLevelAnimal(myType);
    if (!animator) animator = gameObject().GetComponentInChildren<engine::render::Animator>(true);
    _myCol = gameObject().GetComponent<engine::CapsuleCollider>();
    if (!_myCol)
        engine::log::Error("Animal on '{}': it needs a capsule collider on its own object to mow", gameObject().name());
    // By convention the first child is the body model; SetEvolution keeps to the same rule.
    if (!animalModel && transform().childCount() > 0) animalModel = &transform().GetChild(0)->gameObject();
    if (animalModel) _baseScaleModel = animalModel->transform().localScale();
    _layerGrass = engine::PhysicsWorld::Of(world()).layers().NameToLayer("Grass");
    if (_layerGrass < 0) engine::log::Error("Animal: there is no physics layer named \"Grass\", so nothing is eaten");
    // Saves the authored size before UpdateCapacity overwrites maxCapacity; later calls add the
    // bonus to this value.
    _baseCapacity = maxCapacity;
    UpdateScale();
    UpdateCapacity();
}

void Animal::GainLevel() {
    ++_myLevel;
    UpdateScale();
    UpdateCapacity();
}

// Swaps the body in a fixed order: check the template, detach the rider, destroy the old body,
// build the new one, seat the rider. All checks come before the first change, so an early return
// leaves the animal as it was.
void Animal::SetEvolution() {
    _evolutionLV = evolutions().EvolutionNumber(myType);
    if (_evolutionLV <= 0) return;
    const std::string path = evolutions().EvolutionModel(myType, _evolutionLV);
    // The base model stays when the evolved one cannot be built: a wrong model beats none.
    if (path.empty() || !world().HasTemplate(path)) {
        engine::log::Error("Animal {}: evolution {} has no model template{}; the base model stays", Name(myType),
                           _evolutionLV, path.empty() ? std::string() : fmt::format(" \"{}\"", path));
        return;
    }
    engine::Transform* rider = characerModel ? &characerModel->transform() : nullptr;
    // The seat offset is read before detaching, since the local position means something else once
    // the parent is gone.
    const glm::vec3 seat = rider ? rider->localPosition() : glm::vec3(0.0f);
    // Detached first so that destroying the old body does not destroy a rider seated inside it.
    if (rider) rider->SetParent(nullptr, true);
    if (transform().childCount() > 0) world().DestroyImmediate(&transform().GetChild(0)->gameObject());
    engine::GameObject* model = world().Instantiate(path, &transform());
    // Keeps the body at child index 0, where OnCreate and the destroy step above look for it.
    model->transform().SetAsFirstSibling();
    animalModel = model;
    animator = model->GetComponentInChildren<engine::render::Animator>(true);
    if (!rider) return;
    engine::Transform* body = content::FindPart(model->transform(), content::kPartBody);
    if (!body)
        engine::log::Error("Animal {}: model \"{}\" has no part named \"body\" to seat the rider on", Name(myType),
                           path);
    // Without a body part the rider hangs from the model's root, so it still follows the animal.
    rider->SetParent(body ? body : &model->transform(), false);
    // A model that marks its seat places the rider there; otherwise it keeps its old place.
    engine::Transform* marked = body ? content::FindPart(*body, content::kPartSeat) : nullptr;
    rider->SetLocalPosition(marked ? marked->localPosition() : seat);
}

// The old spell goes first and the reference is cleared, so every failure below leaves the animal
// with no spell rather than a stale one.
void Animal::SetSpell() {
    if (CarriedSpell* old = mySpell.get()) world().DestroyImmediate(&old->gameObject());
    mySpell = nullptr;
    const StatsManager* stats = StatsManager::Instance(world());
    if (const content::SpellTuning* tier = stats ? stats->GetSpell(myType) : nullptr) {
        const std::string path = SpellTemplatePath(tier->nameSpell);
        engine::GameObject* made = world().HasTemplate(path) ? world().Instantiate(path, &transform()) : nullptr;
        CarriedSpell* spell = made ? made->GetComponent<CarriedSpell>() : nullptr;
        if (!spell) {
            engine::log::Error("Animal {}: spell \"{}\" has no template with a spell, so it carries none", Name(myType),
                               tier->nameSpell);
            // A template that lacks the spell component has still produced an object under the
            // animal; it is removed here.
            if (made) world().DestroyImmediate(made);
        } else {
            spell->animalRelated = this;
            mySpell = spell;
        }
    }
    // Told even when no spell was made, so the player also learns that the animal now carries
    // none.
    if (Player* p = player()) p->ChangeSpell();
}

// ---------------------------------------------------------------- eating

void Animal::OnCollisionStay(const engine::Contact& contact) { Contact(contact); }
void Animal::OnTriggerStay(const engine::Contact& contact) { Contact(contact); }

// Collisions and triggers both end here, so grass is eaten whichever kind of collider it has.
// Anything off the grass layer is ignored.
void Animal::Contact(const engine::Contact& contact) {
    if (!contact.gameObject || contact.gameObject->layer() != _layerGrass) return;
    AbsorbGrass(*contact.gameObject);
}

// The fields are looked up at each contact, so ones registered after the animal are found. Cut
// turns the blade into a bite, and Eat applies it.
void Animal::AbsorbGrass(engine::GameObject& grass) {
    GrassCutter* fields = registry().Get<GrassCutter>();
    if (!fields) {
        if (!_reportedNoGrass)
            engine::log::Error("Animal on '{}': no grass fields are connected, so blade '{}' is not eaten",
                               gameObject().name(), grass.name());
        _reportedNoGrass = true;
        return;
    }
    Eat(fields->Cut(grass, transform()));
    // Set here and not in Eat, so a bite passed straight to Eat gives no haptic tick.
    isEating = true;
}

void Animal::Eat(const GrassBite& settings) {
    const DifficultyNumbers stats = Difficulty(world());
    const int power = Power(world(), myType);
    AnimalRider& ctx = rider();
    AnimalProgress& fields = progress();

    // Toughness 60 against level 10, power 5 and one evolution gives 60 - 10 - 5 - 15 = 30;
    // instant eating lowers that to 5. Negative results are allowed and mean the animal outclasses
    // the field.
    int d = settings.strengh - _myLevel - power - kEvolutionPower * _evolutionLV;
    if (instantEating) d -= kInstantEatingBonus;
    _currentDifficulty = static_cast<float>(d);

    // A field counts once: its strength must exceed the strongest one eaten so far, which is
    // raised right after. Win runs before that, so during the call the rider still reports the old
    // strength. The dragon does not advance fields.
    if (myType != AnimalType::DRAGON && ctx.PreviousStrength() < static_cast<float>(settings.strengh) &&
        (static_cast<float>(d) <= stats.difficultyMax || cheat)) {
        fields.Win();
        ctx.SetPreviousStrength(static_cast<float>(settings.strengh));
    }

    // The lower bound is applied last, so it wins when the two bounds cross.
    float v = 40 + static_cast<float>(d) * stats.difficultyModifier;
    // With a modifier of 1 and bounds of 20 and 90, difficulty 30 gives 40 + 30 = 70 and stays;
    // difficulty 80 gives 120 and is cut to 90.
    v = std::min(v, stats.maxSpeedPercent);
    v = std::max(v, stats.minSpeedPercent);
    // The percentage becomes a negative fraction: 70 turns into -0.7.
    ctx.SetMultiplierSpeed(v / -100);
    if (cheat) ctx.SetMultiplierSpeed(0);

    // Sent for every bite, false included, so the first manageable blade hides the hint again. A
    // running speed reward also keeps it hidden.
    onNeedUpgrade.Invoke(static_cast<float>(d) > stats.difficultyMax && ctx.RewardSpeed() <= 0 && !cheat);

    // The radius is recomputed only when the toughness changes, not per blade. UpdateCollider runs
    // before the new value is stored, so strenghtChew() still gives the previous one there, while
    // currentDifficulty() is already new.
    if (_strenghtChew != settings.strengh) {
        UpdateCollider();
        _strenghtChew = settings.strengh;
    }

    _currentCapacity += settings.grassValue;
    // Emptying comes before the gauge event, so listeners get the remainder: size 40 holding 39
    // plus a bite of 3 makes one baby, leaves 2 and reports 0.05.
    if (maxCapacity <= _currentCapacity) IsFull();
    onFillAmount.Invoke(maxCapacity > 0 ? _currentCapacity / maxCapacity : 0);
}

void Animal::DreamColor(const glm::vec4& color) {
    engine::log::Debug("Animal is dreaming");
    onDream.Invoke(color);
}

// ---------------------------------------------------------------- full stomach

void Animal::IsFull() {
    AnimalProgress& fields = progress();
    // A stomach of no size would make babies for ever.
    if (maxCapacity <= 0) {
        engine::log::Error("Animal on '{}': maxCapacity is {}, so the stomach never fills", gameObject().name(),
                           maxCapacity);
        _currentCapacity = 0;
        return;
    }
    // One large bite can fill the stomach several times: 95 in a size of 40 makes two babies and
    // leaves 15. An exact fill counts as full and leaves 0.
    while (maxCapacity <= _currentCapacity) {
        // Counts down only while the highest field is 1, and stops at 0, so the sixth such baby
        // asks for building 0 once per animal object. The counter is a float but moves in whole
        // steps, so the comparison with 0 is exact.
        if (fields.CurrentFieldMax() == 1 && _ctrFirstUnlock > 0) {
            _ctrFirstUnlock -= 1;
            if (_ctrFirstUnlock == 0 && !fields.IsBuildingUnlocked(0)) fields.UnlockBuilding(0, true);
        }
        // Subtracted before the baby is announced, so whoever handles it sees the stomach already
        // emptied.
        _currentCapacity -= maxCapacity;
        rider().AddBaby(myType);
    }
}

// ---------------------------------------------------------------- haptics

void Animal::OnAfterUpdate() {
    if (isEating) {
        // The timer runs only in frames with eating and is not reset by a pause: 0.3 s of grazing,
        // a break, then 0.2 s more gives the first tick.
        _timerVibration -= time().deltaTime();
        if (_timerVibration <= 0) {
            // Restarted rather than topped up, so a long frame gives one tick and not a burst.
            _timerVibration = kVibrationInterval;
            haptics().LightImpact();
        }
    }
    // Cleared after the check; a contact has to set it again for the next frame to count as
    // eating.
    isEating = false;
}

// ---------------------------------------------------------------- level scaling and capacity

void Animal::StatsHaveChanged() {
    // Only the ridden animal reacts; UpdateScale also refreshes its mowing radius.
    if (rider().IsCurrentAnimal(*this)) UpdateScale();
}

void Animal::Upgrade() {
    ++_myLevel;
    UpdateScale();
    UpdateCapacity();
}

// Starts from the saved base, so repeated calls do not pile up: 25 gives 40 each time.
void Animal::UpdateCapacity() { maxCapacity = _baseCapacity + kCapacityBonus; }

void Animal::UpdateScale() {
    // During a temporary scale-up neither the model nor the collider is touched from here.
    if (_haveTemporaryDifferentScale) return;
    if (animalModel) {
        engine::Transform* rider = characerModel ? &characerModel->transform() : nullptr;
        engine::Transform* seat = rider ? rider->parent() : nullptr;
        const glm::vec3 seatPosition = rider ? rider->localPosition() : glm::vec3(0.0f);
        // The rider is detached while the model scales, so it does not grow along with it.
        if (rider) rider->SetParent(nullptr, true);
        // Computed from the base scale, not the current one, so calling it twice changes nothing:
        // base 1 at level 10 gives 1.03 on each axis.
        animalModel->transform().SetLocalScale(_baseScaleModel +
                                               glm::vec3(1.0f) * (static_cast<float>(_myLevel) * kLevelScale));
        if (rider) {
            // Reattaching with the world pose kept preserves the rider's size; the local position
            // is then restored so it sits at the same seat on the resized body.
            rider->SetParent(seat, true);
            rider->SetLocalPosition(seatPosition);
        }
    }
    UpdateCollider();
}

// ---------------------------------------------------------------- temporary scale-up

void Animal::TemporaryScaleUp(float timer, const glm::vec3& scale) {
    // Raised first, so a level or stats change during the effect does not rescale the model. The
    // tween acts on the animal's own transform, while level scaling acts on the model beneath it.
    _haveTemporaryDifferentScale = true;
    StartRoutine(UpdateTemporaryScale(timer));
    engine::tween::Scale(transform(), scale, kScaleTweenTime).SetEase(engine::tween::Ease::InQuad);
}

// The countdown starts together with the growth, so a timer of 5 covers 0.4 s of growing and about
// 4.6 s at full size. A timer of 0 or less goes straight to the end.
engine::Routine Animal::UpdateTemporaryScale(float timer) {
    while (timer > 0) {
        timer -= time().deltaTime();
        co_await engine::NextFrame{};
    }
    EndTemporaryScale();
}

// The radius is recomputed as the shrink begins, while the flag is still up; the flag drops only
// when the tween completes. Shrinking goes to 1, so the animal's own transform is expected to rest
// at that scale.
void Animal::EndTemporaryScale() {
    UpdateCollider();
    engine::tween::Scale(transform(), glm::vec3(1.0f), kScaleTweenTime).OnComplete([this] {
        _haveTemporaryDifferentScale = false;
        UpdateCapacity();
    });
}

// ---------------------------------------------------------------- the radius

engine::CapsuleCollider* Animal::collider() const { return _myCol.get(); }

float Animal::radius() const {
    const engine::CapsuleCollider* c = _myCol.get();
    return c ? c->radius() : 0;
}

// The base version only reports, once, and leaves the collider alone. A species overrides it, and
// it is called from scaling, from eating tougher or softer grass and from the end of a scale-up.
void Animal::UpdateCollider() {
    if (!_reportedNoRule)
        engine::log::Error(
            "Animal on '{}': a plain Animal has no mowing radius rule; build the species' "
            "component (AddSpeciesAnimal)",
            gameObject().name());
    _reportedNoRule = true;
}

}  // namespace Tarvek
