#pragma once
// The base of the event listeners: a listener id that keys the dispatcher's
// table, a type, the node of a scene-graph listener or a fixed priority, and
// the registered, paused and enabled flags that the dispatcher consults.
#include <functional>
#include <string>

#include "core/Ref.h"
#include "core/WeakRef.h"

namespace ge {

class Event;
class Node;

class EventListener : public Ref {
public:
    enum class Type : int {
        UNTYPED = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,
        ACCELERATION = 5,
        FOCUS = 6,
        CONTROLLER = 7,
        CUSTOM = 8,
    };

    using ListenerID = std::string;

    // Whether the listener has the callbacks it needs to be registered.
    virtual bool checkAvailable() = 0;
    // A new autoreleased, unregistered listener with copies of the callbacks.
    virtual EventListener* clone() = 0;

    // A disabled listener keeps its place and is skipped.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    bool isRegistered() const { return _isRegistered; }
    bool isPaused() const { return _paused; }
    // 0 for a scene-graph listener.
    int getFixedPriority() const { return _fixedPriority; }
    Node* getAssociatedNode() const { return _node.get(); }

protected:
    friend class EventDispatcher;

    EventListener();
    ~EventListener() override;

    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    // Set by the dispatcher.
    void setPaused(bool paused) { _paused = paused; }
    void setRegistered(bool registered) { _isRegistered = registered; }
    void setFixedPriority(int fixedPriority) { _fixedPriority = fixedPriority; }
    void setAssociatedNode(Node* node);

    // The entry the dispatcher calls for every kind but touch.
    std::function<void(Event*)> _onEvent;

    Type _type = Type::UNTYPED;
    ListenerID _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    WeakRef<Node> _node;  // not retained; null once it ends
    bool _paused = true;
    bool _isEnabled = true;
};

}  // namespace ge
