// OpenAL and libsndfile are opened on the first sound. Without either, the
// audio that needs it is refused (the reason is logged), never a crash. Run
// in a fresh process each: a library is opened once.
#include <AL/al.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "AudioFixtures.h"
#include "TestSupport.h"
#include "audio/AudioDevice.h"
#include "audio/AudioFileReader.h"
#include "core/SystemLibrary.h"

namespace {

TEST(AudioLibraries, WithoutOpenALNoOutputOpensAndQueriesReadZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ge::systemlibrary::makeMissingForTesting("libopenal.so.1");
            ALuint source = 7;
            alGenSources(1, &source);
            ALint state = 7;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            const bool refused = ge::audio::AudioDevice::acquire() == nullptr && source == 0 && state == 0 &&
                                 alGetError() == AL_NO_ERROR;
            std::fprintf(stderr, "%s\n", refused ? "no output" : "an output opened");
            std::exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "audio is not available: cannot load libopenal.so.1(.|\n)*no output");
}

// A Sun audio file (16-bit big-endian PCM, mono, 8000 Hz) written by hand, so
// that writing it does not open libsndfile: the converting reader reads it.
std::string writeAuFile(const ge::test::TempDir& dir) {
    const std::string path = (dir.path() / "tone.au").string();
    std::vector<unsigned char> bytes = {'.', 's', 'n', 'd', 0, 0, 0, 24, 0, 0, 0, 200, 0, 0, 0, 3,
                                        0, 0, 0x1F, 0x40, 0, 0, 0, 1};
    for (int i = 0; i < 100; ++i) {
        const int16_t sample = static_cast<int16_t>((i % 2 ? 1 : -1) * 1000);
        bytes.push_back(static_cast<unsigned char>((sample >> 8) & 0xFF));
        bytes.push_back(static_cast<unsigned char>(sample & 0xFF));
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
}

bool reads(const std::string& path) {
    uint32_t size = 0;
    int32_t format = 0;
    int32_t rate = 0;
    void* data = ge::audio::CDReadAudioFileData(path, &size, &format, &rate);
    std::free(data);
    return data != nullptr && size == 200 && rate == 8000;
}

TEST(AudioLibraries, WithoutLibsndfileConvertedFormatsAreRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ge::test::TempDir dir;
    const std::string path = writeAuFile(dir);
    EXPECT_EXIT(
        {
            ge::systemlibrary::makeMissingForTesting("libsndfile.so.1");
            const bool read = reads(path);
            std::fprintf(stderr, "%s\n", read ? "read" : "refused");
            std::exit(read ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "audio is not available: cannot load libsndfile.so.1(.|\n)*refused");
}

// With the library the same file reads (through the forwarded calls).
TEST(AudioLibraries, TheLoadedLibraryReadsTheFile) {
    ge::test::TempDir dir;
    EXPECT_TRUE(reads(writeAuFile(dir)));
}

}  // namespace
