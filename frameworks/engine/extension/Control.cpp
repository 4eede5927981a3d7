/*
 * Connects a touch listener to virtual handlers, keeps the enabled, selected and highlighted
 * flags, and delivers control events to subscribers. The flag setters store their value first and
 * then call needsLayout, where a subclass redraws itself. Subscribers are kept in _dispatchTable,
 * one list per single event bit, and the methods that take a mask split it into bits before they
 * use the table. The colour and rectangle helpers at the end hold no state.
 */
#include "extension/Control.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Director.h"
#include "core/RefPtr.h"
#include "core/ScriptEngine.h"
#include "core/Touch.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerTouch.h"
#include "scene/Sprite.h"

namespace ge::extension {

Control* Control::create() { return createWith<Control>(&Control::init); }

Control::~Control() = default;

std::string Control::getDescription() const { return "Control"; }

bool Control::init() {
    if (!Layer::init()) return false;
    _state = State::NORMAL;
    // These setters are virtual, so a subclass's overrides and its needsLayout already run here,
    // before its own initialiser has finished. ControlButton's layout returns early until
    // _parentInited is set.
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // The lambdas call virtual methods, so a subclass's handlers receive the touches. The base
    // onTouchBegan returns false, so a plain Control claims no touch.
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    // Without a dispatcher the control still initialises, but this listener is not registered.
    if (_eventDispatcher) _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void Control::setEnabled(bool enabled) {
    _enabled = enabled;
    // Enabling puts the state back to NORMAL even from HIGHLIGHTED, while the _highlighted flag
    // keeps its value. The state must be set before needsLayout, which may read it.
    _state = enabled ? State::NORMAL : State::DISABLED;
    needsLayout();
}

void Control::setSelected(bool selected) {
    _selected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted) {
    _highlighted = highlighted;
    needsLayout();
}

// Walks up from the parent and leaves out the control's own visibility, which callers test
// separately. A control without a parent gives true.
bool Control::hasVisibleParents() const {
    for (const Node* p = getParent(); p; p = p->getParent()) {
        if (!p->isVisible()) return false;
    }
    return true;
}

void Control::setOpacityModifyRGB(bool value) {
    _isOpacityModifyRGB = value;
    for (Node* child : _children) child->setOpacityModifyRGB(value);
}

void Control::sendActionsForControlEvents(EventType controlEvents) {
    // A subscriber may release the last outside reference to this control, and the loop still
    // needs the object afterwards.
    RefPtr<Control> keep(this);
    const int mask = static_cast<int>(controlEvents);
    // Walks the mask from the lowest bit. TOUCH_DOWN with DRAG_ENTER is 1 | 8 = 9, so bits 0 and 3
    // each get a round.
    for (int i = 0; i < kEventBits; ++i) {
        if (!(mask & (1 << i))) continue;
        // A copy: a subscriber may subscribe or unsubscribe while it runs.
        const Vector<Invocation*> list = dispatchListforControlEvent(static_cast<EventType>(1 << i));
        // The loop runs over the copy, so an entry removed during the round is still called in it,
        // and one added waits for the next event of that kind.
        for (Invocation* invocation : list) invocation->invoke(this);
        if (_scriptType == kScriptTypeLua) {
            ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
            if (engine) {
                // The script engine receives the whole mask in each round, whereas native handlers
                // receive the single bit.
                int sent = mask;
                BasicScriptData data{this, &sent};
                ScriptEvent event{kControlEvent, &data};
                engine->sendEvent(&event);
            }
        }
    }
}

void Control::addTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents) {
    const int mask = static_cast<int>(controlEvents);
    for (int i = 0; i < kEventBits; ++i) {
        if (mask & (1 << i)) addTargetWithActionForControlEvent(target, action, static_cast<EventType>(1 << i));
    }
}

// Existing entries are not checked, so subscribing the same pair twice makes the handler run
// twice.
void Control::addTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent) {
    Invocation* invocation = Invocation::create(target, action, controlEvent);
    if (invocation) dispatchListforControlEvent(controlEvent).pushBack(invocation);
}

void Control::removeTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents) {
    const int mask = static_cast<int>(controlEvents);
    for (int i = 0; i < kEventBits; ++i) {
        if (mask & (1 << i)) removeTargetWithActionForControlEvent(target, action, static_cast<EventType>(1 << i));
    }
}

void Control::removeTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent) {
    Vector<Invocation*>& list = dispatchListforControlEvent(controlEvent);
    // Two null arguments match everything, so the list is emptied without a search.
    if (!target && !action) {
        list.clear();
        return;
    }
    // Matches are gathered first because erasing from the list while iterating over it would
    // invalidate the loop.
    std::vector<Invocation*> matches;
    for (Invocation* invocation : list) {
        const bool sameTarget = !target || invocation->getTarget() == target;
        const bool sameAction = !action || invocation->getAction() == action;
        if (sameTarget && sameAction) matches.push_back(invocation);
    }
    for (Invocation* invocation : matches) list.eraseObject(invocation);
}

Vector<Invocation*>& Control::dispatchListforControlEvent(EventType controlEvent) {
    // Looking up a kind without subscribers inserts an empty list. The key must be a single bit: a
    // combined mask would get a list of its own that sendActionsForControlEvents does not visit.
    return _dispatchTable[static_cast<int>(controlEvent)];
}

Vec2 Control::getTouchLocation(Touch* touch) { return convertToNodeSpace(touch->getLocation()); }

bool Control::isTouchInside(Touch* touch) {
    // The bounding box is in the parent's space, so without a parent the touch location is
    // compared as it is.
    if (!_parent) return getBoundingBox().containsPoint(touch->getLocation());
    return getBoundingBox().containsPoint(_parent->convertToNodeSpace(touch->getLocation()));
}

Invocation* Invocation::create(Ref* target, Control::Handler action, Control::EventType controlEvent) {
    return createWith<Invocation>([&](Invocation* invocation) {
        invocation->_target = target;
        invocation->_action = action;
        invocation->_controlEvent = controlEvent;
        return true;
    });
}

void Invocation::invoke(Ref* sender) {
    // The handler is stored as a member of Ref, so the target must really be of the class that the
    // handler was cast from.
    if (_target && _action) (_target->*_action)(sender, _controlEvent);
}

namespace ControlUtils {

Sprite* addSpriteToTargetWithPosAndAnchor(const std::string& spriteName, Node* target, Vec2 pos, Vec2 anchor) {
    Sprite* sprite = Sprite::createWithSpriteFrameName(spriteName);
    if (!sprite) return nullptr;
    sprite->setPosition(pos);
    sprite->setAnchorPoint(anchor);
    // With a null target the sprite is still created and returned, without a parent.
    if (target) target->addChild(sprite);
    return sprite;
}

// Finds the hue from the largest component and its distance to the others. For (1, 0.5, 0) delta
// is 1 and hue is 0.5 * 60 = 30. For (1, 0, 0.5) it is -30, which wraps to 330.
HSV HSVfromRGB(RGBA value) {
    HSV out;
    const double min = std::min(value.r, std::min(value.g, value.b));
    const double max = std::max(value.r, std::max(value.g, value.b));
    out.v = max;
    if (max <= 0.0) {
        out.h = -1;
        out.s = 0.0;
        return out;
    }
    const double delta = max - min;
    out.s = delta / max;
    if (value.r >= max) {
        // A grey has delta 0, so this is 0 / 0 and the hue becomes NaN. RGBfromHSV recognises that
        // value.
        out.h = (value.g - value.b) / delta;
    } else if (value.g >= max) {
        out.h = 2.0 + (value.b - value.r) / delta;
    } else {
        out.h = 4.0 + (value.r - value.g) / delta;
    }
    out.h *= 60.0;
    if (out.h < 0.0) out.h += 360.0;
    return out;
}

RGBA RGBfromHSV(HSV value) {
    RGBA out;
    out.a = 1;
    if (value.s <= 0.0) {
        // A NaN hue is what HSVfromRGB gives for a grey, so a grey survives the round trip with
        // all components equal to v.
        if (std::isnan(value.h)) {
            out.r = out.g = out.b = value.v;
        } else {
            out.r = out.g = out.b = 0.0;
        }
        return out;
    }
    // An undefined hue with a saturation reads as hue 0, so every component
    // is a number.
    double hh = std::isnan(value.h) ? 0.0 : value.h;
    if (hh >= 360.0) hh = 0.0;
    hh /= 60.0;
    // Truncated toward zero; hues far outside the circle take the last case.
    const double whole = std::trunc(hh);
    // The range is tested before the cast because converting a double that does not fit into an
    // int is undefined.
    const int i = (whole >= 0.0 && whole <= 5.0) ? static_cast<int>(whole) : 5;
    const double ff = hh - whole;
    const double p = value.v * (1.0 - value.s);
    const double q = value.v * (1.0 - (value.s * ff));
    const double t = value.v * (1.0 - (value.s * (1.0 - ff)));
    // In each sixth of the circle one component stays at v, one at p, and the third rises along t
    // or falls along q. Hue 30 with s and v at 1 gives sector 0, ff 0.5 and t 0.5, so the result
    // is (1, 0.5, 0).
    switch (i) {
        case 0: out.r = value.v; out.g = t; out.b = p; break;
        case 1: out.r = q; out.g = value.v; out.b = p; break;
        case 2: out.r = p; out.g = value.v; out.b = t; break;
        case 3: out.r = p; out.g = q; out.b = value.v; break;
        case 4: out.r = t; out.g = p; out.b = value.v; break;
        default: out.r = value.v; out.g = p; out.b = q; break;
    }
    return out;
}

// The result also covers the gap between the two: (0, 0, 10, 10) and (20, 5, 10, 10) give (0, 0,
// 30, 15). An empty rectangle still counts through its origin.
Rect RectUnion(const Rect& src1, const Rect& src2) {
    const float x1 = std::min(src1.getMinX(), src2.getMinX());
    const float y1 = std::min(src1.getMinY(), src2.getMinY());
    const float x2 = std::max(src1.getMaxX(), src2.getMaxX());
    const float y2 = std::max(src1.getMaxY(), src2.getMaxY());
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

}  // namespace ControlUtils

}  // namespace ge::extension
