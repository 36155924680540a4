#pragma once
// The herd's operations: babies join in ten columns (the first ten walk behind the player, later
// ones jump onto their column's tower), the newest leaves first, and babies are spent at a station
// slot one after another. The herd list itself is the player's `babies`, which the player saves.
//
// Index: what the herd asks of a station slot · the herd · building it into a level.
#include <glm/glm.hpp>

#include <array>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/render/particles.h"
#include "game/framework/queries.h"
#include "game/framework/tk_behaviour.h"
#include "game/framework/types.h"
#include "game/player/baby_animal.h"

namespace Tarvek {

class BabyAnimal;
class Player;

class Herd final : public TKBehaviour {
public:
    static constexpr int kStackColumns = 10;
    static constexpr float kJumpDuration = 0.5f;
    static constexpr float kGroundJumpPower = 8.0f;
    // Each baby on a tower stands this much above the one below it.
    static constexpr float kStackStep = 1.5f;
    static constexpr float kStackJumpBase = 2.0f;
    static constexpr float kScatter = 2.5f;
    static constexpr float kWalkableSearchRadius = 10.0f;
    static constexpr float kSpendInterval = 0.05f;
    static constexpr float kSpendJumpPower = 4.0f;
    static constexpr int kPuffParticles = 14;

    // The one herd; empty while none lives.
    static Herd* Instance(engine::World& world) { return Registry::Of(world).Get<Herd>(); }

    // Whose herd this is; set before the herd is created (BuildHerd does).
    engine::Ref<Player> player;
    // The puff where a baby lands; optional.
    engine::Ref<engine::render::ParticleSystem> puff;
    // A baby joined; carries the new herd size, so the counter can bounce.
    engine::Event<int> onBabyJoined;

    // Adds a baby object from the pool to the herd.
    void AddChild(engine::GameObject* child);
    // Drops the newest member from the herd's bookkeeping; it stays where it is, alive.
    void RemoveLastChild();
    // Spends up to `babiesNumber` babies, newest first, into `animalToFill`; they leave the herd at
    // once and fly in 0.05 s apart. The slot counts as filled even when the herd held fewer.
    void UpgradeAnimal(HerdStationSlot* animalToFill, float babiesNumber);

    int size() const;
    // Member `slot` changed what its step in the herd's walk does (it landed, left, died or went):
    // the walk reads it and the members after it afresh before its next pass.
    void MemberChanged(int slot);
    // Column `c`'s babies, its ground baby first.
    const std::vector<engine::Ref<engine::GameObject>>& column(int c) const {
        return _listStackAnimal[static_cast<size_t>(c)];
    }

protected:
    void OnCreate() override;
    // Steps every member in one pass (BabyAnimal::StepInHerd) rather than each on its own hook.
    void OnAfterUpdate() override;
    void OnDestroy() override;
    // Room in the herd's lists for this many babies.
    void ReserveFor(int babies);
    int reservedFor() const { return _reservedFor; }

private:
    glm::vec3 GetNearestPositionForBaby();
    void ShowHerdSize();
    void Pop(BabyAnimal& baby);
    void Puff(const glm::vec3& at);

    // One member as the frame's walk sees it, in joining order. A swaying baby's step needs only its
    // body, the body below it and the tower it stands in, so the walk does not chase each member's
    // handle and components every frame. The pointers stay valid because a member that changes or
    // goes says so (MemberChanged, from its own hooks) and is read afresh before the next walk.
    struct Member {
        // The baby's lastPos (x, y, z, unused): while the member sways it is kept here alone (the
        // walk touches no baby), and given back before anything else may read it.
        float lastPos __attribute__((vector_size(16))) = {};
        BabyAnimal* baby = nullptr;  // null: nothing to step
        engine::Transform* body = nullptr;
        const engine::Transform* under = nullptr;  // the body of the baby below, when it sways
        const engine::Transform* tower = nullptr;  // its parent, when it sways; null: it steps itself
    };
    void RefreshWalk(size_t members);
    void StepOwn(Member& m, const BabyAnimal::HerdFrame& frame);
    void GiveBackLastPos(size_t slot);

    std::array<std::vector<engine::Ref<engine::GameObject>>, kStackColumns> _listStackAnimal;
    std::vector<Member> _walk;
    // The members that step themselves (Own), in joining order.
    std::vector<uint32_t> _ownSteps;
    // The members before this one are as the walk last read them.
    size_t _walkFresh = 0;
    int _reservedFor = 0;
    int TowerRoom() const { return _reservedFor / kStackColumns + 1; }
};

// Template path of the herd's baby object (a nav agent, a BabyAnimal and the visual with one
// model per species).
inline constexpr const char* kBabyTemplatePath = "Herd/Baby";

// Makes the herd of `owner`: the baby template (registered once per world), the pool object with
// its thirty babies and the Herd, which takes the player's baby requests from then on. Call it
// while the level is built, before the player's first frame.
Herd* BuildHerd(engine::World& world, Player& owner);

}  // namespace Tarvek
