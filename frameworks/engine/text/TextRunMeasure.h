#pragma once
// Widths of stretches of one text as TTF labels of one font show them with no
// dimensions (a line per newline, no wrapping), found without making a label
// per stretch: for layouts that try many stretches of a long run before they
// make the labels of its lines (rich text). The glyphs and kernings of the
// whole text are looked up once; a stretch then costs a pass over its own
// characters. The arithmetic is the label layout's (LabelTextLayout.cpp,
// multilineTextWrap), so a width here is the content width of the label made
// of that stretch, to the last bit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ge {

class Label;

class TextRunMeasure {
public:
    // Takes `label`'s font and spacing and prepares the glyphs of `text` in
    // its atlas. False for a label without a TTF atlas (system-font labels
    // are measured by the platform when they are drawn).
    bool init(const Label& label, const std::u32string& text);

    size_t size() const { return _letters.size(); }
    // The width of text[begin, begin + count), clamped to the text.
    float width(size_t begin, size_t count) const;

private:
    enum class Kind : uint8_t {
        LETTER,       // a glyph the atlas has
        PLACEHOLDER,  // no glyph (or a carriage return): placed, moves nothing
        BACKSPACE,    // moves nothing, and the next letter does not advance
        NEWLINE,
    };
    struct Letter {
        Kind kind = Kind::PLACEHOLDER;
        float advance = 0;      // the glyph's advance with the label's spacing, pixels
        float kerningNext = 0;  // kerning before the next character, pixels
    };
    std::vector<Letter> _letters;
    float _contentScale = 1.0f;
};

}  // namespace ge
