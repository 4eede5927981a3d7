#pragma once
// Widths of stretches of one text as labels of one font show them with no
// dimensions (a line per newline, no wrapping), found without making a label
// per stretch: for layouts that try many stretches of a long run before they
// make the labels of its lines (rich text). The glyphs (and kernings) of the
// whole text are looked up once; a stretch then costs a pass over its own
// characters. The arithmetic is that of the label's own layout: for a TTF
// label LabelTextLayout.cpp (multilineTextWrap), for a system-font label the
// size of the bitmap the platform draws (SystemTextRenderer), so a width here
// is the content width of the label made of that stretch, to the last bit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ge {

class Label;

class TextRunMeasure {
public:
    // Takes `label`'s font and spacing and looks up the glyphs of `text`.
    // False for a label that is neither a TTF label nor a plain system-font
    // label (no dimensions, outline or shadow), or whose font cannot be used.
    bool init(const Label& label, const std::u32string& text);

    size_t size() const { return _letters.size(); }
    // The width of text[begin, begin + count), clamped to the text.
    float width(size_t begin, size_t count) const;
    // How far apart the label's lines are, points.
    float lineHeight() const { return _systemFont ? _lineHeight / _contentScale : _lineHeight; }

private:
    enum class Kind : uint8_t {
        LETTER,       // advances by its glyph (TTF: a glyph the atlas has)
        PLACEHOLDER,  // TTF: no glyph, or a carriage return; moves nothing
        BACKSPACE,    // TTF: moves nothing, and the next letter does not advance
        NEWLINE,
        RETURN,       // system font: a line break, one with a newline after it
        END,          // system font: U+0000, where the label's text stops
    };
    struct Letter {
        Kind kind = Kind::PLACEHOLDER;
        float advance = 0;      // with the label's spacing, pixels
        float kerningNext = 0;  // TTF: kerning before the next character, pixels
    };
    bool initTtf(const Label& label, const std::u32string& text);
    bool initSystemFont(const Label& label, const std::u32string& text);
    float ttfWidth(size_t begin, size_t end) const;
    float systemFontWidth(size_t begin, size_t end) const;

    std::vector<Letter> _letters;
    bool _systemFont = false;
    float _contentScale = 1.0f;
    float _lineHeight = 0;  // system font, pixels; TTF, points
    int _maxBitmapSide = 0;  // system font, pixels
};

}  // namespace ge
