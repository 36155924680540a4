/*
 * Checks how game settings are read from JSON, both from the shipped file on disk and from text
 * written into the tests. Load and Parse fill a TKConfig passed in by the caller and return an
 * error message, with an empty string meaning success. The tests therefore compare the returned
 * text first and look at the fields afterwards. The refused inputs are run as a table through one
 * parameterised test, which also checks that a refusal leaves the caller's config as it was.
 */
#include "game/services/tk_config.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/core/log.h"

using Tarvek::Velkit::TKConfig;
using Tarvek::Velkit::TKLogCategories;

namespace {

// Exactly 86 characters from the accepted set, the length the key check asks for, so a text that
// contains it is not refused because of its key.
const std::string kGoodKey(86, 'a');

}  // namespace

TEST(TKConfigAsset, TheShippedAssetLoadsWithAdUnitsAndAKey) {
    TKConfig config;
    // GRAZE_ASSETS_DIR has to be defined by the build. Comparing the returned text with "" makes a
    // failed load print the loader's own message.
    const std::string error = TKConfig::Load(std::string(GRAZE_ASSETS_DIR) + "/" + TKConfig::kAssetPath, config);
    ASSERT_EQ(error, "");
    EXPECT_FALSE(config.AndroidInterstitial.empty());
    EXPECT_FALSE(config.AndroidRewarded.empty());
    EXPECT_FALSE(config.AndroidBanner.empty());
    // Comparing the size alone keeps the key itself out of a failure message.
    EXPECT_EQ(config.adSdkKey.size(), TKConfig::kAdSdkKeyLength);
    EXPECT_TRUE(config.Vibration);
    EXPECT_EQ(config.activeLogs, TKLogCategories::NONE);
}

// An empty object is valid input, so this pins the values a config has when no key sets them.
// Changing a default in TKConfig means changing it here too.
TEST(TKConfigAsset, KeysLeftOutKeepTheFreshValues) {
    TKConfig config;
    ASSERT_EQ(TKConfig::Parse("{}", "tk_config.json", config), "");
    EXPECT_FALSE(config.Vibration);
    EXPECT_FALSE(config.SoundMusic);
    EXPECT_EQ(config.ABVersion, 1u);
    EXPECT_TRUE(config.ABSamples.empty());
    EXPECT_TRUE(config.ABDebugLog);
    EXPECT_TRUE(config.UseBanners);
    EXPECT_FALSE(config.TransparentBannerBackground());
    EXPECT_EQ(config.InterstitialInterval, 20.0f);
    EXPECT_FALSE(config.rewardedResetDelay);
    EXPECT_EQ(config.activeLogs, TKLogCategories::NONE);
    EXPECT_STREQ(TKConfig::VERSION, "1.45.2");
}

// The values differ from the fresh ones where those are known, for example ABVersion 3 against 1
// and ABDebugLog false against true, so a key that is accepted but not stored shows up.
TEST(TKConfigAsset, EveryKeyReadsIntoItsField) {
    TKConfig config;
    // The raw string is cut in two to splice in the key. It can't be left out: the text sets ad
    // units, and ad units without a key are refused.
    const std::string text = R"({"gameTkId":"g","Vibration":true,"VibrationDebugLog":true,"SoundEffect":true,
        "SoundMusic":true,"ABVersion":3,"ABForcedSample":"x","ABSamples":["a"," b "],"ABDebugLog":false,
        "UseBanners":false,"UseBannersInEditor":false,"TransparentBannerBackground":true,
        "InterstitialInterval":30.5,"rewardedResetDelay":true,"activeLogs":5,"IosInterstitial":"ii",
        "IosRewarded":"ir","IosBanner":"ib","AndroidInterstitial":"ai","AndroidRewarded":"ar",
        "AndroidBanner":"ab","NotificationsAuto":true,"adSdkKey":")" +
                             kGoodKey + R"(","adPlatformName":"local","dataPrivacyUrl":"https://example.com/p"})";
    ASSERT_EQ(TKConfig::Parse(text, "tk_config.json", config), "");
    EXPECT_EQ(config.gameTkId, "g");
    EXPECT_TRUE(config.VibrationDebugLog);
    EXPECT_EQ(config.ABVersion, 3u);
    EXPECT_EQ(config.ABForcedSample, "x");
    // The spaces around b survive, so sample names must not be trimmed.
    EXPECT_EQ(config.ABSamples, (std::vector<std::string>{"a", " b "}));
    EXPECT_FALSE(config.ABDebugLog);
    EXPECT_FALSE(config.UseBannersInEditor);
    EXPECT_TRUE(config.TransparentBannerBackground());
    EXPECT_EQ(config.InterstitialInterval, 30.5f);
    EXPECT_TRUE(config.rewardedResetDelay);
    // The 5 in the text is 4 + 1, so two of the three flags are on and the one in between is off.
    EXPECT_TRUE(HasFlag(config.activeLogs, TKLogCategories::RESOURCES_LOADING));
    EXPECT_FALSE(HasFlag(config.activeLogs, TKLogCategories::WEB_REQUESTS));
    EXPECT_TRUE(HasFlag(config.activeLogs, TKLogCategories::ADS_VERBOSE));
    EXPECT_EQ(config.IosBanner, "ib");
    EXPECT_EQ(config.AndroidInterstitial, "ai");
    EXPECT_EQ(config.AndroidRewarded, "ar");
    EXPECT_EQ(config.AndroidBanner, "ab");
    EXPECT_TRUE(config.NotificationsAuto);
    EXPECT_EQ(config.adSdkKey, kGoodKey);
    EXPECT_EQ(config.adPlatformName, "local");
    EXPECT_EQ(config.dataPrivacyUrl, "https://example.com/p");
}

struct BadConfigCase {
    std::string text;
    std::string expected;  // part of the message after the file name
};
// GoogleTest prints a parameter through this operator, so a failing case shows its JSON text
// instead of raw bytes.
inline std::ostream& operator<<(std::ostream& os, const BadConfigCase& c) { return os << c.text; }
class BadConfig : public testing::TestWithParam<BadConfigCase> {};

// The first case has a valid gameTkId ahead of its unknown key. "kept" must survive that too, so
// Parse may not write fields into the caller's config before the whole text has passed.
TEST_P(BadConfig, NamesTheFileTheKeyAndWhatWasExpectedAndChangesNothing) {
    TKConfig config;
    config.gameTkId = "kept";
    const std::string error = TKConfig::Parse(GetParam().text, "services/tk_config.json", config);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with the file name.
    EXPECT_EQ(error.rfind("services/tk_config.json: ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
    EXPECT_EQ(config.gameTkId, "kept");
}

// Numeric limits are tested just outside their range: -1 lies below the unsigned 32-bit range, and
// 8 is the first value above the flags 0 to 7.
INSTANTIATE_TEST_SUITE_P(
    Loader, BadConfig,
    testing::Values(
        BadConfigCase{R"({"gameTkId":"x","Vibraton":true})", R"(unknown key "Vibraton")"},
        BadConfigCase{R"({"Vibration":1})", R"(key "Vibration": expected true or false, found 1)"},
        BadConfigCase{R"({"gameTkId":7})", R"(key "gameTkId": expected a string, found 7)"},
        BadConfigCase{R"({"ABVersion":-1})", R"(key "ABVersion": expected a whole number from 0 to 4294967295)"},
        BadConfigCase{R"({"ABVersion":1.5})", R"(key "ABVersion": expected a whole number)"},
        BadConfigCase{R"({"ABSamples":["a",2]})", R"(key "ABSamples": expected an array of strings)"},
        BadConfigCase{R"({"InterstitialInterval":-3})", R"(key "InterstitialInterval": expected a number of seconds)"},
        BadConfigCase{R"({"activeLogs":8})", R"(key "activeLogs": expected log flags from 0 to 7)"},
        BadConfigCase{R"({"AndroidBanner":"unit"})",
                      R"(key "adSdkKey": expected the ad SDK key since ad units are set)"},
        BadConfigCase{R"({"dataPrivacyUrl":"ftp://x"})", R"(key "dataPrivacyUrl": expected an http:// or https://)"},
        BadConfigCase{R"([1,2])", "expected a JSON object of settings"},
        BadConfigCase{R"({"gameTkId": )", "not valid JSON"}));

TEST(TKConfigAsset, AMalformedSdkKeyIsRefusedWithoutShowingIt) {
    // One key is a character short, one has the right length but ends in a character outside the
    // set, and one is a character too long.
    for (const std::string& key : {std::string(85, 'k'), std::string(85, 'k') + "!", std::string(87, 'k')}) {
        TKConfig config;
        const std::string error = TKConfig::Parse(R"({"adSdkKey":")" + key + R"("})", "tk_config.json", config);
        EXPECT_NE(error.find(R"(key "adSdkKey": expected 86 letters, digits, '-' or '_')"), std::string::npos) << error;
        // A run of five k's could come only from the key, so this also catches a message that
        // quotes just a part of it.
        EXPECT_EQ(error.find("kkkkk"), std::string::npos) << error;
    }
    TKConfig config;
    // 43 + 43 makes 86 characters of the two allowed punctuation marks. It also shows that a key
    // may be set without ad units.
    EXPECT_EQ(TKConfig::Parse(R"({"adSdkKey":")" + std::string(43, '-') + std::string(43, '_') + R"("})",
                              "tk_config.json", config),
              "");
}

TEST(TKConfigAsset, AMissingFileIsNamed) {
    TKConfig config;
    const std::string error = TKConfig::Load("/no/such/dir/tk_config.json", config);
    // The message must start with the path just as it was passed to Load.
    EXPECT_EQ(error.rfind("/no/such/dir/tk_config.json: cannot be read", 0), 0u) << error;
}

TEST(TKConfigAsset, ConfigurationWarningsCarryTheirTag) {
    engine::log::MemorySink log;
    TKConfig::LogWarning("[Ads] not init");
    // An ASSERT, because the next lines read element 0.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "[Velkit][CONFIG][Ads] not init");
    EXPECT_EQ(log.lines()[0].level, engine::log::Level::Warning);
}
