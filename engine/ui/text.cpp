/*
 * Lays out a string as lines in a rect and turns them into textured quads, one per visible glyph
 * and a second one under it for an outline. Setters store a changed value and mark the component
 * dirty. Layout decodes the string, picks the font size, breaks the lines and leaves its results
 * in _lines, _shownLines, _appliedSize and _bounds. The size queries and Build run Layout first
 * and then read those shared members. Build also records the font, pixel scale and atlas
 * generation it used, which Stale compares with the current ones.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/atlas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

// Slack in canvas units for float rounding: a line measured at 100.005 still fits a rect 100 wide.
constexpr float kFitTolerance = 0.01f;

// Row and Column need TextAnchor to run row by row in threes: value 5 gives row 1 and column 2,
// middle right.
int Row(TextAnchor a) { return static_cast<int>(a) / 3; }     // 0 upper, 1 middle, 2 lower
int Column(TextAnchor a) { return static_cast<int>(a) % 3; }  // 0 left, 1 centre, 2 right

}  // namespace

// ---------------------------------------------------------------- settings

void Text::SetText(std::string_view text) {
    if (text == _text) return;
    _text.assign(text.data(), text.size());
    // Only a new string needs decoding again; the next Layout does it, and changes of font or size
    // reuse the code points.
    _decoded = false;
    SetDirty();
}

void Text::SetFont(std::shared_ptr<Font> font) {
    if (font == _font) return;
    _font = std::move(font);
    SetDirty();
}

void Text::SetFontSize(float size) {
    // Negative, infinite and NaN sizes become 0, at which Build adds no quads.
    size = std::isfinite(size) ? std::max(size, 0.0f) : 0.0f;
    if (size == _fontSize) return;
    _fontSize = size;
    SetDirty();
}

void Text::SetAlignment(TextAnchor alignment) {
    if (alignment == _alignment) return;
    _alignment = alignment;
    SetDirty();
}

void Text::SetLineSpacing(float spacing) {
    if (spacing == _lineSpacing) return;
    _lineSpacing = spacing;
    SetDirty();
}

void Text::SetHorizontalOverflow(HorizontalOverflow overflow) {
    if (overflow == _horizontal) return;
    _horizontal = overflow;
    SetDirty();
}

void Text::SetVerticalOverflow(VerticalOverflow overflow) {
    if (overflow == _vertical) return;
    _vertical = overflow;
    SetDirty();
}

void Text::SetBestFit(bool enabled, float minSize) {
    minSize = std::max(minSize, 1.0f);
    if (enabled == _bestFit && minSize == _bestFitMin) return;
    _bestFit = enabled;
    _bestFitMin = minSize;
    SetDirty();
}

void Text::SetOutline(const render::Color& color, float width) {
    width = std::isfinite(width) ? std::max(width, 0.0f) : 0.0f;
    if (width != _outlineWidth) {
        _outlineWidth = width;
        SetDirty();  // the outline's glyphs are other glyphs
    }
    // Colour is tested apart from width because Build doesn't read it, so a new colour alone needs
    // no new layout.
    if (color != _outlineColor) {
        _outlineColor = color;
        MarkColorDirty();
    }
}

// ---------------------------------------------------------------- layout

Font* Text::activeFont() {
    if (_font) return _font.get();
    const UISystem* ui = world().Get<UISystem>();
    return ui && ui->defaultFont() ? ui->defaultFont().get() : nullptr;
}

bool Text::Layout(const render::Rect& rect) {
    Font* font = activeFont();
    // Results are reset before the font check, so without a font the queries see no lines and an
    // empty box at the rect's top-left corner.
    _shownLines = 0;
    _lines.clear();
    _bounds = {rect.x, rect.yMax(), 0, 0};
    if (!font) return false;
    if (!_decoded) {
        _codepoints.clear();
        DecodeUtf8(_text, _codepoints);
        _decoded = true;
    }
    // A width of 0 means no wrapping; a rect without width gets it too.
    const float maxWidth = _horizontal == HorizontalOverflow::Wrap && rect.width > 0 ? rect.width : 0;
    auto breakAt = [&](float size) {
        font->BreakLines(_codepoints.data(), _codepoints.size(), size, maxWidth, _lines);
    };
    // Each try overwrites _lines with the breaks for the size it tested.
    auto fits = [&](float size) {
        breakAt(size);
        if (font->BlockHeight(static_cast<int>(_lines.size()), size, _lineSpacing) > rect.height + kFitTolerance)
            return false;
        for (const TextLine& line : _lines)
            if (line.width > rect.width + kFitTolerance) return false;
        return true;
    };
    float size = _fontSize;
    if (_bestFit && !_codepoints.empty() && !fits(size)) {
        // The largest whole size that fits, searched by halves; the smallest allowed when none does.
        int lo = static_cast<int>(std::ceil(std::min(_bestFitMin, _fontSize)));
        int hi = static_cast<int>(std::floor(_fontSize));
        int best = lo;
        // Halving assumes that when a size fits, smaller ones do too. With sizes 10 to 40 and 23
        // the largest that fits, it tries 25, 17, 21, 23 and 24, and best ends at 23.
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            if (fits(static_cast<float>(mid))) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        // Rounding up can pass the set size: font size 12.5 with a minimum of 20 makes lo 13 and
        // hi 12, the loop is skipped, and 13 is cut back to 12.5.
        size = std::min(static_cast<float>(best), _fontSize);
    }
    // Needed after the search, whose last try may have been a size that didn't fit, as 24 in the
    // case above.
    breakAt(size);
    _appliedSize = size;

    int shown = static_cast<int>(_lines.size());
    // Whole lines are dropped from the end until the rest fits, down to none when even one line is
    // too tall.
    if (_vertical == VerticalOverflow::Truncate)
        while (shown > 0 && font->BlockHeight(shown, size, _lineSpacing) > rect.height + kFitTolerance) --shown;
    _shownLines = shown;
    if (shown == 0) return true;

    const float block = font->BlockHeight(shown, size, _lineSpacing);
    float top = rect.yMax();
    // In a rect from 0 to 100 with a block 40 high, the top is 100 for upper, 70 for middle and 40
    // for lower alignment.
    if (Row(_alignment) == 1) top = rect.y + rect.height * 0.5f + block * 0.5f;
    if (Row(_alignment) == 2) top = rect.y + block;
    float left = 1e30f, right = -1e30f;
    for (int i = 0; i < shown; ++i) {
        const float w = _lines[static_cast<size_t>(i)].width;
        float x = rect.x;
        // A line wider than the rect sticks out equally on both sides: width 120 in a rect of 100
        // starts at -10.
        if (Column(_alignment) == 1) x = rect.x + (rect.width - w) * 0.5f;
        if (Column(_alignment) == 2) x = rect.xMax() - w;
        left = std::min(left, x);
        right = std::max(right, x + w);
    }
    _bounds = {left, top - block, right - left, block};
    return true;
}

glm::vec2 Text::preferredSize() {
    Font* font = activeFont();
    if (!font) return glm::vec2(0);
    // Measured without a wrap width and at the set font size, so neither wrapping nor best fit
    // affects the result.
    return font->Measure(_text, _fontSize, 0, _lineSpacing);
}

int Text::lineCount() {
    // Laying out here gives an answer for the current rect without waiting for a draw.
    Layout(rectTransform().rect());
    return _shownLines;
}

float Text::appliedFontSize() {
    Layout(rectTransform().rect());
    return _appliedSize;
}

render::Rect Text::textBounds() {
    Layout(rectTransform().rect());
    return _bounds;
}

// ---------------------------------------------------------------- quads

bool Text::Stale(const BuildContext& context) const {
    const Font* font = _font ? _font.get() : context.ui.defaultFont().get();
    // Quads hold positions snapped for one pixel scale and places in the atlas for one glyph
    // generation, so a change of either makes them out of date.
    return font != _builtFont || context.pixelScale != _builtPixelScale ||
           context.ui.atlas().glyphGeneration() != _builtGeneration;
}

const render::Texture* Text::Build(const BuildContext& context, std::vector<UIQuad>& quads) {
    Atlas& atlas = context.ui.atlas();
    // Taken before any glyph is looked up: if this build makes the atlas drop its glyphs, the next
    // draw sees a newer generation and builds again.
    _builtGeneration = atlas.glyphGeneration();
    _builtPixelScale = context.pixelScale;
    _builtFont = _font ? _font.get() : context.ui.defaultFont().get();
    const render::Rect& rect = context.rect;
    if (!_builtFont) {
        if (!_missingFontReported && !_text.empty())
            log::Warning("Text '{}': no font to draw \"{}\" with (set one, or load the UI's default font)",
                         gameObject().name(), _text);
        _missingFontReported = true;
        Layout(rect);
        return atlas.texture().get();
    }
    if (!Layout(rect) || _shownLines == 0 || context.pixelScale <= 0) return atlas.texture().get();
    const Font& font = *_builtFont;
    const float size = _appliedSize;
    const float scale = context.pixelScale;
    const int pixelSize = static_cast<int>(std::lround(size * scale));
    if (pixelSize < 1) return atlas.texture().get();
    const float toUnits = 1.0f / scale;
    // Rounds to a whole pixel and returns canvas units: at scale 1.5, 10.5 is 15.75 pixels,
    // becomes 16 and gives about 10.67.
    auto snap = [&](float v) { return std::round(v * scale) * toUnits; };
    // A thin outline still gets one pixel: width 0.2 at scale 1.5 rounds to 0 and is raised to 1.
    // The upper limit is 16 pixels.
    const int outline = _outlineWidth > 0 ? std::clamp(static_cast<int>(std::lround(_outlineWidth * scale)), 1, 16) : 0;
    const float lineHeight = font.LineHeight(size, _lineSpacing);
    const float firstBaseline = _bounds.yMax() - font.Ascent(size);

    // Pass 0 adds the outlines and is skipped when there is none; pass 1 adds the glyphs. Both
    // walk the same lines and pen positions, so the two layers line up.
    for (int pass = outline > 0 ? 0 : 1; pass < 2; ++pass) {
        const uint8_t slot = pass == 0 ? 1 : 0;  // the outline goes under every glyph
        const int grow = pass == 0 ? outline : 0;
        for (int li = 0; li < _shownLines; ++li) {
            const TextLine& line = _lines[static_cast<size_t>(li)];
            // Each baseline is snapped from the exact multiple of the line height, so rounding
            // doesn't add up down the block.
            const float baseline = snap(firstBaseline - static_cast<float>(li) * lineHeight);
            float x0 = rect.x;
            if (Column(_alignment) == 1) x0 = rect.x + (rect.width - line.width) * 0.5f;
            if (Column(_alignment) == 2) x0 = rect.xMax() - line.width;
            x0 = snap(x0);
            // The pen keeps its unrounded value and is snapped only when a glyph is placed. Three
            // advances of 7.3 pixels reach 21.9 and land on 22, where rounding each one would give
            // 21.
            float pen = 0;
            char32_t prev = 0;
            for (uint32_t i = line.begin; i < line.end; ++i) {
                const char32_t c = _codepoints[i];
                if (prev) pen += font.Kerning(prev, c, size);
                // Spaces and control characters get no quad, but they still take part in kerning
                // and move the pen below.
                if (c > U' ') {
                    const Atlas::Glyph* g = atlas.FindGlyph(font, c, pixelSize, grow);
                    if (g && g->size.x > 0) {
                        UIQuad q;
                        const float gx = x0 + snap(pen) + g->offset.x * toUnits;
                        const float gy = baseline + g->offset.y * toUnits;
                        const float gw = g->size.x * toUnits, gh = g->size.y * toUnits;
                        // Corners run bottom-left, bottom-right, top-right, top-left, and the uv
                        // corners must keep the same order or the glyph would appear flipped or
                        // twisted.
                        q.position[0] = {gx, gy};
                        q.position[1] = {gx + gw, gy};
                        q.position[2] = {gx + gw, gy + gh};
                        q.position[3] = {gx, gy + gh};
                        q.uv[0] = {g->uv.x, g->uv.y};
                        q.uv[1] = {g->uv.xMax(), g->uv.y};
                        q.uv[2] = {g->uv.xMax(), g->uv.yMax()};
                        q.uv[3] = {g->uv.x, g->uv.yMax()};
                        q.slot = slot;
                        quads.push_back(q);
                    }
                }
                pen += font.Advance(c, size);
                prev = c;
            }
        }
    }
    return atlas.texture().get();
}

}  // namespace engine::ui
