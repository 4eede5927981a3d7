#pragma once
// The time each frame takes on the wall clock, for --stats: from the end of
// the previous frame's work (capture and input included there) to the end
// of the frame, so a written PNG does not count as the next frame's time.
// Start-up (from the process's start to the end of frame 2: the launch, the
// entry script, the launch's frame, which draws nothing, and the first frame
// that draws the game, loading its textures, fonts and shaders) is reported
// on its own, so that the play's frames are not measured against it.
#include <chrono>
#include <string>
#include <vector>

class FrameStats {
public:
    // The start-up is timed from here.
    FrameStats();

    // The next frame's time starts: before the first frame, and after each
    // frame's own work.
    void start();
    // Frame `frame` ended (its drawing and presenting done).
    void frameDrawn(int frame);

    // "start-up S ms (to the end of frame 2); ms per frame over N frames
    // (from frame 3): median X ms, worst Y ms (frame K)"; without frames past
    // the start-up, only the start-up; "no frames" without any.
    std::string summary() const;

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point _created;
    Clock::time_point _since;
    double _startupMs = -1;
    static constexpr int kStartupFrames = 2;
    std::vector<double> _milliseconds;  // per frame, from frame 3
};
