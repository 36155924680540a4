/*
 * Runs a small state machine that moves named parts of an object by formula. An AnimatorController
 * holds states, parameters and transitions, linked by index; an Animator keeps its own parameter
 * values, state clock and the parts' rest poses. Bind resolves part names and enters the default
 * state; OnAfterUpdate then tests transitions, advances the clock and poses at once or leaves that
 * to ApplyPendingPose. In a settled loop posed when drawn, the animator sleeps with its frame
 * hooks off and derives its clock from world time. States and parameters must be complete before
 * SetController, because the per-animator lists are sized from them.
 */
#include "engine/render/animator.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/renderer.h"

namespace engine::render {
namespace {

constexpr float kTau = 2 * glm::pi<float>();

const char* TypeName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Trigger: return "trigger";
        case AnimatorParameterType::Bool: return "bool";
        case AnimatorParameterType::Float: return "float";
    }
    return "?";
}

float SmoothStep(float u) { return u * u * (3 - 2 * u); }

// Depth first by name, or by path when the name holds a '/'.
Transform* FindPart(Transform& root, std::string_view name) {
    // An empty name means the root itself. The search tries a child's whole subtree before the
    // next sibling, so a deep match there wins over a shallower one further on.
    if (name.empty()) return &root;
    if (name.find('/') != std::string_view::npos) return root.Find(name);
    for (int i = 0; i < root.childCount(); ++i) {
        Transform* child = root.GetChild(i);
        if (child->gameObject().name() == name) return child;
        if (Transform* deeper = FindPart(*child, name)) return deeper;
    }
    return nullptr;
}

// The order of the names is the slot order that Apply poses by. For Walk the legs come first and
// the empty name, the animator's own object, comes last. The other moving kinds fall back to that
// object when no part is given.
std::vector<std::string> PartsOf(const AnimatorClip& clip) {
    if (clip.kind == ClipKind::None) return {};
    if (clip.kind == ClipKind::Walk) {
        std::vector<std::string> parts = clip.parts;
        parts.push_back("");  // the body bob
        return parts;
    }
    return clip.parts.empty() ? std::vector<std::string>{""} : clip.parts;
}

}  // namespace

// ---------------------------------------------------------------- clips

AnimatorClip AnimatorClip::IdleBob(float period, float height, std::string part) {
    // The third value says whether the clip loops. The fourth is the amplitude, and its unit
    // depends on the kind: a height for IdleBob and Jump, degrees for Walk and Shake, full turns
    // for Roll and Spin.
    return {ClipKind::IdleBob, period, true, height, 0, {std::move(part)}};
}
AnimatorClip AnimatorClip::Walk(float period, float swingDegrees, float bob, std::vector<std::string> legs) {
    return {ClipKind::Walk, period, true, swingDegrees, bob, std::move(legs)};
}
AnimatorClip AnimatorClip::Roll(float duration, std::string part) {
    return {ClipKind::Roll, duration, false, 1, 0, {std::move(part)}};
}
AnimatorClip AnimatorClip::Jump(float duration, float height, std::string part) {
    return {ClipKind::Jump, duration, false, height, 0, {std::move(part)}};
}
AnimatorClip AnimatorClip::Spin(float duration, std::string part) {
    return {ClipKind::Spin, duration, false, 1, 0, {std::move(part)}};
}
AnimatorClip AnimatorClip::Shake(float duration, float degrees, std::string part) {
    return {ClipKind::Shake, duration, false, degrees, 0, {std::move(part)}};
}

// ---------------------------------------------------------------- controller

AnimatorController::AnimatorController(std::string name) : _name(std::move(name)) {}

int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < _states.size(); ++i)
        if (_states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < _parameters.size(); ++i)
        if (_parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

bool AnimatorController::AddParameter(std::string name, AnimatorParameterType type, float defaultValue) {
    if (FindParameter(name) >= 0) {
        log::Error("AnimatorController '{}': parameter '{}' is already declared", _name, name);
        return false;
    }
    if (type == AnimatorParameterType::Trigger) defaultValue = 0;
    if (type == AnimatorParameterType::Bool) defaultValue = defaultValue != 0 ? 1.0f : 0.0f;
    _parameters.push_back({std::move(name), type, defaultValue});
    return true;
}

bool AnimatorController::AddState(AnimatorState state) {
    if (state.name.empty() || state.name == kAnyState || FindState(state.name) >= 0) {
        log::Error("AnimatorController '{}': state name '{}' is empty, reserved or already used", _name, state.name);
        return false;
    }
    // The negated test refuses NaN too. Apply and normalizedTime divide by the duration, so it
    // must not be zero.
    if (!(state.clip.duration > 0)) {
        log::Error("AnimatorController '{}': state '{}' needs a clip duration above 0, got {}", _name, state.name,
                   state.clip.duration);
        return false;
    }
    _states.push_back(std::move(state));
    if (_defaultState < 0) _defaultState = 0;
    return true;
}

bool AnimatorController::SetDefaultState(std::string_view name) {
    const int s = FindState(name);
    if (s < 0) {
        log::Error("AnimatorController '{}': no state '{}' to make the default", _name, name);
        return false;
    }
    _defaultState = s;
    return true;
}

bool AnimatorController::AddTransition(std::string_view from, std::string_view to,
                                       std::vector<AnimatorCondition> conditions) {
    const int f = from == kAnyState ? -1 : FindState(from);
    const int t = FindState(to);
    if ((f < 0 && from != kAnyState) || t < 0) {
        log::Error("AnimatorController '{}': transition {} -> {} names an unknown state", _name, from, to);
        return false;
    }
    // Built on the side and added at the end, so a bad condition leaves the controller unchanged.
    // With no conditions at all, a transition to another state passes the first test made in its
    // source state.
    Transition tr{f, t, {}};
    for (const AnimatorCondition& c : conditions) {
        const int p = FindParameter(c.parameter);
        if (p < 0) {
            log::Error("AnimatorController '{}': transition {} -> {} tests unknown parameter '{}'", _name, from, to,
                       c.parameter);
            return false;
        }
        const AnimatorParameterType type = _parameters[static_cast<size_t>(p)].type;
        const bool fits =
            type == AnimatorParameterType::Float ? (c.mode == ConditionMode::Greater || c.mode == ConditionMode::Less)
            : type == AnimatorParameterType::Trigger ? c.mode == ConditionMode::If
                                                     : (c.mode == ConditionMode::If || c.mode == ConditionMode::IfNot);
        if (!fits) {
            log::Error("AnimatorController '{}': transition {} -> {} tests {} '{}' in a way that does not fit its type",
                       _name, from, to, TypeName(type), c.parameter);
            return false;
        }
        tr.conditions.push_back({p, c.mode, c.threshold});
    }
    _transitions.push_back(std::move(tr));
    return true;
}

// ---------------------------------------------------------------- animator

void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
    // Comes first because waking reads the old controller's state speed to bring the clock up to
    // date.
    Wake();
    // The old parts return to rest while _stateParts still describes them; otherwise Bind could
    // record a half-played pose as the new rest pose.
    if (_bound && _state >= 0) RestoreParts(_state);
    _controller = std::move(controller);
    _bound = false;
    _state = -1;
    _settled = false;
    _values.clear();
    if (_controller) {
        for (const auto& p : _controller->parameters()) _values.push_back(p.defaultValue);
    }
    // Parts are looked up once the hierarchy is whole; a template adds children after components.
    if (_started) Bind();
}

void Animator::OnEnable() { Renderer::Of(world()).Register(this); }

void Animator::OnDisable() {
    // The clock stops with the animator: awake, its frames are what advance it.
    Wake();
    if (_renderer) _renderer->Unregister(this);
}

void Animator::ApplyPendingPose() {
    if (_asleep) {
        // Every drawn frame of a sleeping animator is a new pose.
        _stateTime = stateTime();
        // Moves along with _stateTime, or the same stretch of sleep would be counted again on the
        // next call.
        _sleptAt = time().time();
        Apply();
        return;
    }
    if (!_posePending) return;
    _posePending = false;
    Apply();
}

// Awake, the stored clock is current. Asleep, the world time since _sleptAt is added, scaled by
// both speeds: 0.5 s stored, 2 s asleep, speed 1 and state speed 1.5 give 3.5 s.
float Animator::stateTime() const {
    if (!_asleep || !_controller || _state < 0) return _stateTime;
    const float stateSpeed = _controller->states()[static_cast<size_t>(_state)].speed;
    return _stateTime + static_cast<float>(time().time() - _sleptAt) * _speed * stateSpeed;
}

// Does not wake a sleeper: speed takes no part in transitions and a loop has no end to reach, so
// rebasing the clock is enough.
void Animator::SetSpeed(float speed) {
    // The time slept so far ran at the old speed.
    _stateTime = stateTime();
    _sleptAt = time().time();
    _speed = speed;
}

void Animator::Wake() {
    if (!_asleep) return;
    // Has to run before _asleep is cleared, since stateTime adds the slept time only while the
    // flag is set.
    _stateTime = stateTime();
    _asleep = false;
    SetFrameHooksAwake(true);
}

void Animator::OnFirstFrame() {
    _started = true;
    if (_controller && !_bound) Bind();
}

void Animator::Bind() {
    // A model the renderer culls by these parts' rest poses is made again.
    if (_renderer) _renderer->Rebound(this);
    _bound = true;
    _parts.clear();
    _stateParts.clear();
    if (!_controller) return;
    // names runs parallel to _parts, so one index serves both. A name shared by several states
    // gets one entry, and its rest pose is read once, before this bind poses anything.
    std::vector<std::string> names;
    for (const AnimatorState& s : _controller->states()) {
        std::vector<int>& indices = _stateParts.emplace_back();
        for (const std::string& name : PartsOf(s.clip)) {
            auto known = std::find(names.begin(), names.end(), name);
            if (known != names.end()) {
                indices.push_back(_parts[static_cast<size_t>(known - names.begin())].object
                                      ? static_cast<int>(known - names.begin())
                                      : -1);
                continue;
            }
            Transform* t = FindPart(transform(), name);
            if (!t)
                log::Warning("Animator on '{}': no part '{}' for state '{}' of '{}'", gameObject().name(), name, s.name,
                             _controller->name());
            names.push_back(name);
            _parts.push_back({t ? Ref<GameObject>(&t->gameObject()) : Ref<GameObject>(),
                              t ? t->localPosition() : glm::vec3(0), t ? t->localRotation() : glm::quat(1, 0, 0, 0)});
            // A missing part keeps its slot as -1 instead of being dropped: Walk picks each leg's
            // swing by slot number, and a gap would shift the legs after it.
            indices.push_back(t ? static_cast<int>(_parts.size() - 1) : -1);
        }
    }
    Enter(_controller->defaultState());
}

// Shared check of the parameter methods: gives the index, or -1 after a warning in which action
// names the caller. On -1 a setter changes nothing and a getter returns false or 0.
int Animator::Parameter(std::string_view name, AnimatorParameterType type, const char* action) const {
    const int p = _controller ? _controller->FindParameter(name) : -1;
    if (p < 0) {
        log::Warning("Animator on '{}': {} '{}': no such parameter", gameObject().name(), action, name);
        return -1;
    }
    const AnimatorParameterType actual = _controller->parameters()[static_cast<size_t>(p)].type;
    if (actual != type) {
        log::Warning("Animator on '{}': {} '{}': it is a {}, not a {}", gameObject().name(), action, name,
                     TypeName(actual), TypeName(type));
        return -1;
    }
    return p;
}

// The trigger stays set across updates until a transition that tests it fires, ResetTrigger clears
// it or a controller is set. Clearing _settled makes the next update test transitions, and Wake is
// needed because a sleeping animator has its frame hooks off.
void Animator::SetTrigger(std::string_view name) {
    if (int p = Parameter(name, AnimatorParameterType::Trigger, "SetTrigger"); p >= 0) {
        _values[static_cast<size_t>(p)] = 1;
        _settled = false;
        Wake();
    }
}
void Animator::ResetTrigger(std::string_view name) {
    if (int p = Parameter(name, AnimatorParameterType::Trigger, "ResetTrigger"); p >= 0) {
        _values[static_cast<size_t>(p)] = 0;
        _settled = false;
        Wake();
    }
}
bool Animator::IsTriggerSet(std::string_view name) const {
    const int p = Parameter(name, AnimatorParameterType::Trigger, "IsTriggerSet");
    return p >= 0 && _values[static_cast<size_t>(p)] != 0;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (int p = Parameter(name, AnimatorParameterType::Bool, "SetBool"); p >= 0) {
        _values[static_cast<size_t>(p)] = value ? 1.0f : 0.0f;
        _settled = false;
        Wake();
    }
}
bool Animator::GetBool(std::string_view name) const {
    const int p = Parameter(name, AnimatorParameterType::Bool, "GetBool");
    return p >= 0 && _values[static_cast<size_t>(p)] != 0;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (int p = Parameter(name, AnimatorParameterType::Float, "SetFloat"); p >= 0) {
        _values[static_cast<size_t>(p)] = value;
        _settled = false;
        Wake();
    }
}
float Animator::GetFloat(std::string_view name) const {
    const int p = Parameter(name, AnimatorParameterType::Float, "GetFloat");
    return p >= 0 ? _values[static_cast<size_t>(p)] : 0.0f;
}

void Animator::Play(std::string_view state) {
    const int s = _controller ? _controller->FindState(state) : -1;
    if (s < 0) {
        log::Warning("Animator on '{}': Play '{}': no such state", gameObject().name(), state);
        return;
    }
    // Playing before the first frame binds early, so the hierarchy has to be whole by then.
    // OnFirstFrame later finds the animator bound and leaves the played state running.
    if (!_bound) Bind();
    Enter(s);
}

const std::string& Animator::currentStateName() const {
    static const std::string none;
    if (!_controller) return none;
    // Before binding, the animator is about to enter the default state.
    const int s = _state >= 0 ? _state : _controller->defaultState();
    return s >= 0 ? _controller->states()[static_cast<size_t>(s)].name : none;
}

// Keeps counting through the loops: 3 s into a 2 s loop gives 1.5.
float Animator::normalizedTime() const {
    if (!_controller || _state < 0) return 0;
    return stateTime() / _controller->states()[static_cast<size_t>(_state)].clip.duration;
}

void Animator::RestoreParts(int state) {
    if (state < 0 || state >= static_cast<int>(_stateParts.size())) return;
    for (int i : _stateParts[static_cast<size_t>(state)]) {
        if (i < 0) continue;
        const Part& part = _parts[static_cast<size_t>(i)];
        if (GameObject* o = part.object.get())
            o->transform().SetLocalPositionAndRotation(part.restPosition, part.restRotation);
    }
}

void Animator::Enter(int state) {
    // Waking and restoring both need the old _state: the first for its speed, the second for its
    // parts, which the new clip may not move.
    Wake();
    if (_state >= 0) RestoreParts(_state);
    _state = state;
    _stateTime = 0;
    _settled = false;
    _posePending = false;
    Apply();
}

// The comparisons are strict: at exactly the threshold neither Greater nor Less holds.
bool Animator::Holds(const AnimatorController::Condition& c) const {
    const float v = _values[static_cast<size_t>(c.parameter)];
    switch (c.mode) {
        case ConditionMode::If: return v != 0;
        case ConditionMode::IfNot: return v == 0;
        case ConditionMode::Greater: return v > c.threshold;
        case ConditionMode::Less: return v < c.threshold;
    }
    return false;
}

void Animator::OnAfterUpdate() {
    if (!_controller || _state < 0) return;
    const auto& transitions = _controller->transitions();
    const auto& params = _controller->parameters();
    // Transitions hang on the parameters and the state alone: once none fires, none will until one
    // of them changes, so a herd of idle animators does not test them every frame.
    const bool test = !_settled || _settledTransitions != transitions.size();
    // Set before the tests because Enter clears it again when a transition fires, which brings
    // another round of tests on the next update.
    _settled = true;
    _settledTransitions = transitions.size();
    // Any-state transitions first, then the current state's, in the order they were added.
    for (int pass = test ? 0 : 2; pass < 2; ++pass)
        for (const auto& t : transitions) {
            if (pass == 0 ? t.from != -1 : t.from != _state) continue;
            bool usesTrigger = false, all = true;
            for (const auto& c : t.conditions) {
                all = all && Holds(c);
                usesTrigger =
                    usesTrigger || params[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Trigger;
            }
            // A bool or float condition that keeps holding must not restart the state it led to.
            if (!all || (t.to == _state && !usesTrigger)) continue;
            // Used up before Enter, or the same trigger could fire again on the next update.
            // Triggers that this transition does not test stay set.
            for (const auto& c : t.conditions)
                if (params[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
                    _values[static_cast<size_t>(c.parameter)] = 0;
            Enter(t.to);
            // Ends the outer loop as well, so at most one transition fires per update.
            pass = 2;
            break;
        }

    const AnimatorState& s = _controller->states()[static_cast<size_t>(_state)];
    _stateTime += time().deltaTime() * _speed * s.speed;
    // The overshoot is dropped: at 0.48 s of a 0.5 s clip, a 0.04 s step enters the next state at
    // time 0. An empty or unknown next leads to the default state.
    if (!s.clip.loop && _stateTime >= s.clip.duration) {
        const int next = s.next.empty() ? _controller->defaultState() : _controller->FindState(s.next);
        Enter(next >= 0 ? next : _controller->defaultState());
        return;
    }
    if (poseWhenDrawn) {
        _posePending = true;
        // A clip that does not loop must stay awake to reach its end, and an unsettled animator
        // still has transitions to test. Once asleep, stateTime supplies the clock and the
        // parameter setters wake it.
        if (_settled && s.clip.loop) {
            _asleep = true;
            _sleptAt = time().time();
            SetFrameHooksAwake(false);
        }
        return;
    }
    Apply();
}

// The most that a pose not yet applied can lift a part, at any moment of the clip: the bob and
// jump curves both peak at the amplitude.
float Animator::PendingLift() const {
    if (!_controller || _state < 0 || !(_posePending || _asleep)) return 0;
    const AnimatorClip& clip = _controller->states()[static_cast<size_t>(_state)].clip;
    switch (clip.kind) {
        case ClipKind::IdleBob:
        case ClipKind::Jump: return std::abs(clip.amplitude);
        case ClipKind::Walk: return std::abs(clip.bob);
        default: return 0;  // turns only
    }
}

void Animator::Apply() {
    if (_state < 0) return;
    const AnimatorClip& clip = _controller->states()[static_cast<size_t>(_state)].clip;
    const std::vector<int>& parts = _stateParts[static_cast<size_t>(_state)];
    // A cycle's fraction as the part past the whole cycles: exact, as fmod by 1 is, at a fraction of its cost.
    const float cycles = _stateTime / clip.duration;
    // 5 s into a 2 s loop is 2.5 cycles, so u is 0.5. A clip that does not loop stops at 1.
    const float u = clip.loop ? cycles - std::trunc(cycles) : std::min(cycles, 1.0f);
    const float phase = kTau * u;
    // Each pose starts from the rest pose, not from the last frame, so no error builds up. The
    // turn is multiplied on the right and so acts in the part's own rest axes. Slots without a
    // part are skipped.
    auto pose = [&](size_t slot, const glm::vec3& offset, const glm::quat& turn) {
        if (slot >= parts.size() || parts[slot] < 0) return;
        const Part& p = _parts[static_cast<size_t>(parts[slot])];
        if (GameObject* o = p.object.get())
            o->transform().SetLocalPositionAndRotation(p.restPosition + offset, p.restRotation * turn);
    };
    const glm::quat none(1, 0, 0, 0);
    switch (clip.kind) {
        case ClipKind::None: break;
        case ClipKind::IdleBob: pose(0, {0, clip.amplitude * (0.5f - 0.5f * std::cos(phase)), 0}, none); break;
        case ClipKind::Walk: {
            const float swing = glm::radians(clip.amplitude) * std::sin(phase);
            // The last slot is the body and stays out of the leg loop. For legs 0 to 3 the low bit
            // of i ^ (i >> 1) is 0, 1, 1, 0, which gives the signs +, -, -, +.
            for (size_t i = 0; i + 1 < parts.size(); ++i) {
                // Diagonal pairs step together: 0 with 3, 1 with 2.
                const float sign = ((i ^ (i >> 1)) & 1) ? -1.0f : 1.0f;
                pose(i, glm::vec3(0), glm::angleAxis(sign * swing, glm::vec3(1, 0, 0)));
            }
            pose(parts.size() - 1, {0, clip.bob * std::abs(std::sin(phase)), 0}, none);
            break;
        }
        case ClipKind::Roll:
            // An amplitude of 1 ends on a full turn, the same orientation as at rest. The easing
            // starts slowly: at u = 0.25 SmoothStep gives 0.15625, a turn of 56.25 degrees.
            pose(0, glm::vec3(0), glm::angleAxis(kTau * clip.amplitude * SmoothStep(u), glm::vec3(1, 0, 0)));
            break;
        // A parabola that is 0 at both ends and reaches the amplitude at u = 0.5; at 0.25 it
        // stands at three quarters.
        case ClipKind::Jump: pose(0, {0, 4 * clip.amplitude * u * (1 - u), 0}, none); break;
        case ClipKind::Spin:
            pose(0, glm::vec3(0), glm::angleAxis(kTau * clip.amplitude * SmoothStep(u), glm::vec3(0, 1, 0)));
            break;
        case ClipKind::Shake:
            // Four swings that fade linearly to nothing: with an amplitude of 10 degrees, the turn
            // at u = 1/16 is about 9.4.
            pose(0, glm::vec3(0),
                 glm::angleAxis(glm::radians(clip.amplitude) * std::sin(4 * phase) * (1 - u), glm::vec3(0, 0, 1)));
            break;
    }
}

}  // namespace engine::render
