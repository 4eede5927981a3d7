#pragma once
// The frame clock. It stands for a display link on a 60 Hz screen: while it
// is started, every `interval` screen refreshes it makes the GL view's
// context current and runs one Director main loop. Two drivers feed it:
//   - real time: refreshes paced by the monotonic clock at 60 Hz (the client);
//   - stepped: frames back to back, the Director's clock advanced by a fixed
//     delta per frame (tests and captures: deterministic, as fast as GL goes).
// Main thread only.
#include <cstdint>
#include <functional>

namespace ge {

class GEDirectorCaller {
public:
    static constexpr int kRefreshRate = 60;

    // Called after each frame with its number (1, 2, ...); false stops the run.
    using FrameObserver = std::function<bool(int frame)>;

    // The shared caller, created on first use.
    static GEDirectorCaller* sharedDirectorCaller();
    // Stops the clock and forgets the shared caller. Safe inside a frame
    // (the GL view ends from within the Director's main loop).
    static void destroy();
    // The shared caller when it exists; never creates one.
    static GEDirectorCaller* current();

    // Refreshes per frame for an animation interval: trunc(60 x seconds),
    // so 1/60 s gives 1, 0.25 s gives 15 and anything below 1/60 s gives 0;
    // saturated at the largest int.
    static int refreshesPerFrame(double seconds);

    // Replaces a running clock with a new one counting from zero.
    void startMainLoop();
    void stopMainLoop();
    // Stops the clock, takes the new interval and starts it again; a negative
    // or NaN interval is refused with a log line and changes nothing.
    void setAnimationInterval(double seconds);
    // One frame: the view's context current, then the Director's main loop.
    void doCaller();

    int interval() const { return _interval; }
    void setInterval(int interval) { _interval = interval; }
    // Whether the clock is started (a display link exists).
    bool isRunning() const { return _running; }

    // One screen refresh; runs a frame when one is due and says whether it
    // did. An interval of 0 is taken as 1: a screen cannot refresh faster
    // than it does. The caller may be gone afterwards (see destroy).
    bool tick();

    // Real time: refreshes at 60 Hz until the clock stops, `maxFrames` frames
    // ran (0: no limit), `observer` returns false or `shouldQuit` says so.
    // Returns the number of frames run.
    static int runRealTime(int maxFrames, const FrameObserver& observer,
                           const std::function<bool()>& shouldQuit = {});
    // Stepped: `frames` frames back to back while the clock runs, the
    // Director's time advancing by `delta` seconds per frame (<= 0: the
    // current interval, at least one refresh). Returns the frames run.
    static int runStepped(int frames, double delta, const FrameObserver& observer = {});

private:
    GEDirectorCaller() = default;
    ~GEDirectorCaller() = default;

    int _interval = 1;
    bool _running = false;
    int _refreshesSinceFrame = 0;
    int _framesInProgress = 0;
    bool _destroyPending = false;
};

}  // namespace ge
