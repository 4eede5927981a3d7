/*
 * Hands each sample to one callback, which is given at creation and stays a public member, so it
 * can be replaced or cleared later.
 */
#pragma once
// Accelerometer samples.
#include <functional>

#include "scene/EventListener.h"

namespace ge {

class Acceleration;

class EventListenerAcceleration : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);

    bool checkAvailable() override;
    EventListenerAcceleration* clone() override;

    std::function<void(Acceleration*, Event*)> onAccelerationEvent;

    EventListenerAcceleration() = default;
    bool init(const std::function<void(Acceleration*, Event*)>& callback);
};

}  // namespace ge
