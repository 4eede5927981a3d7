#include "text/TextRunMeasure.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "core/Director.h"
#include "text/Font.h"
#include "text/FontAtlas.h"
#include "text/Label.h"

namespace ge {

namespace {

// The kerning before each character of `text`, as `font` gives it for the
// whole text. A font's kerning is a function of the pair, and texts repeat
// their pairs: the font is asked once per distinct pair (all of them laid
// side by side in one text), or for the whole text when few pairs repeat.
std::vector<int> kerningsOf(const Font& font, const std::u32string& text) {
    std::vector<int> kernings(text.size(), 0);
    if (text.size() < 2) return kernings;
    std::unordered_map<uint64_t, size_t> pairIndex;
    std::u32string pairs;
    std::vector<size_t> pairOf(text.size(), 0);
    for (size_t i = 1; i < text.size() && pairs.size() < text.size(); ++i) {
        const uint64_t key = (static_cast<uint64_t>(text[i - 1]) << 32) | text[i];
        const auto [entry, added] = pairIndex.try_emplace(key, pairs.size() + 1);
        if (added) {
            pairs += text[i - 1];
            pairs += text[i];
        }
        pairOf[i] = entry->second;
    }
    const bool byPair = pairs.size() < text.size();
    const std::u32string& asked = byPair ? pairs : text;
    int count = 0;
    const std::unique_ptr<int[]> answer(font.getHorizontalKerningForTextUTF32(asked, count));
    if (!answer || count != static_cast<int>(asked.size())) return kernings;
    for (size_t i = 1; i < text.size(); ++i) kernings[i] = answer[byPair ? pairOf[i] : i];
    return kernings;
}

}  // namespace

bool TextRunMeasure::init(const Label& label, const std::u32string& text) {
    _letters.clear();
    FontAtlas* atlas = label.getFontAtlas();
    // A label whose atlas has no page lays nothing out (its width stays 0).
    if (label.getLabelType() != Label::LabelType::TTF || !atlas || !atlas->getFont() ||
        atlas->getTextures().empty()) {
        return false;
    }
    Director* director = Director::getInstance();
    _contentScale = director ? director->getContentScaleFactor() : 1.0f;
    atlas->prepareLetterDefinitions(text);
    const std::vector<int> kernings = kerningsOf(*atlas->getFont(), text);
    // A TTF label's letters are not scaled (the bitmap-font scale is 1).
    const float spacing = label.getAdditionalKerning();
    _letters.resize(text.size());
    FontLetterDefinition definition;
    for (size_t i = 0; i < text.size(); ++i) {
        Letter& letter = _letters[i];
        const char32_t character = text[i];
        if (character == U'\n') {
            letter.kind = Kind::NEWLINE;
        } else if (character == U'\b') {
            letter.kind = Kind::BACKSPACE;
        } else if (character != U'\r' && atlas->getLetterDefinitionForChar(character, definition)) {
            letter.kind = Kind::LETTER;
            letter.advance = static_cast<float>(definition.xAdvance) + spacing;
        }
        if (i + 1 < text.size()) letter.kerningNext = static_cast<float>(kernings[i + 1]);
    }
    return true;
}

float TextRunMeasure::width(size_t begin, size_t count) const {
    begin = std::min(begin, _letters.size());
    const size_t end = begin + std::min(count, _letters.size() - begin);
    float penX = 0;          // pixels from the line's start
    float letterRight = 0;   // points: where the line's last placed letter ends
    float longestLine = 0;
    bool nextAdvances = true;
    for (size_t i = begin; i < end; ++i) {
        const Letter& letter = _letters[i];
        switch (letter.kind) {
        case Kind::NEWLINE:
            penX = 0;
            letterRight = 0;
            continue;
        case Kind::BACKSPACE:
            nextAdvances = false;
            break;
        case Kind::PLACEHOLDER:
            break;
        case Kind::LETTER:
            if (nextAdvances) {
                // Kerning towards the next letter of the stretch, none after its last.
                if (i + 1 < end) penX += letter.kerningNext;
                penX += letter.advance;
                letterRight = penX / _contentScale;
            }
            nextAdvances = true;
            break;
        }
        longestLine = std::max(longestLine, letterRight);
    }
    return longestLine;
}

}  // namespace ge
