#include "engine/ui/font.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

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

// ---------------------------------------------------------------- checking a font's bytes
// stb_truetype trusts the file: every offset it follows is read without a bound. So before it
// sees a font, the table directory and every table must lie within the bytes, and the structures
// it walks inside the tables it reads (the character map, the metrics, the glyph locations and
// outlines, the kerning pairs of kern and GPOS) must fit them.

struct Table {
    size_t offset = 0, length = 0;
    bool found = false;
};

class FontBytes {
public:
    explicit FontBytes(const std::vector<uint8_t>& bytes) : _b(bytes) {}
    bool Has(size_t offset, size_t length) const { return offset <= _b.size() && length <= _b.size() - offset; }
    uint8_t U8(size_t at) const { return _b[at]; }
    uint32_t U16(size_t at) const { return static_cast<uint32_t>(_b[at] << 8 | _b[at + 1]); }
    uint32_t U32(size_t at) const { return U16(at) << 16 | U16(at + 2); }

    // The first directory entry with `tag`, as stb_truetype's table search finds it.
    Table Find(size_t fontStart, const char* tag) const {
        const uint32_t count = U16(fontStart + 4);
        for (uint32_t i = 0; i < count; ++i) {
            const size_t entry = fontStart + 12 + 16 * static_cast<size_t>(i);
            if (std::memcmp(_b.data() + entry, tag, 4) == 0) return {U32(entry + 8), U32(entry + 12), true};
        }
        return {};
    }

private:
    const std::vector<uint8_t>& _b;
};

// Why the character map stb_truetype chose (at `map`, inside `cmap`) cannot be read, or nullptr.
const char* CheckCharacterMap(const FontBytes& f, const Table& cmap, size_t map) {
    const size_t end = cmap.offset + cmap.length;
    auto within = [&](size_t at, size_t length) { return at >= cmap.offset && at <= end && length <= end - at; };
    if (!within(map, 4)) return "has a character map outside its cmap table";
    const uint32_t format = f.U16(map);
    switch (format) {
        case 0:
            if (!within(map, 6) || !within(map, f.U16(map + 2))) return "has a character map (format 0) cut short";
            return nullptr;
        case 6:
            if (!within(map, 10) || !within(map, 10 + 2 * static_cast<size_t>(f.U16(map + 8))))
                return "has a character map (format 6) cut short";
            return nullptr;
        case 12:
        case 13:
            if (!within(map, 16) || !within(map, 16 + 12 * static_cast<size_t>(f.U32(map + 12))))
                return "has a character map (format 12) cut short";
            return nullptr;
        case 4: break;
        default: return "has a character map in a format the font reader does not know";
    }
    if (!within(map, 14)) return "has a character map (format 4) cut short";
    const size_t segments = f.U16(map + 6) / 2;
    // Four arrays of a u16 per segment, and a pad, after the 14-byte header.
    if (segments == 0 || !within(map, 16 + 8 * segments)) return "has a character map (format 4) cut short";
    // The binary search follows the header's search fields: they must be the ones the segment count
    // implies, or it walks off the segments.
    size_t range = 1, selector = 0;
    while (range * 2 <= segments) {
        range *= 2;
        ++selector;
    }
    if (f.U16(map + 8) != 2 * range || f.U16(map + 10) != selector || f.U16(map + 12) != 2 * (segments - range))
        return "has a character map (format 4) with broken search fields";
    const size_t ends = map + 14, starts = ends + 2 * segments + 2, rangeOffsets = starts + 4 * segments;
    for (size_t i = 0; i < segments; ++i) {
        const uint32_t last = f.U16(ends + 2 * i), first = f.U16(starts + 2 * i);
        const uint32_t rangeOffset = f.U16(rangeOffsets + 2 * i);
        if (rangeOffset == 0 || first > last) continue;
        // The glyph of code point c is read at rangeOffsets + 2i + rangeOffset + 2 (c - first).
        const size_t at = rangeOffsets + 2 * i + rangeOffset;
        if (!within(at, 2 * (static_cast<size_t>(last - first) + 1)))
            return "has a character map (format 4) pointing outside its table";
    }
    return nullptr;
}

// Why the outline of glyph `g` (bytes [begin, end) of the file) cannot be walked within itself, or
// nullptr. A composite's components are pushed on `parts` (their depth is checked by the caller).
const char* CheckGlyph(const FontBytes& f, size_t begin, size_t end, size_t glyphs, std::vector<uint32_t>& parts) {
    const int contours = static_cast<int16_t>(f.U16(begin));
    size_t at = begin + 10;
    auto take = [&](size_t n) {
        if (n > end - at) return false;
        at += n;
        return true;
    };
    if (contours > 0) {
        const size_t ends = at;
        if (!take(2 * static_cast<size_t>(contours) + 2)) return "is damaged: a glyph's contours run past it";
        for (int c = 1; c < contours; ++c)
            if (f.U16(ends + 2 * static_cast<size_t>(c)) <= f.U16(ends + 2 * static_cast<size_t>(c - 1)))
                return "is damaged: a glyph's contours are out of order";
        const size_t points = f.U16(ends + 2 * static_cast<size_t>(contours - 1)) + 1;
        if (!take(f.U16(at - 2))) return "is damaged: a glyph's instructions run past it";
        // The flags, read as the font reader reads them (a repeat count may run past the points),
        // then one or two bytes of x and of y a point, as its flags say.
        std::vector<uint8_t> flags(points);
        int repeat = 0;
        uint8_t flag = 0;
        for (size_t i = 0; i < points; ++i) {
            if (repeat == 0) {
                if (!take(1)) return "is damaged: a glyph's points run past it";
                flag = f.U8(at - 1);
                if (flag & 8) {
                    if (!take(1)) return "is damaged: a glyph's points run past it";
                    repeat = f.U8(at - 1);
                }
            } else {
                --repeat;
            }
            flags[i] = flag;
        }
        size_t coordinates = 0;
        for (uint8_t fl : flags) {
            coordinates += (fl & 2) ? 1 : (fl & 16) ? 0 : 2;
            coordinates += (fl & 4) ? 1 : (fl & 32) ? 0 : 2;
        }
        if (!take(coordinates)) return "is damaged: a glyph's points run past it";
        return nullptr;
    }
    if (contours == 0) return nullptr;
    for (bool more = true; more;) {
        if (!take(4)) return "is damaged: a composite glyph runs past it";
        const uint32_t flags = f.U16(at - 4), part = f.U16(at - 2);
        // Components placed by matching points are not read by the font reader (it asserts).
        if (!(flags & 2)) return "has a composite glyph placed by points, which the font reader does not draw";
        if (part >= glyphs) return "is damaged: a composite glyph names a glyph the font does not have";
        size_t args = (flags & 1) ? 4 : 2;
        args += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
        if (!take(args)) return "is damaged: a composite glyph runs past it";
        parts.push_back(part);
        more = (flags & 32) != 0;
    }
    return nullptr;
}

// Why the pair kerning stb_truetype reads from GPOS (lookups of type 2, values of x advance) would
// lead it outside the table, or nullptr. What it skips (other lookups, formats) is not walked.
const char* CheckPositioning(const FontBytes& f, const Table& gpos) {
    const size_t end = gpos.offset + gpos.length;
    auto within = [&](size_t at, size_t n) { return at >= gpos.offset && at <= end && n <= end - at; };
    const char* bad = "is damaged: its GPOS kerning points outside its table";
    if (!within(gpos.offset, 4)) return bad;
    if (f.U16(gpos.offset) != 1 || f.U16(gpos.offset + 2) != 0) return nullptr;  // a version it does not read
    if (!within(gpos.offset, 10)) return bad;
    // The largest index a coverage table can give (-1: none), or false when it runs out of the table.
    auto coverage = [&](size_t at, long& maxIndex) {
        maxIndex = -1;
        if (!within(at, 4)) return false;
        const uint32_t format = f.U16(at), count = f.U16(at + 2);
        if (format == 1) {
            maxIndex = static_cast<long>(count) - 1;
            return within(at + 4, 2 * static_cast<size_t>(count));
        }
        if (format != 2) return true;
        if (!within(at + 4, 6 * static_cast<size_t>(count))) return false;
        for (size_t r = 0; r < count; ++r) {
            const size_t range = at + 4 + 6 * r;
            const long first = f.U16(range), last = f.U16(range + 2), start = f.U16(range + 4);
            if (last >= first) maxIndex = std::max(maxIndex, start + last - first);
        }
        return true;
    };
    auto classes = [&](size_t at) {
        if (!within(at, 2)) return false;
        const uint32_t format = f.U16(at);
        if (format == 1) return within(at, 6) && within(at + 6, 2 * static_cast<size_t>(f.U16(at + 4)));
        if (format == 2) return within(at, 4) && within(at + 4, 6 * static_cast<size_t>(f.U16(at + 2)));
        return true;
    };
    const size_t list = gpos.offset + f.U16(gpos.offset + 8);
    if (!within(list, 2) || !within(list + 2, 2 * static_cast<size_t>(f.U16(list)))) return bad;
    for (size_t i = 0; i < f.U16(list); ++i) {
        const size_t lookup = list + f.U16(list + 2 + 2 * i);
        if (!within(lookup, 6)) return bad;
        if (f.U16(lookup) != 2) continue;
        const size_t subtables = f.U16(lookup + 4);
        if (!within(lookup + 6, 2 * subtables)) return bad;
        for (size_t k = 0; k < subtables; ++k) {
            const size_t table = lookup + f.U16(lookup + 6 + 2 * k);
            if (!within(table, 4)) return bad;
            long maxIndex = -1;
            if (!coverage(table + f.U16(table + 2), maxIndex)) return bad;
            if (maxIndex < 0) continue;
            if (!within(table, 8)) return bad;
            if (f.U16(table + 4) != 4 || f.U16(table + 6) != 0) continue;  // value formats it skips
            const uint32_t format = f.U16(table);
            if (format == 1) {
                // Its pair set offset is read for any coverage index, before the count is checked.
                const size_t sets = std::min<size_t>(f.U16(table + 8), static_cast<size_t>(maxIndex) + 1);
                if (!within(table + 10, 2 * (static_cast<size_t>(maxIndex) + 1))) return bad;
                for (size_t c = 0; c < sets; ++c) {
                    const size_t pairs = table + f.U16(table + 10 + 2 * c);
                    if (!within(pairs, 2) || !within(pairs + 2, 4 * static_cast<size_t>(f.U16(pairs)))) return bad;
                }
            } else if (format == 2) {
                if (!within(table, 16) || !classes(table + f.U16(table + 8)) || !classes(table + f.U16(table + 10)))
                    return bad;
                const size_t records = static_cast<size_t>(f.U16(table + 12)) * f.U16(table + 14);
                if (!within(table + 16, 2 * records)) return bad;
            }
        }
    }
    return nullptr;
}

// Why these bytes are not a font stb_truetype can read safely, or nullptr; `fontStart` is where the
// font begins (past a collection's header).
const char* CheckFont(const std::vector<uint8_t>& bytes, size_t& fontStart) {
    const FontBytes f(bytes);
    if (bytes.size() < 12) return "is not a font: too short to hold a font header";
    fontStart = 0;
    if (std::memcmp(bytes.data(), "ttcf", 4) == 0) {
        if (!f.Has(0, 16)) return "is a font collection cut short";
        fontStart = f.U32(12);
        if (!f.Has(fontStart, 12)) return "is a font collection whose first font lies outside the file";
    }
    if (!stbtt__isfont(const_cast<uint8_t*>(bytes.data()) + fontStart)) return "is not a TrueType or OpenType font";
    const size_t tables = f.U16(fontStart + 4);
    if (!f.Has(fontStart + 12, 16 * tables)) return "is cut short: its table directory runs past the end of the file";
    // A table past the end means a cut or damaged file, even one the reader would not open.
    for (size_t i = 0; i < tables; ++i) {
        const size_t entry = fontStart + 12 + 16 * i;
        if (!f.Has(f.U32(entry + 8), f.U32(entry + 12)))
            return "is cut short or damaged: a table lies past the end of the file";
    }
    struct Wanted {
        const char* tag;
        bool required;
        size_t minimum;  // the bytes stb_truetype reads at fixed places in it
    };
    static constexpr Wanted kWanted[] = {{"cmap", true, 4}, {"head", true, 54}, {"hhea", true, 36},
                                         {"hmtx", true, 0}, {"maxp", true, 6},  {"loca", true, 0},
                                         {"glyf", true, 0}, {"kern", false, 0}, {"GPOS", false, 0}};
    Table found[std::size(kWanted)];
    for (size_t i = 0; i < std::size(kWanted); ++i) {
        const Wanted& w = kWanted[i];
        found[i] = f.Find(fontStart, w.tag);
        if (!found[i].found) {
            if (w.required)
                return w.tag[0] == 'g' || w.tag[0] == 'l'
                           ? "has no TrueType outlines (glyf and loca tables): the font reader does not draw CFF"
                           : "lacks a table every font has (cmap, head, hhea, hmtx or maxp)";
            continue;
        }
        // stb_truetype reads a table at offset 0 as missing; a directory never lies there anyway.
        if (found[i].offset == 0 || !f.Has(found[i].offset, found[i].length))
            return "is cut short or damaged: a table lies past the end of the file";
        if (found[i].length < w.minimum) return "is damaged: a table is too short for its header";
    }
    const Table &cmap = found[0], &head = found[1], &hhea = found[2], &hmtx = found[3], &maxp = found[4],
                &loca = found[5], &glyf = found[6], &kern = found[7];
    const uint32_t maps = f.U16(cmap.offset + 2);
    if (cmap.length < 4 + 8 * static_cast<size_t>(maps)) return "is damaged: its cmap table is cut short";

    const size_t glyphs = f.U16(maxp.offset + 4);
    const size_t longMetrics = f.U16(hhea.offset + 34);
    if (glyphs == 0 || longMetrics == 0) return "is damaged: it counts no glyphs or no glyph metrics";
    if (hmtx.length < 4 * longMetrics + 2 * (glyphs > longMetrics ? glyphs - longMetrics : 0))
        return "is damaged: its hmtx table is too short for its glyphs";
    const uint32_t unitsPerEm = f.U16(head.offset + 18);
    if (unitsPerEm < 16 || unitsPerEm > 16384) return "is damaged: its em is not 16 to 16384 units";
    const uint32_t locaFormat = f.U16(head.offset + 50);
    if (locaFormat > 1) return "is damaged: its head table names an unknown glyph location format";
    const size_t entry = locaFormat == 0 ? 2 : 4;
    if (loca.length < entry * (glyphs + 1)) return "is damaged: its loca table is too short for its glyphs";
    auto location = [&](size_t g) {
        const size_t at = loca.offset + entry * g;
        return locaFormat == 0 ? 2 * static_cast<size_t>(f.U16(at)) : static_cast<size_t>(f.U32(at));
    };
    // Each glyph's outline lies within its slice of glyf and walks within it; a composite's parts
    // form no cycle and nest no deeper than the font reader's recursion can take.
    std::vector<std::vector<uint32_t>> parts(glyphs);
    for (size_t g = 0; g < glyphs; ++g) {
        const size_t begin = location(g), end = location(g + 1);
        if (begin > end || end > glyf.length) return "is damaged: a glyph lies outside its glyf table";
        if (begin == end) continue;  // no outline
        if (end - begin < 10) return "is damaged: a glyph is too short for its box";
        if (const char* why = CheckGlyph(f, glyf.offset + begin, glyf.offset + end, glyphs, parts[g])) return why;
    }
    constexpr int kMaxComponentDepth = 8;
    std::vector<int> depth(glyphs, -1);  // -2: being walked
    std::function<bool(uint32_t, int)> shallow = [&](uint32_t g, int level) {
        if (depth[g] >= 0) return level + depth[g] <= kMaxComponentDepth;
        if (depth[g] == -2 || level > kMaxComponentDepth) return false;
        depth[g] = -2;
        int deepest = 0;
        for (uint32_t p : parts[g]) {
            if (!shallow(p, level + 1)) return false;
            deepest = std::max(deepest, depth[p] + 1);
        }
        depth[g] = deepest;
        return true;
    };
    for (size_t g = 0; g < glyphs; ++g)
        if (!parts[g].empty() && !shallow(static_cast<uint32_t>(g), 0))
            return "is damaged: its composite glyphs nest in a cycle or too deep";
    if (kern.found) {
        // The first subtable's pairs, binary-searched: 18 bytes of header, then 6 bytes a pair.
        const char* cut = "is damaged: its kern table is cut short";
        if (kern.length < 4) return cut;
        if (f.U16(kern.offset + 2) >= 1) {
            if (kern.length < 12) return cut;
            if (f.U16(kern.offset + 8) == 1 &&
                (kern.length < 18 || kern.length < 18 + 6 * static_cast<size_t>(f.U16(kern.offset + 10))))
                return cut;
        }
    }
    if (found[8].found)
        if (const char* why = CheckPositioning(f, found[8])) return why;
    return nullptr;
}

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

std::shared_ptr<Font> Font::Load(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Font> {
        log::Error("Font: {}", why);
        if (error) *error = why;
        return nullptr;
    };
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return fail(fmt::format("cannot open '{}': no such file", path));
    if (!std::filesystem::is_regular_file(status)) return fail(fmt::format("'{}' is not a regular file", path));
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFontBytes)
        return fail(fmt::format("'{}' is too large for a font ({} bytes, at most {})", path, size, kMaxFontBytes));
    std::ifstream file(path, std::ios::binary);
    if (!file) return fail(fmt::format("cannot open '{}': {}", path, std::strerror(errno)));
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<size_t>(file.gcount()));
    if (file.bad()) return fail(fmt::format("cannot read '{}'", path));
    std::string why;
    auto font = FromMemory(std::move(bytes), path, &why);
    if (!font) return fail(fmt::format("'{}' {}", path, why));
    return font;
}

std::shared_ptr<Font> Font::FromMemory(std::vector<uint8_t> bytes, std::string name, std::string* error) {
    auto fail = [&](const char* why) -> std::shared_ptr<Font> {
        if (error) *error = why;
        return nullptr;
    };
    size_t offset = 0;
    if (const char* why = CheckFont(bytes, offset)) return fail(why);
    std::shared_ptr<Font> font(new Font());
    font->_bytes = std::move(bytes);
    font->_info = std::make_unique<Info>();
    if (!stbtt_InitFont(&font->_info->font, font->_bytes.data(), static_cast<int>(offset)))
        return fail("is not a usable font: its tables are missing or damaged");
    const Table cmap = FontBytes(font->_bytes).Find(offset, "cmap");
    if (font->_info->font.index_map == 0) return fail("has no Unicode character map");
    if (const char* why =
            CheckCharacterMap(FontBytes(font->_bytes), cmap, static_cast<size_t>(font->_info->font.index_map)))
        return fail(why);
    font->_name = std::move(name);
    font->_id = ++g_nextFontId;
    stbtt_GetFontVMetrics(&font->_info->font, &font->_ascent, &font->_descent, &font->_lineGap);
    for (int c = 0; c < 256; ++c) {
        font->_latin[static_cast<size_t>(c)] = font->LookUpGlyph(static_cast<char32_t>(c));
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&font->_info->font, font->_latin[static_cast<size_t>(c)], &advance, &bearing);
        font->_latinAdvance[static_cast<size_t>(c)] = advance;
    }
    return font;
}

Font::~Font() = default;

// ---------------------------------------------------------------- metrics

float Font::Scale(float size) const { return stbtt_ScaleForMappingEmToPixels(&_info->font, size); }

int Font::LookUpGlyph(char32_t c) const {
    // A character map may name a glyph the font does not have: it draws as the missing glyph.
    const int index = stbtt_FindGlyphIndex(&_info->font, static_cast<int>(c));
    return index < 0 || index >= _info->font.numGlyphs ? 0 : index;
}

int Font::GlyphIndex(char32_t c) const {
    if (c < 256) return _latin[c];
    auto it = _otherGlyphs.find(c);
    if (it != _otherGlyphs.end()) return it->second;
    const int index = LookUpGlyph(c);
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
    // A glyph spans a few ems at most; a box far beyond that is a damaged outline, drawn as nothing.
    const int limit = 8 * pixelSize + 64;
    if (w <= 0 || h <= 0 || w > limit || h > limit) return false;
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
