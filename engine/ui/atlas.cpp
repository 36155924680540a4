/*
 * Packs sprites and glyphs into one square texture and hands back their places as fractions of its
 * size. Both kinds go through the same shelf packer, which opens sprite shelves upward and glyph
 * shelves downward out of one shared band of free rows. Sprites are never moved, while glyphs are
 * a cache that is emptied whole when either kind runs out of room. Emptying it invalidates every
 * Glyph pointer and UV handed out before, which callers detect by the raised generation.
 */
#include "engine/ui/atlas.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"

namespace engine::ui {
namespace {

// A pixel of clear space around every entry, so filtering never reads a neighbour.
constexpr int kGap = 1;

// Packs the four values into separate bit ranges: outline in bits 0-7, size in 8-22, character in
// 23-43, font in 44-63. FindGlyph clamps size to 1024 and outline to 64 first, so neither loses
// bits to its mask.
uint64_t GlyphKey(uint32_t font, char32_t c, int pixelSize, int outline) {
    return static_cast<uint64_t>(font & 0xFFFFFu) << 44 | static_cast<uint64_t>(c & 0x1FFFFFu) << 23 |
           static_cast<uint64_t>(pixelSize & 0x7FFF) << 8 | static_cast<uint64_t>(outline & 0xFF);
}

}  // namespace

Atlas::Atlas(int size, std::string name) : _size(std::max(64, size)), _glyphBottom(_size) {
    _texture = std::make_shared<render::Texture>(_size, _size, std::move(name));
    // Exact pixel sizes: mip levels would only blur glyphs and bleed sprites into each other.
    _texture->mipmaps = false;
    _texture->wrap = render::TextureWrap::Clamp;
    _texture->filter = render::TextureFilter::Linear;
    std::vector<uint8_t> white(4 * 4 * 4, 255);
    if (auto s = AddSprite(4, 4, white.data(), glm::vec4(0), "white")) {
        // The middle of the block: filtering there sees nothing but white.
        const float texel = 1.0f / static_cast<float>(_size);
        // In a 64-pixel atlas the block lands at pixel (1, 1), so this rectangle starts at 2/64
        // and spans 2/64: the inner 2 x 2 texels.
        _white = *s;
        _white.uv = {s->uv.x + texel, s->uv.y + texel, 2 * texel, 2 * texel};
        _white.size = {1, 1};
    }
}

render::Rect Atlas::UvOf(int x, int y, int w, int h) const {
    const float inv = 1.0f / static_cast<float>(_size);
    return {static_cast<float>(x) * inv, static_cast<float>(y) * inv, static_cast<float>(w) * inv,
            static_cast<float>(h) * inv};
}

// Takes the lowest shelf that fits, else opens one in the free band. A 20 x 20 entry needs a 22 x
// 22 slot and accepts shelves 22 to 29 high (22 + 5 + 2).
bool Atlas::Place(std::vector<Shelf>& shelves, bool fromTop, int w, int h, glm::ivec2& at) {
    const int slotW = w + 2 * kGap, slotH = h + 2 * kGap;
    if (slotW > _size) return false;
    Shelf* best = nullptr;
    for (Shelf& s : shelves) {
        // A shelf much taller than the entry would waste its height.
        if (s.height < slotH || s.height > slotH + slotH / 4 + 2 || s.x + slotW > _size) continue;
        if (!best || s.height < best->height) best = &s;
    }
    if (!best) {
        if (_glyphBottom - _spriteTop < slotH) return false;
        if (fromTop) {
            _glyphBottom -= slotH;
            shelves.push_back({_glyphBottom, slotH, 0});
        } else {
            shelves.push_back({_spriteTop, slotH, 0});
            _spriteTop += slotH;
        }
        // Taken only after push_back, which may move the shelves in memory.
        best = &shelves.back();
    }
    at = {best->x + kGap, best->y + kGap};
    best->x += slotW;
    return true;
}

void Atlas::Blit(int x, int y, int w, int h, const uint8_t* rgba) {
    _texture->SetPixels(x, y, w, h, rgba);
    _texture->Apply();
}

void Atlas::BlitAlpha(int x, int y, int w, int h, const uint8_t* alpha) {
    // Straight into the texture's rows: white, with the glyph's coverage as alpha.
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) _texture->SetPixel(x + col, y + row, {255, 255, 255, alpha[row * w + col]});
    _texture->Apply();
}

std::optional<Sprite> Atlas::AddSprite(int w, int h, const uint8_t* rgba, const glm::vec4& border,
                                       std::string_view name) {
    glm::ivec2 at;
    if (w <= 0 || h <= 0 || !rgba) {
        log::Error("Atlas '{}': sprite '{}' has no pixels ({} x {})", _texture->name(), name, w, h);
        return std::nullopt;
    }
    // This clearing leaves _clearedThisFrame alone, so FindGlyph may still clear once in the same
    // frame. The glyphs are gone even if the second try fails.
    if (!Place(_spriteShelves, false, w, h, at)) {
        // The glyphs can make room; sprites stay put.
        ClearGlyphs();
        if (!Place(_spriteShelves, false, w, h, at)) {
            log::Error("Atlas '{}': no room for sprite '{}' ({} x {}) in {} x {}", _texture->name(), name, w, h, _size,
                       _size);
            return std::nullopt;
        }
    }
    Blit(at.x, at.y, w, h, rgba);
    Sprite s;
    s.texture = _texture;
    s.uv = UvOf(at.x, at.y, w, h);
    s.size = {w, h};
    s.border = border;
    return s;
}

// The pointer stays good while other glyphs are added, since unordered_map does not move its
// elements, but dies at the next ClearGlyphs.
const Atlas::Glyph* Atlas::FindGlyph(const Font& font, char32_t c, int pixelSize, int outline) {
    pixelSize = std::clamp(pixelSize, 1, 1024);
    outline = std::clamp(outline, 0, 64);
    const uint64_t key = GlyphKey(font.id(), c, pixelSize, outline);
    if (auto it = _glyphs.find(key); it != _glyphs.end()) return &it->second;
    Glyph g;
    if (font.Rasterize(c, pixelSize, outline, _bitmap)) {
        glm::ivec2 at;
        bool placed = Place(_glyphShelves, true, _bitmap.width, _bitmap.height, at);
        if (!placed && !_clearedThisFrame) {
            ClearGlyphs();
            _clearedThisFrame = true;
            placed = Place(_glyphShelves, true, _bitmap.width, _bitmap.height, at);
        }
        if (!placed) {
            if (!_warnedFull)
                log::Warning("Atlas '{}': full; glyphs that do not fit this frame are left out", _texture->name());
            _warnedFull = true;
            // Nothing is cached here, so a later call tries again.
            return nullptr;
        }
        BlitAlpha(at.x, at.y, _bitmap.width, _bitmap.height, _bitmap.alpha.data());
        g.uv = UvOf(at.x, at.y, _bitmap.width, _bitmap.height);
        g.size = {_bitmap.width, _bitmap.height};
        g.offset = _bitmap.offset;
    }
    // A glyph that Rasterize declines is stored too, with zero size, so it is not rasterized
    // again.
    return &_glyphs.emplace(key, g).first->second;
}

// Wipes the glyph rows, gaps included, so old pixels cannot show beside new glyphs. This must come
// before _glyphBottom is reset, as that value tells which rows to wipe.
void Atlas::ClearGlyphs() {
    if (_glyphBottom < _size) {
        const size_t rowBytes = static_cast<size_t>(_size) * 4;
        std::vector<uint8_t> clear(rowBytes * static_cast<size_t>(_size - _glyphBottom), 0);
        _texture->SetPixels(0, _glyphBottom, _size, _size - _glyphBottom, clear.data());
        _texture->Apply();
    }
    _glyphShelves.clear();
    _glyphBottom = _size;
    _glyphs.clear();
    ++_glyphGeneration;
}

}  // namespace engine::ui
