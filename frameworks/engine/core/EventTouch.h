#pragma once
// A touch event: one code for the whole batch and the touches it concerns.
// The touches are not retained; the GL view owns them.
#include <vector>

#include "core/Event.h"

namespace ge {

class GLView;
class Touch;

class EventTouch : public Event {
public:
    // Most touches one event can carry (the GL view's touch table size).
    static const int MAX_TOUCHES = 15;

    enum class EventCode : int {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode code) { _eventCode = code; }
    const std::vector<Touch*>& getTouches() const { return _touches; }

protected:
    friend class GLView;
    friend class EventDispatcher;  // a hold passes on only some touches
    std::vector<Touch*> _touches;
    // Every producer sets the code before dispatching; a fresh event reads BEGAN.
    EventCode _eventCode = EventCode::BEGAN;
};

}  // namespace ge
