/*
 * Turns touches on a ring and a square into one HSV colour and back into marker positions. A touch
 * runs through checkSliderPosition() and updateSliderPosition() of an inner picker, which stores
 * its value and raises VALUE_CHANGED; the outer picker's handler copies that value into _hsv,
 * recolours itself and raises its own event. In the other direction setColor() converts to HSV and
 * moves both markers silently, which keeps the two paths from feeding each other. The inner
 * pickers must exist and be hooked up before either path works, and init() does that.
 */
#include "extension/ControlColourPicker.h"

#include <algorithm>
#include <cmath>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrameCache.h"

namespace ge::extension {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Channels run from 0 to 1 and are truncated, not rounded: 0.5 gives 127. The clamp comes before
// the cast because converting an out-of-range double to uint8_t is undefined.
Color3B toColor(const ControlUtils::RGBA& rgb) {
    auto byte = [](double c) { return static_cast<uint8_t>(std::clamp(c * 255.0, 0.0, 255.0)); };
    return Color3B(byte(rgb.r), byte(rgb.g), byte(rgb.b));
}

}  // namespace

// --- hue ring -------------------------------------------------------------

ControlHuePicker* ControlHuePicker::create(Node* target, Vec2 pos) {
    return createWith<ControlHuePicker>(&ControlHuePicker::initWithTargetAndPos, target, pos);
}

ControlHuePicker::~ControlHuePicker() { removeAllChildrenWithCleanup(true); }

std::string ControlHuePicker::getDescription() const { return "ControlHuePicker"; }

bool ControlHuePicker::initWithTargetAndPos(Node* target, Vec2 pos) {
    if (!Control::init()) return false;
    // Anchored at its lower left corner, so pos plus half the box gives the ring's centre in the
    // later calculations. The marker is anchored at its middle instead, so its position is the
    // point it marks.
    setBackground(ControlUtils::addSpriteToTargetWithPosAndAnchor("huePickerBackground.png", target, pos,
                                                                  Vec2(0.0f, 0.0f)));
    setSlider(ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos, Vec2(0.5f, 0.5f)));
    // The setters can refuse a sprite, so the fields are tested rather than the results of the
    // calls.
    if (!_background || !_slider) {
        log("ControlHuePicker: the colour picker's sprite frames are missing");
        return false;
    }
    // A provisional place on the left edge; the first setHue(0) moves the marker 15 units inwards,
    // onto its circle.
    _slider->setPosition(Vec2(pos.x, pos.y + _background->getBoundingBox().size.height * 0.5f));
    _startPos = pos;
    _hue = 0.0f;
    _huePercentage = 0.0f;
    return true;
}

// Takes degrees. The hue is written again from the fraction in setHuePercentage(), which keeps
// both fields in step.
void ControlHuePicker::setHue(float hueValue) {
    _hue = hueValue;
    setHuePercentage(_hue / 360.0f);
}

// Despite the name this is a fraction, with 1 for the full circle. 0.25 gives hue 90 and an angle
// of -90 degrees, straight below the centre. Nothing wraps: 1.25 puts the marker in the same place
// but stores hue 450.
void ControlHuePicker::setHuePercentage(float hueValueInPercent) {
    _huePercentage = hueValueInPercent;
    _hue = _huePercentage * 360.0f;
    if (!_background || !_slider) return;
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    const float limit = box.size.width * 0.5f - 15.0f;
    // Hue 0 lies on the left, hence the 180 degree shift; updateSliderPosition() adds the same 180
    // back, and the two must change together.
    const float angle = (_huePercentage * 360.0f - 180.0f) * 0.017453292f;
    _slider->setPosition(Vec2(centre.x + limit * std::cos(angle), centre.y + limit * std::sin(angle)));
}

void ControlHuePicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_slider) _slider->setOpacity(enabled ? 255 : 128);
}

void ControlHuePicker::updateSliderPosition(Vec2 location) {
    if (!_background) return;
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    // atan2 yields -180 to 180, so the sum lies in 0 to 360. A touch straight right of the centre
    // gives 0 + 180, hue 180. Distance plays no part, so the marker snaps to its circle.
    const double angle = std::atan2(location.y - centre.y, location.x - centre.x) * 180.0 / kPi + 180.0;
    setHue(static_cast<float>(angle));
    // Raised after setHue(), so a listener calling getHue() reads the new value.
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

// Accepts points strictly between 59 and 80 units from (-10, 0): (60, 0) is 70 away and is taken,
// (80, 0) is 90 away and is not. The result becomes the answer of onTouchBegan().
bool ControlHuePicker::checkSliderPosition(Vec2 location) {
    const double dx = static_cast<double>(location.x) + 10.0;
    const double dy = location.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (distance > 59.0 && distance < 80.0) {
        updateSliderPosition(location);
        return true;
    }
    return false;
}

bool ControlHuePicker::onTouchBegan(Touch* touch, Event*) {
    if (!isEnabled() || !isVisible()) return false;
    return checkSliderPosition(getTouchLocation(touch));
}

// The result is dropped: a drag that leaves the band freezes the marker until it comes back.
void ControlHuePicker::onTouchMoved(Touch* touch, Event*) { checkSliderPosition(getTouchLocation(touch)); }

// --- saturation and brightness square ---------------------------------------

ControlSaturationBrightnessPicker* ControlSaturationBrightnessPicker::create(Node* target, Vec2 pos) {
    return createWith<ControlSaturationBrightnessPicker>(&ControlSaturationBrightnessPicker::initWithTargetAndPos,
                                                         target, pos);
}

ControlSaturationBrightnessPicker::~ControlSaturationBrightnessPicker() {
    removeAllChildrenWithCleanup(true);
    _background = _overlay = _shadow = _slider = nullptr;
}

std::string ControlSaturationBrightnessPicker::getDescription() const { return "ControlSaturationBrightnessPicker"; }

bool ControlSaturationBrightnessPicker::initWithTargetAndPos(Node* target, Vec2 pos) {
    if (!Control::init()) return false;
    _background = ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerBackground.png", target, pos,
                                                                   Vec2(0.0f, 0.0f));
    _overlay = ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerOverlay.png", target, pos,
                                                                Vec2(0.0f, 0.0f));
    _shadow = ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerShadow.png", target, pos,
                                                               Vec2(0.0f, 0.0f));
    _slider = ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos, Vec2(0.5f, 0.5f));
    if (!_background || !_overlay || !_shadow || !_slider) {
        log("ControlSaturationBrightnessPicker: the colour picker's sprite frames are missing");
        return false;
    }
    _startPos = pos;
    _boxPos = 35;
    // Half the unscaled width, cut to a whole number: 201 gives 100. A result of 0 makes
    // updateSliderPosition() return before it divides by it.
    _boxSize = static_cast<int>(_background->getContentSize().width * 0.5f);
    return true;
}

// Only the hue is used; full saturation and brightness give the pure tint, so hue 0 colours the
// background red whatever the current shade.
void ControlSaturationBrightnessPicker::updateWithHSV(ControlUtils::HSV hsv) {
    if (!_background) return;
    ControlUtils::HSV hue;
    hue.h = hsv.h;
    hue.s = 1;
    hue.v = 1;
    _background->setColor(toColor(ControlUtils::RGBfromHSV(hue)));
}

// The inverse of the mapping in updateSliderPosition(): saturation grows to the left, brightness
// upwards. With a start of (0, 0) and a box of 100, s 0.25 and v 0.5 give (110, 85).
void ControlSaturationBrightnessPicker::updateDraggerWithHSV(ControlUtils::HSV hsv) {
    const double x = _startPos.x + _boxPos + _boxSize * (1.0 - hsv.s);
    const double y = _startPos.y + _boxPos + _boxSize * hsv.v;
    updateSliderPosition(Vec2(static_cast<float>(x), static_cast<float>(y)));
}

void ControlSaturationBrightnessPicker::updateSliderPosition(Vec2 p) {
    if (!_background || !_slider || _boxSize <= 0) return;
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    const float limit = box.size.width * 0.5f;
    const Vec2 d = p - centre;
    // The marker may roam the whole disc, so a point beyond it is pulled back along its own angle
    // to the rim.
    if (d.length() > limit) {
        const float a = std::atan2(d.y, d.x);
        p = Vec2(centre.x + limit * std::cos(a), centre.y + limit * std::sin(a));
    }
    _slider->setPosition(p);
    const float minX = _startPos.x + _boxPos;
    const float minY = _startPos.y + _boxPos;
    // Clamped after the marker is placed, so it can sit outside the box while the values stay at
    // the box's edge. The right bound is one unit short: with a box of 100, saturation bottoms out
    // at 0.01.
    p.x = std::clamp(p.x, minX, minX + _boxSize - 1);
    p.y = std::clamp(p.y, minY, minY + _boxSize);
    _saturation = 1.0f - std::fabs((minX - p.x) / static_cast<float>(_boxSize));
    _brightness = std::fabs((minY - p.y) / static_cast<float>(_boxSize));
}

bool ControlSaturationBrightnessPicker::checkSliderPosition(Vec2 location) {
    if (!_background) return false;
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    if (location.distance(centre) <= _background->getBoundingBox().size.width * 0.5f) {
        updateSliderPosition(location);
        // Raised here and not in updateSliderPosition(), because updateDraggerWithHSV() shares
        // that method and must stay silent.
        sendActionsForControlEvents(EventType::VALUE_CHANGED);
        return true;
    }
    return false;
}

void ControlSaturationBrightnessPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_slider) _slider->setOpacity(enabled ? 255 : 128);
}

bool ControlSaturationBrightnessPicker::onTouchBegan(Touch* touch, Event*) {
    if (!isEnabled() || !isVisible()) return false;
    return checkSliderPosition(getTouchLocation(touch));
}

// Points outside the disc are ignored, so the marker holds its last place until the drag returns.
void ControlSaturationBrightnessPicker::onTouchMoved(Touch* touch, Event*) {
    checkSliderPosition(getTouchLocation(touch));
}

// --- the colour picker -------------------------------------------------------

ControlColourPicker* ControlColourPicker::create() {
    return createWith<ControlColourPicker>(&ControlColourPicker::init);
}

ControlColourPicker::~ControlColourPicker() {
    // The inner pickers may outlive this one (a script may hold them).
    if (_huePicker) _huePicker->removeTargetWithActionForControlEvents(this, nullptr, EventType::VALUE_CHANGED);
    if (_colourPicker) _colourPicker->removeTargetWithActionForControlEvents(this, nullptr, EventType::VALUE_CHANGED);
}

std::string ControlColourPicker::getDescription() const { return "ControlColourPicker"; }

bool ControlColourPicker::init() {
    if (!Control::init()) return false;
    // The frames have to be in the cache before the sprites below are requested by frame name.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSpriteSheetPlist);
    SpriteBatchNode* spriteSheet = SpriteBatchNode::create(kSpriteSheetImage, 29);
    if (!spriteSheet) {
        log("ControlColourPicker: the sprite sheet '%s' is missing", kSpriteSheetImage);
        return false;
    }
    addChild(spriteSheet);
    _hsv = ControlUtils::HSV{0, 0, 0};
    setBackground(ControlUtils::addSpriteToTargetWithPosAndAnchor("menuColourPanelBackground.png", spriteSheet,
                                                                  Vec2::ZERO, Vec2(0.5f, 0.5f)));
    if (!_background) return false;
    const Size half = _background->getContentSize() * 0.5f;
    // The panel is centred on the origin, so this is its lower left corner: a 200 by 180 panel
    // gives (-100, -90), the ring starts at (-92, -82) and the square at (-72, -62).
    const Vec2 corner(_background->getPosition().x - half.width, _background->getPosition().y - half.height);
    _huePicker = ControlHuePicker::create(spriteSheet, Vec2(corner.x + 8, corner.y + 8));
    _colourPicker = ControlSaturationBrightnessPicker::create(spriteSheet, Vec2(corner.x + 28, corner.y + 28));
    if (!_huePicker || !_colourPicker) return false;
    _huePicker->addTargetWithActionForControlEvents(
        this, static_cast<Handler>(&ControlColourPicker::hueSliderValueChanged), EventType::VALUE_CHANGED);
    _colourPicker->addTargetWithActionForControlEvents(
        this, static_cast<Handler>(&ControlColourPicker::colourSliderValueChanged), EventType::VALUE_CHANGED);
    // Brings both markers in line with the starting HSV of all zeros; no event is raised, although
    // the handlers are already attached.
    updateHueAndControlPicker();
    addChild(_huePicker.get());
    addChild(_colourPicker.get());
    setContentSize(_background->getContentSize());
    return true;
}

void ControlColourPicker::setColor(const Color3B& colorValue) {
    // Keeps the exact colour passed in, rather than one rounded on its way through HSV.
    Node::setColor(colorValue);
    ControlUtils::RGBA rgba;
    rgba.r = colorValue.r / 255.0f;
    rgba.g = colorValue.g / 255.0f;
    rgba.b = colorValue.b / 255.0f;
    rgba.a = 1.0f;
    _hsv = ControlUtils::HSVfromRGB(rgba);
    updateHueAndControlPicker();
}

void ControlColourPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_huePicker) _huePicker->setEnabled(enabled);
    if (_colourPicker) _colourPicker->setEnabled(enabled);
}

// _hsv is the master copy. The square may clamp its own saturation, as for white, but that does
// not flow back here until the user touches it.
void ControlColourPicker::updateHueAndControlPicker() {
    if (!_huePicker || !_colourPicker) return;
    _huePicker->setHue(static_cast<float>(_hsv.h));
    _colourPicker->updateWithHSV(_hsv);
    _colourPicker->updateDraggerWithHSV(_hsv);
}

// Calls the Node version on purpose: this class's setColor() would derive _hsv again from rounded
// bytes, and a grey would lose its hue.
void ControlColourPicker::setColorFromHSV() { Node::setColor(toColor(ControlUtils::RGBfromHSV(_hsv))); }

void ControlColourPicker::hueSliderValueChanged(Ref* sender, EventType) {
    auto* picker = dynamic_cast<ControlHuePicker*>(sender);
    if (!picker) return;
    _hsv.h = picker->getHue();
    setColorFromHSV();
    // A listener may drop the last reference to this picker, and members are still used after the
    // event.
    RefPtr<ControlColourPicker> keep(this);
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
    // A listener may have called setColor(), so the ring is set again from _hsv; setHue() raises
    // nothing, so this cannot loop.
    if (_huePicker) _huePicker->setHue(static_cast<float>(_hsv.h));
    if (_colourPicker) _colourPicker->updateWithHSV(_hsv);
}

void ControlColourPicker::colourSliderValueChanged(Ref* sender, EventType) {
    auto* picker = dynamic_cast<ControlSaturationBrightnessPicker*>(sender);
    if (!picker) return;
    _hsv.s = picker->getSaturation();
    _hsv.v = picker->getBrightness();
    setColorFromHSV();
    // The hue is unchanged, so the square needs no new tint, and with no member used after this
    // call no extra reference is held.
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

}  // namespace ge::extension
