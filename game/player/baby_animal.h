#pragma once
// A herd member: one pooled baby object. A ground baby walks its nav agent after the ridden
// animal; a stacked one rides on the column's ground baby, trails the baby below it so the towers
// sway, and passes the bounce of a landing down the tower.
#include <glm/glm.hpp>

#include <vector>

#include "engine/core/object.h"
#include "engine/nav/nav_agent.h"
#include "engine/render/geometry.h"
#include "engine/render/mesh_renderer.h"
#include "game/framework/tk_behaviour.h"
#include "game/framework/types.h"

namespace Tarvek {

class BabyAnimal final : public TKBehaviour {
public:
    // The bounce: up by this much, down by as much, back to rest; each step a few phases long.
    static constexpr float kBounceOffset = 0.25f;
    static constexpr float kBounceDuration = 0.08f;
    static constexpr float kFlashDuration = 0.1f;
    // The flash tints the renderers, which multiply the model's vertex colours: a plain white tint
    // would change nothing, so it overdrives them until the baby reads as white.
    static constexpr float kFlashTint = 3.0f;
    // The saved herd is rebuilt during the run's first frames; its landings stay quiet.
    static constexpr int kQuietFrames = 100;
    // Ground babies refresh their path this rarely.
    static constexpr int kFollowPeriod = 5;
    // How far behind the ridden animal the ground babies aim.
    static constexpr float kFollowDistance = 2.0f;
    // Closer than this to the destination it has, a new one is the same.
    static constexpr float kSameDestination = 0.01f;

    // ---- fields, in their given order
    engine::Ref<engine::NavAgent> agent;
    // Stands on another baby and has finished landing.
    bool isStacked = false;
    // Its slot in the pool.
    int index = 0;
    // Holds one child model per species, in AnimalType order.
    engine::Ref<engine::GameObject> visual;
    // Belongs to the herd.
    bool isAlive = false;
    // Its position at the end of the previous frame (stacked babies).
    glm::vec3 lastPos{0.0f};
    // Frames left before the next path update.
    int ctr = kFollowPeriod;

    // Shows the model of `typeAnimal` and makes the baby a herd member in slot `myIndex`.
    void Init(int myIndex, AnimalType typeAnimal);
    // Landed on the ground: it walks from now on.
    void Activate();
    void SetIsParentedChild(engine::Transform* babyUnderneath);
    // Landed on a tower.
    void SetIsStacked();
    // Leaves the herd for good and goes back to the pool.
    void Death();
    // The landing bounce, passed one phase later to the baby underneath.
    void Feedback_BounceScale();

    // Out of the herd's bookkeeping but still flying somewhere (into a station): nothing moves it
    // but its own tweens until Death.
    void LeaveHerd();

    // What every member's step reads alike, taken once a frame by the herd.
    struct HerdFrame {
        StateGameplay state = StateGameplay::NONE;
        // The stacked babies' share of the way to where they trail, this frame.
        float sway = 0;
        // What the ground babies walk behind; none, and they keep their paths.
        const engine::Transform* ridden = nullptr;
    };
    // The member's part of the frame, after the updates. The herd steps its members in joining
    // order, so a tower moves bottom first and each baby trails where the one below is now.
    void StepInHerd(const HerdFrame& frame);
    // What StepInHerd does for this member as it stands: nothing at all (it is jumping in, or spent),
    // the sway on the baby below it in its tower (while playing), or its own step (walking, or a case
    // the herd does not take apart). The herd reads it again whenever the member tells it it changed.
    enum class HerdStep : uint8_t { None, Sway, Own };
    HerdStep herdStep() const;
    // Its place in the herd's list, which it gives when it tells the herd it changed.
    void SetHerdSlot(int slot) { _herdSlot = slot; }

    bool isOnOther() const { return _isOnOther; }
    bool isBouncingScale() const { return _isBouncingScale; }
    BabyAnimal* babyUnderneath() const { return _babyUnderneath.get(); }
    float baseScale() const { return _baseScale; }
    engine::render::MeshRenderer* skinMesh() const { return _skinMesh.get(); }
    const engine::render::Color& baseColor() const { return _baseColor; }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void TellHerd(int slot) const;
    void SetColor(const engine::render::Color& color);
    void StepBounce(float dt);
    void StepFlash(float dt);
    void ResetLooks();
    void OnAfterUpdate() override;

    // The path may still be cleared once when play is suspended.
    bool _oneTime = true;
    // True while jumping in and while stacked; a walking ground baby has it false.
    bool _isOnOther = false;
    float _baseScale = 1;
    engine::Ref<engine::render::MeshRenderer> _skinMesh;
    engine::render::Color _baseColor{1.0f};
    engine::Ref<BabyAnimal> _babyUnderneath;
    bool _isBouncingScale = false;
    // The landing bounce of the looks and the flash of the renderers, stepped after the frame's
    // updates while either runs; `since` is the frame it began in, which does not step it.
    struct Bounce {
        bool live = false;
        bool started = false;
        bool halfDone = false;
        bool passDown = false;
        uint64_t since = 0;
        float elapsed = 0;
        glm::vec3 from{1.0f};
    };
    struct Flash {
        bool live = false;
        bool started = false;
        uint64_t since = 0;
        float elapsed = 0;
        glm::vec4 from{1.0f};
        glm::vec4 back{1.0f};
    };
    Bounce _bounce;
    Flash _flash;
    // Every renderer of the active model, so the flash tints the whole baby.
    std::vector<engine::Ref<engine::render::MeshRenderer>> _renderers;
    int _shownSpecies = -1;
    int _herdSlot = -1;
    // The search's list, kept so that a baby coming back as another species allocates nothing.
    std::vector<engine::render::MeshRenderer*> _found;
    void FindRenderers(engine::GameObject& model);
};

}  // namespace Tarvek
