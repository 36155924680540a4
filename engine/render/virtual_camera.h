#pragma once
// Virtual cameras and the brain that turns them into the one render camera's pose and lens.
//
// Each VirtualCamera proposes a pose: it follows a target at an offset with damping, optionally
// looks at a target, and may shake with a Perlin noise channel. The CameraBrain (on the render
// camera's object) shows the live virtual camera of highest priority; a tie goes to the one whose
// priority was raised most recently. When the live camera changes it blends from the current view
// to the new one with an ease in-out over `defaultBlend` seconds; a blend of 0 cuts.
// Cameras move after everything else in the frame (OnAfterUpdate), so they see final positions.
#include <cstdint>

#include "engine/core/component.h"

namespace engine::render {

class Camera;

// A constant-amplitude shake: position and rotation offsets from Perlin noise.
struct NoiseChannel {
    float amplitudeGain = 0;  // 0: still
    float frequencyGain = 1;
    float positionAmplitude = 0.25f;  // world units at gain 1
    float rotationAmplitude = 1.0f;   // degrees at gain 1
    float frequency = 1.2f;           // noise cycles per second at gain 1
};

class VirtualCamera final : public Component {
public:
    float fieldOfView = 60;  // lens, degrees

    // Follow: the camera sits at target + followOffset (in world axes) and catches up with damping
    // (seconds to close most of the gap; 0 snaps).
    glm::vec3 followOffset{0, 8, -10};
    float followDamping = 0.3f;
    // Look at: keeps the target in the middle of the view; without one, the camera's own rotation.
    glm::vec3 lookAtOffset{0, 1, 0};

    NoiseChannel noise;

    int priority() const { return _priority; }
    // Raising (or re-setting) a priority counts as the latest change for ties.
    void SetPriority(int priority);
    uint64_t prioritySerial() const { return _prioritySerial; }

    GameObject* follow() const { return _follow.get(); }
    void SetFollow(GameObject* target);
    GameObject* lookAt() const { return _lookAt.get(); }
    void SetLookAt(GameObject* target);

    // Where this camera wants the view now (after damping and noise).
    glm::vec3 viewPosition() const { return _viewPosition + _shakePosition; }
    glm::quat viewRotation() const { return _shakeRotation * _viewRotation; }

    // Moves the damped pose to its target at once (a cut, a warp of the followed object).
    void SnapToTarget();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnAfterUpdate() override;

private:
    friend class CameraBrain;
    void Advance(float dt, double time);

    int _priority = 10;
    uint64_t _prioritySerial = 0;
    Ref<GameObject> _follow;
    Ref<GameObject> _lookAt;
    glm::vec3 _viewPosition{0};
    glm::quat _viewRotation{1, 0, 0, 0};
    glm::vec3 _shakePosition{0};
    glm::quat _shakeRotation{1, 0, 0, 0};
    bool _placed = false;
    float _noiseTime = 0;
    uint64_t _lastFrame = 0;
    // The damping's share of the gap closed in a frame, for the frame time and damping it was worked out for.
    float _share = 0;
    float _shareDt = -1;
    float _shareDamping = -1;
    // What the look rotation was last built from.
    glm::vec3 _lookTarget{0};
    glm::vec3 _lookFrom{0};
    bool _lookKnown = false;
    // The pose last written to the transform, and the transform's version just after.
    glm::vec3 _writtenPosition{0};
    glm::quat _writtenRotation{1, 0, 0, 0};
    uint64_t _writtenVersion = 0;
    // The parent's world rotation then, and the local rotation it gave.
    glm::quat _writtenParentRotation{1, 0, 0, 0};
    glm::quat _writtenLocalRotation{1, 0, 0, 0};
};

class CameraBrain final : public Component {
public:
    float defaultBlend = 1.0f;  // seconds; 0 cuts

    VirtualCamera* liveCamera() const { return _live.get(); }
    bool isBlending() const { return _blendDuration > 0 && _blendTime < _blendDuration; }
    // 0 at the start of a blend, 1 when it is done (also when nothing blends).
    float blendProgress() const;

    // The live camera of highest priority now, by the rules above (no blending involved).
    static VirtualCamera* HighestPriority(World& world);

    int ExecutionOrder() const override { return 1000; }  // after every virtual camera has moved

protected:
    void OnCreate() override;
    void OnAfterUpdate() override;

private:
    void Apply(const glm::vec3& position, const glm::quat& rotation, float fov);

    Camera* _camera = nullptr;
    Ref<VirtualCamera> _live;
    glm::vec3 _fromPosition{0};
    glm::quat _fromRotation{1, 0, 0, 0};
    float _fromFov = 60;
    float _blendTime = 0;
    float _blendDuration = 0;
};

}  // namespace engine::render
