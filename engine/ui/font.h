#pragma once
// Font: a TrueType font (stb_truetype) for the UI's texts: metrics, kerning, line breaking and
// glyph bitmaps. Sizes are em sizes in canvas units (a fontSize of 40 is 40 units from the em's top
// to its bottom); glyphs are rasterized at the pixel size the screen needs, into the UI's atlas.
//
// The host gives the path (the build copies DejaVu Sans to assets/fonts/DejaVuSans.ttf):
//   auto font = engine::ui::Font::Load(assets + "/fonts/DejaVuSans.ttf");
// Any character the font has draws: the whole of Latin-1 and more (é, ü, ß, ç, ñ, €...); one it
// lacks draws as the font's missing-glyph box. Bad UTF-8 bytes read as U+FFFD.
#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::ui {

// The file the build puts under its assets folder.
inline constexpr const char* kDefaultFontAsset = "fonts/DejaVuSans.ttf";

// Appends the code points of UTF-8 `text`; a malformed sequence reads as U+FFFD.
void DecodeUtf8(std::string_view text, std::vector<char32_t>& out);

// One laid-out line: code points [begin, end) of the text, and its width without trailing spaces.
struct TextLine {
    uint32_t begin = 0, end = 0;
    float width = 0;
};

class Font {
public:
    // Nothing, with an error naming the file (logged, and in `error` when given), when it is missing,
    // not a regular file, larger than kMaxFontBytes, unreadable or not a font.
    static std::shared_ptr<Font> Load(const std::string& path, std::string* error = nullptr);
    static constexpr size_t kMaxFontBytes = 64u << 20;  // far above any UI font
    // From a font file's bytes; nothing, with `error` saying why, when they are not a font or not one
    // that can be read safely (a table past the end, a structure too long for its table, CFF outlines).
    static std::shared_ptr<Font> FromMemory(std::vector<uint8_t> bytes, std::string name, std::string* error = nullptr);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return _name; }
    // Unique among the fonts of this process: keys the atlas's glyphs.
    uint32_t id() const { return _id; }

    // ---- metrics at an em size, in the same units
    float Ascent(float size) const;   // baseline to the top of the tallest glyphs, positive
    float Descent(float size) const;  // baseline to the bottom, negative
    // Baseline to baseline.
    float LineHeight(float size, float lineSpacing = 1) const;
    float Advance(char32_t c, float size) const;
    float Kerning(char32_t left, char32_t right, float size) const;
    bool HasGlyph(char32_t c) const;

    // Breaks `count` code points into lines: at '\n', and, when maxWidth > 0, before a word that would
    // pass maxWidth (inside a word only when the word alone is wider). Replaces `lines`.
    void BreakLines(const char32_t* text, size_t count, float size, float maxWidth, std::vector<TextLine>& lines) const;
    // Top of the first line to the bottom of the last: ascent - descent + (lines - 1) line heights.
    float BlockHeight(int lines, float size, float lineSpacing = 1) const;
    // The width of the widest line and the block height of `text` laid out like a Text would.
    glm::vec2 Measure(std::string_view utf8, float size, float maxWidth = 0, float lineSpacing = 1) const;

    // ---- glyph bitmaps (the atlas's side)
    struct Bitmap {
        int width = 0, height = 0;
        glm::ivec2 offset{0};        // bottom-left corner from the pen on the baseline, pixels, y up
        std::vector<uint8_t> alpha;  // coverage, bottom row first
    };
    // `c` at `pixelSize` pixels per em, dilated by `outline` pixels when that is not 0. False for a
    // glyph with no outline of its own (a space): the bitmap is then empty.
    bool Rasterize(char32_t c, int pixelSize, int outline, Bitmap& out) const;

private:
    Font() = default;
    int GlyphIndex(char32_t c) const;
    int LookUpGlyph(char32_t c) const;  // the character map, checked against the glyph count
    float Scale(float size) const;

    std::string _name;
    uint32_t _id = 0;
    std::vector<uint8_t> _bytes;
    struct Info;
    std::unique_ptr<Info> _info;
    int _ascent = 0, _descent = 0, _lineGap = 0;
    std::array<int, 256> _latin{};  // glyph indices of Latin-1, looked up once
    std::array<int, 256> _latinAdvance{};
    mutable std::unordered_map<char32_t, int> _otherGlyphs;
    mutable std::vector<char32_t> _measureText;
    mutable std::vector<TextLine> _measureLines;
    mutable std::vector<uint8_t> _raster;
};

}  // namespace engine::ui
