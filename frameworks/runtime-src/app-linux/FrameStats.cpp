/*
 * Measures each frame from the last call of start and sums the times up as text. The caller has to
 * call start again before each frame's work, or the time since the earlier start is counted in.
 */
#include "FrameStats.h"

#include <algorithm>
#include <cstdio>

FrameStats::FrameStats() : _created(Clock::now()), _since(_created) {}

void FrameStats::start() { _since = Clock::now(); }

void FrameStats::frameDrawn(int frame) {
    const Clock::time_point now = Clock::now();
    if (frame < 1) return;
    if (frame <= kStartupFrames) {
        // Measured from construction and overwritten by each start-up frame, so the value of frame
        // 2 stays once it ended.
        _startupMs = std::chrono::duration<double, std::milli>(now - _created).count();
        return;
    }
    // Frame 3 goes to index 0; a frame number that is skipped stays in the list as 0.0.
    const size_t index = static_cast<size_t>(frame - kStartupFrames - 1);
    if (index >= _milliseconds.size()) _milliseconds.resize(index + 1, 0.0);
    _milliseconds[index] = std::chrono::duration<double, std::milli>(now - _since).count();
}

std::string FrameStats::summary() const {
    if (_startupMs < 0) return "no frames";
    char text[192];
    const int used = std::snprintf(text, sizeof text, "start-up %.1f ms (to the end of frame %d)", _startupMs,
                                   kStartupFrames);
    if (_milliseconds.empty() || used < 0) return text;
    // Sorted in a copy, because the worst time's place in the original list gives its frame: index
    // 4 is frame 7.
    std::vector<double> sorted = _milliseconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    // Times of 4, 6, 8 and 20 give 7, the mean of the middle two.
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    const auto worst = std::max_element(_milliseconds.begin(), _milliseconds.end());
    std::snprintf(text + used, sizeof text - static_cast<size_t>(used),
                  "; ms per frame over %zu frames (from frame %d): median %.2f ms, worst %.2f ms (frame %d)", n,
                  kStartupFrames + 1, median, *worst, static_cast<int>(worst - _milliseconds.begin()) + kStartupFrames + 1);
    return text;
}
