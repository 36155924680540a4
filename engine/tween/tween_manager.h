#pragma once
// TweenManager: the tweens of one world. Tweens live in a pool of fixed-size blocks (a slot never
// moves, so a callback may start tweens while others run); the ones that step are an active list
// of slot numbers, swept once after each pass. A steady frame allocates nothing.
#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace engine::tween {

// What a tween drives; a new kind of tween is a new property here.
enum class Property : uint8_t {
    Position,
    LocalPosition,
    Jump,
    LocalJump,
    Scale,
    Rotation,
    LocalRotation,
    Value,  // through a getter and a setter
};

// A tween as the creation functions describe it.
struct TweenDef {
    Property property = Property::Value;
    Object* target = nullptr;
    Transform* transform = nullptr;  // the transform properties
    glm::vec4 to{0};
    float duration = 0;
    int components = 3;     // how many of `to` mean something
    uint8_t axes = 0b0111;  // which of them the tween drives; the others are left as they are
    RotateMode rotateMode = RotateMode::Fast;
    float jumpPower = 0;
    int jumps = 1;
    bool clamp01 = false;
    std::function<glm::vec4()> get;
    std::function<void(glm::vec4)> set;
};

class TweenManager final : public Object {
public:
    TweenManager();
    ~TweenManager() override;

    // The world's manager, made on first use and hooked into its Tweens phase.
    static TweenManager& Of(World& world);

    Tween Create(TweenDef def);

    // One pass over the active tweens; the Tweens phase calls it with the frame's times.
    void Update(float deltaTime, float unscaledDeltaTime);

    void Kill(const Object& target, bool complete = false);
    void KillAll(bool complete = false);
    bool IsTweening(const Object& target) const;

    // Live tweens: running, delayed, paused or waiting for the one they follow.
    int activeCount() const { return _live; }
    // Slots in the pool, used or not.
    int capacity() const { return static_cast<int>(_chunks.size() * kChunkSize); }

private:
    friend class Tween;
    struct Slot;
    struct Entry {
        uint32_t index;
        uint32_t ticket;
    };
    // Frees wait while user code may still be running on a slot; the outermost call sweeps them.
    struct Busy {
        explicit Busy(TweenManager& m) : manager(m) { ++manager._depth; }
        ~Busy() {
            if (--manager._depth == 0) manager.Bury();
        }
        TweenManager& manager;
    };
    static constexpr uint32_t kChunkBits = 8;
    static constexpr uint32_t kChunkSize = 1u << kChunkBits;

    Slot& At(uint32_t index) const;
    Slot* Resolve(const Tween& handle) const;
    uint32_t Allocate();
    void Release(uint32_t index);
    void Recycle(uint32_t index);
    void Bury();
    bool Check(uint32_t index, uint32_t generation);
    bool Invoke(uint32_t index, uint32_t generation, uint8_t which);

    void Begin(uint32_t index, float carry);
    void Advance(uint32_t index, float dt);
    void Finish(uint32_t index, float leftover, bool natural);
    void CompleteNow(uint32_t index);
    void KillChain(uint32_t index);
    // The slots of one target, linked through _sameNext/_samePrev from the head the table holds.
    size_t HeadOf(const Object* key) const;
    void Link(uint32_t index, const Object* key);
    void Unlink(uint32_t index, const Object* key);
    void GrowHeads();
    void Unlink(uint32_t index);
    void Chain(const Tween& first, const Tween& next);
    void KillOne(const Tween& handle, bool complete);
    void SetCallback(const Tween& handle, uint8_t which, std::function<void()> callback, Object* owner);
    // `key`, when given, narrows the search to the slots of that target before `match` is asked.
    template <class Match>
    void KillWhere(const Match& match, bool complete, const Object* key = nullptr);

    std::vector<std::unique_ptr<Slot[]>> _chunks;
    std::vector<uint32_t> _free;
    std::vector<uint32_t> _graves;
    std::vector<Entry> _active;
    // Each slot's target address, side by side: searches by target read this dense list instead of
    // every slot; a match is then confirmed on the slot (the target may have died since).
    std::vector<const Object*> _targetOf;
    // Kill and IsTweening by target walk that target's slots only: a table from target to its first
    // slot (open addressing, at least twice as many places as slots) and a list through the slots.
    struct Head {
        const Object* key = nullptr;
        uint32_t first = 0;
    };
    std::vector<Head> _heads;
    std::vector<uint32_t> _sameNext, _samePrev;
    std::vector<Entry> _incoming;
    std::vector<Entry> _scratch;
    int _live = 0;
    int _depth = 0;
    bool _updating = false;
    bool _holes = false;
};

}  // namespace engine::tween
