// Device services: DPI, the accelerometer path into events, the idle timer.
#include <gtest/gtest.h>

#include <vector>

#include "EngineReset.h"
#include "TestSupport.h"
#include "app/DeviceInfo.h"
#include "app/NotificationCenter.h"
#include "app/SystemApplication.h"
#include "core/Director.h"
#include "core/EventAcceleration.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerAcceleration.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "core/Scheduler.h"
#include "motion/MotionManager.h"
#include "platform-linux/Device.h"
#include "platform-linux/GCControllerConnectionEventHandler.h"
#include "platform-linux/GEAccelerometerDispatcher.h"
#include "platform-linux/Screen.h"

namespace {

using platform::DeviceInfo;
using platform::InterfaceOrientation;
using platform::UserInterfaceIdiom;

// Only the idiom is set here. A test that needs another field changed sets it on the returned
// copy.
DeviceInfo deviceOf(UserInterfaceIdiom idiom) {
    DeviceInfo info;
    info.idiom = idiom;
    return info;
}

TEST(DeviceDpi, FollowsTheIdiomAndTheScreenScale) {
    // Each expected value is a base for the idiom times the scale: 163 × 3 = 489 for a phone, 132
    // × 2 = 264 for a pad, 160 × 2 = 320 when the idiom is unspecified.
    EXPECT_EQ(ge::Device::computeDPI(deviceOf(UserInterfaceIdiom::Phone), 3), 489);
    EXPECT_EQ(ge::Device::computeDPI(deviceOf(UserInterfaceIdiom::Pad), 2), 264);
    EXPECT_EQ(ge::Device::computeDPI(deviceOf(UserInterfaceIdiom::Phone), 1), 163);
    EXPECT_EQ(ge::Device::computeDPI(deviceOf(UserInterfaceIdiom::TV), 1), 160);
    EXPECT_EQ(ge::Device::computeDPI(deviceOf(UserInterfaceIdiom::Unspecified), 2), 320);
    // Truncated, not rounded: 2.5 × 163 = 407.5.
    EXPECT_EQ(ge::Device::computeDPI(deviceOf(UserInterfaceIdiom::Phone), 2.5f), 407);

    // With both flags off, neither the idiom nor the scale counts: the result is the plain 163,
    // where the same pad at scale 2 gave 264 above.
    DeviceInfo old = deviceOf(UserInterfaceIdiom::Pad);
    old.reportsIdiom = false;
    old.screenReportsScale = false;
    EXPECT_EQ(ge::Device::computeDPI(old, 2), 163);
}

// The remembered value lasts as long as the process, so the first getDPI() of the process has to
// be the one made here under the phone at scale 3.
TEST(DeviceDpi, IsWorkedOutOnceAndRemembered) {
    DeviceInfo& current = DeviceInfo::current();
    // A copy, not a reference: the lines below overwrite the shared object itself.
    const DeviceInfo saved = current;
    const ge::Rect bounds = ge::Screen::getMainScreenBounds();
    const float scale = ge::Screen::getMainScreenScale();
    current = deviceOf(UserInterfaceIdiom::Phone);
    ASSERT_TRUE(ge::Screen::setMainScreen(ge::Size(375, 667), 3));
    EXPECT_EQ(ge::Device::getDPI(), 489);
    // Computed afresh, a pad at scale 2 would give 264. Still reading 489 shows that the first
    // answer is kept.
    current = deviceOf(UserInterfaceIdiom::Pad);
    ASSERT_TRUE(ge::Screen::setMainScreen(ge::Size(768, 1024), 2));
    EXPECT_EQ(ge::Device::getDPI(), 489);
    current = saved;
    ge::Screen::setMainScreen(bounds.size, scale);
}

TEST(DeviceScreen, KeepScreenOnSetsTheIdleTimerFlag) {
    platform::SystemApplication& application = platform::SystemApplication::shared();
    ge::Device::setKeepScreenOn(true);
    EXPECT_TRUE(application.isIdleTimerDisabled());
    ge::Device::setKeepScreenOn(false);
    EXPECT_FALSE(application.isIdleTimerDisabled());
}

// Collects what comes out at the far end of the accelerometer path: a pushed sample is turned to
// the interface orientation, sent as an event and copied into `received` by a listener.
class AccelerometerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        director = ge::Director::getInstance();
        // Without a GL view the Director leaves its dispatcher off.
        director->getEventDispatcher()->setEnabled(true);
        // The event is copied by value, so the tests can read it after the callback has returned.
        // The lambda captures the fixture, which is why TearDown takes the listener off again.
        listener = ge::EventListenerAcceleration::create([this](ge::Acceleration* acc, ge::Event*) {
            received.push_back(*acc);
        });
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    // The order matters: the sensor goes off first, and the listener is removed through `director`
    // before resetEngine() takes the engine down.
    void TearDown() override {
        ge::Device::setAccelerometerEnabled(false);
        platform::SystemApplication::shared().reset();
        director->getEventDispatcher()->removeEventListener(listener);
        ge::test::resetEngine();
    }

    // Pushes a sample through the simulated sensor and runs the main loop's queue.
    void sense(double x, double y, double z, double timestamp = 0) {
        platform::SimulatedAccelerometer::push({x, y, z, timestamp});
        // A delta of 0 moves no timer forward. A sample that gets through is in `received` when
        // this returns, so a test can check it at once.
        director->getScheduler()->update(0);
    }

    ge::Director* director = nullptr;
    ge::EventListenerAcceleration* listener = nullptr;
    std::vector<ge::Acceleration> received;
};

TEST_F(AccelerometerTest, SamplesAreTurnedToTheInterfaceOrientation) {
    // For a device sample (x, y) the rows expect (x, y), (-y, -x), (-y, x) and (y, -x). The two
    // inputs differ in size, so a swapped axis shows up as well as a wrong sign.
    struct Row {
        InterfaceOrientation orientation;
        double x, y;
    };
    // Device sample (x 0.25, y 0.5): each orientation's remap.
    const Row rows[] = {
        {InterfaceOrientation::Portrait, 0.25, 0.5},
        {InterfaceOrientation::PortraitUpsideDown, -0.5, -0.25},
        {InterfaceOrientation::LandscapeRight, -0.5, 0.25},
        {InterfaceOrientation::LandscapeLeft, 0.5, -0.25},
    };
    ge::Device::setAccelerometerEnabled(true);
    for (const Row& row : rows) {
        // Emptied for each row, so that received[0] is this row's sample and the count of 1 holds.
        received.clear();
        platform::SystemApplication::shared().setStatusBarOrientation(row.orientation);
        sense(0.25, 0.5, -1.0, 12.5);
        ASSERT_EQ(received.size(), 1u) << static_cast<int>(row.orientation);
        EXPECT_DOUBLE_EQ(received[0].x, row.x) << static_cast<int>(row.orientation);
        EXPECT_DOUBLE_EQ(received[0].y, row.y) << static_cast<int>(row.orientation);
        EXPECT_DOUBLE_EQ(received[0].z, -1.0);
        EXPECT_DOUBLE_EQ(received[0].timestamp, 12.5);
    }
}

TEST_F(AccelerometerTest, NothingArrivesWhileDisabledOrWithoutAnOrientation) {
    // The accelerometer has not been enabled yet in this test, so the sample must go nowhere.
    sense(0.1, 0.2, 0.3);
    EXPECT_TRUE(received.empty());

    ge::Device::setAccelerometerEnabled(true);
    ge::Device::setAccelerometerInterval(0.05f);
    // The interval is given as a float and read back as a double. Widening 0.05f gives about
    // 0.0500000007, not 0.05, so the expected value is widened in the same way.
    EXPECT_DOUBLE_EQ(ge::GEAccelerometerDispatcher::sharedAccelerometerDispather()->getAccelerometerInterval(),
                     static_cast<double>(0.05f));

    ge::test::LogCapture log;
    // The sensor is on by now, which leaves the unknown orientation as the one reason for the
    // sample to be dropped.
    platform::SystemApplication::shared().setStatusBarOrientation(InterfaceOrientation::Unknown);
    sense(0.1, 0.2, 0.3);
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(log.contains("unknow orientation"));

    ge::Device::setAccelerometerEnabled(false);
    // Portrait delivered samples in the test above, so here the disabled sensor alone must hold
    // this one back.
    platform::SystemApplication::shared().setStatusBarOrientation(InterfaceOrientation::Portrait);
    sense(0.1, 0.2, 0.3);
    EXPECT_TRUE(received.empty());
}

TEST(GameControllers, ConnectionsReachTheBlocks) {
    std::vector<std::string> seen;
    // Only the address of `pad` matters: it plays the controller, and the blocks compare pointers
    // to see that the posted object arrives unchanged.
    int pad = 0;
    ge::GCControllerConnectionEventHandler::getInstance()->observerConnection(
        [&](const void* controller) { seen.push_back(controller == &pad ? "connected" : "?"); },
        [&](const void* controller) { seen.push_back(controller == &pad ? "disconnected" : "?"); });
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(ge::GCControllerConnectionEventHandler::kDidConnectNotification, &pad);
    center.post(ge::GCControllerConnectionEventHandler::kDidDisconnectNotification, &pad);
    // The blocks hold references to locals of this test, so the handler has to be gone before they
    // are. The post that follows must reach no block and leave `seen` at two entries.
    ge::GCControllerConnectionEventHandler::destroyInstance();
    center.post(ge::GCControllerConnectionEventHandler::kDidConnectNotification, &pad);
    EXPECT_EQ(seen, (std::vector<std::string>{"connected", "disconnected"}));
}

}  // namespace
