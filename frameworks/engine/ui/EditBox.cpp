/*
 * Puts a widget front on an implementation object that does the actual text entry. The box keeps
 * its own copy of most settings and passes each on, together with its position, anchor, size and
 * visibility. A tap that ends on the box opens the keyboard, leaving the stage closes it, and a
 * timer started in onEnter lets the implementation follow the box. The keyboard notices are turned
 * into a distance to move, which the implementation animates. The null tests let setters run
 * before initWithSizeAndBackgroundSprite has made that object.
 */
#include "ui/EditBox.h"

#include "core/Scheduler.h"
#include "core/ScriptEngine.h"
#include "core/math/AffineTransform.h"
#include "ui/EditBoxImpl.h"
#include "ui/Scale9Sprite.h"

namespace ge::ui {

namespace {
// The box counts as this much lower when tested against the keyboard.
constexpr float kKeyboardMargin = 4.0f;
// In seconds, so updatePosition runs about ten times a second.
constexpr float kPositionInterval = 0.1f;
}  // namespace

EditBox::EditBox() = default;

EditBox::~EditBox() {
    // Dropped first, while the rest of the box is still whole, because the implementation was made
    // with a pointer to this box.
    _editBoxImpl.reset();
    unregisterScriptEditBoxHandler();
}

EditBox* EditBox::create(const Size& size, const std::string& backgroundImage, TextureResType type) {
    Scale9Sprite* background = type == TextureResType::PLIST ? Scale9Sprite::createWithSpriteFrameName(backgroundImage)
                                                             : Scale9Sprite::create(backgroundImage);
    // A background that cannot be made fails the whole creation here, whereas the overload taking
    // a sprite also accepts null and gives a box without a background.
    if (!background) return nullptr;
    return create(size, background);
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* background) {
    return createWith<EditBox>(&EditBox::initWithSizeAndBackgroundSprite, size, background);
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* background) {
    if (!Widget::init()) return false;
    // Made before the size and position are set below, as those setters forward to it only once it
    // exists.
    _editBoxImpl.reset(createEditBoxImpl(this));
    _editBoxImpl->initWithSize(size);
    _editBoxImpl->setInputMode(static_cast<int>(InputMode::ANY));
    // When mayKeep refuses the sprite, the box goes on without a background and init still
    // succeeds.
    _backgroundSprite =
        mayKeep(background, Keeping::AsChild, "EditBox::initWithSizeAndBackgroundSprite") ? background : nullptr;
    setContentSize(size);
    setPosition(Vec2(0, 0));
    if (_backgroundSprite) {
        _backgroundSprite->setPosition(Vec2(size.width / 2, size.height / 2));
        _backgroundSprite->setContentSize(size);
        // Records the size the background already has, so adaptRenderers does nothing until the
        // box is resized.
        _backgroundSize = size;
        addProtectedChild(_backgroundSprite.get());
    }
    setTouchEnabled(true);
    addTouchEventListener([this](Ref* sender, TouchEventType type) { touchDownAction(sender, type); });
    return true;
}

std::string EditBox::getDescription() const { return "EditBox"; }

void EditBox::touchDownAction(Ref*, TouchEventType type) {
    // Only the end of a touch opens the keyboard; the other touch events pass through here without
    // effect.
    if (type == TouchEventType::ENDED && _editBoxImpl) _editBoxImpl->openKeyboard();
}

// ------------------------------------------------------------------ text and fonts

void EditBox::setText(const char* text) {
    if (!text) return;
    _text = text;
    if (_editBoxImpl) _editBoxImpl->setText(text);
}

const char* EditBox::getText() const {
    if (!_editBoxImpl) return "";
    // Asks the implementation and not _text, which holds just the last value given to setText.
    // Null becomes an empty string, so callers can use the result without a test.
    const char* text = _editBoxImpl->getText();
    return text ? text : "";
}

void EditBox::setFont(const char* fontName, int fontSize) {
    // A null name is stored as an empty one, unlike setText and setPlaceHolder, which ignore null
    // and keep the old value.
    _fontName = fontName ? fontName : "";
    _fontSize = fontSize;
    if (_editBoxImpl) _editBoxImpl->setFont(_fontName.c_str(), fontSize);
}

void EditBox::setFontName(const char* fontName) { setFont(fontName, _fontSize); }

// Passes the stored name's own buffer back to setFont; assigning a std::string from its own
// characters leaves it unchanged.
void EditBox::setFontSize(int fontSize) { setFont(_fontName.c_str(), fontSize); }

// A colour without alpha is taken as fully opaque.
void EditBox::setFontColor(const Color3B& color) { setFontColor(Color4B(color.r, color.g, color.b, 255)); }

void EditBox::setFontColor(const Color4B& color) {
    _colText = color;
    if (_editBoxImpl) _editBoxImpl->setFontColor(color);
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize) {
    _placeholderFontName = fontName ? fontName : "";
    _placeholderFontSize = fontSize;
    if (_editBoxImpl) _editBoxImpl->setPlaceholderFont(_placeholderFontName.c_str(), fontSize);
}

void EditBox::setPlaceholderFontName(const char* fontName) { setPlaceholderFont(fontName, _placeholderFontSize); }

void EditBox::setPlaceholderFontSize(int fontSize) { setPlaceholderFont(_placeholderFontName.c_str(), fontSize); }

void EditBox::setPlaceholderFontColor(const Color3B& color) {
    setPlaceholderFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setPlaceholderFontColor(const Color4B& color) {
    _colPlaceHolder = color;
    if (_editBoxImpl) _editBoxImpl->setPlaceholderFontColor(color);
}

void EditBox::setPlaceHolder(const char* text) {
    if (!text) return;
    _placeHolder = text;
    if (_editBoxImpl) _editBoxImpl->setPlaceHolder(text);
}

// ---------------------------------------------------------------- keyboard settings

void EditBox::setInputMode(InputMode mode) {
    _editBoxInputMode = mode;
    if (_editBoxImpl) _editBoxImpl->setInputMode(static_cast<int>(mode));
}

void EditBox::setInputFlag(InputFlag flag) {
    _editBoxInputFlag = flag;
    if (_editBoxImpl) _editBoxImpl->setInputFlag(static_cast<int>(flag));
}

void EditBox::setMaxLength(int maxLength) {
    _maxLength = maxLength;
    if (_editBoxImpl) _editBoxImpl->setMaxLength(maxLength);
}

void EditBox::setReturnType(KeyboardReturnType returnType) {
    // No copy is kept in the box, so a call made before the implementation exists has no effect.
    if (_editBoxImpl) _editBoxImpl->setReturnType(static_cast<int>(returnType));
}

// ------------------------------------------------------------------ script handler

void EditBox::registerScriptEditBoxHandler(int handler) {
    // The box owns one handler at a time, so the old one is removed from the script engine before
    // its id is overwritten.
    unregisterScriptEditBoxHandler();
    _scriptEditBoxHandler = handler;
}

void EditBox::unregisterScriptEditBoxHandler() {
    if (_scriptEditBoxHandler == 0) return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
        engine->removeScriptHandler(_scriptEditBoxHandler);
    }
    // Zero means no handler. It is set even when there is no script engine, so a second call, such
    // as the destructor's, returns at once.
    _scriptEditBoxHandler = 0;
}

// ---------------------------------------------------------------- node and widget

void EditBox::setPosition(const Vec2& position) {
    Widget::setPosition(position);
    if (_editBoxImpl) _editBoxImpl->setPosition(position);
}

void EditBox::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    if (_editBoxImpl) _editBoxImpl->setAnchorPoint(anchorPoint);
}

void EditBox::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    if (_editBoxImpl) _editBoxImpl->setContentSize(size);
}

void EditBox::setVisible(bool visible) {
    Node::setVisible(visible);
    if (_editBoxImpl) _editBoxImpl->setVisible(visible);
}

void EditBox::onEnter() {
    Widget::onEnter();
    if (_editBoxImpl) _editBoxImpl->onEnter();
    schedule(GE_SCHEDULE_SELECTOR(EditBox::updatePosition), kPositionInterval);
}

void EditBox::onExit() {
    Widget::onExit();
    // Keeps the keyboard from staying open for a box that has left the stage.
    if (_editBoxImpl) _editBoxImpl->closeKeyboard();
}

void EditBox::updatePosition(float dt) {
    if (_editBoxImpl) _editBoxImpl->updatePosition(dt);
}

void EditBox::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Widget::draw(renderer, transform, flags);
    // Of the flags, only the transform-dirty bits are handed on.
    if (_editBoxImpl) _editBoxImpl->draw(renderer, transform, flags & FLAGS_TRANSFORM_DIRTY);
}

void EditBox::adaptRenderers() {
    // Compares with the size fitted last, so the sprite is resized and centred again only after a
    // real change.
    if (!_backgroundSprite || _contentSize.equals(_backgroundSize)) return;
    _backgroundSize = _contentSize;
    _backgroundSprite->setContentSize(_contentSize);
    _backgroundSprite->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
}

// ------------------------------------------------------------ keyboard notifications

void EditBox::keyboardWillShow(KeyboardNotificationInfo& info) {
    Rect rect(0, 0, _contentSize.width, _contentSize.height);
    // The box is taken to world coordinates before it is compared with the keyboard's final
    // rectangle.
    rect = RectApplyAffineTransform(rect, getNodeToWorldAffineTransform());
    rect.origin.y -= kKeyboardMargin;
    if (!rect.intersectsRect(info.endRect)) return;
    // The distance from the lowered bottom of the box to the keyboard's top. With the box's bottom
    // at 100 and the keyboard's top at 300, it is 300 - (100 - 4) = 204. A box clear of the
    // keyboard has returned above and nothing moves.
    _adjustHeight = info.endRect.getMaxY() - rect.getMinY();
    if (_editBoxImpl) _editBoxImpl->doAnimationWhenKeyboardMove(info.animationDuration, _adjustHeight);
}

void EditBox::keyboardDidShow(KeyboardNotificationInfo&) {}

void EditBox::keyboardWillHide(KeyboardNotificationInfo& info) {
    // The same distance negated: a move of 204 on showing is followed by one of -204.
    if (_editBoxImpl) _editBoxImpl->doAnimationWhenKeyboardMove(info.animationDuration, -_adjustHeight);
}

void EditBox::keyboardDidHide(KeyboardNotificationInfo&) {}

}  // namespace ge::ui
