// OpenAL and libsndfile, opened on the first sound instead of at start-up
// (core/SystemLibrary.h): with their codec and output libraries (FLAC,
// Vorbis, Opus, Ogg, MPEG, LAME, ALSA, sndio) they are a dozen libraries
// loaded before main, whose symbols also lengthen every symbol lookup of
// what is loaded later (the GL driver), in runs that play nothing before
// their first frame. The engine links these definitions of the functions the
// audio code calls (the headers stay the libraries' own); each forwards to
// the loaded library. Without a library every call fails as it reports a
// failure (no device, no file; queries read zero), so nothing plays; the
// reason is logged once.
#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

#include "core/SystemLibrary.h"

namespace {

// The sonames of the libraries the headers describe.
constexpr const char* kOpenALSoname = "libopenal.so.1";
constexpr const char* kSndfileSoname = "libsndfile.so.1";

#define GE_OPENAL_FUNCTIONS(X)                                                                                    \
    X(alBufferData) X(alDeleteBuffers) X(alDeleteSources) X(alGenBuffers) X(alGenSources) X(alGetError)          \
    X(alGetListenerf) X(alGetSource3f) X(alGetSourcef) X(alGetSourcei) X(alListenerf) X(alSource3f)              \
    X(alSourcePause) X(alSourcePlay) X(alSourcePlayv) X(alSourceQueueBuffers) X(alSourceRewind) X(alSourceStop)   \
    X(alSourceStopv) X(alSourceUnqueueBuffers) X(alSourcef) X(alSourcei) X(alcCloseDevice) X(alcCreateContext)    \
    X(alcDestroyContext) X(alcGetCurrentContext) X(alcGetProcAddress) X(alcIsExtensionPresent)                    \
    X(alcMakeContextCurrent) X(alcOpenDevice)

// sf_writef_short: the tests and benchmarks write their sound files with it.
#define GE_SNDFILE_FUNCTIONS(X) \
    X(sf_open) X(sf_close) X(sf_command) X(sf_seek) X(sf_readf_short) X(sf_writef_short) X(sf_strerror)

#define GE_AUDIO_POINTER(name) decltype(&::name) name = nullptr;
struct OpenALFunctions {
    GE_OPENAL_FUNCTIONS(GE_AUDIO_POINTER)
};
struct SndfileFunctions {
    GE_SNDFILE_FUNCTIONS(GE_AUDIO_POINTER)
};
#undef GE_AUDIO_POINTER

#define GE_AUDIO_RESOLVE(name)                                                                                   \
    functions.name = reinterpret_cast<decltype(&::name)>(ge::systemlibrary::function(library, soname, #name, kFeature)); \
    if (!functions.name) return nullptr;

constexpr const char* kFeature = "audio";

// Each library's functions, or null when it or one of them is missing.
const OpenALFunctions* openal() {
    static const OpenALFunctions* const loaded = []() -> const OpenALFunctions* {
        const char* soname = kOpenALSoname;
        void* library = ge::systemlibrary::open(soname, kFeature);
        if (!library) return nullptr;
        static OpenALFunctions functions;
        GE_OPENAL_FUNCTIONS(GE_AUDIO_RESOLVE)
        return &functions;
    }();
    return loaded;
}

const SndfileFunctions* sndfile() {
    static const SndfileFunctions* const loaded = []() -> const SndfileFunctions* {
        const char* soname = kSndfileSoname;
        void* library = ge::systemlibrary::open(soname, kFeature);
        if (!library) return nullptr;
        static SndfileFunctions functions;
        GE_SNDFILE_FUNCTIONS(GE_AUDIO_RESOLVE)
        return &functions;
    }();
    return loaded;
}
#undef GE_AUDIO_RESOLVE
#undef GE_OPENAL_FUNCTIONS
#undef GE_SNDFILE_FUNCTIONS

}  // namespace

// A forwarder: the library's function, or `fallback` without the library.
#define GE_FORWARD(table, Ret, name, fallback, params, args) \
    Ret name params {                                         \
        const auto* loaded = table();                         \
        if (!loaded) return fallback;                         \
        return loaded->name args;                             \
    }

extern "C" {

GE_FORWARD(openal, void, alBufferData, void(), (ALuint buffer, ALenum format, const ALvoid* data, ALsizei size,
                                                ALsizei frequency),
           (buffer, format, data, size, frequency))
GE_FORWARD(openal, void, alDeleteBuffers, void(), (ALsizei n, const ALuint* buffers), (n, buffers))
GE_FORWARD(openal, void, alDeleteSources, void(), (ALsizei n, const ALuint* sources), (n, sources))
GE_FORWARD(openal, ALenum, alGetError, AL_NO_ERROR, (void), ())
GE_FORWARD(openal, void, alListenerf, void(), (ALenum param, ALfloat value), (param, value))
GE_FORWARD(openal, void, alSource3f, void(), (ALuint source, ALenum param, ALfloat a, ALfloat b, ALfloat c),
           (source, param, a, b, c))
GE_FORWARD(openal, void, alSourcePause, void(), (ALuint source), (source))
GE_FORWARD(openal, void, alSourcePlay, void(), (ALuint source), (source))
GE_FORWARD(openal, void, alSourcePlayv, void(), (ALsizei n, const ALuint* sources), (n, sources))
GE_FORWARD(openal, void, alSourceQueueBuffers, void(), (ALuint source, ALsizei n, const ALuint* buffers),
           (source, n, buffers))
GE_FORWARD(openal, void, alSourceRewind, void(), (ALuint source), (source))
GE_FORWARD(openal, void, alSourceStop, void(), (ALuint source), (source))
GE_FORWARD(openal, void, alSourceStopv, void(), (ALsizei n, const ALuint* sources), (n, sources))
GE_FORWARD(openal, void, alSourceUnqueueBuffers, void(), (ALuint source, ALsizei n, ALuint* buffers),
           (source, n, buffers))
GE_FORWARD(openal, void, alSourcef, void(), (ALuint source, ALenum param, ALfloat value), (source, param, value))
GE_FORWARD(openal, void, alSourcei, void(), (ALuint source, ALenum param, ALint value), (source, param, value))
GE_FORWARD(openal, ALCboolean, alcCloseDevice, ALC_FALSE, (ALCdevice * device), (device))
GE_FORWARD(openal, ALCcontext*, alcCreateContext, nullptr, (ALCdevice * device, const ALCint* attributes),
           (device, attributes))
GE_FORWARD(openal, void, alcDestroyContext, void(), (ALCcontext * context), (context))
GE_FORWARD(openal, ALCcontext*, alcGetCurrentContext, nullptr, (void), ())
GE_FORWARD(openal, void*, alcGetProcAddress, nullptr, (ALCdevice * device, const ALCchar* name), (device, name))
GE_FORWARD(openal, ALCboolean, alcIsExtensionPresent, ALC_FALSE, (ALCdevice * device, const ALCchar* name),
           (device, name))
GE_FORWARD(openal, ALCboolean, alcMakeContextCurrent, ALC_FALSE, (ALCcontext * context), (context))
GE_FORWARD(openal, ALCdevice*, alcOpenDevice, nullptr, (const ALCchar* name), (name))

// Names made and values read are zero without the library.
void alGenBuffers(ALsizei n, ALuint* buffers) {
    if (const auto* loaded = openal()) return loaded->alGenBuffers(n, buffers);
    for (ALsizei i = 0; buffers && i < n; ++i) buffers[i] = 0;
}

void alGenSources(ALsizei n, ALuint* sources) {
    if (const auto* loaded = openal()) return loaded->alGenSources(n, sources);
    for (ALsizei i = 0; sources && i < n; ++i) sources[i] = 0;
}

void alGetListenerf(ALenum param, ALfloat* value) {
    if (const auto* loaded = openal()) return loaded->alGetListenerf(param, value);
    if (value) *value = 0;
}

void alGetSource3f(ALuint source, ALenum param, ALfloat* a, ALfloat* b, ALfloat* c) {
    if (const auto* loaded = openal()) return loaded->alGetSource3f(source, param, a, b, c);
    for (ALfloat* value : {a, b, c}) {
        if (value) *value = 0;
    }
}

void alGetSourcef(ALuint source, ALenum param, ALfloat* value) {
    if (const auto* loaded = openal()) return loaded->alGetSourcef(source, param, value);
    if (value) *value = 0;
}

void alGetSourcei(ALuint source, ALenum param, ALint* value) {
    if (const auto* loaded = openal()) return loaded->alGetSourcei(source, param, value);
    if (value) *value = 0;
}

GE_FORWARD(sndfile, SNDFILE*, sf_open, nullptr, (const char* path, int mode, SF_INFO* info), (path, mode, info))
GE_FORWARD(sndfile, int, sf_close, SF_ERR_UNRECOGNISED_FORMAT, (SNDFILE * file), (file))
GE_FORWARD(sndfile, int, sf_command, 0, (SNDFILE * file, int command, void* data, int size),
           (file, command, data, size))
GE_FORWARD(sndfile, sf_count_t, sf_seek, -1, (SNDFILE * file, sf_count_t frames, int whence), (file, frames, whence))
GE_FORWARD(sndfile, sf_count_t, sf_readf_short, 0, (SNDFILE * file, short* out, sf_count_t frames),
           (file, out, frames))
GE_FORWARD(sndfile, sf_count_t, sf_writef_short, 0, (SNDFILE * file, const short* in, sf_count_t frames),
           (file, in, frames))
GE_FORWARD(sndfile, const char*, sf_strerror, "libsndfile is not available", (SNDFILE * file), (file))

}  // extern "C"

#undef GE_FORWARD
