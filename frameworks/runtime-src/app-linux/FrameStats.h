#pragma once
// The time each frame takes on the wall clock, for --stats: from the end of
// the previous frame's work (capture and input included there) to the end
// of the frame, so a written PNG does not count as the next frame's time.
#include <chrono>
#include <string>
#include <vector>

class FrameStats {
public:
    // The next frame's time starts: before the first frame, and after each
    // frame's own work.
    void start();
    // Frame `frame` ended (its drawing and presenting done).
    void frameDrawn(int frame);

    // "N frames: median X ms, worst Y ms (frame K)", or "no frames".
    std::string summary() const;

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point _since;
    std::vector<double> _milliseconds;  // per frame, from frame 1
};
