#pragma once
// Custom events, keyed by the event name given at creation. Also the base of
// other subsystems' named listeners.
#include <functional>
#include <string>

#include "scene/EventListener.h"

namespace ge {

class EventCustom;

class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName,
                                       const std::function<void(EventCustom*)>& callback);

    bool checkAvailable() override;
    EventListenerCustom* clone() override;

    EventListenerCustom() = default;
    bool init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback);

protected:
    std::function<void(EventCustom*)> _onCustomEvent;
};

}  // namespace ge
