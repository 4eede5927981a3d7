/*
 * Receives accelerometer samples from the motion manager, maps their x and y to the current
 * interface orientation and hands the result to the Director's event sink. One Acceleration object
 * is reused for all samples, so it holds just the latest one.
 */
#include "platform-linux/GEAccelerometerDispatcher.h"

#include "app/SystemApplication.h"
#include "core/Director.h"
#include "core/EventAcceleration.h"
#include "core/EventSink.h"
#include "core/Log.h"

namespace ge {

namespace {
GEAccelerometerDispatcher* s_sharedDispatcher = nullptr;
}  // namespace

GEAccelerometerDispatcher* GEAccelerometerDispatcher::sharedAccelerometerDispather() {
    if (!s_sharedDispatcher) s_sharedDispatcher = new GEAccelerometerDispatcher();
    return s_sharedDispatcher;
}

void GEAccelerometerDispatcher::destroyInstance() {
    delete s_sharedDispatcher;
    s_sharedDispatcher = nullptr;
}

GEAccelerometerDispatcher::GEAccelerometerDispatcher() : _acceleration(new Acceleration()) {}

GEAccelerometerDispatcher::~GEAccelerometerDispatcher() {
    // The update handler captures `this` and writes to _acceleration, so updates stop before that
    // object is deleted.
    _motionManager.stopAccelerometerUpdates();
    delete _acceleration;
}

void GEAccelerometerDispatcher::setAccelerometerEnabled(bool enabled) {
    if (enabled) {
        _motionManager.startAccelerometerUpdates(
            [this](const platform::AccelerometerData& sample) { accelerometer(sample); });
    } else {
        _motionManager.stopAccelerometerUpdates();
    }
}

void GEAccelerometerDispatcher::setAccelerometerInterval(float seconds) {
    _motionManager.setAccelerometerUpdateInterval(static_cast<double>(seconds));
}

// Runs once per sample. The orientation is asked for each time, so a rotation takes effect from
// the next sample, and z is passed on unchanged.
void GEAccelerometerDispatcher::accelerometer(const platform::AccelerometerData& sample) {
    _acceleration->x = sample.x;
    _acceleration->y = sample.y;
    _acceleration->z = sample.z;
    _acceleration->timestamp = sample.timestamp;

    // Keeps the original x, since the cases below overwrite x before they work out y.
    const double t = _acceleration->x;
    switch (platform::SystemApplication::shared().statusBarOrientation()) {
        case platform::InterfaceOrientation::Portrait:
            break;
        case platform::InterfaceOrientation::PortraitUpsideDown:
            _acceleration->x = -_acceleration->y;
            _acceleration->y = -t;
            break;
        // A sample with x 0.1 and y -0.9 becomes x 0.9 and y 0.1 here, and x -0.9 and y -0.1 in
        // LandscapeLeft.
        case platform::InterfaceOrientation::LandscapeRight:
            _acceleration->x = -_acceleration->y;
            _acceleration->y = t;
            break;
        case platform::InterfaceOrientation::LandscapeLeft:
            _acceleration->x = _acceleration->y;
            _acceleration->y = -t;
            break;
        default:
            // No orientation to turn the sample to: it is dropped.
            log("unknow orientation");
            return;
    }

    EventSink* sink = Director::getInstance()->getEventSink();
    // Without a sink the sample is lost; nothing is queued for later.
    if (!sink) return;
    // The event lives on the stack and ends with this call.
    EventAcceleration event(*_acceleration);
    sink->deliverInput(&event);
}

}  // namespace ge
