/*
 * Steps a value down or up through two buttons placed side by side, on release of a touch and
 * repeatedly while it is held. The touch handlers record which button is under the finger and
 * start or stop a scheduled update, which steps in that direction. All value changes pass through
 * setValueWithSendingEvent, which clamps or wraps, recolours the labels and raises the event if
 * asked. A touch that slides off the buttons stops the repeat, and sliding back on starts it
 * afresh.
 */
#include "extension/ControlStepper.h"

#include "core/Log.h"
#include "core/Scheduler.h"

namespace ge::extension {

namespace {

// The first two colours are for the labels, the third tints the button sprite under the finger.
const Color3B kEnabledLabel(55, 55, 55);
const Color3B kDisabledLabel(147, 147, 147);
const Color3B kPressed(166, 166, 166);

}  // namespace

// Takes the repeat timer off the scheduler, so it cannot call into a destroyed stepper.
ControlStepper::~ControlStepper() { unscheduleAllCallbacks(); }

ControlStepper* ControlStepper::create(Sprite* minusSprite, Sprite* plusSprite) {
    return createWith<ControlStepper>(&ControlStepper::initWithMinusSpriteAndPlusSprite, minusSprite, plusSprite);
}

std::string ControlStepper::getDescription() const { return "ControlStepper"; }

bool ControlStepper::initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite) {
    if (!minusSprite || !plusSprite) {
        log("ControlStepper: two sprites are needed");
        return false;
    }
    if (!Control::init()) return false;
    _autorepeat = true;
    _continuous = true;
    _wraps = false;
    _minimumValue = 0;
    _maximumValue = 100;
    _value = 0;
    _stepValue = 1;
    ignoreAnchorPointForPosition(false);

    const Size minus = minusSprite->getContentSize();
    const Size plus = plusSprite->getContentSize();
    setMinusSprite(minusSprite);
    minusSprite->setPosition(Vec2(minus.width / 2, minus.height / 2));
    addChild(minusSprite);
    setMinusLabel(Label::createWithSystemFont("-", kFontName, kFontSize));
    if (_minusLabel) {
        // The value starts at the minimum, so the minus label begins in the disabled colour. These
        // starting colours are set by hand because setup does not go through setValue.
        _minusLabel->setColor(kDisabledLabel);
        _minusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _minusLabel->setPosition(Vec2(minus.width / 2, minus.height / 2));
        // The label is a child of the button, so its position is relative to the button and not to
        // the stepper.
        minusSprite->addChild(_minusLabel.get());
    }

    setPlusSprite(plusSprite);
    // The plus button starts where the minus button ends: widths of 60 and 80 put its centre at 60
    // + 40 = 100 and make the control 140 wide.
    plusSprite->setPosition(Vec2(minus.width + plus.width / 2, minus.height / 2));
    addChild(plusSprite);
    setPlusLabel(Label::createWithSystemFont("+", kFontName, kFontSize));
    if (_plusLabel) {
        _plusLabel->setColor(kEnabledLabel);
        _plusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _plusLabel->setPosition(Vec2(plus.width / 2, plus.height / 2));
        plusSprite->addChild(_plusLabel.get());
    }

    const Rect maxRect = ControlUtils::RectUnion(minusSprite->getBoundingBox(), plusSprite->getBoundingBox());
    setContentSize(Size(minus.width + plus.width, maxRect.size.height));
    return true;
}

void ControlStepper::setWraps(bool wraps) {
    _wraps = wraps;
    // While wrapping, neither end is final, so both labels look enabled. setValueWithSendingEvent
    // leaves the colours alone in that mode, so they have to be set here; once wrapping is off,
    // the setValue below restores them.
    if (_wraps) {
        if (_minusLabel) _minusLabel->setColor(kEnabledLabel);
        if (_plusLabel) _plusLabel->setColor(kEnabledLabel);
    }
    setValue(_value);
}

void ControlStepper::setMinimumValue(double minimumValue) {
    _minimumValue = minimumValue;
    // Runs the current value through the new bound. With wrapping on, a value of 10 in 0 to 100
    // jumps to 100 when the minimum becomes 20; without it, the value becomes 20.
    setValue(_value);
}

void ControlStepper::setMaximumValue(double maximumValue) {
    _maximumValue = maximumValue;
    setValue(_value);
}

void ControlStepper::setValue(double value) { setValueWithSendingEvent(value, true); }

void ControlStepper::setValueWithSendingEvent(double value, bool send) {
    if (value < _minimumValue) {
        // Wrapping lands on the opposite bound and drops the remainder: from 90 with a step of 30
        // in 0 to 100, the result is 0, not 20.
        value = _wraps ? _maximumValue : _minimumValue;
    } else if (value > _maximumValue) {
        value = _wraps ? _minimumValue : _maximumValue;
    }
    _value = value;
    if (!_wraps) {
        // Exact comparison works here because clamping assigns the bound itself.
        if (_minusLabel) _minusLabel->setColor(value == _minimumValue ? kDisabledLabel : kEnabledLabel);
        if (_plusLabel) _plusLabel->setColor(value == _maximumValue ? kDisabledLabel : kEnabledLabel);
    }
    if (send) sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlStepper::whiten() {
    if (_minusSprite) _minusSprite->setColor(Color3B::WHITE);
    if (_plusSprite) _plusSprite->setColor(Color3B::WHITE);
}

// Records and tints the button under the finger without changing the value. A direction with no
// room left gives Part::NONE, and update then does nothing.
void ControlStepper::updateLayoutUsingTouchLocation(Vec2 location) {
    const float minusWidth = _minusSprite ? _minusSprite->getContentSize().width : 0.0f;
    if (location.x < minusWidth && _value > _minimumValue) {
        _touchedPart = Part::MINUS;
        if (_minusSprite) _minusSprite->setColor(kPressed);
        if (_plusSprite) _plusSprite->setColor(Color3B::WHITE);
    } else if (location.x >= minusWidth && _value < _maximumValue) {
        _touchedPart = Part::PLUS;
        if (_minusSprite) _minusSprite->setColor(Color3B::WHITE);
        if (_plusSprite) _plusSprite->setColor(kPressed);
    } else {
        _touchedPart = Part::NONE;
        whiten();
    }
}

void ControlStepper::startAutorepeat() {
    // The first tick raises this to 0, which is divisible by 3, so the first repeat steps as soon
    // as the delay is over.
    _autorepeatCount = -1;
    schedule(static_cast<SEL_SCHEDULE>(&ControlStepper::update), kAutorepeatDelta, REPEAT_FOREVER, kAutorepeatDelay);
}

void ControlStepper::stopAutorepeat() { unschedule(static_cast<SEL_SCHEDULE>(&ControlStepper::update)); }

void ControlStepper::update(float) {
    _autorepeatCount++;
    // Early on only every third tick steps, at counts 0, 3, 6 and 9, which is 0.45 s apart. From
    // count 12 on, each tick of 0.15 s steps.
    if (_autorepeatCount < kAutorepeatIncreaseTime && _autorepeatCount % 3 != 0) return;
    if (_touchedPart == Part::MINUS) {
        setValueWithSendingEvent(_value - _stepValue, _continuous);
    } else if (_touchedPart == Part::PLUS) {
        setValueWithSendingEvent(_value + _stepValue, _continuous);
    }
}

bool ControlStepper::onTouchBegan(Touch* touch, Event*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    // Nothing steps yet: a short tap gets its single step in onTouchEnded.
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    _touchInsideFlag = true;
    if (_autorepeat) startAutorepeat();
    return true;
}

void ControlStepper::onTouchMoved(Touch* touch, Event*) {
    if (isTouchInside(touch)) {
        updateLayoutUsingTouchLocation(getTouchLocation(touch));
        // Restarts the repeat only on coming back in; doing so on each move would reset the
        // counter and the delay all the time.
        if (!_touchInsideFlag) {
            _touchInsideFlag = true;
            if (_autorepeat) startAutorepeat();
        }
    } else {
        _touchInsideFlag = false;
        _touchedPart = Part::NONE;
        whiten();
        if (_autorepeat) stopAutorepeat();
    }
}

void ControlStepper::onTouchEnded(Touch* touch, Event*) {
    whiten();
    if (_autorepeat) stopAutorepeat();
    if (isTouchInside(touch)) {
        const Vec2 location = getTouchLocation(touch);
        const float minusWidth = _minusSprite ? _minusSprite->getContentSize().width : 0.0f;
        // The release adds one step of its own, also after repeats, and always sends the event.
        // The side is taken from the release point, not from the recorded part.
        setValue(_value + (location.x < minusWidth ? -_stepValue : _stepValue));
    }
}

void ControlStepper::onTouchCancelled(Touch*, Event*) {
    whiten();
    _touchInsideFlag = false;
    _touchedPart = Part::NONE;
    stopAutorepeat();
}

}  // namespace ge::extension
