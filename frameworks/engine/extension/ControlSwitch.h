/*
 * Splits the switch into a picture and a control. The picture holds the images, labels, mask and
 * the two end positions, and turns a slider position into what is shown. The control receives the
 * touches, keeps the on/off state and owns the picture through a counted reference. The picture
 * can also be the target of a tween, so the slider can be moved step by step as well as set at
 * once.
 */
#pragma once
// An on/off switch. Its picture (ControlSwitchSprite) shows the mask image
// with, clipped to the mask, the "on" and "off" images, their labels and
// the thumb, all shifted by the slider position. A tap toggles it, a drag
// decides by where it is let go; both slide into place and raise
// VALUE_CHANGED.
#include <string>

#include "actions/ActionTween.h"
#include "core/RefPtr.h"
#include "extension/Control.h"
#include "scene/Sprite.h"
#include "text/Label.h"

namespace ge {
class Texture2D;
}

namespace ge::extension {

// Inheriting ActionTweenDelegate lets an ActionTween run on this sprite and hand its intermediate
// values to updateTweenAction.
class ControlSwitchSprite : public Sprite, public ActionTweenDelegate {
public:
    // Null when a sprite is missing.
    static ControlSwitchSprite* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel);

    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);
    // The inline setters below don't call this, so replacing a sprite, a label or an end position
    // leaves the layout to a separate call.
    void needsLayout();

    // Clamped to [offPosition, onPosition].
    virtual void setSliderXPosition(float sliderXPosition);
    float getSliderXPosition() const { return _sliderXPosition; }
    virtual float getOnPosition() const { return _onPosition; }
    // Stores the end position only. A slider resting at 0 stays at 0 when this end changes to -10;
    // the new limit takes effect with the next setSliderXPosition.
    virtual void setOnPosition(float position) { _onPosition = position; }
    virtual float getOffPosition() const { return _offPosition; }
    virtual void setOffPosition(float position) { _offPosition = position; }
    virtual Texture2D* getMaskTexture() { return _maskTexture.get(); }
    virtual void setMaskTexture(Texture2D* texture);
    virtual int getTextureLocation() const { return _textureLocation; }
    virtual void setTextureLocation(int location) { _textureLocation = location; }
    virtual int getMaskLocation() const { return _maskLocation; }
    virtual void setMaskLocation(int location) { _maskLocation = location; }
    virtual Sprite* getOnSprite() { return _onSprite.get(); }
    virtual void setOnSprite(Sprite* sprite) {
        // A refused sprite leaves the previous one in place and the caller gets no return value,
        // so read getOnSprite to learn whether the change was accepted. The accepted sprite is
        // referenced, but this setter doesn't add it as a child.
        if (mayKeep(sprite, Keeping::Beside, "ControlSwitchSprite::setOnSprite")) _onSprite = sprite;
    }
    virtual Sprite* getOffSprite() { return _offSprite.get(); }
    virtual void setOffSprite(Sprite* sprite) {
        if (mayKeep(sprite, Keeping::Beside, "ControlSwitchSprite::setOffSprite")) _offSprite = sprite;
    }
    virtual Sprite* getThumbSprite() { return _thumbSprite.get(); }
    virtual void setThumbSprite(Sprite* sprite) {
        if (mayKeep(sprite, Keeping::Beside, "ControlSwitchSprite::setThumbSprite")) _thumbSprite = sprite;
    }
    virtual Label* getOnLabel() { return _onLabel.get(); }
    virtual void setOnLabel(Label* label) {
        // Labels pass the same check as sprites: a refused label leaves the current one held.
        if (mayKeep(label, Keeping::Beside, "ControlSwitchSprite::setOnLabel")) _onLabel = label;
    }
    virtual Label* getOffLabel() { return _offLabel.get(); }
    virtual void setOffLabel(Label* label) {
        if (mayKeep(label, Keeping::Beside, "ControlSwitchSprite::setOffLabel")) _offLabel = label;
    }

    void updateTweenAction(float value, const std::string& key) override;

    ControlSwitchSprite();
    ~ControlSwitchSprite() override;

protected:
    float _sliderXPosition = 0.0f;
    float _onPosition = 0.0f;
    float _offPosition = 0.0f;
    // The counted references keep the texture and parts alive while this sprite holds them, even
    // if their creator drops its own.
    RefPtr<Texture2D> _maskTexture;
    int _textureLocation = 0;
    int _maskLocation = 0;
    RefPtr<Sprite> _onSprite;
    RefPtr<Sprite> _offSprite;
    RefPtr<Sprite> _thumbSprite;
    RefPtr<Label> _onLabel;
    RefPtr<Label> _offLabel;
    // Has no getter or setter, so it can be reached only from this class and its subclasses.
    RefPtr<Sprite> _clipperStencil;
};

class ControlSwitch : public Control {
public:
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                 Label* onLabel, Label* offLabel);

    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);
    std::string getDescription() const override;

    // Raises VALUE_CHANGED, also when the state stays.
    void setOn(bool isOn);
    void setOn(bool isOn, bool animated);
    bool isOn() const { return _on; }
    bool hasMoved() const { return _moved; }
    // Keeps the state and layout; dims the picture when disabled.
    void setEnabled(bool enabled) override;
    Vec2 locationFromTouch(Touch* touch);
    // Null until initialisation has created the picture. The pointer is borrowed; a caller that
    // keeps it needs its own reference.
    ControlSwitchSprite* getSwitchSprite() { return _switchSprite.get(); }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    ControlSwitch() = default;
    ~ControlSwitch() override;

protected:
    void finishTouch(Touch* touch);

    RefPtr<ControlSwitchSprite> _switchSprite;
    float _initialTouchXPosition = 0.0f;
    bool _moved = false;
    // False from construction, so isOn reports off before initialisation.
    bool _on = false;
};

}  // namespace ge::extension
