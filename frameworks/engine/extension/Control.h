#pragma once
// The base of the extension controls: a layer that claims touches one by
// one, keeps a state and three flags, and raises control events (a mask of
// nine kinds) to native subscribers (Invocation: a target and a member
// function per event kind) and to the script engine. ControlUtils holds the
// helpers the controls share.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/Ref.h"
#include "core/Vector.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "scene/Layer.h"

namespace ge {
class Sprite;
}

namespace ge::extension {

class Invocation;

class Control : public Layer {
public:
    enum class EventType : int {
        TOUCH_DOWN = 1 << 0,
        DRAG_INSIDE = 1 << 1,
        DRAG_OUTSIDE = 1 << 2,
        DRAG_ENTER = 1 << 3,
        DRAG_EXIT = 1 << 4,
        TOUCH_UP_INSIDE = 1 << 5,
        TOUCH_UP_OUTSIDE = 1 << 6,
        TOUCH_CANCEL = 1 << 7,
        VALUE_CHANGED = 1 << 8,
    };
    enum class State : int32_t { NORMAL = 1, HIGHLIGHTED = 2, DISABLED = 4 };
    // A member function of a subscriber: (sender, the single event bit).
    using Handler = void (Ref::*)(Ref*, EventType);
    static constexpr int kEventBits = 9;

    static Control* create();

    bool init() override;
    std::string getDescription() const override;

    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setSelected(bool selected);
    virtual bool isSelected() const { return _selected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const { return _highlighted; }
    // Subclasses lay out their parts here.
    virtual void needsLayout() {}
    virtual State getState() const { return _state; }
    bool hasVisibleParents() const;

    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    // Native subscribers first, then the script engine, bit by bit (0 to 8);
    // the control stays alive until the call returns.
    virtual void sendActionsForControlEvents(EventType controlEvents);
    void sendActionsForControlEvents(int controlEvents) { sendActionsForControlEvents(static_cast<EventType>(controlEvents)); }
    // Targets are not retained: a subscriber unsubscribes before it goes.
    virtual void addTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents);
    // A null target or action matches any.
    virtual void removeTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents);
    void addTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent);
    void removeTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent);
    Vector<Invocation*>& dispatchListforControlEvent(EventType controlEvent);

    // The touch in this node's space.
    virtual Vec2 getTouchLocation(Touch* touch);
    // In this node's bounding box (in the parent's space).
    virtual bool isTouchInside(Touch* touch);

    bool onTouchBegan(Touch* touch, Event* event) override { return false; }
    void onTouchMoved(Touch* touch, Event* event) override {}
    void onTouchEnded(Touch* touch, Event* event) override {}
    void onTouchCancelled(Touch* touch, Event* event) override {}

    Control() = default;
    ~Control() override;

protected:
    bool _enabled = false;
    bool _selected = false;
    bool _highlighted = false;
    std::unordered_map<int, Vector<Invocation*>> _dispatchTable;
    bool _isOpacityModifyRGB = false;
    State _state = State::NORMAL;
};

inline Control::EventType operator|(Control::EventType a, Control::EventType b) {
    return static_cast<Control::EventType>(static_cast<int>(a) | static_cast<int>(b));
}

class Invocation : public Ref {
public:
    static Invocation* create(Ref* target, Control::Handler action, Control::EventType controlEvent);

    // target->action(sender, event) when both are set.
    void invoke(Ref* sender);
    Control::Handler getAction() const { return _action; }
    Ref* getTarget() const { return _target; }
    Control::EventType getControlEvent() const { return _controlEvent; }

private:
    friend struct ge::CreateAccess;
    Invocation() = default;

    Control::Handler _action = nullptr;
    Ref* _target = nullptr;
    Control::EventType _controlEvent = Control::EventType::TOUCH_DOWN;
};

namespace ControlUtils {

struct RGBA {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;
};

// h in degrees (-1 or NaN when undefined), s and v from 0 to 1.
struct HSV {
    double h = 0;
    double s = 0;
    double v = 0;
};

// A sprite of the named frame placed in the target, or null.
Sprite* addSpriteToTargetWithPosAndAnchor(const std::string& spriteName, Node* target, Vec2 pos, Vec2 anchor);
HSV HSVfromRGB(RGBA value);
RGBA RGBfromHSV(HSV value);
Rect RectUnion(const Rect& src1, const Rect& src2);

}  // namespace ControlUtils

}  // namespace ge::extension
