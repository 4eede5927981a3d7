/*
 * Checks CDReadAudioFileData, which answers a buffer of PCM with its size, OpenAL format and
 * sample rate. Tests build a file in the fixture's temporary directory, from hand-made WAVE bytes
 * or through libsndfile, read it back and compare the result. Two paths are covered: linear WAVE
 * data that is handed over byte for byte, and other formats that are converted to 16 bits. A
 * refusal shows as a null buffer, and several tests also look in the captured log for its reason.
 * The last tests cover path resolution and damaged input.
 */
#include <AL/al.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "AudioFixtures.h"
#include "EngineTest.h"
#include "ResourceRoot.h"
#include "TestSupport.h"
#include "audio/AudioFileReader.h"

using namespace ge::audio;
using ge::test::TempDir;
using ge::test::WaveSpec;

namespace {

struct Pcm {
    // The reader's buffer is released with std::free, so the deleter is named here; the default
    // deleter cannot delete a void pointer.
    std::unique_ptr<void, decltype(&std::free)> data{nullptr, &std::free};
    uint32_t size = 0;
    int32_t format = 0;
    int32_t rate = 0;
};

// The zeros set in Pcm survive a refusal, since the reader leaves its out values alone then.
// Callers need to test only data.
Pcm read(const std::string& path) {
    Pcm p;
    p.data.reset(CDReadAudioFileData(path, &p.size, &p.format, &p.rate));
    return p;
}

// GoogleTest builds a new fixture object for each test, so files and captured lines do not carry
// over between tests. Within one test the log adds up over the cases until it is cleared.
class AudioFileReaderTest : public ge::test::EngineTest {
protected:
    TempDir dir;
    ge::test::LogCapture log;
};

TEST_F(AudioFileReaderTest, LinearPcmFilesKeepTheirBytesAndNameTheirFormat) {
    struct Case {
        const char* name;
        int channels, bits, rate;
        uint16_t tag;
        int32_t format;
    };
    // The suffix differs in case, or is absent, while the content is a WAVE file each time, so the
    // choice of reader must ignore case and cope with no suffix. The last row hides plain PCM
    // behind the extensible tag and must still give a stereo 16-bit format.
    const Case cases[] = {
        {"mono8.wav", 1, 8, 8000, 1, AL_FORMAT_MONO8},
        {"mono16.WAV", 1, 16, 22050, 1, AL_FORMAT_MONO16},
        {"stereo8.Wav", 2, 8, 11025, 1, AL_FORMAT_STEREO8},
        {"stereo16.wav", 2, 16, 44100, 1, AL_FORMAT_STEREO16},
        {"nosuffix", 2, 16, 48000, 1, AL_FORMAT_STEREO16},
        {"extensible.wav", 2, 16, 32000, 0xFFFE, AL_FORMAT_STEREO16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A hundred frames: 100 bytes for mono 8-bit, 400 for stereo 16-bit.
        std::vector<uint8_t> bytes(c.channels * c.bits / 8 * 100);
        // Steps of 7 run through all 256 byte values before repeating, so shifted, swapped or
        // dropped bytes show up in the memcmp.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        const std::string path = dir.write(c.name, ge::test::waveBytes({c.channels, c.bits, c.rate, c.tag}, bytes));
        Pcm p = read(path);
        ASSERT_TRUE(p.data);
        EXPECT_EQ(p.format, c.format);
        EXPECT_EQ(p.rate, c.rate);
        ASSERT_EQ(p.size, bytes.size());
        EXPECT_EQ(0, std::memcmp(p.data.get(), bytes.data(), bytes.size()));
    }
}

TEST_F(AudioFileReaderTest, RefusedFilesAnswerNullAndLeaveTheOutValues) {
    const std::vector<uint8_t> some(600, 0x10);
    // The header still announces 600 data bytes, but only 590 remain after the cut.
    std::string truncated = ge::test::waveBytes({}, some);
    truncated.resize(truncated.size() - 10);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"bigendian.wav", ge::test::waveBytes({1, 16, 22050, 1, true}, some)},
        {"adpcm.wav", ge::test::waveBytes({1, 4, 22050, 2}, some)},
        {"six.wav", ge::test::waveBytes({6, 16, 22050}, some)},
        {"truncated.wav", truncated},
        {"empty.wav", ""},
        {"garbage", std::string(100, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, c.bytes);
        // 77 is a marker that no case would produce, so any write to the out values before a
        // refusal is noticed.
        uint32_t size = 77;
        int32_t format = 77, rate = 77;
        void* data = CDReadAudioFileData(path, &size, &format, &rate);
        EXPECT_EQ(data, nullptr);
        // Does nothing for the expected null; if the check above fails, the buffer is still
        // released.
        std::free(data);
        EXPECT_EQ(size, 77u);
        EXPECT_EQ(format, 77);
        EXPECT_EQ(rate, 77);
    }
    EXPECT_EQ(read((dir.path() / "missing.wav").string()).data, nullptr);
    EXPECT_EQ(read((dir.path() / "missing.ogg").string()).data, nullptr);
    // Looked up after the loop, because the lines of every case are still held.
    EXPECT_TRUE(log.contains("big-endian"));
}

// WAVE files the device cannot play as they are (24- and 32-bit PCM, floating
// point) are decoded to 16 bits by the decoding library, not refused.
TEST_F(AudioFileReaderTest, WideAndFloatingPointWavesAreDecodedTo16Bits) {
    const std::vector<uint8_t> some(600, 0x10);
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t frames;
    };
    // Frames are 600 bytes divided by the sample width: 600 / 3 = 200 and 600 / 4 = 150. At two
    // bytes per decoded sample the sizes become 400 and 300.
    const Case cases[] = {
        {"24bit.wav", ge::test::waveBytes({1, 24, 22050}, some), 200},
        {"32bit.wav", ge::test::waveBytes({1, 32, 22050}, some), 150},
        {"float.wav", ge::test::waveBytes({1, 32, 22050, 3}, some), 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, c.bytes);
        uint32_t size = 0;
        int32_t format = 0, rate = 0;
        void* data = CDReadAudioFileData(path, &size, &format, &rate);
        EXPECT_NE(data, nullptr);
        std::free(data);
        EXPECT_EQ(size, c.frames * 2);
        EXPECT_EQ(format, AL_FORMAT_MONO16);
        EXPECT_EQ(rate, 22050);
    }
    EXPECT_FALSE(log.contains("unsupported sample size"));
}

TEST_F(AudioFileReaderTest, OtherFormatsAreConvertedTo16BitWithExactLength) {
    // Both signals have 11025 frames, so the expected sizes are 22050 bytes for mono and 44100 for
    // stereo.
    const auto mono = ge::test::sine(1, 22050, 0.5, 440, 0.5);
    const auto stereo = ge::test::sine(2, 44100, 0.25, 440, 0.5);
    struct Case {
        const char* name;
        int format;
        int channels, rate;
        const std::vector<int16_t>* samples;
        bool lossless;
    };
    // The 24-bit AIFF counts as lossless because 16-bit samples widened to 24 bits come back
    // unchanged. Vorbis is lossy, so only its length, format and rate are compared.
    const Case cases[] = {
        {"a.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 1, 22050, &mono, true},
        {"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 44100, &stereo, true},
        {"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, &stereo, false},
        {"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 22050, &mono, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.path() / c.name).string();
        ASSERT_TRUE(ge::test::writeSoundFile(path, c.format, c.channels, c.rate, *c.samples));
        Pcm p = read(path);
        ASSERT_TRUE(p.data);
        EXPECT_EQ(p.format, c.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
        EXPECT_EQ(p.rate, c.rate);
        EXPECT_EQ(p.size, c.samples->size() * 2);
        if (c.lossless) {
            EXPECT_EQ(0, std::memcmp(p.data.get(), c.samples->data(), p.size));
        }
    }
    // A "wav" suffix on a non-WAVE file goes to the linear reader and is refused.
    const std::string oggNamedWav = (dir.path() / "vorbis.wav").string();
    ASSERT_TRUE(ge::test::writeSoundFile(oggNamedWav, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, mono));
    EXPECT_EQ(read(oggNamedWav).data, nullptr);
    // More than two channels are refused by the converting reader too.
    const std::string six = (dir.path() / "six.caf").string();
    ASSERT_TRUE(ge::test::writeSoundFile(six, SF_FORMAT_CAF | SF_FORMAT_PCM_16, 6, 22050,
                                         std::vector<int16_t>(6 * 100, 5)));
    EXPECT_EQ(read(six).data, nullptr);
}

// A whole-file read is held to kMaxWholeFilePcmBytes by what the file
// announces, before anything is allocated or decoded: a small compressed file
// can announce hours of audio. A file announcing less than it holds gives
// what it announced.
TEST_F(AudioFileReaderTest, WholeFileReadsAreRefusedPastTheirLimitBeforeDecoding) {
    const std::string flacPath = (dir.path() / "src.flac").string();
    ASSERT_TRUE(ge::test::writeSoundFile(flacPath, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000,
                                         std::vector<int16_t>(8000, 0)));
    std::string flac;
    {
        std::ifstream in(flacPath, std::ios::binary);
        flac.assign(std::istreambuf_iterator<char>(in), {});
    }
    // STREAMINFO is the first metadata block: its total sample count is the
    // low 36 bits of bytes 21..25 of the file.
    ASSERT_GT(flac.size(), 26u);
    ASSERT_EQ(flac.compare(0, 4, "fLaC"), 0);
    // Patches only the announced length; the audio frames stay as encoded. The high half of byte
    // 21 belongs to another field and is kept, and the low half takes the top 4 of the 36 bits.
    // For 3000 frames (0x0BB8), bytes 22 to 25 become 00 00 0B B8.
    auto announcing = [&](uint64_t frames) {
        std::string bytes = flac;
        bytes[21] = static_cast<char>((static_cast<unsigned char>(bytes[21]) & 0xF0) | ((frames >> 32) & 0x0F));
        for (int i = 0; i < 4; ++i) bytes[22 + i] = static_cast<char>(frames >> (24 - 8 * i));
        return bytes;
    };
    const uint64_t limitFrames = kMaxWholeFilePcmBytes / 2;  // mono 16-bit
    // One frame past the limit. The file really holds 8000 frames, so only the announced count can
    // cause the refusal.
    EXPECT_EQ(read(dir.write("long.flac", announcing(limitFrames + 1))).data, nullptr);
    EXPECT_TRUE(log.contains("long.flac: " + std::to_string((limitFrames + 1) * 2) + " bytes of PCM is more than"));

    // 3000 of the 8000 frames held are announced, so 6000 bytes are expected.
    Pcm shorter = read(dir.write("short.flac", announcing(3000)));
    ASSERT_TRUE(shorter.data);
    EXPECT_EQ(shorter.size, 3000u * 2);

    // Linear PCM read as stored is held to the same limit.
    const std::string wave = ge::test::waveBytes({1, 16, 8000}, std::vector<uint8_t>(kMaxWholeFilePcmBytes + 2, 0));
    // Unlike the FLAC, this file truly contains all the bytes it announces, one 16-bit frame over
    // the limit.
    EXPECT_EQ(read(dir.write("long.wav", wave)).data, nullptr);
    EXPECT_TRUE(log.contains("long.wav: " + std::to_string(kMaxWholeFilePcmBytes + 2) + " bytes of PCM"));
}

// A compressed file cut short keeps the frames it still holds, whether its
// header states its length (FLAC) or the decoder cannot tell (an Ogg stream
// cut before its last page), and a line names the file.
TEST_F(AudioFileReaderTest, ACutCompressedFileKeepsTheFramesItHolds) {
    const std::pair<const char*, int> kinds[] = {{"cut.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                                                 {"cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}};
    for (const auto& [name, format] : kinds) {
        SCOPED_TRACE(name);
        // Long enough for an Ogg stream of several pages: a cut keeps the whole ones.
        const std::string bytes = ge::test::soundFileBytes((dir.path() / (std::string("whole-") + name)).string(),
                                                           format, 1, 8000, ge::test::sine(1, 8000, 30.0, 440, 0.5));
        ASSERT_FALSE(bytes.empty());
        // Drops earlier lines, so that the search for the file name below sees only what this read
        // logged.
        log.clear();
        Pcm kept = read(dir.write(name, bytes.substr(0, bytes.size() / 2)));
        ASSERT_TRUE(kept.data) << "refused";
        // The whole signal is 240000 frames, or 480000 bytes. Half the file must give more than
        // one second (16000 bytes) but less than everything; the exact count depends on where the
        // cut falls.
        EXPECT_GT(kept.size, 8000u * 2);
        EXPECT_LT(kept.size, 30 * 8000u * 2);
        EXPECT_EQ(kept.format, AL_FORMAT_MONO16);
        EXPECT_FALSE(log.contains("bytes of PCM"));
        bool named = false;
        for (const std::string& line : log.lines()) named = named || line.find(name) != std::string::npos;
        EXPECT_TRUE(named) << "no line names the file";
    }
}

TEST_F(AudioFileReaderTest, Mp3IsConvertedWhenTheDecoderHasIt) {
    const auto mono = ge::test::sine(1, 44100, 1.0, 440, 0.5);
    const std::string path = (dir.path() / "a.mp3").string();
    // Whether MP3 can be written depends on how libsndfile was built, so a failure here skips the
    // test instead of failing it.
    if (!ge::test::writeSoundFile(path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100, mono))
        GTEST_SKIP() << "libsndfile writes no MP3 here";
    Pcm p = read(path);
    ASSERT_TRUE(p.data);
    EXPECT_EQ(p.format, AL_FORMAT_MONO16);
    EXPECT_EQ(p.rate, 44100);
}

TEST_F(AudioFileReaderTest, RelativeNamesResolveInTheResourceRoot) {
    // A single silent frame is enough, as only the existence of the file matters here.
    dir.write("res/sfx/a.wav", ge::test::waveBytes({}, {0, 0}));
    ge::test::ResourceRoot root((dir.path() / "res").string());
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("/abs/x.wav"), "/abs/x.wav");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sfx/a.wav"), (dir.path() / "res/sfx/a.wav").string());
    // No b.wav exists under the root, so the name comes back as given, not joined to the root.
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sfx/b.wav"), "sfx/b.wav");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath(""), "");
}

// Every prefix and many single-byte mutations of a good file: the readers
// answer data or null and never read outside what they were given.
TEST_F(AudioFileReaderTest, TruncatedAndMutatedFilesNeverCrash) {
    // 80 stereo frames make 320 data bytes, 364 with the 44-byte header. That is under the 400
    // threshold below, so each prefix of the WAVE is tried.
    const std::string wav = ge::test::waveBytes({2, 16, 8000}, ge::test::toBytes(ge::test::sine(2, 8000, 0.01, 440, 0.5)));
    const std::string oggPath = (dir.path() / "src.ogg").string();
    ASSERT_TRUE(ge::test::writeSoundFile(oggPath, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 8000,
                                         ge::test::sine(1, 8000, 0.05, 440, 0.5)));
    std::string ogg;
    {
        std::ifstream in(oggPath, std::ios::binary);
        ogg.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const auto& [name, good] : {std::pair<std::string, std::string>{"t.wav", wav}, {"t.ogg", ogg}}) {
        // Larger files are cut at intervals to bound the number of reads: 4000 bytes would give a
        // step of 20 and 200 prefixes. The first prefix is an empty file.
        const size_t step = good.size() > 400 ? good.size() / 200 : 1;
        for (size_t n = 0; n < good.size(); n += step) read(dir.write(name, good.substr(0, n)));
        uint32_t seed = 12345;
        for (int i = 0; i < 300; ++i) {
            std::string bad = good;
            // A fixed seed and wrapping unsigned arithmetic repeat the same mutations on each run,
            // so a failure can be reproduced. Middle bits choose the position and the top byte the
            // new value.
            seed = seed * 1103515245u + 12345u;
            bad[(seed >> 8) % bad.size()] = static_cast<char>(seed >> 24);
            // The result is discarded, and the temporary Pcm frees any buffer at once.
            read(dir.write(name, bad));
        }
    }
    // Getting this far is the whole result; what each read answered is not checked.
    SUCCEED();
}

}  // namespace
