/*
 * Checks that the command line parser turns arguments into options or into an error text, and that
 * the README lists the same options as the help. Accepted lines are read back through the options
 * of the result, and refused ones must leave the options empty and put a telling phrase in the
 * error. Two tables drive the refusals: one for malformed input, one for values at and just past
 * the limits of each numeric option. A new option or a changed limit therefore has to be matched
 * here, in the help and in the README table.
 */
#include "app/cli.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

using graze::app::ParseCommandLine;

TEST(CommandLine, DefaultsAndEveryOption) {
    auto none = ParseCommandLine({});
    // An ASSERT rather than an EXPECT, because the lines below dereference the options and must
    // not run when there are none.
    ASSERT_TRUE(none.options);
    EXPECT_FALSE(none.options->headless);
    EXPECT_EQ(none.options->frames, 60);
    EXPECT_FLOAT_EQ(none.options->fixedDt, 1.0f / 60);

    // Mixes the two accepted spellings, a value as the next argument and a value after an equals
    // sign, so both must end in the same fields.
    auto all = ParseCommandLine({"--headless", "--frames", "120", "--fixed-dt=0.02", "--seed", "7", "--save-dir",
                                 "/tmp/x", "--dump", "out.json"});
    ASSERT_TRUE(all.options) << all.error;
    EXPECT_TRUE(all.options->headless);
    EXPECT_EQ(all.options->frames, 120);
    EXPECT_FLOAT_EQ(all.options->fixedDt, 0.02f);
    EXPECT_EQ(all.options->seed, 7u);
    EXPECT_EQ(all.options->saveDir, "/tmp/x");
    EXPECT_EQ(all.options->dumpFile, "out.json");
}

// One refused command line with a piece of text its error must contain. The text is searched for,
// not compared whole, so the rest of the wording may change freely. It must not be null here,
// unlike in the range table.
struct BadCase {
    std::vector<std::string> args;
    const char* mentions;
};

class BadCommandLine : public testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLine, IsRefusedWithAReason) {
    auto r = ParseCommandLine(GetParam().args);
    EXPECT_FALSE(r.options);
    EXPECT_NE(r.error.find(GetParam().mentions), std::string::npos) << r.error;
}

// The quoted fragments check that the message repeats what was typed. "12x" has to be refused as a
// whole instead of being read as 12, and "-3" has to be taken as the value of --frames, not as
// another option. For --pref, an empty name gets the same NAME=int:V hint as an argument without
// an equals sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLine,
    testing::Values(BadCase{{"--bogus"}, "unknown option '--bogus'"}, BadCase{{"--frames"}, "needs a value"},
                    BadCase{{"--frames", "ten"}, "'ten'"}, BadCase{{"--frames", "-3"}, "'-3'"},
                    BadCase{{"--frames", "12x"}, "'12x'"}, BadCase{{"--fixed-dt", "0"}, "--fixed-dt"},
                    BadCase{{"--fixed-dt", "nan"}, "--fixed-dt"}, BadCase{{"--seed", "1.5"}, "--seed"},
                    BadCase{{"--headless=yes"}, "takes no value"}, BadCase{{"--dump="}, "--dump"},
                    BadCase{{"frames"}, "unknown option"}, BadCase{{"--pref", "LEVEL1"}, "NAME=int:V"},
                    BadCase{{"--pref", "LEVEL1=int:eight"}, "'eight' is not a whole number"},
                    BadCase{{"--pref", "V=float:x"}, "'x' is not a number"},
                    BadCase{{"--pref", "V=bool:1"}, "the type 'bool'"}, BadCase{{"--pref", "=int:1"}, "NAME=int:V"},
                    BadCase{{"--screen", "1080"}, "WIDTHxHEIGHT"}, BadCase{{"--screen", "4x4"}, "WIDTHxHEIGHT"}));

// Each numeric option's range: the message names the option and its range; the bounds are inside.
struct RangeCase {
    std::vector<std::string> args;
    const char* mentions;  // nullptr: accepted
};

class OptionRanges : public testing::TestWithParam<RangeCase> {};

TEST_P(OptionRanges, OutsideIsRefusedNamingTheRangeAndTheBoundsAreIn) {
    auto r = ParseCommandLine(GetParam().args);
    // An accepted case ends here, since searching the error for a null pointer would be undefined
    // behaviour.
    if (!GetParam().mentions) {
        EXPECT_TRUE(r.options) << r.error;
        return;
    }
    EXPECT_FALSE(r.options);
    EXPECT_NE(r.error.find(GetParam().mentions), std::string::npos) << r.error;
}

// Limits are tested in pairs where it matters: 100000000 frames pass and 100000001 do not.
// 9223372036854775807 is the largest signed 64-bit number, so one more must be refused rather than
// wrapped, and int prefs stop in the same way at 2147483647. 1e999 is too big for a double and
// 1e-999 too small, so both must fail as values and not slip through as infinity or zero. NaN
// needs its own cases because every ordered comparison with it is false.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionRanges,
    testing::Values(RangeCase{{"--frames", "0"}, nullptr}, RangeCase{{"--frames", "100000000"}, nullptr},
                    RangeCase{{"--frames", "100000001"}, "--frames expects a count of frames from 0 to 100000000"},
                    RangeCase{{"--frames", "99999999999999999999"}, "--frames"},
                    RangeCase{{"--fixed-dt", "0.0001"}, nullptr}, RangeCase{{"--fixed-dt", "1"}, nullptr},
                    RangeCase{{"--fixed-dt", "1e-30"}, "--fixed-dt expects seconds per frame from 0.0001 to 1"},
                    RangeCase{{"--fixed-dt", "0.00009"}, "from 0.0001 to 1"},
                    RangeCase{{"--fixed-dt", "1.01"}, "from 0.0001 to 1"},
                    RangeCase{{"--fixed-dt", "inf"}, "--fixed-dt"}, RangeCase{{"--fixed-dt", "-inf"}, "--fixed-dt"},
                    RangeCase{{"--fixed-dt", "1e999"}, "--fixed-dt"}, RangeCase{{"--fixed-dt", "1e-999"}, "--fixed-dt"},
                    RangeCase{{"--seed", "0"}, nullptr}, RangeCase{{"--seed", "9223372036854775807"}, nullptr},
                    RangeCase{{"--seed", "9223372036854775808"}, "--seed expects a whole number from 0 to"},
                    RangeCase{{"--seed", "-1"}, "--seed"}, RangeCase{{"--screen", "16x8192"}, nullptr},
                    RangeCase{{"--screen", "15x100"}, "each side from 16 to 8192 pixels"},
                    RangeCase{{"--screen", "100x8193"}, "--screen"}, RangeCase{{"--screen", "-100x100"}, "--screen"},
                    RangeCase{{"--screen", "x"}, "--screen"}, RangeCase{{"--at", "0"}, nullptr},
                    RangeCase{{"--at", "3600"}, nullptr},
                    RangeCase{{"--at", "1e9"}, "--at expects seconds from 0 to 3600"},
                    RangeCase{{"--at", "nan"}, "--at"}, RangeCase{{"--at", "inf"}, "--at"},
                    RangeCase{{"--at", "-0.5"}, "--at"}, RangeCase{{"--pref", "X1=float:inf"}, "'inf' is not a number"},
                    RangeCase{{"--pref", "N1=int:2147483648"}, "is not a whole number"},
                    RangeCase{{"--pref", "N1=int:-2147483648"}, nullptr}));

TEST(CommandLine, SeededPrefsKeepTheirTypesAndOrder) {
    // The type ends at the first colon after the equals sign, so "string:a:b" keeps "a:b" as its
    // value, colon included.
    auto r = ParseCommandLine({"--pref", "LEVEL1=int:8", "--pref=VOLUME1=float:0.25", "--pref", "NAME1=string:a:b"});
    ASSERT_TRUE(r.options) << r.error;
    const auto& p = r.options->prefs;
    // The size is asserted first because the checks below index the list, in the order the options
    // were given.
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].name, "LEVEL1");
    EXPECT_EQ(p[0].intValue, 8);
    EXPECT_FLOAT_EQ(p[1].floatValue, 0.25f);
    EXPECT_EQ(p[2].type, graze::app::SeedPref::Type::String);
    EXPECT_EQ(p[2].stringValue, "a:b");
}

// The README's options table is one table (a blank line would split it) naming every option the
// help describes.
TEST(CommandLine, TheReadmeTableListsEveryOptionOfTheHelp) {
    // The first word of each help line that describes an option.
    std::set<std::string> help;
    std::istringstream usage(graze::app::Usage());
    // Only lines indented by exactly two spaces before the dashes count, so wrapped description
    // lines are passed over. For "  --frames N" the next blank is at index 10, giving 8 characters
    // from index 2: "--frames". With no blank after the name, the count becomes huge and substr
    // stops at the end of the line.
    for (std::string line; std::getline(usage, line);)
        if (line.rfind("  --", 0) == 0) help.insert(line.substr(2, line.find(' ', 2) - 2));

    std::ifstream readme(GRAZE_README);
    ASSERT_TRUE(readme) << GRAZE_README;
    std::set<std::string> table;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        // Rows count only from the header row on, so options mentioned earlier in the README are
        // not collected.
        if (line.rfind("| option", 0) == 0) inTable = true;
        if (!inTable) continue;
        // The first line that does not begin with a bar ends the table. Rows after a blank line
        // are thus left out of the set, and the comparison below fails.
        if (line.rfind("|", 0) != 0) break;
        // A row's first cell starts with `--name followed by a blank or the closing backtick.
        if (line.rfind("| `--", 0) == 0) table.insert(line.substr(3, line.find_first_of(" `", 3) - 3));
    }
    // Equality works both ways: an option missing from the README fails, and so does a row for an
    // option the help no longer has.
    EXPECT_EQ(table, help);
}
