/*
 * Shows a sliding on/off picture cut to a mask shape and wraps it in a control that taps and drags
 * can switch. The picture class keeps a single horizontal offset, between the off position and the
 * on position, from which needsLayout places all its parts. The control keeps the logical state,
 * moves the offset directly during a drag and animates it to one end when the touch finishes.
 * setOn is where the state changes after setup, and it raises VALUE_CHANGED.
 */
#include "extension/ControlSwitch.h"

#include "core/Log.h"
#include "core/Touch.h"
#include "renderer/Texture2D.h"
#include "scene/ClippingNode.h"

namespace ge::extension {

// --- the picture ---------------------------------------------------------------

ControlSwitchSprite::ControlSwitchSprite() = default;
ControlSwitchSprite::~ControlSwitchSprite() = default;

ControlSwitchSprite* ControlSwitchSprite::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                                 Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
    return createWith<ControlSwitchSprite>([&](ControlSwitchSprite* sprite) {
        return sprite->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    });
}

bool ControlSwitchSprite::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                             Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
    // The labels may be null, but the mask needs a texture because both the base sprite and the
    // stencil are built from it.
    if (!maskSprite || !onSprite || !offSprite || !thumbSprite || !maskSprite->getTexture()) {
        log("ControlSwitch: a mask, an on, an off and a thumb sprite are needed");
        return false;
    }
    if (!Sprite::initWithTexture(maskSprite->getTexture())) return false;
    _onPosition = 0.0f;
    // The offset at which the thumb rests against the left edge. With an on sprite 100 wide and a
    // thumb 40 wide it is 20 - 100 = -80, and the thumb's centre, at on width plus offset, lands
    // at 20.
    _offPosition = thumbSprite->getContentSize().width / 2 - onSprite->getContentSize().width;
    _sliderXPosition = _onPosition;
    setOnSprite(onSprite);
    setOffSprite(offSprite);
    setThumbSprite(thumbSprite);
    setOnLabel(onLabel);
    setOffLabel(offLabel);

    ClippingNode* clipper = ClippingNode::create();
    // The stencil is a separate sprite over the mask's texture; the sprites and labels added to
    // the clipper show only inside its shape.
    _clipperStencil = Sprite::createWithTexture(maskSprite->getTexture());
    if (!clipper || !_clipperStencil) return false;
    clipper->setAlphaThreshold(0.1f);
    clipper->setStencil(_clipperStencil.get());
    clipper->addChild(onSprite);
    clipper->addChild(offSprite);
    if (onLabel) clipper->addChild(onLabel);
    if (offLabel) clipper->addChild(offLabel);
    // Added after the other pictures and the labels, so the thumb is drawn on top of them.
    clipper->addChild(thumbSprite);
    addChild(clipper);

    // needsLayout returns early without a mask texture, so this has to come before it.
    setMaskTexture(maskSprite->getTexture());
    setContentSize(_maskTexture->getContentSize());
    needsLayout();
    return true;
}

void ControlSwitchSprite::setMaskTexture(Texture2D* texture) { _maskTexture = texture; }

// Called by the ActionTween that setOn starts, once per animation step. The key is ignored, so a
// tween under another name would move the slider too.
void ControlSwitchSprite::updateTweenAction(float value, const std::string&) { setSliderXPosition(value); }

void ControlSwitchSprite::setSliderXPosition(float sliderXPosition) {
    // The off position is the lower limit and the on position, 0, the upper one, so a drag cannot
    // pull the pictures past either end.
    if (sliderXPosition <= _offPosition) {
        sliderXPosition = _offPosition;
    } else if (sliderXPosition >= _onPosition) {
        sliderXPosition = _onPosition;
    }
    _sliderXPosition = sliderXPosition;
    needsLayout();
}

// Off sprite and thumb hang on the on sprite's width plus the offset. With on and off sprites 100
// wide and an offset of -80, the centres lie at -30 for on, 70 for off and 20 for the thumb, which
// stays on the seam between them.
void ControlSwitchSprite::needsLayout() {
    if (!_onSprite || !_offSprite || !_thumbSprite || !_maskTexture) return;
    const Size on = _onSprite->getContentSize();
    const Size off = _offSprite->getContentSize();
    const Size mask = _maskTexture->getContentSize();
    _onSprite->setPosition(Vec2(on.width / 2 + _sliderXPosition, on.height / 2));
    _offSprite->setPosition(Vec2(on.width + off.width / 2 + _sliderXPosition, off.height / 2));
    _thumbSprite->setPosition(Vec2(on.width + _sliderXPosition, mask.height / 2));
    if (_clipperStencil) _clipperStencil->setPosition(Vec2(mask.width / 2, mask.height / 2));
    const float thumbWidth = _thumbSprite->getContentSize().width;
    if (_onLabel) {
        _onLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        // The labels are shifted a sixth of the thumb's width away from the thumb, on to the left
        // and off to the right. They read the sprite positions set above, so they must come after
        // them.
        _onLabel->setPosition(Vec2(_onSprite->getPosition().x - thumbWidth / 6, on.height / 2));
    }
    if (_offLabel) {
        _offLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _offLabel->setPosition(Vec2(_offSprite->getPosition().x + thumbWidth / 6, off.height / 2));
    }
    setFlippedY(true);
}

// --- the switch ------------------------------------------------------------------

ControlSwitch::~ControlSwitch() = default;

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite) {
    return create(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                     Label* onLabel, Label* offLabel) {
    return createWith<ControlSwitch>([&](ControlSwitch* control) {
        return control->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    });
}

std::string ControlSwitch::getDescription() const { return "ControlSwitch"; }

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite) {
    return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel) {
    if (!Control::init()) return false;
    ControlSwitchSprite* sprite =
        ControlSwitchSprite::create(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    if (!sprite) return false;
    // Matches the picture, which starts at its on position, so no setOn call is needed and no
    // event is raised during setup.
    _on = true;
    _switchSprite = sprite;
    // Half the size places the centred picture with its lower left corner on the control's origin,
    // which keeps touch positions and slider offsets in line.
    sprite->setPosition(Vec2(sprite->getContentSize().width / 2, sprite->getContentSize().height / 2));
    addChild(sprite);
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(sprite->getContentSize());
    return true;
}

void ControlSwitch::setOn(bool isOn) { setOn(isOn, false); }

// The state changes and the event is raised at once, even if the picture is still moving or the
// state was the same before.
void ControlSwitch::setOn(bool isOn, bool animated) {
    _on = isOn;
    if (_switchSprite) {
        const float target = _on ? _switchSprite->getOnPosition() : _switchSprite->getOffPosition();
        if (animated) {
            // Starts from the present offset, so a half-dragged thumb glides on from where it is.
            // The time is 0.2 s whatever the distance.
            _switchSprite->runAction(
                ActionTween::create(0.2f, "sliderXPosition", _switchSprite->getSliderXPosition(), target));
        } else {
            _switchSprite->setSliderXPosition(target);
        }
    }
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSwitch::setEnabled(bool enabled) {
    _enabled = enabled;
    if (_switchSprite) _switchSprite->setOpacity(enabled ? 255 : 128);
}

Vec2 ControlSwitch::locationFromTouch(Touch* touch) { return convertToNodeSpace(touch->getLocation()); }

bool ControlSwitch::onTouchBegan(Touch* touch, Event*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !_switchSprite) return false;
    _moved = false;
    const Vec2 location = locationFromTouch(touch);
    // Remembers the distance between finger and offset, so the thumb does not jump when grabbed.
    // Touching at 70 with an offset of 0 stores 70, and moving to 50 then gives an offset of -20.
    _initialTouchXPosition = location.x - _switchSprite->getSliderXPosition();
    if (Sprite* thumb = _switchSprite->getThumbSprite()) thumb->setColor(Color3B(166, 166, 166));
    _switchSprite->needsLayout();
    return true;
}

void ControlSwitch::onTouchMoved(Touch* touch, Event*) {
    if (!_switchSprite) return;
    const Vec2 location = locationFromTouch(touch);
    // One move callback is enough to turn the touch from a tap into a drag, however short the
    // distance.
    _moved = true;
    _switchSprite->setSliderXPosition(location.x - _initialTouchXPosition);
}

void ControlSwitch::finishTouch(Touch* touch) {
    if (!_switchSprite) return;
    const Vec2 location = locationFromTouch(touch);
    if (Sprite* thumb = _switchSprite->getThumbSprite()) thumb->setColor(Color3B::WHITE);
    if (hasMoved()) {
        // After a drag, the half in which the finger ended decides: in a switch 100 wide, 40 means
        // off, and 50 or more means on. A plain tap toggles the state instead.
        setOn(!(location.x < _switchSprite->getContentSize().width / 2), true);
    } else {
        setOn(!_on, true);
    }
}

void ControlSwitch::onTouchEnded(Touch* touch, Event*) { finishTouch(touch); }

// A cancelled touch is settled like a finished one, so the thumb is not left between the two ends.
void ControlSwitch::onTouchCancelled(Touch* touch, Event*) { finishTouch(touch); }

}  // namespace ge::extension
