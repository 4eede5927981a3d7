// The SDK's ticker with its tasks, the count-down drivers and the date
// conversions, on the main loop's clock.
#include <cstdlib>
#include <ctime>

#include "FacadeTestSupport.h"

namespace facadetest {
namespace {

// Each test registers tasks or starts a driver, moves the scheduler by hand and counts the calls,
// so none waits for real seconds. With a count-down driver pass() delivers the first call at once,
// and advance(n) then brings one more for each second. The fixture empties the shared TimerManager
// before and after a test and sets the process to UTC, the zone the expected date texts are
// written in.
class SdkTimers : public FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        TimerManager::shareManager()->resetForTesting();
        // Copied into a string because setenv may overwrite the text getenv points to; savedTZ
        // stays empty when the variable was not set.
        if (const char* tz = std::getenv("TZ")) savedTZ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        // Tasks still registered refer to locals of the test body that no longer exist, so they go
        // before the base class drains the main queue.
        TimerManager::shareManager()->resetForTesting();
        if (savedTZ.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", savedTZ.c_str(), 1);
        }
        tzset();
        FacadeTest::TearDown();
    }
    std::string savedTZ;
};

TEST_F(SdkTimers, TasksRegisterOnceAndCancelByRecordOrIdentifier) {
    TimerManager* manager = TimerManager::shareManager();
    auto handler = [] {};
    auto first = Task::initWithTimer(10, handler);
    auto second = Task::initWithTimer(10, handler);
    EXPECT_NE(first->taskID(), second->taskID());
    EXPECT_EQ(first->taskID().size(), 36u);
    // The same record twice counts once, while second is a task of its own although its interval
    // and handler match: two entries, not three.
    manager->runTask(first);
    manager->runTask(first);
    manager->runTask(second);
    EXPECT_EQ(manager->taskArray().size(), 2u);

    manager->cancelTaskWithtaskid("nobody");
    EXPECT_EQ(manager->taskArray().size(), 2u);
    manager->cancelTaskWithtaskid(second->taskID());
    ASSERT_EQ(manager->taskArray().size(), 1u);
    EXPECT_EQ(manager->taskArray()[0], first);
    // This new record was never registered, so nothing is cancelled: equal interval and handler do
    // not make a match.
    manager->cancelTaskWithID(Task::initWithTimer(10, handler));
    EXPECT_EQ(manager->taskArray().size(), 1u);
    manager->cancelTaskWithID(first);
    EXPECT_TRUE(manager->taskArray().empty());
}

TEST_F(SdkTimers, TheTickerRunsEachTaskEveryIntervalAcrossTheTurnOfTheCycle) {
    TimerManager* manager = TimerManager::shareManager();
    std::vector<int> everyTen, everyTick, zero;
    int second = 0;
    manager->runTask(Task::initWithTimer(10, [&] { everyTen.push_back(second); }));
    manager->runTask(Task::initWithTimer(1, [&] { everyTick.push_back(second); }));
    // An interval of zero does not mean every tick: this task runs once a cycle, three times in
    // the 130 ticks.
    manager->runTask(Task::initWithTimer(0, [&] { zero.push_back(second); }));
    for (second = 0; second < 130; ++second) advance(1);
    // Evenly spaced: the turn from one minute to the next keeps the pace.
    ASSERT_EQ(everyTen.size(), 13u);
    for (size_t k = 1; k < everyTen.size(); ++k) EXPECT_EQ(everyTen[k] - everyTen[k - 1], 10) << k;
    EXPECT_EQ(everyTick.size(), 130u);
    ASSERT_EQ(zero.size(), 3u);
    EXPECT_EQ(zero[1] - zero[0], TimerManager::kTicksPerCycle);
}

TEST_F(SdkTimers, DateConversions) {
    // 2023-11-14 13:05:09 UTC: the afternoon reads as such.
    EXPECT_EQ(HCCountdown::dateWithTimeStamp(1699967109), "2023-11-14 13:05:09");
    EXPECT_EQ(HCCountdown::timeStampWithDate(HCCountdown::dateWithLong(1699967109) + std::chrono::milliseconds(900)),
              1699967109);
    // Half a second before the epoch belongs to second -1; cutting toward zero would give 0.
    EXPECT_EQ(HCCountdown::timeStampWithDate(HCCountdown::dateWithLong(-1) + std::chrono::milliseconds(500)), -1);
    EXPECT_EQ(HCCountdown::getNowTimeString().size(), 19u);

    ge::test::LogCapture log;
    // Month ends: 2024-02-29 stands for "a month after January 31".
    HCCountdown::pleaseInsertStarTimeo("2023-01-31 23:59:50", "2024-03-01 00:00:05");
    EXPECT_TRUE(log.contains("两个时间相差1年1月0日0小时0分钟15秒"));
    HCCountdown::pleaseInsertStarTimeo("2024-05-03 10:00:00", "2024-05-01 08:30:01");
    // The parts that differ all take the minus sign: back 2 days to May 1 10:00:00, 1 hour to
    // 09:00:00, 29 minutes to 08:31:00, 59 seconds to 08:30:01.
    EXPECT_TRUE(log.contains("两个时间相差0年0月-2日-1小时-29分钟-59秒"));
}

TEST_F(SdkTimers, ACountDownCallsOnceASecondThenEndsWithZeros) {
    std::vector<std::string> calls;
    auto countdown = std::make_unique<HCCountdown>();
    auto record = [&](int d, int h, int m, int s, bool running) {
        calls.push_back(std::to_string(d) + ":" + std::to_string(h) + ":" + std::to_string(m) + ":" +
                        std::to_string(s) + (running ? " on" : " off"));
    };
    countdown->countDownWithStratTimeStamp(1000, 1000 + 86400 + 3600 + 62, record);
    EXPECT_TRUE(countdown->isRunning());
    pass();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "1:1:1:2 on");
    advance(2);
    EXPECT_EQ(calls.back(), "1:1:1:0 on");
    // A second request while it runs is ignored.
    countdown->countDownWithPER_SECBlock([&] { calls.push_back("tick"); });
    advance(1);
    EXPECT_EQ(calls.back(), "1:1:0:59 on");
    countdown->destoryTimer();
    EXPECT_FALSE(countdown->isRunning());
    advance(3);
    // One call from pass(), two from advance(2), one from advance(1): the ignored request added no
    // "tick", the stopped driver nothing.
    EXPECT_EQ(calls.size(), 4u);

    calls.clear();
    countdown->countDownWithStratTimeStamp(50, 52, record);
    pass();
    // Two seconds more than the count needs: nothing follows the "off" call, and the driver stops
    // by itself, ready for the next start below.
    advance(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"0:0:0:2 on", "0:0:0:1 on", "0:0:0:0 off"}));
    EXPECT_FALSE(countdown->isRunning());

    // A finish before the start ends at once.
    calls.clear();
    countdown->countDownWithStratTimeStamp(60, 50, record);
    pass();
    EXPECT_EQ(calls, (std::vector<std::string>{"0:0:0:0 off"}));

    // The per-second driver runs until stopped; a driver gone with its
    // object calls nothing more.
    int ticks = 0;
    countdown->countDownWithPER_SECBlock([&] { ++ticks; });
    pass();
    advance(3);
    EXPECT_EQ(ticks, 4);
    countdown.reset();
    advance(3);
    EXPECT_EQ(ticks, 4);
    HCCountdown idle;
    idle.destoryTimer();
    EXPECT_FALSE(idle.isRunning());
}

}  // namespace
}  // namespace facadetest
