/*
 * Connects engine input events to the delegate's own handler methods. Each enabling setter creates
 * or removes one kind of listener and remembers it in a slot, from which the setter or the
 * destructor can take it out again. Touch mode and priority are fixed when the touch listener is
 * made, so changing either while touch is on rebuilds it.
 */
#include "studio-scenes/InputDelegate.h"

#include "core/Director.h"
#include "platform-linux/Device.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerAcceleration.h"
#include "scene/EventListenerKeyboard.h"
#include "scene/EventListenerTouch.h"

namespace studio {

// The dispatcher is fetched on first use and kept, so a listener is removed from the same
// dispatcher it was added to. The slot is written only after registration, so a failed call leaves
// it unchanged.
void InputDelegate::addListener(ge::EventListener* listener, int priority, ge::EventListener*& slot) {
    if (!_dispatcher) _dispatcher = ge::Director::getInstance()->getEventDispatcher();
    if (!_dispatcher || !listener) return;
    _dispatcher->addEventListenerWithFixedPriority(listener, priority);
    slot = listener;
}

// Clearing the slot makes a second call do nothing, so the destructor can run this for all three
// slots whatever was enabled.
void InputDelegate::removeListener(ge::EventListener*& slot) {
    if (slot && _dispatcher) _dispatcher->removeEventListener(slot);
    slot = nullptr;
}

// The listeners' callbacks capture this, so they have to be unregistered before the object is
// gone.
InputDelegate::~InputDelegate() {
    removeListener(_touchListener);
    removeListener(_keyboardListener);
    removeListener(_accelerometerListener);
    // Only what this delegate switched on: others may still want samples.
    if (_turnedAccelerometerOn) ge::Device::setAccelerometerEnabled(false);
}

void InputDelegate::setTouchEnabled(bool enabled) {
    // Returning on an unchanged state keeps a second listener from overwriting the slot of the
    // first, which could then no longer be removed.
    if (_touchEnabled == enabled) return;
    _touchEnabled = enabled;
    if (!enabled) {
        removeListener(_touchListener);
        return;
    }
    ge::EventListener* listener = nullptr;
    // Any non-zero mode handles touches singly, and the result of onTouchBegan goes back to the
    // listener. Mode 0 delivers them together as a vector.
    if (_touchMode != 0) {
        auto* oneByOne = ge::EventListenerTouchOneByOne::create();
        oneByOne->setSwallowTouches(true);
        oneByOne->onTouchBegan = [this](ge::Touch* touch, ge::Event* event) { return onTouchBegan(touch, event); };
        oneByOne->onTouchMoved = [this](ge::Touch* touch, ge::Event* event) { onTouchMoved(touch, event); };
        oneByOne->onTouchEnded = [this](ge::Touch* touch, ge::Event* event) { onTouchEnded(touch, event); };
        oneByOne->onTouchCancelled = [this](ge::Touch* touch, ge::Event* event) { onTouchCancelled(touch, event); };
        listener = oneByOne;
    } else {
        auto* allAtOnce = ge::EventListenerTouchAllAtOnce::create();
        allAtOnce->onTouchesBegan = [this](const std::vector<ge::Touch*>& t, ge::Event* e) { onTouchesBegan(t, e); };
        allAtOnce->onTouchesMoved = [this](const std::vector<ge::Touch*>& t, ge::Event* e) { onTouchesMoved(t, e); };
        allAtOnce->onTouchesEnded = [this](const std::vector<ge::Touch*>& t, ge::Event* e) { onTouchesEnded(t, e); };
        allAtOnce->onTouchesCancelled = [this](const std::vector<ge::Touch*>& t, ge::Event* e) {
            onTouchesCancelled(t, e);
        };
        listener = allAtOnce;
    }
    addListener(listener, _touchPriority, _touchListener);
}

void InputDelegate::setAccelerometerEnabled(bool enabled) {
    if (_accelerometerEnabled == enabled) return;
    _accelerometerEnabled = enabled;
    removeListener(_accelerometerListener);
    ge::Device::setAccelerometerEnabled(enabled);
    // Remembers that this delegate switched the device on. Disabling clears it again, so the
    // destructor does not switch the device off a second time.
    _turnedAccelerometerOn = enabled;
    if (!enabled) return;
    auto* listener = ge::EventListenerAcceleration::create(
        [this](ge::Acceleration* acceleration, ge::Event* event) { onAcceleration(acceleration, event); });
    addListener(listener, -1, _accelerometerListener);
}

void InputDelegate::setKeypadEnabled(bool enabled) {
    if (_keypadEnabled == enabled) return;
    _keypadEnabled = enabled;
    // When enabling, the slot is already empty because of the check above; when disabling, this is
    // the whole job.
    removeListener(_keyboardListener);
    if (!enabled) return;
    auto* listener = ge::EventListenerKeyboard::create();
    listener->onKeyPressed = [this](int keyCode, ge::Event* event) { onKeyPressed(keyCode, event); };
    listener->onKeyReleased = [this](int keyCode, ge::Event* event) { onKeyReleased(keyCode, event); };
    addListener(listener, -1, _keyboardListener);
}

// While touch is off the mode is only stored, and the next setTouchEnabled(true) uses it. While it
// is on, touch must go off and on again, because setTouchEnabled ignores a repeated value.
void InputDelegate::setTouchMode(int mode) {
    if (_touchMode == mode) return;
    _touchMode = mode;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

// Works like setTouchMode: going from 1 to 5 with touch on removes the listener registered at 1
// and adds a new one at 5.
void InputDelegate::setTouchPriority(int priority) {
    if (_touchPriority == priority) return;
    _touchPriority = priority;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

}  // namespace studio
