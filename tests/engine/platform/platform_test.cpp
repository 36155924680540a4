/*
 * Checks what the engine gets from its device: a lasting identifier, opening of URLs, the system
 * language, haptics, screen size and build settings. Tests that need a Platform build one over a
 * preference store held in memory, so a second Platform on the same store plays the part of a
 * later launch. Host behaviour is plugged in through callbacks; with no URL opener or haptic
 * player set, the Platform keeps a record that the tests read back. Refusals and warnings are
 * observed through a log sink, which has to exist before the call that logs.
 */
#include "engine/platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/storage/prefs.h"
#include "tests/support/allocation_counter.h"

namespace {

using engine::HapticPreset;
using engine::Platform;
using engine::storage::PrefEntry;
using engine::storage::PrefType;

// Prefs kept in a map, written through at once; it can be told to refuse writes like a full disk.
class MapPrefs final : public engine::storage::Prefs {
public:
    // While this is set, the three setters throw PrefsError. Reads and deletions go on working.
    bool refuseWrites = false;

    // The map's default ordering can't search by string_view, so each lookup makes a std::string
    // of the key first.
    bool HasKey(std::string_view key) const override { return _values.count(std::string(key)) > 0; }
    std::optional<PrefType> TypeOf(std::string_view key) const override {
        auto it = _values.find(std::string(key));
        if (it == _values.end()) return std::nullopt;
        return it->second.type;
    }
    // A value stored under another type counts as absent. After SetInt("k", 7), GetString("k",
    // "x") returns "x", and only TypeOf reveals that an Int is there.
    int GetInt(std::string_view key, int defaultValue) const override {
        const PrefEntry* e = Find(key, PrefType::Int);
        return e ? e->intValue : defaultValue;
    }
    float GetFloat(std::string_view key, float defaultValue) const override {
        const PrefEntry* e = Find(key, PrefType::Float);
        return e ? e->floatValue : defaultValue;
    }
    std::string GetString(std::string_view key, std::string_view defaultValue) const override {
        const PrefEntry* e = Find(key, PrefType::String);
        return e ? e->stringValue : std::string(defaultValue);
    }
    // The entry is filled by position: key, type, then the int, float and string values. The slots
    // that don't belong to the type stay zero or empty.
    void SetInt(std::string_view key, int value) override { Put({std::string(key), PrefType::Int, value, 0, {}}); }
    void SetFloat(std::string_view key, float value) override {
        Put({std::string(key), PrefType::Float, 0, value, {}});
    }
    void SetString(std::string_view key, std::string_view value) override {
        Put({std::string(key), PrefType::String, 0, 0, std::string(value)});
    }
    // Deleting a key that isn't there does nothing, and refuseWrites has no effect here.
    void DeleteKey(std::string_view key) override { _values.erase(std::string(key)); }
    void DeleteAll() override { _values.clear(); }
    // Nothing is left to do, because each setter has already changed the map.
    void Save() override {}
    // Returns copies in key order, which is the order of the map, not the order of writing.
    std::vector<PrefEntry> Entries() const override {
        std::vector<PrefEntry> out;
        for (auto& [k, e] : _values) out.push_back(e);
        return out;
    }

private:
    // The pointer leads into the map, so it must not be used after its entry is erased. It is null
    // for a missing key and also for one of another type.
    const PrefEntry* Find(std::string_view key, PrefType type) const {
        auto it = _values.find(std::string(key));
        return it != _values.end() && it->second.type == type ? &it->second : nullptr;
    }
    void Put(PrefEntry e) {
        // The refusal comes before the map is touched, so a failed write leaves the earlier value
        // as it was.
        if (refuseWrites) throw engine::storage::PrefsError("Could not store preference value");
        // Using e.key next to std::move(e) works because std::move only casts: the map has copied
        // the key before the assignment empties the entry. An existing entry is replaced whole,
        // its type included.
        _values[e.key] = std::move(e);
    }
    std::map<std::string, PrefEntry> _values;
};

// Accepts exactly 32 hex digits in lower case. Capital A to F fail.
bool IsHexId(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// ---------------------------------------------------------------- device identifier

TEST(DeviceIdentifier, IsMadeOnceAndTheSameOnEveryLaterLaunch) {
    MapPrefs prefs;
    std::string first;
    {
        // The inner block ends the first Platform before the next is made, so the second can know
        // the identifier only from the stored preferences.
        Platform launch(prefs);
        first = launch.DeviceIdentifier();
    }
    EXPECT_TRUE(IsHexId(first)) << first;
    EXPECT_EQ(prefs.GetString(Platform::kDeviceIdKey, ""), first);
    Platform later(prefs);
    EXPECT_EQ(later.DeviceIdentifier(), first);
}

// Two empty stores stand for two installations. Their identifiers must differ, so the value can't
// be a constant.
TEST(DeviceIdentifier, DiffersOnFreshPrefs) {
    MapPrefs a, b;
    Platform one(a), two(b);
    EXPECT_TRUE(IsHexId(two.DeviceIdentifier()));
    EXPECT_NE(one.DeviceIdentifier(), two.DeviceIdentifier());
}

TEST(DeviceIdentifier, ADamagedStoredValueIsReplacedWithAWarning) {
    // The values are wrong in different ways: too short, made of letters beyond f, or one digit
    // too long at 33.
    const char* damaged[] = {"", "1234", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", "0123456789abcdef0123456789abcdef0"};
    for (const char* value : damaged) {
        MapPrefs prefs;
        prefs.SetString(Platform::kDeviceIdKey, value);
        // The sink is made before the Platform, so the warning is caught whether the identifier is
        // read on construction or on the first request.
        engine::log::MemorySink log;
        Platform platform(prefs);
        EXPECT_TRUE(IsHexId(platform.DeviceIdentifier())) << value;
        // The replacement must be written back as well as returned, or the next launch would find
        // the damaged value again.
        EXPECT_EQ(prefs.GetString(Platform::kDeviceIdKey, ""), platform.DeviceIdentifier());
        EXPECT_TRUE(log.Contains("not 32 hex digits")) << value;
    }
    MapPrefs wrongType;
    // Here the key holds an Int, so reading it as a string finds nothing usable. The Platform must
    // still produce a valid identifier.
    wrongType.SetInt(Platform::kDeviceIdKey, 7);
    Platform platform(wrongType);
    EXPECT_TRUE(IsHexId(platform.DeviceIdentifier()));
}

TEST(DeviceIdentifier, PrefsThatRefuseTheWriteStillGiveAnIdentifierForThisLaunch) {
    MapPrefs prefs;
    // The store now throws on the attempt to save. The error must not leave the Platform: the
    // caller still gets an identifier, and the log says that it was not stored.
    prefs.refuseWrites = true;
    engine::log::MemorySink log;
    Platform platform(prefs);
    EXPECT_TRUE(IsHexId(platform.DeviceIdentifier()));
    EXPECT_TRUE(log.Contains("could not store the device identifier"));
}

// ---------------------------------------------------------------- URLs

TEST(OpenUrl, OnlyHttpAndHttpsWithAHostAreOpenable) {
    struct Case {
        const char* url;
        bool openable;
    };
    // The scheme may be in any case, but it must be followed by two slashes and a host. Bracketed
    // IPv6 addresses and UTF-8 host names pass. Refused are a host made only of dots, a name
    // before an @, spaces and control characters in host or path, backslashes, and a port that
    // isn't a number or exceeds 65535, such as 99999.
    const Case cases[] = {
        {"https://example.com", true},
        {"http://example.com/privacy?lang=de#top", true},
        {"HTTPS://Example.COM/a", true},
        {"https://play.google.com/store/apps/details?id=com.studio.graze", true},
        {"https://example.com:8443/x", true},
        {"http://192.168.1.10/", true},
        {"http://[::1]:8080/", true},
        {"https://m\xc3\xbcnchen.de/", true},
        {"", false},
        {"example.com", false},
        {"/etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"ftp://example.com", false},
        {"https:example.com", false},
        {"https://", false},
        {"https:///path", false},
        {"https://:80/", false},
        {"https://.../", false},
        {"https://exa mple.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n", false},
        {"https://example.com/\x7f", false},
        {"https:\\\\evil.com", false},
        {"https://good.com@evil.com/", false},
        {"https://example.com:99999/", false},
        {"https://example.com:8o/", false},
        {"https://exa<mple.com", false},
        {"http://[::1/", false},
    };
    for (const Case& c : cases) {
        // A new string for each case, so a reason left by an earlier URL can't satisfy the check
        // for this one.
        std::string reason;
        EXPECT_EQ(engine::IsOpenableUrl(c.url, &reason), c.openable) << '"' << c.url << "\" " << reason;
        if (!c.openable) {
            EXPECT_FALSE(reason.empty()) << c.url;
        }
    }
    // Every character here is acceptable, so only the length of 5020 can be the ground for
    // refusal.
    EXPECT_FALSE(engine::IsOpenableUrl("https://example.com/" + std::string(5000, 'a')));
}

TEST(OpenUrl, HandsAcceptedUrlsToTheOpenerAndRefusesTheRestWithAWarning) {
    MapPrefs prefs;
    Platform platform(prefs);
    std::vector<std::string> opened;
    // The opener stands in for the host. It records what reaches it and reports success, which
    // OpenURL passes on to its caller.
    platform.urlOpener = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    engine::log::MemorySink log;
    EXPECT_TRUE(platform.OpenURL("https://example.com/terms"));
    EXPECT_FALSE(platform.OpenURL("javascript:alert(1)"));
    EXPECT_FALSE(platform.OpenURL("https://example.com/\x01"));
    // Only the accepted URL may arrive. The two refused ones must be stopped before the opener is
    // called.
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/terms"});
    ASSERT_EQ(log.Count("OpenURL refused"), 2);
    EXPECT_TRUE(log.Contains("javascript:alert(1)"));
    EXPECT_TRUE(log.Contains("\\x01")) << "control characters are shown escaped";
    // Only the refusal lines are checked for their level, so other messages may be logged at any
    // level.
    for (const engine::log::Line& line : log.lines())
        if (line.text.find("refused") != std::string::npos) {
            EXPECT_EQ(line.level, engine::log::Level::Warning);
        }

    platform.urlOpener = [](const std::string&) { return false; };
    EXPECT_FALSE(platform.OpenURL("https://example.com/")) << "the opener's failure is the caller's answer";
}

// With no opener set, an accepted URL counts as opened: the call returns true and the URL is kept
// in order. The refused one between the two leaves no trace in the record.
TEST(OpenUrl, WithoutAnOpenerAcceptedUrlsAreRecorded) {
    MapPrefs prefs;
    Platform platform(prefs);
    EXPECT_TRUE(platform.OpenURL("https://example.com/a"));
    EXPECT_FALSE(platform.OpenURL("file:///a"));
    EXPECT_TRUE(platform.OpenURL("http://example.com/b"));
    EXPECT_EQ(platform.openedUrls(), (std::vector<std::string>{"https://example.com/a", "http://example.com/b"}));
}

// ---------------------------------------------------------------- language

TEST(Language, TheTwoLetterCodeOfALocale) {
    struct Case {
        const char* locale;
        const char* language;
    };
    // The language is what stands before the first of _ - . or @, put in lower case: "IT_it" gives
    // "it". It must be exactly two letters, so "fil", "d" and "1a" fall back to "en", as do "C"
    // and "POSIX".
    const Case cases[] = {
        {"de_DE.UTF-8", "de"}, {"fr_FR", "fr"},      {"pt-BR", "pt"},     {"es", "es"}, {"ja_JP.eucJP", "ja"},
        {"IT_it", "it"},       {"nl_NL@euro", "nl"}, {"ru.KOI8-R", "ru"}, {"C", "en"},  {"C.UTF-8", "en"},
        {"POSIX", "en"},       {"", "en"},           {"fil_PH", "en"},    {"d", "en"},  {"1a_XX", "en"},
        {"de_DE", "de"},       {"zh-Hans-CN", "zh"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::LanguageOfLocale(c.locale), c.language) << c.locale;
}

TEST(Language, LocaleVariablesFollowTheirPrecedence) {
    struct Case {
        const char *lcAll, *lcMessages, *lang, *language;
    };
    // LC_ALL comes before LC_MESSAGES, which comes before LANG, and an empty value is skipped as
    // if unset. "C" is not empty, so in LC_ALL it ends the search and gives "en" even though LANG
    // says German.
    const Case cases[] = {
        {"", "", "de_DE.UTF-8", "de"}, {"", "fr_FR", "de_DE", "fr"}, {"it_IT", "fr_FR", "de_DE", "it"},
        {"C", "", "de_DE", "en"},      {"", "", "", "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::LanguageOfLocaleVariables(c.lcAll, c.lcMessages, c.lang), c.language)
            << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
}

// Sets locale variables for one test and puts back what was there.
class LocaleEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            // The value is copied at once, because the pointer from getenv may not survive the
            // unsetenv that follows. An empty optional marks a variable that was not set, as
            // distinct from one set to an empty string.
            _saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            // The saved values were pushed in the order of kNames, so the same index fits both. A
            // variable that was absent is removed again instead of keeping the test's value;
            // otherwise it would leak into later tests in this process.
            if (_saved[i]) {
                setenv(kNames[i], _saved[i]->c_str(), 1);
            } else {
                unsetenv(kNames[i]);
            }
        }
    }
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> _saved;
};

TEST_F(LocaleEnvironment, TheHostsLanguageWinsOverTheEnvironment) {
    setenv("LANG", "sv_SE.UTF-8", 1);
    MapPrefs prefs;
    Platform platform(prefs);
    EXPECT_EQ(platform.SystemLanguage(), "sv");
    // The provider returns a full locale, which is cut down to its language like one from the
    // environment. LANG still says Swedish, so "de" proves that the host comes first.
    platform.languageProvider = [] { return std::string("de-DE"); };
    EXPECT_EQ(platform.SystemLanguage(), "de");
    platform.languageProvider = [] { return std::string(); };
    EXPECT_EQ(platform.SystemLanguage(), "sv") << "a host with nothing to say falls back to the environment";
    // The same Platform is asked again after the variable is gone, so the answer can't be one
    // remembered from an earlier call.
    unsetenv("LANG");
    EXPECT_EQ(platform.SystemLanguage(), "en");
}

// ---------------------------------------------------------------- the rest of the device

TEST(Haptics, WithoutAPlayerRequestsAreRecordedInOrder) {
    MapPrefs prefs;
    Platform platform(prefs);
    platform.Haptic(HapticPreset::LightImpact);
    platform.Haptic(HapticPreset::HeavyImpact);
    // The repeated preset must appear twice in the record: requests are neither merged nor sorted.
    platform.Haptic(HapticPreset::LightImpact);
    platform.Haptic(HapticPreset::Success);
    EXPECT_EQ(platform.recordedHaptics(),
              (std::vector<HapticPreset>{HapticPreset::LightImpact, HapticPreset::HeavyImpact,
                                         HapticPreset::LightImpact, HapticPreset::Success}));
    platform.ClearRecordedHaptics();
    EXPECT_TRUE(platform.recordedHaptics().empty());
}

TEST(Haptics, PastTheLimitRequestsAreCountedNotKept) {
    MapPrefs prefs;
    Platform platform(prefs);
    const size_t limit = Platform::kRecordedHapticsLimit;
    // The first requests up to the limit are Selection and the five beyond it HeavyImpact. The
    // last kept entry therefore tells whether the record holds the oldest requests or the newest.
    for (size_t i = 0; i < limit + 5; ++i)
        platform.Haptic(i < limit ? HapticPreset::Selection : HapticPreset::HeavyImpact);
    ASSERT_EQ(platform.recordedHaptics().size(), limit) << "the first requests are the ones kept";
    EXPECT_EQ(platform.recordedHaptics().back(), HapticPreset::Selection);
    // The counter goes on past the limit, so the number of requests stays known even though five
    // of them were not kept.
    EXPECT_EQ(platform.recordedHapticCount(), limit + 5);

    // The count is read right before the call and compared right after it, so only allocations
    // made around this one request matter.
    const uint64_t before = graze::testing::AllocationCount();
    platform.Haptic(HapticPreset::Success);
    EXPECT_EQ(graze::testing::AllocationCount(), before) << "a full record grows no further";
    // Clearing must reset the counter along with the list, and make room so that the next request
    // is recorded again.
    platform.ClearRecordedHaptics();
    EXPECT_EQ(platform.recordedHapticCount(), 0u);
    platform.Haptic(HapticPreset::Warning);
    EXPECT_EQ(platform.recordedHaptics(), std::vector<HapticPreset>{HapticPreset::Warning}) << "a clear starts again";
}

TEST(Haptics, WithAPlayerTheyGoToTheHost) {
    MapPrefs prefs;
    Platform platform(prefs);
    std::vector<HapticPreset> played;
    // Once a player is set, it receives the request and the record stays empty; a request is
    // either played or recorded, not both.
    platform.hapticPlayer = [&](HapticPreset p) { played.push_back(p); };
    platform.Haptic(HapticPreset::MediumImpact);
    EXPECT_EQ(played, std::vector<HapticPreset>{HapticPreset::MediumImpact});
    EXPECT_TRUE(platform.recordedHaptics().empty());
    EXPECT_STREQ(engine::HapticPresetName(HapticPreset::MediumImpact), "MediumImpact");
}

TEST(Screen, TheHostSetsTheSizeAndChangesAreAnnounced) {
    MapPrefs prefs;
    Platform platform(prefs);
    std::vector<glm::ivec2> changes;
    platform.screenSizeChanged.Subscribe([&](int w, int h) { changes.push_back({w, h}); });
    platform.SetScreenSize(1080, 2340);
    // Setting the same size again must not announce a change, which is why only one entry is
    // expected below.
    platform.SetScreenSize(1080, 2340);
    engine::log::MemorySink log;
    // A negative size is refused as a whole: the old size stays, nobody is told, and the log names
    // the reason.
    platform.SetScreenSize(-1, 100);
    EXPECT_EQ(platform.ScreenSize(), glm::ivec2(1080, 2340));
    EXPECT_EQ(changes, std::vector<glm::ivec2>{glm::ivec2(1080, 2340)});
    EXPECT_TRUE(log.Contains("negative"));
}

TEST(Settings, VersionAndBuildModeComeFromTheHost) {
    MapPrefs prefs;
    Platform store(prefs, {.applicationVersion = "1.4.2", .buildMode = engine::BuildMode::Store});
    EXPECT_EQ(store.ApplicationVersion(), "1.4.2");
    EXPECT_EQ(store.buildMode(), engine::BuildMode::Store);
    EXPECT_FALSE(store.isDevelopmentBuild());

    // Without settings from a host, the version is the project's own and the build counts as a
    // development build.
    Platform dev(prefs);
    EXPECT_EQ(dev.ApplicationVersion(), engine::ProjectVersion());
    EXPECT_TRUE(dev.isDevelopmentBuild());
    // Kept in a local variable because begin() and end() must come from the same string.
    const std::string version = engine::ProjectVersion();
    // Two dots mean a version of three parts, like 1.4.2.
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
}

}  // namespace
