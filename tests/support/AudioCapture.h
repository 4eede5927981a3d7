#pragma once
// The audio output in capture mode for a test: OpenAL mixes into memory
// only when the test renders, so what was played can be measured.

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/AudioDevice.h"

namespace ge::test {

constexpr int kCaptureRate = 44100;

struct CaptureMode {
    CaptureMode() { ge::audio::AudioDevice::setCaptureMode(kCaptureRate); }
    ~CaptureMode() { ge::audio::AudioDevice::setCaptureMode(0); }
};

// Root mean square of one channel (0 left, 1 right) of interleaved stereo.
inline double rms(const std::vector<int16_t>& stereo, int channel) {
    if (stereo.size() < 2) return 0.0;
    double sum = 0.0;
    for (size_t i = channel; i < stereo.size(); i += 2) sum += double(stereo[i]) * stereo[i];
    return std::sqrt(sum / double(stereo.size() / 2));
}

inline std::vector<int16_t> renderSeconds(double seconds) {
    return ge::audio::AudioDevice::render(static_cast<size_t>(seconds * kCaptureRate));
}

}  // namespace ge::test
