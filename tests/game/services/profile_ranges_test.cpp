// The services' profile store reads every value through its range, as the game's save does.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/storage/prefs.h"
#include "game/services/tk_config.h"
#include "game/services/tk_data_manager.h"

using namespace Tarvek::Velkit;

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
// 2020-01-01T00:00:00Z, the oldest install the store believes.
constexpr int kFirstTimestamp = 1'577'836'800;

// A profile store on its own, without the hub, in a world that provides in-memory preferences. The
// preferences are declared before the world, so they are destroyed after it and the pointer the
// world was given stays valid. The store is a component created in that world, and this struct
// does not own it.
struct Profile {
    std::unique_ptr<engine::storage::Prefs> prefs = engine::storage::MakeMemoryPrefs();
    engine::World world;
    TKDataManager* store = nullptr;
    explicit Profile(const std::function<void(engine::storage::Prefs&)>& seed) {
        world.Provide<engine::storage::Prefs>(prefs.get());
        // Seeding comes before the component is added, so the store finds the values in place from
        // its first moment.
        seed(*prefs);
        store = world.CreateObject("TKDataManager")->AddComponent<TKDataManager>();
    }
};

// One row: what to store, how to read it back, the value expected and the report expected.
struct ProfileCase {
    const char* what;
    std::function<void(engine::storage::Prefs&)> seed;
    // Returns double so that counters, flags and yes/no checks share one column. A double holds a
    // 32-bit int exactly, so comparing for equality is sound.
    std::function<double(TKDataManager&)> read;
    double expected;
    const char* line;  // the one line that reports it, or nullptr when in range
};

std::ostream& operator<<(std::ostream& os, const ProfileCase& c) { return os << c.what; }

// Builds a seed that stores one int. The key is captured as a pointer and used after this function
// has returned, so pass a string literal.
auto Int(const char* stored, int v) {
    return [stored, v](engine::storage::Prefs& p) { p.SetInt(stored, v); };
}

class ProfileRanges : public testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileRanges, ReadClampedAndToldOnce) {
    const ProfileCase& c = GetParam();
    Profile p(c.seed);
    // Created after the profile, so it records what the reads report and not what was logged while
    // the store was set up.
    engine::log::MemorySink log;
    // Reading three times shows two things: the value is the same each time, and the report is
    // given once and not on each read.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.read(*p.store), c.expected) << "read " << i;
    if (c.line) {
        EXPECT_EQ(log.Count(c.line), 1);
        // The expected line must also be the only one, so an additional report about the same
        // value fails the case.
        EXPECT_EQ(log.lines().size(), 1u);
    } else {
        EXPECT_TRUE(log.lines().empty());
    }
}

// Rows come in three forms. Counters outside 0..10000000 are pulled to the nearer end, so -4 reads
// as 0 and 2147483647 as 10000000. Flags accept 0 and 1, and anything else reads as 0, not as
// true. A timestamp below the 2020 floor is raised to it, while the largest int is in range, goes
// unreported and gives a negative difference because it lies in the future.
INSTANTIATE_TEST_SUITE_P(
    Profile, ProfileRanges,
    testing::Values(
        ProfileCase{"launches past the counter's top", Int("TK_PLAYER_LAUNCH_COUNT1", kIntMax),
                    [](TKDataManager& s) { return double(s.GetPlayerLaunchCount()); }, 10'000'000,
                    "[Velkit] TKDataManager: saved TK_PLAYER_LAUNCH_COUNT1 = 2147483647 is outside 0..10000000; "
                    "playing with 10000000"},
        ProfileCase{"negative games", Int("TK_PLAYER_GAME_COUNT1", -4),
                    [](TKDataManager& s) { return double(s.GetPlayerGameCount()); }, 0,
                    "saved TK_PLAYER_GAME_COUNT1 = -4 is outside 0..10000000"},
        ProfileCase{"negative interstitials", Int("INTERSTITIALS_NB1", kIntMin),
                    [](TKDataManager& s) { return double(s.GetInterstitialsNb()); }, 0,
                    "saved INTERSTITIALS_NB1 = -2147483648 is outside 0..10000000"},
        ProfileCase{"rewardeds in range", Int("REWARDEDS_NB1", 7),
                    [](TKDataManager& s) { return double(s.GetRewardedsNb()); }, 7, nullptr},
        ProfileCase{"levels played past the top", Int("LEVEL_PLAYED1", 10'000'001),
                    [](TKDataManager& s) { return double(s.GetLevelPlayed()); }, 10'000'000,
                    "saved LEVEL_PLAYED1 = 10000001 is outside 0..10000000"},
        ProfileCase{"levels won below zero", Int("LEVEL_WON1", -1),
                    [](TKDataManager& s) { return double(s.GetLevelWon()); }, 0,
                    "saved LEVEL_WON1 = -1 is outside 0..10000000"},
        // A first launch before 2020 reads as 2020; far in the past, the difference still fits.
        ProfileCase{"a first launch at -1", Int("TIMESTAMP1", -1),
                    [](TKDataManager& s) { return double(s.GetDiffTimestamp() > 0); }, 1,
                    "saved TIMESTAMP1 = -1 is outside 1577836800..2147483647; playing with 1577836800"},
        ProfileCase{"a first launch at the smallest int", Int("TIMESTAMP1", kIntMin),
                    [](TKDataManager& s) {
                        // The difference is taken from the raised floor. Subtracting the stored
                        // smallest int from the present time would not fit in an int.
                        return double(s.GetDiffTimestamp() == TKDataManager::GetTimestamp() - kFirstTimestamp);
                    },
                    1, "saved TIMESTAMP1 = -2147483648 is outside 1577836800..2147483647"},
        ProfileCase{"a first launch in 2038", Int("TIMESTAMP1", kIntMax),
                    [](TKDataManager& s) { return double(s.GetDiffTimestamp() < 0); }, 1, nullptr},
        ProfileCase{"a vibration of 2", Int("VIBRATION1", 2), [](TKDataManager& s) { return double(s.GetVibration()); },
                    0, "saved VIBRATION1 = 2 is neither 1 nor 0; playing with 0"},
        ProfileCase{"an ads consent of -1", Int("GDPR_ADS1", -1),
                    [](TKDataManager& s) { return double(s.GetGdprAds()); }, 0,
                    "saved GDPR_ADS1 = -1 is neither 1 nor 0"},
        ProfileCase{"a milestone flag of 5", Int("MMP_EVENT_1_level_played1", 5),
                    [](TKDataManager& s) { return double(s.IsMmpEventSent("1_level_played")); }, 0,
                    "saved MMP_EVENT_1_level_played1 = 5 is neither 1 nor 0"},
        ProfileCase{"a revenue below zero is dropped",
                    [](engine::storage::Prefs& p) {
                        // Two amounts are out of range: banner is below 0 and rewarded is above
                        // 1000000. Only the banner is named in the log, as the whole case allows a
                        // single line.
                        p.SetString("GREYFEN_REVENUE1", R"({"banner":-3,"interstitial":0.25,"rewarded":1e300})");
                    },
                    [](TKDataManager& s) {
                        // An amount out of range is removed and not clamped, so the interstitial
                        // must be the one entry left.
                        const auto revenue = s.GetGreyfenRevenue();
                        return revenue.size() == 1 && revenue.count("interstitial") ? 1.0 : 0.0;
                    },
                    1, "GREYFEN_REVENUE1 holds banner = -3, outside 0..1000000; that amount is dropped"}));

TEST(ProfileRanges, CountersStopAtTheTopInsteadOfOverflowing) {
    Profile p(Int("LEVEL_PLAYED1", kIntMax));
    // Adding one to the stored largest int would overflow, which is undefined for a signed int.
    // The value is first brought down to 10000000, and the increment then stays at that top and is
    // written back.
    p.store->IncrementLevelPlayed(false);
    EXPECT_EQ(p.prefs->GetInt("LEVEL_PLAYED1"), 10'000'000);
    // Starts from the top itself, where 10000000 plus one must not be stored either.
    p.store->IncrementLevelPlayed(false);
    EXPECT_EQ(p.store->GetLevelPlayed(), 10'000'000);
}

TEST(ProfileRanges, ALongLanguageIsCut) {
    Profile p([](engine::storage::Prefs& prefs) { prefs.SetString("LANGUAGE1", std::string(1000, 'x')); });
    engine::log::MemorySink log;
    // The first 256 of the 1000 bytes are kept. The second read is cut the same way, but the log
    // still holds one report.
    EXPECT_EQ(p.store->GetLanguage(), std::string(256, 'x'));
    EXPECT_EQ(p.store->GetLanguage(), std::string(256, 'x'));
    EXPECT_EQ(log.Count("saved LANGUAGE1 is 1000 bytes long, more than 256"), 1);
}

TEST(ServicesConfiguration, ANumberPastADoubleIsInvalidJsonNotACrash) {
    TKConfig out;
    // A double ends near 1.8e308. The nlohmann parser raises an out_of_range exception for 1e999,
    // not a parse_error, so a handler for parse errors alone would let it escape. Parse has to
    // return it as a message that names the file and the number.
    const std::string error = TKConfig::Parse(R"({"gameTkId": 1e999})", "tk_config.json", out);
    EXPECT_NE(error.find("tk_config.json: not valid JSON"), std::string::npos) << error;
    EXPECT_NE(error.find("1e999"), std::string::npos) << error;
}

}  // namespace
