#pragma once
// What the layers below the scene graph need of the event dispatcher: one
// entry to hand it an event. The platform layer sends touches and
// acceleration samples through it (Director::getEventSink); the dispatcher
// itself (scene/EventDispatcher.h), which orders listeners by the scene
// graph, implements it.
namespace ge {

class Event;

class EventSink {
public:
    // Delivers the event to its listeners at once.
    virtual void dispatchEvent(Event* event) = 0;

protected:
    ~EventSink() = default;
};

}  // namespace ge
