#pragma once
// A named event with opaque user data; listeners subscribe by name.
#include <string>

#include "core/Event.h"

namespace ge {

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);

    // Not owned: the producer keeps it alive for the dispatch.
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

    const std::string& getEventName() const { return _eventName; }

protected:
    void* _userData = nullptr;
    std::string _eventName;
};

}  // namespace ge
