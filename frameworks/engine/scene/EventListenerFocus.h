/*
 * Passes the widget losing focus and the one gaining it to a single callback, which must be set
 * before the listener counts as available.
 */
#pragma once
// Focus changes between widgets.
#include <functional>

#include "scene/EventListener.h"

namespace ge {

namespace ui {
class Widget;
}

class EventListenerFocus : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerFocus* create();

    bool checkAvailable() override;
    EventListenerFocus* clone() override;

    std::function<void(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)> onFocusChanged;

    EventListenerFocus() = default;
    bool init();
};

}  // namespace ge
