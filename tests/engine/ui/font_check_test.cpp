// A damaged font file is refused with a reason naming the file, before the font reader follows an
// offset out of its bytes: truncated, empty, random, or with one field of its tables spoiled.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Spoils copies of a real font one way at a time and checks that the loader refuses each with the
// expected reason. The byte helpers read and write big-endian fields, and the table helpers follow
// the font's own directory to the field a row wants to break. Each row is a name, a change to the
// bytes and a fragment of the error; the parameterised test loads the font afresh, applies the
// change, writes a file of its own and loads that. The helpers check no bounds, so a row finds its
// offsets while the tables they pass through are still whole, and writes afterwards. Two plain
// tests cover cut fonts in memory and paths that are not regular files.
std::vector<uint8_t> FontFileBytes() {
    std::ifstream in(FontPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Font files are big-endian, so the first byte is the high one: 01 02 reads as 258. The caller
// must keep at + 1 inside the bytes.
uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint32_t>(b[at] << 8 | b[at + 1]); }
// U16 returns an unsigned 32-bit value, so shifting it by 16 cannot reach a sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) << 16 | U16(b, at + 2); }
// Only the low 16 bits of v are stored; anything above them is dropped.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Put16(b, at, v >> 16);
    Put16(b, at + 2, v & 0xFFFF);
}

// The directory entry of `tag` (its offset field is at +8, its length at +12).
size_t Entry(const std::vector<uint8_t>& b, const char* tag) {
    // The table count is at byte 4 and the 16-byte records start at byte 12, so record 2 is at 12
    // + 32 = 44. The tag is a record's first four bytes.
    for (size_t i = 0; i < U16(b, 4); ++i)
        if (std::memcmp(b.data() + 12 + 16 * i, tag, 4) == 0) return 12 + 16 * i;
    // This marks the test as failed but does not stop it: the caller goes on with 0 as the entry.
    ADD_FAILURE() << "the test font has no " << tag << " table";
    return 0;
}
// Directory offsets count from the start of the file, so the result indexes the bytes directly.
size_t TableAt(const std::vector<uint8_t>& b, const char* tag) { return U32(b, Entry(b, tag) + 8); }

// Where glyph `g`'s outline begins in the file, and how long it is.
std::pair<size_t, size_t> Glyph(const std::vector<uint8_t>& b, uint32_t g) {
    const size_t loca = TableAt(b, "loca"), glyf = TableAt(b, "glyf");
    // The field at +50 of head picks the width of the loca entries: 0 for 16 bits, otherwise 32.
    const bool shortFormat = U16(b, TableAt(b, "head") + 50) == 0;
    // Short entries hold half the offset, so they are doubled: a stored 300 means byte 600 of
    // glyf.
    auto at = [&](uint32_t i) -> size_t { return shortFormat ? 2 * U16(b, loca + 2 * i) : U32(b, loca + 4 * i); };
    // A glyph ends where the next one begins, so loca holds one entry more than there are glyphs,
    // and a glyph without an outline has length 0.
    return {glyf + at(g), at(g + 1) - at(g)};
}
// The first glyph with an outline of `simple` (contours) or composite (components) kind.
uint32_t FirstGlyph(const std::vector<uint8_t>& b, bool simple) {
    const uint32_t glyphs = U16(b, TableAt(b, "maxp") + 4);
    for (uint32_t g = 0; g < glyphs; ++g) {
        const auto [at, length] = Glyph(b, g);
        // A glyph's header takes 10 bytes, so shorter entries, such as the empty one of a space,
        // are passed over. The contour count is signed: a composite stores a negative one, and
        // 0xFFFF must read as -1 here, not as 65535.
        if (length >= 10 && (static_cast<int16_t>(U16(b, at)) > 0) == simple) return g;
    }
    ADD_FAILURE() << "the test font has no " << (simple ? "simple" : "composite") << " glyph";
    return 0;
}

// One row of the table below. The text in what also becomes the test's name, so rows must still
// differ once everything but letters and digits is removed.
struct Spoilt {
    const char* what;
    // Gets the bytes of the intact font and changes them in place, or replaces them altogether.
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* reason;  // a fragment of the error
};

std::vector<uint8_t> RandomBytes(size_t n, bool withFontTag) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<uint8_t> b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    // 00 01 00 00 is the tag a TrueType file opens with. With it the bytes no longer fail for
    // their tag, and the reader has to refuse what follows. Needs n of at least 4.
    if (withFontTag) b[0] = 0, b[1] = 1, b[2] = 0, b[3] = 0;
    return b;
}

// Holds no state of its own: the row is the only input, and the font is read again for each, so no
// row sees another's damage.
class DamagedFont : public testing::TestWithParam<Spoilt> {};

TEST_P(DamagedFont, IsRefusedWithAReasonNamingTheFile) {
    std::vector<uint8_t> bytes = FontFileBytes();
    // An assertion rather than an expectation, because the rows index deep into the bytes and must
    // not run on a missing or tiny file.
    ASSERT_GT(bytes.size(), 100000u) << "the build copies DejaVu Sans to " << FontPath();
    GetParam().spoil(bytes);
    // CTest runs the rows at once: each its own file.
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name of a parameterised test has a slash before the row's name, which in a path would
    // ask for a folder.
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string path = ::testing::TempDir() + "damaged_font_" + name + ".ttf";
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before the loader opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // In place before the load, so that the message logged by the refusal is caught.
    engine::log::MemorySink log;
    std::string error;
    // The checks from here on do not stop the test, so the file is still removed when one of them
    // fails.
    EXPECT_EQ(Font::Load(path, &error), nullptr) << GetParam().what;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    // Pins down which check refused the font: a row refused for some other reason fails here.
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << GetParam().what << ": " << error;
    EXPECT_TRUE(log.Contains(path));
    std::remove(path.c_str());
}

auto Truncate(double fraction) {
    return [fraction](std::vector<uint8_t>& b) {
        // The new length is rounded down: half of 101 bytes is 50.
        b.resize(static_cast<size_t>(static_cast<double>(b.size()) * fraction));
    };
}
auto TruncateTo(size_t n) {
    // A resize past the end would pad with zeros instead of cutting, but the test has already
    // required more than 100000 bytes.
    return [n](std::vector<uint8_t>& b) { b.resize(n); };
}

// The rows run from damage to the whole file towards single fields deep in one table. Turning the
// last letter of a tag into X hides that table from a lookup by tag while the directory stays well
// formed, so the reason is a lacking table and not a broken directory.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFont,
    testing::Values(
        Spoilt{"empty", TruncateTo(0), "too short"}, Spoilt{"11 bytes", TruncateTo(11), "too short"},
        Spoilt{"the 12-byte header alone", TruncateTo(12), "table directory runs past the end"},
        Spoilt{"the directory cut", TruncateTo(100), "table directory runs past the end"},
        Spoilt{"the first 2000 bytes", TruncateTo(2000), "a table lies past the end"},
        Spoilt{"half", Truncate(0.5), "a table lies past the end"},
        Spoilt{"all but the last byte", [](auto& b) { b.pop_back(); }, "a table lies past the end"},
        Spoilt{"random bytes", [](auto& b) { b = RandomBytes(4096, false); }, "not a TrueType or OpenType font"},
        Spoilt{"random bytes behind a font tag", [](auto& b) { b = RandomBytes(4096, true); }, "cut short"},
        Spoilt{"a collection header cut short", [](auto& b) { b = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1}; },
               "collection cut short"},
        Spoilt{"a collection pointing past its end",
               [](auto& b) { b = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0xFF, 0, 0}; }, "outside the file"},
        Spoilt{"a directory of 65535 tables", [](auto& b) { Put16(b, 4, 0xFFFF); }, "table directory runs past"},
        Spoilt{"the cmap table placed past the end",
               [](auto& b) { Put32(b, Entry(b, "cmap") + 8, static_cast<uint32_t>(b.size())); },
               "a table lies past the end"},
        Spoilt{"the glyf table longer than the file", [](auto& b) { Put32(b, Entry(b, "glyf") + 12, 0xFFFFFFF0); },
               "a table lies past the end"},
        Spoilt{"no glyf table (CFF-like)", [](auto& b) { b[Entry(b, "glyf") + 3] = 'X'; }, "no TrueType outlines"},
        Spoilt{"no cmap table", [](auto& b) { b[Entry(b, "cmap") + 3] = 'X'; }, "lacks a table"},
        Spoilt{"a head table too short", [](auto& b) { Put32(b, Entry(b, "head") + 12, 20); }, "too short"},
        Spoilt{"an em of 0 units", [](auto& b) { Put16(b, TableAt(b, "head") + 18, 0); }, "its em"},
        Spoilt{"an unknown glyph location format", [](auto& b) { Put16(b, TableAt(b, "head") + 50, 2); },
               "unknown glyph location format"},
        Spoilt{"65535 glyphs in maxp", [](auto& b) { Put16(b, TableAt(b, "maxp") + 4, 0xFFFF); }, "too short"},
        Spoilt{"no glyph metrics", [](auto& b) { Put16(b, TableAt(b, "hhea") + 34, 0); }, "no glyph metrics"},
        Spoilt{"a glyph past its glyf table",
               [](auto& b) {
                   // The last location entry, in either format.
                   const size_t loca = TableAt(b, "loca");
                   // With glyphs + 1 entries in loca, the one at index glyphs is the end of the
                   // last glyph.
                   const uint32_t glyphs = U16(b, TableAt(b, "maxp") + 4);
                   // The short format doubles what it stores, so 0xFFFF stands for byte 131070;
                   // the long one takes its value as it is.
                   if (U16(b, TableAt(b, "head") + 50) == 0)
                       Put16(b, loca + 2 * glyphs, 0xFFFF);
                   else
                       Put32(b, loca + 4 * glyphs, 0x7FFFFFFF);
               },
               "outside its glyf table"},
        Spoilt{"every character map placed outside cmap",
               [](auto& b) {
                   // cmap opens with 4 bytes, the record count in the last two. Records of 8 bytes
                   // follow, each ending in the 32-bit offset of its map, counted from the start
                   // of cmap.
                   const size_t cmap = TableAt(b, "cmap");
                   // Record 2 has its offset at cmap + 4 + 16 + 4 = cmap + 24. Each record is
                   // moved, so the reader has no good map left to choose.
                   for (uint32_t i = 0; i < U16(b, cmap + 2); ++i) Put32(b, cmap + 4 + 8 * i + 4, 0x00FFFFF0);
               },
               "outside its cmap table"},
        Spoilt{"every character map in format 2",
               [](auto& b) {
                   const size_t cmap = TableAt(b, "cmap");
                   // A map starts with its 16-bit format number. Records that share one map just
                   // write the same 2 again, and the offsets being followed are not touched.
                   for (uint32_t i = 0; i < U16(b, cmap + 2); ++i) Put16(b, cmap + U32(b, cmap + 4 + 8 * i + 4), 2);
               },
               "format the font reader does not know"},
        Spoilt{"format 12 groups past the map's table",
               [](auto& b) {
                   const size_t cmap = TableAt(b, "cmap");
                   for (uint32_t i = 0; i < U16(b, cmap + 2); ++i) {
                       const size_t map = cmap + U32(b, cmap + 4 + 8 * i + 4);
                       // The group count of a format 12 map is at +12. Groups take 12 bytes each,
                       // so 0x00FFFFFF of them would need some 201 million bytes. Maps in other
                       // formats stay as they were.
                       if (U16(b, map) == 12) Put32(b, map + 12, 0x00FFFFFF);
                   }
               },
               "(format 12) cut short"},
        Spoilt{"format 4 search fields that walk off the segments",
               [](auto& b) {
                   // Every record names the format 4 map, whose search fields are then spoilt.
                   const size_t cmap = TableAt(b, "cmap");
                   // 0 can mean "none found", since offset 0 is the cmap header and never a map.
                   uint32_t format4 = 0;
                   for (uint32_t i = 0; i < U16(b, cmap + 2); ++i)
                       if (U16(b, cmap + U32(b, cmap + 4 + 8 * i + 4)) == 4) format4 = U32(b, cmap + 4 + 8 * i + 4);
                   // Inside this lambda the assertion returns from the lambda alone; the test body
                   // goes on, already marked as failed.
                   ASSERT_NE(format4, 0u);
                   // With all records on one map the reader cannot avoid the damage by preferring
                   // another format.
                   for (uint32_t i = 0; i < U16(b, cmap + 2); ++i) Put32(b, cmap + 4 + 8 * i + 4, format4);
                   // The last of the search fields, at +12, is derived from the segment count, so
                   // the reader can compare it with the value that count gives.
                   Put16(b, cmap + format4 + 12, 0xFFFE);
               },
               "broken search fields"},
        Spoilt{"a format 4 glyph array pointing past the map's table",
               [](auto& b) {
                   const size_t cmap = TableAt(b, "cmap");
                   uint32_t format4 = 0;
                   for (uint32_t i = 0; i < U16(b, cmap + 2); ++i)
                       if (U16(b, cmap + U32(b, cmap + 4 + 8 * i + 4)) == 4) format4 = U32(b, cmap + 4 + 8 * i + 4);
                   ASSERT_NE(format4, 0u);
                   for (uint32_t i = 0; i < U16(b, cmap + 2); ++i) Put32(b, cmap + 4 + 8 * i + 4, format4);
                   // The first segment's range offset, far past the table.
                   const size_t map = cmap + format4, segments = U16(b, map + 6) / 2;
                   // Three arrays of 2 bytes a segment and 2 bytes of padding lie between +14 and
                   // the range offsets: with 10 segments the first is at 14 + 60 + 2 = 76. A range
                   // offset counts from its own position, so this one points 65520 bytes further
                   // on.
                   Put16(b, map + 14 + 6 * segments + 2, 0xFFF0);
               },
               "pointing outside its table"},
        Spoilt{"a glyph counting more contours than it holds",
               [](auto& b) { Put16(b, Glyph(b, FirstGlyph(b, true)).first, 0x7FFF); }, "contours run past it"},
        Spoilt{"a glyph whose instructions run past it",
               [](auto& b) {
                   const size_t at = Glyph(b, FirstGlyph(b, true)).first;
                   // The contour end points start after the 10-byte header, 2 bytes each, and the
                   // instruction length follows them: at +16 for a glyph of three contours.
                   Put16(b, at + 10 + 2 * U16(b, at), 0xFFFF);
               },
               "instructions run past it"},
        Spoilt{"a glyph whose contours end out of order",
               [](auto& b) {
                   // The first glyph of two contours or more: its second contour ends before its first.
                   uint32_t g = FirstGlyph(b, true);
                   while (U16(b, Glyph(b, g).first) < 2) ++g;
                   const size_t ends = Glyph(b, g).first + 10;
                   // Copying the first end point is enough, as the ends must rise: if both are 3,
                   // the second contour has no points.
                   Put16(b, ends + 2, U16(b, ends));
               },
               "out of order"},
        Spoilt{"a glyph whose points run past it",
               [](auto& b) {
                   // The last contour ends at the last point a 16-bit count can name.
                   const size_t at = Glyph(b, FirstGlyph(b, true)).first;
                   // Points are numbered from 0 across the whole glyph, so a last end of 0xFFFE
                   // claims 65535 points.
                   Put16(b, at + 10 + 2 * (U16(b, at) - 1), 0xFFFE);
               },
               "points run past it"},
        Spoilt{"a composite glyph naming itself",
               [](auto& b) {
                   const uint32_t g = FirstGlyph(b, false);
                   // A composite's first part starts at +10 with its flags, and the glyph it names
                   // is at +12.
                   Put16(b, Glyph(b, g).first + 12, g);
               },
               "cycle"},
        Spoilt{"a composite glyph naming a glyph past the last",
               [](auto& b) { Put16(b, Glyph(b, FirstGlyph(b, false)).first + 12, 0xFFFF); },
               "a glyph the font does not have"},
        Spoilt{"a composite glyph placed by points",
               [](auto& b) {
                   const size_t at = Glyph(b, FirstGlyph(b, false)).first + 10;
                   // Bit 2 says the part's arguments are x and y offsets; without it they are
                   // point numbers to match. The other flags stay, so the part keeps its size.
                   Put16(b, at, U16(b, at) & ~2u);
               },
               "placed by points"},
        Spoilt{"a composite glyph whose last part says more follow",
               [](auto& b) {
                   // Every part of the first composite says another follows: the last runs past it.
                   const auto [begin, length] = Glyph(b, FirstGlyph(b, false));
                   // The bound keeps the 4 bytes of flags and glyph index inside the glyph before
                   // they are read.
                   for (size_t at = begin + 10; at + 4 <= begin + length;) {
                       const uint32_t flags = U16(b, at);
                       // Bit 32 says that another part follows.
                       Put16(b, at, flags | 32);
                       // A part is 4 bytes, then two arguments of a word or a byte each, then no
                       // scale, one scale, two scales or a 2 x 2 matrix. Flags of 1 and 8 give 4 +
                       // 4 + 2 = 10 bytes.
                       at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0);
                       // Tests the flags as they were before the write: the changed ones would
                       // never show the real last part.
                       if (!(flags & 32)) break;
                   }
               },
               "runs past it"},
        Spoilt{"a GPOS lookup list past its table", [](auto& b) { Put16(b, TableAt(b, "GPOS") + 8, 0xFFFF); },
               "GPOS kerning points outside its table"},
        Spoilt{"a GPOS pair lookup claiming 65535 subtables",
               [](auto& b) {
                   // The lookup list's offset is at +8 of GPOS and counts from the start of GPOS.
                   const size_t gpos = TableAt(b, "GPOS"), list = gpos + U16(b, gpos + 8);
                   bool spoilt = false;
                   for (uint32_t i = 0; i < U16(b, list) && !spoilt; ++i) {
                       // The list is a count followed by 16-bit offsets, which count from the list
                       // itself and not from GPOS.
                       const size_t lookup = list + U16(b, list + 2 + 2 * i);
                       // Lookup type 2 is pair adjustment, the kerning kind, and its subtable
                       // count is at +4. Spoiling the first such lookup ends the loop.
                       if (U16(b, lookup) == 2) Put16(b, lookup + 4, 0xFFFF), spoilt = true;
                   }
                   // Without a pair lookup the bytes would be unchanged, and the row would blame
                   // the loader for accepting a sound font.
                   ASSERT_TRUE(spoilt) << "the test font kerns through GPOS";
               },
               "GPOS kerning points outside its table"},
        Spoilt{"a kern table claiming 65535 pairs", [](auto& b) { Put16(b, TableAt(b, "kern") + 10, 0xFFFF); },
               "kern table is cut short"}),
    [](const testing::TestParamInfo<Spoilt>& info) {
        std::string name;
        // Names of parameterised tests may not hold spaces or punctuation, so "11 bytes" becomes
        // "11bytes". The cast matters because isalnum is undefined for negative values.
        for (const char* c = info.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// Whatever length a download or a copy stops at, the cut font is refused (the last table ends at
// the file's end, so every cut loses part of one), and never read past its end.
TEST(Fonts, EveryTruncationIsRefused) {
    const std::vector<uint8_t> whole = FontFileBytes();
    ASSERT_GT(whole.size(), 100000u);
    // The intact bytes must load first, or the refusals below would prove nothing.
    ASSERT_NE(Font::FromMemory(whole, "whole"), nullptr);
    // Tries lengths 0, 1499, 2998 and so on, odd and even alike, and stops short of the whole
    // font, which is valid.
    for (size_t n = 0; n < whole.size(); n += 1499) {
        std::string why;
        // The prefix is copied into a vector of its own, so a read past the cut leaves that vector
        // instead of landing on the rest of the font.
        EXPECT_EQ(Font::FromMemory({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)}, "cut", &why),
                  nullptr)
            << n << " bytes";
        EXPECT_FALSE(why.empty()) << n << " bytes";
    }
}

TEST(Fonts, AFolderOrADeviceIsNotAFont) {
    engine::log::MemorySink log;
    // Reading /dev/zero never comes to an end, so the loader has to look at the kind of file
    // before it reads to the end of it.
    for (const std::string& path : {::testing::TempDir(), std::string("/dev/zero")}) {
        std::string why;
        EXPECT_EQ(Font::Load(path, &why), nullptr) << path;
        EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
        EXPECT_NE(why.find(path), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace uitest
