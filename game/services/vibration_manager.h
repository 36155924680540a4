#pragma once
// Haptics: plays the platform's presets, each at most once per `delta` seconds of game time per
// key, and only while both the configuration and the player's setting allow vibration.
#include <map>
#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "game/framework/base_manager.h"

namespace Tarvek::Velkit {

class VibrationManager final : public BaseManager {
public:
    static constexpr int kExecutionOrder = -15;
    static constexpr float kDefaultDelta = 0.03f;

    int ExecutionOrder() const override { return kExecutionOrder; }

    void Selection(float delta = kDefaultDelta, const std::string& key = "");
    void Success(float delta = kDefaultDelta, const std::string& key = "");
    void Warning(float delta = kDefaultDelta, const std::string& key = "");
    void Failure(float delta = kDefaultDelta, const std::string& key = "");
    void LightImpact(float delta = kDefaultDelta, const std::string& key = "");
    void MediumImpact(float delta = kDefaultDelta, const std::string& key = "");
    void HeavyImpact(float delta = kDefaultDelta, const std::string& key = "");
    void RigidImpact(float delta = kDefaultDelta, const std::string& key = "");
    void SoftImpact(float delta = kDefaultDelta, const std::string& key = "");
    // Heavy above 0.66, medium above 0.33, light otherwise.
    void SmartImpact(float impact, float delta = kDefaultDelta, const std::string& key = "");

    // The earliest game time each internal key ("LightImpact-" + key, …) may vibrate again.
    const std::map<std::string, double, std::less<>>& vibrations() const { return _vibrations; }

    // Entries made with the manager for the keys first played later, so a first vibration in play
    // allocates nothing: every preset once with no key, and some room for keyed ones.
    static constexpr size_t kSpareVibrations = 24;
    static constexpr size_t kSpareKeyRoom = 40;

protected:
    void OnCreate() override;

private:
    void Play(engine::HapticPreset preset, const char* prefix, float delta, const std::string& key);

    using Vibrations = std::map<std::string, double, std::less<>>;
    Vibrations _vibrations;
    std::vector<Vibrations::node_type> _spare;
};

}  // namespace Tarvek::Velkit
