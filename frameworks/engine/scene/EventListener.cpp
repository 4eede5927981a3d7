/*
 * Builds the listener kinds the event dispatcher serves, each made by create() and set up by an
 * init that stores a type, an id and an entry callback in the base. For every kind but touch, that
 * entry is a lambda that casts the event to its concrete class and forwards it to the user
 * callbacks. The touch kinds store no entry. Callbacks are looked up when an event arrives, so
 * they can be set or cleared after creation. clone() builds a fresh listener through create() and
 * copies the callbacks.
 */
#include "scene/EventListener.h"

#include "core/EventAcceleration.h"
#include "core/EventCustom.h"
#include "core/EventFocus.h"
#include "core/EventKeyboard.h"
#include "core/EventMouse.h"
#include "scene/EventListenerAcceleration.h"
#include "scene/EventListenerCustom.h"
#include "scene/EventListenerFocus.h"
#include "scene/EventListenerKeyboard.h"
#include "scene/EventListenerMouse.h"
#include "scene/EventListenerTouch.h"
#include "scene/Node.h"

namespace ge {

// These strings are constructed during static initialisation, so a static initialiser in another
// source file must not create listeners: it could copy an id that is not built yet.
const std::string EventListenerTouchOneByOne::LISTENER_ID = "__ge_touch_one_by_one";
const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__ge_touch_all_at_once";
const std::string EventListenerKeyboard::LISTENER_ID = "__ge_keyboard";
const std::string EventListenerMouse::LISTENER_ID = "__ge_mouse";
const std::string EventListenerAcceleration::LISTENER_ID = "__ge_acceleration";
const std::string EventListenerFocus::LISTENER_ID = "__ge_focus_event";

EventListener::EventListener() = default;

EventListener::~EventListener() = default;

// Puts the listener in its starting state and always succeeds. The node and fixed priority are
// left alone. An empty callback is accepted, which the touch kinds rely on.
bool EventListener::init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback) {
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

// Pure virtual in the class but still defined, so that a subclass can build on it, as
// EventListenerCustom does.
bool EventListener::checkAvailable() { return static_cast<bool>(_onEvent); }

// --- touch, one by one ------------------------------------------------------------

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return createWith<EventListenerTouchOneByOne>(&EventListenerTouchOneByOne::init);
}

bool EventListenerTouchOneByOne::init() {
    // The dispatcher calls the touch callbacks itself.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

// The base test would fail here because init stores no entry. onTouchBegan is required since its
// return value claims a touch: a listener with just onTouchMoved set is not available.
bool EventListenerTouchOneByOne::checkAvailable() { return static_cast<bool>(onTouchBegan); }

// The copy gets its base state from init, so it starts unregistered, paused and enabled even if
// the source is disabled. Its node and fixed priority are not carried over.
EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    auto* copy = create();
    if (!copy) return nullptr;
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    copy->_claimedTouches = _claimedTouches;
    copy->_needSwallow = _needSwallow;
    return copy;
}

// --- touch, all at once -----------------------------------------------------------

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return createWith<EventListenerTouchAllAtOnce>(&EventListenerTouchAllAtOnce::init);
}

bool EventListenerTouchAllAtOnce::init() {
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

// Any one callback is enough, because no touch has to be claimed first.
bool EventListenerTouchAllAtOnce::checkAvailable() {
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    auto* copy = create();
    if (!copy) return nullptr;
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    return copy;
}

// --- keyboard ---------------------------------------------------------------------

EventListenerKeyboard* EventListenerKeyboard::create() {
    return createWith<EventListenerKeyboard>(&EventListenerKeyboard::init);
}

bool EventListenerKeyboard::init() {
    // The lambda holds a plain pointer to the listener that stores it. Copying _onEvent into
    // another listener would keep calling this one, which is why clone() goes through create().
    auto onEvent = [this](Event* event) {
        auto* keyboardEvent = static_cast<EventKeyboard*>(event);
        // The test for onKeyPressed is nested so that a press without a handler is dropped and
        // never reaches onKeyReleased.
        if (keyboardEvent->_isPressed) {
            if (onKeyPressed) onKeyPressed(keyboardEvent->_keyCode, event);
        } else if (onKeyReleased) {
            onKeyReleased(keyboardEvent->_keyCode, event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, onEvent);
}

bool EventListenerKeyboard::checkAvailable() { return onKeyPressed || onKeyReleased; }

EventListenerKeyboard* EventListenerKeyboard::clone() {
    auto* copy = create();
    if (!copy) return nullptr;
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

// --- mouse ------------------------------------------------------------------------

EventListenerMouse* EventListenerMouse::create() { return createWith<EventListenerMouse>(&EventListenerMouse::init); }

bool EventListenerMouse::init() {
    auto onEvent = [this](Event* event) {
        auto* mouseEvent = static_cast<EventMouse*>(event);
        switch (mouseEvent->getMouseEventType()) {
            case EventMouse::MouseEventType::MOUSE_DOWN:
                if (onMouseDown) onMouseDown(event);
                break;
            case EventMouse::MouseEventType::MOUSE_UP:
                if (onMouseUp) onMouseUp(event);
                break;
            case EventMouse::MouseEventType::MOUSE_MOVE:
                if (onMouseMove) onMouseMove(event);
                break;
            case EventMouse::MouseEventType::MOUSE_SCROLL:
                if (onMouseScroll) onMouseScroll(event);
                break;
            // Any other mouse event type is ignored.
            default:
                break;
        }
    };
    return EventListener::init(Type::MOUSE, LISTENER_ID, onEvent);
}

// Available even with no callback set; the entry lambda tests each one before calling it.
bool EventListenerMouse::checkAvailable() { return true; }

EventListenerMouse* EventListenerMouse::clone() {
    auto* copy = create();
    if (!copy) return nullptr;
    copy->onMouseDown = onMouseDown;
    copy->onMouseUp = onMouseUp;
    copy->onMouseMove = onMouseMove;
    copy->onMouseScroll = onMouseScroll;
    return copy;
}

// --- acceleration -----------------------------------------------------------------

EventListenerAcceleration* EventListenerAcceleration::create(
    const std::function<void(Acceleration*, Event*)>& callback) {
    return createWith<EventListenerAcceleration>(&EventListenerAcceleration::init, callback);
}

// The lambda reads the onAccelerationEvent member, not the parameter, so replacing the member
// later takes effect with the next sample.
bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback) {
    auto onEvent = [this](Event* event) {
        auto* accelerationEvent = static_cast<EventAcceleration*>(event);
        // The callback may have been cleared after registration.
        if (onAccelerationEvent) onAccelerationEvent(&accelerationEvent->_acc, event);
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, onEvent)) return false;
    onAccelerationEvent = callback;
    return true;
}

// True even when create() was given an empty callback; samples are then dropped by the lambda.
bool EventListenerAcceleration::checkAvailable() { return true; }

// Passes on the current callback, which may differ from the one given at creation.
EventListenerAcceleration* EventListenerAcceleration::clone() { return create(onAccelerationEvent); }

// --- focus ------------------------------------------------------------------------

EventListenerFocus* EventListenerFocus::create() { return createWith<EventListenerFocus>(&EventListenerFocus::init); }

bool EventListenerFocus::init() {
    auto onEvent = [this](Event* event) {
        auto* focusEvent = static_cast<EventFocus*>(event);
        // The callback may have been cleared after registration.
        if (onFocusChanged) onFocusChanged(focusEvent->_widgetLoseFocus, focusEvent->_widgetGetFocus);
    };
    return EventListener::init(Type::FOCUS, LISTENER_ID, onEvent);
}

bool EventListenerFocus::checkAvailable() { return static_cast<bool>(onFocusChanged); }

EventListenerFocus* EventListenerFocus::clone() {
    auto* copy = create();
    if (!copy) return nullptr;
    copy->onFocusChanged = onFocusChanged;
    return copy;
}

// --- custom -----------------------------------------------------------------------

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
    return createWith<EventListenerCustom>(&EventListenerCustom::init, eventName, callback);
}

// The event name serves directly as the listener id, so listeners created with the same name share
// an id.
bool EventListenerCustom::init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback) {
    _onCustomEvent = callback;
    auto onEvent = [this](Event* event) {
        if (_onCustomEvent) _onCustomEvent(static_cast<EventCustom*>(event));
    };
    return EventListener::init(Type::CUSTOM, listenerId, onEvent);
}

// The entry lambda exists once init has run, so after that the result depends on _onCustomEvent
// alone.
bool EventListenerCustom::checkAvailable() { return EventListener::checkAvailable() && _onCustomEvent; }

// The stored id is the event name, so it can be handed back to create(). The result is a plain
// EventListenerCustom, so a subclass with state of its own needs its own clone().
EventListenerCustom* EventListenerCustom::clone() { return create(_listenerID, _onCustomEvent); }

void EventListener::setAssociatedNode(Node* node) { _node = node; }

}  // namespace ge
