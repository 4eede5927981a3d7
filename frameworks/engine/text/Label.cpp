/*
 * Shows a string either as one sprite, whose texture Texture2D draws with a system font, or as
 * quads cut from the pages of a FontAtlas (TTF, bitmap font or character map). Setters mostly
 * store a value and mark the content dirty; updateContent does the work later, when visit,
 * getContentSize, getStringNumLines or getLetter needs the result. Whether _fontAtlas is set picks
 * the path: without it updateContent makes _textSprite, with it alignText lays the text out into
 * one batch per atlas page. Letter sprites handed out by getLetter share those batches' quad
 * slots, so each rebuild places them again. draw then sends the pages as quad commands where the
 * vertex colours can carry all the colour, and otherwise through drawTextBatches.
 */
#include "text/Label.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "platform-linux/GLView.h"
#include "scene/DrawNode.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerCustom.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "text/FontAtlas.h"
#include "text/FontFNT.h"
#include "text/FontFreeType.h"
#include "text/LabelLetter.h"

namespace ge {

namespace {

// First capacity of a page batch; it grows as letters need.
constexpr ssize_t kBatchCapacity = 29;

// Ends each create function by giving up the creator's reference: at once when setup failed,
// through the autorelease pool when it worked. A caller that wants to keep the label must
// therefore retain it or add it to a parent.
Label* made(Label* label, bool ok) {
    if (!ok) {
        label->release();
        return nullptr;
    }
    label->autorelease();
    return label;
}

}  // namespace

// ------------------------------------------------------------------ creation

Label* Label::create() {
    auto* label = new (std::nothrow) Label;
    return label ? made(label, true) : nullptr;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new (std::nothrow) Label(hAlignment, vAlignment);
    if (!label) return nullptr;
    // A name or size equal to the defaults of reset() (Helvetica, 12) marks nothing dirty. The
    // label still draws with the system font, because updateContent takes that path whenever there
    // is no atlas.
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    return made(label, true);
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new (std::nothrow) Label(hAlignment, vAlignment);
    if (!label) return nullptr;
    return made(label, label->initWithTTF(text, fontFilePath, fontSize, dimensions, hAlignment, vAlignment));
}

Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth) {
    auto* label = new (std::nothrow) Label(hAlignment, TextVAlignment::TOP);
    if (!label) return nullptr;
    return made(label, label->initWithTTF(ttfConfig, text, hAlignment, maxLineWidth));
}

Label* Label::createWithBMFont(const std::string& bmfontPath, const std::string& text, TextHAlignment hAlignment,
                              int maxLineWidth, const Vec2& imageOffset) {
    auto* label = new (std::nothrow) Label(hAlignment, TextVAlignment::TOP);
    if (!label) return nullptr;
    {
        // The font's refusal names it in one line; this one speaks only
        // where no reader said why.
        LoadBudget::Scope budget(bmfontPath);
        if (!label->setBMFontFilePath(bmfontPath, imageOffset)) {
            budget.failed("Label: cannot use the bitmap font");
            return made(label, false);
        }
    }
    // A negative width becomes 0, which alignText takes as no limit to wrap at.
    label->setMaxLineWidth(static_cast<float>(std::max(0, maxLineWidth)));
    label->setString(text);
    return made(label, true);
}

Label* Label::createWithCharMap(const std::string& plistFile) {
    auto* label = new (std::nothrow) Label;
    return label ? made(label, label->setCharMap(plistFile)) : nullptr;
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    auto* label = new (std::nothrow) Label;
    return label ? made(label, label->setCharMap(texture, itemWidth, itemHeight, startCharMap)) : nullptr;
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    auto* label = new (std::nothrow) Label;
    return label ? made(label, label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap)) : nullptr;
}

// The alignments are ignored here because the constructor has already stored them. Returns false
// when the file is missing or the font is refused, and then neither the dimensions nor the text
// are applied.
bool Label::initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                        const Size& dimensions, TextHAlignment /*hAlignment*/, TextVAlignment /*vAlignment*/) {
    FileUtils* files = FileUtils::getInstance();
    if (!files || !files->isFileExist(fontFilePath)) {
        log("Label: no font file %s", fontFilePath.c_str());
        return false;
    }
    // Starts from the configuration in use, so the outline, the glyph set and the style flags
    // carry over and only the path and the size change.
    TTFConfig config = _fontConfig;
    config.fontFilePath = fontFilePath;
    config.fontSize = fontSize;
    if (!useTTFConfig(config)) return false;
    setDimensions(dimensions.width, dimensions.height);
    setString(text);
    return true;
}

bool Label::useTTFConfig(const TTFConfig& config) {
    // The font's refusal names it in one line; this one speaks only where
    // no reader said why (an empty file, one FreeType does not open).
    LoadBudget::Scope budget(config.fontFilePath);
    if (setTTFConfig(config)) return true;
    budget.failed("Label: cannot use the font file");
    return false;
}

bool Label::initWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment /*hAlignment*/,
                        int maxLineWidth) {
    FileUtils* files = FileUtils::getInstance();
    if (!files || !files->isFileExist(ttfConfig.fontFilePath)) {
        log("Label: no font file %s", ttfConfig.fontFilePath.c_str());
        return false;
    }
    if (!useTTFConfig(ttfConfig)) return false;
    setMaxLineWidth(static_cast<float>(std::max(0, maxLineWidth)));
    setString(text);
    return true;
}

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    reset();
    // Stored after reset(), which puts LEFT and TOP back and would otherwise wipe out the caller's
    // choice.
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;

    // The node's own dispatcher (the Director's when it was made): the
    // listener is removed from the same one, even after the Director went.
    EventDispatcher* dispatcher = _eventDispatcher.get();
    if (dispatcher) {
        // An atlas purged by the cache gets new pages: labels on it rebuild.
        _resetListener = dispatcher->addCustomEventListener(
            FontAtlas::CMD_RESET_FONTATLAS,
            [this](EventCustom* event) { onAtlasReset(static_cast<FontAtlas*>(event->getUserData())); });
    }
}

Label::~Label() {
    // The listener's callback captures this, so it has to be unregistered before the label is
    // gone; a later atlas reset would otherwise call into freed memory.
    if (_resetListener && _eventDispatcher) _eventDispatcher->removeEventListener(_resetListener.get());
    delete[] _horizontalKernings;
    releaseBatchNodes();
}

// Takes the label back to an empty system-font label with no atlas, effects or children. The font
// setters also call it when the cache gives them no atlas, so text and settings made before a
// failed font change are lost.
void Label::reset() {
    _textSprite = nullptr;
    _shadowNode = nullptr;
    // The qualified call skips Label's own override, so _letters and _underlineNode are cleared by
    // hand below. _letters has to be empty before releaseBatchNodes walks it, since the removed
    // letters may already be destroyed.
    Node::removeAllChildrenWithCleanup(true);
    _letters.clear();
    releaseBatchNodes();
    _lettersInfo.clear();
    _fontAtlas = nullptr;
    _currentLabelType = LabelType::STRING_TEXTURE;
    _currLabelEffect = LabelEffect::NORMAL;
    _contentDirty = false;
    _numberOfLines = 0;
    _lengthOfString = 0;
    _utf8Text.clear();
    _utf32Text.clear();
    _fontConfig = TTFConfig();
    _bmFontPath.clear();
    _customGlyphs.clear();
    _outlineSize = 0;
    _systemFont = "Helvetica";
    _systemFontSize = 12;
    _systemFontDirty = false;
    delete[] _horizontalKernings;
    _horizontalKernings = nullptr;
    _lineHeight = 0;
    _additionalKerning = 0;
    _lineBreakWithoutSpaces = false;
    _maxLineWidth = 0;
    _labelDimensions = Size(0, 0);
    _labelWidth = 0;
    _labelHeight = 0;
    _hAlignment = TextHAlignment::LEFT;
    _vAlignment = TextVAlignment::TOP;
    _effectColorF = Color4F::BLACK;
    _textColor = Color4B::WHITE;
    _textColorF = Color4F::WHITE;
    setColor(Color3B::WHITE);
    _uniformEffectColor = -1;
    _uniformTextColor = -1;
    _useDistanceField = false;
    _useA8Shader = false;
    _clipEnabled = false;
    _blendFuncDirty = false;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _insideBounds = true;
    _isOpacityModifyRGB = false;
    _bmFontSize = -1;
    _bmfontScale = 1.0f;
    _uniformEffectType = -1;
    _shadowDirty = false;
    _shadowEnabled = false;
    _boldEnabled = false;
    _underlineNode = nullptr;  // removed with the children above
    _strikethroughEnabled = false;
    setRotationSkewX(0);
}

// Empties the list of page batches. alignText makes a batch for each page beyond the end of that
// list, so an empty list means that the next layout builds them all from the atlas's current
// textures.
void Label::releaseBatchNodes() {
    // Handed-out letters must not write into batches that are gone.
    for (auto& entry : _letters) entry.second->setTextureAtlas(nullptr);
    _batchNodes.clear();
}

void Label::onAtlasReset(FontAtlas* atlas) {
    // The event goes to listening labels whichever atlas was reset, so a label reacts only to its
    // own. A null atlas is ignored too, which matters for a label that has none: null would
    // otherwise equal its _fontAtlas.
    if (!atlas || atlas != _fontAtlas) return;
    // Its pages are new textures: the batches are made again on rebuild.
    releaseBatchNodes();
    _contentDirty = true;
}

// ------------------------------------------------------------------ font sources

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    // A size or outline no font may have is refused before anything changes:
    // the label keeps its text and font.
    if (!FontFreeType::sizeFits(ttfConfig.fontFilePath, ttfConfig.fontSize,
                                static_cast<float>(ttfConfig.outlineSize), ttfConfig.distanceFieldEnabled)) {
        return false;
    }
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&ttfConfig);
    if (!atlas) {
        // Unlike the refused size above, a font the cache cannot supply clears the whole label,
        // its text included.
        reset();
        return false;
    }
    // The type is set before setFontAtlas, which picks a program at once for the other types. For
    // TTF it leaves that to updateShaderProgram below, when the outline is known.
    _currentLabelType = LabelType::TTF;
    setFontAtlas(atlas, ttfConfig.distanceFieldEnabled, true);
    _fontConfig = ttfConfig;
    // The caller's glyph text may not outlive the call.
    _customGlyphs = ttfConfig.customGlyphs ? ttfConfig.customGlyphs : "";
    // enableOutline, enableGlow and disableEffect copy _fontConfig and pass the copy back in, so
    // this pointer must refer to text that lives as long as the label. Null stays null, which
    // keeps "no custom glyphs" apart from an empty set.
    _fontConfig.customGlyphs = ttfConfig.customGlyphs ? _customGlyphs.c_str() : nullptr;
    // An outline rules out the distance field: the flags are cleared so that updateShaderProgram
    // picks the outline program. Because the stored flag is off as well, a later enableGlow sees
    // that it has to ask for a distance-field atlas.
    if (_fontConfig.outlineSize > 0) {
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffect::OUTLINE;
    } else {
        // A plain configuration also ends a glow, which is why enableGlow sets its effect after
        // calling this method and not before.
        _currLabelEffect = LabelEffect::NORMAL;
    }
    updateShaderProgram();
    // These flags only switch styles on; a false one leaves the style as it is. Calling this again
    // is harmless for bold and underline, since both return early when they are already on.
    if (ttfConfig.italics) enableItalics();
    if (ttfConfig.bold) enableBold();
    if (ttfConfig.underline) enableUnderline();
    if (ttfConfig.strikethrough && !_strikethroughEnabled) enableStrikethrough();
    return true;
}

// Uses a bitmap font's atlas, or resets the label and returns false when there is none. A positive
// size is stored as given, and a negative one leaves _bmFontSize unchanged.
bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset, float fontSize) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (!atlas) {
        reset();
        return false;
    }
    if (fontSize > 0) {
        _bmFontSize = fontSize;
    } else if (std::fabs(fontSize) < std::numeric_limits<float>::epsilon()) {
        // A size of zero means the font's own. The descriptor counts in texture pixels, so it is
        // divided by the content scale: a font of size 32 at scale 2 gives 16 points. Without a
        // Director the scale counts as 1.
        auto* font = dynamic_cast<FontFNT*>(atlas->getFont());
        if (font) {
            Director* director = Director::getInstance();
            const float scale = director ? director->getContentScaleFactor() : 1.0f;
            _bmFontSize = static_cast<float>(font->getDescriptorFontSize()) / scale;
        }
    }
    _bmFontPath = bmfontFilePath;
    _currentLabelType = LabelType::BMFONT;
    setFontAtlas(atlas, false, false);
    return true;
}

// The common end of the three setCharMap overloads. The type is set first because setFontAtlas
// picks the shader program from it, and a null atlas resets the label.
bool Label::useCharMapAtlas(FontAtlas* atlas) {
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    return useCharMapAtlas(atlas);
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap);
    return useCharMapAtlas(atlas);
}

bool Label::setCharMap(const std::string& plistFile) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(plistFile);
    return useCharMapAtlas(atlas);
}

void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    // Choosing an atlas cancels a pending switch to the system font, or updateContent would drop
    // the atlas again. This comes before the early return because the atlas may be the very one
    // still held from before that switch.
    if (atlas) _systemFontDirty = false;
    if (atlas == _fontAtlas) return;
    // The batches hold textures of the old atlas's pages, so they cannot serve the new one.
    if (_fontAtlas) releaseBatchNodes();
    _fontAtlas = atlas;
    if (_fontAtlas) {
        // The line height of the new atlas replaces one set by setLineHeight, so a custom height
        // has to be set after the font.
        _lineHeight = _fontAtlas->getLineHeight();
        _contentDirty = true;
    }
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    // Only TTF labels can have an outline or glow program, and setTTFConfig chooses theirs once it
    // knows the outline. For the other types nothing more is to come, so the program is settled
    // here.
    if (_currentLabelType != LabelType::TTF) {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

// Switches to the system font in two steps: the type changes now, while the atlas and its batches
// stay until updateContent sees _systemFontDirty. A name that is already stored changes nothing,
// not even the type.
void Label::setSystemFontName(const std::string& systemFont) {
    if (systemFont == _systemFont) return;
    _systemFont = systemFont;
    _currentLabelType = LabelType::STRING_TEXTURE;
    _systemFontDirty = true;
}

void Label::setSystemFontSize(float fontSize) {
    if (_systemFontSize == fontSize) return;
    _systemFontSize = fontSize;
    _currentLabelType = LabelType::STRING_TEXTURE;
    _systemFontDirty = true;
}

void Label::setFontDefinition(const FontDefinition& textDefinition) {
    _systemFont = textDefinition._fontName;
    _systemFontSize = static_cast<float>(textDefinition._fontSize);
    _hAlignment = textDefinition._alignment;
    _vAlignment = textDefinition._vertAlignment;
    setDimensions(textDefinition._dimensions.width, textDefinition._dimensions.height);
    Color4B color(textDefinition._fontFillColor.r, textDefinition._fontFillColor.g, textDefinition._fontFillColor.b,
                  textDefinition._fontAlpha);
    setTextColor(color);
    // The type has to be set before enableOutline runs: for a TTF label that method would ask for
    // another atlas instead of marking the text to be drawn again with a stroke.
    _currentLabelType = LabelType::STRING_TEXTURE;
    _systemFontDirty = true;
    if (textDefinition._stroke._strokeEnabled && textDefinition._stroke._strokeSize > 0) {
        const auto& stroke = textDefinition._stroke;
        // The stroke size is cut to whole units, so 2.7 becomes 2. A stroke below 1 becomes 0,
        // which enableOutline ignores unless an outline is already on.
        enableOutline(Color4B(stroke._strokeColor.r, stroke._strokeColor.g, stroke._strokeColor.b, stroke._strokeAlpha),
                      static_cast<int>(stroke._strokeSize));
    }
    if (textDefinition._shadow._shadowEnabled) {
        const auto& shadow = textDefinition._shadow;
        // The definition's shadow is black with only its opacity taken over. The clamp keeps the
        // cast within a byte: 0.5 gives 127, and 3.0 counts as 1.0 and gives 255.
        enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(std::clamp(shadow._shadowOpacity, 0.0f, 1.0f) * 255)),
                     shadow._shadowOffset, static_cast<int>(shadow._shadowBlur));
    }
}

// Gathers the label's settings into the form Texture2D draws from, and is read again for each
// system-font rebuild. The size is cut to an integer, so 12.9 is drawn as 12.
FontDefinition Label::getFontDefinition() const {
    FontDefinition definition;
    definition._fontName = _systemFont;
    definition._fontSize = static_cast<int>(_systemFontSize);
    definition._alignment = _hAlignment;
    definition._vertAlignment = _vAlignment;
    definition._dimensions = Size(_labelWidth, _labelHeight);
    definition._fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
    definition._fontAlpha = _textColor.a;
    // The shadow is left out because it is a sprite of its own, which enableShadow can move
    // without drawing the text again.
    definition._shadow._shadowEnabled = false;
    definition._enableWrap = true;
    definition._overflow = 0;
    if (_currLabelEffect == LabelEffect::OUTLINE && _outlineSize > 0) {
        definition._stroke._strokeEnabled = true;
        definition._stroke._strokeSize = _outlineSize;
        definition._stroke._strokeColor = Color3B(static_cast<uint8_t>(_effectColorF.r * 255),
                                                  static_cast<uint8_t>(_effectColorF.g * 255),
                                                  static_cast<uint8_t>(_effectColorF.b * 255));
        definition._stroke._strokeAlpha = static_cast<uint8_t>(_effectColorF.a * 255);
    }
    return definition;
}

// Picks the program from the type, the effect and the atlas flags, then reads the uniform
// locations again. It has to run after a change to any of these, or draw works with a program that
// does not match the atlas or the draw path.
void Label::updateShaderProgram() {
    if (_currentLabelType == LabelType::STRING_TEXTURE) return;  // the sprites draw themselves
    const char* name = nullptr;
    const bool ttf = _currentLabelType == LabelType::TTF;
    // Outline and glow are drawn by the font programs of TTF labels only.
    LabelEffect effect = ttf ? _currLabelEffect : LabelEffect::NORMAL;
    switch (effect) {
    case LabelEffect::GLOW:
        // There is no glow program without a distance field. The name then stays null and the
        // label keeps the program it has.
        if (_useDistanceField) name = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
        break;
    case LabelEffect::OUTLINE:
        name = GLProgram::SHADER_NAME_LABEL_OUTLINE;
        break;
    case LabelEffect::NORMAL:
        if (_useDistanceField) {
            name = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
        } else if (_useA8Shader) {
            name = GLProgram::SHADER_NAME_LABEL_NORMAL;
        } else if (_shadowEnabled) {
            // With a shadow, draw uses the custom command, which passes the matrices as uniforms.
            // Without one the quads reach the program already in view space, so it must not apply
            // the model-view matrix a second time. That is why turning a shadow on or off comes
            // back here.
            name = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
        } else {
            name = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
        }
        break;
    default:
        return;
    }
    _stockProgramState = nullptr;
    if (name) {
        GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(name);
        if (state) setGLProgramState(state);
        // Remembered for the plain TTF program alone. drawsTextAsQuads compares it with the
        // program in use, so a program set from outside keeps the label off the quad path and is
        // really used.
        if (state && name == GLProgram::SHADER_NAME_LABEL_NORMAL) _stockProgramState = state;
    }
    if (ttf && !_quadProgramState) {
        _quadProgramState =
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR_NO_MVP);
    }
    GLProgram* program = getGLProgram();
    // Locations belong to one linked program, so the old ones are void after a change. A value of
    // -1 marks a uniform the program does not have, and drawTextBatches skips it.
    _uniformEffectColor = program ? program->getUniformLocation("u_effectColor") : -1;
    _uniformEffectType = program ? program->getUniformLocation("u_effectType") : -1;
    _uniformTextColor = program ? program->getUniformLocation("u_textColor") : -1;
}

// ------------------------------------------------------------------ effects

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int /*blurRadius*/) {
    // Makes the next visit compute _shadowTransform again even if the label has not moved, since
    // the offset may have changed.
    _shadowDirty = true;
    _shadowEnabled = true;
    _shadowOffset = offset;
    _shadowColor4B = shadowColor;
    _shadowColor4F = Color4F(shadowColor);
    // The shadow sprite is made here only when the text sprite is up to date. With a rebuild
    // pending, updateContent makes both from the same settings.
    if (_currentLabelType == LabelType::STRING_TEXTURE && !_systemFontDirty && !_contentDirty && _textSprite) {
        FontDefinition definition = getFontDefinition();
        if (_shadowNode && _shadowNode->getColor() == Color3B(shadowColor.r, shadowColor.g, shadowColor.b) &&
            _shadowNode->getOpacity() == shadowColor.a) {
            _shadowNode->setPosition(offset.width, offset.height);
        } else {
            _shadowNode = nullptr;
            createShadowSpriteForSystemFont(definition);
        }
    }
    if (_currentLabelType == LabelType::BMFONT || _currentLabelType == LabelType::CHARMAP) updateShaderProgram();
}

// Makes the shadow sprite from the current text sprite, so that one has to exist already. Callers
// clear _shadowNode first; if the texture cannot be drawn it stays null and the text shows without
// a shadow.
void Label::createShadowSpriteForSystemFont(const FontDefinition& fontDef) {
    if (!_textSprite) return;
    const Color3B shadowRGB(_shadowColor4B.r, _shadowColor4B.g, _shadowColor4B.b);
    // A shadow with the text's own colour and alpha, and no stroke, would give the same picture,
    // so the texture is shared. In all other cases the text is drawn a second time with fill and
    // stroke both in the shadow colour.
    if (!fontDef._stroke._strokeEnabled && fontDef._fontFillColor == shadowRGB &&
        fontDef._fontAlpha == _shadowColor4B.a) {
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
    } else {
        FontDefinition shadowDef = fontDef;
        shadowDef._fontFillColor = shadowRGB;
        shadowDef._fontAlpha = _shadowColor4B.a;
        shadowDef._stroke._strokeColor = shadowRGB;
        shadowDef._stroke._strokeAlpha = _shadowColor4B.a;
        auto* texture = new (std::nothrow) Texture2D;
        if (!texture) return;
        if (texture->initWithString(_utf8Text.c_str(), shadowDef)) _shadowNode = Sprite::createWithTexture(texture);
        // Balances the new above, whether or not a sprite was made.
        texture->release();
    }
    if (!_shadowNode) return;
    if (_blendFuncDirty) _shadowNode->setBlendFunc(_blendFunc);
    _shadowNode->setCameraMask(getCameraMask());
    _shadowNode->setGlobalZOrder(getGlobalZOrder());
    _shadowNode->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    _shadowNode->setPosition(_shadowOffset.width, _shadowOffset.height);
    // Neither the shadow nor the text sprite is a child of the label, so Node passes nothing on to
    // them. Colour, opacity, camera mask and global order have to be handed over here and again
    // whenever they change.
    _shadowNode->updateDisplayedColor(_displayedColor);
    _shadowNode->updateDisplayedOpacity(_displayedOpacity);
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    // A size of 0 or less is ignored unless an outline is already on.
    if (outlineSize <= 0 && _currLabelEffect != LabelEffect::OUTLINE) return;
    if (_currentLabelType == LabelType::TTF) {
        // A refused outline changes nothing, its colour included.
        if (outlineSize > 0 && _fontConfig.outlineSize != outlineSize) {
            TTFConfig config = _fontConfig;
            config.outlineSize = outlineSize;
            if (!setTTFConfig(config)) return;
        }
        _effectColorF = Color4F(outlineColor);
    } else if (_effectColorF != Color4F(outlineColor) || _outlineSize != static_cast<float>(outlineSize)) {
        _effectColorF = Color4F(outlineColor);
        _currLabelEffect = LabelEffect::OUTLINE;
        _contentDirty = true;
    }
    _outlineSize = static_cast<float>(outlineSize);
}

void Label::enableGlow(const Color4B& glowColor) {
    if (_currentLabelType != LabelType::TTF) return;
    // Glow reads the distance to the glyph's edge, so the atlas has to be a distance field. The
    // outline is set to 0 along with it, because setTTFConfig turns the distance field off for an
    // outlined font.
    if (!_fontConfig.distanceFieldEnabled) {
        TTFConfig config = _fontConfig;
        config.distanceFieldEnabled = true;
        config.outlineSize = 0;
        if (!setTTFConfig(config)) return;
        _contentDirty = true;
    }
    _currLabelEffect = LabelEffect::GLOW;
    _effectColorF = Color4F(glowColor);
    updateShaderProgram();
}

// Slants the whole node by 12 degrees instead of changing the glyphs, so children lean too. It
// replaces any X skew set on the node.
void Label::enableItalics() { setRotationSkewX(12); }

void Label::enableBold() {
    // setTTFConfig calls this for each bold configuration; without the check every call would
    // widen the kerning by another 1.
    if (_boldEnabled) return;
    // A second copy of the text, drawn as the shadow in the text colour.
    enableShadow(Color4B::WHITE, Size(0.9f, 0), 0);
    setAdditionalKerning(_additionalKerning + 1);
    _boldEnabled = true;
}

void Label::enableUnderline() {
    if (_underlineNode) return;
    _underlineNode = DrawNode::create(2);
    if (!_underlineNode) return;
    // The high order places the line after the text and after children of lower order, so it is
    // drawn on top. The node stays empty until the next updateContent reaches drawUnderline.
    addChild(_underlineNode, 100000);
    _contentDirty = true;
}

// Uses the underline's node: drawUnderline raises the line to mid-height when the flag is set, so
// a label shows an underline or a strikethrough, not both.
void Label::enableStrikethrough() {
    enableUnderline();
    _strikethroughEnabled = true;
}

void Label::disableEffect() { disableEffect(LabelEffect::ALL); }

void Label::disableEffect(LabelEffect effect) {
    switch (effect) {
    case LabelEffect::OUTLINE:
        if (_currLabelEffect == LabelEffect::OUTLINE) {
            if (_currentLabelType == LabelType::TTF) {
                // The outline is part of the atlas glyphs, so removing it means asking for the
                // atlas without one.
                TTFConfig config = _fontConfig;
                config.outlineSize = 0;
                setTTFConfig(config);
            }
            _currLabelEffect = LabelEffect::NORMAL;
            _contentDirty = true;
        }
        break;
    case LabelEffect::SHADOW:
        if (_shadowEnabled) {
            _shadowEnabled = false;
            _shadowNode = nullptr;
            updateShaderProgram();
        }
        break;
    case LabelEffect::GLOW:
        if (_currLabelEffect == LabelEffect::GLOW) {
            _currLabelEffect = LabelEffect::NORMAL;
            updateShaderProgram();
        }
        break;
    case LabelEffect::ITALICS:
        setRotationSkewX(0);
        break;
    case LabelEffect::BOLD:
        if (_boldEnabled) {
            _boldEnabled = false;
            // The kerning takes effect at the next rebuild.
            _additionalKerning -= 1;
            // The second copy that makes the text bold is the shadow itself, so it goes too, along
            // with any shadow the caller had enabled.
            disableEffect(LabelEffect::SHADOW);
        }
        break;
    case LabelEffect::UNDERLINE:
        if (_underlineNode) {
            DrawNode* node = _underlineNode;
            _underlineNode = nullptr;
            removeChild(node, true);
        }
        break;
    case LabelEffect::STRIKETHROUGH:
        _strikethroughEnabled = false;
        // Both lines share one node, so removing the strikethrough takes an underline with it.
        disableEffect(LabelEffect::UNDERLINE);
        break;
    case LabelEffect::ALL:
        for (LabelEffect each : {LabelEffect::SHADOW, LabelEffect::GLOW, LabelEffect::OUTLINE, LabelEffect::ITALICS,
                                 LabelEffect::BOLD, LabelEffect::UNDERLINE, LabelEffect::STRIKETHROUGH}) {
            disableEffect(each);
        }
        break;
    default:
        break;
    }
}

// Runs at the end of updateContent because it needs the finished sprite or the line widths and
// offsets of the layout. It clears the node first, so old lines do not pile up.
void Label::drawUnderline() {
    if (!_underlineNode) return;
    _underlineNode->clear();
    GLView* view = Director::getInstance() ? Director::getInstance()->getOpenGLView() : nullptr;
    const float scaleY = view ? view->getScaleY() : 1.0f;
    if (_textSprite) {
        const Size size = _textSprite->getContentSize();
        // The line is a twentieth of the text's height thick, scaled to the view: a height of 40
        // at a vertical scale of 1.5 gives 3.
        _underlineNode->setLineWidth(size.height / 20 * scaleY);
        const float y = _strikethroughEnabled ? size.height / 2 : 0;
        const Color3B& c = _textSprite->getDisplayedColor();
        _underlineNode->drawLine(Vec2(0, y), Vec2(size.width, y),
                                 Color4F(Color4B(c.r, c.g, c.b, _textSprite->getDisplayedOpacity())));
        return;
    }
    if (_numberOfLines <= 0 || _linesWidth.empty() || _linesOffsetX.empty()) return;
    const float lineHeight = _textDesiredHeight / static_cast<float>(_numberOfLines);
    _underlineNode->setLineWidth(lineHeight / 20 * scaleY);
    float baseY = 0;
    if (_vAlignment == TextVAlignment::TOP) {
        // Finds the bottom of the text block. With a content height of 100 and a text height of 60
        // it is 40 for TOP, 20 for CENTER and 0 for BOTTOM. _contentSize is read directly because
        // _contentDirty can still be set here, and getContentSize would start updateContent again.
        baseY = _contentSize.height - _textDesiredHeight;
    } else if (_vAlignment == TextVAlignment::CENTER) {
        baseY = (_contentSize.height - _textDesiredHeight) / 2;
    }
    const size_t lines = std::min({static_cast<size_t>(_numberOfLines), _linesWidth.size(), _linesOffsetX.size()});
    for (size_t i = 0; i < lines; ++i) {
        // Lines count from the top while y grows upwards. Three lines of height 20 above a base of
        // 40 get y = 80, 60 and 40.
        float y = baseY + lineHeight * static_cast<float>(static_cast<size_t>(_numberOfLines) - 1 - i);
        if (_strikethroughEnabled) y += lineHeight / 2;
        _underlineNode->drawLine(Vec2(_linesOffsetX[i], y), Vec2(_linesOffsetX[i] + _linesWidth[i], y), _textColorF);
    }
}

// ------------------------------------------------------------------ text and layout settings

void Label::setString(const std::string& text) {
    // The comparison is with the last text given, valid or not, so setting the same invalid text
    // again neither logs nor rebuilds.
    if (text == _utf8Text) return;
    _utf8Text = text;
    _contentDirty = true;
    std::u32string utf32;
    if (StringUtils::UTF8ToUTF32(text, utf32)) {
        _utf32Text = std::move(utf32);
    } else {
        // Shown empty, so that what is drawn never disagrees with getString
        // by showing an older text.
        log("Label::setString: the text is not valid UTF-8");
        _utf32Text.clear();
    }
}

void Label::setTextColor(const Color4B& color) {
    // A system-font texture and the underline have the colour drawn into them, so they need a
    // rebuild. Other atlas text takes it from a uniform when drawn.
    if ((_currentLabelType == LabelType::STRING_TEXTURE || _underlineNode) && color != _textColor) {
        _contentDirty = true;
    }
    const bool changed = color != _textColor;
    _textColor = color;
    _textColorF = Color4F(color);
    // When the quads carry the text colour there is no uniform to change, so the vertices are
    // painted again. updateColor also checks whether the new colour still allows the quad path.
    if (changed && _quadsHoldTextColor) updateColor();
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment != _hAlignment || vAlignment != _vAlignment) {
        _hAlignment = hAlignment;
        _vAlignment = vAlignment;
        _contentDirty = true;
    }
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    if (breakWithoutSpace != _lineBreakWithoutSpaces) {
        _lineBreakWithoutSpaces = breakWithoutSpace;
        _contentDirty = true;
    }
}

void Label::setMaxLineWidth(float maxLineWidth) {
    // A width set through setDimensions decides the wrapping, so a separate limit counts only
    // while that width is 0.
    if (_labelWidth == 0 && _maxLineWidth != maxLineWidth) {
        _maxLineWidth = maxLineWidth;
        _contentDirty = true;
    }
}

void Label::setDimensions(float width, float height) {
    // Points a layout can use: 0 (none) up to 2^24, where floats still count
    // whole points; negative, NaN and larger sizes are refused.
    constexpr float kMaxDimension = 16777216.0f;
    // Written as "not inside the range" so that NaN, which fails every comparison, is refused as
    // well.
    if (!(width >= 0.0f && width <= kMaxDimension) || !(height >= 0.0f && height <= kMaxDimension)) {
        // A reader's size is its file's damage, said through its load.
        LoadBudget::refuse("ge: Label::setDimensions: %g x %g is outside 0 ... %g; refused",
                           static_cast<double>(width), static_cast<double>(height), static_cast<double>(kMaxDimension));
        return;
    }
    if (height != _labelHeight || width != _labelWidth) {
        _labelWidth = width;
        _labelHeight = height;
        _labelDimensions = Size(width, height);
        // A fixed width is also the wrapping limit, and a width of 0 lifts that limit.
        _maxLineWidth = width;
        _contentDirty = true;
    }
}

void Label::setLineHeight(float height) {
    if (_lineHeight != height) {
        _lineHeight = height;
        _contentDirty = true;
    }
}

float Label::getLineHeight() const {
    // A system-font label is one picture with no line height known here, so it reports 0.
    if (_textSprite) return 0.0f;
    return _lineHeight * _bmfontScale;
}

void Label::setAdditionalKerning(float space) {
    if (_currentLabelType == LabelType::STRING_TEXTURE) {
        log("Label::setAdditionalKerning not supported on LabelType::STRING_TEXTURE");
        return;
    }
    if (_additionalKerning != space) {
        _additionalKerning = space;
        _contentDirty = true;
    }
}

int Label::getStringLength() {
    // Counts code points, not bytes: a two-byte "é" is 1. Line breaks count too, and text that was
    // not valid UTF-8 gives 0.
    _lengthOfString = static_cast<int>(_utf32Text.length());
    return _lengthOfString;
}

int Label::getStringNumLines() {
    if (_contentDirty || _systemFontDirty) updateContent();
    if (_currentLabelType == LabelType::STRING_TEXTURE) {
        if (_utf32Text.empty()) {
            _numberOfLines = 0;
        } else {
            int lines = 1;
            // The last character is left out so that a closing line break does not open another
            // line: "a\nb\n" gives 2. Lines that Texture2D wraps by itself are not counted.
            for (size_t i = 0; i + 1 < _utf32Text.size(); ++i) {
                if (_utf32Text[i] == U'\n') ++lines;
            }
            _numberOfLines = lines;
        }
    }
    return _numberOfLines;
}

// Reads the batches as they are: neither this nor getPageQuads runs a pending rebuild, so both
// show the last layout. A page out of range gives 0 here and null there.
ssize_t Label::getPageQuadCount(int page) const {
    if (page < 0 || static_cast<size_t>(page) >= _batchNodes.size()) return 0;
    return _batchNodes[page]->getTextureAtlas()->getTotalQuads();
}

const V3F_C4B_T2F_Quad* Label::getPageQuads(int page) const {
    if (page < 0 || static_cast<size_t>(page) >= _batchNodes.size()) return nullptr;
    return _batchNodes[page]->getTextureAtlas()->getQuads();
}

// ------------------------------------------------------------------ content

void Label::createSpriteForSystemFont(const FontDefinition& fontDef) {
    _currentLabelType = LabelType::STRING_TEXTURE;
    auto* texture = new (std::nothrow) Texture2D;
    if (!texture) return;
    if (texture->initWithString(_utf8Text.c_str(), fontDef)) {
        _textSprite = Sprite::createWithTexture(texture);
        if (_textSprite) {
            _textSprite->setCameraMask(getCameraMask());
            _textSprite->setGlobalZOrder(getGlobalZOrder());
            _textSprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
            // The label takes the size of the drawn picture; where drawing fails it becomes zero
            // below, so an old size does not linger.
            setContentSize(_textSprite->getContentSize());
            if (_blendFuncDirty) _textSprite->setBlendFunc(_blendFunc);
            _textSprite->updateDisplayedColor(_displayedColor);
            _textSprite->updateDisplayedOpacity(_displayedOpacity);
        }
    } else {
        setContentSize(Size::ZERO);
    }
    texture->release();
}

// Builds whatever the label shows from its current settings. All readers of size, lines or letters
// come through here first when a dirty flag is set.
void Label::updateContent() {
    if (_systemFontDirty) {
        // The switch begun by setSystemFontName is finished here: once the atlas is gone, the
        // check below takes the sprite path.
        if (_fontAtlas) {
            releaseBatchNodes();
            _fontAtlas = nullptr;
        }
        _systemFontDirty = false;
    }
    // Both sprites go before either path runs. A label that changed to an atlas would otherwise
    // still draw the old picture, because visit prefers _textSprite over the batches.
    _textSprite = nullptr;
    _shadowNode = nullptr;
    bool finished = true;
    if (!_fontAtlas) {
        FontDefinition definition = getFontDefinition();
        createSpriteForSystemFont(definition);
        if (_shadowEnabled) createShadowSpriteForSystemFont(definition);
    } else {
        delete[] _horizontalKernings;
        _horizontalKernings = nullptr;
        int letters = 0;
        // The array belongs to the label, which frees it with delete[] here, in reset and in the
        // destructor. It matches the current text only, so it is fetched anew for each layout.
        _horizontalKernings = _fontAtlas->getFont()->getHorizontalKerningForTextUTF32(_utf32Text, letters);
        finished = alignText();
    }
    drawUnderline();
    if (finished) _contentDirty = false;
}

bool Label::alignText() {
    if (!_fontAtlas || _utf32Text.empty()) {
        // Empty text keeps its batches for the next string and only empties them, so nothing of
        // the old text is drawn.
        setContentSize(Size::ZERO);
        _lengthOfString = 0;
        for (const auto& batch : _batchNodes) batch->getTextureAtlas()->removeAllQuads();
        return true;
    }
    // This may add pages to the atlas, so the textures are read after it.
    _fontAtlas->prepareLetterDefinitions(_utf32Text);

    const auto& textures = _fontAtlas->getTextures();
    const ssize_t textQuads = std::min<ssize_t>(static_cast<ssize_t>(_utf32Text.length()), TextureAtlas::MAX_CAPACITY);
    // Starts at the first page without a batch, so existing batches are kept. Batch i has to
    // belong to page i, because letters find theirs by textureID; that is why a failure ends the
    // loop instead of skipping a page.
    for (size_t page = _batchNodes.size(); page < textures.size(); ++page) {
        Texture2D* texture = _fontAtlas->getTexture(static_cast<int>(page));
        // The only page's batch is made as large as the text at once.
        const ssize_t capacity = textures.size() == 1 ? std::max(kBatchCapacity, textQuads) : kBatchCapacity;
        SpriteBatchNode* batch = texture ? SpriteBatchNode::createWithTexture(texture, capacity) : nullptr;
        if (!batch) break;
        // Premultiplied pages need the vertex colours multiplied by the opacity as well, which
        // vertexColor does when this flag is set.
        _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
        _blendFunc = batch->getBlendFunc();
        batch->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
        batch->setPosition(Vec2::ZERO);
        _batchNodes.push_back(batch);
    }
    if (_batchNodes.empty()) return true;
    // A batch kept from a shorter text is grown once up front, not in steps while the quads are
    // added.
    if (_batchNodes.size() == 1) _batchNodes[0]->reserveCapacity(textQuads);

    _lengthOfString = 0;
    _textDesiredHeight = 0;
    _linesWidth.clear();
    // Wrapping by word needs a width to wrap at, so unlimited text goes through the per-character
    // pass as well.
    if (_maxLineWidth <= 0 || _lineBreakWithoutSpaces) {
        multilineTextWrapByChar();
    } else {
        multilineTextWrapByWord();
    }
    // The order matters: placeLetter reads the line offsets and the quad slots, so letters come
    // after both, and updateColor paints the quads that exist by then, so it comes last.
    computeAlignmentOffset();
    updateQuads();
    updateLetterSprites();
    updateColor();
    return true;
}

// ------------------------------------------------------------------ node

const Size& Label::getContentSize() const {
    // The size is known only after a layout, so a pending rebuild runs even from this const
    // getter. Reading the size can therefore create textures and batches.
    if (_systemFontDirty || _contentDirty) const_cast<Label*>(this)->updateContent();
    return _contentSize;
}

Rect Label::getBoundingBox() const {
    const Size& size = getContentSize();
    return RectApplyAffineTransform(Rect(0, 0, size.width, size.height), getNodeToParentAffineTransform());
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    // Marks the blend function as the caller's own, so that sprites made by later rebuilds receive
    // it too.
    _blendFuncDirty = true;
    if (_textSprite) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode) _shadowNode->setBlendFunc(blendFunc);
    }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    if (isOpacityModifyRGB != _isOpacityModifyRGB) {
        _isOpacityModifyRGB = isOpacityModifyRGB;
        updateColor();
    }
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    if (_textSprite) _textSprite->updateDisplayedColor(_displayedColor);
    if (_shadowNode) _shadowNode->updateDisplayedColor(_displayedColor);
    for (auto& entry : _letters) entry.second->updateDisplayedColor(_displayedColor);
    // The underline's lines are stored with their colour, so they have to be drawn again.
    if (_underlineNode) _contentDirty = true;
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    if (_textSprite) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode) _shadowNode->updateDisplayedOpacity(_displayedOpacity);
    }
    for (auto& entry : _letters) entry.second->updateDisplayedOpacity(_displayedOpacity);
}

namespace {

// The colour the page quads carry: the displayed colour and opacity.
Color4B vertexColor(const Color3B& displayed, uint8_t opacity, bool opacityModifyRGB) {
    Color4B color(displayed.r, displayed.g, displayed.b, opacity);
    // For premultiplied textures the colour is scaled by the opacity: a red of 200 at opacity 128
    // becomes 200 * 128 / 255 = 100.
    if (opacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * opacity / 255);
        color.g = static_cast<uint8_t>(color.g * opacity / 255);
        color.b = static_cast<uint8_t>(color.b * opacity / 255);
    }
    return color;
}

// a * b / 255 is exact (a byte) when either is 0 or 255.
bool exactProduct(uint8_t a, uint8_t b) { return a == 0 || a == 255 || b == 0 || b == 255; }

// Rounds down: 128 by 128 gives 64, while the exact value is 64.25. drawsTextAsQuads uses
// exactProduct to keep such pairs out.
uint8_t product(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a * b / 255); }

}  // namespace

// Whether a TTF label can go out as ordinary quads with the text colour multiplied into the
// vertices instead of passed as a uniform. Effects and shadows need their own uniforms or passes,
// and handed-out letters write their own vertex colours, so each of them rules it out.
bool Label::drawsTextAsQuads() const {
    if (_currentLabelType != LabelType::TTF || _currLabelEffect != LabelEffect::NORMAL || _useDistanceField ||
        !_useA8Shader || _shadowEnabled || !_letters.empty() || !_quadProgramState) {
        return false;
    }
    if (!_stockProgramState || getGLProgramState() != _stockProgramState.get()) return false;
    const Color4B color = vertexColor(_displayedColor, _displayedOpacity, _isOpacityModifyRGB);
    // The product must lose nothing to rounding, or the text would change shade when it switches
    // paths. A label opacity of 128 passes with a text alpha of 255, but not with one of 200.
    return exactProduct(color.r, _textColor.r) && exactProduct(color.g, _textColor.g) &&
           exactProduct(color.b, _textColor.b) && exactProduct(color.a, _textColor.a);
}

void Label::updateColor() {
    if (_batchNodes.empty()) return;
    Color4B color = vertexColor(_displayedColor, _displayedOpacity, _isOpacityModifyRGB);
    // Records which way the quads are painted. draw compares this with the current state and comes
    // back here when the two differ.
    _quadsHoldTextColor = drawsTextAsQuads();
    if (_quadsHoldTextColor) {
        color = Color4B(product(color.r, _textColor.r), product(color.g, _textColor.g), product(color.b, _textColor.b),
                        product(color.a, _textColor.a));
    }
    for (const auto& batch : _batchNodes) {
        TextureAtlas* atlas = batch->getTextureAtlas();
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        ssize_t count = atlas->getTotalQuads();
        for (ssize_t i = 0; i < count; ++i) {
            quads[i].bl.colors = color;
            quads[i].br.colors = color;
            quads[i].tl.colors = color;
            quads[i].tr.colors = color;
        }
    }
    // Letters keep their own colour (a hidden one stays transparent).
    for (auto& entry : _letters) entry.second->updateColor();
}

// ------------------------------------------------------------------ letters

Sprite* Label::getLetter(int letterIndex) {
    if (_systemFontDirty || _currentLabelType == LabelType::STRING_TEXTURE) return nullptr;
    // The index refers to _lettersInfo, so a pending change has to be laid out first.
    if (_contentDirty) updateContent();
    if (_textSprite || !_fontAtlas || letterIndex < 0 || letterIndex >= _lengthOfString ||
        static_cast<size_t>(letterIndex) >= _lettersInfo.size()) {
        return nullptr;
    }
    const LetterInfo& info = _lettersInfo[letterIndex];
    FontLetterDefinition definition;
    if (!info.valid || !_fontAtlas->getLetterDefinitionForChar(info.utf32Char, definition)) return nullptr;
    const bool empty = definition.width <= 0 || definition.height <= 0;
    // A letter the layout did not place (clipped away) has no slot.
    if (!empty && info.atlasIndex < 0) return nullptr;

    auto found = _letters.find(letterIndex);
    // One sprite per index: two would write to the same quad slot.
    if (found != _letters.end()) return found->second;

    LabelLetter* letter = nullptr;
    if (empty) {
        // A character without a picture, such as a space, still gets a node, so callers can go
        // through a text without a special case.
        letter = LabelLetter::create();
    } else if (definition.textureID >= 0 && static_cast<size_t>(definition.textureID) < _batchNodes.size()) {
        Rect rect(definition.U, definition.V, definition.width, definition.height);
        letter = LabelLetter::createWithTexture(_fontAtlas->getTexture(definition.textureID), rect);
    }
    if (!letter) return nullptr;
    placeLetter(letter, info, definition);
    letter->setOpacity(_realOpacity);
    // From here on the letter moves and fades as a child but is drawn through its page's batch.
    // Its entry in _letters also keeps a TTF label off the quad path.
    addChild(letter);
    _letters[letterIndex] = letter;
    return letter;
}

void Label::placeLetter(LabelLetter* letter, const LetterInfo& info, const FontLetterDefinition& definition) {
    const bool empty = definition.width <= 0 || definition.height <= 0;
    const bool placed = info.valid && info.atlasIndex >= 0 && definition.textureID >= 0 &&
                        static_cast<size_t>(definition.textureID) < _batchNodes.size();
    if (empty || !placed) {
        // Nothing of it is drawn: it writes no quad.
        letter->setTextureAtlas(nullptr);
        // Without an atlas and an index the letter cannot overwrite a quad that now belongs to
        // another character.
        letter->setAtlasIndex(Sprite::INDEX_NOT_INITIALIZED);
    } else {
        SpriteBatchNode* batch = _batchNodes[definition.textureID].get();
        letter->setTexture(batch->getTexture());
        letter->setTextureRect(Rect(definition.U, definition.V, definition.width, definition.height), false,
                               Size(definition.width, definition.height));
        letter->setTextureAtlas(batch->getTextureAtlas());
        letter->setAtlasIndex(info.atlasIndex);
    }
    // The line index is held within the known lines, and without any offsets the letter is not
    // shifted.
    const float offsetX = _linesOffsetX.empty()
                              ? 0
                              : _linesOffsetX[std::min<size_t>(static_cast<size_t>(std::max(0, info.lineIndex)),
                                                               _linesOffsetX.size() - 1)];
    // The layout stores the left and top edges, while a sprite is placed by its centre. A left
    // edge of 10, a width of 20 and a line offset of 5 give x = 25.
    letter->setPosition(info.positionX + definition.width / 2 + offsetX,
                        _letterOffsetY + info.positionY - definition.height / 2);
    letter->setScale(letterScale());
    // Makes the updateTransform call in draw write the letter's quad again, since the layout may
    // have overwritten the slot.
    letter->setDirty(true);
}

void Label::updateLetterSprites() {
    // Letters beyond the new text are collected first, because removeChild erases from _letters
    // and would upset the loop over it.
    std::vector<LabelLetter*> gone;
    for (auto& [index, letter] : _letters) {
        if (index >= _lengthOfString || static_cast<size_t>(index) >= _lettersInfo.size()) {
            gone.push_back(letter);
            continue;
        }
        const LetterInfo& info = _lettersInfo[index];
        FontLetterDefinition definition;
        if (!_fontAtlas->getLetterDefinitionForChar(info.utf32Char, definition)) definition = FontLetterDefinition();
        placeLetter(letter, info, definition);
    }
    for (LabelLetter* letter : gone) removeChild(letter, true);
}

void Label::removeChild(Node* child, bool cleanup) {
    // The label's own pointers are dropped before Node removes the child, which may destroy it.
    if (child && child == _underlineNode) _underlineNode = nullptr;
    for (auto it = _letters.begin(); it != _letters.end(); ++it) {
        if (it->second == child) {
            _letters.erase(it);
            break;
        }
    }
    Node::removeChild(child, cleanup);
}

void Label::removeAllChildrenWithCleanup(bool cleanup) {
    // The text and shadow sprites are not children, so the text itself stays visible.
    Node::removeAllChildrenWithCleanup(cleanup);
    _letters.clear();
    _underlineNode = nullptr;
}

void Label::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (_textSprite) _textSprite->setCameraMask(mask, applyChildren);
    if (_shadowNode) _shadowNode->setCameraMask(mask, applyChildren);
}

void Label::setGlobalZOrder(float globalZOrder) {
    Node::setGlobalZOrder(globalZOrder);
    if (_textSprite) {
        _textSprite->setGlobalZOrder(globalZOrder);
        if (_shadowNode) _shadowNode->setGlobalZOrder(globalZOrder);
    }
}

std::string Label::getDescription() const {
    return StringUtils::format("<Label | Tag = %d, Label = >", getTag()) + _utf8Text;
}

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || (_utf8Text.empty() && _children.empty())) return;
    // Has to come before the transform is worked out, because the content size moves the anchor
    // point.
    if (_systemFontDirty || _contentDirty) updateContent();
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!_utf8Text.empty() && _shadowEnabled && (_shadowDirty || (flags & (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY)))) {
        // The label's transform with its position moved by the shadow offset.
        const Vec2 position = getPosition();
        // Moves the label only long enough to compute the shadow's matrix, then puts it back.
        // processParentFlags has already run, so this detour does not get into
        // _modelViewTransform.
        setPosition(position.x + _shadowOffset.width, position.y + _shadowOffset.height);
        _shadowTransform = parentTransform * getNodeToParentTransform();
        setPosition(position);
        _shadowDirty = false;
    }
    bool visibleByCamera = isVisitableByVisitingCamera();
    // With no children and no sprite only draw would be left, and it needs the camera. Sprites and
    // children are still visited, each with its own camera check.
    if (_children.empty() && !_textSprite && !visibleByCamera) return;

    Director* director = Director::getInstance();
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    auto drawSelf = [&]() {
        if (_textSprite) {
            if (_shadowNode) _shadowNode->visit(renderer, _modelViewTransform, flags);
            _textSprite->visit(renderer, _modelViewTransform, flags);
        } else if (visibleByCamera && !_utf8Text.empty()) {
            draw(renderer, _modelViewTransform, flags);
        }
    };
    if (_children.empty()) {
        drawSelf();
    } else {
        // The children have to be in order for the split below: those with a negative order are
        // drawn behind the text, the others after it.
        sortAllChildren();
        const auto& children = _children.raw();
        size_t i = 0;
        for (; i < children.size(); ++i) {
            Node* child = children[i];
            if (!child || child->getLocalZOrder() >= 0) break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        drawSelf();
        for (; i < children.size(); ++i) children[i]->visit(renderer, _modelViewTransform, flags);
    }
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_batchNodes.empty() || _lengthOfString <= 0) return;
    // Visibility is tested only when the transform changed; in other frames the last answer
    // stands.
    if (flags & FLAGS_TRANSFORM_DIRTY) _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds) return;
    // Handed-out letters write their moved quads into the batches first.
    for (auto& entry : _letters) entry.second->updateTransform();
    const bool ttfAsQuads = drawsTextAsQuads();
    // The quads' colours follow the way they are drawn.
    if (ttfAsQuads != _quadsHoldTextColor) updateColor();
    GLProgramState* quadState = nullptr;
    if ((_currentLabelType == LabelType::BMFONT || _currentLabelType == LabelType::CHARMAP) && !_shadowEnabled) {
        quadState = getGLProgramState();
    } else if (ttfAsQuads) {
        quadState = _quadProgramState.get();
    }
    if (quadState) {
        // The vertices are moved into view space with the quads.
        while (_quadCommands.size() < _batchNodes.size()) _quadCommands.push_back(std::make_unique<QuadCommand>());
        for (size_t page = 0; page < _batchNodes.size(); ++page) {
            TextureAtlas* atlas = _batchNodes[page]->getTextureAtlas();
            if (atlas->getTotalQuads() <= 0) continue;
            _quadCommands[page]->init(_globalZOrder, atlas->getTexture(), quadState, _blendFunc, atlas->getQuads(),
                                      atlas->getTotalQuads(), transform);
            // The renderer keeps a plain pointer until it draws. The commands are held through
            // unique_ptr, so their addresses stay the same when the vector grows.
            renderer->addCommand(_quadCommands[page].get(), this);
            // The quads live in the page, which a change of font lets go of.
            renderer->holdUntilRendered(_batchNodes[page].get());
        }
        return;
    }
    _customCommand.init(_globalZOrder, transform, flags);
    Mat4 modelView = transform;
    // Runs later, when the renderer reaches the command, so the matrix is captured by value.
    _customCommand.func = [this, modelView]() { drawTextBatches(modelView); };
    renderer->addCommand(&_customCommand, this);
}

void Label::drawTextBatches(const Mat4& transform) {
    GLProgram* program = getGLProgram();
    if (!program) return;
    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    auto setColor = [program](int location, const Color4F& c) {
        // A location of -1 means the program has no such uniform, and the colour is skipped.
        if (location >= 0) program->setUniformLocationWith4f(location, c.r, c.g, c.b, c.a);
    };
    auto drawBatches = [this]() {
        for (const auto& batch : _batchNodes) batch->getTextureAtlas()->drawQuads();
    };
    const bool ttf = _currentLabelType == LabelType::TTF;

    // The shadow is drawn first, from the same quads with a shifted matrix, so the text covers it.
    if (_shadowEnabled) {
        // Bold draws its second copy as the shadow, in the text colour.
        const Color4F shadow = _boldEnabled ? _textColorF : _shadowColor4F;
        program->setUniformsForBuiltins(_shadowTransform);
        if (!ttf) {
            // Bitmap fonts and character maps have no text colour uniform. Their quads are painted
            // in the shadow colour, drawn, and then painted back for the text itself.
            Color4B color(static_cast<uint8_t>(shadow.r * 255), static_cast<uint8_t>(shadow.g * 255),
                          static_cast<uint8_t>(shadow.b * 255), static_cast<uint8_t>(shadow.a * 255));
            if (_boldEnabled) {
                // Bitmap text takes its colour from the node and not from _textColor, so its bold
                // copy does the same.
                color = Color4B(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
            }
            if (_isOpacityModifyRGB) {
                color.r = static_cast<uint8_t>(color.r * color.a / 255);
                color.g = static_cast<uint8_t>(color.g * color.a / 255);
                color.b = static_cast<uint8_t>(color.b * color.a / 255);
            }
            for (const auto& batch : _batchNodes) {
                TextureAtlas* atlas = batch->getTextureAtlas();
                V3F_C4B_T2F_Quad* quads = atlas->getQuads();
                for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) {
                    quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
                }
                // The vertices changed, so they have to be uploaded again before this pass; the
                // same is done after the colours are restored.
                atlas->setDirty(true);
            }
            // Hidden letters cast no shadow.
            for (auto& entry : _letters) {
                LabelLetter* letter = entry.second;
                TextureAtlas* atlas = letter->getTextureAtlas();
                const ssize_t slot = letter->getAtlasIndex();
                // A letter without an atlas or with a slot past the quads in use has nothing to
                // clear; the check also keeps the write inside the array.
                if (letter->isLetterVisible() || !atlas || slot < 0 || slot >= atlas->getTotalQuads()) continue;
                V3F_C4B_T2F_Quad& quad = atlas->getQuads()[slot];
                quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = Color4B(0, 0, 0, 0);
            }
            drawBatches();
            updateColor();  // the quads get the label's colour back
            for (const auto& batch : _batchNodes) batch->getTextureAtlas()->setDirty(true);
        } else {
            // The outline program has no effect type: the whole shadow takes the shadow colour.
            if (_currLabelEffect == LabelEffect::OUTLINE || _currLabelEffect == LabelEffect::GLOW) {
                // Outline and glow have a colour of their own, which would otherwise show through
                // in the shadow.
                setColor(_uniformEffectColor, shadow);
            }
            setColor(_uniformTextColor, shadow);
            drawBatches();
        }
    }

    // Replaces the shadow's matrix, so this has to be set even though the program stays the same.
    program->setUniformsForBuiltins(transform);
    if (ttf) {
        if (_currLabelEffect == LabelEffect::GLOW || _currLabelEffect == LabelEffect::OUTLINE) {
            setColor(_uniformEffectColor, _effectColorF);
        }
        setColor(_uniformTextColor, _textColorF);
    }
    drawBatches();
}

}  // namespace ge
