/*
 * Builds a horizontal slider from protected children and keeps them in step with one percentage.
 * Loading a bar or progress image, or a change of size, raises dirty flags; adaptRenderers later
 * refits the bar and then the progress image, and a completed fit ends in setPercent so that the
 * ball and the end of the progress follow the new size. _barLength, set by the bar's fit, serves
 * both directions: setPercent turns a percentage into a distance with it, and dragTo turns a touch
 * into a percentage. A drag goes through dragTo to setPercent and then percentChangedEvent, while
 * a plain setPercent call notifies nobody.
 */
#include "ui/Slider.h"

#include <algorithm>

#include "core/Touch.h"
#include "scene/Sprite.h"
#include "ui/Scale9Sprite.h"

namespace ge::ui {

Slider::Slider() { setTouchEnabled(true); }
Slider::~Slider() = default;

Slider* Slider::create() { return createWith<Slider>([](Slider* s) { return s->init(); }); }

Ref* Slider::createInstance() { return create(); }

std::string Slider::getDescription() const { return "Slider"; }

bool Slider::init() { return Widget::init(); }

void Slider::initRenderer() {
    _barRenderer = Scale9Sprite::create();
    _progressBarRenderer = Scale9Sprite::create();
    if (_barRenderer) {
        _barRenderer->setScale9Enabled(false);
        // The bar and the progress image share order -2 and the ball node gets -1, so the ball is
        // drawn over both. The progress image is added after the bar.
        addProtectedChild(_barRenderer, -2, -1);
        _barRenderer->markAsPartOf(this);
    }
    if (_progressBarRenderer) {
        _progressBarRenderer->setScale9Enabled(false);
        // Anchored at the middle of its left edge, the image keeps its left end in place when
        // setPercent changes its width.
        _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
        addProtectedChild(_progressBarRenderer, -2, -1);
        _progressBarRenderer->markAsPartOf(this);
    }
    _slidBallNormalRenderer = Sprite::create();
    _slidBallPressedRenderer = Sprite::create();
    _slidBallDisabledRenderer = Sprite::create();
    _slidBallRenderer = Node::create();
    if (!_slidBallRenderer) return;
    for (Sprite* ball : {_slidBallNormalRenderer, _slidBallPressedRenderer, _slidBallDisabledRenderer}) {
        if (!ball) continue;
        _slidBallRenderer->addChild(ball);
        ball->markAsPartOf(this);
    }
    if (_slidBallPressedRenderer) _slidBallPressedRenderer->setVisible(false);
    if (_slidBallDisabledRenderer) _slidBallDisabledRenderer->setVisible(false);
    // Colour and opacity set on the ball node reach the three sprites under it through these two
    // switches.
    _slidBallRenderer->setCascadeColorEnabled(true);
    _slidBallRenderer->setCascadeOpacityEnabled(true);
    addProtectedChild(_slidBallRenderer, -1, -1);
    _slidBallRenderer->markAsPartOf(this);
}

namespace {
void loadInto(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType type) {
    if (!renderer) return;
    if (type == Widget::TextureResType::LOCAL) {
        renderer->initWithFile(name);
    } else {
        renderer->initWithSpriteFrameName(name);
    }
}
}  // namespace

// The name and type are kept as well as loaded, because copySpecialProperties loads a clone's
// images from them.
void Slider::loadBarTexture(const std::string& fileName, TextureResType texType) {
    if (fileName.empty()) return;
    _textureFile = fileName;
    _barTexType = texType;
    loadInto(_barRenderer, fileName, texType);
    refreshDisplayedRGBA();
    // Both fits work from _contentSize, which may follow the size of the new bar image, so the
    // progress image is marked along with the bar.
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
    updateSizeFromRenderer(getVirtualRendererSize());
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureResType texType) {
    if (fileName.empty()) return;
    _progressBarTextureFile = fileName;
    _progressBarTexType = texType;
    loadInto(_progressBarRenderer, fileName, texType);
    refreshDisplayedRGBA();
    if (_progressBarRenderer) {
        _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
        // The full image size is taken here, before setPercent crops the sprite. Later crops and
        // scales are computed from this stored size, so one crop does not build on another.
        _progressBarTextureSize = _progressBarRenderer->getContentSize();
    }
    _progressBarRendererDirty = true;
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, TextureResType texType) {
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

// Shared by the three ball loaders, which pass their own sprite and the fields to remember the
// image in. An empty name leaves both the image and the stored name as they were, so
// loadSlidBallTextures can replace one image when the other two names are empty.
void Slider::loadBall(Sprite* sprite, std::string& storedName, TextureResType& storedType, const std::string& name,
                      TextureResType texType) {
    if (name.empty()) return;
    storedName = name;
    storedType = texType;
    if (sprite) {
        if (texType == TextureResType::LOCAL) {
            sprite->setTexture(name);
        } else {
            sprite->setSpriteFrame(name);
        }
    }
    refreshDisplayedRGBA();
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, TextureResType texType) {
    loadBall(_slidBallNormalRenderer, _slidBallNormalTextureFile, _ballNTexType, normal, texType);
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, TextureResType texType) {
    loadBall(_slidBallPressedRenderer, _slidBallPressedTextureFile, _ballPTexType, pressed, texType);
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, TextureResType texType) {
    loadBall(_slidBallDisabledRenderer, _slidBallDisabledTextureFile, _ballDTexType, disabled, texType);
}

void Slider::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    // The new mode has to be stored before ignoreContentAdaptWithSize is called below: that method
    // refuses true while scale-9 is on, so restoring a saved true would be dropped.
    _scale9Enabled = enabled;
    if (_barRenderer) _barRenderer->setScale9Enabled(enabled);
    if (_progressBarRenderer) _progressBarRenderer->setScale9Enabled(enabled);
    if (_scale9Enabled) {
        // ignoreContentAdaptWithSize(false) also writes false to _prevIgnoreSize, so the earlier
        // setting is read first and put back after. With _ignoreSize true, switching scale-9 on
        // saves true, and switching it off hands true back.
        const bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    // Insets set while scale-9 was off were only stored; these calls pass them to the renderers
    // once the mode is on.
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetProgressBarRebderer(_capInsetsProgressBarRenderer);
}

// A request for true is ignored while scale-9 is on, and _prevIgnoreSize then keeps its value too.
void Slider::ignoreContentAdaptWithSize(bool ignore) {
    if (!_scale9Enabled || !ignore) {
        Widget::ignoreContentAdaptWithSize(ignore);
        _prevIgnoreSize = ignore;
    }
}

void Slider::setCapInsets(const Rect& capInsets) {
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRebderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets) {
    _capInsetsBarRenderer = capInsets;
    if (_scale9Enabled && _barRenderer) _barRenderer->setCapInsets(capInsets);
}

void Slider::setCapInsetProgressBarRebderer(const Rect& capInsets) {
    _capInsetsProgressBarRenderer = capInsets;
    if (_scale9Enabled && _progressBarRenderer) _progressBarRenderer->setCapInsets(capInsets);
}

// Moves the ball and the end of the progress image to the clamped percentage, without telling the
// listeners. Before the bar's first fit _barLength is 0, which puts the ball at x 0; the fit calls
// this again with the stored percentage.
void Slider::setPercent(float percent) {
    // NaN is not a position on the bar: it counts as 0.
    _percent = percent > 100.0f ? 100.0f : (percent >= 0.0f ? percent : 0.0f);
    // On a bar 200 long, 25 percent gives a distance of 50.
    const float distance = _percent / 100.0f * _barLength;
    if (_slidBallRenderer) _slidBallRenderer->setPosition(Vec2(distance, _contentSize.height * 0.5f));
    if (!_progressBarRenderer) return;
    if (_scale9Enabled) {
        _progressBarRenderer->setPreferredSize(Size(distance, _progressBarTextureSize.height));
    } else if (Sprite* sprite = _progressBarRenderer->getSprite()) {
        // Without scale-9 the image is cropped, not squeezed: the rectangle keeps its origin and
        // only its width changes. An image 400 wide at 25 percent shows 100 of its width; scaled
        // by 0.5 to a slider 200 wide, that ends at 50, level with the ball's position.
        Rect rect = sprite->getTextureRect();
        rect.size.width = _progressBarTextureSize.width * _percent / 100.0f;
        sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
    }
}

// Tests the point in the normal ball's own space, edges included, so moving or scaling the ball
// moves the touch area with it. The normal sprite is measured even while the pressed or disabled
// one is shown.
bool Slider::hitTest(const Vec2& worldPoint) const {
    if (!_slidBallNormalRenderer) return false;
    const Vec2 point = _slidBallNormalRenderer->convertToNodeSpace(worldPoint);
    const Size size = _slidBallNormalRenderer->getContentSize();
    return point.x >= 0 && point.y >= 0 && point.x <= size.width && point.y <= size.height;
}

// Works in the slider's own space: on a bar 200 long, x 150 gives 75 percent, and x -20 gives -10,
// which setPercent clamps to 0. The event is sent even when the percentage stays the same.
void Slider::dragTo(const Vec2& worldPoint) {
    const Vec2 point = convertToNodeSpace(worldPoint);
    // With no bar yet there is no length to divide by.
    setPercent(_barLength > 0 ? point.x / _barLength * 100.0f : 0.0f);
    percentChangedEvent();
}

bool Slider::onTouchBegan(Touch* touch, Event* event) {
    // A listener called through dragTo may drop the last other reference to the slider; this one
    // keeps it alive until the method returns.
    RefPtr<Slider> guard(this);
    const bool pass = Widget::onTouchBegan(touch, event);
    // _hitted and _touchBeganPosition belong to the base class's handling of the touch, so the
    // base call has to come first.
    if (_hitted) dragTo(_touchBeganPosition);
    return pass;
}

// No hit test is made here, so the drag goes on when the finger leaves the ball or passes an end
// of the bar.
void Slider::onTouchMoved(Touch* touch, Event*) {
    RefPtr<Slider> guard(this);
    _touchMovePosition = touch->getLocation();
    dragTo(_touchMovePosition);
}

void Slider::onTouchEnded(Touch* touch, Event* event) { Widget::onTouchEnded(touch, event); }

void Slider::onTouchCancelled(Touch* touch, Event* event) { Widget::onTouchCancelled(touch, event); }

void Slider::percentChangedEvent() {
    RefPtr<Slider> guard(this);
    // Copies: a callback may replace the callbacks while it runs.
    if (ccSliderCallback callback = _eventCallback) callback(this, EventType::ON_PERCENTAGE_CHANGED);
    // This callback is copied after the first one has run, so a replacement made by the first
    // already takes effect here.
    if (ccWidgetEventCallback editor = _ccEventCallback) editor(this, static_cast<int>(EventType::ON_PERCENTAGE_CHANGED));
}

Node* Slider::getVirtualRenderer() { return _barRenderer; }

Size Slider::getVirtualRendererSize() const { return _barRenderer ? _barRenderer->getContentSize() : Size::ZERO; }

void Slider::onSizeChanged() {
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::adaptRenderers() {
    // The bar goes first because its fit sets _barLength, which the setPercent call at the end of
    // the progress fit reads.
    if (_barRendererAdaptDirty) {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
    if (_progressBarRendererDirty) {
        progressBarRendererScaleChangedWithSize();
        _progressBarRendererDirty = false;
    }
}

// Sets _barLength to the widget's width, sizes and centres the bar, then applies the percentage
// again for the new length.
void Slider::barRendererScaleChangedWithSize() {
    if (!_barRenderer) return;
    if (_unifySize) {
        _barLength = _contentSize.width;
        _barRenderer->setPreferredSize(_contentSize);
    } else if (_ignoreSize) {
        _barRenderer->setScale(1.0f);
        _barLength = _contentSize.width;
    } else {
        _barLength = _contentSize.width;
        if (_scale9Enabled) {
            _barRenderer->setPreferredSize(_contentSize);
        } else {
            const Size size = _barRenderer->getContentSize();
            // An image without size would mean dividing by zero. It keeps scale 1, and the steps
            // after the branches are skipped.
            if (size.width <= 0 || size.height <= 0) {
                _barRenderer->setScale(1.0f);
                return;
            }
            // A 100 by 20 image in a 300 by 10 widget gets scales 3 and 0.5.
            _barRenderer->setScaleX(_contentSize.width / size.width);
            _barRenderer->setScaleY(_contentSize.height / size.height);
        }
    }
    _barRenderer->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
    setPercent(_percent);
}

void Slider::progressBarRendererScaleChangedWithSize() {
    if (!_progressBarRenderer) return;
    // Divides by the stored full image size and not by the sprite's present size, which setPercent
    // may have cropped. Gives false, with scale 1, when there is no size to divide by.
    auto scaleToSize = [this]() {
        if (_progressBarTextureSize.width <= 0 || _progressBarTextureSize.height <= 0) {
            _progressBarRenderer->setScale(1.0f);
            return false;
        }
        _progressBarRenderer->setScaleX(_contentSize.width / _progressBarTextureSize.width);
        _progressBarRenderer->setScaleY(_contentSize.height / _progressBarTextureSize.height);
        return true;
    };
    if (_unifySize) {
        _progressBarRenderer->setPreferredSize(_contentSize);
    } else if (_ignoreSize) {
        // An empty progress image keeps scale 1 (it draws nothing either way).
        if (!_scale9Enabled) scaleToSize();
    } else if (_scale9Enabled) {
        _progressBarRenderer->setPreferredSize(_contentSize);
        // In this mode setPercent takes the height from _progressBarTextureSize, so the stretched
        // size replaces the image's own.
        _progressBarTextureSize = _progressBarRenderer->getContentSize();
    } else if (!scaleToSize()) {
        return;
    }
    _progressBarRenderer->setPosition(Vec2(0.0f, _contentSize.height * 0.5f));
    // The branches above size the image for 100 percent; this cuts it back to the current
    // percentage.
    setPercent(_percent);
}

// The three press-state methods show one ball sprite and hide the other two. They share a parent
// node, so the position set by setPercent holds for whichever is visible.
void Slider::onPressStateChangedToNormal() {
    if (_slidBallNormalRenderer) _slidBallNormalRenderer->setVisible(true);
    if (_slidBallPressedRenderer) _slidBallPressedRenderer->setVisible(false);
    if (_slidBallDisabledRenderer) _slidBallDisabledRenderer->setVisible(false);
}

void Slider::onPressStateChangedToPressed() {
    if (_slidBallNormalRenderer) _slidBallNormalRenderer->setVisible(false);
    if (_slidBallPressedRenderer) _slidBallPressedRenderer->setVisible(true);
    if (_slidBallDisabledRenderer) _slidBallDisabledRenderer->setVisible(false);
}

void Slider::onPressStateChangedToDisabled() {
    if (_slidBallNormalRenderer) _slidBallNormalRenderer->setVisible(false);
    if (_slidBallPressedRenderer) _slidBallPressedRenderer->setVisible(false);
    if (_slidBallDisabledRenderer) _slidBallDisabledRenderer->setVisible(true);
}

Widget* Slider::createCloneInstance() { return create(); }

void Slider::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Slider*>(widget);
    if (!model) return;
    // Copied before the mode is set: when both sliders have the same mode, setScale9Enabled
    // returns at once and this value stands.
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    loadBarTexture(model->_textureFile, model->_barTexType);
    loadProgressBarTexture(model->_progressBarTextureFile, model->_progressBarTexType);
    loadSlidBallTextureNormal(model->_slidBallNormalTextureFile, model->_ballNTexType);
    loadSlidBallTexturePressed(model->_slidBallPressedTextureFile, model->_ballPTexType);
    loadSlidBallTextureDisabled(model->_slidBallDisabledTextureFile, model->_ballDTexType);
    // getPercent drops the fraction, so 42.7 arrives as 42. The callbacks are copied afterwards,
    // and setPercent does not call them.
    setPercent(static_cast<float>(model->getPercent()));
    _eventCallback = model->_eventCallback;
    _ccEventCallback = model->_ccEventCallback;
}

}  // namespace ge::ui
