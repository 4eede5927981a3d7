#pragma once
// The operations SDK's timing facilities, all delivering their work on the
// main loop: a shared one-second ticker that runs registered tasks every N
// ticks (TimerManager, Task), the online-seconds counter started by role
// reports (timer), and date conversions with two count-down drivers
// (HCCountdown). Main thread only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class RunLoopTimer;
}

class Task {
public:
    // A task that runs `handler` every `interval` ticks, with a new UUID.
    static std::shared_ptr<Task> initWithTimer(uint64_t interval, std::function<void()> handler);

    const std::string& taskID() const { return _taskID; }
    uint64_t timeI = 0;
    std::function<void()> event;

private:
    std::string _taskID;
};

class TimerManager {
public:
    static constexpr int kTicksPerCycle = 60;

    static TimerManager* shareManager();

    // Registers the task unless one with the same identifier is registered.
    void runTask(const std::shared_ptr<Task>& task);
    // Removes the given task record.
    void cancelTaskWithID(const std::shared_ptr<Task>& task);
    // Removes every task with this identifier.
    void cancelTaskWithtaskid(const std::string& taskID);

    std::vector<std::shared_ptr<Task>>& taskArray() { return _taskArray; }
    // One tick of the ticker (the one-second timer calls it).
    void tick();
    int tickCounter() const { return _counter; }

    // Back to a fresh process (tests).
    void resetForTesting();

private:
    TimerManager();
    void startTimer();

    std::vector<std::shared_ptr<Task>> _taskArray;
    platform::RunLoopTimer* _timer = nullptr;  // retained
    int _counter = 0;
};

// The online-seconds counter.
class timer {
public:
    static timer* sharedInstance();

    // Starts, or restarts, the counting: one step at once, then one a second.
    void createTimerWithTime();
    int32_t mnowTime = 0;

    void resetForTesting();

private:
    timer() = default;
    void stop();

    platform::RunLoopTimer* _source = nullptr;  // retained
    unsigned int _generation = 0;
};

class HCCountdown {
public:
    using Clock = std::chrono::system_clock;
    // day, hour, minute, second, running.
    using CountdownBlock = std::function<void(int, int, int, int, bool)>;

    HCCountdown() = default;
    ~HCCountdown();
    HCCountdown(const HCCountdown&) = delete;
    HCCountdown& operator=(const HCCountdown&) = delete;

    static Clock::time_point dateWithLong(int64_t seconds);
    // The current local time as "yyyy-MM-dd HH:mm:ss".
    static std::string getNowTimeString();
    // Whole seconds since 1970 (fractions cut downwards).
    static int64_t timeStampWithDate(Clock::time_point date);
    // The stamp as local time "yyyy-MM-dd HH:mm:ss" (24-hour clock).
    static std::string dateWithTimeStamp(int64_t seconds);

    // Calls `block` on the main loop at once and every second, until
    // destoryTimer; nothing when a driver runs.
    void countDownWithPER_SECBlock(std::function<void()> block);
    // Counts down from finish - start seconds, one call a second with the
    // remaining days, hours, minutes and seconds and running = true, then
    // one call with zeros and running = false; nothing when a driver runs.
    void countDownWithStratTimeStamp(int64_t start, int64_t finish, CountdownBlock block);
    // Logs the calendar difference of two "yyyy-MM-dd HH:mm:ss" texts.
    static void pleaseInsertStarTimeo(const std::string& start, const std::string& end);
    void destoryTimer();
    bool isRunning() const { return _timer != nullptr; }

private:
    // The driver: `step` at once and then every second while it answers true.
    void startDriver(std::function<bool()> step);

    platform::RunLoopTimer* _timer = nullptr;  // retained while running
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
