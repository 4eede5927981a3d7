#pragma once
// Turns accelerometer samples into acceleration events: each sample is
// turned to the interface orientation and dispatched at once through the
// Director's event dispatcher, on the thread that delivered it (the main
// loop).
#include "motion/MotionManager.h"

namespace ge {

class Acceleration;

class GEAccelerometerDispatcher {
public:
    // Created on first use.
    static GEAccelerometerDispatcher* sharedAccelerometerDispather();
    static void destroyInstance();

    void setAccelerometerEnabled(bool enabled);
    void setAccelerometerInterval(float seconds);
    bool isAccelerometerEnabled() const { return _motionManager.isAccelerometerActive(); }
    double getAccelerometerInterval() const { return _motionManager.accelerometerUpdateInterval(); }

    // One sample, in the device's axes.
    void accelerometer(const platform::AccelerometerData& sample);

    GEAccelerometerDispatcher(const GEAccelerometerDispatcher&) = delete;
    GEAccelerometerDispatcher& operator=(const GEAccelerometerDispatcher&) = delete;

private:
    GEAccelerometerDispatcher();
    ~GEAccelerometerDispatcher();

    Acceleration* _acceleration;
    platform::MotionManager _motionManager;
};

}  // namespace ge
