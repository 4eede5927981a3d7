#pragma once
// One accelerometer sample and the event that carries a copy of it.
#include "core/Event.h"

namespace ge {

class Acceleration : public Ref {
public:
    Acceleration() = default;
    Acceleration(const Acceleration& other) : Ref(), x(other.x), y(other.y), z(other.z), timestamp(other.timestamp) {}
    Acceleration& operator=(const Acceleration& other) {
        x = other.x;
        y = other.y;
        z = other.z;
        timestamp = other.timestamp;
        return *this;
    }

    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;
};

class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acc);

private:
    friend class EventListenerAcceleration;
    Acceleration _acc;
};

}  // namespace ge
