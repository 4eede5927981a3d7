// The layout of atlas-based labels: lines broken by word or by character,
// letters placed from the atlas's definitions and the font's kerning, the
// text block measured and aligned, and the letters turned into quads in the
// page batches, cut at a fixed label height.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/SpriteBatchNode.h"
#include "text/FontAtlas.h"
#include "text/FontFNT.h"
#include "text/Label.h"

namespace ge {

namespace {

// Pixels per point. Without a Director it is 1, so the divisions by it leave values unchanged.
float contentScaleFactor() {
    Director* director = Director::getInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}

}  // namespace

// Each character is a token of its own, so a line may break before any character that is not a
// space.
int Label::getFirstCharLen(const std::u32string& /*text*/, int /*startIndex*/, int /*textLength*/) const {
    return 1;
}

// Measures the run that has to stay together on a line, up to but not including the next space,
// newline or CJK character, each of which is a token by itself. For "ab cd" the calls return 2, 1
// and 2.
int Label::getFirstWordLen(const std::u32string& text, int startIndex, int textLength) const {
    char32_t character = text[startIndex];
    if (StringUtils::isCJKUnicode(character) || StringUtils::isUnicodeSpace(character) || character == U'\n') {
        return 1;
    }
    FontLetterDefinition definition;
    // A character the atlas lacks still counts as 1, so that the caller moves past it and records
    // a placeholder.
    if (!_fontAtlas->getLetterDefinitionForChar(character, definition)) return 1;

    const float scale = contentScaleFactor();
    // The word is measured as if it began a line, whatever the caller's pen position is; whether
    // it fits in the current line is decided in multilineTextWrap().
    float nextLetterX = definition.xAdvance * _bmfontScale + _additionalKerning;
    int length = 1;
    for (int index = startIndex + 1; index < textLength; ++index) {
        character = text[index];
        if (!_fontAtlas->getLetterDefinitionForChar(character, definition)) break;
        float letterX = (nextLetterX + definition.offsetX * _bmfontScale) / scale;
        // A word wider than a whole line is cut where it stops fitting. With a limit of 50 and
        // letters 20 wide that advance 20, the second ends at 40 and the third would end at 60, so
        // the token is 2 letters long.
        if (_maxLineWidth > 0.f && letterX + definition.width * _bmfontScale > _maxLineWidth &&
            !StringUtils::isUnicodeSpace(character)) {
            return length;
        }
        if (character == U'\n' || StringUtils::isUnicodeSpace(character) || StringUtils::isCJKUnicode(character)) {
            break;
        }
        nextLetterX += definition.xAdvance * _bmfontScale + _additionalKerning;
        ++length;
    }
    return length;
}

void Label::updateBMFontScale() {
    _bmfontScale = 1.0f;
    if (_currentLabelType != LabelType::BMFONT || !_fontAtlas) return;
    auto* font = dynamic_cast<FontFNT*>(_fontAtlas->getFont());
    // A descriptor without a size keeps the drawn size.
    if (font && font->getDescriptorFontSize() > 0) {
        // Size 30 at a content scale of 2 with a descriptor size of 20 gives 30 * 2 / 20 = 3.
        _bmfontScale = _bmFontSize * contentScaleFactor() / static_cast<float>(font->getDescriptorFontSize());
    }
}

// The factor for the size of the quads. A bitmap font with a positive size uses its own scale;
// otherwise it is 1, or 0 when _bmFontSize is practically zero, which shrinks each quad to a
// point.
float Label::letterScale() const {
    if (_currentLabelType == LabelType::BMFONT && _bmFontSize > 0) return _bmfontScale;
    return std::fabs(_bmFontSize) < std::numeric_limits<float>::epsilon() ? 0.0f : 1.0f;
}

bool Label::multilineTextWrapByWord() {
    return multilineTextWrap([this](const std::u32string& text, int start, int length) {
        return getFirstWordLen(text, start, length);
    });
}

bool Label::multilineTextWrapByChar() {
    return multilineTextWrap([this](const std::u32string& text, int start, int length) {
        return getFirstCharLen(text, start, length);
    });
}

// Places the text token by token. The letters of a token are placed tentatively, and its right
// edge and heights are kept only if all of it fits; otherwise a new line starts and the same token
// is tried again. Line widths are appended to _linesWidth without clearing it, so it has to be
// empty on entry. computeAlignmentOffset() and updateQuads() build on the results.
bool Label::multilineTextWrap(const std::function<int(const std::u32string&, int, int)>& nextTokenLength) {
    const int textLength = static_cast<int>(_utf32Text.length());
    _lengthOfString = textLength;
    // Has to run before _bmfontScale is read below and by getFirstWordLen().
    updateBMFontScale();
    const float scale = contentScaleFactor();
    const float bmScale = _bmfontScale;

    int lineIndex = 0;
    float nextTokenX = 0.f;
    float nextTokenY = 0.f;
    float longestLine = 0.f;
    float letterRight = 0.f;
    float highestY = 0.f;
    float lowestY = 0.f;
    // False after a '\b': the next letter is then placed without moving the pen or wrapping, so
    // the letter after it lands on the same spot.
    bool nextChangeSize = true;
    FontLetterDefinition definition;
    Vec2 letterPosition;

    for (int index = 0; index < textLength;) {
        char32_t character = _utf32Text[index];
        if (character == U'\n') {
            _linesWidth.push_back(letterRight);
            letterRight = 0.f;
            ++lineIndex;
            nextTokenX = 0.f;
            // Y falls from 0 at the top of the first line; _letterOffsetY later lifts the whole
            // block into the content box.
            nextTokenY -= _lineHeight * bmScale;
            // A placeholder keeps the indices of _lettersInfo equal to those of the text.
            recordPlaceholderInfo(index, character);
            ++index;
            continue;
        }

        // At least 1, so the loop moves on, and no more than what is left, so the index stays
        // inside the text.
        int tokenLength = std::max(1, nextTokenLength(_utf32Text, index, textLength));
        tokenLength = std::min(tokenLength, textLength - index);
        // Working copies, dropped when the token has to move to the next line.
        float tokenHighestY = highestY;
        float tokenLowestY = lowestY;
        float tokenRight = letterRight;
        float nextLetterX = nextTokenX;
        bool newLine = false;
        for (int tmp = 0; tmp < tokenLength; ++tmp) {
            int letterIndex = index + tmp;
            character = _utf32Text[letterIndex];
            if (character == U'\r') {
                recordPlaceholderInfo(letterIndex, character);
                continue;
            }
            if (character == U'\b') {
                recordPlaceholderInfo(letterIndex, character);
                nextChangeSize = false;
                continue;
            }
            if (!_fontAtlas->getLetterDefinitionForChar(character, definition)) {
                recordPlaceholderInfo(letterIndex, character);
                log("LabelTextFormatter error:can't find letter definition in font file for letter: %c",
                    static_cast<char>(character));
                continue;
            }

            // Pen and offset are in pixels and are divided by the scale, while the width is
            // already in points. With a scale of 2, a pen at 40 and an offset of 4 the letter
            // starts at 22.
            float letterX = (nextLetterX + definition.offsetX * bmScale) / scale;
            // A token at the start of a line is not moved down, however wide it is. Without the
            // test on nextTokenX the same token would open new lines for ever.
            if (_maxLineWidth > 0.f && nextTokenX > 0.f && letterX + definition.width * bmScale > _maxLineWidth &&
                !StringUtils::isUnicodeSpace(character) && nextChangeSize) {
                _linesWidth.push_back(letterRight);
                letterRight = 0.f;
                ++lineIndex;
                nextTokenX = 0.f;
                nextTokenY -= _lineHeight * bmScale;
                newLine = true;
                break;
            }
            letterPosition.x = letterX;
            letterPosition.y = (nextTokenY - definition.offsetY * bmScale) / scale;
            recordLetterInfo(letterPosition, character, letterIndex, lineIndex);

            if (nextChangeSize) {
                // The entry at letterIndex + 1 is the kerning between this letter and the next, so
                // the last letter has none.
                if (_horizontalKernings && letterIndex < textLength - 1) {
                    nextLetterX += _horizontalKernings[letterIndex + 1];
                }
                nextLetterX += definition.xAdvance * bmScale + _additionalKerning;
                // The right edge is the pen after the advance, not the edge of the glyph, so a
                // line's width includes the additional kerning after its last letter.
                tokenRight = nextLetterX / scale;
            }
            nextChangeSize = true;

            tokenHighestY = std::max(tokenHighestY, letterPosition.y);
            tokenLowestY = std::min(tokenLowestY, letterPosition.y - definition.height * bmScale);
        }
        // The index has not moved, so the token is placed again on the new line, overwriting the
        // letters recorded in the abandoned try.
        if (newLine) continue;

        nextTokenX = nextLetterX;
        letterRight = tokenRight;
        highestY = std::max(highestY, tokenHighestY);
        lowestY = std::min(lowestY, tokenLowestY);
        longestLine = std::max(longestLine, letterRight);
        index += tokenLength;
    }

    // The last line has no break to record it. Empty text therefore yields one line of width 0.
    _linesWidth.push_back(letterRight);
    _numberOfLines = lineIndex + 1;
    // Three lines of 40 pixels at a scale of 2 make 60 points.
    _textDesiredHeight = (_numberOfLines * _lineHeight * bmScale) / scale;

    Size contentSize(_labelWidth, _labelHeight);
    // A label width or height of 0 or less means that side follows the text.
    if (_labelWidth <= 0.f) contentSize.width = longestLine;
    if (_labelHeight <= 0.f) contentSize.height = _textDesiredHeight;
    setContentSize(contentSize);

    // The limits updateQuads() cuts at, widened for glyphs that reach outside their lines. With a
    // height of 60 and a highest point of 3 the top is 63; with a lowest point of -64 under a text
    // height of 60 the bottom is -4.
    _tailoredTopY = contentSize.height;
    _tailoredBottomY = 0.f;
    if (highestY > 0.f) _tailoredTopY = contentSize.height + highestY;
    if (lowestY < -_textDesiredHeight) _tailoredBottomY = _textDesiredHeight + lowestY;
    return true;
}

void Label::recordLetterInfo(const Vec2& point, char32_t utf32Char, int letterIndex, int lineIndex) {
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) _lettersInfo.resize(letterIndex + 1);
    LetterInfo& info = _lettersInfo[letterIndex];
    info.lineIndex = lineIndex;
    info.utf32Char = utf32Char;
    FontLetterDefinition definition;
    // A definition that is found but not marked valid keeps its advance in the line, yet gets no
    // quad.
    info.valid = _fontAtlas->getLetterDefinitionForChar(utf32Char, definition) && definition.validDefinition;
    info.positionX = point.x;
    info.positionY = point.y;
    info.atlasIndex = -1;
}

// Position and line index are left as they were, so they mean nothing while valid is false.
void Label::recordPlaceholderInfo(int letterIndex, char32_t utf32Char) {
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) _lettersInfo.resize(letterIndex + 1);
    LetterInfo& info = _lettersInfo[letterIndex];
    info.utf32Char = utf32Char;
    info.valid = false;
    info.atlasIndex = -1;
}

// Needs the line widths, line count and content size that multilineTextWrap() leaves behind.
void Label::computeAlignmentOffset() {
    _linesOffsetX.clear();
    const float width = _contentSize.width;
    switch (_hAlignment) {
    case TextHAlignment::LEFT:
        _linesOffsetX.assign(_numberOfLines, 0.f);
        break;
    case TextHAlignment::CENTER:
        // A line of 60 in a box of 100 starts at 20 when centred and at 40 when right-aligned. A
        // line wider than the box gets a negative offset.
        for (float lineWidth : _linesWidth) _linesOffsetX.push_back((width - lineWidth) / 2.f);
        break;
    case TextHAlignment::RIGHT:
        for (float lineWidth : _linesWidth) _linesOffsetX.push_back(width - lineWidth);
        break;
    default:
        _linesOffsetX.assign(_numberOfLines, 0.f);
        break;
    }
    switch (_vAlignment) {
    case TextVAlignment::TOP:
        _letterOffsetY = _contentSize.height;
        break;
    case TextVAlignment::CENTER:
        // The offset is where the top of the first line goes: for text 60 high in a box of 100 it
        // is 100 for top, 80 for centre and 60 for bottom.
        _letterOffsetY = (_contentSize.height + _textDesiredHeight) / 2.f;
        break;
    case TextVAlignment::BOTTOM:
        _letterOffsetY = _textDesiredHeight;
        break;
    default:
        _letterOffsetY = _contentSize.height;
        break;
    }
}

// Rebuilds the quads of every page from nothing, handing out slots in text order.
// computeAlignmentOffset() has to run first, because the lookup of a line's offset needs at least
// one entry.
bool Label::updateQuads() {
    for (const auto& batch : _batchNodes) batch->getTextureAtlas()->removeAllQuads();
    const float scale = contentScaleFactor();
    const float letterScale = this->letterScale();
    // The record functions only enlarge _lettersInfo, so entries past _lengthOfString may belong
    // to an earlier, longer text.
    const auto count = std::min<size_t>(static_cast<size_t>(std::max(0, _lengthOfString)), _lettersInfo.size());
    FontLetterDefinition definition;
    bool pageFullLogged = false;

    for (size_t index = 0; index < count; ++index) {
        LetterInfo& info = _lettersInfo[index];
        if (!info.valid) continue;
        if (!_fontAtlas->getLetterDefinitionForChar(info.utf32Char, definition)) {
            info.atlasIndex = -1;
            continue;
        }
        Rect rect(definition.U, definition.V, definition.width, definition.height);
        float py = info.positionY + _letterOffsetY;
        float visibleHeight = definition.height;
        if (_labelHeight > 0.f) {
            if (py > _tailoredTopY) {
                // The texture rectangle loses the same strip as the quad, so the glyph is cut and
                // not squeezed. At letter scale 1, a top at 110 against a limit of 100 and a
                // height of 20 leave the lower 10.
                float cut = py - _tailoredTopY;
                rect.origin.y += cut;
                rect.size.height -= cut;
                py -= cut;
                visibleHeight = definition.height - cut;
            }
            // At letter scale 1, a letter 20 high with its top 12 above the limit keeps 12; one
            // wholly below it keeps 0 and gets no quad.
            if (py - definition.height * letterScale < _tailoredBottomY) {
                rect.size.height = py < _tailoredBottomY ? 0.f : py - _tailoredBottomY;
                visibleHeight = rect.size.height;
            }
        }
        // A letter dropped by one of the checks below keeps -1, meaning it has no slot.
        info.atlasIndex = -1;
        if (visibleHeight <= 0.f || definition.width <= 0.f) continue;
        if (definition.textureID < 0 || static_cast<size_t>(definition.textureID) >= _batchNodes.size()) continue;

        TextureAtlas* atlas = _batchNodes[definition.textureID]->getTextureAtlas();
        ssize_t slot = atlas->getTotalQuads();
        if (slot >= TextureAtlas::MAX_CAPACITY) {
            // A page batch holds at most MAX_CAPACITY quads (16-bit indices).
            if (!pageFullLogged) log("Label: more letters on one atlas page than a batch can draw; the rest are left out");
            pageFullLogged = true;
            continue;
        }
        if (slot >= atlas->getCapacity()) {
            // Grows by about a third, so that long texts do not resize for each letter: a full
            // capacity of 30 becomes 41. If growing fails, this letter is left out and the loop
            // goes on.
            ssize_t grown = std::min<ssize_t>(TextureAtlas::MAX_CAPACITY,
                                              std::max<ssize_t>(slot + 1, atlas->getCapacity() * 4 / 3 + 1));
            if (!atlas->resizeCapacity(grown)) continue;
        }
        // Texture coordinates against the page's pixels (512 x 512 for
        // FreeType pages); the rectangle is in points.
        Texture2D* page = atlas->getTexture();
        const float pageWidth = page && page->getPixelsWide() > 0 ? static_cast<float>(page->getPixelsWide())
                                                                  : static_cast<float>(FontAtlas::CacheTextureWidth);
        const float pageHeight = page && page->getPixelsHigh() > 0 ? static_cast<float>(page->getPixelsHigh())
                                                                   : static_cast<float>(FontAtlas::CacheTextureHeight);
        // Points become pixels and then a fraction of the page: 64 points at a scale of 2 on a
        // page 512 wide give 0.25.
        float left = rect.origin.x * scale / pageWidth;
        float right = (rect.origin.x + rect.size.width) * scale / pageWidth;
        float top = rect.origin.y * scale / pageHeight;
        float bottom = (rect.origin.y + rect.size.height) * scale / pageHeight;
        float x1 = info.positionX + _linesOffsetX[std::min<size_t>(info.lineIndex, _linesOffsetX.size() - 1)];
        float y2 = py;
        float x2 = x1 + rect.size.width * letterScale;
        float y1 = y2 - rect.size.height * letterScale;

        V3F_C4B_T2F_Quad quad{};
        quad.bl.vertices = Vec3(x1, y1, 0);
        quad.br.vertices = Vec3(x2, y1, 0);
        quad.tl.vertices = Vec3(x1, y2, 0);
        quad.tr.vertices = Vec3(x2, y2, 0);
        // Texture rows run downwards while Y runs upwards, so the lower corners take the larger V.
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.br.texCoords = Tex2F(right, bottom);
        quad.tl.texCoords = Tex2F(left, top);
        quad.tr.texCoords = Tex2F(right, top);
        // Writing just past the last quad has to raise the page's total, from which the next
        // letter takes its slot.
        atlas->updateQuad(&quad, slot);
        info.atlasIndex = static_cast<int>(slot);
    }
    return true;
}

}  // namespace ge
