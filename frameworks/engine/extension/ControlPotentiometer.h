#pragma once
// A rotary knob: a track, a radial progress timer filled in proportion to
// the value and a thumb turned with it. Dragging around the centre turns the
// value by the swept angle (a full turn = the whole range).
#include <string>

#include "core/RefPtr.h"
#include "extension/Control.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"

namespace ge::extension {

class ControlPotentiometer : public Control {
public:
    // Null when an image cannot be loaded.
    static ControlPotentiometer* create(const std::string& backgroundFile, const std::string& progressFile,
                                        const std::string& thumbFile);

    bool initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite, ProgressTimer* progressTimer,
                                                       Sprite* thumbSprite);
    std::string getDescription() const override;

    // Clamped to the range; raises VALUE_CHANGED every time.
    void setValue(float value);
    float getValue() const { return _value; }
    // Both move the value to the opposite bound.
    void setMinimumValue(float minimumValue);
    float getMinimumValue() const { return _minimumValue; }
    void setMaximumValue(float maximumValue);
    float getMaximumValue() const { return _maximumValue; }

    void setEnabled(bool enabled) override;
    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;

    float distanceBetweenPointAndPoint(Vec2 point1, Vec2 point2);
    float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(Vec2 beginLineA, Vec2 endLineA,
                                                                               Vec2 beginLineB, Vec2 endLineB);
    void potentiometerBegan(Vec2 location);
    void potentiometerMoved(Vec2 location);
    void potentiometerEnded(Vec2 location);

    virtual Sprite* getThumbSprite() { return _thumbSprite.get(); }
    virtual void setThumbSprite(Sprite* sprite) {
        if (mayKeep(sprite, Keeping::Beside, "ControlPotentiometer::setThumbSprite")) _thumbSprite = sprite;
    }
    virtual ProgressTimer* getProgressTimer() { return _progressTimer.get(); }
    virtual void setProgressTimer(ProgressTimer* timer) {
        if (mayKeep(timer, Keeping::Beside, "ControlPotentiometer::setProgressTimer")) _progressTimer = timer;
    }
    virtual Vec2 getPreviousLocation() const { return _previousLocation; }
    virtual void setPreviousLocation(Vec2 location) { _previousLocation = location; }

    ControlPotentiometer() = default;
    ~ControlPotentiometer() override;

protected:
    float _value = 0.0f;
    float _minimumValue = 0.0f;
    float _maximumValue = 0.0f;
    RefPtr<Sprite> _thumbSprite;
    RefPtr<ProgressTimer> _progressTimer;
    Vec2 _previousLocation;
};

}  // namespace ge::extension
