#pragma once
// Touches, accelerometer samples and key presses for an object that is not
// a layer (the controller component): switching a kind on registers a
// listener bound to the delegate's own handlers (virtual, so a subclass
// receives the events) with the Director's event dispatcher at a fixed
// priority; switching it off removes it. Teardown removes every listener
// and switches the device accelerometer off only when this delegate
// switched it on.
#include <vector>

#include "core/RefPtr.h"
#include "scene/EventDispatcher.h"

namespace ge {
class Acceleration;
class Event;
class EventListener;
class Touch;
}  // namespace ge

namespace studio {

class InputDelegate {
public:
    InputDelegate() = default;
    virtual ~InputDelegate();
    InputDelegate(const InputDelegate&) = delete;
    InputDelegate& operator=(const InputDelegate&) = delete;

    virtual bool isTouchEnabled() const { return _touchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isKeypadEnabled() const { return _keypadEnabled; }
    virtual void setKeypadEnabled(bool enabled);
    // 0: all touches at once; any other value: one touch at a time.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const { return _touchMode; }
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const { return _touchPriority; }

    virtual void onAcceleration(ge::Acceleration* acceleration, ge::Event* event) {}
    virtual void onKeyPressed(int keyCode, ge::Event* event) {}
    virtual void onKeyReleased(int keyCode, ge::Event* event) {}
    // Claims every touch that reaches it.
    virtual bool onTouchBegan(ge::Touch* touch, ge::Event* event) { return true; }
    virtual void onTouchMoved(ge::Touch* touch, ge::Event* event) {}
    virtual void onTouchEnded(ge::Touch* touch, ge::Event* event) {}
    virtual void onTouchCancelled(ge::Touch* touch, ge::Event* event) {}
    virtual void onTouchesBegan(const std::vector<ge::Touch*>& touches, ge::Event* event) {}
    virtual void onTouchesMoved(const std::vector<ge::Touch*>& touches, ge::Event* event) {}
    virtual void onTouchesEnded(const std::vector<ge::Touch*>& touches, ge::Event* event) {}
    virtual void onTouchesCancelled(const std::vector<ge::Touch*>& touches, ge::Event* event) {}

protected:
    bool _touchEnabled = false;
    ge::EventListener* _touchListener = nullptr;
    bool _accelerometerEnabled = false;
    ge::EventListener* _accelerometerListener = nullptr;
    bool _keypadEnabled = false;
    ge::EventListener* _keyboardListener = nullptr;
    int _touchPriority = -1;
    int _touchMode = 0;

private:
    void addListener(ge::EventListener* listener, int priority, ge::EventListener*& slot);
    void removeListener(ge::EventListener*& slot);

    // The dispatcher the listeners went to, held so that teardown reaches
    // it whatever the Director is doing by then.
    ge::RefPtr<ge::EventDispatcher> _dispatcher;
    // Whether this delegate switched the device accelerometer on.
    bool _turnedAccelerometerOn = false;
};

}  // namespace studio
