#include "engine/render/virtual_camera.h"

#define STB_PERLIN_IMPLEMENTATION
#include <stb_perlin.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/camera.h"

namespace engine::render {
namespace {

// Every priority change gets a serial so ties are settled by recency, across all cameras.
uint64_t g_prioritySerial = 0;

// The list of virtual cameras a world has, so the brain does not search the scene each frame.
struct VirtualCameras {
    std::vector<VirtualCamera*> all;
};

VirtualCameras& CamerasOf(World& world) {
    if (auto* list = world.Get<VirtualCameras>()) return *list;
    return world.Emplace<VirtualCameras>();
}

float EaseInOut(float t) { return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2; }

glm::quat LookRotation(const glm::vec3& from, const glm::vec3& to, const glm::quat& fallback) {
    const glm::vec3 d = to - from;
    if (glm::dot(d, d) < 1e-8f) return fallback;
    glm::vec3 up(0, 1, 0);
    const glm::vec3 n = glm::normalize(d);
    if (std::abs(glm::dot(n, up)) > 0.999f) up = glm::vec3(0, 0, 1);
    return glm::quatLookAtLH(n, up);
}

}  // namespace

void VirtualCamera::SetPriority(int priority) {
    _priority = priority;
    _prioritySerial = ++g_prioritySerial;
}

void VirtualCamera::SetFollow(GameObject* target) { _follow = target; }
void VirtualCamera::SetLookAt(GameObject* target) { _lookAt = target; }

void VirtualCamera::OnEnable() {
    auto& list = CamerasOf(world()).all;
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    if (_prioritySerial == 0) _prioritySerial = ++g_prioritySerial;
    _placed = false;
}

void VirtualCamera::OnDisable() {
    auto& list = CamerasOf(world()).all;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void VirtualCamera::SnapToTarget() {
    _placed = false;
    Advance(0, 0);
}

void VirtualCamera::OnAfterUpdate() {
    if (_lastFrame == time().frameCount()) return;
    Advance(time().deltaTime(), time().time());
}

void VirtualCamera::Advance(float dt, double now) {
    _lastFrame = time().frameCount();
    glm::vec3 wanted = transform().position();
    if (GameObject* f = _follow.get()) wanted = f->transform().position() + followOffset;
    if (!_placed || followDamping <= 0) {
        _viewPosition = wanted;
        _placed = true;
    } else {
        // Exponential catch-up: framerate independent, closes ~95% of the gap in `followDamping` s.
        // A fixed frame time and the same damping give the same share every frame.
        if (dt != _shareDt || followDamping != _shareDamping) {
            _share = 1.0f - std::exp(-3.0f * dt / followDamping);
            _shareDt = dt;
            _shareDamping = followDamping;
        }
        _viewPosition += (wanted - _viewPosition) * _share;
    }
    if (GameObject* l = _lookAt.get()) {
        // The same eye and target give the same rotation: a settled camera need not build it again.
        const glm::vec3 target = l->transform().position() + lookAtOffset;
        if (!_lookKnown || target != _lookTarget || _viewPosition != _lookFrom) {
            _viewRotation = LookRotation(_viewPosition, target, _viewRotation);
            _lookTarget = target;
            _lookFrom = _viewPosition;
            _lookKnown = true;
        }
    } else {
        _viewRotation = transform().rotation();
    }
    // Keep the object where its view is, so gizmos and children follow. A pose already written, on
    // a transform nothing has moved since (the reads above leave its parents' matrices built, so a
    // parent's move would have raised its version), would be written again to the bit: a camera
    // standing by costs its reads only.
    Transform& t = transform();
    if (t.worldVersion() != _writtenVersion || _viewPosition != _writtenPosition || _viewRotation != _writtenRotation) {
        t.SetPosition(_viewPosition);
        // A rig that only carries its cameras along leaves their local rotations as they are: the one
        // SetRotation would work out from the same view and the same parent is the one there.
        const Transform* parent = t.parent();
        const glm::quat parentRotation = parent ? parent->rotation() : glm::quat(1, 0, 0, 0);
        if (_viewRotation != _writtenRotation || parentRotation != _writtenParentRotation ||
            t.localRotation() != _writtenLocalRotation) {
            t.SetLocalRotation(parent ? glm::inverse(parentRotation) * _viewRotation : _viewRotation);
            _writtenParentRotation = parentRotation;
            _writtenLocalRotation = t.localRotation();
        }
        _writtenPosition = _viewPosition;
        _writtenRotation = _viewRotation;
        _writtenVersion = t.worldVersion();
    }

    if (noise.amplitudeGain > 0) {
        _noiseTime += dt * noise.frequency * noise.frequencyGain;
        const float t = _noiseTime;
        const float g = noise.amplitudeGain;
        const glm::vec3 p(stb_perlin_noise3(t, 0.1f, 0.7f, 0, 0, 0), stb_perlin_noise3(0.3f, t, 1.9f, 0, 0, 0),
                          stb_perlin_noise3(2.1f, 0.5f, t, 0, 0, 0));
        _shakePosition = p * (noise.positionAmplitude * g);
        const float roll = stb_perlin_noise3(t, 3.3f, 0.2f, 0, 0, 0) * noise.rotationAmplitude * g;
        const float pitch = stb_perlin_noise3(4.7f, t, 0.9f, 0, 0, 0) * noise.rotationAmplitude * g;
        _shakeRotation = glm::quat(glm::radians(glm::vec3(pitch, 0, roll)));
    } else {
        _shakePosition = glm::vec3(0);
        _shakeRotation = glm::quat(1, 0, 0, 0);
    }
    (void)now;
}

VirtualCamera* CameraBrain::HighestPriority(World& world) {
    VirtualCamera* best = nullptr;
    // Only enabled cameras are listed: disabling or destroying one takes it off.
    for (VirtualCamera* c : CamerasOf(world).all) {
        if (!best || c->priority() > best->priority() ||
            (c->priority() == best->priority() && c->prioritySerial() > best->prioritySerial()))
            best = c;
    }
    return best;
}

float CameraBrain::blendProgress() const {
    if (_blendDuration <= 0) return 1;
    return std::clamp(_blendTime / _blendDuration, 0.0f, 1.0f);
}

void CameraBrain::OnCreate() { _camera = gameObject().GetComponent<Camera>(); }

void CameraBrain::Apply(const glm::vec3& position, const glm::quat& rotation, float fov) {
    transform().SetPosition(position);
    transform().SetRotation(rotation);
    if (!_camera) _camera = gameObject().GetComponent<Camera>();
    if (_camera) _camera->fieldOfView = fov;
}

void CameraBrain::OnAfterUpdate() {
    VirtualCamera* next = HighestPriority(world());
    if (!next) return;
    // The brain runs after the virtual cameras, but one that was just enabled may not have moved yet.
    if (next->_lastFrame != time().frameCount()) next->Advance(time().deltaTime(), time().time());
    if (next != _live.get()) {
        const bool first = !_live;
        _fromPosition = transform().position();
        _fromRotation = transform().rotation();
        _fromFov = _camera ? _camera->fieldOfView : next->fieldOfView;
        _live = next;
        _blendTime = 0;
        _blendDuration = first ? 0 : defaultBlend;
    }
    if (isBlending()) {
        _blendTime += time().deltaTime();
        const float t = EaseInOut(blendProgress());
        Apply(glm::mix(_fromPosition, next->viewPosition(), t), glm::slerp(_fromRotation, next->viewRotation(), t),
              _fromFov + (next->fieldOfView - _fromFov) * t);
    } else {
        Apply(next->viewPosition(), next->viewRotation(), next->fieldOfView);
    }
}

}  // namespace engine::render
