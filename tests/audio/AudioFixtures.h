#pragma once
// Sound files written for the audio tests: WAVE files byte by byte (so that
// damaged and unusual ones can be made), other formats through libsndfile.

#include <cstdint>
#include <string>
#include <vector>

namespace ge::test {

struct WaveSpec {
    int channels = 1;
    int bits = 16;
    int rate = 22050;
    uint16_t formatTag = 1;  // 1 linear PCM, 3 float, 0xFFFE extensible
    bool bigEndianRiff = false;  // "RIFX"
};

// A WAVE file of the given sample bytes, as stored.
std::string waveBytes(const WaveSpec& spec, const std::vector<uint8_t>& data);
// Interleaved 16-bit frames of a sine of `hz` at `amplitude` (0..1) in every
// channel.
std::vector<int16_t> sine(int channels, int rate, double seconds, double hz, double amplitude);
std::vector<uint8_t> toBytes(const std::vector<int16_t>& samples);
// Writes samples through libsndfile; `format` is a SF_FORMAT_* major|minor
// pair. False when the library cannot write it.
bool writeSoundFile(const std::string& path, int format, int channels, int rate, const std::vector<int16_t>& samples);
// The bytes of such a file, written at `path` first; empty when the library
// cannot write it.
std::string soundFileBytes(const std::string& path, int format, int channels, int rate,
                           const std::vector<int16_t>& samples);

}  // namespace ge::test
