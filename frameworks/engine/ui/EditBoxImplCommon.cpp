/*
 * Keeps the native control, the stored values and the two labels in step. Calls from the box run
 * down to the control and the labels; reports from the control set _text first, then reach the
 * delegate and after it the script handler. openKeyboard hides both labels, and when editing ends
 * one of them returns: the text label for non-empty text, else the placeholder. A label can be
 * null if its creation failed, so methods check before using one.
 */
#include "core/Director.h"
#include "core/ScriptEngine.h"
#include "core/math/AffineTransform.h"
#include "platform-linux/GLView.h"
#include "text/Label.h"
#include "ui/EditBox.h"
#include "ui/EditBoxImpl.h"
#include "ui/Helper.h"

namespace ge::ui {

namespace {

constexpr int kLabelZOrder = 9999;
constexpr char kPasswordBullet[] = "\xE2\x97\x8F";  // U+25CF, once per byte
constexpr float kLabelInsetX = 5.0f;

// Handler 0 means none is registered. It is read afresh for each event, so a callback that
// unregisters it stops the events that would follow.
void sendScriptEvent(EditBox* box, const char* name) {
    const int handler = box->getScriptEditBoxHandler();
    if (handler == 0) return;
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine) return;
    CommonScriptData data(handler, name, box);
    ScriptEvent event{kCommonEvent, &data};
    engine->sendEvent(&event);
}

// The native control calls in from its own member functions, which go on
// after the callbacks return: the box (and so this object and the control)
// stays alive until the frame ends, even when a callback removes it.
void keepAliveThisFrame(EditBox* box) {
    box->retain();
    box->autorelease();
}

}  // namespace

EditBoxImplCommon::EditBoxImplCommon(EditBox* editBox) : _editBox(editBox) {}

EditBoxImplCommon::~EditBoxImplCommon() = default;

// The control comes first: the labels take their default font name from it, and setting their
// fonts also calls its hooks.
bool EditBoxImplCommon::initWithSize(const Size& size) {
    createNativeControl(Rect(0, 0, size.width, size.height));
    initInactiveLabels(size);
    return true;
}

void EditBoxImplCommon::initInactiveLabels(const Size& size) {
    const std::string fontName = getNativeDefaultFontName();
    _label = Label::create();
    _labelPlaceHolder = Label::create();
    for (Label* label : {_label, _labelPlaceHolder}) {
        if (!label) return;
        label->setAnchorPoint(Vec2(0.0f, 0.5f));
        label->setAlignment(TextHAlignment::LEFT, TextVAlignment::CENTER);
        _editBox->addChild(label, kLabelZOrder);
        label->markAsPartOf(_editBox);
    }
    _label->setTextColor(Color4B::WHITE);
    _label->setVisible(false);
    _labelPlaceHolder->setTextColor(Color4B(166, 166, 166, 255));
    const int fontSize = static_cast<int>(size.height * 2 / 3);
    setFont(fontName.c_str(), fontSize);
    setPlaceholderFont(fontName.c_str(), fontSize);
}

// Font sizes come from the box, not from the labels, and below 1 fall back to two thirds of the
// height. With height 60 and the box's initial -1, the size is 40 and the label is 46 tall.
void EditBoxImplCommon::placeInactiveLabels() {
    if (!_label || !_labelPlaceHolder) return;
    const float W = _contentSize.width;
    const float H = _contentSize.height;
    const int fallback = static_cast<int>(H * 2 / 3);
    const int textSize = _editBox->getFontSize() < 1 ? fallback : _editBox->getFontSize();
    const int placeholderSize = _editBox->getPlaceholderFontSize() < 1 ? fallback : _editBox->getPlaceholderFontSize();
    _label->setPosition(Vec2(kLabelInsetX, H / 2));
    _label->setDimensions(W, static_cast<float>(textSize + 6));
    _labelPlaceHolder->setPosition(Vec2(kLabelInsetX, H / 2));
    _labelPlaceHolder->setDimensions(W, static_cast<float>(placeholderSize + 6));
}

float EditBoxImplCommon::labelWorldScaleX() const {
    return _label ? _label->getNodeToWorldAffineTransform().a : 1.0f;
}

std::string EditBoxImplCommon::displayedText(const std::string& text) const {
    if (_editBoxInputFlag != 0) return text;
    std::string mask;
    mask.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) mask += kPasswordBullet;
    return mask;
}

// The control is not scaled by the node tree, so its size is multiplied by the world scale here;
// the label is, and gets the plain size. Size 20 at scale 1.5 gives the control 30 and the label
// 20. An empty name or a size below 1 leaves that part of the label's font as it was.
void EditBoxImplCommon::applyFont(Label* label, const char* fontName, int fontSize, bool placeholder) {
    const std::string name = fontName ? fontName : "";
    const int nativeSize = static_cast<int>(static_cast<float>(fontSize) * labelWorldScaleX());
    if (placeholder) {
        setNativePlaceholderFont(name.c_str(), nativeSize);
    } else {
        setNativeFont(name.c_str(), nativeSize);
    }
    if (!label) return;
    if (!name.empty()) label->setSystemFontName(name);
    if (fontSize >= 1) {
        label->setSystemFontSize(static_cast<float>(fontSize));
        placeInactiveLabels();
    }
}

void EditBoxImplCommon::setFont(const char* fontName, int fontSize) { applyFont(_label, fontName, fontSize, false); }

void EditBoxImplCommon::setPlaceholderFont(const char* fontName, int fontSize) {
    applyFont(_labelPlaceHolder, fontName, fontSize, true);
}

void EditBoxImplCommon::setFontColor(const Color4B& color) {
    _colText = color;
    setNativeFontColor(color);
    if (_label) _label->setTextColor(color);
}

void EditBoxImplCommon::setPlaceholderFontColor(const Color4B& color) {
    _colPlaceHolder = color;
    setNativePlaceholderFontColor(color);
    if (_labelPlaceHolder) _labelPlaceHolder->setTextColor(color);
}

void EditBoxImplCommon::setInputMode(int inputMode) {
    _editBoxInputMode = inputMode;
    setNativeInputMode(inputMode);
}

void EditBoxImplCommon::setInputFlag(int inputFlag) {
    // Stored before the hook runs, because the Linux hook redraws text being edited through
    // displayedText, which reads this field to decide on masking.
    _editBoxInputFlag = inputFlag;
    setNativeInputFlag(inputFlag);
}

void EditBoxImplCommon::setMaxLength(int maxLength) {
    _maxLength = maxLength;
    setNativeMaxLength(maxLength);
}

void EditBoxImplCommon::setReturnType(int returnType) {
    _keyboardReturnType = returnType;
    setNativeReturnType(returnType);
}

void EditBoxImplCommon::setText(const char* text) {
    // Copied first because the caller may pass the pointer from getText, whose storage can change
    // while the control and _text are updated. Null becomes empty text here, whereas
    // setPlaceHolder ignores it.
    const std::string value = text ? text : "";
    setNativeText(value.c_str());
    _text = value;
    refreshInactiveText();
}

void EditBoxImplCommon::setPlaceHolder(const char* text) {
    if (!text) return;
    _placeHolder = text;
    if (_labelPlaceHolder) {
        if (!_placeHolder.empty() && _text.empty()) _labelPlaceHolder->setVisible(true);
        _labelPlaceHolder->setString(_placeHolder);
    }
    setNativePlaceHolder(_placeHolder.c_str());
}

void EditBoxImplCommon::openKeyboard() {
    // Hidden before the control opens: on Linux showEditingText shows the placeholder again when
    // the text is empty, and hiding it afterwards would undo that.
    if (_label) _label->setVisible(false);
    if (_labelPlaceHolder) _labelPlaceHolder->setVisible(false);
    setContentSize(_editBox->getContentSize());
    nativeOpenKeyboard();
}

void EditBoxImplCommon::closeKeyboard() { nativeCloseKeyboard(); }

void EditBoxImplCommon::setVisible(bool visible) { setNativeVisible(visible); }

// The control gets the size with the view and world scales applied: a width of 200 with view scale
// 1.5 and world scale 2 becomes 600. Without a director or view, the view scale counts as 1.
void EditBoxImplCommon::setContentSize(const Size& size) {
    _contentSize = size;
    placeInactiveLabels();
    Director* director = Director::getInstance();
    GLView* view = director ? director->getOpenGLView() : nullptr;
    const float scaleX = view ? view->getScaleX() : 1.0f;
    const float scaleY = view ? view->getScaleY() : 1.0f;
    const float x = labelWorldScaleX();
    setNativeContentSize(Size(size.width * scaleX * x, size.height * scaleY * x));
}

void EditBoxImplCommon::draw(Renderer*, const Mat4&, uint32_t flags) {
    if (flags & 1) updateNativeFrame(Helper::getScreenRect(_editBox));
}

void EditBoxImplCommon::onEnter() {
    const char* text = getText();
    if (text && _label) _label->setString(displayedText(text));
}

void EditBoxImplCommon::refreshInactiveText() {
    if (!_label || !_labelPlaceHolder) return;
    _label->setString(displayedText(_text));
    _label->setVisible(!_text.empty());
    _labelPlaceHolder->setVisible(_text.empty());
}

void EditBoxImplCommon::onEndEditing(const std::string& text) {
    // Comes before the null check, so the control is hidden even when a label is missing.
    setNativeVisible(false);
    if (!_label || !_labelPlaceHolder) return;
    if (!text.empty()) {
        _label->setString(displayedText(text));
        _label->setVisible(true);
        _labelPlaceHolder->setVisible(false);
    } else {
        _label->setVisible(false);
        _labelPlaceHolder->setVisible(true);
    }
}

void EditBoxImplCommon::editBoxEditingDidBegin() {
    keepAliveThisFrame(_editBox);
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) delegate->editBoxEditingDidBegin(_editBox);
    sendScriptEvent(_editBox, "began");
}

void EditBoxImplCommon::editBoxEditingChanged(const std::string& text) {
    keepAliveThisFrame(_editBox);
    // Set before the callbacks, so that getText, where not overridden, already returns the new
    // text inside them.
    _text = text;
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) delegate->editBoxTextChanged(_editBox, text);
    sendScriptEvent(_editBox, "changed");
}

// Each end of editing sends both the end and the return event; the return key has no report of its
// own here. The closing onEndEditing still uses members after the callbacks, which is why
// keepAliveThisFrame has to come first.
void EditBoxImplCommon::editBoxEditingDidEnd(const std::string& text) {
    keepAliveThisFrame(_editBox);
    _text = text;
    refreshInactiveText();
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) {
        delegate->editBoxEditingDidEnd(_editBox);
        // Asked for again because the first callback may have cleared or replaced the delegate.
        if (EditBoxDelegate* still = _editBox->getDelegate()) still->editBoxReturn(_editBox);
    }
    sendScriptEvent(_editBox, "ended");
    sendScriptEvent(_editBox, "return");
    onEndEditing(text);
}

}  // namespace ge::ui
