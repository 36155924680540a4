#pragma once
// Animator: parameters (triggers, booleans, floats) drive a small state machine whose states play
// procedural clips on named parts of a model made of rigid pieces (no skinning). The machine itself,
// an AnimatorController, is plain data shared by every animator that uses it; each animator keeps its
// own parameter values, state and time.
//
//   auto c = std::make_shared<AnimatorController>("Cow");
//   c->AddParameter("Walk", AnimatorParameterType::Bool);
//   c->AddParameter("Jump", AnimatorParameterType::Trigger);
//   c->AddState({"Idle", AnimatorClip::IdleBob()});        // the first state is the default one
//   c->AddState({"Walk", AnimatorClip::Walk()});
//   c->AddState({"Jump", AnimatorClip::Jump()});           // one-shot: back to "Idle" when done
//   c->AddTransition("Idle", "Walk", {{"Walk", ConditionMode::If}});
//   c->AddTransition("Walk", "Idle", {{"Walk", ConditionMode::IfNot}});
//   c->AddTransition(AnimatorController::kAnyState, "Jump", {{"Jump"}});
//
// Each frame, after the updates: any-state transitions are checked first, then those leaving the
// current state, in the order they were added; the first whose conditions all hold is taken and
// consumes the triggers it tested. A trigger stays set until a transition consumes it or ResetTrigger.
// A clip that does not loop returns to its state's `next` (the default state when empty).
// The animator owns the local pose of the parts its clips move: entering a state puts the parts the
// previous state moved back to their rest pose, captured when the controller was bound.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine::render {

enum class AnimatorParameterType { Trigger, Bool, Float };

enum class ClipKind { None, IdleBob, Walk, Roll, Jump, Spin, Shake };

// A procedural clip. Parts are names (or '/'-paths) of objects under the animator's object, searched
// depth first; an empty name is the animator's own object.
struct AnimatorClip {
    ClipKind kind = ClipKind::None;
    float duration = 1;  // one cycle when looping, the whole clip otherwise
    bool loop = true;
    // Bob and jump: metres up. Walk: leg swing, degrees. Roll and spin: turns. Shake: degrees.
    float amplitude = 0;
    float bob = 0;  // walk: how far the body rises per step, metres
    std::vector<std::string> parts;

    // Rises and falls by `height` once per `period`.
    static AnimatorClip IdleBob(float period = 1.6f, float height = 0.04f, std::string part = "");
    // Legs swing about their X axis, diagonal pairs together (parts 0 and 3 against 1 and 2); the
    // animator's object bobs twice per cycle.
    static AnimatorClip Walk(float period = 0.6f, float swingDegrees = 30, float bob = 0.03f,
                             std::vector<std::string> legs = {"leg_fl", "leg_fr", "leg_bl", "leg_br"});
    // A whole turn about X (forward roll), once.
    static AnimatorClip Roll(float duration = 0.8f, std::string part = "");
    // Up `height` and down on a parabola, once.
    static AnimatorClip Jump(float duration = 0.6f, float height = 1, std::string part = "");
    // A whole turn about Y, eased, once.
    static AnimatorClip Spin(float duration = 0.6f, std::string part = "");
    // A fading wobble about Z of `degrees`, once.
    static AnimatorClip Shake(float duration = 0.5f, float degrees = 15, std::string part = "");
};

struct AnimatorState {
    std::string name;
    AnimatorClip clip;
    std::string next;  // where a clip that does not loop goes when done; empty: the default state
    float speed = 1;
};

enum class ConditionMode { If, IfNot, Greater, Less };

// If: a trigger is set or a bool is true. IfNot: a bool is false. Greater, Less: a float against
// `threshold`.
struct AnimatorCondition {
    std::string parameter;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

class AnimatorController {
public:
    static constexpr std::string_view kAnyState = "Any State";

    explicit AnimatorController(std::string name = "Controller");
    const std::string& name() const { return _name; }

    // Refused with an error on a repeated name.
    bool AddParameter(std::string name, AnimatorParameterType type, float defaultValue = 0);
    // The first state added is the default one. Refused with an error on a repeated name.
    bool AddState(AnimatorState state);
    bool SetDefaultState(std::string_view name);
    // `from` may be kAnyState. Refused with an error naming what is unknown or mistyped.
    bool AddTransition(std::string_view from, std::string_view to, std::vector<AnimatorCondition> conditions);

    struct Parameter {
        std::string name;
        AnimatorParameterType type;
        float defaultValue;
    };
    struct Condition {
        int parameter;
        ConditionMode mode;
        float threshold;
    };
    struct Transition {
        int from;  // -1: any state
        int to;
        std::vector<Condition> conditions;
    };
    const std::vector<Parameter>& parameters() const { return _parameters; }
    const std::vector<AnimatorState>& states() const { return _states; }
    const std::vector<Transition>& transitions() const { return _transitions; }
    int defaultState() const { return _defaultState; }
    int FindState(std::string_view name) const;
    int FindParameter(std::string_view name) const;

private:
    std::string _name;
    std::vector<Parameter> _parameters;
    std::vector<AnimatorState> _states;
    std::vector<Transition> _transitions;
    int _defaultState = -1;
};

class Renderer;

class Animator final : public Component {
public:
    float speed() const { return _speed; }
    void SetSpeed(float speed);
    // Poses only the frames that are drawn: the state machine and the clock still run every frame,
    // but the parts are moved when the renderer draws (or ApplyPendingPose is called). For models
    // whose pose nothing but the picture reads; a headless run then pays nothing for them.
    bool poseWhenDrawn = false;

    // Binds the machine to this object's parts and enters its default state: at once when the
    // animator has seen a frame, otherwise at its first frame (when a template's hierarchy is whole).
    // Parts a clip names but the model lacks are reported once, by name.
    void SetController(std::shared_ptr<AnimatorController> controller);
    const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return _controller; }

    // Unknown names, or a name of another type, are reported as warnings and change nothing.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    bool IsTriggerSet(std::string_view name) const;

    // Enters a state now, from its start.
    void Play(std::string_view state);
    const std::string& currentStateName() const;
    bool IsInState(std::string_view state) const { return currentStateName() == state; }
    float stateTime() const;       // seconds in the current state
    float normalizedTime() const;  // cycles (or fraction of a one-shot) played
    // Moves the parts to the pose of the present state time, if it has not been applied yet.
    void ApplyPendingPose();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnFirstFrame() override;
    void OnAfterUpdate() override;

private:
    friend class Renderer;
    struct Part {
        Ref<GameObject> object;
        glm::vec3 restPosition;
        glm::quat restRotation;
    };
    int Parameter(std::string_view name, AnimatorParameterType type, const char* action) const;
    void Bind();
    void Enter(int state);
    void Apply();
    void RestoreParts(int state);
    void Wake();
    bool Holds(const AnimatorController::Condition& c) const;
    // With a pose pending (else 0), the most it lifts a part above its rest place: the pose puts each
    // part there, or only turns it. The renderer culls a model by this without posing it. Entering a
    // state poses at once, so a pending pose is always the present state's.
    float PendingLift() const;
    bool PosePending() const { return _posePending || _asleep; }

    std::shared_ptr<AnimatorController> _controller;
    std::vector<float> _values;                 // per parameter; triggers and bools are 0 or 1
    std::vector<Part> _parts;                   // every part any state moves
    std::vector<std::vector<int>> _stateParts;  // per state, indices into _parts (-1: missing)
    int _state = -1;
    float _stateTime = 0;
    // No transition fired with the present parameters and state (out of this many transitions).
    bool _settled = false;
    size_t _settledTransitions = 0;
    bool _bound = false;
    bool _started = false;
    bool _posePending = false;
    // A looping state with no transition to test needs no frame of its own: the animator sleeps and
    // reads its clock from the world's (state time = _stateTime + speeds × world time since _sleptAt).
    bool _asleep = false;
    double _sleptAt = 0;
    float _speed = 1;
    Renderer* _renderer = nullptr;
    int _registryIndex = -1;
};

}  // namespace engine::render
