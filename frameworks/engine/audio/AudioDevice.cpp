/*
 * Opens, shares and closes the process's single OpenAL output. acquire tries the playback device
 * first and falls back to a loopback device drained by a thread, or opens a capture loopback when
 * one was requested; release counts users down and closes with the last. All state lives in one
 * State object whose mutex each public method takes. The silent thread works without that mutex,
 * which lets closeLocked join it while holding the lock.
 */
#include "audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <string>

#include "core/Log.h"
#include "core/LogLevel.h"

namespace ge::audio {
namespace {

// OpenAL probes ALSA for a sound card, and ALSA writes every failed probe
// to standard error ("cannot find card '0'" and the like) on a machine
// without one. Its messages go to the debug log instead: the library is the
// one OpenAL loads, so its error handler is shared.
__attribute__((format(printf, 5, 6))) void alsaMessage(const char* file, int line, const char* function, int error,
                                                        const char* format, ...) {
    // Longer messages are cut to fit, as vsnprintf never writes past the given size.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ge::logDebug("audio: ALSA %s:%d (%s): %s%s%s", file ? file : "?", line, function ? function : "?", text,
                 error ? ": error " : "", error ? std::to_string(error).c_str() : "");
}

void quietenDeviceProbing() {
    static std::once_flag once;
    std::call_once(once, [] {
        // OpenAL's own reports of the devices it could not open (standard
        // error, "AL lib: (EE) ...") only when debug lines are shown, unless
        // the user chose a level.
        if (ge::getLogLevel() > ge::LogLevel::Debug) setenv("ALSOFT_LOGLEVEL", "0", 0);
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        // Without the ALSA library there are no messages to redirect.
        if (!alsa) return;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(alsaMessage);
    });
}

constexpr int kSilentOutputRate = 44100;
constexpr int kSilentChunkFrames = 441;  // 10 ms

// Entry points of the loopback extension, looked up at run time because an OpenAL library need not
// offer them.
struct LoopbackApi {
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT isSupported = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;

    // True only when the extension and all three functions are there, so the callers can use the
    // pointers unchecked after it.
    bool load() {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
        open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        isSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        return open && isSupported && render;
    }
};

// Guarded by mutex, except that the silent thread reads api and stopSilent without it. api is
// filled before that thread starts and is not loaded again while it runs, because acquire returns
// early for an open context.
struct State {
    std::mutex mutex;
    int users = 0;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    int captureRate = 0;       // requested capture mode
    bool capturing = false;    // the open device is a capture device
    LoopbackApi api;
    std::thread silentThread;  // renders the silent output
    std::atomic<bool> stopSilent{false};
};

State& state() {
    static State* s = new State();  // outlives static destructors of users
    return *s;
}

// Capture renders floats, which the mixer does not dither, so silence reads
// back as exact zeros; the silent output renders 16-bit samples.
ALCdevice* openLoopback(State& s, int rate, ALCenum type, ALCcontext** context) {
    *context = nullptr;
    if (!s.api.load()) return nullptr;
    ALCdevice* device = s.api.open(nullptr);
    if (!device) return nullptr;
    // Pairs of attribute and value, ended by a zero.
    ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, type, ALC_FREQUENCY, rate, 0};
    // Asked before the context is created; on refusal the device is closed here, so a caller gets
    // both device and context or neither.
    if (!s.api.isSupported(device, rate, ALC_STEREO_SOFT, type)) {
        alcCloseDevice(device);
        return nullptr;
    }
    *context = alcCreateContext(device, attrs);
    if (!*context) {
        alcCloseDevice(device);
        return nullptr;
    }
    return device;
}

// Renders at the pace of a real card: 441 frames at 44100 Hz make a step of 10000 microseconds.
// The wake-up time advances by whole steps instead of being taken from the current time, so a late
// round is caught up and delays do not add up.
void runSilentOutput(State* s, ALCdevice* device) {
    std::vector<int16_t> scratch(kSilentChunkFrames * 2);
    auto next = std::chrono::steady_clock::now();
    const auto step = std::chrono::microseconds(1000000LL * kSilentChunkFrames / kSilentOutputRate);
    while (!s->stopSilent.load()) {
        s->api.render(device, scratch.data(), kSilentChunkFrames);
        next += step;
        std::this_thread::sleep_until(next);
    }
}

// The caller holds s.mutex. The thread must end first because it renders on the device, and the
// context goes before the device it belongs to. Null members are skipped, so this also serves
// after a failed open.
void closeLocked(State& s) {
    if (s.silentThread.joinable()) {
        s.stopSilent = true;
        s.silentThread.join();
        // Cleared for the next silent thread, which would otherwise end at once.
        s.stopSilent = false;
    }
    if (alcGetCurrentContext() == s.context) alcMakeContextCurrent(nullptr);
    if (s.context) alcDestroyContext(s.context);
    if (s.device) alcCloseDevice(s.device);
    s.device = nullptr;
    s.context = nullptr;
    s.loopback = false;
    s.capturing = false;
}

}  // namespace

ALCcontext* AudioDevice::acquire() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.users > 0 && s.context) {
        ++s.users;
        alcMakeContextCurrent(s.context);
        return s.context;
    }
    // A capture request that fails does not fall back to a playback device; acquire then returns
    // null.
    if (s.captureRate > 0) {
        s.device = openLoopback(s, s.captureRate, ALC_FLOAT_SOFT, &s.context);
        s.loopback = s.capturing = s.device != nullptr;
    } else {
        quietenDeviceProbing();
        s.device = alcOpenDevice(nullptr);
        if (s.device) {
            s.context = alcCreateContext(s.device, nullptr);
            // A device that opens but gives no context is treated like no device, which leads to
            // the silent output.
            if (!s.context) {
                alcCloseDevice(s.device);
                s.device = nullptr;
            }
        }
        if (!s.device) {
            ge::log("audio: no playback device; sounds play to a silent output");
            s.device = openLoopback(s, kSilentOutputRate, ALC_SHORT_SOFT, &s.context);
            if (s.device) {
                s.loopback = true;
                // The thread gets the device as an argument, so it need not read s.device, which
                // the mutex guards.
                s.silentThread = std::thread(runSilentOutput, &s, s.device);
            }
        }
    }
    if (!s.context) {
        ge::log("audio: no OpenAL output could be opened");
        // The user count is still 0 here, so the next acquire tries to open an output again.
        closeLocked(s);
        return nullptr;
    }
    alcMakeContextCurrent(s.context);
    s.users = 1;
    return s.context;
}

void AudioDevice::release() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A release without a matching acquire is ignored instead of driving the count below zero.
    if (s.users <= 0) return;
    if (--s.users == 0) closeLocked(s);
}

ALCcontext* AudioDevice::context() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.context;
}

ALCdevice* AudioDevice::device() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.device;
}

// Only records the request. With a playback device open, setCaptureMode(48000) leaves
// isCaptureMode() false until the last release and the next acquire.
void AudioDevice::setCaptureMode(int rate) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.captureRate = rate > 0 ? rate : 0;
}

bool AudioDevice::isCaptureMode() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.capturing;
}

std::vector<int16_t> AudioDevice::render(size_t frames) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The silent output also gives an empty result, since its own thread does the rendering.
    if (!s.capturing || !s.device) return {};
    std::vector<float> mixed(frames * 2);
    // The mutex stays held during the render, so a release on another thread cannot close the
    // device under it.
    s.api.render(s.device, mixed.data(), static_cast<ALCsizei>(frames));
    std::vector<int16_t> out(frames * 2);
    for (size_t i = 0; i < mixed.size(); ++i) {
        // Clamped before the cast because full scale does not fit: 1.0 becomes 32768 and is held
        // at 32767, while -1.0 gives -32768 and 0.5 gives 16384.
        const float v = std::clamp(mixed[i] * 32768.0f, -32768.0f, 32767.0f);
        out[i] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

}  // namespace ge::audio
