/*
 * Builds the sound data the audio tests feed to the reader. waveBytes assembles a WAVE file in
 * memory from little-endian fields, so a spec can describe files a normal encoder would not write.
 * sine makes the samples, which go either through toBytes into waveBytes or through writeSoundFile
 * into a libsndfile format.
 */
#include "AudioFixtures.h"

#include <fstream>
#include <iterator>

#include <sndfile.h>

#include <cmath>

namespace ge::test {
namespace {
// Low byte first whatever the host's byte order: 22050 (0x5622) becomes 22 56 00 00.
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
}  // namespace

std::string waveBytes(const WaveSpec& spec, const std::vector<uint8_t>& data) {
    std::string fmt;
    put16(fmt, spec.formatTag);
    put16(fmt, static_cast<uint16_t>(spec.channels));
    put32(fmt, static_cast<uint32_t>(spec.rate));
    // Bytes per frame: stereo 16-bit gives 4, and 44100 Hz then gives 176400 bytes per second.
    // Integer division makes it 0 for mono 4-bit.
    const int block = spec.channels * spec.bits / 8;
    put32(fmt, static_cast<uint32_t>(spec.rate * block));
    put16(fmt, static_cast<uint16_t>(block));
    put16(fmt, static_cast<uint16_t>(spec.bits));
    // The 22 extension bytes are 2 for valid bits, 4 for the speaker mask and 16 for the GUID, so
    // fmt grows from 16 to 40 bytes.
    if (spec.formatTag == 0xFFFE) {
        put16(fmt, 22);
        put16(fmt, static_cast<uint16_t>(spec.bits));
        put32(fmt, spec.channels == 2 ? 3 : 4);
        put16(fmt, 1);  // sub-format GUID: PCM
        // The explicit length is needed because the first zero byte would otherwise end the
        // string.
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string out = spec.bigEndianRiff ? "RIFX" : "RIFF";
    // Counts everything after this field: 600 data bytes with a plain fmt give 636 in a file of
    // 644.
    put32(out, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + data.size()));
    out += "WAVEfmt ";
    put32(out, static_cast<uint32_t>(fmt.size()));
    out += fmt;
    out += "data";
    put32(out, static_cast<uint32_t>(data.size()));
    out.append(data.begin(), data.end());
    return out;
}

std::vector<int16_t> sine(int channels, int rate, double seconds, double hz, double amplitude) {
    // Rounded, so a product just below a whole number does not lose a frame.
    const size_t frames = static_cast<size_t>(std::llround(seconds * rate));
    std::vector<int16_t> out(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        // An amplitude of 1 peaks at 32767; anything above would not fit int16_t.
        const double v = amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * double(i) / rate);
        for (int c = 0; c < channels; ++c) out[i * channels + c] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

std::vector<uint8_t> toBytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    out.reserve(samples.size() * 2);
    for (int16_t s : samples) {
        out.push_back(static_cast<uint8_t>(s & 0xFF));
        out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF));
    }
    return out;
}

bool writeSoundFile(const std::string& path, int format, int channels, int rate, const std::vector<int16_t>& samples) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    // Counts whole frames, so leftover samples are not written; channels must not be 0.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
    const bool ok = sf_writef_short(f, samples.data(), frames) == frames;
    // Closing completes the file, so it must happen before anyone reads the path back.
    sf_close(f);
    return ok;
}

std::string soundFileBytes(const std::string& path, int format, int channels, int rate,
                           const std::vector<int16_t>& samples) {
    if (!writeSoundFile(path, format, channels, rate, samples)) return "";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace ge::test
