/*
 * Turns named haptic calls into platform presets with a cooldown. Each public method passes its
 * preset and a prefix to Play, which checks the settings, then the time saved for prefix plus key,
 * and only then reaches the platform. Since the prefix is part of the saved name, different
 * presets do not hold each other back even under the same key. Map nodes made in OnCreate are used
 * up as new names appear.
 */
#include "game/services/vibration_manager.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "game/services/tk_data_manager.h"
#include "game/services/tk_manager.h"

namespace Tarvek::Velkit {

void VibrationManager::OnCreate() {
    if (TKManager* hub = tkManager()) hub->vibrationManager = this;
    _spare.reserve(kSpareVibrations);
    for (size_t i = 0; i < kSpareVibrations; ++i) {
        // A map node can only be obtained by extracting it from a map, hence a one-entry map on
        // each pass.
        Vibrations one;
        std::string key;
        key.reserve(kSpareKeyRoom);
        // Moving the string keeps its reserved room; a copy could lose it, and Play relies on that
        // capacity.
        one.emplace(std::move(key), 0.0);
        _spare.push_back(one.extract(one.begin()));
    }
}

void VibrationManager::Play(engine::HapticPreset preset, const char* prefix, float delta, const std::string& key) {
    TKManager* hub = tkManager();
    if (!hub || !hub->tkConfig.Vibration) return;
    // A missing data manager does not block vibration. Leaving here, before the map is touched,
    // also means a muted call starts no cooldown.
    if (hub->dataManager && !hub->dataManager->GetVibration()) return;
    // The key is looked up from the stack; a string is made only for a key too long for it.
    char room[96];
    const auto made = fmt::format_to_n(room, sizeof room, "{}{}", prefix, key);
    // made.size is the full length even when the text was cut, so exactly 96 characters still fit
    // and 97 need the string.
    const std::string longKey = made.size > sizeof room ? std::string(prefix) + key : std::string();
    const std::string_view internalKey = longKey.empty() ? std::string_view(room, made.size) : longKey;
    const double now = time().time();
    auto it = _vibrations.find(internalKey);
    if (it != _vibrations.end()) {
        // A refused call does not extend the wait. Played at 10.0 with a delta of 0.5, the name is
        // free again at 10.5, even if it was tried at 10.4.
        if (now < it->second) return;
        it->second = now + delta;
    } else if (!_spare.empty() && internalKey.size() <= _spare.back().key().capacity()) {
        Vibrations::node_type node = std::move(_spare.back());
        _spare.pop_back();
        // The capacity was checked above, so assign reuses the node's buffer, and inserting a node
        // allocates nothing.
        node.key().assign(internalKey);
        node.mapped() = now + delta;
        _vibrations.insert(std::move(node));
    } else {
        // Reached when the spares are used up or the name is longer than their room; this path
        // allocates.
        _vibrations.emplace(std::string(internalKey), now + delta);
    }
    if (hub->tkConfig.VibrationDebugLog) engine::log::Debug("[Velkit] VibrationManager : {}{}", prefix, key);
    if (auto* platform = world().Get<engine::Platform>()) platform->Haptic(preset);
}

void VibrationManager::Selection(float delta, const std::string& key) {
    Play(engine::HapticPreset::Selection, "Selection-", delta, key);
}
void VibrationManager::Success(float delta, const std::string& key) {
    Play(engine::HapticPreset::Success, "Success-", delta, key);
}
void VibrationManager::Warning(float delta, const std::string& key) {
    Play(engine::HapticPreset::Warning, "Warning-", delta, key);
}
void VibrationManager::Failure(float delta, const std::string& key) {
    Play(engine::HapticPreset::Failure, "Failure-", delta, key);
}
void VibrationManager::LightImpact(float delta, const std::string& key) {
    Play(engine::HapticPreset::LightImpact, "LightImpact-", delta, key);
}
void VibrationManager::MediumImpact(float delta, const std::string& key) {
    Play(engine::HapticPreset::MediumImpact, "MediumImpact-", delta, key);
}
void VibrationManager::HeavyImpact(float delta, const std::string& key) {
    Play(engine::HapticPreset::HeavyImpact, "HeavyImpact-", delta, key);
}
void VibrationManager::RigidImpact(float delta, const std::string& key) {
    Play(engine::HapticPreset::RigidImpact, "RigidImpact-", delta, key);
}
void VibrationManager::SoftImpact(float delta, const std::string& key) {
    Play(engine::HapticPreset::SoftImpact, "SoftImpact-", delta, key);
}

void VibrationManager::SmartImpact(float impact, float delta, const std::string& key) {
    // Both limits are strict, so exactly 0.66f is a medium impact. Each strength has its own
    // cooldown: 0.7 followed at once by 0.5 under one key plays both.
    if (impact > 0.66f)
        HeavyImpact(delta, key);
    else if (impact > 0.33f)
        MediumImpact(delta, key);
    else
        LightImpact(delta, key);
}

}  // namespace Tarvek::Velkit
