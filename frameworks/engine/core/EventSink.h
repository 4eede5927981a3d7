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
    // Delivers an input event (a key, a touch, a mouse button, an
    // acceleration sample) to its listeners at once. Input is part of the
    // frame: the delivery opens the frame guard (core/FrameScope.h), so a
    // listener cannot run a frame inside it.
    virtual void deliverInput(Event* event) = 0;

protected:
    ~EventSink() = default;
};

}  // namespace ge
