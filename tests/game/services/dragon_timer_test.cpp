/*
 * Checks the date type that counts 100-ns ticks and the way the dragon timer is saved with it. One
 * known instant, written as Unix seconds, as ticks and as the two saved texts, runs through most
 * of the tests. The timer goes into the prefs as a decimal number that holds both the ticks and
 * the kind, and it is read back through DataManager. Zone tests switch the process's TZ for their
 * duration, so they affect the whole process while they run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/storage/prefs.h"
#include "game/progression/save/data_manager.h"

using namespace Tarvek;

namespace {

// 2025-01-02T03:04:05Z: 739252 days after 0001-01-01 (719162 up to 1970-01-01, then 20090), plus
// 3 h 4 min 5 s = 11045 s, in 100-ns ticks.
constexpr int64_t kKnownUtcTicks = 739252LL * 864'000'000'000LL + 11045LL * 10'000'000LL;
// Ties the worked-out sum to the written number at compile time, so a slip in either stops the
// build.
static_assert(kKnownUtcTicks == 638'713'838'450'000'000LL);
constexpr int64_t kKnownUnixSeconds = 1'735'787'045;  // the same instant
// The UTC kind sets bit 62; the local kind bit 63, which makes the text negative.
constexpr const char* kKnownUtcText = "5250399856877387904";     // kKnownUtcTicks + 2^62
// The local kind is saved with UTC ticks, so this text is the same in whatever zone it is written.
constexpr const char* kKnownLocalText = "-8584658198404775808";  // kKnownUtcTicks + 2^63 - 2^64
// 19800 s, which is 198,000,000,000 ticks.
constexpr int64_t kKolkataOffsetTicks = (5 * 3600 + 30 * 60) * DateTime::kTicksPerSecond;

// Sets the process's time zone for one test and puts the old one back.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        // Copied into a string at once, because the pointer from getenv may no longer hold the old
        // value after setenv.
        if (const char* old = std::getenv("TZ")) _old = old;
        Set(zone);
    }
    // A variable that was not set before is removed again, not left as an empty one, and tzset
    // makes the C library read the change.
    ~TimeZone() {
        if (_old)
            Set(_old->c_str());
        else {
            unsetenv("TZ");
            tzset();
        }
    }
    // Static, so a test can change the zone again midway while its guard object still restores the
    // first value.
    static void Set(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::optional<std::string> _old;
};

// The browser's clock takes its zone from the page's host, not from TZ: there the zone tests have
// nothing to stand on. Everywhere else a wrong offset is a fault.
#ifdef __EMSCRIPTEN__
#define REQUIRE_ZONE(offset)                                  \
    if (LocalUtcOffsetSeconds(kKnownUnixSeconds) != (offset)) \
    GTEST_SKIP() << "this platform does not take its time zone from TZ"
#else
// A macro and not a function, because a failed ASSERT or a skip has to return from the test
// itself.
#define REQUIRE_ZONE(offset) ASSERT_EQ(LocalUtcOffsetSeconds(kKnownUnixSeconds), (offset))
#endif

struct TimerFixture : testing::Test {
    // Declared before the world, which keeps a raw pointer to it, so it is destroyed later.
    std::unique_ptr<engine::storage::Prefs> prefs = engine::storage::MakeMemoryPrefs();
    engine::World world;
    DataManager* data = nullptr;
    void SetUp() override {
        world.Provide<engine::storage::Prefs>(prefs.get());
        data = world.CreateObject("DataManager")->AddComponent<DataManager>();
    }
};

}  // namespace

TEST(DateTimeEncoding, TheKnownInstantHasItsTickCount) {
    const DateTime utc = DateTime::FromUnixSeconds(kKnownUnixSeconds);
    EXPECT_EQ(utc.UtcTicks(), kKnownUtcTicks);
    EXPECT_EQ(utc.Ticks(), kKnownUtcTicks);
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(std::to_string(utc.ToBinary()), kKnownUtcText);
    // Holds in whatever zone the machine has, since the saved number does not contain the offset.
    EXPECT_EQ(std::to_string(utc.ToLocalTime().ToBinary()), kKnownLocalText);
}

// The top two bits hold the kind and the rest the ticks: 42 has kind bits 0, so it is unspecified,
// while -1 has every bit set and is refused. The largest tick count is accepted and one more is
// not. Negative ticks given directly are clamped to 0.
TEST(DateTimeEncoding, BinaryKindBitsAndRange) {
    EXPECT_EQ(DateTime::FromBinary(42), DateTime::FromUtcTicks(42, DateTimeKind::Unspecified));
    EXPECT_EQ(DateTime::FromBinary(42)->Kind(), DateTimeKind::Unspecified);
    EXPECT_FALSE(DateTime::FromBinary(-1).has_value());  // kind bits 3
    EXPECT_FALSE(DateTime::FromBinary(DateTime::kMaxTicks + 1).has_value());
    EXPECT_EQ(DateTime::FromBinary(DateTime::kMaxTicks)->Ticks(), DateTime::kMaxTicks);
    EXPECT_EQ(DateTime::FromUtcTicks(-5).UtcTicks(), 0);
}

TEST(DateTimeEncoding, SecondsSinceComparesInstants) {
    const DateTime start = DateTime::FromUnixSeconds(kKnownUnixSeconds, DateTimeKind::Local);
    const DateTime later = DateTime::FromUnixSeconds(kKnownUnixSeconds + 90, DateTimeKind::Local);
    EXPECT_DOUBLE_EQ(later.SecondsSince(start), 90.0);
    EXPECT_DOUBLE_EQ(start.SecondsSince(later), -90.0);
    // The two kinds differ here, yet the gap stays 90 s because instants are compared and not
    // clock readings.
    EXPECT_DOUBLE_EQ(later.SecondsSince(start.ToUniversalTime()), 90.0);
}

TEST(DateTimeEncoding, NowIsLocalAndUtcNowIsTheSameMoment) {
    const DateTime local = DateTime::Now();
    const DateTime utc = DateTime::UtcNow();
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
    // The clock is read twice, so a small gap is allowed, but a zone offset counted by mistake
    // would go far beyond a minute.
    EXPECT_LT(std::abs(utc.SecondsSince(local)), 60.0);
    EXPECT_GT(local.UtcTicks(), kKnownUtcTicks);
}

// With nothing saved, the timer equals a default DateTime, so tick 0 is what a caller sees for a
// timer that was never started.
TEST_F(TimerFixture, NeverStartedReadsTickZero) {
    const DateTime timer = data->GetDragonTimer();
    EXPECT_EQ(timer.Ticks(), 0);
    EXPECT_EQ(timer.Kind(), DateTimeKind::Unspecified);
    EXPECT_EQ(timer, DateTime{});
}

TEST_F(TimerFixture, UtcTimeIsStoredAsItsTextAndReadsBackTheSame) {
    data->SetDragonTimer(DateTime::FromUnixSeconds(kKnownUnixSeconds));
    EXPECT_EQ(prefs->GetString("DRAGONTIMER1"), kKnownUtcText);
    const DateTime back = data->GetDragonTimer();
    EXPECT_EQ(back.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(back.Ticks(), kKnownUtcTicks);
}

// Ticks() follows the local clock and UtcTicks() the instant, so in this zone they differ by 5 h
// 30 min. The save holds the UTC value, and reading adds the offset again.
TEST_F(TimerFixture, LocalTimeIsStoredAsItsUtcTicksWithTheLocalKind) {
    TimeZone zone("Asia/Kolkata");
    REQUIRE_ZONE(19800);
    const DateTime local = DateTime::FromUnixSeconds(kKnownUnixSeconds, DateTimeKind::Local);
    // 08:34:05 in Kolkata is 03:04:05 UTC.
    EXPECT_EQ(local.Ticks(), kKnownUtcTicks + kKolkataOffsetTicks);
    data->SetDragonTimer(local);
    EXPECT_EQ(prefs->GetString("DRAGONTIMER1"), kKnownLocalText);
    const DateTime back = data->GetDragonTimer();
    EXPECT_EQ(back.Kind(), DateTimeKind::Local);
    EXPECT_EQ(back.UtcTicks(), kKnownUtcTicks);
    EXPECT_EQ(back.Ticks(), local.Ticks());
    EXPECT_EQ(back, local);
}

TEST_F(TimerFixture, LocalTimeReadInAnotherZoneIsTheSameInstantInThatZone) {
    TimeZone zone("Asia/Kolkata");
    REQUIRE_ZONE(19800);
    data->SetDragonTimer(DateTime::FromUnixSeconds(kKnownUnixSeconds, DateTimeKind::Local));
    // Stands for a device that has moved to another zone between saving and reading. The instant
    // stays, and the local reading follows the new zone, here with offset 0.
    TimeZone::Set("UTC");
    const DateTime back = data->GetDragonTimer();
    EXPECT_EQ(back.UtcTicks(), kKnownUtcTicks);
    EXPECT_EQ(back.Ticks(), kKnownUtcTicks);
}

TEST_F(TimerFixture, LocalOffsetFollowsTheZonesRulesAtEachInstant) {
    TimeZone zone("Europe/Paris");
    REQUIRE_ZONE(3600);
    // The offset belongs to the instant asked about and not to today: January gives 3600 s and
    // this date 7200 s. The local and UTC ticks must then differ by 72,000,000,000.
    const int64_t july = kKnownUnixSeconds + 180LL * 86400;  // 2025-07-01, summer time
    EXPECT_EQ(LocalUtcOffsetSeconds(july), 7200);
    EXPECT_EQ(DateTime::FromUnixSeconds(july, DateTimeKind::Local).Ticks() - DateTime::FromUnixSeconds(july).Ticks(),
              7200 * DateTime::kTicksPerSecond);
}

TEST_F(TimerFixture, TheDevicesNowRoundTrips) {
    const DateTime now = DateTime::Now();
    data->SetDragonTimer(now);
    // The local kind sets the sign bit, so the saved text starts with a minus.
    EXPECT_EQ(prefs->GetString("DRAGONTIMER1").front(), '-');
    EXPECT_EQ(data->GetDragonTimer(), now);
    EXPECT_DOUBLE_EQ(data->GetDragonTimer().SecondsSince(now), 0.0);
}

// An unspecified time has kind bits 0, so its text is the bare tick count and no offset is applied
// on the way back.
TEST_F(TimerFixture, AnUnspecifiedTimeKeepsItsTicks) {
    data->SetDragonTimer(DateTime::FromUtcTicks(kKnownUtcTicks, DateTimeKind::Unspecified));
    EXPECT_EQ(prefs->GetString("DRAGONTIMER1"), std::to_string(kKnownUtcTicks));
    EXPECT_EQ(data->GetDragonTimer().Ticks(), kKnownUtcTicks);
    EXPECT_EQ(data->GetDragonTimer().Kind(), DateTimeKind::Unspecified);
}

struct BadTimerCase {
    const char* text;
};
// GoogleTest uses this to print the parameter, so a failure shows the text in quotes and a leading
// space can be seen.
inline std::ostream& operator<<(std::ostream& os, const BadTimerCase& c) { return os << '"' << c.text << '"'; }
class BadTimer : public testing::TestWithParam<BadTimerCase> {};

TEST_P(BadTimer, TextThatIsNoDateTimeStartsOverAndSaysSo) {
    auto prefs = engine::storage::MakeMemoryPrefs();
    engine::World world;
    world.Provide<engine::storage::Prefs>(prefs.get());
    auto* data = world.CreateObject("DataManager")->AddComponent<DataManager>();
    engine::log::MemorySink log;
    // Written straight to the prefs, since SetDragonTimer() takes a DateTime and could not store
    // such text.
    prefs->SetString("DRAGONTIMER1", GetParam().text);
    EXPECT_EQ(data->GetDragonTimer(), DateTime{});
    EXPECT_TRUE(log.Contains("DRAGONTIMER1 holds"));
}

// Covers no digits, digits followed by letters, a number whose kind bits are refused, one too
// large for 64 bits, and a leading space, which a lenient number parser would skip.
INSTANTIATE_TEST_SUITE_P(Timer, BadTimer,
                         testing::Values(BadTimerCase{"soon"}, BadTimerCase{"123abc"}, BadTimerCase{"-1"},
                                         BadTimerCase{"99999999999999999999"}, BadTimerCase{" 5"}));
