// The tween pool and its step.
//
// Index: slots and values · the pool · the step · completion and chains · kill · handles.
//
// Invariants: a slot is Free, Running, Waiting (for the tween it follows) or Dead (released while
// user code may still run on it; swept when the outermost call returns). A live slot's generation
// matches its handles; each listing of a slot in the active list carries the slot's ticket, so
// re-listing or releasing a slot makes its old entries stale without a search. Chain links
// (predecessor, firstSuccessor, nextSibling) only ever join live slots.
#include "engine/tween/tween_manager.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine::tween {
namespace {

constexpr uint32_t kNone = 0xffffffffu;
constexpr uint8_t kOnUpdate = 1, kOnStep = 2, kOnComplete = 4;

enum class State : uint8_t { Free, Running, Waiting, Dead };

// The transform's convention: Z first, then X, then Y.
glm::quat FromEuler(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

// The default ease written out for the step, so most tweens skip the call; the same value as Evaluate.
float EaseAt(Ease ease, float t) {
    if (ease == Ease::OutQuad && t > 0 && t < 1) {
        const float u = 1 - t;
        return 1 - u * u;
    }
    return Evaluate(ease, t);
}

// Written so that t = 0 gives exactly a and t = 1 exactly b.
glm::vec4 Lerp(const glm::vec4& a, const glm::vec4& b, float t) { return a * (1.0f - t) + b * t; }

glm::vec3 Masked(glm::vec3 current, const glm::vec4& v, uint8_t axes) {
    for (int i = 0; i < 3; ++i)
        if (axes & (1u << i)) current[i] = v[i];
    return current;
}

glm::quat Power(const glm::quat& q, int64_t n) {
    const float angle = glm::angle(q);
    if (angle == 0) return glm::quat(1, 0, 0, 0);
    return glm::angleAxis(angle * static_cast<float>(n), glm::axis(q));
}

}  // namespace

// ---------------------------------------------------------------- slots and values

// Aligned to a cache line, so the fields a step reads sit in the first two lines of each slot.
struct alignas(64) TweenManager::Slot {
    // What a step reads, first.
    uint32_t generation = 1;
    uint32_t ticket = 0;
    State state = State::Free;
    Property property = Property::Value;
    Ease ease = kDefaultEase;
    uint8_t axes = 0;
    uint8_t components = 0;
    uint8_t running = 0;  // callbacks executing now
    uint8_t present = 0;  // callbacks set, so a step learns there are none without reading them
    bool paused = false;
    bool unscaled = false;
    bool relative = false;
    bool started = false;
    bool clamp01 = false;
    bool hasCarry = false;
    LoopType loopType = LoopType::Restart;
    int loops = 1;
    int64_t loop = 0;  // loops ended so far
    float duration = 0;
    float delay = 0;
    float carry = 0;  // time left over by the tween this one followed
    double elapsed = 0;
    // A step's second cache line: what it checks and writes, and the two ends it goes between.
    Transform* transform = nullptr;
    Ref<Object> target;
    glm::vec4 from{0};
    glm::vec4 to{0};
    // Read by some kinds only, or as a tween begins.
    RotateMode rotateMode = RotateMode::Fast;
    int jumps = 1;
    float jumpPower = 0;
    glm::vec4 value{0};  // the end as given
    glm::quat fromRotation{1, 0, 0, 0};
    glm::quat toRotation{1, 0, 0, 0};
    uint32_t predecessor = kNone;
    uint32_t firstSuccessor = kNone;
    uint32_t nextSibling = kNone;
    // Cold.
    std::function<void()> onUpdate;
    std::function<void()> onStepComplete;
    std::function<void()> onComplete;
    std::function<glm::vec4()> get;
    std::function<void(glm::vec4)> set;
    // The owners of the callbacks bound to one; `owned` says which callbacks are.
    Ref<Object> updateOwner, stepOwner, completeOwner;
    uint8_t owned = 0;

    std::function<void()>& CallbackOf(uint8_t which) {
        return which == kOnUpdate ? onUpdate : which == kOnStep ? onStepComplete : onComplete;
    }
    Ref<Object>& OwnerOf(uint8_t which) {
        return which == kOnUpdate ? updateOwner : which == kOnStep ? stepOwner : completeOwner;
    }
    // Whether callback `which` is there to run. One whose owner is gone is dropped, unless it is
    // running right now (its owner died under it): then it is only skipped.
    bool Wants(uint8_t which) {
        if (!(present & which)) return false;
        std::function<void()>& f = CallbackOf(which);
        if (!(owned & which) || OwnerOf(which)) return true;
        if (!(running & which)) {
            f = nullptr;
            present &= static_cast<uint8_t>(~which);
            OwnerOf(which).Reset();
            owned &= static_cast<uint8_t>(~which);
        }
        return false;
    }

    bool AxisAdd() const {
        return (property == Property::Rotation || property == Property::LocalRotation) &&
               (rotateMode == RotateMode::WorldAxisAdd || rotateMode == RotateMode::LocalAxisAdd);
    }

    // Reads the start value; the tween has begun.
    void Capture() {
        switch (property) {
            case Property::Position:
            case Property::Jump: from = glm::vec4(transform->position(), 0); break;
            case Property::LocalPosition:
            case Property::LocalJump: from = glm::vec4(transform->localPosition(), 0); break;
            case Property::Scale: from = glm::vec4(transform->localScale(), 0); break;
            case Property::Rotation:
                fromRotation = transform->rotation();
                from = glm::vec4(transform->eulerAngles(), 0);
                break;
            case Property::LocalRotation:
                fromRotation = transform->localRotation();
                from = glm::vec4(transform->localEulerAngles(), 0);
                break;
            case Property::Value: from = get(); break;
        }
        started = true;
        Aim();
    }

    void Aim() {
        if (AxisAdd()) {
            // The angles are a turn from the start orientation, counted from zero.
            from = glm::vec4(0);
            to = value;
            return;
        }
        to = relative ? from + value : value;
        for (int i = 0; i < 4; ++i)
            if (!(axes & (1u << i))) to[i] = from[i];
        if (clamp01) to = glm::clamp(to, 0.0f, 1.0f);
        if ((property == Property::Rotation || property == Property::LocalRotation) && rotateMode == RotateMode::Fast)
            toRotation = FromEuler(glm::vec3(to));
    }

    glm::quat RotationAt(const glm::vec4& v, float e, int64_t loopIndex) const {
        switch (rotateMode) {
            case RotateMode::Fast: {
                glm::quat q = e == 1 ? toRotation : e == 0 ? fromRotation : glm::slerp(fromRotation, toRotation, e);
                if (loopType == LoopType::Incremental && loopIndex > 0)
                    q = Power(toRotation * glm::inverse(fromRotation), loopIndex) * q;
                return q;
            }
            case RotateMode::FastBeyond360: return FromEuler(glm::vec3(v));
            case RotateMode::WorldAxisAdd: return FromEuler(glm::vec3(v)) * fromRotation;
            case RotateMode::LocalAxisAdd: return fromRotation * FromEuler(glm::vec3(v));
        }
        return fromRotation;
    }

    // Sets the value at progress p (0..1) of loop `loopIndex`.
    void Apply(int64_t loopIndex, float p) {
        const bool backwards = loopType == LoopType::Yoyo && (loopIndex & 1);
        const float e = EaseAt(ease, backwards ? 1 - p : p);
        glm::vec4 v = Lerp(from, to, e);
        if (loopType == LoopType::Incremental && loopIndex > 0) v += (to - from) * static_cast<float>(loopIndex);
        const bool all = axes == 0b0111;
        switch (property) {
            case Property::Position:
                transform->SetPosition(all ? glm::vec3(v) : Masked(transform->position(), v, axes));
                break;
            case Property::LocalPosition:
                transform->SetLocalPosition(all ? glm::vec3(v) : Masked(transform->localPosition(), v, axes));
                break;
            case Property::Jump:
            case Property::LocalJump: {
                // One parabola per hop, peaking at jumpPower halfway and touching the line at its ends.
                glm::vec3 at(v);
                const float hops = e * static_cast<float>(jumps);
                const float f = hops - std::floor(hops);
                at.y += jumpPower * 4 * f * (1 - f);
                if (property == Property::Jump)
                    transform->SetPosition(at);
                else
                    transform->SetLocalPosition(at);
                break;
            }
            case Property::Scale:
                transform->SetLocalScale(all ? glm::vec3(v) : Masked(transform->localScale(), v, axes));
                break;
            case Property::Rotation: transform->SetRotation(RotationAt(v, e, loopIndex)); break;
            case Property::LocalRotation: transform->SetLocalRotation(RotationAt(v, e, loopIndex)); break;
            case Property::Value: {
                if (clamp01) v = glm::clamp(v, 0.0f, 1.0f);
                if (axes != (1u << components) - 1) {
                    glm::vec4 current = get();
                    for (int i = 0; i < 4; ++i)
                        if (axes & (1u << i)) current[i] = v[i];
                    v = current;
                }
                set(v);
                break;
            }
        }
    }
};

// ---------------------------------------------------------------- the pool

inline TweenManager::Slot& TweenManager::At(uint32_t index) const {
    return _chunks[index >> kChunkBits][index & (kChunkSize - 1)];
}

TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;

TweenManager& TweenManager::Of(World& world) {
    if (TweenManager* m = world.Get<TweenManager>()) return *m;
    TweenManager& m = world.Emplace<TweenManager>();
    World* w = &world;
    world.AddPhaseHook(Phase::Tweens, [&m, w] { m.Update(w->time().deltaTime(), w->time().unscaledDeltaTime()); });
    return m;
}

uint32_t TweenManager::Allocate() {
    if (_free.empty()) {
        const auto base = static_cast<uint32_t>(capacity());
        _chunks.push_back(std::make_unique<Slot[]>(kChunkSize));
        _targetOf.resize(static_cast<size_t>(capacity()), nullptr);
        _sameNext.resize(static_cast<size_t>(capacity()), kNone);
        _samePrev.resize(static_cast<size_t>(capacity()), kNone);
        GrowHeads();
        _free.reserve(kChunkSize);
        for (uint32_t j = kChunkSize; j-- > 0;) _free.push_back(base + j);
    }
    const uint32_t i = _free.back();
    _free.pop_back();
    return i;
}

// ---------------------------------------------------------------- the slots of each target

namespace {
size_t HomeOf(const Object* key, size_t mask) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
}
}  // namespace

// The place of `key`, or the empty place where it would go.
size_t TweenManager::HeadOf(const Object* key) const {
    const size_t mask = _heads.size() - 1;
    size_t i = HomeOf(key, mask);
    while (_heads[i].key && _heads[i].key != key) i = (i + 1) & mask;
    return i;
}

void TweenManager::Link(uint32_t index, const Object* key) {
    Head& h = _heads[HeadOf(key)];
    _samePrev[index] = kNone;
    if (h.key) {
        _sameNext[index] = h.first;
        _samePrev[h.first] = index;
    } else {
        h.key = key;
        _sameNext[index] = kNone;
    }
    h.first = index;
}

void TweenManager::Unlink(uint32_t index, const Object* key) {
    size_t at = HeadOf(key);
    const uint32_t next = _sameNext[index], prev = _samePrev[index];
    if (prev != kNone)
        _sameNext[prev] = next;
    else
        _heads[at].first = next;
    if (next != kNone) _samePrev[next] = prev;
    if (_heads[at].first != kNone) return;
    // The target has no slot left: close the gap, moving up the entries that probed past it.
    const size_t mask = _heads.size() - 1;
    for (size_t j = at;;) {
        j = (j + 1) & mask;
        if (!_heads[j].key) break;
        const size_t home = HomeOf(_heads[j].key, mask);
        const bool stays = at <= j ? (at < home && home <= j) : (at < home || home <= j);
        if (stays) continue;
        _heads[at] = _heads[j];
        at = j;
    }
    _heads[at] = Head{};
}

void TweenManager::GrowHeads() {
    const size_t wanted = 2 * static_cast<size_t>(capacity());
    if (_heads.size() >= wanted) return;
    size_t size = 16;
    while (size < wanted) size *= 2;
    std::vector<Head> old;
    old.swap(_heads);
    _heads.assign(size, Head{});
    for (const Head& h : old)
        if (h.key) _heads[HeadOf(h.key)] = h;
}

void TweenManager::Release(uint32_t index) {
    Slot& s = At(index);
    s.state = State::Dead;
    ++s.generation;
    ++s.ticket;
    s.target.Reset();
    if (_targetOf[index]) Unlink(index, _targetOf[index]);
    _targetOf[index] = nullptr;
    --_live;
    _holes = true;
    if (_depth > 0)
        _graves.push_back(index);
    else
        Recycle(index);
}

void TweenManager::Recycle(uint32_t index) {
    Slot& s = At(index);
    s.onUpdate = nullptr;
    s.onStepComplete = nullptr;
    s.onComplete = nullptr;
    s.updateOwner.Reset();
    s.stepOwner.Reset();
    s.completeOwner.Reset();
    s.owned = 0;
    s.present = 0;
    s.get = nullptr;
    s.set = nullptr;
    s.transform = nullptr;
    s.running = 0;
    s.state = State::Free;
    _free.push_back(index);
}

void TweenManager::Bury() {
    while (!_graves.empty()) {
        const uint32_t i = _graves.back();
        _graves.pop_back();
        Recycle(i);
    }
}

TweenManager::Slot* TweenManager::Resolve(const Tween& handle) const {
    if (handle._manager.get() != this || handle._index >= static_cast<uint32_t>(capacity())) return nullptr;
    Slot& s = At(handle._index);
    if (s.generation != handle._generation || (s.state != State::Running && s.state != State::Waiting)) return nullptr;
    return &s;
}

Tween TweenManager::Create(TweenDef def) {
    if (!def.target || !def.target->alive()) return {};
    if (def.property != Property::Value && !def.transform) {
        log::Error("tween: a transform tween was made without its transform");
        return {};
    }
    if (def.property == Property::Value && (!def.get || !def.set)) {
        log::Error("tween: a value tween was made without a getter and a setter");
        return {};
    }
    if (!(def.duration >= 0)) {
        log::Warning("tween: {} seconds is not a duration; the tween ends at once", def.duration);
        def.duration = 0;
    }
    const uint32_t i = Allocate();
    Slot& s = At(i);
    s.state = State::Running;
    s.property = def.property;
    s.ease = kDefaultEase;
    s.loopType = LoopType::Restart;
    s.rotateMode = def.rotateMode;
    s.axes = def.axes;
    s.components = static_cast<uint8_t>(def.components);
    s.running = 0;
    s.paused = s.unscaled = s.relative = s.started = s.hasCarry = false;
    s.clamp01 = def.clamp01;
    s.loops = 1;
    s.jumps = def.jumps;
    s.loop = 0;
    s.duration = def.duration;
    s.delay = 0;
    s.carry = 0;
    s.jumpPower = def.jumpPower;
    s.elapsed = 0;
    s.transform = def.transform;
    s.target = Ref<Object>(def.target);
    _targetOf[i] = def.target;
    if (def.target) Link(i, def.target);
    s.value = def.to;
    s.from = s.to = glm::vec4(0);
    s.predecessor = s.firstSuccessor = s.nextSibling = kNone;
    s.get = std::move(def.get);
    s.set = std::move(def.set);
    ++s.ticket;
    _incoming.push_back({i, s.ticket});
    ++_live;
    return Tween(this, i, s.generation);
}

// ---------------------------------------------------------------- the step

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
    Busy busy(*this);
    _updating = true;
    // Tweens made since the last pass join at the end; those made during this pass wait for the next.
    if (!_incoming.empty()) {
        _active.insert(_active.end(), _incoming.begin(), _incoming.end());
        _incoming.clear();
    }
    for (size_t n = 0; n < _active.size(); ++n) {
        const Entry e = _active[n];
        Slot& s = At(e.index);
        if (s.ticket != e.ticket || s.state != State::Running) {
            _holes = true;
            continue;
        }
        if (!s.target) {
            KillChain(e.index);
            continue;
        }
        if (s.paused) continue;
        float dt = s.unscaled ? unscaledDeltaTime : deltaTime;
        if (s.hasCarry) {
            dt = s.carry;
            s.hasCarry = false;
        }
        Advance(e.index, dt);
    }
    if (_holes) {
        std::erase_if(_active, [this](const Entry& e) {
            const Slot& s = At(e.index);
            return s.ticket != e.ticket || s.state != State::Running;
        });
        _holes = false;
    }
    _updating = false;
}

bool TweenManager::Check(uint32_t index, uint32_t generation) {
    Slot& s = At(index);
    if (s.generation != generation || s.state != State::Running) return false;
    if (!s.target) {
        KillChain(index);
        return false;
    }
    return true;
}

bool TweenManager::Invoke(uint32_t index, uint32_t generation, uint8_t which) {
    Slot& s = At(index);
    if (s.Wants(which)) {
        // Released slots stay buried until the outermost call returns, so `f` outlives its call.
        s.running |= which;
        s.CallbackOf(which)();
        s.running &= static_cast<uint8_t>(~which);
    }
    return Check(index, generation);
}

void TweenManager::Advance(uint32_t index, float dt) {
    Slot& s = At(index);
    const uint32_t generation = s.generation;
    s.elapsed += dt;
    if (s.elapsed < s.delay) return;
    if (!s.started) {
        s.Capture();
        if (!Check(index, generation)) return;
    }
    const double active = s.elapsed - s.delay;
    const double d = s.duration;
    if (d <= 0) {
        Finish(index, static_cast<float>(active), true);
        return;
    }
    // Most live tweens play once and are partway: the general step below gives exactly this then
    // (no loop ended, progress active / d), without its floor and its checks.
    const double q = active / d;
    if (s.loops == 1 && q < 1) {
        s.Apply(0, static_cast<float>(q));
        // Only a value tween's setter or an update callback runs user code, which may end the tween.
        if (s.present & kOnUpdate) {
            if (!Invoke(index, generation, kOnUpdate)) return;
        } else if (s.property == Property::Value && !Check(index, generation)) {
            return;
        }
        if (!(s.present & kOnStep)) s.loop = 0;
        return;
    }
    const double loops = std::floor(q);
    if (s.loops > 0 && (active >= d * s.loops || loops >= s.loops)) {
        Finish(index, static_cast<float>(std::max(0.0, active - d * s.loops)), true);
        return;
    }
    const auto loop = static_cast<int64_t>(loops);
    const auto p = static_cast<float>(std::clamp((active - loops * d) / d, 0.0, 1.0));
    s.Apply(loop, p);
    if (!Invoke(index, generation, kOnUpdate)) return;
    if (!(s.present & kOnStep)) {
        s.loop = loop;
        return;
    }
    while (s.loop < loop) {
        ++s.loop;
        if (!Invoke(index, generation, kOnStep)) return;
    }
}

// ---------------------------------------------------------------- completion and chains

void TweenManager::Finish(uint32_t index, float leftover, bool natural) {
    assert(_depth > 0 && "completion runs user code; the caller must hold the manager busy");
    Slot& s = At(index);
    const uint32_t generation = s.generation;
    const int64_t last = s.loops > 0 ? s.loops - 1 : s.loop;
    s.Apply(last, 1.0f);
    if (!Invoke(index, generation, kOnUpdate)) return;
    if (natural) {
        if (!(s.present & kOnStep)) s.loop = last + 1;
        while (s.loop <= last) {
            ++s.loop;
            if (!Invoke(index, generation, kOnStep)) return;
        }
    }
    // The followers begin first, so a completion callback that kills them finds them live.
    for (uint32_t f = s.firstSuccessor; f != kNone;) {
        const uint32_t next = At(f).nextSibling;
        Begin(f, leftover);
        f = next;
    }
    s.firstSuccessor = kNone;
    Release(index);
    if (s.Wants(kOnComplete)) {
        s.running |= kOnComplete;
        s.onComplete();
    }
}

void TweenManager::Begin(uint32_t index, float carry) {
    Slot& s = At(index);
    s.state = State::Running;
    s.predecessor = kNone;
    s.nextSibling = kNone;
    ++s.ticket;
    if (_updating) {
        // Stepped later in this same pass, by the time its predecessor did not use.
        s.hasCarry = true;
        s.carry = carry;
        _active.push_back({index, s.ticket});
    } else {
        _incoming.push_back({index, s.ticket});
    }
}

void TweenManager::CompleteNow(uint32_t index) {
    Slot& s = At(index);
    const uint32_t generation = s.generation;
    if (!s.target) {
        KillChain(index);
        return;
    }
    if (s.state == State::Waiting) {
        Unlink(index);
        s.state = State::Running;
        ++s.ticket;
    }
    if (!s.started) {
        s.Capture();
        if (!Check(index, generation)) return;
    }
    Finish(index, 0, false);
}

void TweenManager::KillChain(uint32_t index) {
    Slot& s = At(index);
    if (s.state == State::Waiting) Unlink(index);
    uint32_t f = s.firstSuccessor;
    s.firstSuccessor = kNone;
    Release(index);
    while (f != kNone) {
        Slot& follower = At(f);
        const uint32_t next = follower.nextSibling;
        follower.predecessor = kNone;
        follower.nextSibling = kNone;
        KillChain(f);
        f = next;
    }
}

void TweenManager::Unlink(uint32_t index) {
    Slot& s = At(index);
    if (s.predecessor != kNone) {
        uint32_t* link = &At(s.predecessor).firstSuccessor;
        while (*link != kNone && *link != index) link = &At(*link).nextSibling;
        if (*link == index) *link = s.nextSibling;
    }
    s.predecessor = kNone;
    s.nextSibling = kNone;
}

void TweenManager::Chain(const Tween& first, const Tween& next) {
    TweenManager* other = next._manager.get();
    if (other && other != this) {
        log::Error("Then: the two tweens run in different worlds; the second one runs on its own");
        return;
    }
    Slot* a = Resolve(first);
    Slot* b = Resolve(next);
    if (!a || !b) return;
    if (first._index == next._index) {
        log::Error("Then: a tween cannot follow itself");
        return;
    }
    for (uint32_t p = a->predecessor; p != kNone; p = At(p).predecessor)
        if (p == next._index) {
            log::Error("Then: that tween already runs before this one; neither would ever start");
            return;
        }
    if (b->state == State::Waiting) Unlink(next._index);
    b->state = State::Waiting;
    ++b->ticket;
    _holes = true;
    b->elapsed = 0;
    b->started = false;
    b->loop = 0;
    b->hasCarry = false;
    b->predecessor = first._index;
    b->nextSibling = kNone;
    uint32_t* link = &a->firstSuccessor;
    while (*link != kNone) link = &At(*link).nextSibling;
    *link = next._index;
}

// ---------------------------------------------------------------- kill

template <class Match>
void TweenManager::KillWhere(const Match& match, bool complete, const Object* key) {
    Busy busy(*this);
    // Only the tweens alive now; those that completions start during the call are left running.
    std::vector<Entry> batch;
    batch.swap(_scratch);
    batch.clear();
    const auto pick = [&](uint32_t i) {
        const Slot& s = At(i);
        if ((s.state == State::Running || s.state == State::Waiting) && match(s)) batch.push_back({i, s.generation});
    };
    if (key) {
        const Head* h = _heads.empty() ? nullptr : &_heads[HeadOf(key)];
        if (h && h->key)
            for (uint32_t i = h->first; i != kNone; i = _sameNext[i]) pick(i);
        // In slot order, as a scan of every slot would find them: completions then run in the same order.
        std::sort(batch.begin(), batch.end(), [](const Entry& a, const Entry& b) { return a.index < b.index; });
    } else {
        const auto count = static_cast<uint32_t>(capacity());
        for (uint32_t i = 0; i < count; ++i) pick(i);
    }
    // Here an entry's ticket holds the generation the slot had when it was picked.
    auto live = [this](const Entry& e) {
        const Slot& s = At(e.index);
        return s.generation == e.ticket && (s.state == State::Running || s.state == State::Waiting);
    };
    auto head = [&](const Entry& e) {
        const uint32_t p = At(e.index).predecessor;
        return p == kNone || !match(At(p));
    };
    if (!complete) {
        for (const Entry& e : batch)
            if (live(e)) KillChain(e.index);
    } else {
        // Running ones first: completing them starts their followers, which the next pass completes.
        // Then the waiting heads, those following a tween outside the set. Each round ends at least
        // one tween of the batch, so the rounds are bounded; the cap only guards against callbacks
        // that keep re-chaining.
        for (size_t round = 0; round <= 2 * batch.size(); ++round) {
            bool progress = false;
            for (const Entry& e : batch)
                if (live(e) && At(e.index).state == State::Running) {
                    CompleteNow(e.index);
                    progress = true;
                }
            if (!progress)
                for (const Entry& e : batch)
                    if (live(e) && head(e)) {
                        CompleteNow(e.index);
                        progress = true;
                    }
            if (!progress) break;
        }
    }
    batch.clear();
    if (batch.capacity() > _scratch.capacity()) _scratch.swap(batch);
}

void TweenManager::Kill(const Object& target, bool complete) {
    KillWhere([&target](const Slot& s) { return s.target.get() == &target; }, complete, &target);
}

void TweenManager::KillAll(bool complete) {
    KillWhere([](const Slot&) { return true; }, complete);
}

bool TweenManager::IsTweening(const Object& target) const {
    if (_heads.empty()) return false;
    const Head& h = _heads[HeadOf(&target)];
    if (!h.key) return false;
    for (uint32_t i = h.first; i != kNone; i = _sameNext[i]) {
        const Slot& s = At(i);
        if ((s.state == State::Running || s.state == State::Waiting) && s.target.get() == &target) return true;
    }
    return false;
}

void TweenManager::KillOne(const Tween& handle, bool complete) {
    Busy busy(*this);
    if (!Resolve(handle)) return;
    if (complete)
        CompleteNow(handle._index);
    else
        KillChain(handle._index);
}

void TweenManager::SetCallback(const Tween& handle, uint8_t which, std::function<void()> callback, Object* owner) {
    Slot* s = Resolve(handle);
    if (!s) return;
    if (s->running & which) {
        log::Error("tween: a callback cannot replace itself while it runs; the new one is dropped");
        return;
    }
    s->CallbackOf(which) = std::move(callback);
    if (s->CallbackOf(which))
        s->present |= which;
    else
        s->present &= static_cast<uint8_t>(~which);
    s->OwnerOf(which) = Ref<Object>(owner);
    if (owner)
        s->owned |= which;
    else
        s->owned &= static_cast<uint8_t>(~which);
}

// ---------------------------------------------------------------- handles

Tween::Tween(TweenManager* manager, uint32_t index, uint32_t generation)
    : _manager(manager), _index(index), _generation(generation) {}

Tween& Tween::SetEase(Ease ease) {
    if (TweenManager* m = _manager.get())
        if (auto* s = m->Resolve(*this)) s->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    TweenManager* m = _manager.get();
    auto* s = m ? m->Resolve(*this) : nullptr;
    if (!s) return *this;
    if (!(seconds >= 0)) {
        log::Warning("SetDelay: {} seconds is not a delay; the tween starts without one", seconds);
        seconds = 0;
    }
    if (s->started) {
        log::Warning("SetDelay: the tween has already begun; the delay is ignored");
        return *this;
    }
    s->delay = seconds;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    TweenManager* m = _manager.get();
    auto* s = m ? m->Resolve(*this) : nullptr;
    if (!s) return *this;
    if (loops < -1) {
        log::Warning("SetLoops: {} is not a loop count (-1 loops forever); the tween plays once", loops);
        loops = 1;
    }
    if (loops == -1 && !(s->duration > 0)) {
        log::Warning("SetLoops: a tween without duration cannot loop forever; it plays once");
        loops = 1;
    }
    s->loops = loops == 0 ? 1 : loops;
    s->loopType = type;
    return *this;
}

Tween& Tween::SetUpdate(bool unscaled) {
    if (TweenManager* m = _manager.get())
        if (auto* s = m->Resolve(*this)) s->unscaled = unscaled;
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    if (TweenManager* m = _manager.get())
        if (auto* s = m->Resolve(*this)) {
            s->relative = relative;
            if (s->started) s->Aim();
        }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) { return OnComplete(nullptr, std::move(callback)); }

Tween& Tween::OnComplete(Object* owner, std::function<void()> callback) {
    if (TweenManager* m = _manager.get()) m->SetCallback(*this, kOnComplete, std::move(callback), owner);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) { return OnUpdate(nullptr, std::move(callback)); }

Tween& Tween::OnUpdate(Object* owner, std::function<void()> callback) {
    if (TweenManager* m = _manager.get()) m->SetCallback(*this, kOnUpdate, std::move(callback), owner);
    return *this;
}

Tween& Tween::OnStepComplete(std::function<void()> callback) { return OnStepComplete(nullptr, std::move(callback)); }

Tween& Tween::OnStepComplete(Object* owner, std::function<void()> callback) {
    if (TweenManager* m = _manager.get()) m->SetCallback(*this, kOnStep, std::move(callback), owner);
    return *this;
}

Tween Tween::Then(Tween next) {
    if (TweenManager* m = _manager.get()) m->Chain(*this, next);
    return next;
}

Tween& Tween::Pause() {
    if (TweenManager* m = _manager.get())
        if (auto* s = m->Resolve(*this)) s->paused = true;
    return *this;
}

Tween& Tween::Play() {
    if (TweenManager* m = _manager.get())
        if (auto* s = m->Resolve(*this)) s->paused = false;
    return *this;
}

void Tween::Kill(bool complete) {
    if (TweenManager* m = _manager.get()) m->KillOne(*this, complete);
}

void Tween::Complete() { Kill(true); }

bool Tween::IsActive() const {
    TweenManager* m = _manager.get();
    auto* s = m ? m->Resolve(*this) : nullptr;
    return s && s->target;
}

bool Tween::IsPlaying() const {
    TweenManager* m = _manager.get();
    auto* s = m ? m->Resolve(*this) : nullptr;
    return s && s->target && !s->paused && s->state == State::Running;
}

}  // namespace engine::tween
