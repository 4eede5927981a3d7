#pragma once

// One audio file opened for decoding to signed 16-bit interleaved PCM at
// its own rate and channel count (libsndfile: WAV, AIFF, CAF, FLAC, OGG,
// Opus, MP3). Not copyable; closes the file when it goes.

#include <cstdint>
#include <string>

struct sf_private_tag;

namespace ge::audio {

class SoundFile {
public:
    SoundFile() = default;
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // False (with `error()` telling why) when the file cannot be opened.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return _file != nullptr; }

    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    // The frames the file holds: as its header states them, or, where the
    // decoder cannot tell (an Ogg stream cut before its last page), as many
    // as decode (lengthCounted), at most kMaxCountedFrames.
    int64_t frames() const { return _frames; }
    bool lengthCounted() const { return _lengthCounted; }
    static constexpr int64_t kMaxCountedFrames = int64_t(1) << 27;
    // Bytes of one decoded frame: 2 per channel.
    uint32_t frameBytes() const { return 2u * static_cast<uint32_t>(_channels); }

    // Decodes up to `frames` frames into `out`; answers the frames decoded
    // (0 at the end or on an error).
    int64_t readFrames(int16_t* out, int64_t frames);
    bool seek(int64_t frame);

    const std::string& error() const { return _error; }

private:
    sf_private_tag* _file = nullptr;
    int _channels = 0;
    int _sampleRate = 0;
    int64_t _frames = 0;
    bool _lengthCounted = false;
    std::string _error;
};

}  // namespace ge::audio
