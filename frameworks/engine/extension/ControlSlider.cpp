/*
 * Maps a horizontal touch position to a value and the value back to the place of the thumb and the
 * width of the progress picture. A touch is clamped to the bar by locationFromTouch, converted by
 * valueForLocation within the allowed bounds, and handed to setValue. setValue clamps to the full
 * range, has needsLayout redraw the parts and then raises VALUE_CHANGED. Two thumbs share one
 * position, and holding the slider swaps which of them is visible.
 */
#include "extension/ControlSlider.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Touch.h"

namespace ge::extension {

ControlSlider::~ControlSlider() = default;

ControlSlider* ControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile) {
    // A null file name leaves a null sprite, which initWithSprites later rejects, so missing names
    // and images that fail to load take the same way out.
    Sprite* background = bgFile ? Sprite::create(bgFile) : nullptr;
    Sprite* progress = progressFile ? Sprite::create(progressFile) : nullptr;
    Sprite* thumb = thumbFile ? Sprite::create(thumbFile) : nullptr;
    return create(background, progress, thumb);
}

ControlSlider* ControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile,
                                     const char* selectedThumbSpriteFile) {
    Sprite* background = bgFile ? Sprite::create(bgFile) : nullptr;
    Sprite* progress = progressFile ? Sprite::create(progressFile) : nullptr;
    Sprite* thumb = thumbFile ? Sprite::create(thumbFile) : nullptr;
    Sprite* selected = selectedThumbSpriteFile ? Sprite::create(selectedThumbSpriteFile) : nullptr;
    return create(background, progress, thumb, selected);
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite) {
    // A lambda picks the overload by its arguments; the bare name of the overloaded
    // initWithSprites would be ambiguous as a member pointer.
    return createWith<ControlSlider>([&](ControlSlider* slider) {
        return slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite);
    });
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                     Sprite* selectedThumbSprite) {
    return createWith<ControlSlider>([&](ControlSlider* slider) {
        return slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite, selectedThumbSprite);
    });
}

std::string ControlSlider::getDescription() const { return "ControlSlider"; }

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite) {
    // Forwards the nulls so that the four-sprite version logs and fails; the lines below need a
    // thumb to read from.
    if (!thumbSprite) return initWithSprites(backgroundSprite, progressSprite, nullptr, nullptr);
    // The held thumb is a second sprite over the same texture area, tinted grey, so the caller
    // needs no extra image.
    Sprite* selected =
        Sprite::createWithTexture(thumbSprite->getTexture(), thumbSprite->getTextureRect(), false);
    if (selected) selected->setColor(Color3B(166, 166, 166));
    return initWithSprites(backgroundSprite, progressSprite, thumbSprite, selected);
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                    Sprite* selectedThumbSprite) {
    if (!backgroundSprite || !progressSprite || !thumbSprite || !selectedThumbSprite) {
        log("ControlSlider: four sprites are needed");
        return false;
    }
    if (!Control::init()) return false;
    ignoreAnchorPointForPosition(false);
    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);
    setSelectedThumbSprite(selectedThumbSprite);

    // The union makes the control tall enough for a thumb higher than the bar. A 200 by 20 bar and
    // a 40 by 40 thumb centred on the same point give 200 by 40.
    const Rect maxRect = ControlUtils::RectUnion(backgroundSprite->getBoundingBox(), thumbSprite->getBoundingBox());
    setContentSize(Size(maxRect.size.width, maxRect.size.height));

    backgroundSprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    backgroundSprite->setPosition(Vec2(getContentSize().width / 2, getContentSize().height / 2));
    addChild(backgroundSprite);
    // Anchored at its left edge so that cropping changes only the right end; with a centred anchor
    // the bar would shrink from both sides.
    progressSprite->setAnchorPoint(Vec2(0.0f, 0.5f));
    progressSprite->setPosition(Vec2(0.0f, getContentSize().height / 2));
    addChild(progressSprite);
    thumbSprite->setPosition(Vec2(0.0f, getContentSize().height / 2));
    addChild(thumbSprite);
    selectedThumbSprite->setPosition(Vec2(0.0f, getContentSize().height / 2));
    selectedThumbSprite->setVisible(false);
    addChild(selectedThumbSprite);

    // The allowed bounds start equal to the full range, so touches are not restricted until a
    // caller narrows them. The sprites must already be set here, because the layout done by
    // setValue returns early while one is missing.
    _minimumValue = 0.0f;
    _maximumValue = 1.0f;
    _minimumAllowedValue = 0.0f;
    _maximumAllowedValue = 1.0f;
    setValue(_minimumValue);
    return true;
}

void ControlSlider::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_thumbSprite) _thumbSprite->setOpacity(enabled ? 255 : 128);
}

void ControlSlider::setValue(float value) {
    // Both comparisons below are false for NaN, so it would be stored and then spread into the
    // sprite positions.
    if (std::isnan(value)) {
        log("ge: ControlSlider::setValue: NaN is no value; refused");
        return;
    }
    if (value < _minimumValue) value = _minimumValue;
    if (value > _maximumValue) value = _maximumValue;
    _value = value;
    // The layout comes before the event, so listeners find the thumb already at the new value.
    needsLayout();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSlider::setMinimumValue(float minimumValue) {
    _minimumValue = minimumValue;
    _minimumAllowedValue = minimumValue;
    if (_minimumValue >= _maximumValue) _maximumValue = _minimumValue + 1.0f;
    // Keeps the current value where it still fits and otherwise clamps it: with 0 to 1 and a value
    // of 0.5, a new minimum of 0.7 lifts the value to 0.7. VALUE_CHANGED is raised in either case.
    setValue(_value);
}

void ControlSlider::setMaximumValue(float maximumValue) {
    _maximumValue = maximumValue;
    _maximumAllowedValue = maximumValue;
    if (_maximumValue <= _minimumValue) _minimumValue = _maximumValue - 1.0f;
    setValue(_value);
}

bool ControlSlider::isTouchInside(Touch* touch) {
    Vec2 location = touch->getLocation();
    // The bounding box is in the parent's coordinates, so the touch has to be converted to the
    // same space before the test.
    if (_parent) location = _parent->convertToNodeSpace(location);
    Rect box = getBoundingBox();
    const float thumbWidth = _thumbSprite ? _thumbSprite->getContentSize().width : 0.0f;
    // The thumb's centre reaches both ends of the bar, so half of it sticks out there. A box from
    // 100 to 300 with a 40 wide thumb accepts touches from 80 to 320.
    box.size.width += thumbWidth;
    box.origin.x -= thumbWidth / 2;
    return box.containsPoint(location);
}

Vec2 ControlSlider::locationFromTouch(Touch* touch) {
    Vec2 location = convertToNodeSpace(touch->getLocation());
    const float width = _backgroundSprite ? _backgroundSprite->getContentSize().width : 0.0f;
    // Touches on the overhanging half of the thumb, or dragged past the bar, count as its nearest
    // end.
    if (location.x < 0) {
        location.x = 0;
    } else if (location.x > width) {
        location.x = width;
    }
    return location;
}

// With a 200 wide bar and a range of 0 to 10, x = 150 gives 7.5; an allowed maximum of 6 cuts that
// to 6. The allowed minimum is applied last, so it wins if the two bounds cross. A bar without
// width yields the range's minimum before the allowed bounds apply.
float ControlSlider::valueForLocation(Vec2 location) {
    const float width = _backgroundSprite ? _backgroundSprite->getContentSize().width : 0.0f;
    const float percent = width > 0.0f ? location.x / width : 0.0f;
    return std::max(std::min(_minimumValue + percent * (_maximumValue - _minimumValue), _maximumAllowedValue),
                    _minimumAllowedValue);
}

// The inverse of valueForLocation: 7.5 in a range of 0 to 10 on a 200 wide bar puts both thumbs at
// x = 150 and crops the progress texture to a width of 150. Origin and height of the texture area
// are kept.
void ControlSlider::needsLayout() {
    if (!_thumbSprite || !_selectedThumbSprite || !_backgroundSprite || !_progressSprite) return;
    const float range = _maximumValue - _minimumValue;
    const float percent = range != 0.0f ? (_value - _minimumValue) / range : 0.0f;
    Vec2 pos = _thumbSprite->getPosition();
    pos.x = percent * _backgroundSprite->getContentSize().width;
    _thumbSprite->setPosition(pos);
    _selectedThumbSprite->setPosition(pos);
    Rect textureRect = _progressSprite->getTextureRect();
    textureRect = Rect(textureRect.origin.x, textureRect.origin.y, pos.x, textureRect.size.height);
    _progressSprite->setTextureRect(textureRect, _progressSprite->isTextureRectRotated(), textureRect.size);
}

bool ControlSlider::onTouchBegan(Touch* touch, Event*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    sliderBegan(locationFromTouch(touch));
    return true;
}

void ControlSlider::onTouchMoved(Touch* touch, Event*) { sliderMoved(locationFromTouch(touch)); }

void ControlSlider::onTouchEnded(Touch*, Event*) { sliderEnded(Vec2::ZERO); }

void ControlSlider::sliderBegan(Vec2 location) {
    setSelected(true);
    if (_thumbSprite) _thumbSprite->setVisible(false);
    if (_selectedThumbSprite) _selectedThumbSprite->setVisible(true);
    // The value jumps to the touched place at once, without waiting for a move.
    setValue(valueForLocation(location));
}

void ControlSlider::sliderMoved(Vec2 location) { setValue(valueForLocation(location)); }

void ControlSlider::sliderEnded(Vec2) {
    // The final value is read back from the thumb's place, as the end of a touch passes no usable
    // location. It is set before the release, so listeners of this last event still see the
    // control as selected.
    if (isSelected() && _thumbSprite) setValue(valueForLocation(_thumbSprite->getPosition()));
    releaseThumb();
}

void ControlSlider::releaseThumb() {
    if (_thumbSprite) _thumbSprite->setVisible(true);
    if (_selectedThumbSprite) _selectedThumbSprite->setVisible(false);
    setSelected(false);
}

}  // namespace ge::extension
