#include "text/TextRunMeasure.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "core/Director.h"
#include "platform-linux/Device.h"
#include "platform-linux/SystemTextRenderer.h"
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
    Director* director = Director::getInstance();
    _contentScale = director ? director->getContentScaleFactor() : 1.0f;
    _systemFont = label.getLabelType() == Label::LabelType::STRING_TEXTURE;
    const bool ready = _systemFont ? initSystemFont(label, text) : initTtf(label, text);
    if (!ready) _letters.clear();
    return ready;
}

bool TextRunMeasure::initTtf(const Label& label, const std::u32string& text) {
    FontAtlas* atlas = label.getFontAtlas();
    // A label whose atlas has no page lays nothing out (its width stays 0).
    if (label.getLabelType() != Label::LabelType::TTF || !atlas || !atlas->getFont() ||
        atlas->getTextures().empty()) {
        return false;
    }
    atlas->prepareLetterDefinitions(text);
    const std::vector<int> kernings = kerningsOf(*atlas->getFont(), text);
    // A TTF label's letters are not scaled (the bitmap-font scale is 1).
    const float spacing = label.getAdditionalKerning();
    _lineHeight = label.getLineHeight();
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

bool TextRunMeasure::initSystemFont(const Label& label, const std::u32string& text) {
    // A plain label: its bitmap is the text's own size, with no box or stroke.
    if (label.getFontAtlas() || label.isShadowEnabled() || label.getLabelEffectType() != LabelEffect::NORMAL ||
        !label.getDimensions().equals(Size::ZERO)) {
        return false;
    }
    // The font definition's whole points, scaled as the label's texture is.
    systemtext::TextStyle style;
    style.fontName = label.getSystemFontName();
    const int points = static_cast<int>(label.getSystemFontSize());
    style.fontSize = static_cast<int>(static_cast<float>(points) * _contentScale);
    std::vector<float> advances;
    if (!systemtext::measureAdvances(text, style, &advances, &_lineHeight)) return false;
    _maxBitmapSide = Device::getMaxTextTextureSize();
    _letters.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        Letter& letter = _letters[i];
        switch (text[i]) {
        case U'\n':
            letter.kind = Kind::NEWLINE;
            break;
        case U'\r':
            letter.kind = Kind::RETURN;
            break;
        case U'\0':
            letter.kind = Kind::END;
            break;
        default:
            letter.kind = Kind::LETTER;
            letter.advance = advances[i];
        }
    }
    return true;
}

float TextRunMeasure::width(size_t begin, size_t count) const {
    begin = std::min(begin, _letters.size());
    const size_t end = begin + std::min(count, _letters.size() - begin);
    return _systemFont ? systemFontWidth(begin, end) : ttfWidth(begin, end);
}

float TextRunMeasure::ttfWidth(size_t begin, size_t end) const {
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
        case Kind::LETTER:
            if (nextAdvances) {
                // Kerning towards the next letter of the stretch, none after its last.
                if (i + 1 < end) penX += letter.kerningNext;
                penX += letter.advance;
                letterRight = penX / _contentScale;
            }
            nextAdvances = true;
            break;
        default:
            break;
        }
        longestLine = std::max(longestLine, letterRight);
    }
    return longestLine;
}

float TextRunMeasure::systemFontWidth(size_t begin, size_t end) const {
    // The label hands the platform a C string: its text stops at a zero.
    for (size_t i = begin; i < end; ++i) {
        if (_letters[i].kind == Kind::END) end = i;
    }
    if (begin == end) return 0;  // no text, no bitmap
    size_t lines = 1;
    float line = 0;  // summed in order, as the platform sums a line
    float widest = 0;
    for (size_t i = begin; i < end; ++i) {
        const Kind kind = _letters[i].kind;
        if (kind == Kind::RETURN && i + 1 < end && _letters[i + 1].kind == Kind::NEWLINE) continue;
        if (kind == Kind::NEWLINE || kind == Kind::RETURN) {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
            continue;
        }
        line += _letters[i].advance;
    }
    widest = std::max(widest, line);
    // A final line break adds no line.
    const Kind last = _letters[end - 1].kind;
    if (lines > 1 && (last == Kind::NEWLINE || last == Kind::RETURN)) --lines;
    const double width = std::ceil(static_cast<double>(widest));
    const double height = std::ceil(static_cast<double>(static_cast<float>(lines) * _lineHeight));
    // A bitmap that would be empty or too large is not drawn: the label is empty.
    if (!(width > 0 && height > 0 && width <= _maxBitmapSide && height <= _maxBitmapSide)) return 0;
    return static_cast<float>(width) / _contentScale;
}

}  // namespace ge
