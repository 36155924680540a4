#pragma once
// ParticleSystem: camera-facing quads from a fixed pool (no allocation while it plays). Particles leave
// along the object's up axis within a cone, fall with gravity, and go from start to end size and
// colour over their life. Emission: a rate per second and timed bursts within each cycle of
// `duration` seconds. It simulates in game time (frozen by a time scale of 0).
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/random.h"
#include "engine/render/geometry.h"
#include "engine/render/material.h"

namespace engine::render {

class Renderer;

enum class SimulationSpace { World, Local };

struct ParticleBurst {
    float time = 0;  // seconds into the cycle
    int count = 10;
};

class ParticleSystem final : public Component {
public:
    float duration = 1;  // one cycle
    bool looping = true;
    bool playOnAwake = true;
    float startLifetime = 1;
    float startSpeed = 3;
    float startSpeedSpread = 0;  // each particle's speed is startSpeed +- this
    float spreadAngle = 25;      // degrees off the up axis; 180 sprays every way
    float startSize = 0.3f, endSize = 0.1f;
    Color startColor = colors::white, endColor = Color(1, 1, 1, 0);
    float gravityModifier = 0;  // times 9.81 m/s^2 downwards
    float emitterRadius = 0;    // particles start within this sphere around the object
    float rateOverTime = 10;    // particles per second while playing
    std::vector<ParticleBurst> bursts;
    SimulationSpace simulationSpace = SimulationSpace::World;
    std::shared_ptr<Material> material;  // none: the renderer's soft white particle

    // The pool size (100 unless set); particles past it are not emitted. Changing it clears them.
    void SetMaxParticles(int count);
    int maxParticles() const { return _capacity; }
    void SetSeed(uint64_t seed) { _random.Seed(seed); }

    // Starts (or restarts) the cycle.
    void Play();
    // Stops emitting; live particles finish their lives unless `clear`.
    void Stop(bool clear = false);
    void Clear() { _count = 0; }
    // Emits `count` particles now, playing or not.
    void Emit(int count);
    // Emitting: between Play and Stop, or until a non-looping cycle ends.
    bool isPlaying() const { return _playing; }
    // Emitting, or particles still alive.
    bool isAlive() const { return _playing || _count > 0; }
    int particleCount() const { return _count; }
    // Seconds into the current cycle.
    float playbackTime() const { return _time; }

    struct Particle {
        glm::vec3 position;  // world or local, after simulationSpace
        glm::vec3 velocity;
        float age, lifetime;
    };
    const Particle* particles() const { return _pool.data(); }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    friend class Renderer;
    void Advance(float dt);
    void FireBursts(float from, float to);
    struct Emitter {
        float cosMax = 1;
        glm::quat rotation{1, 0, 0, 0};
        glm::vec3 origin{0};
    };
    void Spawn(const Emitter& e);

    std::vector<Particle> _pool = std::vector<Particle>(100);
    int _capacity = 100;
    int _count = 0;
    bool _playing = false;
    float _time = 0;
    float _emitDebt = 0;  // fractional particles owed by the rate
    Random _random{0x5eed};
    Renderer* _renderer = nullptr;
    int _registryIndex = -1;
};

}  // namespace engine::render
