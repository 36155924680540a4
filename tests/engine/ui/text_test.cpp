// Fonts and texts: loading and its errors, UTF-8, metrics, line breaking, the Text component's
// layout in its rect, and the glyph atlas.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// The font is loaded on the first call and shared by the tests after it. A failed load would be
// kept as null as well, which the assertion at the end of the loading test reports.
std::shared_ptr<Font> Dejavu() {
    static std::shared_ptr<Font> font = Font::Load(FontPath());
    return font;
}

// Smallest box around a text's vertices. The limits start inverted so that the first vertex sets
// both; a text with no vertices would give a large negative size, so call it after something has
// been built.
Rect Bounds(const Text* t) {
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const auto& v : t->vertices()) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

std::u32string Decoded(std::string_view s) {
    std::vector<char32_t> out;
    DecodeUtf8(s, out);
    return {out.begin(), out.end()};
}

TEST(Fonts, LoadingNamesTheFileThatIsMissingOrNotAFont) {
    // Catches the log lines written while it is in scope, so the checks below can look for the
    // path that failed.
    engine::log::MemorySink log;
    EXPECT_EQ(Font::Load("/nonexistent/fonts/Nope.ttf"), nullptr);
    EXPECT_TRUE(log.Contains("/nonexistent/fonts/Nope.ttf"));

    const std::string path = ::testing::TempDir() + "not_a_font.ttf";
    // The stream is a temporary that is closed at the end of this statement, so the content is on
    // disk before Load reads it. Its length takes it past the check for short data, on to the
    // check of the font type.
    std::ofstream(path) << "this is a text file pretending to be a font, long enough to have a header";
    EXPECT_EQ(Font::Load(path), nullptr);
    EXPECT_TRUE(log.Contains(path));
    EXPECT_TRUE(log.Contains("not a TrueType or OpenType font"));
    std::remove(path.c_str());

    std::string why;
    // Three bytes stop at the length check. From memory there is no path to name, so the reason
    // comes back through the string.
    EXPECT_EQ(Font::FromMemory({0, 1, 0}, "tiny", &why), nullptr);
    EXPECT_NE(why.find("too short"), std::string::npos);

    ASSERT_NE(Dejavu(), nullptr) << "the build copies DejaVu Sans to " << FontPath();
}

// Each bad byte gives one replacement character of its own, and decoding goes on at the next byte,
// so a damaged sequence does not swallow the text behind it.
TEST(Fonts, Utf8DecodesAndBadBytesBecomeReplacementCharacters) {
    EXPECT_EQ(Decoded("Aé€😀"), U"Aé€😀");
    // The literal is split because a hex escape takes in all hex digits that follow, and b is one.
    EXPECT_EQ(Decoded("a\xFF"
                      "b"),
              U"a\uFFFDb")
        << "a byte that starts nothing";
    EXPECT_EQ(Decoded("\xC3"), U"\uFFFD") << "cut short at the end";
    EXPECT_EQ(Decoded("\xE2\x82"
                      "x"),
              U"\uFFFD\uFFFDx")
        << "cut short before a letter: the letter survives";
    EXPECT_EQ(Decoded("\xC0\xAF"), U"\uFFFD\uFFFD") << "an overlong slash";
    // The payload bits would add up to 0xD800, the first surrogate, which is not a character, so
    // all three bytes are rejected.
    EXPECT_EQ(Decoded("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD") << "a surrogate";
}

TEST(Fonts, LatinOneAndBeyondHaveGlyphs) {
    const Font& f = *Dejavu();
    for (char32_t c : std::u32string(U"éèêëàâäçüöôßñÆæøÅ¿¡€ŒœŠ"))
        EXPECT_TRUE(f.HasGlyph(c)) << "U+" << std::hex << static_cast<uint32_t>(c);
    EXPECT_FALSE(f.HasGlyph(U'\u4E2D')) << "no Chinese in DejaVu Sans: it draws the missing-glyph box";
}

// The descent is negative, below the baseline, so ascent minus descent is the height of one line.
// Each further line adds one line height: three lines give ascent - descent + 2 * LineHeight.
TEST(Fonts, MetricsScaleWithSizeAndKerningPullsPairsTogether) {
    const Font& f = *Dejavu();
    EXPECT_GT(f.Ascent(40), 0);
    EXPECT_LT(f.Descent(40), 0);
    EXPECT_NEAR(f.Advance('W', 80), 2 * f.Advance('W', 40), 1e-4f);
    EXPECT_NEAR(f.LineHeight(40, 1.5f), 1.5f * f.LineHeight(40), 1e-4f);
    EXPECT_LT(f.Kerning('A', 'V', 40), 0) << "A and V tuck into each other";
    // Kerning belongs to the pair, so a width is the sum of the advances plus the negative
    // correction between them. Text measured letter by letter would come out too wide.
    EXPECT_NEAR(f.Measure("AV", 40).x, f.Advance('A', 40) + f.Advance('V', 40) + f.Kerning('A', 'V', 40), 1e-4f);
    EXPECT_NEAR(f.Measure("ab", 40).y, f.Ascent(40) - f.Descent(40), 1e-4f);
    EXPECT_NEAR(f.Measure("a\nb\nc", 40).y, f.Ascent(40) - f.Descent(40) + 2 * f.LineHeight(40), 1e-4f);
    EXPECT_EQ(f.Measure("", 40), glm::vec2(0));
}

// Breaks the text and returns each line as a string, checking the widths on the way. TextLine
// holds a half-open range of code point indices, not bytes, so it must be applied to the decoded
// text.
std::vector<std::u32string> Lines(const Font& f, std::string_view text, float size, float width) {
    std::vector<char32_t> cps;
    DecodeUtf8(text, cps);
    std::vector<TextLine> lines;
    f.BreakLines(cps.data(), cps.size(), size, width, lines);
    std::vector<std::u32string> out;
    for (const TextLine& l : lines) {
        // A width of 0 or less means no limit. A single character may be wider than the limit,
        // because a line has to take at least one or breaking would not advance.
        EXPECT_TRUE(width <= 0 || l.width <= width + 1e-3f || l.end - l.begin == 1) << "a line wider than allowed";
        out.emplace_back(cps.begin() + l.begin, cps.begin() + l.end);
    }
    return out;
}

TEST(Fonts, LinesBreakBetweenWordsAndInsideWordsOnlyWhenTheyMust) {
    const Font& f = *Dejavu();
    const float size = 40;
    // Measured from the font rather than written as a number, so one unit more is just enough for
    // two words and not for the third.
    const float twoWords = f.Measure("grow the", size).x;
    using L = std::vector<std::u32string>;
    EXPECT_EQ(Lines(f, "grow the herd", size, twoWords + 1), (L{U"grow the", U"herd"}));
    EXPECT_EQ(Lines(f, "grow the herd", size, 0), (L{U"grow the herd"})) << "no width: one line";
    EXPECT_EQ(Lines(f, "one\ntwo\n", size, 0), (L{U"one", U"two", U""})) << "every newline starts a line";
    // The line is barely wider than the a, so the three spaces cannot fit on it. They vanish at
    // the break instead of starting the next line.
    EXPECT_EQ(Lines(f, "a   b", size, f.Measure("a", size).x + 1), (L{U"a", U"b"})) << "spaces at a break go";
    const L split = Lines(f, "Weideland", size, f.Measure("Wei", size).x + 1);
    // At least three, not exactly three: how many letters fit in the width of "Wei" depends on the
    // letters that follow.
    ASSERT_GE(split.size(), 3u) << "a word wider than the line breaks inside";
    std::u32string joined;
    for (const auto& l : split) joined += l;
    EXPECT_EQ(joined, U"Weideland") << "and loses nothing";

    std::vector<char32_t> cps;
    DecodeUtf8("herd   ", cps);
    std::vector<TextLine> lines;
    f.BreakLines(cps.data(), cps.size(), size, 0, lines);
    EXPECT_NEAR(lines[0].width, f.Measure("herd", size).x, 1e-4f) << "trailing spaces take no width";
}

// Gives each test a text of known size, so limits such as 400 and 200 below are the rect's width
// and height. The canvas scale is 1 here, which makes units and pixels the same.
class Texts : public UITest {
protected:
    Text* text = nullptr;
    void SetUp() override {
        UITest::SetUp();
        // 400 x 200 at (100, 100).
        text = Add<Text>("label", Root(), {{0, 0}, {0, 0}, {0, 0}, {400, 200}, {100, 100}});
        text->SetFontSize(40);
    }
};

// The bounds are read without a frame being drawn, so the layout has to be brought up to date when
// asked for. Once the text may run on, its width is the preferred width.
TEST_F(Texts, WrapsInItsRectOrRunsOn) {
    text->SetText("A herd of baby sheep grazing the endless field at dawn");
    EXPECT_GT(text->lineCount(), 1);
    EXPECT_LE(text->textBounds().width, 400.01f);
    text->SetHorizontalOverflow(HorizontalOverflow::Overflow);
    EXPECT_EQ(text->lineCount(), 1);
    EXPECT_GT(text->textBounds().width, 400);
    EXPECT_NEAR(text->preferredSize().x, text->textBounds().width, 1e-3f);
}

TEST_F(Texts, TruncateDropsTheLinesThatDoNotFit) {
    text->SetText("one\ntwo\nthree\nfour\nfive\nsix");
    EXPECT_EQ(text->lineCount(), 6) << "overflow by default";
    text->SetVerticalOverflow(VerticalOverflow::Truncate);
    const Font& f = *Dejavu();
    // The number of whole lines that fit is worked out from the font's own metrics. BlockHeight
    // grows with the line count, so the loop ends at the first count that is taller than 200.
    int fit = 0;
    while (f.BlockHeight(fit + 1, 40) <= 200) ++fit;
    EXPECT_EQ(text->lineCount(), fit);
    EXPECT_LE(text->textBounds().height, 200);
}

TEST_F(Texts, BestFitShrinksToTheLargestSizeThatFits) {
    text->SetText("Spend your herd on evolutions and spells");
    // With best fit on, this is the upper limit and the 10 below is the lower one. 120 is far too
    // large for the rect, so the search has to go down.
    text->SetFontSize(120);
    text->SetBestFit(true, 10);
    const float size = text->appliedFontSize();
    EXPECT_LT(size, 120);
    EXPECT_GE(size, 10);
    const Font& f = *Dejavu();
    // The same question the component has to answer: wrapped at 400, does the block stay within
    // the rect? The small slack absorbs rounding in the sums.
    auto fits = [&](float s) {
        const glm::vec2 m = f.Measure(text->text(), s, 400);
        return m.y <= 200.01f && m.x <= 400.01f;
    };
    EXPECT_TRUE(fits(size));
    EXPECT_FALSE(fits(size + 1)) << "one size more would not fit";
}

// y points up, so an upper anchor puts the bottom of the block at 200 - h and a lower anchor at 0.
// Centring takes half of the space left over, (400 - w) / 2 or (200 - h) / 2.
TEST_F(Texts, AlignmentPlacesTheBlockInTheRect) {
    text->SetText("Mow");
    const float w = Dejavu()->Measure("Mow", 40).x;
    const float h = Dejavu()->BlockHeight(1, 40);
    const Rect local = text->rectTransform().rect();  // (0, 0, 400, 200): the pivot is at the corner
    const struct {
        TextAnchor anchor;
        float x, y;
    } cases[] = {
        {TextAnchor::UpperLeft, 0, 200 - h},
        {TextAnchor::UpperCenter, (400 - w) / 2, 200 - h},
        {TextAnchor::UpperRight, 400 - w, 200 - h},
        {TextAnchor::MiddleLeft, 0, (200 - h) / 2},
        {TextAnchor::MiddleCenter, (400 - w) / 2, (200 - h) / 2},
        {TextAnchor::LowerRight, 400 - w, 0},
    };
    for (const auto& c : cases) {
        text->SetAlignment(c.anchor);
        EXPECT_TRUE(RectNear(text->textBounds(), {local.x + c.x, local.y + c.y, w, h}, 1e-3f))
            << "anchor " << static_cast<int>(c.anchor);
    }
}

TEST_F(Texts, GlyphQuadsLieInsideTheTextAndOnWholePixels) {
    text->SetText("Ég");
    text->SetAlignment(TextAnchor::MiddleCenter);
    DrawUI();
    ASSERT_EQ(text->quadCount(), 2);
    const Rect b = text->textBounds();
    // Vertices are in screen pixels while textBounds is in the rect's own space, hence the 100
    // added for the rect's corner. One pixel of slack allows for the rounding to whole pixels,
    // which keeps glyphs sharp.
    for (const auto& v : text->vertices()) {
        EXPECT_GE(v.position.x, 100 + b.x - 1);
        EXPECT_LE(v.position.x, 100 + b.xMax() + 1);
        EXPECT_GE(v.position.y, 100 + b.y - 1) << "the g's tail stays above the descent";
        EXPECT_LE(v.position.y, 100 + b.yMax() + 1) << "the É's accent stays below the ascent";
        EXPECT_EQ(v.position.x, std::round(v.position.x));
        EXPECT_EQ(v.position.y, std::round(v.position.y));
    }
    text->SetOutline(Color(0, 0, 0, 1), 3);
    DrawUI();
    EXPECT_EQ(text->quadCount(), 4) << "an outline glyph under each glyph";
    EXPECT_EQ(text->vertices()[0].color, Color(0, 0, 0, 1)) << "outlines first";
    // Each quad has four vertices and the two outline quads come first, so vertex 8 is the first
    // of the letters themselves.
    EXPECT_EQ(text->vertices()[8].color, text->color());
}

// A score may be set each frame, so equal text must not mark the component as changed. One
// different digit costs one rebuild.
TEST_F(Texts, TheSameStringAgainRebuildsNothing) {
    text->SetText("1234");
    DrawUI();
    text->SetText("1234");
    DrawUI();
    EXPECT_EQ(ui.lastFrame().geometryRebuilds, 0);
    text->SetText("1235");
    DrawUI();
    EXPECT_EQ(ui.lastFrame().geometryRebuilds, 1);
}

TEST_F(Texts, GlyphsAreRasterizedAtTheSizeTheyShowAt) {
    text->SetText("ü");
    DrawUI();
    const int before = ui.atlas().glyphCount();
    const float height40 = Bounds(text).height;
    // Glyphs are stored per pixel size: 40 units are now 20 pixels, which is a second entry next
    // to the old one. Heights may differ from half by a pixel or so, because glyph images have
    // whole-pixel sizes.
    SetScreen(624, 1344);  // half the pixels: new, smaller glyphs
    EXPECT_EQ(ui.atlas().glyphCount(), before + 1);
    EXPECT_NEAR(Bounds(text).height, height40 / 2, 1.5f);
    text->transform().SetLocalScale(1.4f);  // a bounce scales the quads, it rasterizes nothing
    DrawUI();
    EXPECT_EQ(ui.atlas().glyphCount(), before + 1);
}

TEST_F(Texts, WithoutAFontItSaysSoOnceAndDrawsOnceOneIsLoaded) {
    engine::log::MemorySink log;
    // The text has no font of its own and relies on the default one. Two frames without it must
    // give one log line, and the text must build by itself once a font is set, with one quad for
    // each of the five letters.
    ui.SetDefaultFont(nullptr);
    text->SetText("Graze");
    DrawUI();
    DrawUI();
    EXPECT_EQ(log.Count("no font"), 1);
    EXPECT_EQ(text->quadCount(), 0);
    ui.SetDefaultFont(Dejavu());
    DrawUI();
    EXPECT_EQ(text->quadCount(), 5);
}

TEST(GlyphAtlas, AFullAtlasDropsItsGlyphsAndTextsBuildAgain) {
    Atlas atlas(128, "small");
    const Font& f = *Dejavu();
    const uint32_t generation = atlas.glyphGeneration();
    // Starts the frame's allowance of one clear. The loop uses it up: each letter is still found,
    // but those from before the clear are gone, so fewer than 26 remain and the generation has
    // gone up to tell texts that their glyphs are stale.
    atlas.BeginFrame();
    for (char32_t c = 'A'; c <= 'Z'; ++c) ASSERT_NE(atlas.FindGlyph(f, c, 36), nullptr);
    EXPECT_GT(atlas.glyphGeneration(), generation) << "26 glyphs of 36 pixels do not fit in 128 x 128";
    EXPECT_LT(atlas.glyphCount(), 26);
    const Atlas::Glyph* w = atlas.FindGlyph(f, 'W', 36);
    ASSERT_NE(w, nullptr);
    EXPECT_GT(w->size.x, 10);

    // Once per frame: a frame that asks for more than fits goes without the rest.
    engine::log::MemorySink log;
    int missing = 0;
    // Still the same frame, so there is no second clear and FindGlyph returns null for what does
    // not fit. Clearing again would pull away glyphs that the frame has already used. The shortage
    // is logged once, not per letter.
    for (char32_t c = 'a'; c <= 'z'; ++c) missing += atlas.FindGlyph(f, c, 36) == nullptr;
    EXPECT_GT(missing, 0);
    EXPECT_EQ(log.Count("full"), 1);
    atlas.BeginFrame();
    // Size 37 has not been asked for before, so this needs new room and cannot be answered from
    // what is stored.
    EXPECT_NE(atlas.FindGlyph(f, 'q', 37), nullptr) << "a new frame may clear again";
}

TEST(GlyphAtlas, OutlineGlyphsAreTheGlyphsGrown) {
    Atlas atlas(512);
    const Font& f = *Dejavu();
    // Copied by value, so the comparison does not depend on where the atlas keeps its entries
    // while more are added.
    const Atlas::Glyph plain = *atlas.FindGlyph(f, 'O', 40);
    const Atlas::Glyph grown = *atlas.FindGlyph(f, 'O', 40, 3);
    // An outline of 3 adds 3 pixels on each side: 6 in width and height, with the offset moved 3
    // back so that the glyph stays centred in it.
    EXPECT_EQ(grown.size, plain.size + glm::vec2(6));
    EXPECT_EQ(grown.offset, plain.offset - glm::vec2(3));
    const Atlas::Glyph space = *atlas.FindGlyph(f, ' ', 40);
    EXPECT_EQ(space.size, glm::vec2(0)) << "nothing to draw for a space";
    // The outlined O is an entry of its own, and the space is stored too although it has no
    // pixels, so asking again finds it.
    EXPECT_EQ(atlas.glyphCount(), 3);
    EXPECT_EQ(atlas.FindGlyph(f, 'O', 40), atlas.FindGlyph(f, 'O', 40)) << "found, not made again";
}

}  // namespace
}  // namespace uitest
