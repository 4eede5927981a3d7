#pragma once
// The motion manager's accelerometer, fed by a simulated sensor: tests and
// input replays push samples, and every manager with updates started
// receives them on the main loop (at the next scheduler update).
#include <functional>

namespace platform {

struct AccelerometerData {
    double x = 0;  // g
    double y = 0;
    double z = 0;
    double timestamp = 0;  // seconds
};

class MotionManager {
public:
    using Handler = std::function<void(const AccelerometerData&)>;

    MotionManager();
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    double accelerometerUpdateInterval() const { return _interval; }
    void setAccelerometerUpdateInterval(double seconds) { _interval = seconds; }

    void startAccelerometerUpdates(Handler handler);
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const { return static_cast<bool>(_handler); }

private:
    friend class SimulatedAccelerometer;
    double _interval = 0.1;
    Handler _handler;
};

class SimulatedAccelerometer {
public:
    // Main thread: the sample reaches the active managers at the next
    // scheduler update.
    static void push(const AccelerometerData& sample);
    // Main thread: the sample reaches the active managers now.
    static void deliver(const AccelerometerData& sample);
};

}  // namespace platform
