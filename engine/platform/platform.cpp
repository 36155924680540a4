/*
 * Answers what the device is and carries out what the game asks of it, through host hooks or, for
 * URLs and haptics, by recording the request when the hook is empty. The constructor settles the
 * application version and a device identifier, which it reads from the prefs or makes and stores
 * there. OpenURL puts each request through IsOpenableUrl before the hook or the record sees it,
 * and SystemLanguage narrows the host's or the environment's locale to a two-letter code. The free
 * functions hold no state.
 */
#include "engine/platform/platform.h"

#include <chrono>
#include <cstdlib>
#include <random>

#include "engine/core/log.h"
#include "engine/storage/prefs.h"

namespace engine {
namespace {

constexpr size_t kDeviceIdLength = 32;
constexpr size_t kLongestUrl = 4096;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool IsDeviceId(std::string_view s) {
    if (s.size() != kDeviceIdLength) return false;
    for (char c : s)
        if (!IsHexDigit(c)) return false;
    return true;
}

// Four 32-bit words make the 32 digits. The zero padding matters: 0x2a becomes 0000002a, and
// without it a short identifier would fail IsDeviceId on the next launch and be replaced. If the
// random device throws part way, the mixer overwrites all four words.
std::string MakeDeviceId() {
    uint32_t words[4] = {};
    try {
        std::random_device device;
        for (uint32_t& w : words) w = device();
    } catch (const std::exception&) {
        // No entropy source: the clock and an address still tell devices and launches apart.
        std::seed_seq seq{static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()),
                          static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()),
                          static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&words))};
        std::mt19937 mixer(seq);
        for (uint32_t& w : words) w = mixer();
    }
    std::string id;
    id.reserve(kDeviceIdLength);
    for (uint32_t w : words) id += fmt::format("{:08x}", w);
    return id;
}

// A URL as a log line can show it: control characters escaped, a very long one cut.
std::string Printable(std::string_view url) {
    std::string out;
    // The cut counts input bytes, before escaping: a newline becomes the four characters \x0a, so
    // the result can be longer than 200.
    for (char c : url.substr(0, 200)) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7f) {
            out += fmt::format("\\x{:02x}", b);
        } else {
            out.push_back(c);
        }
    }
    if (url.size() > 200) out += "...";
    return out;
}

bool Refuse(std::string* reason, const char* why) {
    if (reason) *reason = why;
    return false;
}

}  // namespace

const char* HapticPresetName(HapticPreset preset) {
    switch (preset) {
        case HapticPreset::Selection: return "Selection";
        case HapticPreset::Success: return "Success";
        case HapticPreset::Warning: return "Warning";
        case HapticPreset::Failure: return "Failure";
        case HapticPreset::LightImpact: return "LightImpact";
        case HapticPreset::MediumImpact: return "MediumImpact";
        case HapticPreset::HeavyImpact: return "HeavyImpact";
        case HapticPreset::RigidImpact: return "RigidImpact";
        case HapticPreset::SoftImpact: return "SoftImpact";
    }
    return "?";
}

const char* BuildModeName(BuildMode mode) { return mode == BuildMode::Store ? "Store" : "Development"; }

const char* ProjectVersion() { return GRAZE_PROJECT_VERSION; }

// ---------------------------------------------------------------- language

std::string LanguageOfLocale(std::string_view locale) {
    size_t letters = 0;
    while (letters < locale.size() && IsAsciiLetter(locale[letters])) ++letters;
    const bool separated =
        letters == locale.size() || std::string_view("_-.@").find(locale[letters]) != std::string_view::npos;
    // Exactly two leading letters must be followed by a separator or the end. "C" has one letter
    // and "deu" three, so both give "en". The test also guarantees that locale[0] and locale[1]
    // exist below.
    if (letters != 2 || !separated) return "en";
    return {Lower(locale[0]), Lower(locale[1])};
}

// The first variable that is not empty decides, even when it names no language: LC_ALL "C" with
// LANG "de_DE" gives "en".
std::string LanguageOfLocaleVariables(std::string_view lcAll, std::string_view lcMessages, std::string_view lang) {
    for (std::string_view v : {lcAll, lcMessages, lang})
        if (!v.empty()) return LanguageOfLocale(v);
    return "en";
}

// ---------------------------------------------------------------- URLs

bool IsOpenableUrl(std::string_view url, std::string* reason) {
    if (url.empty()) return Refuse(reason, "it is empty");
    if (url.size() > kLongestUrl) return Refuse(reason, "it is longer than 4096 characters");
    for (char c : url) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7f) return Refuse(reason, "it contains a control character");
        if (c == ' ') return Refuse(reason, "it contains a space");
        // Browsers read a backslash as a slash, so it could smuggle in another host.
        if (c == '\\') return Refuse(reason, "it contains a backslash");
    }
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos) return Refuse(reason, "it is not an http or https URL");
    const std::string_view scheme = url.substr(0, colon);
    if (!EqualsIgnoringCase(scheme, "http") && !EqualsIgnoringCase(scheme, "https"))
        return Refuse(reason, "only http and https URLs open");
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return Refuse(reason, "it has no host");
    rest.remove_prefix(2);
    // The authority ends at the first slash, question mark or hash, so a colon or @ in the path or
    // query is not mistaken for part of the host: "host:8080/a?b" leaves "host:8080".
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // A user name before the host mostly serves to disguise where a link goes.
    if (authority.find('@') != std::string_view::npos) return Refuse(reason, "it carries a user name");

    std::string_view host = authority, port;
    if (!authority.empty() && authority.front() == '[') {
        // For "[::1]:80" close is 4, after is ":80" and port is "80". A close of 1 means the empty
        // pair "[]".
        const size_t close = authority.find(']');
        if (close == std::string_view::npos || close == 1) return Refuse(reason, "its IPv6 host is malformed");
        for (char c : authority.substr(1, close - 1))
            if (!IsHexDigit(c) && c != ':' && c != '.') return Refuse(reason, "its IPv6 host is malformed");
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return Refuse(reason, "its IPv6 host is malformed");
        if (!after.empty()) port = after.substr(1);
    } else {
        // Splits at the first colon; a second one stays in port, where the digit check refuses it.
        const size_t portColon = authority.find(':');
        host = authority.substr(0, portColon);
        if (portColon != std::string_view::npos) port = authority.substr(portColon + 1);
        // Bytes from 0x80 up pass as parts of non-ASCII names. Dots and dashes alone do not make a
        // host, and neither does an empty one.
        bool named = false;
        for (char c : host) {
            const auto b = static_cast<unsigned char>(c);
            if (IsAsciiLetter(c) || IsAsciiDigit(c) || b >= 0x80) {
                named = true;
            } else if (c != '-' && c != '.') {
                return Refuse(reason, "its host has a character no host name has");
            }
        }
        if (!named) return Refuse(reason, "it has no host");
    }
    // At most five digits keep atoi far from overflow: 99999 is the largest value it can see, and
    // a number above 65535 is refused after that. An empty port, as in "host:", passes.
    if (port.size() > 5) return Refuse(reason, "its port is not a port number");
    for (char c : port)
        if (!IsAsciiDigit(c)) return Refuse(reason, "its port is not a port number");
    if (!port.empty() && std::atoi(std::string(port).c_str()) > 65535)
        return Refuse(reason, "its port is not a port number");
    return true;
}

// ---------------------------------------------------------------- platform

Platform::Platform(storage::Prefs& prefs, PlatformSettings settings) : _prefs(prefs), _settings(std::move(settings)) {
    if (_settings.applicationVersion.empty()) _settings.applicationVersion = ProjectVersion();
    // Haptic appends up to this limit and clear() keeps the capacity, so the list does not
    // reallocate later.
    _haptics.reserve(kRecordedHapticsLimit);

    if (_prefs.HasKey(kDeviceIdKey)) {
        std::string stored = _prefs.GetString(kDeviceIdKey);
        if (IsDeviceId(stored)) {
            _deviceId = std::move(stored);
            return;
        }
        log::Warning("Platform: the stored device identifier \"{}\" is not 32 hex digits; making a new one",
                     Printable(stored));
    }
    _deviceId = MakeDeviceId();
    try {
        _prefs.SetString(kDeviceIdKey, _deviceId);
    } catch (const storage::PrefsError& e) {
        // Still usable for this launch; the next one makes another.
        log::Warning("Platform: could not store the device identifier: {}", e.what());
    }
}

// A non-empty answer from the host is final: one that does not start with a two-letter code gives
// "en" without a look at the environment.
std::string Platform::SystemLanguage() const {
    if (languageProvider) {
        const std::string locale = languageProvider();
        if (!locale.empty()) return LanguageOfLocale(locale);
    }
    // getenv returns null for an unset variable, and a string_view must not be built from null.
    auto env = [](const char* name) -> std::string_view {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    return LanguageOfLocaleVariables(env("LC_ALL"), env("LC_MESSAGES"), env("LANG"));
}

// With an opener set, the result is the opener's own answer, so false can mean refused here or not
// opened there.
bool Platform::OpenURL(std::string_view url) {
    std::string reason;
    if (!IsOpenableUrl(url, &reason)) {
        log::Warning("OpenURL refused \"{}\": {}", Printable(url), reason);
        return false;
    }
    std::string owned(url);
    if (!urlOpener) {
        log::Info("OpenURL {} (no opener: recorded)", owned);
        _openedUrls.push_back(std::move(owned));
        return true;
    }
    return urlOpener(owned);
}

void Platform::SetScreenSize(int width, int height) {
    if (width < 0 || height < 0) {
        log::Warning("Platform: screen size {} x {} is negative; kept {} x {}", width, height, _width, _height);
        return;
    }
    if (width == _width && height == _height) return;
    // Both fields change before the event, so a listener that reads ScreenSize sees the new size.
    // The size starts at 0 x 0, so a first call with zeros raises nothing.
    _width = width;
    _height = height;
    screenSizeChanged.Invoke(width, height);
}

void Platform::Haptic(HapticPreset preset) {
    if (hapticPlayer) {
        hapticPlayer(preset);
    } else {
        // After 1500 requests the count is 1500 and the list holds the first 1024.
        ++_hapticCount;
        if (_haptics.size() < kRecordedHapticsLimit) _haptics.push_back(preset);
    }
}

}  // namespace engine
