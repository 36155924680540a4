/*
 * Turns the JSON text of the settings asset into a TKConfig, where an empty returned string means
 * success and other text is the error. Load reads the file and hands its text to Parse, which
 * finds a reader for each key, lets it check and store the value in a local record, then checks
 * the rules that go beyond one value's kind. The caller's record is replaced only after all of
 * that has passed.
 */
#include "game/services/tk_config.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace Tarvek::Velkit {
namespace {

using Json = nlohmann::json;

// A value that does not fit its key: what was expected of it.
struct Reader {
    // Returns an empty string once the value is stored in the record, or else the words that
    // follow "expected" in Parse's message.
    std::function<std::string(const Json&, TKConfig&)> read;
};

std::string Found(const Json& value) {
    std::string text = value.dump();
    // Keeps error messages short: a dump of 61 bytes becomes its first 57 plus three dots, 60 in
    // total.
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return text;
}

// The lambda captures which member to fill, while the record arrives with the call, so one reader
// can serve any number of records.
Reader String(std::string TKConfig::*field) {
    return {[field](const Json& v, TKConfig& c) -> std::string {
        // The kind test has to come before get, which throws on a mismatch; readers run outside
        // Parse's try block, so that exception would reach the caller.
        if (!v.is_string()) return "a string";
        c.*field = v.get<std::string>();
        return {};
    }};
}

Reader Bool(bool TKConfig::*field) {
    return {[field](const Json& v, TKConfig& c) -> std::string {
        // Numbers and quoted words are refused: 1 or "true" does not count as a switch.
        if (!v.is_boolean()) return "true or false";
        c.*field = v.get<bool>();
        return {};
    }};
}

bool IsKeyCharacter(char ch) {
    // Plain ASCII ranges keep the answer independent of the locale and of whether char is signed.
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
}

bool IsAdSdkKey(const std::string& key) {
    if (key.size() != TKConfig::kAdSdkKeyLength) return false;
    for (char ch : key)
        if (!IsKeyCharacter(ch)) return false;
    return true;
}

}  // namespace

std::string TKConfig::deviceKey(const engine::World& world) {
    const auto* platform = world.Get<engine::Platform>();
    return platform ? platform->DeviceIdentifier() : std::string();
}

void TKConfig::LogWarning(std::string_view msg) { engine::log::Warning("[Velkit][CONFIG]{}", msg); }

std::string TKConfig::Parse(std::string_view text, std::string_view fileName, TKConfig& out) {
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {  // a syntax error, or a number past a double (1e999)
        return fmt::format("{}: not valid JSON: {}", fileName, e.what());
    }
    if (!root.is_object())
        return fmt::format("{}: expected a JSON object of settings, found {}", fileName, Found(root));

    // Built on the first call and shared afterwards, which works because the readers keep no
    // record of their own. A new setting needs an entry here, or Parse rejects its key as unknown.
    static const std::map<std::string, Reader, std::less<>> readers = {
        {"gameTkId", String(&TKConfig::gameTkId)},
        {"Vibration", Bool(&TKConfig::Vibration)},
        {"VibrationDebugLog", Bool(&TKConfig::VibrationDebugLog)},
        {"SoundEffect", Bool(&TKConfig::SoundEffect)},
        {"SoundMusic", Bool(&TKConfig::SoundMusic)},
        {"ABVersion", {[](const Json& v, TKConfig& c) -> std::string {
             // The sign is tested first, since -1 read as unsigned would be a huge number.
             // 4294967295 passes, 4294967296 fails the upper bound, and 3.0 is refused because the
             // parser holds it as a floating-point value.
             if (!v.is_number_integer() || v.get<int64_t>() < 0 ||
                 v.get<uint64_t>() > std::numeric_limits<uint32_t>::max())
                 return "a whole number from 0 to 4294967295";
             c.ABVersion = v.get<uint32_t>();
             return {};
         }}},
        {"ABForcedSample", String(&TKConfig::ABForcedSample)},
        {"ABSamples", {[](const Json& v, TKConfig& c) -> std::string {
             if (!v.is_array()) return "an array of strings";
             // Collected aside so that a bad element, as in ["a", 5], returns before the record's
             // list is touched. An empty array is valid and gives an empty list.
             std::vector<std::string> samples;
             for (const Json& s : v) {
                 if (!s.is_string()) return "an array of strings";
                 samples.push_back(s.get<std::string>());
             }
             c.ABSamples = std::move(samples);
             return {};
         }}},
        {"ABDebugLog", Bool(&TKConfig::ABDebugLog)},
        {"UseBanners", Bool(&TKConfig::UseBanners)},
        {"UseBannersInEditor", Bool(&TKConfig::UseBannersInEditor)},
        {"TransparentBannerBackground", Bool(&TKConfig::_transparentBannerBackground)},
        {"InterstitialInterval", {[](const Json& v, TKConfig& c) -> std::string {
             if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0)
                 return "a number of seconds, 0 or more";
             c.InterstitialInterval = v.get<float>();
             return {};
         }}},
        {"rewardedResetDelay", Bool(&TKConfig::rewardedResetDelay)},
        {"activeLogs", {[](const Json& v, TKConfig& c) -> std::string {
             // The three flags add up to 7, so each number from 0 to 7 is a valid combination: 5
             // is resource loading (1) plus verbose ads (4), while 8 has no flag behind it.
             if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > kAllTKLogCategories)
                 return "log flags from 0 to 7 (1 resource loading, 2 web requests, 4 verbose ad SDK)";
             c.activeLogs = static_cast<TKLogCategories>(v.get<uint32_t>());
             return {};
         }}},
        {"IosInterstitial", String(&TKConfig::IosInterstitial)},
        {"IosRewarded", String(&TKConfig::IosRewarded)},
        {"IosBanner", String(&TKConfig::IosBanner)},
        {"AndroidInterstitial", String(&TKConfig::AndroidInterstitial)},
        {"AndroidRewarded", String(&TKConfig::AndroidRewarded)},
        {"AndroidBanner", String(&TKConfig::AndroidBanner)},
        {"NotificationsAuto", Bool(&TKConfig::NotificationsAuto)},
        {"adSdkKey", String(&TKConfig::adSdkKey)},
        {"adPlatformName", String(&TKConfig::adPlatformName)},
        {"dataPrivacyUrl", String(&TKConfig::dataPrivacyUrl)},
    };

    // Starts from the defaults rather than from `out`: if `out` held an interval of 30 and the
    // text leaves InterstitialInterval out, the result is 20.
    TKConfig config;
    // The parsed object is sorted by key and holds one entry per name, so a repeated key counts
    // with its last value, and of several errors the first in key order is reported, not the first
    // in the text.
    for (const auto& [key, value] : root.items()) {
        auto it = readers.find(key);
        if (it == readers.end()) return fmt::format("{}: unknown key \"{}\"", fileName, key);
        if (std::string expected = it->second.read(value, config); !expected.empty())
            return fmt::format("{}: key \"{}\": expected {}, found {}", fileName, key, expected, Found(value));
    }

    // The key itself never goes into a message.
    if (!config.adSdkKey.empty() && !IsAdSdkKey(config.adSdkKey))
        return fmt::format(
            "{}: key \"adSdkKey\": expected {} letters, digits, '-' or '_', found {} characters of "
            "another form",
            fileName, kAdSdkKeyLength, config.adSdkKey.size());
    // The SDK key may stay empty until one of these units has text; this test runs after the loop
    // because it needs values from several keys.
    const bool anyAdUnit =
        !config.AndroidInterstitial.empty() || !config.AndroidRewarded.empty() || !config.AndroidBanner.empty();
    if (anyAdUnit && config.adSdkKey.empty())
        return fmt::format("{}: key \"adSdkKey\": expected the ad SDK key since ad units are set, found none",
                           fileName);
    // An empty address means none is set and skips the test.
    if (!config.dataPrivacyUrl.empty()) {
        std::string reason;
        if (!engine::IsOpenableUrl(config.dataPrivacyUrl, &reason))
            return fmt::format("{}: key \"dataPrivacyUrl\": expected an http:// or https:// address, found \"{}\" ({})",
                               fileName, config.dataPrivacyUrl, reason);
    }
    // The only write to `out`, placed after the last error return.
    out = std::move(config);
    return {};
}

std::string TKConfig::Load(const std::string& path, TKConfig& out) {
    // Binary mode hands Parse the file's bytes without newline translation.
    std::ifstream file(path, std::ios::binary);
    if (!file) return fmt::format("{}: cannot be read ({})", path, std::strerror(errno));
    std::ostringstream text;
    text << file.rdbuf();
    // Separates a read error from a normal end of file. An empty file is not caught here: its text
    // stays empty and Parse reports it as invalid JSON.
    if (file.bad()) return fmt::format("{}: reading failed", path);
    // The path doubles as the file name in Parse's messages.
    return Parse(text.str(), path, out);
}

}  // namespace Tarvek::Velkit
