#include "engine/render/particles.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/renderer.h"

namespace engine::render {

void ParticleSystem::SetMaxParticles(int count) {
    if (count < 0) {
        log::Error("ParticleSystem on '{}': max particles must not be negative, got {}", gameObject().name(), count);
        count = 0;
    }
    _capacity = count;
    _pool.assign(static_cast<size_t>(count), Particle{});
    _count = 0;
}

void ParticleSystem::Play() {
    SetFrameHooksAwake(true);
    _playing = true;
    _time = 0;
    _emitDebt = 0;
}

void ParticleSystem::Stop(bool clear) {
    _playing = false;
    if (clear) _count = 0;
}

void ParticleSystem::Emit(int count) {
    count = std::min(count, _capacity - _count);
    if (count <= 0) return;
    SetFrameHooksAwake(true);
    // What every particle of the burst shares, read once: a cut of grass emits a few at a time.
    Emitter e;
    e.cosMax = std::cos(glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f)));
    if (simulationSpace == SimulationSpace::World) {
        e.rotation = transform().rotation();
        e.origin = transform().position();
    }
    for (int i = 0; i < count; ++i) Spawn(e);
}

void ParticleSystem::Spawn(const Emitter& e) {
    const float cosTheta = _random.Range(e.cosMax, 1.0f);
    const float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
    const float phi = _random.Range(0.0f, 2 * glm::pi<float>());
    glm::vec3 direction(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
    glm::vec3 offset(0);
    if (emitterRadius > 0) {
        // Uniform in the ball: a random direction and a cube-rooted radius.
        const float z = _random.Range(-1.0f, 1.0f), a = _random.Range(0.0f, 2 * glm::pi<float>());
        const float s = std::sqrt(std::max(0.0f, 1 - z * z));
        offset = glm::vec3(s * std::cos(a), z, s * std::sin(a)) * emitterRadius * std::cbrt(_random.Value());
    }
    const float speed =
        startSpeed + (startSpeedSpread != 0 ? _random.Range(-startSpeedSpread, startSpeedSpread) : 0.0f);
    Particle& p = _pool[static_cast<size_t>(_count++)];
    if (simulationSpace == SimulationSpace::World) {
        p.position = e.origin + e.rotation * offset;
        p.velocity = e.rotation * direction * speed;
    } else {
        p.position = offset;
        p.velocity = direction * speed;
    }
    p.age = 0;
    p.lifetime = std::max(startLifetime, 1e-4f);
}

void ParticleSystem::FireBursts(float from, float to) {
    for (const ParticleBurst& b : bursts)
        if (b.time >= from && b.time < to) Emit(b.count);
}

void ParticleSystem::Advance(float dt) {
    // Age and move what lives; the dead swap with the last live particle.
    glm::vec3 gravity(0, -9.81f * gravityModifier, 0);
    if (simulationSpace == SimulationSpace::Local) gravity = glm::inverse(transform().rotation()) * gravity;
    for (int i = 0; i < _count;) {
        Particle& p = _pool[static_cast<size_t>(i)];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = _pool[static_cast<size_t>(--_count)];
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!_playing) return;
    const float cycle = std::max(duration, 1e-3f);
    const float from = _time;
    float to = _time + dt;
    _emitDebt += rateOverTime * dt;
    const int owed = static_cast<int>(_emitDebt);
    _emitDebt -= static_cast<float>(owed);
    Emit(owed);
    if (to < cycle) {
        FireBursts(from, to);
        _time = to;
        return;
    }
    FireBursts(from, cycle);
    if (!looping) {
        _time = cycle;
        _playing = false;
        return;
    }
    // A frame longer than a cycle fires the bursts of the cycles it spans.
    to -= cycle;
    for (; to >= cycle; to -= cycle) FireBursts(0, cycle);
    FireBursts(0, to);
    _time = to;
}

void ParticleSystem::OnCreate() {
    if (playOnAwake) Play();
}

void ParticleSystem::OnEnable() { Renderer::Of(world()).Register(this); }

void ParticleSystem::OnDisable() {
    if (_renderer) _renderer->Unregister(this);
}

void ParticleSystem::OnUpdate() {
    Advance(time().deltaTime());
    // Stopped with nothing alive, it has nothing to do until Play or Emit wakes it: the field's
    // and the herd's puffs are idle most frames, and there are dozens of them.
    if (!isAlive()) SetFrameHooksAwake(false);
}

}  // namespace engine::render
