/*
 * Typed text enters through the inner label, which cuts it to the length limit, masks it in
 * password mode and raises a flag for each kind of keyboard event. The widget polls those flags
 * once per frame in update, tells its listeners and only then clears each flag. Changes to text,
 * font or size mark the layout dirty, and adaptRenderers later places text and caret in one pass.
 * The label holds the real text while its displayed string may be a mask or the placeholder, so
 * the two must not be confused.
 */
#include "ui/TextField.h"

#include <new>
#include <vector>

#include "actions/ActionInterval.h"
#include "core/FileUtils.h"
#include "core/RefPtr.h"
#include "core/StringUtils.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"
#include "ui/Caret.h"
#include "ui/Helper.h"
#include "ui/Layout.h"

namespace ge::ui {

namespace {

// Gap between the end of the text and the caret, added to x for every alignment.
constexpr float kCursorOffsetX = 2.0f;
// Seconds for one fade; a blink is a fade out and a fade in, so it takes 0.5 seconds.
constexpr float kCursorBlink = 0.25f;

int characters(const std::string& text) { return StringUtils::countUTF8Characters(text); }

// Characters, counting lead bytes only (as the field counts what it holds).
int leadBytes(const char* text, size_t length) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 gives 0x80 and they
    // are skipped. The two bytes C3 A9 count as one character: C3 gives C0 and counts, A9 gives 80
    // and does not.
    int count = 0;
    for (size_t i = 0; i < length; ++i) count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return count;
}

}  // namespace

// ================================================================ UIGETextField

UIGETextField::UIGETextField() { _hAlignment = TextHAlignment::LEFT; }
UIGETextField::~UIGETextField() = default;

UIGETextField* UIGETextField::create(const std::string& placeholder, const std::string& fontName, float fontSize) {
    UIGETextField* field = createWith<UIGETextField>(&UIGETextField::initWithPlaceHolder, "", fontName, fontSize);
    if (field && !placeholder.empty()) field->setPlaceHolder(placeholder);
    return field;
}

// The field is its own delegate. The four onTextField hooks below are delegate callbacks, so the
// flags they raise depend on this registration.
void UIGETextField::onEnter() { setDelegate(this); }

// Applies the limit before the base class stores the text, and the mask after it. A lone newline
// skips the limit. With the limit on and a maximum of 0, nothing else gets in.
void UIGETextField::insertText(const char* text, size_t length) {
    std::string insert(text, length);
    if (insert != "\n" && _maxLengthEnabled) {
        const int current = getCharCount();
        if (current >= _maxLength) {
            if (_passwordEnabled) setPasswordText(getString());
            return;
        }
        const int added = leadBytes(insert.data(), insert.size());
        // With a maximum of 5, 3 characters held and 4 arriving, 3 + 4 exceeds 5, so the first 5 -
        // 3 = 2 are kept. The difference is at least 1 here, because a full field has already
        // returned.
        if (current + added > _maxLength) {
            insert = Helper::getSubStringOfUTF8String(insert, 0, static_cast<size_t>(_maxLength - current));
        }
    }
    TextFieldTTF::insertText(insert.data(), insert.size());
    // The mask has to come after the base call, which works with the plain text. An empty field is
    // left alone so that a mask of no characters does not replace what the label shows.
    if (_passwordEnabled && getCharCount() > 0) setPasswordText(getString());
}

void UIGETextField::deleteBackward() {
    TextFieldTTF::deleteBackward();
    if (_passwordEnabled && getCharCount() > 0) setPasswordText(getString());
}

bool UIGETextField::onTextFieldAttachWithIME(TextFieldTTF*) {
    // An empty field may be showing its placeholder, so the label is switched to the text colour
    // and its string replaced. This goes to Label directly, leaving the stored text and
    // placeholder alone; the detach hook puts the placeholder back.
    if (getCharCount() == 0) {
        Label::setTextColor(_textColor);
        Label::setString("");
    }
    _attachWithIMEFlag = true;
    return false;
}

bool UIGETextField::onTextFieldDetachWithIME(TextFieldTTF*) {
    if (getCharCount() == 0) setPlaceHolder(getPlaceHolder());
    _detachWithIMEFlag = true;
    return false;
}

bool UIGETextField::onTextFieldInsertText(TextFieldTTF*, const char* text, size_t length) {
    // A lone newline raises no flag, so update sends no INSERT_TEXT for it.
    if (length == 1 && text[0] == '\n') return false;
    _insertTextFlag = true;
    return _maxLengthEnabled && getCharCount() >= _maxLength;
}

bool UIGETextField::onTextFieldDeleteBackward(TextFieldTTF*, const char*, size_t) {
    _deleteBackwardFlag = true;
    return false;
}

void UIGETextField::setPasswordEnabled(bool enable) {
    if (_passwordEnabled == enable) return;
    _passwordEnabled = enable;
    // Text typed before stays masked (or unmasked) from now on, not from
    // the next key.
    if (getCharCount() == 0) return;
    if (enable) {
        setPasswordText(getString());
    } else {
        setString(getString());
    }
}

void UIGETextField::setPasswordStyleText(const std::string& styleText) {
    // Anything but a single byte from 0x21 to 0x7E is ignored and the earlier style stays. One
    // byte per character keeps the mask as long as the text. The displayed mask is not redrawn
    // here.
    if (styleText.size() != 1) return;
    const char c = styleText[0];
    if (c < 0x21 || c > 0x7E) return;
    _passwordStyleText = styleText;
}

void UIGETextField::setPasswordText(const std::string& text) {
    int count = characters(text);
    if (_maxLengthEnabled && count > _maxLength) count = _maxLength;
    std::string mask;
    for (int i = 0; i < count; ++i) mask += _passwordStyleText;
    // Calling Label's own setString changes just what is displayed; the typed text stays in the
    // field, and getString can still supply it for the next mask. Four characters with the style
    // "*" display as "****".
    Label::setString(mask);
}

// ==================================================================== TextField

TextField::TextField() = default;
TextField::~TextField() = default;

TextField* TextField::create() { return createWith<TextField>(&TextField::init); }

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, int fontSize) {
    TextField* field = create();
    if (!field) return nullptr;
    field->_textFieldRenderer->setPlaceHolder(placeholder);
    field->textChanged();
    // The name goes first because it decides the font type, and setFontSize picks its branch by
    // that type.
    field->setFontName(fontName);
    field->setFontSize(fontSize);
    return field;
}

Ref* TextField::createInstance() { return create(); }

std::string TextField::getDescription() const { return "TextField"; }

bool TextField::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    return true;
}

void TextField::initRenderer() {
    _textFieldRenderer = UIGETextField::create("input words here", "Thonburi", 20);
    _clippingLayout = Layout::create();
    if (!_textFieldRenderer || !_clippingLayout) return;
    // The text sits inside the clipping layout so that a long line is cut at the widget's edge.
    // The caret is added beside the layout, not in it, so it can stand just past that edge.
    _clippingLayout->setClippingEnabled(true);
    _clippingLayout->addChild(_textFieldRenderer);
    _textFieldRenderer->markAsPartOf(this);
    addProtectedChild(_clippingLayout, -1, -1);
    _clippingLayout->markAsPartOf(this);
    _cursorSprite = createCursorSprite();
    // A field without a caret is allowed: later uses of the sprite test for null.
    if (!_cursorSprite) return;
    addProtectedChild(_cursorSprite, -1, -2);
    _cursorSprite->markAsPartOf(this);
}

Sprite* TextField::createCursorSprite() {
    Sprite* sprite = createCaretSprite();
    if (sprite) sprite->setScaleY(static_cast<float>(_fontSize) / kCaretHeight);
    return sprite;
}

// Ends the setters that can alter the text's size. Alignment setters set just the flag, since they
// move the text without resizing it.
void TextField::textChanged() {
    _textFieldRendererAdaptDirty = true;
    if (_textFieldRenderer) updateSizeFromRenderer(_textFieldRenderer->getContentSize());
}

// ---------------------------------------------------------------- text and font

void TextField::setString(const std::string& text) {
    if (!_textFieldRenderer) return;
    // The copy matters: setMaxLength and setPasswordStyleText pass in getString(), a reference to
    // the field's own text, and the password branch below overwrites that text before inserting
    // the value.
    std::string value = text;
    if (_textFieldRenderer->isMaxLengthEnabled()) {
        const int max = _textFieldRenderer->getMaxLength();
        // The sum only decides whether to cut; the cut goes by the limit alone, as the new text
        // replaces the old. With a limit of 5, 3 held and 8 given, 8 + 3 exceeds 5 and the first 5
        // are kept. A negative limit counts as 0.
        if (characters(text) + _textFieldRenderer->getCharCount() > max) {
            value = Helper::getSubStringOfUTF8String(text, 0, static_cast<size_t>(max > 0 ? max : 0));
        }
    }
    if (_textFieldRenderer->isPasswordEnabled()) {
        _textFieldRenderer->setPasswordText(value);
        _textFieldRenderer->setString("");
        // Inserting as if typed runs the field's own insertText, which masks the result. It adds
        // to what the field holds, so the old text has to be replaced first.
        _textFieldRenderer->insertText(value.data(), value.size());
    } else {
        _textFieldRenderer->setString(value);
    }
    textChanged();
}

const std::string& TextField::getString() const {
    // Gives the returned reference something lasting to refer to when there is no renderer.
    static const std::string empty;
    return _textFieldRenderer ? _textFieldRenderer->getString() : empty;
}

int TextField::getStringLength() const {
    return _textFieldRenderer ? _textFieldRenderer->Label::getStringLength() : 0;
}

void TextField::setPlaceHolder(const std::string& text) {
    if (!_textFieldRenderer) return;
    _textFieldRenderer->setPlaceHolder(text);
    textChanged();
}

const std::string& TextField::getPlaceHolder() const {
    static const std::string empty;
    return _textFieldRenderer ? _textFieldRenderer->getPlaceHolder() : empty;
}

void TextField::setPlaceHolderColor(const Color3B& color) {
    if (_textFieldRenderer) _textFieldRenderer->setPlaceHolderColor(color);
}

void TextField::setPlaceHolderColor(const Color4B& color) {
    if (_textFieldRenderer) _textFieldRenderer->setPlaceHolderColor(color);
}

const Color4B& TextField::getPlaceHolderColor() const {
    static const Color4B none;
    return _textFieldRenderer ? _textFieldRenderer->getPlaceHolderColor() : none;
}

void TextField::setTextColor(const Color4B& color) {
    if (_textFieldRenderer) _textFieldRenderer->setTextColor(color);
}

void TextField::setFontName(const std::string& name) {
    if (!_textFieldRenderer) return;
    FileUtils* files = FileUtils::getInstance();
    if (!name.empty() && files && files->isFileExist(name)) {
        // Starts from the label's present config so that settings other than path and size are
        // kept. The size comes from _fontSize, so one set earlier carries over to the new file.
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = static_cast<float>(_fontSize);
        _textFieldRenderer->setTTFConfig(config);
        _fontType = 1;
    } else {
        _textFieldRenderer->setSystemFontName(name);
        // _fontType still tells the previous kind here, so it must be updated after this test; the
        // refresh is requested just when leaving a TrueType file.
        if (_fontType == 1) _textFieldRenderer->requestSystemFontRefresh();
        _fontType = 0;
    }
    _fontName = name;
    textChanged();
}

void TextField::setFontSize(int size) {
    if (!_textFieldRenderer) return;
    if (_fontType == 1) {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontSize = static_cast<float>(size);
        _textFieldRenderer->setTTFConfig(config);
    } else {
        _textFieldRenderer->setSystemFontSize(static_cast<float>(size));
    }
    _fontSize = size;
    // Scales the caret to the font size: a sprite 32 high at size 16 gets 0.5. The content height
    // is the unscaled one, so repeated calls do not add up.
    if (_cursorSprite) _cursorSprite->setScaleY(static_cast<float>(size) / _cursorSprite->getContentSize().height);
    textChanged();
}

void TextField::setTextHorizontalAlignment(int alignment) {
    if (_textHorizontalAlignment == alignment) return;
    _textHorizontalAlignment = alignment;
    _textFieldRendererAdaptDirty = true;
}

void TextField::setTextVerticalAlignment(int alignment) {
    if (_textVerticalAlignment == alignment) return;
    _textVerticalAlignment = alignment;
    _textFieldRendererAdaptDirty = true;
}

void TextField::setTextAreaSize(const Size& size) { setContentSize(size); }

// ------------------------------------------------------------ limits and password

void TextField::setMaxLengthEnabled(bool enable) {
    // Switching the limit on does not shorten text already held; setMaxLength does that.
    if (_textFieldRenderer) _textFieldRenderer->setMaxLengthEnabled(enable);
}

bool TextField::isMaxLengthEnabled() const { return _textFieldRenderer && _textFieldRenderer->isMaxLengthEnabled(); }

void TextField::setMaxLength(int length) {
    if (!_textFieldRenderer) return;
    _textFieldRenderer->setMaxLength(length);
    // Sends the held text through setString again, which cuts it if the limit is enabled.
    setString(getString());
}

int TextField::getMaxLength() const { return _textFieldRenderer ? _textFieldRenderer->getMaxLength() : 0; }

void TextField::setPasswordEnabled(bool enable) {
    if (!_textFieldRenderer) return;
    _textFieldRenderer->setPasswordEnabled(enable);
    textChanged();
}

bool TextField::isPasswordEnabled() const { return _textFieldRenderer && _textFieldRenderer->isPasswordEnabled(); }

void TextField::setPasswordStyleText(const char* styleText) {
    // A std::string cannot be built from a null pointer, so null is replaced first.
    const std::string style = styleText ? styleText : "";
    if (_textFieldRenderer) _textFieldRenderer->setPasswordStyleText(style);
    _passwordStyleText = style;
    // The renderer's setter merely stores the style; setting the text again redraws the mask with
    // it.
    setString(getString());
}

// ------------------------------------------------------------- touch and keyboard

void TextField::setTouchSize(const Size& size) {
    _touchWidth = size.width;
    _touchHeight = size.height;
}

bool TextField::hitTest(const Vec2& worldPoint) const {
    // The touch size counts only while the touch area is enabled. It starts at 0 by 0, so
    // setTouchSize is needed as well.
    if (!_useTouchArea) return Widget::hitTest(worldPoint);
    const Vec2 point = convertToNodeSpace(worldPoint);
    const float left = -_anchorPoint.x * _touchWidth;
    const float bottom = -_anchorPoint.y * _touchHeight;
    return point.x >= left && point.x <= left + _touchWidth && point.y >= bottom && point.y <= bottom + _touchHeight;
}

bool TextField::onTouchBegan(Touch* touch, Event* event) {
    const bool answer = Widget::onTouchBegan(touch, event);
    if (_hitted) {
        // This flag marks an attach event that update has not yet handled, not an open keyboard,
        // so the test stops a second attach only until update clears it.
        if (_textFieldRenderer && !_textFieldRenderer->getAttachWithIME()) _textFieldRenderer->attachWithIME();
    } else {
        didNotSelectSelf();
    }
    return answer;
}

void TextField::attachWithIME() {
    if (_textFieldRenderer) _textFieldRenderer->attachWithIME();
}

void TextField::didNotSelectSelf() {
    if (_textFieldRenderer) _textFieldRenderer->detachWithIME();
}

// The setters from here on change event flags and do not open or close the keyboard. Setting one
// to true makes the next update send that event.
void TextField::setAttachWithIME(bool attach) {
    if (_textFieldRenderer) _textFieldRenderer->setAttachWithIME(attach);
}
bool TextField::getAttachWithIME() const { return _textFieldRenderer && _textFieldRenderer->getAttachWithIME(); }
void TextField::setDetachWithIME(bool detach) {
    if (_textFieldRenderer) _textFieldRenderer->setDetachWithIME(detach);
}
bool TextField::getDetachWithIME() const { return _textFieldRenderer && _textFieldRenderer->getDetachWithIME(); }
void TextField::setInsertText(bool insert) {
    if (_textFieldRenderer) _textFieldRenderer->setInsertText(insert);
}
bool TextField::getInsertText() const { return _textFieldRenderer && _textFieldRenderer->getInsertText(); }
void TextField::setDeleteBackward(bool deleteBackward) {
    if (_textFieldRenderer) _textFieldRenderer->setDeleteBackward(deleteBackward);
}
bool TextField::getDeleteBackward() const { return _textFieldRenderer && _textFieldRenderer->getDeleteBackward(); }

// ------------------------------------------------------------------------ events

void TextField::addEventListenerTextField(Ref* target, SEL_TextFieldEvent selector) {
    _textFieldEventListener = target;
    _textFieldEventSelector = selector;
}

void TextField::dispatchEvent(EventType type) {
    // A listener may drop the last reference to this widget; the guard keeps it alive until the
    // remaining callbacks have run.
    RefPtr<TextField> guard(this);
    if (_textFieldEventListener && _textFieldEventSelector) {
        (_textFieldEventListener->*_textFieldEventSelector)(this, type);
    }
    // Copies: a callback may replace the callbacks while it runs.
    if (ccTextFieldCallback callback = _eventCallback) callback(this, type);
    if (ccWidgetEventCallback editor = _ccEventCallback) editor(this, static_cast<int>(type));
}

void TextField::update(float) {
    if (!_textFieldRenderer) return;
    // Needed besides the guard in dispatchEvent, since flags and layout are still touched after
    // each event returns.
    RefPtr<TextField> guard(this);
    if (_textFieldRenderer->getAttachWithIME()) {
        if (_cursorSprite) {
            _cursorSprite->setVisible(true);
            _cursorSprite->runAction(RepeatForever::create(Sequence::createWithTwoActions(
                FadeOut::create(kCursorBlink), FadeIn::create(kCursorBlink))));
        }
        _textFieldRendererAdaptDirty = true;
        dispatchEvent(EventType::ATTACH_WITH_IME);
        // Cleared after the event, so the listener still sees the flag set, and an attach raised
        // inside the listener is covered by this one. The blocks below work the same way.
        _textFieldRenderer->setAttachWithIME(false);
    }
    if (_textFieldRenderer->getDetachWithIME()) {
        if (_cursorSprite) {
            _cursorSprite->setVisible(false);
            _cursorSprite->stopAllActions();
        }
        dispatchEvent(EventType::DETACH_WITH_IME);
        _textFieldRenderer->setDetachWithIME(false);
        // Runs after the listeners, so text they changed is measured too.
        textChanged();
    }
    if (_textFieldRenderer->getInsertText()) {
        dispatchEvent(EventType::INSERT_TEXT);
        _textFieldRenderer->setInsertText(false);
        textChanged();
    }
    if (_textFieldRenderer->getDeleteBackward()) {
        dispatchEvent(EventType::DELETE_BACKWARD);
        _textFieldRenderer->setDeleteBackward(false);
        textChanged();
    }
}

// ------------------------------------------------------------------------ widget

void TextField::onEnter() {
    Widget::onEnter();
    // The keyboard flags are turned into events in update, so without this no listener would be
    // told.
    scheduleUpdate();
}

void TextField::setContentSize(const Size& contentSize) {
    // A line width is set only for a fixed size; when the size is ignored, the widget follows the
    // text instead. Comparing first avoids setting the same width again.
    if (!_ignoreSize && _textFieldRenderer && _textFieldRenderer->getMaxLineWidth() != contentSize.width) {
        _textFieldRenderer->setMaxLineWidth(contentSize.width);
    }
    if (_clippingLayout) _clippingLayout->setContentSize(contentSize);
    Widget::setContentSize(contentSize);
}

void TextField::onSizeChanged() {
    Widget::onSizeChanged();
    _textFieldRendererAdaptDirty = true;
}

void TextField::adaptRenderers() {
    // Several changes between two passes cost a single layout, as each just sets the flag.
    if (!_textFieldRendererAdaptDirty) return;
    placeRendererAndCursor();
    _textFieldRendererAdaptDirty = false;
}

void TextField::placeRendererAndCursor() {
    if (!_textFieldRenderer) return;
    const float W = _contentSize.width;
    const float H = _contentSize.height;
    const float w = _textFieldRenderer->getContentSize().width;
    Vec2 anchor;
    Vec2 renderer;
    Vec2 cursor;
    switch (_textHorizontalAlignment) {
        case 0:
            anchor.x = 0;
            // Text wider than a fixed box is shifted left so that its end stays visible. With W =
            // 100 and w = 130 the text starts at -30 and the caret stands at 100 + 2; with w = 60
            // they are at 0 and 62.
            if (w > W && !_ignoreSize) {
                renderer.x = W - w;
                cursor.x = W;
            } else {
                renderer.x = 0;
                cursor.x = w;
            }
            break;
        case 1:
            anchor.x = 0.5f;
            renderer.x = W / 2;
            // The caret goes half the text's width right of the middle: W = 100 and w = 60 give 50
            // + 30 = 80, then 82 with the gap.
            cursor.x = W / 2 + w / 2;
            break;
        case 2:
            anchor.x = 1;
            renderer.x = W;
            cursor.x = W;
            break;
        default:
            break;
    }
    const float c = _cursorSprite ? _cursorSprite->getContentSize().height * _cursorSprite->getScaleY() : 0.0f;
    switch (_textVerticalAlignment) {
        case 0:
            anchor.y = 1;
            renderer.y = H;
            // The caret is placed by its middle, so half its scaled height keeps it inside the
            // edge: with H = 40 and c = 20 it is centred at 30 and reaches from 20 to 40.
            cursor.y = H - c / 2;
            break;
        case 1:
            anchor.y = 0.5f;
            renderer.y = cursor.y = H / 2;
            break;
        case 2:
            anchor.y = 0;
            renderer.y = 0;
            cursor.y = c / 2;
            break;
        default:
            break;
    }
    _textFieldRenderer->setAnchorPoint(anchor);
    _textFieldRenderer->setPosition(renderer);
    if (_cursorSprite) _cursorSprite->setPosition(cursor.x + kCursorOffsetX, cursor.y);
}

Node* TextField::getVirtualRenderer() { return _textFieldRenderer; }

Size TextField::getVirtualRendererSize() const {
    return _textFieldRenderer ? _textFieldRenderer->getContentSize() : Size::ZERO;
}

Widget* TextField::createCloneInstance() { return TextField::create(); }

void TextField::copySpecialProperties(Widget* model) {
    auto* other = dynamic_cast<TextField*>(model);
    // A model of another widget type copies nothing from here.
    if (!other) return;
    setString(other->getString());
    setPlaceHolder(other->getPlaceHolder());
    // Size before name: setFontName reads _fontSize when it builds the config for a TrueType file.
    setFontSize(other->_fontSize);
    setFontName(other->_fontName);
    // The limit is enabled before its value is set, so that the setString inside setMaxLength
    // already applies it.
    setMaxLengthEnabled(other->isMaxLengthEnabled());
    setMaxLength(other->getMaxLength());
    setString(other->getString());
    setPasswordEnabled(other->isPasswordEnabled());
    setPasswordStyleText(other->_passwordStyleText.c_str());
    // The flags follow the text and password calls, because inserting text can raise the insert
    // flag; set last, they match the model.
    setAttachWithIME(other->getAttachWithIME());
    setDetachWithIME(other->getDetachWithIME());
    setInsertText(other->getInsertText());
    setDeleteBackward(other->getDeleteBackward());
    _eventCallback = other->_eventCallback;
    _ccEventCallback = other->_ccEventCallback;
    // The copy reports to the same target, which is not retained and so must outlive both widgets.
    _textFieldEventListener = other->_textFieldEventListener;
    _textFieldEventSelector = other->_textFieldEventSelector;
    setTextHorizontalAlignment(other->_textHorizontalAlignment);
    setTextVerticalAlignment(other->_textVerticalAlignment);
}

}  // namespace ge::ui
