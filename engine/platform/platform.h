#pragma once
// Platform: what the game may know about the device and ask of it. One per World, as a service:
//   world.Emplace<engine::Platform>(prefs, engine::PlatformSettings{.applicationVersion = "1.4.0"});
// The host plugs its abilities into the hooks below; where a hook is missing (headless), requests
// are kept in lists that tests and the headless dump read.
#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"

namespace engine {

namespace storage {
class Prefs;
}

enum class BuildMode : uint8_t { Development, Store };

enum class HapticPreset : uint8_t {
    Selection,
    Success,
    Warning,
    Failure,
    LightImpact,
    MediumImpact,
    HeavyImpact,
    RigidImpact,
    SoftImpact,
};

const char* HapticPresetName(HapticPreset preset);
const char* BuildModeName(BuildMode mode);

struct PlatformSettings {
    std::string applicationVersion;  // empty: the project version this engine was built with
    BuildMode buildMode = BuildMode::Development;
};

// ---- pure helpers, public for the hosts and tests

// The two-letter language of a locale name ("de_DE.UTF-8" → "de", "pt-BR" → "pt"); "en" for the
// C locale, an empty name or anything that does not start with a two-letter code.
std::string LanguageOfLocale(std::string_view locale);
// The language from the locale variables, by their precedence (LC_ALL, then LC_MESSAGES, then LANG;
// an empty one does not count).
std::string LanguageOfLocaleVariables(std::string_view lcAll, std::string_view lcMessages, std::string_view lang);
// Whether OpenURL would hand `url` on; when not, `reason` says why.
bool IsOpenableUrl(std::string_view url, std::string* reason = nullptr);
// The version the project was built as (its CMake version).
const char* ProjectVersion();

class Platform {
public:
    // The prefs hold the device identifier and must outlive the platform.
    Platform(storage::Prefs& prefs, PlatformSettings settings = {});
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    static constexpr const char* kDeviceIdKey = "DEVICEID";

    // ---- host hooks
    std::function<bool(const std::string& url)> urlOpener;  // true when it opened
    std::function<void(HapticPreset)> hapticPlayer;
    std::function<std::string()> languageProvider;  // a locale name, e.g. the browser's navigator.language

    // ---- device facts
    // 32 hex digits, made once and kept in the prefs: the same on every later launch.
    const std::string& DeviceIdentifier() const { return _deviceId; }
    // Two-letter code: the host's language if it gives one, else the environment's, else "en".
    std::string SystemLanguage() const;
    const std::string& ApplicationVersion() const { return _settings.applicationVersion; }
    BuildMode buildMode() const { return _settings.buildMode; }
    bool isDevelopmentBuild() const { return _settings.buildMode == BuildMode::Development; }

    // Only http:// and https:// URLs with a host go to the opener; anything else is refused with a
    // warning. With no opener the URL is recorded and counts as opened.
    bool OpenURL(std::string_view url);
    const std::vector<std::string>& openedUrls() const { return _openedUrls; }

    // ---- screen, in pixels, as the host last set it
    void SetScreenSize(int width, int height);
    int screenWidth() const { return _width; }
    int screenHeight() const { return _height; }
    glm::ivec2 ScreenSize() const { return {_width, _height}; }
    Event<int, int> screenSizeChanged;  // (width, height), only when it changes

    // ---- haptics: to the host's player, or recorded in order when there is none
    // A headless run plays for hours: the first kRecordedHapticsLimit requests are kept, the rest
    // only counted, so recording never allocates after the platform is made.
    static constexpr size_t kRecordedHapticsLimit = 1024;
    void Haptic(HapticPreset preset);
    const std::vector<HapticPreset>& recordedHaptics() const { return _haptics; }
    // Every request made with no player since the last clear, kept or not.
    uint64_t recordedHapticCount() const { return _hapticCount; }
    void ClearRecordedHaptics() {
        _haptics.clear();
        _hapticCount = 0;
    }

private:
    storage::Prefs& _prefs;
    PlatformSettings _settings;
    std::string _deviceId;
    std::vector<std::string> _openedUrls;
    std::vector<HapticPreset> _haptics;
    uint64_t _hapticCount = 0;
    int _width = 0;
    int _height = 0;
};

}  // namespace engine
