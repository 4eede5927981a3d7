/*
 * Sorts mouse events by type into four callbacks set after create(), and counts as available even
 * while all of them are empty.
 */
#pragma once
// Mouse buttons, moves and scrolls; each callback is optional.
#include <functional>

#include "scene/EventListener.h"

namespace ge {

class EventListenerMouse : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerMouse* create();

    bool checkAvailable() override;
    EventListenerMouse* clone() override;

    std::function<void(Event*)> onMouseDown;
    std::function<void(Event*)> onMouseUp;
    std::function<void(Event*)> onMouseMove;
    std::function<void(Event*)> onMouseScroll;

    EventListenerMouse() = default;
    bool init();
};

}  // namespace ge
