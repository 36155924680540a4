#pragma once
// The services layer's configuration: switches, A/B settings, ad unit identifiers and the ad SDK's
// settings, read from assets/services/tk_config.json. A fresh record carries the values below.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"

namespace Tarvek::Velkit {

// Which services may write their debug logs.
enum class TKLogCategories : uint32_t {
    NONE = 0,
    RESOURCES_LOADING = 1,
    WEB_REQUESTS = 2,
    ADS_VERBOSE = 4,
};
inline constexpr uint32_t kAllTKLogCategories = 7;

constexpr TKLogCategories operator|(TKLogCategories a, TKLogCategories b) {
    return static_cast<TKLogCategories>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasFlag(TKLogCategories flags, TKLogCategories flag) {
    return (static_cast<uint32_t>(flags) & static_cast<uint32_t>(flag)) != 0;
}

class TKConfig {
public:
    // The services layer's version, shown on the settings panel.
    static constexpr const char* VERSION = "1.45.2";
    // Where the asset lives under the assets folder.
    static constexpr const char* kAssetPath = "services/tk_config.json";
    // The ad SDK key's form: this many letters, digits, '-' or '_'.
    static constexpr size_t kAdSdkKeyLength = 86;

    std::string gameTkId;
    bool Vibration = false;
    bool VibrationDebugLog = false;
    bool SoundEffect = false;
    bool SoundMusic = false;
    uint32_t ABVersion = 1;
    std::string ABForcedSample;
    std::vector<std::string> ABSamples;
    bool ABDebugLog = true;
    bool UseBanners = true;
    bool UseBannersInEditor = true;
    float InterstitialInterval = 20;  // seconds; the game sets its own
    bool rewardedResetDelay = false;
    TKLogCategories activeLogs = TKLogCategories::NONE;
    std::string IosInterstitial;
    std::string IosRewarded;
    std::string IosBanner;
    std::string AndroidInterstitial;
    std::string AndroidRewarded;
    std::string AndroidBanner;
    bool NotificationsAuto = false;

    // The ad-mediation SDK's settings: its key (never shown or logged), the platform name the
    // revenue events carry, and the publisher's privacy-policy page.
    std::string adSdkKey;
    std::string adPlatformName;
    std::string dataPrivacyUrl;

    bool TransparentBannerBackground() const { return _transparentBannerBackground; }

    // The device's unique identifier as the world's platform reports it; empty without a platform.
    static std::string deviceKey(const engine::World& world);

    // Writes "[Velkit][CONFIG]" immediately followed by `msg` as a warning.
    static void LogWarning(std::string_view msg);

    // Reads the JSON text of the asset into `out`. Keys left out keep their fresh values; an
    // unknown key, a value of the wrong kind or out of range gives an error naming `fileName`, the
    // key and what was expected, and leaves `out` untouched.
    static std::string Parse(std::string_view text, std::string_view fileName, TKConfig& out);
    // Parse of the file at `path`; an error naming the file when it cannot be read.
    static std::string Load(const std::string& path, TKConfig& out);

private:
    bool _transparentBannerBackground = false;
};

}  // namespace Tarvek::Velkit
