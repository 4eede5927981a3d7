/*
 * Draws a percentage of an image along a length. barRendererScaleChangedWithSize() decides that
 * length, _totalLength, from the texture or the content size, and updateProgressBar() turns it and
 * _percent into a visible width. Loading an image rescales at once, while a size change only sets
 * a dirty flag that adaptRenderers() handles. A percentage set before there is a length is stored
 * and drawn once a length is known.
 */
#include "ui/LoadingBar.h"

#include "scene/Sprite.h"
#include "ui/Scale9Sprite.h"

namespace ge::ui {

LoadingBar::LoadingBar() = default;
LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create() { return createWith<LoadingBar>([](LoadingBar* bar) { return bar->init(); }); }

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage) {
    return createWith<LoadingBar>([&](LoadingBar* bar) {
        if (!bar->init()) return false;
        // An empty name loads nothing, and the bar is still created.
        bar->loadTexture(textureName, TextureResType::LOCAL);
        bar->setPercent(percentage);
        return true;
    });
}

Ref* LoadingBar::createInstance() { return create(); }

std::string LoadingBar::getDescription() const { return "LoadingBar"; }

void LoadingBar::initRenderer() {
    _barRenderer = Scale9Sprite::create();
    if (!_barRenderer) return;
    _barRenderer->setScale9Enabled(false);
    addProtectedChild(_barRenderer, -1, -1);
    _barRenderer->markAsPartOf(this);
    _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
}

void LoadingBar::applyDirectionLook() {
    if (!_barRenderer) return;
    const bool right = _direction == Direction::RIGHT;
    _barRenderer->setAnchorPoint(right ? Vec2(1.0f, 0.5f) : Vec2(0.0f, 0.5f));
    // In nine-slice mode the sprite's flip is left alone, and only the anchor changes.
    if (!_scale9Enabled) {
        if (Sprite* sprite = _barRenderer->getSprite()) sprite->setFlippedX(right);
    }
}

void LoadingBar::positionRenderer() {
    if (!_barRenderer) return;
    // The anchor sits at the fixed end, so a bar growing from the right is placed at the full
    // length.
    const float x = _direction == Direction::RIGHT ? _totalLength : 0.0f;
    _barRenderer->setPosition(Vec2(x, _contentSize.height * 0.5f));
}

void LoadingBar::setDirection(Direction direction) {
    if (_direction == direction) return;
    _direction = direction;
    if (direction != Direction::LEFT && direction != Direction::RIGHT) return;
    applyDirectionLook();
    positionRenderer();
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType texType) {
    if (texture.empty() || !_barRenderer) return;
    _renderBarTexType = texType;
    _textureFile = texture;
    if (texType == TextureResType::LOCAL) {
        _barRenderer->initWithFile(texture);
    } else {
        _barRenderer->initWithSpriteFrameName(texture);
    }
    // Read straight after loading, because the scaling and cutting below are computed from this
    // size.
    _barRendererTextureSize = _barRenderer->getContentSize();
    if (_direction == Direction::LEFT || _direction == Direction::RIGHT) applyDirectionLook();
    _barRenderer->setCapInsets(_capInsets);
    refreshDisplayedRGBA();
    barRendererScaleChangedWithSize();
    updateSizeFromRenderer(_barRendererTextureSize);
    // updateSizeFromRenderer() may change the content size after the rescale above, so another one
    // is requested.
    _barRendererAdaptDirty = true;
}

void LoadingBar::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    if (_barRenderer) _barRenderer->setScale9Enabled(enabled);
    if (_scale9Enabled) {
        // The call below overwrites _prevIgnoreSize with false, so the earlier value is saved and
        // put back. A bar that ignored its size before nine-slice mode does so again when the mode
        // is turned off.
        const bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    setCapInsets(_capInsets);
    updateProgressBar();
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore) {
    // Nine-slice mode stretches to the content size, so a request to ignore that size is dropped
    // while the mode is on.
    if (!_scale9Enabled || !ignore) {
        Widget::ignoreContentAdaptWithSize(ignore);
        _prevIgnoreSize = ignore;
    }
}

void LoadingBar::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    if (_scale9Enabled && _barRenderer) _barRenderer->setCapInsets(capInsets);
}

void LoadingBar::setPercent(float percent) {
    // NaN counts as 0.
    const float clamped = percent > 100.0f ? 100.0f : (percent >= 0.0f ? percent : 0.0f);
    if (clamped == _percent) return;
    _percent = clamped;
    if (_totalLength <= 0) return;
    updateProgressBar();
}

void LoadingBar::updateProgressBar() {
    if (!_barRenderer || _totalLength <= 0) return;
    if (_scale9Enabled) {
        // At 50 percent of a length of 200 the image is stretched to 100.
        _barRenderer->setPreferredSize(Size(_percent / 100.0f * _totalLength, _contentSize.height));
    } else if (Sprite* sprite = _barRenderer->getSprite()) {
        Rect rect = sprite->getTextureRect();
        // Cuts in texture units and leaves the scale alone. A texture 80 wide at 25 percent shows
        // 20; on a bar 200 wide the scale of 2.5 makes that 50.
        rect.size.width = _barRendererTextureSize.width * (_percent / 100.0f);
        sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
    }
}

Node* LoadingBar::getVirtualRenderer() { return _barRenderer; }

void LoadingBar::onSizeChanged() {
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers() {
    if (!_barRendererAdaptDirty) return;
    barRendererScaleChangedWithSize();
    _barRendererAdaptDirty = false;
}

void LoadingBar::barRendererScaleChangedWithSize() {
    if (!_barRenderer) return;
    if (_unifySize) {
        _totalLength = _contentSize.width;
        updateProgressBar();
    } else if (_ignoreSize) {
        if (!_scale9Enabled) {
            _totalLength = _barRendererTextureSize.width;
            _barRenderer->setScale(1.0f);
        }
    } else {
        _totalLength = _contentSize.width;
        if (_scale9Enabled) {
            _barRenderer->setPreferredSize(Size(_percent / 100.0f * _totalLength, _contentSize.height));
        } else {
            const Size size = _barRendererTextureSize;
            // Without a texture size there is nothing to divide by, so the scale stays 1.
            if (size.width <= 0 || size.height <= 0) {
                _barRenderer->setScale(1.0f);
                return;
            }
            _barRenderer->setScaleX(_contentSize.width / size.width);
            _barRenderer->setScaleY(_contentSize.height / size.height);
        }
    }
    positionRenderer();
    // A percent set before the bar had a length, or a newly loaded image,
    // is drawn now.
    updateProgressBar();
}

Widget* LoadingBar::createCloneInstance() { return create(); }

void LoadingBar::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<LoadingBar*>(widget);
    if (!model) return;
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    // Loaded before the percentage is set, so that the bar has its length by then. A model without
    // a texture passes an empty name, which is ignored.
    loadTexture(model->_textureFile, model->_renderBarTexType);
    setCapInsets(model->_capInsets);
    setPercent(model->_percent);
    setDirection(model->_direction);
}

}  // namespace ge::ui
