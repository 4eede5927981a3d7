#pragma once
// A two-button stepper: minus and plus sprites with "-" and "+" labels that
// step a value down or up; holding a button repeats the step after 0.45 s,
// every 0.15 s after 1.8 s more. The value is clamped to its range or wraps.
#include <string>

#include "core/RefPtr.h"
#include "extension/Control.h"
#include "scene/Sprite.h"
#include "text/Label.h"

namespace ge::extension {

class ControlStepper : public Control {
public:
    enum class Part { MINUS = 0, PLUS = 1, NONE = 2 };
    static constexpr const char* kFontName = "CourierNewPSMT";
    static constexpr float kFontSize = 40.0f;
    static constexpr float kAutorepeatDelta = 0.15f;
    static constexpr float kAutorepeatDelay = 0.45f;
    static constexpr int kAutorepeatIncreaseTime = 12;

    // Null when a sprite is missing.
    static ControlStepper* create(Sprite* minusSprite, Sprite* plusSprite);

    bool initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite);
    std::string getDescription() const override;

    virtual void setWraps(bool wraps);
    virtual void setMinimumValue(double minimumValue);
    virtual void setMaximumValue(double maximumValue);
    virtual void setValue(double value);
    virtual double getValue() const { return _value; }
    virtual void setStepValue(double stepValue) { _stepValue = stepValue; }
    // Clamps or wraps, updates the label colours, raises VALUE_CHANGED when asked.
    virtual void setValueWithSendingEvent(double value, bool send);
    virtual bool isContinuous() const { return _continuous; }
    double getMinimumValue() const { return _minimumValue; }
    double getMaximumValue() const { return _maximumValue; }
    double getStepValue() const { return _stepValue; }
    bool getWraps() const { return _wraps; }
    Part getTouchedPart() const { return _touchedPart; }

    void updateLayoutUsingTouchLocation(Vec2 location);
    void startAutorepeat();
    void stopAutorepeat();
    void update(float dt) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // Stops repeating and un-presses the buttons, without a step.
    void onTouchCancelled(Touch* touch, Event* event) override;

    virtual Sprite* getMinusSprite() { return _minusSprite.get(); }
    virtual void setMinusSprite(Sprite* sprite) {
        if (mayKeep(sprite, Keeping::Beside, "ControlStepper::setMinusSprite")) _minusSprite = sprite;
    }
    virtual Sprite* getPlusSprite() { return _plusSprite.get(); }
    virtual void setPlusSprite(Sprite* sprite) {
        if (mayKeep(sprite, Keeping::Beside, "ControlStepper::setPlusSprite")) _plusSprite = sprite;
    }
    virtual Label* getMinusLabel() { return _minusLabel.get(); }
    virtual void setMinusLabel(Label* label) {
        if (mayKeep(label, Keeping::Beside, "ControlStepper::setMinusLabel")) _minusLabel = label;
    }
    virtual Label* getPlusLabel() { return _plusLabel.get(); }
    virtual void setPlusLabel(Label* label) {
        if (mayKeep(label, Keeping::Beside, "ControlStepper::setPlusLabel")) _plusLabel = label;
    }

    ControlStepper() = default;
    ~ControlStepper() override;

protected:
    void whiten();

    double _value = 0.0;
    bool _continuous = false;
    bool _autorepeat = false;
    bool _wraps = false;
    double _minimumValue = 0.0;
    double _maximumValue = 0.0;
    double _stepValue = 0.0;
    bool _touchInsideFlag = false;
    Part _touchedPart = Part::NONE;
    int _autorepeatCount = 0;
    RefPtr<Sprite> _minusSprite;
    RefPtr<Sprite> _plusSprite;
    RefPtr<Label> _minusLabel;
    RefPtr<Label> _plusLabel;
};

}  // namespace ge::extension
