#include "audio/SoundFile.h"

#include <sndfile.h>

#include <vector>

namespace ge::audio {

SoundFile::~SoundFile() { close(); }

namespace {

// The frames an open file decodes to, read through a small buffer; -1 past
// `limit`.
int64_t countFrames(SNDFILE* file, int channels, int64_t limit) {
    std::vector<short> scratch(4096 * static_cast<size_t>(channels));
    int64_t counted = 0;
    for (sf_count_t got; (got = sf_readf_short(file, scratch.data(), 4096)) > 0;) {
        counted += got;
        if (counted > limit) return -1;
    }
    return counted;
}

}  // namespace

bool SoundFile::open(const std::string& path) {
    close();
    SF_INFO info{};
    _file = sf_open(path.c_str(), SFM_READ, &info);
    if (!_file) {
        _error = sf_strerror(nullptr);
        return false;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        _error = "invalid stream description";
        close();
        return false;
    }
    if (info.frames == SF_COUNT_MAX) {
        // The decoder cannot tell the length (a stream cut before its last
        // page): count the frames it delivers, then start again from the
        // top (a damaged stream may not seek).
        const int64_t counted = countFrames(_file, info.channels, kMaxCountedFrames);
        sf_close(_file);
        _file = counted < 0 ? nullptr : sf_open(path.c_str(), SFM_READ, &info);
        if (!_file) {
            _error = counted < 0 ? "its length is not stated and passes the frames counted" : sf_strerror(nullptr);
            return false;
        }
        info.frames = counted;
        _lengthCounted = true;
    }
    _channels = info.channels;
    _sampleRate = info.samplerate;
    _frames = info.frames;
    // Integer samples at full scale, clipped rather than wrapped when a
    // floating-point source goes past it.
    sf_command(_file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    sf_command(_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

void SoundFile::close() {
    if (_file) sf_close(_file);
    _file = nullptr;
    _channels = _sampleRate = 0;
    _frames = 0;
    _lengthCounted = false;
}

int64_t SoundFile::readFrames(int16_t* out, int64_t frames) {
    if (!_file || frames <= 0) return 0;
    sf_count_t got = sf_readf_short(_file, out, frames);
    return got > 0 ? got : 0;
}

bool SoundFile::seek(int64_t frame) {
    if (!_file) return false;
    return sf_seek(_file, frame, SEEK_SET) == frame;
}

}  // namespace ge::audio
