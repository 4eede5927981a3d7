#pragma once
// The colour picker: a hue ring (ControlHuePicker) and a saturation and
// brightness square (ControlSaturationBrightnessPicker) built from one
// sprite sheet, the colour kept as HSV and shown as the picker's own colour.
// The two inner pickers place their sprites in a target node (the sheet's
// batch node) and take the touches; the colour picker raises VALUE_CHANGED
// when either changes.
#include <string>

#include "core/RefPtr.h"
#include "extension/Control.h"
#include "scene/Sprite.h"

namespace ge::extension {

class ControlHuePicker : public Control {
public:
    // Null when the sheet's frames are missing.
    static ControlHuePicker* create(Node* target, Vec2 pos);

    virtual bool initWithTargetAndPos(Node* target, Vec2 pos);
    std::string getDescription() const override;

    virtual float getHue() const { return _hue; }
    // Moves the marker; raises nothing.
    virtual void setHue(float hueValue);
    virtual float getHuePercentage() const { return _huePercentage; }
    virtual void setHuePercentage(float hueValueInPercent);
    virtual Sprite* getBackground() { return _background.get(); }
    virtual void setBackground(Sprite* sprite) {
        if (mayKeep(sprite, Keeping::Beside, "ControlHuePicker::setBackground")) _background = sprite;
    }
    virtual Sprite* getSlider() { return _slider.get(); }
    virtual void setSlider(Sprite* sprite) {
        if (mayKeep(sprite, Keeping::Beside, "ControlHuePicker::setSlider")) _slider = sprite;
    }
    virtual Vec2 getStartPos() const { return _startPos; }

    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

    ControlHuePicker() = default;
    ~ControlHuePicker() override;

protected:
    void updateSliderPosition(Vec2 location);
    bool checkSliderPosition(Vec2 location);

    float _hue = 0.0f;
    float _huePercentage = 0.0f;
    RefPtr<Sprite> _background;
    RefPtr<Sprite> _slider;
    Vec2 _startPos;
};

class ControlSaturationBrightnessPicker : public Control {
public:
    static ControlSaturationBrightnessPicker* create(Node* target, Vec2 pos);

    virtual bool initWithTargetAndPos(Node* target, Vec2 pos);
    std::string getDescription() const override;

    virtual float getSaturation() const { return _saturation; }
    virtual float getBrightness() const { return _brightness; }
    virtual Sprite* getBackground() { return _background; }
    virtual Sprite* getOverlay() { return _overlay; }
    virtual Sprite* getShadow() { return _shadow; }
    virtual Sprite* getSlider() { return _slider; }
    virtual Vec2 getStartPos() const { return _startPos; }
    // Tints the square with the pure hue.
    virtual void updateWithHSV(ControlUtils::HSV hsv);
    // Moves the marker; raises nothing.
    virtual void updateDraggerWithHSV(ControlUtils::HSV hsv);

    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

    ControlSaturationBrightnessPicker() = default;
    ~ControlSaturationBrightnessPicker() override;

protected:
    void updateSliderPosition(Vec2 location);
    bool checkSliderPosition(Vec2 location);

    float _saturation = 0.0f;
    float _brightness = 0.0f;
    // The target's children, not retained.
    Sprite* _background = nullptr;
    Sprite* _overlay = nullptr;
    Sprite* _shadow = nullptr;
    Sprite* _slider = nullptr;
    Vec2 _startPos;
    int _boxPos = 0;
    int _boxSize = 0;
};

class ControlColourPicker : public Control {
public:
    static constexpr const char* kSpriteSheetPlist = "extensions/GEControlColourPickerSpriteSheet.plist";
    static constexpr const char* kSpriteSheetImage = "extensions/GEControlColourPickerSpriteSheet.png";

    // Null when the sprite sheet or one of its frames is missing.
    static ControlColourPicker* create();

    bool init() override;
    std::string getDescription() const override;

    // Raises nothing.
    void setColor(const Color3B& colorValue) override;
    void setEnabled(bool enabled) override;
    // The colour picker never claims a touch: its inner pickers do.
    bool onTouchBegan(Touch* touch, Event* event) override { return false; }

    void hueSliderValueChanged(Ref* sender, EventType controlEvent);
    void colourSliderValueChanged(Ref* sender, EventType controlEvent);

    virtual ControlSaturationBrightnessPicker* getcolourPicker() { return _colourPicker.get(); }
    virtual void setcolourPicker(ControlSaturationBrightnessPicker* picker) {
        if (mayKeep(picker, Keeping::Beside, "ControlColourPicker::setcolourPicker")) _colourPicker = picker;
    }
    virtual ControlHuePicker* getHuePicker() { return _huePicker.get(); }
    virtual void setHuePicker(ControlHuePicker* picker) {
        if (mayKeep(picker, Keeping::Beside, "ControlColourPicker::setHuePicker")) _huePicker = picker;
    }
    virtual Sprite* getBackground() { return _background.get(); }
    virtual void setBackground(Sprite* sprite) {
        if (mayKeep(sprite, Keeping::Beside, "ControlColourPicker::setBackground")) _background = sprite;
    }
    const ControlUtils::HSV& getHSV() const { return _hsv; }

    ControlColourPicker() = default;
    ~ControlColourPicker() override;

protected:
    void updateHueAndControlPicker();
    void setColorFromHSV();

    ControlUtils::HSV _hsv;
    RefPtr<ControlSaturationBrightnessPicker> _colourPicker;
    RefPtr<ControlHuePicker> _huePicker;
    RefPtr<Sprite> _background;
};

}  // namespace ge::extension
