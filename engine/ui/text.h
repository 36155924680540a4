#pragma once
// Text: a UTF-8 string drawn in its rect from the UI's glyph atlas.
//
// fontSize is the em size in canvas units. Lines break at '\n' and, with Wrap, before a word that
// would leave the rect (inside a word only when the word alone is wider); with Overflow a line runs
// on past the rect. Vertically, Truncate drops the lines that do not fit the rect's height and
// Overflow lets them run out (the default: a label a little too short still shows). bestFit
// shrinks the size, down to bestFitMinSize, until the text fits the rect.
// Alignment places the block of lines in the rect: left, centre or right by each line's width,
// top, middle or bottom by the block's height (the first line's ascent to the last one's descent).
// An outline draws the glyphs grown by outlineWidth units (at most 16 pixels) in outlineColor
// beneath them.
// Glyphs are rasterized at the size they show on screen (fontSize times the canvas's scale), and
// laid on whole pixels when the text is not rotated or scaled, so small texts stay sharp.
//
// Setting the same string again costs nothing; a new string rebuilds only this text.
#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

enum class TextAnchor : uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class HorizontalOverflow : uint8_t { Wrap, Overflow };
enum class VerticalOverflow : uint8_t { Truncate, Overflow };

class Text final : public Graphic {
public:
    Text() { raycastTarget = false; }

    const std::string& text() const { return _text; }
    void SetText(std::string_view text);
    // The font it draws with; null (the default) means the UI's default font.
    const std::shared_ptr<Font>& font() const { return _font; }
    void SetFont(std::shared_ptr<Font> font);
    float fontSize() const { return _fontSize; }
    void SetFontSize(float size);
    TextAnchor alignment() const { return _alignment; }
    void SetAlignment(TextAnchor alignment);
    float lineSpacing() const { return _lineSpacing; }
    void SetLineSpacing(float spacing);
    HorizontalOverflow horizontalOverflow() const { return _horizontal; }
    void SetHorizontalOverflow(HorizontalOverflow overflow);
    VerticalOverflow verticalOverflow() const { return _vertical; }
    void SetVerticalOverflow(VerticalOverflow overflow);
    bool bestFit() const { return _bestFit; }
    float bestFitMinSize() const { return _bestFitMin; }
    void SetBestFit(bool enabled, float minSize = 10);

    const render::Color& outlineColor() const { return _outlineColor; }
    float outlineWidth() const { return _outlineWidth; }
    // Width in canvas units; 0 removes the outline.
    void SetOutline(const render::Color& color, float width);

    // ---- measured (lay out now if needed)
    // The font that will draw it: its own, else the UI's default; null when there is neither.
    Font* activeFont();
    // The size of the whole string on one line per '\n', at fontSize: what the rect needs to show it.
    glm::vec2 preferredSize();
    // As last laid out in its rect: the lines shown, the size used (best fit may shrink it), and the
    // bounds of those lines in own units.
    int lineCount();
    float appliedFontSize();
    render::Rect textBounds();

protected:
    const render::Texture* Build(const BuildContext& context, std::vector<UIQuad>& quads) override;
    bool Stale(const BuildContext& context) const override;
    render::Color SecondColor() const override { return _outlineColor; }
    bool SnapsToPixels() const override { return true; }

private:
    // Breaks the lines for the rect and settles the size; true when there is a font.
    bool Layout(const render::Rect& rect);

    std::string _text;
    std::shared_ptr<Font> _font;
    float _fontSize = 40;
    TextAnchor _alignment = TextAnchor::UpperLeft;
    float _lineSpacing = 1;
    HorizontalOverflow _horizontal = HorizontalOverflow::Wrap;
    VerticalOverflow _vertical = VerticalOverflow::Overflow;
    bool _bestFit = false;
    float _bestFitMin = 10;
    render::Color _outlineColor{0, 0, 0, 1};
    float _outlineWidth = 0;

    std::vector<char32_t> _codepoints;
    std::vector<TextLine> _lines;
    bool _decoded = false;
    float _appliedSize = 40;
    int _shownLines = 0;
    render::Rect _bounds;
    // What the quads were built for.
    const Font* _builtFont = nullptr;
    float _builtPixelScale = 0;
    uint32_t _builtGeneration = 0;
    bool _missingFontReported = false;
};

}  // namespace engine::ui
