/*
 * Drives timed work from repeating one-second run-loop timers: a shared ticker runs registered
 * tasks, a counter adds up online seconds, and a count-down object hands a step function to its
 * own driver. A timer is retained when its pointer is stored and given back through releaseTimer;
 * a set pointer means running, so a second start is either ignored or preceded by a stop. Calls
 * queued for the next loop pass are disarmed by a generation number or a weak token. The date
 * texts are in the device's local time zone.
 */
#include "operations/facade/SdkTimers.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/RunLoop.h"
#include "foundation/SdkLog.h"
#include "foundation/Crypto.h"

namespace {

constexpr double kSecond = 1.0;

// The struct is cleared first because strptime fills only what its format names. Any non-null end
// pointer counts as success, so text after the seconds is not looked at.
bool parseDate(const std::string& text, std::tm* out) {
    *out = std::tm{};
    return strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", out) != nullptr;
}

int daysInMonth(int year, int month);

// The date `months` months after `date`, the day kept within the month.
std::tm* addMonths(const std::tm& date, long months, std::tm* out) {
    *out = date;
    // Months are counted from January of the date's year, then split: November (10) plus 3 gives
    // 13, which is one year on and month 1, February. The sum must not be negative, or the month
    // would index before the day table.
    const long total = date.tm_mon + months;
    out->tm_year = date.tm_year + static_cast<int>(total / 12);
    out->tm_mon = static_cast<int>(total % 12);
    // 31 January plus one month becomes 28 or 29 February; left at 31, mktime would roll it over
    // into March.
    out->tm_mday = std::min(date.tm_mday, daysInMonth(1900 + out->tm_year, out->tm_mon));
    // -1 makes mktime work out summer time for the new date instead of keeping the old date's
    // flag.
    out->tm_isdst = -1;
    return out;
}

int daysInMonth(int year, int month) {  // month 0-11
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2024 and 2000 are leap years, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 1 && leap ? 29 : days[month];
}

}  // namespace

// ---------------------------------------------------------------- ticker

std::shared_ptr<Task> Task::initWithTimer(uint64_t interval, std::function<void()> handler) {
    auto task = std::make_shared<Task>();
    task->timeI = interval;
    task->event = std::move(handler);
    task->_taskID = platform::crypto::newUUID();
    return task;
}

TimerManager* TimerManager::shareManager() {
    static TimerManager* manager = new TimerManager();
    return manager;
}

TimerManager::TimerManager() { startTimer(); }

void TimerManager::startTimer() {
    if (_timer) return;
    platform::RunLoopTimer* ticker =
        platform::RunLoopTimer::scheduledTimer(kSecond, true, [this](platform::RunLoopTimer*) { tick(); });
    if (!ticker) return;
    ticker->retain();
    _timer = ticker;
}

void TimerManager::runTask(const std::shared_ptr<Task>& task) {
    if (!task) return;
    for (const auto& registered : _taskArray) {
        if (registered->taskID() == task->taskID()) return;
    }
    _taskArray.push_back(task);
}

void TimerManager::cancelTaskWithID(const std::shared_ptr<Task>& task) {
    // Compares pointers, so a different Task object with the same identifier stays;
    // cancelTaskWithtaskid goes by identifier.
    std::erase(_taskArray, task);
}

void TimerManager::cancelTaskWithtaskid(const std::string& taskID) {
    std::erase_if(_taskArray, [&](const std::shared_ptr<Task>& task) { return task->taskID() == taskID; });
}

void TimerManager::tick() {
    // A cycle of 60 ticks: a task every 10 ticks runs every 10 seconds,
    // across the turn of the cycle too.
    if (_counter == kTicksPerCycle) _counter = 0;
    // A task added by an event waits for the next tick, and one cancelled by an earlier event
    // still runs in this tick, since the copy keeps it alive.
    const std::vector<std::shared_ptr<Task>> tasks = _taskArray;  // an event may change the list
    for (const auto& task : tasks) {
        // Interval 0 is handled apart because a remainder by zero is undefined; it runs once a
        // cycle, at count 0. Interval 10 is due at 0, 10, 20, 30, 40 and 50.
        const bool due = task->timeI == 0 ? _counter == 0 : static_cast<uint64_t>(_counter) % task->timeI == 0;
        if (due && task->event) task->event();
    }
    ++_counter;
}

void TimerManager::resetForTesting() {
    _taskArray.clear();
    _counter = 0;
    // startTimer returns early while _timer is set, so the old timer has to go first.
    platform::releaseTimer(_timer);
    startTimer();
}

// ---------------------------------------------------------------- online seconds

timer* timer::sharedInstance() {
    static timer* counter = new timer();
    return counter;
}

void timer::createTimerWithTime() {
    stop();
    // stop has just raised the generation, so a step still queued by an earlier start finds
    // another number and adds nothing. mnowTime is not cleared: a restart counts on from the old
    // total.
    const unsigned int generation = _generation;
    auto step = [this, generation] {
        if (generation == _generation) ++mnowTime;
    };
    platform::performOnNextPass(step);
    platform::RunLoopTimer* source =
        platform::RunLoopTimer::scheduledTimer(kSecond, true, [step](platform::RunLoopTimer*) { step(); });
    if (!source) return;
    source->retain();
    _source = source;
}

void timer::stop() {
    ++_generation;
    platform::releaseTimer(_source);
}

void timer::resetForTesting() {
    stop();
    mnowTime = 0;
}

// ---------------------------------------------------------------- count-downs

HCCountdown::~HCCountdown() {
    destoryTimer();
    *_alive = false;
    sdk_log::debug("%s dealloc", "HCCountdown");
}

HCCountdown::Clock::time_point HCCountdown::dateWithLong(int64_t seconds) {
    return Clock::time_point(std::chrono::seconds(seconds));
}

std::string HCCountdown::getNowTimeString() {
    return dateWithTimeStamp(timeStampWithDate(Clock::now()));
}

int64_t HCCountdown::timeStampWithDate(Clock::time_point date) {
    // Rounding down matters before 1970: half a second before the epoch gives -1, where a plain
    // cast would give 0.
    return std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
}

std::string HCCountdown::dateWithTimeStamp(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&time, &local)) return std::string();
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

void HCCountdown::startDriver(std::function<bool()> step) {
    // The queued first call can outlive this object. The token expires once the object's _alive is
    // gone, and it is tested before _timer because a destroyed object's members must not be read.
    std::weak_ptr<bool> alive = _alive;
    auto fire = [this, alive, step] {
        if (alive.expired() || !_timer) return;
        // The timer is released only after the step returns, so isRunning is still true inside the
        // last call and a count-down started from there is ignored.
        if (!step()) destoryTimer();
    };
    platform::RunLoopTimer* source =
        platform::RunLoopTimer::scheduledTimer(kSecond, true, [fire](platform::RunLoopTimer*) { fire(); });
    if (!source) return;
    source->retain();
    _timer = source;
    // Queued after _timer is set, since fire does nothing while it is null.
    platform::performOnNextPass(fire);
}

void HCCountdown::countDownWithPER_SECBlock(std::function<void()> block) {
    if (_timer || !block) return;
    startDriver([block] {
        block();
        return true;
    });
}

void HCCountdown::countDownWithStratTimeStamp(int64_t start, int64_t finish, CountdownBlock block) {
    if (_timer || !block) return;
    const std::string startText = dateWithTimeStamp(start);
    const std::string finishText = dateWithTimeStamp(finish);
    pleaseInsertStarTimeo(finishText, startText);
    sdk_log::debug("timeStrWithSpam = %s-----%s", finishText.c_str(), startText.c_str());
    // A finish before the start counts as 0, so the first call is already the closing one.
    const int64_t span = std::max<int64_t>(0, finish - start);
    // Shared because the step is copied into both the timer's callback and the queued first call,
    // and they must lower one count.
    auto remaining = std::make_shared<int64_t>(span);
    startDriver([remaining, block] {
        if (*remaining <= 0) {
            block(0, 0, 0, 0, false);
            return false;
        }
        // The value before the decrement is reported: a span of 3 gives 3, 2, 1 and then the
        // closing zeros. 90061 seconds splits into 1 day, 1 hour, 1 minute and 1 second.
        const int64_t left = (*remaining)--;
        block(static_cast<int>(left / 86400), static_cast<int>((left % 86400) / 3600),
              static_cast<int>((left / 60) % 60), static_cast<int>(left % 60), true);
        return true;
    });
}

void HCCountdown::pleaseInsertStarTimeo(const std::string& start, const std::string& end) {
    std::tm from{}, to{};
    long parts[6] = {0, 0, 0, 0, 0, 0};
    if (parseDate(start, &from) && parseDate(end, &to)) {
        from.tm_isdst = -1;
        to.tm_isdst = -1;
        // mktime normalises the struct it is given, so it works on copies.
        std::tm first = from, last = to;
        const std::time_t firstTime = std::mktime(&first);
        const std::time_t lastTime = std::mktime(&last);
        const long sign = lastTime < firstTime ? -1 : 1;
        // The months below are counted forward from the earlier date; the sign is put back on all
        // the parts at the end.
        if (sign < 0) std::swap(from, to);
        const std::time_t target = sign < 0 ? firstTime : lastTime;
        // Whole months first (a day past the month's end is its last day),
        // then days, hours, minutes and seconds of what is left.
        long months = 0;
        while (months < 120000 && std::mktime(addMonths(from, months + 1, &first)) <= target) ++months;
        // From 31 January 00:00 to 1 March 12:00 in a leap year, one month reaches 29 February and
        // two would pass the target, which leaves 1 month, 1 day and 12 hours.
        std::tm anchor{};
        const std::time_t anchorTime = std::mktime(addMonths(from, months, &anchor));
        long rest = static_cast<long>(std::difftime(target, anchorTime));
        parts[0] = months / 12;
        parts[1] = months % 12;
        parts[2] = rest / 86400;
        rest %= 86400;
        parts[3] = rest / 3600;
        parts[4] = (rest / 60) % 60;
        parts[5] = rest % 60;
        for (long& part : parts) part *= sign;
    }
    // When either text does not parse, the six parts stay zero and the line is still logged.
    sdk_log::debug("两个时间相差%ld年%ld月%ld日%ld小时%ld分钟%ld秒", parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
}

void HCCountdown::destoryTimer() { platform::releaseTimer(_timer); }
