#pragma once

// Reading a whole audio file into memory as PCM that an OpenAL buffer takes
// directly, and resolving sound file names inside the resource root.

#include <cstdint>
#include <string>

namespace ge::audio {

class CDUtilities {
public:
    // An absolute path comes back unchanged; a relative one is looked up in
    // the resource root (its folder part kept) and comes back unchanged when
    // the root has no such file.
    static std::string fullPathFromRelativePath(const std::string& path);
};

// The most PCM a whole-file read hands out: 64 MiB, a little over six minutes
// of 44.1 kHz 16-bit stereo. Every reader that decodes a whole file into
// memory checks what a file announces against it before it allocates or
// decodes anything, and refuses a longer file with a log line; longer music
// is played streamed.
constexpr uint64_t kMaxWholeFilePcmBytes = uint64_t(64) << 20;

// Whether `bytes` of PCM that `path` announces may be read whole (logs a
// refusal naming the file), charged to the load in progress (sound bytes).
bool wholeFilePcmFits(const std::string& path, uint64_t bytes);

// A "wav" suffix (any case) or none: CDReadLinearPcmFile; any other suffix:
// CDReadConvertedAudioFile. The result is a malloc'd block the caller frees,
// with its size in bytes, OpenAL format (AL_FORMAT_MONO8 .. AL_FORMAT_STEREO16)
// and rate; null on any refusal or error, the out-values then untouched.
void* CDReadAudioFileData(const std::string& path, uint32_t* outSize, int32_t* outFormat, int32_t* outSampleRate);

// RIFF/WAVE linear PCM, little-endian, 8 or 16 bits, 1 or 2 channels,
// samples taken as stored.
void* CDReadLinearPcmFile(const std::string& path, uint32_t* outSize, int32_t* outFormat, int32_t* outSampleRate);

// Any file the decoder reads with 1 or 2 channels, as signed 16-bit PCM at
// its own rate.
void* CDReadConvertedAudioFile(const std::string& path, uint32_t* outSize, int32_t* outFormat,
                               int32_t* outSampleRate);

}  // namespace ge::audio
