#pragma once
// A key press or release. The key code is whatever its creator chose (in
// this system keyboard events come from scripts).
#include "core/Event.h"

namespace ge {

class EventKeyboard : public Event {
public:
    EventKeyboard(int keyCode, bool isPressed);

private:
    friend class EventListenerKeyboard;
    friend class EventDispatcher;  // a hold keeps a held-back key's release
    int _keyCode;
    bool _isPressed;
};

}  // namespace ge
