/*
 * Hands simulated accelerometer samples to the live MotionManager objects, which enter and leave a
 * shared list in their constructor and destructor. push defers a sample to the engine thread
 * through the scheduler, and deliver calls the handlers directly.
 */
#include "motion/MotionManager.h"

#include <algorithm>
#include <vector>

#include "core/Director.h"
#include "core/Scheduler.h"

namespace platform {

namespace {

// Every live manager; main thread only.
std::vector<MotionManager*>& managers() {
    static std::vector<MotionManager*> list;
    return list;
}

}  // namespace

MotionManager::MotionManager() { managers().push_back(this); }

MotionManager::~MotionManager() { std::erase(managers(), this); }

void MotionManager::startAccelerometerUpdates(Handler handler) { _handler = std::move(handler); }

void MotionManager::stopAccelerometerUpdates() { _handler = nullptr; }

void SimulatedAccelerometer::push(const AccelerometerData& sample) {
    ge::Scheduler* scheduler = ge::Director::getInstance()->getScheduler();
    // Without a scheduler the sample is dropped.
    if (scheduler) scheduler->performFunctionInEngineThread([sample] { deliver(sample); });
}

void SimulatedAccelerometer::deliver(const AccelerometerData& sample) {
    // Iterates over a copy because handlers may create or destroy managers, which changes the live
    // list. A manager created during delivery does not get this sample.
    const std::vector<MotionManager*> current = managers();
    for (MotionManager* manager : current) {
        // A handler may stop or destroy another manager.
        if (std::find(managers().begin(), managers().end(), manager) == managers().end()) continue;
        // The handler is copied so that it may stop or restart its own manager without destroying
        // the function being run.
        if (MotionManager::Handler handler = manager->_handler) handler(sample);
    }
}

}  // namespace platform
