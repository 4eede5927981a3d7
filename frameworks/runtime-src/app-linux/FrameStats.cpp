#include "FrameStats.h"

#include <algorithm>
#include <cstdio>

void FrameStats::start() { _since = Clock::now(); }

void FrameStats::frameDrawn(int frame) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - _since).count();
    if (frame < 1) return;
    if (static_cast<size_t>(frame) > _milliseconds.size()) _milliseconds.resize(static_cast<size_t>(frame), 0.0);
    _milliseconds[static_cast<size_t>(frame) - 1] = ms;
}

std::string FrameStats::summary() const {
    if (_milliseconds.empty()) return "no frames";
    std::vector<double> sorted = _milliseconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    const auto worst = std::max_element(_milliseconds.begin(), _milliseconds.end());
    char text[128];
    std::snprintf(text, sizeof text, "%zu frames: median %.2f ms, worst %.2f ms (frame %d)", n, median, *worst,
                  static_cast<int>(worst - _milliseconds.begin()) + 1);
    return text;
}
