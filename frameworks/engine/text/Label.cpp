#include "text/Label.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/FileUtils.h"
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
#include "scene/EventDispatcher.h"
#include "scene/EventListenerCustom.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "text/FontAtlas.h"
#include "text/FontFNT.h"

namespace ge {

namespace {

// First capacity of a page batch; it grows as letters need.
constexpr ssize_t kBatchCapacity = 29;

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
    if (!label->setBMFontFilePath(bmfontPath, imageOffset)) {
        log("Label: cannot use the bitmap font %s", bmfontPath.c_str());
        return made(label, false);
    }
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

bool Label::initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                        const Size& dimensions, TextHAlignment /*hAlignment*/, TextVAlignment /*vAlignment*/) {
    FileUtils* files = FileUtils::getInstance();
    if (!files || !files->isFileExist(fontFilePath)) {
        log("Label: no font file %s", fontFilePath.c_str());
        return false;
    }
    TTFConfig config = _fontConfig;
    config.fontFilePath = fontFilePath;
    config.fontSize = fontSize;
    if (setTTFConfig(config)) {
        setDimensions(dimensions.width, dimensions.height);
        setString(text);
        return true;
    }
    log("Label: cannot use font file %s", fontFilePath.c_str());
    return false;
}

bool Label::initWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment /*hAlignment*/,
                        int maxLineWidth) {
    FileUtils* files = FileUtils::getInstance();
    if (!files || !files->isFileExist(ttfConfig.fontFilePath)) {
        log("Label: no font file %s", ttfConfig.fontFilePath.c_str());
        return false;
    }
    if (!setTTFConfig(ttfConfig)) {
        log("Label: cannot use font file %s", ttfConfig.fontFilePath.c_str());
        return false;
    }
    setMaxLineWidth(static_cast<float>(std::max(0, maxLineWidth)));
    setString(text);
    return true;
}

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    reset();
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
        if (_resetListener) _resetListener->retain();
    }
}

Label::~Label() {
    if (_resetListener) {
        if (_eventDispatcher) _eventDispatcher->removeEventListener(_resetListener);
        _resetListener->release();
    }
    delete[] _horizontalKernings;
    releaseBatchNodes();
    if (_fontAtlas) FontAtlasCache::releaseFontAtlas(_fontAtlas);
    if (_textSprite) _textSprite->release();
    if (_shadowNode) _shadowNode->release();
}

void Label::reset() {
    if (_textSprite) _textSprite->release();
    _textSprite = nullptr;
    if (_shadowNode) _shadowNode->release();
    _shadowNode = nullptr;
    Node::removeAllChildrenWithCleanup(true);
    releaseBatchNodes();
    _lettersInfo.clear();
    if (_fontAtlas) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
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
}

void Label::releaseBatchNodes() {
    for (SpriteBatchNode* batch : _batchNodes) batch->release();
    _batchNodes.clear();
}

void Label::onAtlasReset(FontAtlas* atlas) {
    if (!atlas || atlas != _fontAtlas) return;
    // Its pages are new textures: the batches are made again on rebuild.
    releaseBatchNodes();
    _contentDirty = true;
}

// ------------------------------------------------------------------ font sources

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&ttfConfig);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::TTF;
    setFontAtlas(atlas, ttfConfig.distanceFieldEnabled, true);
    _fontConfig = ttfConfig;
    // The caller's glyph text may not outlive the call.
    _customGlyphs = ttfConfig.customGlyphs ? ttfConfig.customGlyphs : "";
    _fontConfig.customGlyphs = ttfConfig.customGlyphs ? _customGlyphs.c_str() : nullptr;
    if (_fontConfig.outlineSize > 0) {
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffect::OUTLINE;
    } else {
        _currLabelEffect = LabelEffect::NORMAL;
    }
    updateShaderProgram();
    // The style effects (italics, bold, underline, strike-through) are not
    // drawn yet; the flags are kept in the configuration.
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset, float fontSize) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (!atlas) {
        reset();
        return false;
    }
    if (fontSize > 0) {
        _bmFontSize = fontSize;
    } else if (std::fabs(fontSize) < std::numeric_limits<float>::epsilon()) {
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

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& plistFile) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(plistFile);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    if (atlas) _systemFontDirty = false;
    if (atlas == _fontAtlas) return;
    if (atlas) atlas->retain();
    if (_fontAtlas) {
        releaseBatchNodes();
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
    }
    _fontAtlas = atlas;
    if (_fontAtlas) {
        _lineHeight = _fontAtlas->getLineHeight();
        _contentDirty = true;
    }
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    if (_currentLabelType != LabelType::TTF) {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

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
    // Stroke and shadow of the definition wait for the label effects.
    _currentLabelType = LabelType::STRING_TEXTURE;
    _systemFontDirty = true;
}

FontDefinition Label::getFontDefinition() const {
    FontDefinition definition;
    definition._fontName = _systemFont;
    definition._fontSize = static_cast<int>(_systemFontSize);
    definition._alignment = _hAlignment;
    definition._vertAlignment = _vAlignment;
    definition._dimensions = Size(_labelWidth, _labelHeight);
    definition._fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
    definition._fontAlpha = _textColor.a;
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

void Label::updateShaderProgram() {
    const char* name = GLProgram::SHADER_NAME_LABEL_NORMAL;
    if (_currentLabelType == LabelType::TTF) {
        if (_currLabelEffect == LabelEffect::OUTLINE) {
            name = GLProgram::SHADER_NAME_LABEL_OUTLINE;
        } else if (_useDistanceField) {
            name = _currLabelEffect == LabelEffect::GLOW ? GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW
                                                         : GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
        }
    } else if (_currentLabelType != LabelType::STRING_TEXTURE) {
        name = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    } else {
        return;
    }
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(name);
    if (!state) return;
    setGLProgramState(state);
    GLProgram* program = getGLProgram();
    _uniformEffectColor = program ? program->getUniformLocation("u_effectColor") : -1;
    _uniformTextColor = program ? program->getUniformLocation("u_textColor") : -1;
}

// ------------------------------------------------------------------ text and layout settings

void Label::setString(const std::string& text) {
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
    if (_currentLabelType == LabelType::STRING_TEXTURE && color != _textColor) _contentDirty = true;
    _textColor = color;
    _textColorF = Color4F(color);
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
    if (_labelWidth == 0 && _maxLineWidth != maxLineWidth) {
        _maxLineWidth = maxLineWidth;
        _contentDirty = true;
    }
}

void Label::setDimensions(float width, float height) {
    if (height != _labelHeight || width != _labelWidth) {
        _labelWidth = width;
        _labelHeight = height;
        _labelDimensions = Size(width, height);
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
            for (size_t i = 0; i + 1 < _utf32Text.size(); ++i) {
                if (_utf32Text[i] == U'\n') ++lines;
            }
            _numberOfLines = lines;
        }
    }
    return _numberOfLines;
}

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
            setContentSize(_textSprite->getContentSize());
            if (_blendFuncDirty) _textSprite->setBlendFunc(_blendFunc);
            _textSprite->retain();
            _textSprite->updateDisplayedColor(_displayedColor);
            _textSprite->updateDisplayedOpacity(_displayedOpacity);
        }
    } else {
        setContentSize(Size::ZERO);
    }
    texture->release();
}

void Label::updateContent() {
    if (_systemFontDirty) {
        if (_fontAtlas) {
            releaseBatchNodes();
            FontAtlasCache::releaseFontAtlas(_fontAtlas);
            _fontAtlas = nullptr;
        }
        _systemFontDirty = false;
    }
    if (_textSprite) {
        _textSprite->release();
        _textSprite = nullptr;
    }
    if (_shadowNode) {
        _shadowNode->release();
        _shadowNode = nullptr;
    }
    bool finished = true;
    if (!_fontAtlas) {
        createSpriteForSystemFont(getFontDefinition());
    } else {
        delete[] _horizontalKernings;
        _horizontalKernings = nullptr;
        int letters = 0;
        _horizontalKernings = _fontAtlas->getFont()->getHorizontalKerningForTextUTF32(_utf32Text, letters);
        finished = alignText();
    }
    if (finished) _contentDirty = false;
}

bool Label::alignText() {
    if (!_fontAtlas || _utf32Text.empty()) {
        setContentSize(Size::ZERO);
        _lengthOfString = 0;
        for (SpriteBatchNode* batch : _batchNodes) batch->getTextureAtlas()->removeAllQuads();
        return true;
    }
    _fontAtlas->prepareLetterDefinitions(_utf32Text);

    const auto& textures = _fontAtlas->getTextures();
    for (size_t page = _batchNodes.size(); page < textures.size(); ++page) {
        Texture2D* texture = _fontAtlas->getTexture(static_cast<int>(page));
        SpriteBatchNode* batch = texture ? SpriteBatchNode::createWithTexture(texture, kBatchCapacity) : nullptr;
        if (!batch) break;
        _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
        _blendFunc = batch->getBlendFunc();
        batch->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
        batch->setPosition(Vec2::ZERO);
        batch->retain();
        _batchNodes.push_back(batch);
    }
    if (_batchNodes.empty()) return true;
    if (_batchNodes.size() == 1) {
        _batchNodes[0]->reserveCapacity(
            std::min<ssize_t>(static_cast<ssize_t>(_utf32Text.length()), TextureAtlas::MAX_CAPACITY));
    }

    _lengthOfString = 0;
    _textDesiredHeight = 0;
    _linesWidth.clear();
    if (_maxLineWidth <= 0 || _lineBreakWithoutSpaces) {
        multilineTextWrapByChar();
    } else {
        multilineTextWrapByWord();
    }
    computeAlignmentOffset();
    updateQuads();
    updateColor();
    return true;
}

// ------------------------------------------------------------------ node

const Size& Label::getContentSize() const {
    if (_systemFontDirty || _contentDirty) const_cast<Label*>(this)->updateContent();
    return _contentSize;
}

Rect Label::getBoundingBox() const {
    const Size& size = getContentSize();
    return RectApplyAffineTransform(Rect(0, 0, size.width, size.height), getNodeToParentAffineTransform());
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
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
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    if (_textSprite) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode) _shadowNode->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Label::updateColor() {
    if (_batchNodes.empty()) return;
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_isOpacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255);
        color.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255);
        color.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255);
    }
    for (SpriteBatchNode* batch : _batchNodes) {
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
    if (_systemFontDirty || _contentDirty) updateContent();
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    bool visibleByCamera = isVisitableByVisitingCamera();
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
    if (flags & FLAGS_TRANSFORM_DIRTY) _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds) return;
    if (_currentLabelType == LabelType::BMFONT || _currentLabelType == LabelType::CHARMAP) {
        // The vertices are moved into view space with the quads.
        while (_quadCommands.size() < _batchNodes.size()) _quadCommands.push_back(std::make_unique<QuadCommand>());
        for (size_t page = 0; page < _batchNodes.size(); ++page) {
            TextureAtlas* atlas = _batchNodes[page]->getTextureAtlas();
            if (atlas->getTotalQuads() <= 0) continue;
            _quadCommands[page]->init(_globalZOrder, atlas->getTexture(), getGLProgramState(), _blendFunc,
                                      atlas->getQuads(), atlas->getTotalQuads(), transform);
            renderer->addCommand(_quadCommands[page].get());
        }
        return;
    }
    _customCommand.init(_globalZOrder, transform, flags);
    Mat4 modelView = transform;
    _customCommand.func = [this, modelView]() { drawTextBatches(modelView); };
    renderer->addCommand(&_customCommand);
}

void Label::drawTextBatches(const Mat4& transform) {
    GLProgram* program = getGLProgram();
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    if (_uniformTextColor >= 0) {
        program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                          _textColorF.a);
    }
    if (_uniformEffectColor >= 0) {
        program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g, _effectColorF.b,
                                          _effectColorF.a);
    }
    for (SpriteBatchNode* batch : _batchNodes) batch->getTextureAtlas()->drawQuads();
}

}  // namespace ge
