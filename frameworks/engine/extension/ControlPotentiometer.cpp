/*
 * Turns a drag around a centre point into a value and shows that value as a fill percentage and a
 * thumb rotation. onTouchBegan stores where the finger is, each move measures the angle swept
 * since the stored point, and the matching share of the range is added to the value. All changes
 * to the value meet in setValue, which clamps, updates both pictures and raises VALUE_CHANGED. The
 * progress timer's position is the centre for the hit test and for the angles, so without a timer
 * touches are turned away.
 */
#include "extension/ControlPotentiometer.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"

namespace ge::extension {

ControlPotentiometer::~ControlPotentiometer() = default;

ControlPotentiometer* ControlPotentiometer::create(const std::string& backgroundFile, const std::string& progressFile,
                                                   const std::string& thumbFile) {
    Sprite* track = Sprite::create(backgroundFile);
    Sprite* progress = Sprite::create(progressFile);
    Sprite* thumb = Sprite::create(thumbFile);
    // The timer is built only from a loaded sprite, so a failed progress image ends up as a null
    // timer and is caught by the test below.
    ProgressTimer* timer = progress ? ProgressTimer::create(progress) : nullptr;
    if (!track || !timer || !thumb) {
        log("ControlPotentiometer: an image could not be loaded");
        return nullptr;
    }
    return createWith<ControlPotentiometer>(&ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite,
                                            track, timer, thumb);
}

std::string ControlPotentiometer::getDescription() const { return "ControlPotentiometer"; }

bool ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite,
                                                                         ProgressTimer* progressTimer,
                                                                         Sprite* thumbSprite) {
    if (!trackSprite || !progressTimer || !thumbSprite) return false;
    if (!Control::init()) return false;
    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    // The thumb has to sit on the timer's position, since angles are measured around that point.
    // The z orders, not the order of the calls, put the thumb above the timer.
    thumbSprite->setPosition(progressTimer->getPosition());
    addChild(thumbSprite, 2);
    addChild(progressTimer, 1);
    addChild(trackSprite);
    setContentSize(trackSprite->getContentSize());
    // The range is written directly because both range setters would call setValue themselves and
    // raise extra events.
    _minimumValue = 0.0f;
    _maximumValue = 1.0f;
    setValue(_minimumValue);
    return true;
}

void ControlPotentiometer::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_thumbSprite) _thumbSprite->setOpacity(enabled ? 255 : 128);
}

// The share of the range drives both pictures: in a range of 20 to 60, a value of 30 gives 0.25,
// so the timer shows 25 percent and the thumb turns 90 degrees. An empty range counts as 0 rather
// than dividing by zero.
void ControlPotentiometer::setValue(float value) {
    // NaN compares false with both bounds, so it would slip through the clamping below and be
    // stored.
    if (std::isnan(value)) {
        log("ge: ControlPotentiometer::setValue: NaN is no value; refused");
        return;
    }
    if (value < _minimumValue) value = _minimumValue;
    if (value > _maximumValue) value = _maximumValue;
    _value = value;
    const float range = _maximumValue - _minimumValue;
    const float percent = range != 0.0f ? (value - _minimumValue) / range : 0.0f;
    if (_progressTimer) _progressTimer->setPercentage(percent * 100.0f);
    if (_thumbSprite) _thumbSprite->setRotation(percent * 360.0f);
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlPotentiometer::setMinimumValue(float minimumValue) {
    _minimumValue = minimumValue;
    // Pushes the other bound along so the range does not become empty or inverted: with 0 to 1, a
    // new minimum of 3 gives 3 to 4.
    if (_minimumValue >= _maximumValue) _maximumValue = _minimumValue + 1.0f;
    setValue(_maximumValue);
}

void ControlPotentiometer::setMaximumValue(float maximumValue) {
    _maximumValue = maximumValue;
    // Mirror case of the minimum: with 0 to 1, a new maximum of -2 gives -3 to -2.
    if (_maximumValue <= _minimumValue) _minimumValue = _maximumValue - 1.0f;
    setValue(_minimumValue);
}

// The sensitive area is a circle around the timer with half the shorter side as radius. For a 100
// by 80 control that is 40, and a touch at exactly 40 is outside.
bool ControlPotentiometer::isTouchInside(Touch* touch) {
    if (!_progressTimer) return false;
    const Vec2 location = getTouchLocation(touch);
    const float distance = distanceBetweenPointAndPoint(_progressTimer->getPosition(), location);
    return distance < std::min(getContentSize().width / 2, getContentSize().height / 2);
}

bool ControlPotentiometer::onTouchBegan(Touch* touch, Event*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    // The first move measures its angle from this point, so it must be stored before any move
    // arrives.
    _previousLocation = getTouchLocation(touch);
    potentiometerBegan(_previousLocation);
    return true;
}

void ControlPotentiometer::onTouchMoved(Touch* touch, Event*) { potentiometerMoved(getTouchLocation(touch)); }

void ControlPotentiometer::onTouchEnded(Touch*, Event*) { potentiometerEnded(Vec2::ZERO); }

float ControlPotentiometer::distanceBetweenPointAndPoint(Vec2 point1, Vec2 point2) {
    const float dx = point1.x - point2.x;
    const float dy = point1.y - point2.y;
    return std::sqrt(dx * dx + dy * dy);
}

float ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(Vec2 beginLineA,
                                                                                              Vec2 endLineA,
                                                                                              Vec2 beginLineB,
                                                                                              Vec2 endLineB) {
    const float a = endLineA.x - beginLineA.x;
    const float b = endLineA.y - beginLineA.y;
    const float c = endLineB.x - beginLineB.x;
    const float d = endLineB.y - beginLineB.y;
    // Passing x before y measures the angle clockwise from straight up: (0, 1) gives 0 and (1, 0)
    // gives 90 degrees. The result is therefore positive when line A lies clockwise of line B.
    const float atanA = std::atan2(a, b);
    const float atanB = std::atan2(c, d);
    return static_cast<float>((atanA - atanB) * 180.0f / 3.14159265358979323846);
}

void ControlPotentiometer::potentiometerBegan(Vec2) {
    setSelected(true);
    if (_thumbSprite) _thumbSprite->setColor(Color3B(166, 166, 166));
}

void ControlPotentiometer::potentiometerMoved(Vec2 location) {
    if (!_progressTimer) return;
    float angle = angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
        _progressTimer->getPosition(), location, _progressTimer->getPosition(), _previousLocation);
    // The angles jump between 180 and -180 straight below the centre. Going from 170 to -170 gives
    // a raw -340, which becomes the real sweep of 20 degrees.
    if (angle > 180.0f) {
        angle -= 360.0f;
    } else if (angle < -180.0f) {
        angle += 360.0f;
    }
    setValue(_value + angle / 360.0f * (_maximumValue - _minimumValue));
    // Stored even when setValue clamped the value, so turning back from an end takes effect at
    // once instead of first undoing the overshoot.
    _previousLocation = location;
}

void ControlPotentiometer::potentiometerEnded(Vec2) {
    if (_thumbSprite) _thumbSprite->setColor(Color3B::WHITE);
    setSelected(false);
}

}  // namespace ge::extension
