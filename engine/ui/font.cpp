#include "engine/ui/font.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"

// The one definition of stb_truetype, kept private to this file.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace engine::ui {

struct Font::Info {
    stbtt_fontinfo font;
};

namespace {

std::atomic<uint32_t> g_nextFontId{0};

}  // namespace

void DecodeUtf8(std::string_view text, std::vector<char32_t>& out) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        int extra;
        char32_t c;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + static_cast<size_t>(k) >= n) {
                ok = false;
                break;
            }
            const unsigned char cont = s[i + static_cast<size_t>(k)];
            if ((cont & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (cont & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are as bad as broken bytes.
        static constexpr char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || c < kMinimum[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<size_t>(extra) + 1;
    }
}

// ---------------------------------------------------------------- loading

std::shared_ptr<Font> Font::Load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        log::Error("Font: cannot open '{}': {}", path, std::strerror(errno));
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        log::Error("Font: cannot read '{}'", path);
        return nullptr;
    }
    std::string error;
    auto font = FromMemory(std::move(bytes), path, &error);
    if (!font) log::Error("Font: '{}' {}", path, error);
    return font;
}

std::shared_ptr<Font> Font::FromMemory(std::vector<uint8_t> bytes, std::string name, std::string* error) {
    auto fail = [&](const char* why) -> std::shared_ptr<Font> {
        if (error) *error = why;
        return nullptr;
    };
    if (bytes.size() < 12) return fail("is not a font: too short to hold a font header");
    const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0 || static_cast<size_t>(offset) + 12 > bytes.size() || !stbtt__isfont(bytes.data() + offset))
        return fail("is not a TrueType or OpenType font");
    std::shared_ptr<Font> font(new Font());
    font->_bytes = std::move(bytes);
    font->_info = std::make_unique<Info>();
    if (!stbtt_InitFont(&font->_info->font, font->_bytes.data(), offset))
        return fail("is not a usable font: its tables are missing or damaged");
    font->_name = std::move(name);
    font->_id = ++g_nextFontId;
    stbtt_GetFontVMetrics(&font->_info->font, &font->_ascent, &font->_descent, &font->_lineGap);
    for (int c = 0; c < 256; ++c) {
        font->_latin[static_cast<size_t>(c)] = stbtt_FindGlyphIndex(&font->_info->font, c);
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&font->_info->font, font->_latin[static_cast<size_t>(c)], &advance, &bearing);
        font->_latinAdvance[static_cast<size_t>(c)] = advance;
    }
    return font;
}

Font::~Font() = default;

// ---------------------------------------------------------------- metrics

float Font::Scale(float size) const { return stbtt_ScaleForMappingEmToPixels(&_info->font, size); }

int Font::GlyphIndex(char32_t c) const {
    if (c < 256) return _latin[c];
    auto it = _otherGlyphs.find(c);
    if (it != _otherGlyphs.end()) return it->second;
    const int index = stbtt_FindGlyphIndex(&_info->font, static_cast<int>(c));
    _otherGlyphs.emplace(c, index);
    return index;
}

bool Font::HasGlyph(char32_t c) const { return GlyphIndex(c) != 0; }

float Font::Ascent(float size) const { return static_cast<float>(_ascent) * Scale(size); }
float Font::Descent(float size) const { return static_cast<float>(_descent) * Scale(size); }

float Font::LineHeight(float size, float lineSpacing) const {
    return static_cast<float>(_ascent - _descent + _lineGap) * Scale(size) * lineSpacing;
}

float Font::Advance(char32_t c, float size) const {
    if (c < 0x20) return 0;  // control characters take no room
    int advance;
    if (c < 256) {
        advance = _latinAdvance[c];
    } else {
        int bearing = 0;
        stbtt_GetGlyphHMetrics(&_info->font, GlyphIndex(c), &advance, &bearing);
    }
    return static_cast<float>(advance) * Scale(size);
}

float Font::Kerning(char32_t left, char32_t right, float size) const {
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&_info->font, GlyphIndex(left), GlyphIndex(right))) *
           Scale(size);
}

float Font::BlockHeight(int lines, float size, float lineSpacing) const {
    if (lines <= 0) return 0;
    return Ascent(size) - Descent(size) + static_cast<float>(lines - 1) * LineHeight(size, lineSpacing);
}

// ---------------------------------------------------------------- line breaking

void Font::BreakLines(const char32_t* text, size_t count, float size, float maxWidth,
                      std::vector<TextLine>& lines) const {
    lines.clear();
    if (count == 0) return;
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t lineStart = 0;
    size_t lastSpace = kNone;  // the first space of the last run of spaces after a word on this line
    float widthAtSpace = 0;
    float x = 0, content = 0;  // pen, and pen after the last non-space
    char32_t prev = 0;
    for (size_t i = 0; i < count; ++i) {
        const char32_t c = text[i];
        if (c == U'\n') {
            lines.push_back({static_cast<uint32_t>(lineStart), static_cast<uint32_t>(i), content});
            lineStart = i + 1;
            x = content = 0;
            prev = 0;
            lastSpace = kNone;
            continue;
        }
        float advance = Advance(c, size) + (prev ? Kerning(prev, c, size) : 0.0f);
        if (maxWidth > 0 && c != U' ' && x + advance > maxWidth && i > lineStart) {
            if (lastSpace != kNone) {
                lines.push_back({static_cast<uint32_t>(lineStart), static_cast<uint32_t>(lastSpace), widthAtSpace});
                size_t next = lastSpace;
                while (next < count && text[next] == U' ') ++next;
                lineStart = next;
                x = content = 0;
                prev = 0;
                lastSpace = kNone;
                i = next - 1;  // the loop steps to `next`
                continue;
            }
            // One word wider than the line: it breaks where it has to.
            lines.push_back({static_cast<uint32_t>(lineStart), static_cast<uint32_t>(i), content});
            lineStart = i;
            x = content = 0;
            lastSpace = kNone;
            advance = Advance(c, size);
        }
        if (c == U' ' && i > lineStart && text[i - 1] != U' ') {
            lastSpace = i;
            widthAtSpace = content;
        }
        x += advance;
        if (c != U' ') content = x;
        prev = c;
    }
    lines.push_back({static_cast<uint32_t>(lineStart), static_cast<uint32_t>(count), content});
}

glm::vec2 Font::Measure(std::string_view utf8, float size, float maxWidth, float lineSpacing) const {
    _measureText.clear();
    DecodeUtf8(utf8, _measureText);
    BreakLines(_measureText.data(), _measureText.size(), size, maxWidth, _measureLines);
    float width = 0;
    for (const TextLine& line : _measureLines) width = std::max(width, line.width);
    return {width, BlockHeight(static_cast<int>(_measureLines.size()), size, lineSpacing)};
}

// ---------------------------------------------------------------- bitmaps

bool Font::Rasterize(char32_t c, int pixelSize, int outline, Bitmap& out) const {
    out.width = out.height = 0;
    out.alpha.clear();
    const int glyph = GlyphIndex(c);
    if (stbtt_IsGlyphEmpty(&_info->font, glyph)) return false;
    const float scale = Scale(static_cast<float>(pixelSize));
    int x0, y0, x1, y1;  // y down from the baseline
    stbtt_GetGlyphBitmapBox(&_info->font, glyph, scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return false;
    _raster.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    stbtt_MakeGlyphBitmap(&_info->font, _raster.data(), w, h, w, scale, scale, glyph);

    const int o = std::max(0, outline);
    out.width = w + 2 * o;
    out.height = h + 2 * o;
    out.offset = {x0 - o, -y1 - o};
    out.alpha.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    auto coverage = [&](int x, int yTop) -> int {  // in the glyph's own box, rows top first
        if (x < 0 || yTop < 0 || x >= w || yTop >= h) return 0;
        return _raster[static_cast<size_t>(yTop) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    };
    for (int y = 0; y < out.height; ++y) {
        const int yTop = (out.height - 1 - y) - o;  // this output row in the glyph's rows
        for (int x = 0; x < out.width; ++x) {
            int value;
            if (o == 0) {
                value = coverage(x, yTop);
            } else {
                // The outline is the glyph grown by `o` pixels, its rim faded over one pixel.
                float best = 0;
                for (int dy = -o - 1; dy <= o + 1; ++dy)
                    for (int dx = -o - 1; dx <= o + 1; ++dx) {
                        const int cov = coverage(x - o + dx, yTop + dy);
                        if (cov == 0) continue;
                        const float weight =
                            std::clamp(static_cast<float>(o) + 1.0f - std::sqrt(static_cast<float>(dx * dx + dy * dy)),
                                       0.0f, 1.0f);
                        best = std::max(best, static_cast<float>(cov) * weight);
                    }
                value = static_cast<int>(best + 0.5f);
            }
            out.alpha[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(value);
        }
    }
    return true;
}

}  // namespace engine::ui
