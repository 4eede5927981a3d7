#pragma once
// The source of glyphs behind an atlas-based label: it makes the font's
// atlas, answers the kerning between the letters of a text and reports its
// line height.
#include <string>

#include "core/Ref.h"

namespace ge {

class FontAtlas;

class Font : public Ref {
public:
    virtual FontAtlas* createFontAtlas() = 0;
    // One entry per letter, entry i being the kerning in pixels between
    // letters i - 1 and i (entry 0 is 0); new[]-allocated, the caller
    // deletes it. Null when there is nothing to answer.
    virtual int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const = 0;
    virtual int getFontMaxHeight() const { return 0; }
};

}  // namespace ge
