#pragma once
// A focus change between two widgets (neither is retained).
#include "core/Event.h"

namespace ge {

namespace ui {
class Widget;
}

class EventFocus : public Event {
public:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);

private:
    friend class EventListenerFocus;
    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;
};

}  // namespace ge
