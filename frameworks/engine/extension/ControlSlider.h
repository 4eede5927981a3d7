/*
 * Declares a slider that keeps one value and two nested pairs of bounds, one for the whole range
 * and one for what touches may reach. The create functions lead to initWithSprites, which fills in
 * the sprites, the bounds and the first layout; before that the pointers are null and the numbers
 * zero. The touch handlers funnel into the protected slider methods, and these set the value
 * through the same setValue that callers use.
 */
#pragma once
// A horizontal slider: a background bar, a progress bar cropped at the
// thumb, a thumb and a second thumb shown while held. Touches set the value
// within the allowed sub-range; setValue clamps to the whole range.
#include <string>

#include "core/RefPtr.h"
#include "extension/Control.h"
#include "scene/Sprite.h"

namespace ge::extension {

class ControlSlider : public Control {
public:
    // Null when an image cannot be loaded or a sprite is missing.
    static ControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile);
    static ControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile,
                                 const char* selectedThumbSpriteFile);
    static ControlSlider* create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);
    static ControlSlider* create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                 Sprite* selectedThumbSprite);

    // Makes the held thumb itself from the normal one and then runs the four-sprite version, which
    // does the real setup.
    virtual bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);
    virtual bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                 Sprite* selectedThumbSprite);
    std::string getDescription() const override;

    // Raises VALUE_CHANGED on each accepted call, even when the value stays the same. It does not
    // apply the allowed bounds, so code can set values that a touch cannot reach.
    virtual void setValue(float value);
    virtual float getValue() const { return _value; }
    // Also overwrites the allowed minimum, so a narrower allowed bound has to be set after this
    // call.
    virtual void setMinimumValue(float minimumValue);
    virtual float getMinimumValue() const { return _minimumValue; }
    // Also overwrites the allowed maximum, with the same consequence for the order of calls.
    virtual void setMaximumValue(float maximumValue);
    virtual float getMaximumValue() const { return _maximumValue; }
    virtual float getMinimumAllowedValue() const { return _minimumAllowedValue; }
    // Only stores the bound: the current value is not clamped again, and the limit shows from the
    // next touch on.
    virtual void setMinimumAllowedValue(float value) { _minimumAllowedValue = value; }
    virtual float getMaximumAllowedValue() const { return _maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float value) { _maximumAllowedValue = value; }

    void setEnabled(bool enabled) override;
    // Recomputes the sprites from the stored value without changing it or raising an event.
    void needsLayout() override;
    // The bar widened by half a thumb at either end.
    bool isTouchInside(Touch* touch) override;
    // Gives a point in the slider's own space, with x limited to the bar's width and y left as it
    // is.
    Vec2 locationFromTouch(Touch* touch);
    float valueForLocation(Vec2 location);

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;

    virtual Sprite* getThumbSprite() { return _thumbSprite.get(); }
    // Swaps only the reference, and keeps the former sprite if mayKeep refuses. Adding the sprite
    // as a child and placing it is done in initWithSprites, not here.
    virtual void setThumbSprite(Sprite* sprite) {
        if (mayKeep(sprite, Keeping::Beside, "ControlSlider::setThumbSprite")) _thumbSprite = sprite;
    }
    virtual Sprite* getSelectedThumbSprite() { return _selectedThumbSprite.get(); }
    virtual void setSelectedThumbSprite(Sprite* sprite) {
        if (mayKeep(sprite, Keeping::Beside, "ControlSlider::setSelectedThumbSprite")) _selectedThumbSprite = sprite;
    }
    virtual Sprite* getProgressSprite() { return _progressSprite.get(); }
    virtual void setProgressSprite(Sprite* sprite) {
        if (mayKeep(sprite, Keeping::Beside, "ControlSlider::setProgressSprite")) _progressSprite = sprite;
    }
    virtual Sprite* getBackgroundSprite() { return _backgroundSprite.get(); }
    virtual void setBackgroundSprite(Sprite* sprite) {
        if (mayKeep(sprite, Keeping::Beside, "ControlSlider::setBackgroundSprite")) _backgroundSprite = sprite;
    }

    ControlSlider() = default;
    ~ControlSlider() override;

protected:
    void sliderBegan(Vec2 location);
    void sliderMoved(Vec2 location);
    void sliderEnded(Vec2 location);
    // Shows the normal thumb again and clears the selection, without touching the value.
    void releaseThumb();

    float _value = 0.0f;
    float _minimumValue = 0.0f;
    float _maximumValue = 0.0f;
    float _minimumAllowedValue = 0.0f;
    float _maximumAllowedValue = 0.0f;
    // These references are held in addition to the child list, since the layout needs direct
    // access to each part.
    RefPtr<Sprite> _thumbSprite;
    RefPtr<Sprite> _selectedThumbSprite;
    RefPtr<Sprite> _progressSprite;
    RefPtr<Sprite> _backgroundSprite;
};

}  // namespace ge::extension
