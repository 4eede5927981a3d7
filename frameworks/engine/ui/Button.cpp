/*
 * Draws a button from three stacked images and a title, showing the image that fits the press
 * state. Loading an image records its natural size and marks it dirty; adaptRenderers later fits
 * dirty images to the content size and stores the resulting scales. The press state methods use
 * those stored scales as the base for zooming, so fitting has to come before a zoom can look
 * right. Nine-slice mode, _ignoreSize and _unifySize together decide whether the size comes from
 * the image, the title, both or the caller.
 */
#include "ui/Button.h"

#include <algorithm>

#include "actions/ActionInterval.h"
#include "core/FileUtils.h"
#include "text/Label.h"
#include "ui/Scale9Sprite.h"

namespace ge::ui {

namespace {

constexpr float kZoomActionTime = 0.05f;
constexpr int kNormalRendererZ = -2;
// Higher than the images' order, so the title draws over whichever image is visible.
constexpr int kTitleRendererZ = -1;

// The target scale is absolute, so repeated calls do not add up.
void zoomTo(Node* node, float x, float y) {
    if (!node) return;
    if (Action* zoom = ScaleTo::create(kZoomActionTime, x, y)) node->runAction(zoom);
}

}  // namespace

Button::Button() { setTouchEnabled(true); }

Button::~Button() = default;

Button* Button::create() { return createWith<Button>([](Button* b) { return b->init(); }); }

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType) {
    return createWith<Button>(
        [&](Button* b) { return b->init(normalImage, selectedImage, disableImage, texType); });
}

Ref* Button::createInstance() { return create(); }

std::string Button::getDescription() const { return "Button"; }

bool Button::init() { return Widget::init(); }

bool Button::init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                  TextureResType texType) {
    if (!Widget::init()) return false;
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

void Button::initRenderer() {
    _buttonNormalRenderer = Scale9Sprite::create();
    _buttonClickedRenderer = Scale9Sprite::create();
    _buttonDisabledRenderer = Scale9Sprite::create();
    _titleRenderer = Label::create();
    for (Scale9Sprite* renderer : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer}) {
        if (!renderer) continue;
        renderer->setScale9Enabled(false);
        addProtectedChild(renderer, kNormalRendererZ, -1);
        renderer->markAsPartOf(this);
    }
    if (_titleRenderer) {
        // Centred, because onSizeChanged places the title at the middle of the content.
        _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
        addProtectedChild(_titleRenderer, kTitleRendererZ, -1);
        _titleRenderer->markAsPartOf(this);
    }
}

// ---------------------------------------------------------------- images

void Button::loadInto(Scale9Sprite* renderer, const std::string& file, TextureResType type) {
    if (!renderer) return;
    switch (type) {
    case TextureResType::LOCAL:
        renderer->initWithFile(file);
        break;
    case TextureResType::PLIST:
        renderer->initWithSpriteFrameName(file);
        break;
    }
}

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType) {
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType) {
    // An empty name is ignored, so it cannot be used to clear an image. The same name with another
    // texture type still reloads.
    if (normal.empty() || (_normalFileName == normal && _normalTexType == texType)) return;
    _normalFileName = normal;
    _normalTexType = texType;
    loadInto(_buttonNormalRenderer, normal, texType);
    // Kept as the natural size: the fitting scale and the limit on cap insets are both worked out
    // from it.
    _normalTextureSize = _buttonNormalRenderer ? _buttonNormalRenderer->getContentSize() : Size::ZERO;
    refreshDisplayedRGBA();
    // Without _unifySize the image's own size is put forward. With it, the larger of title and
    // image is used, except in nine-slice mode, where the size stays as set.
    if (!_unifySize) {
        updateSizeFromRenderer(_normalTextureSize);
    } else if (!_scale9Enabled) {
        updateSizeFromRenderer(getNormalSize());
    }
    _normalTextureLoaded = true;
    _normalTextureAdaptDirty = true;
}

// Unlike the normal image, this one leaves the button's size alone. Once it is loaded, a press
// swaps images instead of tinting or enlarging the normal one.
void Button::loadTexturePressed(const std::string& selected, TextureResType texType) {
    if (selected.empty() || (_clickedFileName == selected && _pressedTexType == texType)) return;
    _clickedFileName = selected;
    _pressedTexType = texType;
    loadInto(_buttonClickedRenderer, selected, texType);
    _pressedTextureSize = _buttonClickedRenderer ? _buttonClickedRenderer->getContentSize() : Size::ZERO;
    refreshDisplayedRGBA();
    _pressedTextureLoaded = true;
    _pressedTextureAdaptDirty = true;
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType) {
    if (disabled.empty() || (_disabledFileName == disabled && _disabledTexType == texType)) return;
    _disabledFileName = disabled;
    _disabledTexType = texType;
    loadInto(_buttonDisabledRenderer, disabled, texType);
    _disabledTextureSize = _buttonDisabledRenderer ? _buttonDisabledRenderer->getContentSize() : Size::ZERO;
    refreshDisplayedRGBA();
    _disabledTextureLoaded = true;
    _disabledTextureAdaptDirty = true;
}

// ---------------------------------------------------------------- cap insets and nine-slice mode

Rect Button::clampCapInsets(const Rect& capInsets, const Size& textureSize) {
    // Each axis is judged on its own, and an inset larger than the texture is dropped on that
    // axis. For a 40 x 20 texture, insets at (5, 5) of 50 x 10 become (0, 5) of 0 x 10. An inset
    // equal to the texture is kept.
    Rect rect = capInsets;
    if (textureSize.width < rect.size.width) {
        rect.origin.x = 0;
        rect.size.width = 0;
    }
    if (textureSize.height < rect.size.height) {
        rect.origin.y = 0;
        rect.size.height = 0;
    }
    return rect;
}

void Button::setCapInsets(const Rect& capInsets) {
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets) {
    // The insets are remembered in either mode but reach the image only in nine-slice mode;
    // setScale9Enabled applies them on switching. They are clamped to the image loaded now, so
    // insets set before any image has a size are reduced to zero.
    _capInsetsNormal = clampCapInsets(capInsets, _normalTextureSize);
    if (_scale9Enabled && _buttonNormalRenderer) _buttonNormalRenderer->setCapInsets(_capInsetsNormal);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets) {
    _capInsetsPressed = clampCapInsets(capInsets, _pressedTextureSize);
    if (_scale9Enabled && _buttonClickedRenderer) _buttonClickedRenderer->setCapInsets(_capInsetsPressed);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets) {
    _capInsetsDisabled = clampCapInsets(capInsets, _disabledTextureSize);
    if (_scale9Enabled && _buttonDisabledRenderer) _buttonDisabledRenderer->setCapInsets(_capInsetsDisabled);
}

void Button::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _brightStyle = BrightStyle::NONE;
    _scale9Enabled = enabled;
    for (Scale9Sprite* renderer : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer}) {
        if (renderer) renderer->setScale9Enabled(enabled);
    }
    if (_scale9Enabled) {
        // The call below stores false in _prevIgnoreSize, so the earlier setting is saved first
        // and put back after it. A button that ignored its size thus returns to ignoring it when
        // nine-slice mode is switched off.
        const bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    // Passes the stored insets through the setters again, now that _scale9Enabled has its new
    // value and they can reach the images.
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);
    // Cleared so that setBright starts from no style instead of the earlier press style.
    _brightStyle = BrightStyle::NONE;
    setBright(_bright);
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void Button::ignoreContentAdaptWithSize(bool ignore) {
    // With a unified size the flag is not stored; the call only works the size out again.
    if (_unifySize) {
        updateContentSize();
        return;
    }
    // A request to ignore the size is dropped in nine-slice mode, where the image is stretched to
    // a size given from outside.
    if (!_scale9Enabled || !ignore) {
        Widget::ignoreContentAdaptWithSize(ignore);
        _prevIgnoreSize = ignore;
    }
}

// ---------------------------------------------------------------- sizes

Size Button::getNormalSize() const {
    // Width and height are chosen separately: a 120 x 20 title on an 80 x 40 image gives 120 x 40.
    const Size title = _titleRenderer ? _titleRenderer->getContentSize() : Size::ZERO;
    const Size image = _buttonNormalRenderer ? _buttonNormalRenderer->getContentSize() : Size::ZERO;
    return Size(std::max(title.width, image.width), std::max(title.height, image.height));
}

Size Button::getVirtualRendererSize() const {
    if (_unifySize) return getNormalSize();
    // A button with only a title takes the size of its text.
    if (!_normalTextureLoaded && _titleRenderer && !_titleRenderer->getString().empty()) {
        return _titleRenderer->getContentSize();
    }
    return _normalTextureSize;
}

Node* Button::getVirtualRenderer() {
    // Being disabled outranks the press style. A bright button with style NONE has no current
    // image and returns null.
    if (!_bright) return _buttonDisabledRenderer;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        return _buttonNormalRenderer;
    case BrightStyle::HIGHLIGHT:
        return _buttonClickedRenderer;
    default:
        return nullptr;
    }
}

void Button::updateContentSize() {
    if (_unifySize) {
        // Goes straight to ProtectedNode, past the override of setContentSize in between, so
        // onSizeChanged has to be called by hand. In nine-slice mode the custom size wins over the
        // measured one.
        ProtectedNode::setContentSize(_scale9Enabled ? _customSize : getNormalSize());
        onSizeChanged();
        return;
    }
    if (_ignoreSize) setContentSize(getVirtualRendererSize());
}

void Button::onSizeChanged() {
    Widget::onSizeChanged();
    if (_titleRenderer) _titleRenderer->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
    // A new size makes the stored scales out of date, so all three images are fitted again in
    // adaptRenderers.
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void Button::adaptRenderers() {
    // The flags put the work off until here, so several changes in a row cost one fitting for each
    // image.
    if (_normalTextureAdaptDirty) {
        normalTextureScaleChangedWithSize();
        _normalTextureAdaptDirty = false;
    }
    if (_pressedTextureAdaptDirty) {
        pressedTextureScaleChangedWithSize();
        _pressedTextureAdaptDirty = false;
    }
    if (_disabledTextureAdaptDirty) {
        disabledTextureScaleChangedWithSize();
        _disabledTextureAdaptDirty = false;
    }
}

// Fits one image to the content and reports the scale through the pointers, as the base for the
// press zoom. A 100 x 25 image in a 200 x 100 button is stored as 2 and 4. When the button follows
// its image's size, the scale is simply 1.
void Button::fitImage(Scale9Sprite* renderer, const Size& textureSize, float* scaleX, float* scaleY) {
    if (!renderer) return;
    // The disabled image keeps no scale: it never zooms.
    float unusedX = 1.0f;
    float unusedY = 1.0f;
    float& storedX = scaleX ? *scaleX : unusedX;
    float& storedY = scaleY ? *scaleY : unusedY;
    if (!_ignoreSize || _unifySize) {
        if (_scale9Enabled) {
            if (!scaleX) renderer->setScale(1.0f);
            // Nine-slice stretching happens through the preferred size, so the scale must be 1 or
            // the image would be enlarged twice.
            renderer->setPreferredSize(_contentSize);
            renderer->setScale(1.0f);
            storedX = storedY = 1.0f;
        } else {
            // Avoids dividing by zero for an image without a size; the stored scales and the
            // position stay as they were.
            if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
                renderer->setScale(1.0f);
                return;
            }
            storedX = _contentSize.width / textureSize.width;
            storedY = _contentSize.height / textureSize.height;
            renderer->setScaleX(storedX);
            renderer->setScaleY(storedY);
        }
    } else if (!_scale9Enabled) {
        renderer->setScale(1.0f);
        storedX = storedY = 1.0f;
    }
    renderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

void Button::normalTextureScaleChangedWithSize() {
    fitImage(_buttonNormalRenderer, _normalTextureSize, &_normalTextureScaleXInSize, &_normalTextureScaleYInSize);
}

void Button::pressedTextureScaleChangedWithSize() {
    fitImage(_buttonClickedRenderer, _pressedTextureSize, &_pressedTextureScaleXInSize, &_pressedTextureScaleYInSize);
}

void Button::disabledTextureScaleChangedWithSize() {
    fitImage(_buttonDisabledRenderer, _disabledTextureSize, nullptr, nullptr);
}

// ---------------------------------------------------------------- press states

void Button::onPressStateChangedToNormal() {
    if (!_buttonNormalRenderer) return;
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisabledRenderer->setVisible(false);
    // With a pressed image, release needs an animation only if the press zoomed. Without one, the
    // tint or the enlarged scale set by the press on the normal image is undone directly.
    if (_pressedTextureLoaded) {
        if (_pressedActionEnabled) {
            _buttonNormalRenderer->stopAllActions();
            _buttonClickedRenderer->stopAllActions();
            zoomTo(_buttonNormalRenderer, _normalTextureScaleXInSize, _normalTextureScaleYInSize);
            // This image is hidden by now, so its scale is reset at once, while the visible normal
            // image zooms back.
            _buttonClickedRenderer->setScaleX(_pressedTextureScaleXInSize);
            _buttonClickedRenderer->setScaleY(_pressedTextureScaleYInSize);
            _titleRenderer->stopAllActions();
            // With a unified size the title keeps its own scale of 1; otherwise it follows the
            // scale of the image.
            if (_unifySize) {
                zoomTo(_titleRenderer, 1.0f, 1.0f);
            } else {
                zoomTo(_titleRenderer, _normalTextureScaleXInSize, _normalTextureScaleYInSize);
            }
        }
    } else if (_scale9Enabled) {
        _buttonNormalRenderer->setColor(Color3B::WHITE);
    } else {
        _buttonNormalRenderer->stopAllActions();
        _buttonNormalRenderer->setScaleX(_normalTextureScaleXInSize);
        _buttonNormalRenderer->setScaleY(_normalTextureScaleYInSize);
        _titleRenderer->stopAllActions();
        if (_unifySize) {
            _titleRenderer->setScaleX(1.0f);
            _titleRenderer->setScaleY(1.0f);
        } else {
            _titleRenderer->setScaleX(_normalTextureScaleXInSize);
            _titleRenderer->setScaleY(_normalTextureScaleYInSize);
        }
    }
}

void Button::onPressStateChangedToPressed() {
    if (!_buttonNormalRenderer) return;
    if (_pressedTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        if (_pressedActionEnabled) {
            _buttonNormalRenderer->stopAllActions();
            _buttonClickedRenderer->stopAllActions();
            // The zoom is added to the fitted scale, not multiplied: a fitted scale of 2 with
            // _zoomScale 0.1 gives 2.1.
            const float x = _pressedTextureScaleXInSize + _zoomScale;
            const float y = _pressedTextureScaleYInSize + _zoomScale;
            zoomTo(_buttonClickedRenderer, x, y);
            // The hidden normal image takes the enlarged scale at once, so on release it appears
            // at the pressed size and shrinks from there without a jump.
            _buttonNormalRenderer->setScaleX(x);
            _buttonNormalRenderer->setScaleY(y);
            _titleRenderer->stopAllActions();
            if (_unifySize) {
                zoomTo(_titleRenderer, 1.0f + _zoomScale, 1.0f + _zoomScale);
            } else {
                zoomTo(_titleRenderer, x, y);
            }
        }
    } else {
        _buttonNormalRenderer->setVisible(true);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        // With no pressed image the normal one has to show the press itself: gray in nine-slice
        // mode, which release turns back to white, or enlarged otherwise.
        if (_scale9Enabled) {
            _buttonNormalRenderer->setColor(Color3B::GRAY);
        } else {
            _buttonNormalRenderer->stopAllActions();
            const float x = _normalTextureScaleXInSize + _zoomScale;
            const float y = _normalTextureScaleYInSize + _zoomScale;
            _buttonNormalRenderer->setScaleX(x);
            _buttonNormalRenderer->setScaleY(y);
            _titleRenderer->stopAllActions();
            if (_unifySize) {
                _titleRenderer->setScaleX(1.0f + _zoomScale);
                _titleRenderer->setScaleY(1.0f + _zoomScale);
            } else {
                _titleRenderer->setScaleX(x);
                _titleRenderer->setScaleY(y);
            }
        }
    }
}

void Button::onPressStateChangedToDisabled() {
    if (!_buttonNormalRenderer) return;
    _buttonNormalRenderer->setVisible(false);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisabledRenderer->setVisible(true);
    // Puts back the fitted scales, so a zoom from an earlier press is not carried into the next
    // state.
    _buttonNormalRenderer->setScaleX(_normalTextureScaleXInSize);
    _buttonNormalRenderer->setScaleY(_normalTextureScaleYInSize);
    _buttonClickedRenderer->setScaleX(_pressedTextureScaleXInSize);
    _buttonClickedRenderer->setScaleY(_pressedTextureScaleYInSize);
}

// ---------------------------------------------------------------- title

void Button::setTitleText(const std::string& text) {
    // Unchanged text returns early and saves a new size calculation.
    if (!_titleRenderer || text == _titleRenderer->getString()) return;
    _titleRenderer->setString(text);
    updateContentSize();
}

std::string Button::getTitleText() const { return _titleRenderer ? _titleRenderer->getString() : std::string(); }

void Button::setTitleColor(const Color3B& color) {
    if (_titleRenderer) _titleRenderer->setColor(color);
}

Color3B Button::getTitleColor() const { return _titleRenderer ? _titleRenderer->getColor() : Color3B::WHITE; }

void Button::setTitleFontSize(float size) {
    if (!_titleRenderer) return;
    // A TTF size is part of the font configuration, so the current one is read, changed and set
    // back whole. System fonts take the size directly.
    if (_type == FontType::TTF) {
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontSize = size;
        _titleRenderer->setTTFConfig(config);
    } else {
        _titleRenderer->setSystemFontSize(size);
    }
    updateContentSize();
    // Remembered as a whole number, because setTitleFontName applies it again when the font
    // changes.
    _fontSize = static_cast<int>(size);
}

void Button::setTitleFontName(const std::string& fontName) {
    if (!_titleRenderer) return;
    FileUtils* files = FileUtils::getInstance();
    // The name is taken as a TTF font when a file of that name exists, and as a system font name
    // otherwise, which includes an empty name. _type records the choice for setTitleFontSize.
    if (!fontName.empty() && files && files->isFileExist(fontName)) {
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontFilePath = fontName;
        config.fontSize = static_cast<float>(_fontSize);
        _titleRenderer->setTTFConfig(config);
        _type = FontType::TTF;
    } else {
        _titleRenderer->setSystemFontName(fontName);
        if (_type == FontType::TTF) _titleRenderer->requestSystemFontRefresh();
        _titleRenderer->setSystemFontSize(static_cast<float>(_fontSize));
        _type = FontType::SYSTEM;
    }
    _fontName = fontName;
    updateContentSize();
}

// ---------------------------------------------------------------- clone

Widget* Button::createCloneInstance() { return create(); }

void Button::copySpecialProperties(Widget* widget) {
    auto* button = dynamic_cast<Button*>(widget);
    // A widget of another type leaves this button unchanged.
    if (!button) return;
    _prevIgnoreSize = button->_prevIgnoreSize;
    setScale9Enabled(button->_scale9Enabled);
    loadTextureNormal(button->_normalFileName, button->_normalTexType);
    loadTexturePressed(button->_clickedFileName, button->_pressedTexType);
    loadTextureDisabled(button->_disabledFileName, button->_disabledTexType);
    // Must follow the image loads, since the insets are clamped to the loaded sizes, and the mode
    // switch above, since they reach the images only in nine-slice mode.
    setCapInsetsNormalRenderer(button->_capInsetsNormal);
    setCapInsetsPressedRenderer(button->_capInsetsPressed);
    setCapInsetsDisabledRenderer(button->_capInsetsDisabled);
    // The name goes before the size: it settles whether the font is TTF or system, which
    // setTitleFontSize depends on, and it applies this button's old size, which the next call
    // replaces.
    setTitleFontName(button->getTitleFontName());
    setTitleFontSize(button->getTitleFontSize());
    setTitleText(button->getTitleText());
    setTitleColor(button->getTitleColor());
    if (Label* title = button->getTitleRenderer(); title && _titleRenderer) {
        // What is read from the source is whether it has a shadow or an outline; the colour,
        // offset and width are the fixed values given here.
        if (title->isShadowEnabled()) _titleRenderer->enableShadow(Color4B::BLACK, Size(1, -1), 0);
        if (title->getOutlineSize() > 0) _titleRenderer->enableOutline(Color4B::BLACK, 1);
    }
    setPressedActionEnabled(button->_pressedActionEnabled);
    setZoomScale(button->_zoomScale);
}

}  // namespace ge::ui
