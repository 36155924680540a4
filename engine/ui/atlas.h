#pragma once
// Atlas: one RGBA texture that holds the UI's sprites and the glyphs of its texts, so a whole screen
// of panels, icons, bars and labels draws from one texture and batches into few draw calls.
//
// Sprites fill shelves from the bottom row up and stay for the atlas's life; glyphs fill shelves
// from the top row down, rasterized at the pixel size a text needs the first time it needs it. When
// the glyph shelves meet the sprites, every glyph is dropped at once and glyphGeneration() rises, so
// the texts that used them rebuild against fresh ones (at most once per frame: a frame that needs
// more glyphs than fit draws without the missing ones and says so once).
#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/geometry.h"
#include "engine/render/texture.h"
#include "engine/ui/font.h"
#include "engine/ui/sprite.h"

namespace engine::ui {

class Atlas {
public:
    // A rasterized glyph: where it is, and its box in pixels relative to the pen on the baseline.
    struct Glyph {
        render::Rect uv;
        glm::vec2 size{0};    // pixels; zero for a blank glyph (a space)
        glm::vec2 offset{0};  // bottom-left corner from the pen, pixels, y up
    };

    explicit Atlas(int size = 1024, std::string name = "UI Atlas");
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    const std::shared_ptr<render::Texture>& texture() const { return _texture; }
    int size() const { return _size; }

    // Copies a picture of w * h RGBA pixels (bottom row first) in. Nothing, and an error naming the
    // sprite, when it does not fit.
    std::optional<Sprite> AddSprite(int w, int h, const uint8_t* rgba, const glm::vec4& border = glm::vec4(0),
                                    std::string_view name = "sprite");
    // A block of white: an Image with no sprite draws with it, so plain colours batch with the rest.
    const Sprite& white() const { return _white; }

    // The glyph of `c` at `pixelSize` (em size in pixels), grown by `outline` pixels when that is not
    // 0; rasterized now if it is new. Null when the font lacks room for it this frame.
    const Glyph* FindGlyph(const Font& font, char32_t c, int pixelSize, int outline = 0);
    uint32_t glyphGeneration() const { return _glyphGeneration; }
    int glyphCount() const { return static_cast<int>(_glyphs.size()); }
    // Drops every glyph (and raises the generation).
    void ClearGlyphs();
    // The UI calls it once per drawn frame: it allows one more clearing of the glyphs.
    void BeginFrame() { _clearedThisFrame = false; }

    // Rows taken from the bottom by sprites and from the top by glyphs.
    int spriteRows() const { return _spriteTop; }
    int glyphRows() const { return _size - _glyphBottom; }

private:
    struct Shelf {
        int y, height, x;
    };
    // Where a w * h block goes, with a pixel of gap around it; false when there is no room.
    bool Place(std::vector<Shelf>& shelves, bool fromTop, int w, int h, glm::ivec2& at);
    void Blit(int x, int y, int w, int h, const uint8_t* rgba);
    void BlitAlpha(int x, int y, int w, int h, const uint8_t* alpha);
    render::Rect UvOf(int x, int y, int w, int h) const;

    int _size;
    std::shared_ptr<render::Texture> _texture;
    std::vector<Shelf> _spriteShelves, _glyphShelves;
    int _spriteTop = 0;  // first row above the sprite shelves
    int _glyphBottom;    // first row of the glyph shelves
    std::unordered_map<uint64_t, Glyph> _glyphs;
    Font::Bitmap _bitmap;
    uint32_t _glyphGeneration = 1;
    bool _clearedThisFrame = false;
    bool _warnedFull = false;
    Sprite _white;
};

}  // namespace engine::ui
