#pragma once

// The one OpenAL device and context of the process, shared by both audio
// engines: each engine acquires it when it starts and releases it when it
// ends; the context is made current once and closed with the last release.
//
// Outputs:
//  - the system's default playback device;
//  - when there is none (no sound card), a silent output of our own: a
//    loopback device that a thread renders in real time and discards, so
//    sounds advance and end as they would on a card;
//  - in capture mode (tests), a loopback device that renders only when asked
//    (`render`), handing back what was mixed.

#include <AL/alc.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ge::audio {

class AudioDevice {
public:
    // Opens the output on first acquire; null when no output could be
    // opened. Every successful acquire is matched by one release.
    static ALCcontext* acquire();
    static void release();
    // The context while one is open, else null.
    static ALCcontext* context();
    static ALCdevice* device();

    // Capture mode for tests: the next output opened is a loopback device of
    // this rate (stereo, signed 16-bit) that renders only through `render`.
    // Takes effect when no output is open. `rate` 0 turns it off.
    static void setCaptureMode(int rate);
    static bool isCaptureMode();
    // Renders `frames` stereo frames of the open capture device into the
    // result (interleaved left, right); empty when not capturing.
    static std::vector<int16_t> render(size_t frames);
};

}  // namespace ge::audio
