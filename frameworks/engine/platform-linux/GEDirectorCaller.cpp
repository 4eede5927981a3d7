#include "platform-linux/GEDirectorCaller.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "core/Director.h"
#include "core/Log.h"
#include "foundation/MainQueue.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLView.h"

namespace ge {
namespace {

GEDirectorCaller* s_sharedCaller = nullptr;

// The Director's time in stepped mode, in microseconds. Static, so that a
// Director that outlives a stepped run never reads a dead variable.
int64_t s_steppedMicroseconds = 0;

int64_t monotonicMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

GEDirectorCaller* GEDirectorCaller::sharedDirectorCaller() {
    if (!s_sharedCaller) s_sharedCaller = new GEDirectorCaller();
    return s_sharedCaller;
}

GEDirectorCaller* GEDirectorCaller::current() { return s_sharedCaller; }

void GEDirectorCaller::destroy() {
    GEDirectorCaller* caller = s_sharedCaller;
    if (!caller) return;
    s_sharedCaller = nullptr;
    caller->stopMainLoop();
    // Inside a frame the caller is still on the stack: it deletes itself
    // when the frame returns.
    if (caller->_framesInProgress > 0) {
        caller->_destroyPending = true;
    } else {
        delete caller;
    }
}

int GEDirectorCaller::refreshesPerFrame(double seconds) {
    const double refreshes = kRefreshRate * seconds;
    if (!(refreshes > 0)) return 0;
    if (refreshes >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(refreshes);
}

void GEDirectorCaller::startMainLoop() {
    stopMainLoop();
    _running = true;
    _refreshesSinceFrame = 0;
}

void GEDirectorCaller::stopMainLoop() {
    _running = false;
    _refreshesSinceFrame = 0;
}

void GEDirectorCaller::setAnimationInterval(double seconds) {
    if (!(seconds >= 0)) {
        log("ge: the animation interval %g is refused", seconds);
        return;
    }
    stopMainLoop();
    _interval = refreshesPerFrame(seconds);
    startMainLoop();
}

void GEDirectorCaller::doCaller() {
    Director* director = Director::getInstance();
    if (GLView* view = director->getOpenGLView()) {
        // Every GL view of this platform hands out its EglView here.
        if (auto* eglView = static_cast<EglView*>(view->getEAGLView())) eglView->makeCurrent();
    }
    ++_framesInProgress;
    // What workers handed to the main thread (replies of the SDKs' HTTP
    // sessions) runs before the frame, as the phone's run loop drains its
    // main queue whatever the engine's scheduler does.
    platform::MainQueue::shared().drain();
    director->mainLoop();
    if (--_framesInProgress == 0 && _destroyPending) delete this;
}

bool GEDirectorCaller::tick() {
    if (!_running) return false;
    if (++_refreshesSinceFrame < std::max(_interval, 1)) return false;
    _refreshesSinceFrame = 0;
    doCaller();
    return true;
}

int GEDirectorCaller::runRealTime(int maxFrames, const FrameObserver& observer,
                                  const std::function<bool()>& shouldQuit) {
    using clock = std::chrono::steady_clock;
    const auto refresh = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / kRefreshRate));
    int frames = 0;
    auto nextRefresh = clock::now();
    for (;;) {
        GEDirectorCaller* caller = current();
        if (!caller || !caller->isRunning()) break;
        if (shouldQuit && shouldQuit()) break;
        nextRefresh += refresh;
        if (caller->tick()) {
            ++frames;
            if (observer && !observer(frames)) break;
            if (maxFrames > 0 && frames >= maxFrames) break;
        }
        // A frame that took longer than a few refreshes is not caught up
        // with a burst of frames: the schedule restarts from now.
        auto now = clock::now();
        if (now > nextRefresh + 4 * refresh) nextRefresh = now;
        std::this_thread::sleep_until(nextRefresh);
    }
    return frames;
}

int GEDirectorCaller::runStepped(int frames, double delta, const FrameObserver& observer) {
    s_steppedMicroseconds = monotonicMicroseconds();
    int ran = 0;
    while (ran < frames) {
        GEDirectorCaller* caller = current();
        if (!caller || !caller->isRunning()) break;
        double step = delta > 0 ? delta : static_cast<double>(std::max(caller->interval(), 1)) / kRefreshRate;
        s_steppedMicroseconds += std::llround(step * 1e6);
        Director::getInstance()->setFrameClock([](int64_t* microseconds) {
            *microseconds = s_steppedMicroseconds;
            return true;
        });
        caller->doCaller();
        ++ran;
        if (observer && !observer(ran)) break;
    }
    // Back to real time, unless the run ended with the Director (its view
    // ended and took the clock with it).
    if (current()) Director::getInstance()->setFrameClock(nullptr);
    return ran;
}

}  // namespace ge
