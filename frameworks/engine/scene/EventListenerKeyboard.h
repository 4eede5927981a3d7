/*
 * Splits key events between two callbacks that are set after create(); either one is enough to
 * make the listener available.
 */
#pragma once
// Key presses and releases.
#include <functional>

#include "scene/EventListener.h"

namespace ge {

class EventListenerKeyboard : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerKeyboard* create();

    bool checkAvailable() override;
    EventListenerKeyboard* clone() override;

    std::function<void(int keyCode, Event*)> onKeyPressed;
    std::function<void(int keyCode, Event*)> onKeyReleased;

    EventListenerKeyboard() = default;
    bool init();
};

}  // namespace ge
