/*
 * Implements three text widgets that each draw one string through a single Label child: Text with
 * a font file or a system face, TextBMFont with a bitmap font file, and TextAtlas with a grid of
 * character images. A change to the text or font goes to the label at once; the label's new size
 * is then reported through updateSizeFromRenderer and a dirty flag is raised. adaptRenderers acts
 * on that flag later and uses the shared fitLabel to centre the label, at scale 1 or stretched to
 * the widget. The names and values kept beside the label let copySpecialProperties rebuild a clone
 * through the ordinary setters.
 */
#include "ui/Text.h"

#include "core/FileUtils.h"
#include "core/Log.h"
#include "text/FontAtlasCache.h"
#include "text/Label.h"

namespace ge::ui {

namespace {

constexpr int kLabelRendererZ = -1;

// Scales the label to the widget's size (scale 1 while the widget takes the
// label's size, or when the label has no size) and centres it. Gives the
// scale when one was computed.
bool fitLabel(Label* label, bool ignoreSize, const Size& contentSize, float* scaleX = nullptr,
              float* scaleY = nullptr) {
    if (!label) return false;
    bool scaled = false;
    if (ignoreSize) {
        label->setScale(1.0f);
    } else {
        const Size size = label->getContentSize();
        // Guards the divisions below. The caller's scale variables are left unwritten and the
        // label is not moved.
        if (size.width <= 0 || size.height <= 0) {
            label->setScale(1.0f);
            return false;
        }
        // A 200 by 50 label in a 100 by 100 widget gets scales 0.5 and 2; the two axes are
        // independent, so the text's proportions can change.
        const float x = contentSize.width / size.width;
        const float y = contentSize.height / size.height;
        label->setScaleX(x);
        label->setScaleY(y);
        if (scaleX) *scaleX = x;
        if (scaleY) *scaleY = y;
        scaled = true;
    }
    label->setPosition(Vec2(contentSize.width / 2, contentSize.height / 2));
    return scaled;
}

// The getters return a reference, so the empty result for a missing label must outlive the call; a
// function static does.
const std::string& emptyString() {
    static const std::string empty;
    return empty;
}

}  // namespace

// ---------------------------------------------------------------- Text

Text::Text() = default;
Text::~Text() = default;

Text* Text::create() { return createWith<Text>([](Text* t) { return t->init(); }); }

Text* Text::create(const std::string& textContent, const std::string& fontName, float fontSize) {
    return createWith<Text>([&](Text* t) { return t->init(textContent, fontName, fontSize); });
}

Ref* Text::createInstance() { return create(); }

std::string Text::getDescription() const { return "Text"; }

bool Text::init() { return Widget::init(); }

bool Text::init(const std::string& textContent, const std::string& fontName, float fontSize) {
    // The base init has to come first, because the setters below do nothing while there is no
    // label.
    if (!Widget::init()) return false;
    setString(textContent);
    // The font name goes before the size: it settles _type, and setFontSize chooses its way of
    // setting the size by _type.
    setFontName(fontName);
    setFontSize(fontSize);
    return true;
}

void Text::initRenderer() {
    _labelRenderer = Label::create();
    // With no label the pointer stays null, and the setters and getters test for that before using
    // it.
    if (!_labelRenderer) return;
    addProtectedChild(_labelRenderer, kLabelRendererZ, -1);
    _labelRenderer->markAsPartOf(this);
}

// Common last step of the setters that can change the label's measurements. It offers the new size
// to the widget and asks for a new fit, which is needed even if the widget keeps its own size.
void Text::labelChanged() {
    if (_labelRenderer) updateSizeFromRenderer(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

void Text::setString(const std::string& text) {
    // Setting the text already shown returns here, which saves a new measurement and fit.
    if (!_labelRenderer || text == _labelRenderer->getString()) return;
    _labelRenderer->setString(text);
    labelChanged();
}

const std::string& Text::getString() const { return _labelRenderer ? _labelRenderer->getString() : emptyString(); }

ssize_t Text::getStringLength() const { return _labelRenderer ? _labelRenderer->getStringLength() : 0; }

void Text::setFontSize(float size) {
    if (!_labelRenderer) return;
    if (_type == Type::TTF) {
        // The label takes a complete configuration, so the current one is read and only its size
        // replaced.
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontSize = size;
        if (!_labelRenderer->setTTFConfig(config)) return;  // refused: the text keeps its size
    } else {
        _labelRenderer->setSystemFontSize(size);
    }
    // Only the whole part is kept: 18.6 is stored as 18. setFontName and cloning read this field,
    // and it changes only after the label has accepted the size.
    _fontSize = static_cast<int>(size);
    labelChanged();
}

// Picks the kind of font from the name. A name that is an existing, usable font file makes the
// text TTF; anything else, such as a face name with no file behind it or an empty name, is handed
// to the label as a system font.
void Text::setFontName(const std::string& name) {
    if (!_labelRenderer) return;
    FileUtils* files = FileUtils::getInstance();
    // Starting from the label's own configuration carries its other font settings over to the new
    // file.
    TTFConfig config = _labelRenderer->getTTFConfig();
    config.fontFilePath = name;
    config.fontSize = static_cast<float>(_fontSize);
    bool usable = !name.empty() && files && files->isFileExist(name);
    // A font file that cannot be used is tried before the label changes (a
    // failed font empties a label): the text stays, in the system face.
    if (usable && !FontAtlasCache::getFontAtlasTTF(&config)) {
        log("ge: Text: the font %s cannot be used; the text is drawn in the system face", name.c_str());
        usable = false;
    }
    if (usable && _labelRenderer->setTTFConfig(config)) {
        _type = Type::TTF;
    } else {
        _labelRenderer->setSystemFontName(name);
        // Only a change away from TTF asks for this refresh. The test needs the previous kind, so
        // _type is updated after it.
        if (_type == Type::TTF) _labelRenderer->requestSystemFontRefresh();
        _type = Type::SYSTEM;
    }
    // The requested name is kept even when the system face was used instead, so a clone goes
    // through the same choice.
    _fontName = name;
    labelChanged();
}

void Text::setTextAreaSize(const Size& size) {
    if (!_labelRenderer) return;
    _labelRenderer->setDimensions(size.width, size.height);
    // The area becomes the widget's custom size only when the widget does not take its size from
    // the label.
    if (!_ignoreSize) _customSize = size;
    labelChanged();
}

const Size& Text::getTextAreaSize() const { return _labelRenderer ? _labelRenderer->getDimensions() : Size::ZERO; }

// Alignment goes straight to the label without labelChanged, so it triggers no new measurement or
// fit; the same holds for the vertical one.
void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    if (_labelRenderer) _labelRenderer->setHorizontalAlignment(alignment);
}

TextHAlignment Text::getTextHorizontalAlignment() const {
    return _labelRenderer ? _labelRenderer->getHorizontalAlignment() : TextHAlignment::LEFT;
}

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    if (_labelRenderer) _labelRenderer->setVerticalAlignment(alignment);
}

TextVAlignment Text::getTextVerticalAlignment() const {
    return _labelRenderer ? _labelRenderer->getVerticalAlignment() : TextVAlignment::TOP;
}

void Text::setTextColor(const Color4B& color) {
    if (_labelRenderer) _labelRenderer->setTextColor(color);
}

const Color4B& Text::getTextColor() const {
    // The method returns a reference, so the colour given when there is no label has to be a
    // static and not a temporary.
    static const Color4B white = Color4B::WHITE;
    return _labelRenderer ? _labelRenderer->getTextColor() : white;
}

void Text::setMaxLineWidth(unsigned int width) {
    // The label holds the width as a float, hence the cast for the comparison. An unchanged width
    // returns early; a new one can wrap the text differently, so labelChanged follows.
    if (!_labelRenderer || static_cast<float>(width) == _labelRenderer->getMaxLineWidth()) return;
    _labelRenderer->setMaxLineWidth(static_cast<float>(width));
    labelChanged();
}

void Text::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    if (_labelRenderer) _labelRenderer->enableShadow(shadowColor, offset, blurRadius);
}

void Text::enableOutline(const Color4B& outlineColor, int outlineSize) {
    // Outline and glow are passed on only in TTF mode and are dropped for a system face, so the
    // font has to be chosen before they are set. Shadow has no such condition.
    if (_labelRenderer && _type == Type::TTF) _labelRenderer->enableOutline(outlineColor, outlineSize);
}

void Text::enableGlow(const Color4B& glowColor) {
    if (_labelRenderer && _type == Type::TTF) _labelRenderer->enableGlow(glowColor);
}

void Text::disableEffect() {
    if (_labelRenderer) _labelRenderer->disableEffect();
}

Node* Text::getVirtualRenderer() { return _labelRenderer; }

Size Text::getVirtualRendererSize() const { return _labelRenderer ? _labelRenderer->getContentSize() : Size::ZERO; }

// A new widget size changes the stretch and the centre, so the label must be fitted again.
void Text::onSizeChanged() {
    Widget::onSizeChanged();
    _labelRendererAdaptDirty = true;
}

// Gives the label its text area, then scales and centres it. The resulting scales are kept in
// _normalScaleValueX and _normalScaleValueY, from which the press-state methods work.
void Text::adaptRenderers() {
    if (!_labelRendererAdaptDirty || !_labelRenderer) return;
    _labelRendererAdaptDirty = false;
    if (_ignoreSize) {
        // The widget follows the label here, so the fixed text area is removed and the stored
        // scales return to 1; fitLabel then has only the centring left to do.
        _labelRenderer->setDimensions(0, 0);
        _labelRenderer->setScale(1.0f);
        _normalScaleValueX = _normalScaleValueY = 1.0f;
        fitLabel(_labelRenderer, true, _contentSize);
        return;
    }
    // The area has to be set before fitLabel, which divides by the label's resulting size. If the
    // label takes on exactly the widget's size, both scales come out as 1.
    _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    fitLabel(_labelRenderer, false, _contentSize, &_normalScaleValueX, &_normalScaleValueY);
}

// Returns to the scales stored by the last fit, undoing the pressed change.
void Text::onPressStateChangedToNormal() {
    if (!_touchScaleChangeEnabled || !_labelRenderer) return;
    _labelRenderer->setScaleX(_normalScaleValueX);
    _labelRenderer->setScaleY(_normalScaleValueY);
}

void Text::onPressStateChangedToPressed() {
    if (!_touchScaleChangeEnabled || !_labelRenderer) return;
    // The offset is added to the stored scale and not to the current one, so repeated presses do
    // not add up. A normal scale of 1.5 with an offset of 0.1 gives 1.6 each time.
    _labelRenderer->setScaleX(_normalScaleValueX + _onSelectedScaleOffset);
    _labelRenderer->setScaleY(_normalScaleValueY + _onSelectedScaleOffset);
}

Widget* Text::createCloneInstance() { return create(); }

void Text::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Text*>(widget);
    if (!model || !model->_labelRenderer || !_labelRenderer) return;
    // The font name comes first because it sets _type, which setFontSize and the outline test
    // below depend on.
    setFontName(model->_fontName);
    setFontSize(static_cast<float>(model->_fontSize));
    setString(model->getString());
    if (model->_labelRenderer->isShadowEnabled()) enableShadow(Color4B::BLACK, Size(1, -1), 0);
    if (model->_labelRenderer->getOutlineSize() > 0 && _type == Type::TTF) enableOutline(Color4B::BLACK, 1);
    setTouchScaleChangeEnabled(model->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(model->getTextHorizontalAlignment());
    setTextVerticalAlignment(model->getTextVerticalAlignment());
    setTextAreaSize(model->getTextAreaSize());
    // The setters above can resize the widget through labelChanged, so the model's size is applied
    // last.
    setContentSize(model->getContentSize());
}

// ---------------------------------------------------------------- TextBMFont

TextBMFont::TextBMFont() = default;
TextBMFont::~TextBMFont() = default;

TextBMFont* TextBMFont::create() { return createWith<TextBMFont>([](TextBMFont* t) { return t->init(); }); }

TextBMFont* TextBMFont::create(const std::string& text, const std::string& filename) {
    return createWith<TextBMFont>([&](TextBMFont* t) {
        // A failed init gives up before the font and text are set.
        if (!t->init()) return false;
        t->setFntFile(filename);
        t->setString(text);
        return true;
    });
}

Ref* TextBMFont::createInstance() { return create(); }

std::string TextBMFont::getDescription() const { return "TextBMFont"; }

void TextBMFont::initRenderer() {
    _labelBMFontRenderer = Label::create();
    if (!_labelBMFontRenderer) return;
    addProtectedChild(_labelBMFontRenderer, kLabelRendererZ, -1);
    _labelBMFontRenderer->markAsPartOf(this);
}

void TextBMFont::setFntFile(const std::string& fileName) {
    if (fileName.empty() || !_labelBMFontRenderer) return;
    _fntFileName = fileName;
    // The path goes in with a zero offset and a font size argument of 0.
    _labelBMFontRenderer->setBMFontFilePath(fileName, Vec2::ZERO, 0);
    // Set before the setString call below, which would otherwise only store the text and return.
    _fntFileHasInit = true;
    // Text given before the first font file has been waiting in _stringValue and reaches the label
    // here. For example, setString("12") followed by setFntFile shows "12".
    setString(_stringValue);
}

void TextBMFont::setString(const std::string& value) {
    // Compares with what the label holds, not with _stringValue, so text still waiting for a font
    // does not count as already shown.
    if (!_labelBMFontRenderer || value == _labelBMFontRenderer->getString()) return;
    _stringValue = value;
    // Without a font file there is nothing to draw or measure with, so the text is only
    // remembered.
    if (!_fntFileHasInit) return;
    _labelBMFontRenderer->setString(value);
    updateSizeFromRenderer(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

ssize_t TextBMFont::getStringLength() const {
    return _labelBMFontRenderer ? _labelBMFontRenderer->getStringLength() : 0;
}

Node* TextBMFont::getVirtualRenderer() { return _labelBMFontRenderer; }

Size TextBMFont::getVirtualRendererSize() const {
    return _labelBMFontRenderer ? _labelBMFontRenderer->getContentSize() : Size::ZERO;
}

void TextBMFont::onSizeChanged() {
    Widget::onSizeChanged();
    _labelBMFontRendererAdaptDirty = true;
}

// Unlike Text, this sets no text area on the label; it is only scaled and centred. In a 300 by 60
// widget that keeps its own size, a 100 by 30 label gets scales 3 and 2. fitLabel accepts a
// missing label.
void TextBMFont::adaptRenderers() {
    if (!_labelBMFontRendererAdaptDirty) return;
    fitLabel(_labelBMFontRenderer, _ignoreSize, _contentSize);
    _labelBMFontRendererAdaptDirty = false;
}

Widget* TextBMFont::createCloneInstance() { return create(); }

void TextBMFont::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TextBMFont*>(widget);
    if (!model) return;
    // If the model has no font file this does nothing, and the text below is then only stored, as
    // it is in the model.
    setFntFile(model->_fntFileName);
    setString(model->_stringValue);
}

// ---------------------------------------------------------------- TextAtlas

TextAtlas::TextAtlas() = default;
TextAtlas::~TextAtlas() = default;

TextAtlas* TextAtlas::create() { return createWith<TextAtlas>([](TextAtlas* t) { return t->init(); }); }

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap) {
    TextAtlas* widget = create();
    // The properties are applied after a successful create, and a failed one is returned as null.
    if (widget) widget->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
    return widget;
}

Ref* TextAtlas::createInstance() { return create(); }

std::string TextAtlas::getDescription() const { return "TextAtlas"; }

void TextAtlas::initRenderer() {
    _labelAtlasRenderer = Label::create();
    if (!_labelAtlasRenderer) return;
    // fitLabel puts the label's position at the centre of the widget, so the anchor has to be the
    // label's middle for the text to be centred.
    _labelAtlasRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_labelAtlasRenderer, kLabelRendererZ, -1);
    _labelAtlasRenderer->markAsPartOf(this);
}

// Sets the character map and the text together. The five values are stored even when there is no
// label, and cloning passes them to this method again.
void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap) {
    _stringValue = stringValue;
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    if (!_labelAtlasRenderer) return;
    // Only the first byte of startCharMap counts: "0" gives 48, as does "012", and an empty string
    // gives 0. The cast through signed char makes the result the same whether or not the
    // platform's char is signed.
    const int first = startCharMap.empty() ? 0 : static_cast<int>(static_cast<signed char>(startCharMap[0]));
    _labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, first);
    // The map is set before the text and the size is read last, so the size reported to the widget
    // belongs to the new text in the new map.
    _labelAtlasRenderer->setString(stringValue);
    updateSizeFromRenderer(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::setString(const std::string& value) {
    if (!_labelAtlasRenderer || value == _labelAtlasRenderer->getString()) return;
    // Stored as well as passed on, because cloning reads _stringValue while getString asks the
    // label.
    _stringValue = value;
    _labelAtlasRenderer->setString(value);
    updateSizeFromRenderer(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

const std::string& TextAtlas::getString() const {
    return _labelAtlasRenderer ? _labelAtlasRenderer->getString() : emptyString();
}

ssize_t TextAtlas::getStringLength() const {
    return _labelAtlasRenderer ? _labelAtlasRenderer->getStringLength() : 0;
}

Node* TextAtlas::getVirtualRenderer() { return _labelAtlasRenderer; }

Size TextAtlas::getVirtualRendererSize() const {
    return _labelAtlasRenderer ? _labelAtlasRenderer->getContentSize() : Size::ZERO;
}

void TextAtlas::onSizeChanged() {
    Widget::onSizeChanged();
    _labelAtlasRendererAdaptDirty = true;
}

// Scales and centres the label like TextBMFont does. The optional scale outputs of fitLabel are
// left out, since no press-state scaling here needs them.
void TextAtlas::adaptRenderers() {
    if (!_labelAtlasRendererAdaptDirty) return;
    fitLabel(_labelAtlasRenderer, _ignoreSize, _contentSize);
    _labelAtlasRendererAdaptDirty = false;
}

Widget* TextAtlas::createCloneInstance() { return create(); }

void TextAtlas::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TextAtlas*>(widget);
    if (!model) return;
    // One call carries the text, the file, the cell size and the start character, so the clone is
    // measured once with complete settings.
    setProperty(model->_stringValue, model->_charMapFileName, model->_itemWidth, model->_itemHeight,
                model->_startCharMap);
}

}  // namespace ge::ui
