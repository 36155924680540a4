// A herd member. Index: creation and joining · landing · the bounce · after the frame's updates ·
// leaving the herd.
#include "game/player/baby_animal.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "game/content/data/models.h"
#include "game/flow/game.h"
#include "game/player/herd.h"
#include "game/player/object_pool_manager.h"
#include "game/player/player.h"

namespace Tarvek {

namespace {
// From a to b by q in [0, 1], eased as a tween with the default ease would be.
template <class V>
V Eased(const V& a, const V& b, float q) {
    return a + (b - a) * engine::tween::Evaluate(engine::tween::kDefaultEase, q);
}
}  // namespace

// ---------------------------------------------------------------- creation and joining

void BabyAnimal::OnCreate() {
    TKBehaviour::OnCreate();
    if (!visual) {
        engine::log::Error("BabyAnimal on '{}': visual is not set", gameObject().name());
        return;
    }
    _baseScale = visual->transform().localScale().x;
    // The model shown from the start is found now, while the pool grows, not when the baby joins.
    engine::Transform& models = visual->transform();
    for (int i = 0; i < models.childCount(); ++i)
        if (models.GetChild(i)->gameObject().activeSelf()) {
            FindRenderers(models.GetChild(i)->gameObject());
            _shownSpecies = i;
            break;
        }
}

void BabyAnimal::OnDestroy() {
    // Any member may stand on this one: the herd reads them all again, not only those after it.
    TellHerd(0);
    TKBehaviour::OnDestroy();
}

void BabyAnimal::TellHerd(int slot) const {
    if (slot < 0) return;
    if (Herd* herd = Herd::Instance(world())) herd->MemberChanged(slot);
}

BabyAnimal::HerdStep BabyAnimal::herdStep() const {
    if (isStacked && isAlive && _isOnOther && _babyUnderneath && transform().parent()) return HerdStep::Sway;
    if (!isStacked && (!isAlive || _isOnOther)) return HerdStep::None;
    return HerdStep::Own;
}

void BabyAnimal::FindRenderers(engine::GameObject& model) {
    _skinMesh = model.GetComponentInChildren<engine::render::MeshRenderer>(true);
    if (_skinMesh) _baseColor = _skinMesh->color;
    _found.clear();
    model.GetComponentsInChildren<engine::render::MeshRenderer>(_found, true);
    _renderers.assign(_found.begin(), _found.end());
}

void BabyAnimal::Init(int myIndex, AnimalType typeAnimal) {
    if (engine::GameObject* holder = visual.get()) {
        engine::Transform& models = holder->transform();
        const int wanted = static_cast<int>(typeAnimal);
        content::BabyModelOf(world(), *holder, typeAnimal);  // built the first time it is wanted
        for (int i = 0; i < models.childCount(); ++i) {
            engine::GameObject& model = models.GetChild(i)->gameObject();
            model.SetActive(i == wanted);
            // A baby that comes back as the species it was keeps the renderers it found then.
            if (i != wanted || (wanted == _shownSpecies && _skinMesh)) continue;
            FindRenderers(model);
        }
        _shownSpecies = wanted;
        if (wanted >= models.childCount())
            engine::log::Error("BabyAnimal: visual has no model for species {}", Name(typeAnimal));
    }
    // A recycled baby may have left the herd in the middle of a bounce or a flash.
    ResetLooks();
    _isOnOther = true;
    isAlive = true;
    index = myIndex;
    TellHerd(_herdSlot);
}

void BabyAnimal::ResetLooks() {
    engine::tween::Kill(*this);
    if (engine::GameObject* holder = visual.get()) {
        engine::tween::Kill(holder->transform());
        holder->transform().SetLocalScale(_baseScale);
    }
    SetColor(_baseColor);
    _isBouncingScale = false;
    _bounce = Bounce{};
    _flash = Flash{};
}

void BabyAnimal::SetColor(const engine::render::Color& color) {
    for (const engine::Ref<engine::render::MeshRenderer>& renderer : _renderers)
        if (engine::render::MeshRenderer* r = renderer.get()) r->color = color;
}

// ---------------------------------------------------------------- landing

void BabyAnimal::Activate() {
    if (agent) {
        agent->SetEnabled(true);
        agent->Warp(transform().position());
    }
    _isOnOther = false;
    TellHerd(_herdSlot);
}

void BabyAnimal::SetIsParentedChild(engine::Transform* babyUnderneath) {
    _babyUnderneath = babyUnderneath ? babyUnderneath->gameObject().GetComponent<BabyAnimal>() : nullptr;
    _isOnOther = true;
    TellHerd(_herdSlot);
}

void BabyAnimal::SetIsStacked() {
    isStacked = true;
    // The herd hands back the lastPos it keeps for a swaying member first, so this one stands.
    TellHerd(_herdSlot);
    lastPos = transform().position();
    Feedback_BounceScale();
}

// ---------------------------------------------------------------- the bounce

void BabyAnimal::Feedback_BounceScale() {
    if (time().frameCount() <= static_cast<uint64_t>(kQuietFrames)) return;
    engine::GameObject* holder = visual.get();
    if (!holder) return;
    engine::tween::Kill(transform());
    // The join's pop on the looks, should it still run, gives way to the bounce.
    engine::tween::Kill(holder->transform());
    const uint64_t frame = time().frameCount();
    // A new bounce takes over from one still running rather than fighting it; one that lands while
    // the last is still on its way up is not passed on again.
    _bounce = Bounce{};
    _bounce.live = true;
    _bounce.passDown = _babyUnderneath && !_isBouncingScale;
    _bounce.since = frame;
    if (_bounce.passDown) {
        _flash = Flash{};
        _flash.live = true;
        _flash.back = _baseColor;
        _flash.since = frame;
    }
    _isBouncingScale = true;
    SetFrameHooksAwake(true);
}

// Up one phase, down two, back to rest in two, each step eased like a tween and each starting where
// the last ended; its first step counts from the frame after the landing, as a tween made then would.
void BabyAnimal::StepBounce(float dt) {
    engine::GameObject* holder = visual.get();
    if (!holder) {
        _bounce.live = false;
        return;
    }
    engine::Transform& looks = holder->transform();
    if (!_bounce.started) {
        _bounce.from = looks.localScale();
        _bounce.started = true;
    }
    _bounce.elapsed += dt;
    const float phase = kBounceDuration / 3.0f;
    const float t = _bounce.elapsed;
    const float rest = _baseScale;
    const glm::vec3 up(rest + kBounceOffset), down(rest - kBounceOffset);
    if (t < phase) {
        looks.SetLocalScale(Eased(_bounce.from, up, t / phase));
    } else if (t < 3 * phase) {
        looks.SetLocalScale(Eased(up, down, (t - phase) / (2 * phase)));
    } else if (t < 5 * phase) {
        looks.SetLocalScale(Eased(down, glm::vec3(rest), (t - 3 * phase) / (2 * phase)));
    } else {
        looks.SetLocalScale(rest);
        _bounce.live = false;
    }
    if (!_bounce.halfDone && t >= phase) {
        // At the top, the bounce goes on to the baby underneath.
        _bounce.halfDone = true;
        _isBouncingScale = false;
        if (_bounce.passDown)
            if (BabyAnimal* below = _babyUnderneath.get()) below->Feedback_BounceScale();
    }
}

void BabyAnimal::StepFlash(float dt) {
    if (!_flash.started) {
        _flash.from = _skinMesh ? _skinMesh->color : _baseColor;
        _flash.started = true;
    }
    _flash.elapsed += dt;
    const glm::vec4 white(kFlashTint, kFlashTint, kFlashTint, 1.0f);
    const float t = _flash.elapsed;
    if (t < kFlashDuration) {
        SetColor(Eased(_flash.from, white, t / kFlashDuration));
    } else if (t < 2 * kFlashDuration) {
        SetColor(Eased(white, _flash.back, (t - kFlashDuration) / kFlashDuration));
    } else {
        SetColor(_flash.back);
        _flash.live = false;
    }
}

void BabyAnimal::OnAfterUpdate() {
    const uint64_t frame = time().frameCount();
    const float dt = time().deltaTime();
    if (_bounce.live && frame != _bounce.since) StepBounce(dt);
    if (_flash.live && frame != _flash.since) StepFlash(dt);
    // Awake only while it bounces or flashes: a herd of hundreds costs nothing the rest of the time.
    if (!_bounce.live && !_flash.live) SetFrameHooksAwake(false);
}

// ---------------------------------------------------------------- after the frame's updates

void BabyAnimal::StepInHerd(const HerdFrame& frame) {
    const StateGameplay state = frame.state;

    // A stacked baby trails the one below it horizontally, which sways the towers as the herd turns.
    if (isStacked) {
        const BabyAnimal* under = _babyUnderneath.get();
        if (isAlive && _isOnOther && under && state == StateGameplay::PLAYING) {
            const float t = frame.sway;
            // A tower's babies are children of its ground baby: their world positions come from that
            // one matrix, without each baby building its own.
            const engine::Transform* column = transform().parent();
            const auto worldOf = [column](const engine::Transform& t) {
                if (column && &t == column) return glm::vec3(column->localToWorldMatrix()[3]);
                if (column && t.parent() == column)
                    return engine::AffinePoint(column->localToWorldMatrix(), t.localPosition());
                return t.position();
            };
            const glm::vec3 below = worldOf(under->transform());
            const glm::vec3 target{lastPos.x + 0.95f * (below.x - lastPos.x), worldOf(transform()).y,
                                   lastPos.z + 0.95f * (below.z - lastPos.z)};
            const glm::vec3 next = lastPos + t * (target - lastPos);
            // Where it was put is where it is: no need to read the world matrix back.
            transform().SetPosition(next);
            lastPos = next;
        } else {
            lastPos = transform().position();
        }
    }

    if (!isAlive || _isOnOther) return;

    if (state == StateGameplay::PLAYING) {
        if (ctr > 1) {
            --ctr;
            return;
        }
        ctr = kFollowPeriod;
        engine::NavAgent* walker = agent.get();
        if (!walker || !walker->enabled() || !frame.ridden) return;
        const engine::Transform& ridden = *frame.ridden;
        const glm::vec3 behind = ridden.position() - kFollowDistance * ridden.forward();
        // Asking again for the point it already walks to would wake a baby that has settled in the
        // crowd round it, and the herd would never stand still.
        const glm::vec3 offset = behind - walker->destination();
        if (glm::dot(offset, offset) > kSameDestination * kSameDestination) walker->SetDestination(behind);
        _oneTime = true;
    } else if (state == StateGameplay::UPGRADING && _oneTime) {
        // The ground babies stop where they are while the player is in a station or a building.
        if (agent) agent->ResetPath();
        _oneTime = false;
    }
}

// ---------------------------------------------------------------- leaving the herd

void BabyAnimal::LeaveHerd() {
    engine::tween::Kill(transform());
    transform().SetParent(nullptr, true);
    if (agent) agent->SetEnabled(false);
    isStacked = false;
    _isOnOther = true;
    _babyUnderneath.Reset();
    TellHerd(_herdSlot);
}

void BabyAnimal::Death() {
    transform().SetParent(nullptr, true);
    if (agent) agent->SetEnabled(false);
    isStacked = false;
    isAlive = false;
    _babyUnderneath.Reset();
    TellHerd(_herdSlot);
    if (ObjectPoolManager* pool = ObjectPoolManager::Instance(world()))
        pool->SetHidePoolObject(ObjectPoolManager::PoolType::BABY, index);
    else
        engine::log::Error("BabyAnimal: there is no pool to return slot {} to", index);
}

}  // namespace Tarvek
