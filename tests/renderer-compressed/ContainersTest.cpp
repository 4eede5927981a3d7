// The container readers: every fixture decoded in software, what each format
// keeps when the GPU takes it, and the refusals of broken headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CompressedFixtures.h"
#include "CompressedTestUtil.h"
#include "TestSupport.h"
#include "core/EngineSettings.h"
#include "core/Log.h"
#include "renderer/Texture2D.h"

namespace ge::test {
namespace {

using PF = ge::PixelFormat;

// Feeds compressed container files to Image and checks the pixels, the layout of the levels, the
// log lines and the refusals. Good input comes from fixtures; broken input is mostly a fixture
// whose header words are overwritten by patch32, lowest byte first. The bytes then pass through
// decodeExact, where a null result means that the reader refused them. Capability overrides decide
// between software decoding and keeping the GPU format, so they are created before the decode.
// Some tests also change process-wide settings, which have to be put back for the tests after
// them.
void patch32(Bytes& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Finds the expectations by file name. An unknown name fails the test but still returns an entry,
// one without levels, because the caller needs a reference.
const ExpectedFixture& fixture(const std::string& name) {
    for (const ExpectedFixture& f : expectedFixtures()) {
        if (name == f.file) return f;
    }
    ADD_FAILURE() << "no expectations for " << name;
    static const ExpectedFixture none{"", 4, {}};
    return none;
}

// The level's bytes, whether the image keeps a mipmap table or only data.
Bytes decodedLevel(InspectableImage& image, size_t level) {
    // Without a mipmap table the image's data is level 0 itself; with one, the table gives each
    // level's address and length.
    if (image.getNumberOfMipmaps() == 0 && level == 0) {
        return Bytes(image.getData(), image.getData() + image.getDataLen());
    }
    return levelBytes(image, static_cast<int>(level));
}

TEST(CompressedFiles, EveryFixtureDecodesInSoftwareToItsPixels) {
    SoftwareDecodingOnly software;
    for (const ExpectedFixture& f : expectedFixtures()) {
        SCOPED_TRACE(f.file);
        InspectablePtr image = decodeExact(readCompressedFixture(f.file));
        ASSERT_NE(image, nullptr);
        // The expected bytes per pixel also fix the format: three mean RGB888, four RGBA8888.
        EXPECT_EQ(image->getRenderFormat(), f.bytesPerPixel == 3 ? PF::RGB888 : PF::RGBA8888);
        EXPECT_EQ(image->getWidth(), f.levels[0].width);
        EXPECT_EQ(image->getHeight(), f.levels[0].height);
        // An image may have no table at all, which is fine; if it has one, it must list as many
        // levels as are expected.
        if (image->getNumberOfMipmaps() > 0) {
            ASSERT_EQ(image->getNumberOfMipmaps(), static_cast<int>(f.levels.size()));
        }
        for (size_t level = 0; level < f.levels.size(); ++level) {
            EXPECT_EQ(decodedLevel(*image, level), f.levels[level].pixels) << "level " << level;
        }
    }
}

// A picture decoded in software says so naming its file, or "an image" for
// bytes handed in: a game's log tells which of its pictures costs a decode.
TEST(CompressedFiles, TheSoftwareDecodeLineNamesTheFile) {
    SoftwareDecodingOnly software;
    const struct {
        const char* file;
        const char* line;
    } cases[] = {
        {"dxt1_mips.dds", "ge: Hardware S3TC decoder not present. Using software decoder"},
        {"atc_rgb_mips.ktx", "ge: Hardware ATITC decoder not present. Using software decoder"},
        {"etc1_6x5.pkm", "ge: Hardware ETC1 decoder not present. Using software decoder"},
        {"pvr2_pvrtc4_8x8.pvr", "ge: Hardware PVR decoder not present. Using software decoder"},
        {"pvr3_pvrtc4_mips.pvr", "ge: Hardware PVR decoder not present. Using software decoder"},
        {"pvr3_etc1_mips.pvr", "ge: Hardware ETC1 decoder not present. Using software decoder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = compressedFixture(c.file);
        // Declared inside the loop, so each file starts with an empty log.
        LogCapture log;
        InspectablePtr image(new InspectableImage());
        ASSERT_TRUE(image->initWithImageFile(path));
        EXPECT_TRUE(log.contains(path + ": " + c.line)) << (log.lines().empty() ? "" : log.lines().front());
        // Cleared between the two routes, so that the second check sees just the lines of the
        // decode from memory.
        log.clear();
        const Bytes bytes = readCompressedFixture(c.file);
        ASSERT_NE(decodeExact(bytes), nullptr);
        EXPECT_TRUE(log.contains(std::string("an image: ") + c.line)) << (log.lines().empty() ? "" : log.lines().front());
    }
}

// --- PVR -------------------------------------------------------------------

TEST(PvrFiles, VersionTwoPremultipliedFlagFollowsTheProcessSetting) {
    const Bytes bytes = readCompressedFixture("pvr2_rgba8888_mips.pvr");
    for (bool premultiplied : {true, false}) {
        // Version 2 takes the flag from this process-wide setting, so it has to be set before the
        // decode.
        Image::setPVRImagesHavePremultipliedAlpha(premultiplied);
        InspectablePtr image = decodeExact(bytes);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->hasPremultipliedAlpha(), premultiplied);
        EXPECT_EQ(image->getFileType(), Image::Format::PVR);
        // Uncompressed pixels need no decoding: the levels stay in the one copy of the data
        // instead of getting an array each.
        EXPECT_FALSE(image->isUnpacked());
        EXPECT_EQ(image->getNumberOfMipmaps(), 3);
    }
    // The setting outlives the test, so it goes back to false for the tests that follow.
    Image::setPVRImagesHavePremultipliedAlpha(false);
}

TEST(PvrFiles, VersionThreePremultipliedFlagComesFromTheHeader) {
    Bytes bytes = readCompressedFixture("pvr3_rgba8888.pvr");
    InspectablePtr straight = decodeExact(bytes);
    ASSERT_NE(straight, nullptr);
    EXPECT_FALSE(straight->hasPremultipliedAlpha());

    // The word at offset 4 holds the header's flags. The rest of the file is unchanged, so the
    // different answer comes from this word alone.
    patch32(bytes, 4, 0x02);
    InspectablePtr premultiplied = decodeExact(bytes);
    ASSERT_NE(premultiplied, nullptr);
    EXPECT_TRUE(premultiplied->hasPremultipliedAlpha());
}

TEST(PvrFiles, PvrtcDecodedInSoftwareOwnsOneArrayPerLevel) {
    SoftwareDecodingOnly software;
    LogCapture log;
    InspectablePtr image = decodeExact(readCompressedFixture("pvr3_pvrtc4_mips.pvr"));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(log.contains("ge: Hardware PVR decoder not present. Using software decoder"));
    EXPECT_TRUE(image->isUnpacked());
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    ASSERT_EQ(image->getNumberOfMipmaps(), 3);
    // The image's data and length describe level 0, 8 * 8 * 4 = 256 bytes, and not the sum of the
    // three levels, which is 336. Code that needs the total has to add up the table.
    EXPECT_EQ(image->getData(), image->getMipmaps()[0].address);
    EXPECT_EQ(image->getDataLen(), 8 * 8 * 4);
    EXPECT_EQ(image->getMipmaps()[1].len, 4 * 4 * 4);
    EXPECT_EQ(image->getMipmaps()[2].len, 2 * 2 * 4);
}

TEST(PvrFiles, CompressedLevelsPointIntoOneCopyWhenTheGpuTakesThem) {
    HardwareFormatsOnly hardware;
    struct Case {
        const char* file;
        PF format;
        std::vector<int> lengths;
    };
    // PVRTC levels never shrink below 2 x 2 blocks of 8 bytes.
    const Case cases[] = {
        {"pvr3_pvrtc4_mips.pvr", PF::PVRTC4A, {32, 32, 32}},
        {"pvr2_pvrtc2_16x8.pvr", PF::PVRTC2A, {32}},
        {"pvr2_pvrtc4_8x8.pvr", PF::PVRTC4A, {32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        InspectablePtr image = decodeExact(readCompressedFixture(c.file));
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->isUnpacked());
        EXPECT_EQ(image->getRenderFormat(), c.format);
        EXPECT_TRUE(image->isCompressed());
        ASSERT_EQ(image->getNumberOfMipmaps(), static_cast<int>(c.lengths.size()));
        // Walks the levels without a gap: with lengths 32, 32, 32 they must start at 0, 32 and 64
        // bytes from the image's data.
        const unsigned char* next = image->getData();
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            EXPECT_EQ(image->getMipmaps()[i].address, next) << i;
            EXPECT_EQ(image->getMipmaps()[i].len, c.lengths[i]) << i;
            next += c.lengths[i];
        }
    }
}

TEST(PvrFiles, RefusedFormatsNameTheirCode) {
    struct Case {
        const char* what;
        const char* file;
        // Pairs of byte offset and new 32-bit value, applied to a good fixture so that just the
        // named fields are wrong.
        std::vector<std::pair<size_t, uint32_t>> patches;
        bool hardware;
        std::string line;
    };
    // Version 2 logs the low byte of the word at offset 16. Version 3 has a 64-bit code in the
    // words at 8 and 12, low word first: 7 and 0 print as 0x0000000000000007. The last case
    // patches the low word alone, so the fixture's own high word 0x08080808 stays in front of
    // 0x61726762.
    const Case cases[] = {
        {"version 2 RGB 555", "pvr2_rgba8888_mips.pvr", {{16, 0x14}}, false,
         "ge: WARNING: Unsupported PVR Pixel Format: 0x14. Re-encode it with a OpenGL pixel format variant"},
        {"version 2 code past the table", "pvr2_rgba8888_mips.pvr", {{16, 0x30}}, false,
         "ge: WARNING: Unsupported PVR Pixel Format: 0x30."},
        {"version 2 BGRA8888 without the extension", "pvr2_rgba8888_mips.pvr", {{16, 0x1A}}, false,
         "ge: Image. BGRA8888 not supported on this device"},
        {"version 3 DXT1 even with S3TC", "pvr3_rgba8888.pvr", {{8, 7}, {12, 0}}, true,
         "ge: WARNING: Unsupported PVR Pixel Format: 0x0000000000000007."},
        {"version 3 BGRA8888 without the extension", "pvr3_rgba8888.pvr", {{8, 0x61726762}}, false,
         "ge: WARNING: Unsupported PVR Pixel Format: 0x0808080861726762."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = readCompressedFixture(c.file);
        for (const auto& [offset, value] : c.patches) patch32(bytes, offset, value);
        // The software override comes first and the hardware one is laid over it. They are
        // destroyed in reverse order, so each puts back the values it found and the original ones
        // return last.
        SoftwareDecodingOnly software;
        std::unique_ptr<HardwareFormatsOnly> hardware(c.hardware ? new HardwareFormatsOnly() : nullptr);
        LogCapture log;
        EXPECT_EQ(decodeExact(bytes), nullptr);
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
}

TEST(PvrFiles, FlippedVersionTwoLoadsWithAWarning) {
    Bytes bytes = readCompressedFixture("pvr2_rgba8888_mips.pvr");
    // The added 0x10000 marks the picture as flipped, while the low byte still names the pixel
    // format.
    patch32(bytes, 16, 0x10012);
    LogCapture log;
    InspectablePtr image = decodeExact(bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(log.contains("ge: WARNING: Image is flipped. Regenerate it using PVRTexTool"));
    // The rows come out as stored: the flip is reported, and the reader does not turn the picture
    // over.
    EXPECT_EQ(levelBytes(*image, 0), fixture("pvr2_rgba8888_mips.pvr").levels[0].pixels);
}

// --- DDS -------------------------------------------------------------------

// A DDS header over `payloadBytes` zero bytes.
Bytes ddsFile(uint32_t width, uint32_t height, uint32_t mipmaps, const char* fourCC, size_t payloadBytes) {
    // The header takes 128 bytes. Fields not written below stay zero, so the reader sees just the
    // magic, the sizes, the level count and the four-character code.
    Bytes bytes(128 + payloadBytes, 0);
    bytes[0] = 'D', bytes[1] = 'D', bytes[2] = 'S', bytes[3] = ' ';
    // DDS stores the height before the width, at 12 and 16; swapping them would go unnoticed with
    // square pictures.
    patch32(bytes, 12, height);
    patch32(bytes, 16, width);
    patch32(bytes, 28, mipmaps);
    for (int i = 0; i < 4; ++i) bytes[84 + i] = static_cast<unsigned char>(fourCC[i]);
    return bytes;
}

TEST(DdsFiles, LevelsNeverShrinkBelowOneBlock) {
    // 1024 x 256 DXT5 with 11 levels: 4 x 1, 2 x 0 and 1 x 0 take one block each.
    size_t payload = 0;
    for (uint32_t w = 1024, h = 256, i = 0; i < 11; ++i, w >>= 1, h >>= 1) {
        // The sides are rounded up to whole blocks of 4 x 4 pixels, 16 bytes each. Level 0 takes
        // 256 * 64 blocks, level 7 of 8 x 2 takes two, and a height shifted down to 0 counts as 1.
        payload += ((std::max(w, 1u) + 3) / 4) * ((std::max(h, 1u) + 3) / 4) * 16;
    }
    // The payload ends exactly with the last level, so a reader that counted one block too many
    // would run past the end.
    const Bytes bytes = ddsFile(1024, 256, 11, "DXT5", payload);
    {
        // The block scope ends this override before the software one below begins.
        HardwareFormatsOnly hardware;
        InspectablePtr image = decodeExact(bytes);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getRenderFormat(), PF::S3TC_DXT5);
        ASSERT_EQ(image->getNumberOfMipmaps(), 11);
        EXPECT_EQ(image->getMipmaps()[0].len, 256 * 64 * 16);
        for (int i = 8; i < 11; ++i) EXPECT_EQ(image->getMipmaps()[i].len, 16) << i;
        // The last level's 16 bytes must end where the data ends: no level is lost and no byte is
        // left over.
        EXPECT_EQ(image->getMipmaps()[10].address + 16, image->getData() + image->getDataLen());
    }
    {
        SoftwareDecodingOnly software;
        LogCapture log;
        InspectablePtr image = decodeExact(bytes);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(log.contains("ge: Hardware S3TC decoder not present. Using software decoder"));
        ASSERT_EQ(image->getNumberOfMipmaps(), 11);
        // Decoded levels have the picture's size and not the block's: 4 x 1 pixels take 16 bytes,
        // although the block behind them covers 4 x 4.
        EXPECT_EQ(image->getMipmaps()[8].len, 4 * 1 * 4);
        EXPECT_EQ(image->getMipmaps()[9].len, 2 * 1 * 4);
        EXPECT_EQ(image->getMipmaps()[10].len, 1 * 1 * 4);
    }
}

TEST(DdsFiles, MipmapCountOfZeroMeansOneLevel) {
    Bytes bytes = readCompressedFixture("dxt1_mips.dds");
    // The word at offset 28 is the level count. The blocks stay in the file, but with a count of
    // zero just the first level is read.
    patch32(bytes, 28, 0);
    SoftwareDecodingOnly software;
    InspectablePtr image = decodeExact(bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getNumberOfMipmaps(), 1);
    EXPECT_EQ(levelBytes(*image, 0), fixture("dxt1_mips.dds").levels[0].pixels);
}

// --- KTX -------------------------------------------------------------------

TEST(KtxFiles, LevelCountOfZeroReadsTheOneStoredLevel) {
    Bytes bytes = readCompressedFixture("atc_explicit_4x4.ktx");
    // In a KTX header the level count is at offset 56.
    patch32(bytes, 56, 0);
    SoftwareDecodingOnly software;
    InspectablePtr image = decodeExact(bytes);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getNumberOfMipmaps(), 1);
    EXPECT_EQ(levelBytes(*image, 0), fixture("atc_explicit_4x4.ktx").levels[0].pixels);
}

TEST(KtxFiles, CompressedLevelsSkipTheirSizeWords) {
    HardwareFormatsOnly hardware;
    LogCapture log;
    const Bytes bytes = readCompressedFixture("atc_rgb_mips.ktx");
    InspectablePtr image = decodeExact(bytes);
    ASSERT_NE(image, nullptr);
    // This line is logged when the ATC data is kept for the GPU, so it tells which route the
    // reader took.
    EXPECT_TRUE(log.contains("this is atitc H decode"));
    EXPECT_EQ(image->getRenderFormat(), PF::ATC_RGB);
    ASSERT_EQ(image->getNumberOfMipmaps(), 4);
    // Key/value data of 8 bytes; each level after a 4-byte size word.
    const unsigned char* data = image->getData();
    // Offsets count from the first byte of level 0. Its 32 bytes and the next size word put level
    // 1 at 36; 8 bytes and a word more each time give 48 and 60.
    const int expectedOffsets[4] = {0, 32 + 4, 32 + 4 + 8 + 4, 32 + 4 + 8 + 4 + 8 + 4};
    const int expectedLengths[4] = {32, 8, 8, 8};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(image->getMipmaps()[i].address - data, expectedOffsets[i]) << i;
        EXPECT_EQ(image->getMipmaps()[i].len, expectedLengths[i]) << i;
        // In the file, level 0 starts at 64 + 8 + 4 = 76: header, key/value data, first size word.
        // Level 1 is therefore compared with the bytes from 76 + 36 = 112. A reader that took a
        // size word for pixels would fail here.
        EXPECT_EQ(levelBytes(*image, i), Bytes(bytes.begin() + 64 + 8 + 4 + expectedOffsets[i],
                                               bytes.begin() + 64 + 8 + 4 + expectedOffsets[i] + expectedLengths[i]));
    }

    struct Format {
        const char* file;
        PF format;
    };
    // The two ATC formats with alpha, read under the same override, have to be told apart by the
    // file's internal format.
    for (const Format& f : {Format{"atc_explicit_4x4.ktx", PF::ATC_EXPLICIT_ALPHA},
                            Format{"atc_interp_8x4.ktx", PF::ATC_INTERPOLATED_ALPHA}}) {
        InspectablePtr other = decodeExact(readCompressedFixture(f.file));
        ASSERT_NE(other, nullptr) << f.file;
        EXPECT_EQ(other->getRenderFormat(), f.format) << f.file;
    }
}

// --- broken headers ----------------------------------------------------------

TEST(CompressedFiles, BrokenHeadersFailWithALogLine) {
    struct Case {
        const char* what;
        const char* file;
        std::vector<std::pair<size_t, uint32_t>> patches;
        // A part of the expected message, so the text around it may change without breaking the
        // test.
        std::string line;
    };
    // 0x40000000 and 0x7FFFFFFF fit a signed int and meet the size limit, while 0x80000000 does
    // not fit and is an invalid size. Version 2 finds its levels by using up the data length: at 1
    // x 1 each takes 4 bytes, so 80 bytes would make 20 levels, more than 16. Levels are numbered
    // from 0, so a count of 5 fails at level 4.
    const Case cases[] = {
        {"PVR 2: 2^30 square", "pvr2_rgba8888_mips.pvr", {{4, 0x40000000}, {8, 0x40000000}},
         "1073741824 x 1073741824 pixels is larger than the maximum texture size"},
        {"PVR 2: side past a signed int", "pvr2_rgba8888_mips.pvr", {{8, 0x80000000}}, "invalid size"},
        {"PVR 2: zero width", "pvr2_rgba8888_mips.pvr", {{8, 0}}, "invalid size"},
        {"PVR 2: data length past the file", "pvr2_rgba8888_mips.pvr", {{20, 0xFFFFFFF0}}, "shorter than its header"},
        {"PVR 2: more than 16 levels", "pvr2_rgba8888_mips.pvr", {{4, 1}, {8, 1}, {20, 80}}, "more than 16"},
        {"PVRTC: huge sides", "pvr2_pvrtc4_8x8.pvr", {{4, 0x40000000}, {8, 0x40000000}},
         "is larger than the maximum texture size"},
        {"PVR 3: 17 levels", "pvr3_etc1_mips.pvr", {{44, 17}}, "17 mipmap levels"},
        {"PVR 3: levels past the data", "pvr3_etc1_mips.pvr", {{44, 5}}, "level 4 runs past the end"},
        {"PVR 3: metadata past the data", "pvr3_rgba8888.pvr", {{48, 0xFFFFFFFF}}, "metadata runs past"},
        {"PVR 3: ETC1 of 2^31 - 1 square", "pvr3_etc1_mips.pvr", {{24, 0x7FFFFFFF}, {28, 0x7FFFFFFF}},
         "is larger than the maximum texture size"},
        {"DDS: 17 levels", "dxt1_mips.dds", {{28, 17}}, "17 mipmap levels"},
        {"DDS: levels past the data", "dxt1_mips.dds", {{12, 16}, {16, 16}}, "runs past the end"},
        {"DDS: 2^31 - 1 square", "dxt5_8x4.dds", {{12, 0x7FFFFFFF}, {16, 0x7FFFFFFF}},
         "is larger than the maximum texture size"},
        {"DDS: side past a signed int", "dxt5_8x4.dds", {{16, 0xFFFFFFFF}}, "invalid size"},
        {"DDS: unknown four-character code", "dxt5_8x4.dds", {{84, 0x32545844}}, "unsupported DDS pixel format"},
        {"KTX: key/value data past the file", "atc_rgb_mips.ktx", {{60, 0xFFFFFFF0}}, "key/value data runs past"},
        {"KTX: unknown internal format", "atc_rgb_mips.ktx", {{28, 0x83F0}}, "unsupported KTX internal format"},
        {"KTX: 17 levels", "atc_rgb_mips.ktx", {{56, 17}}, "17 mipmap levels"},
        {"KTX: levels past the data", "atc_rgb_mips.ktx", {{36, 64}, {40, 64}}, "runs past the end"},
        {"KTX: zero height", "atc_rgb_mips.ktx", {{40, 0}}, "invalid size"},
        {"KTX: 2^31 - 1 wide", "atc_rgb_mips.ktx", {{36, 0x7FFFFFFF}}, "is larger than the maximum texture size"},
    };
    // Both routes must refuse the same headers with the same words; a check present in one route
    // alone would show up here.
    for (bool hardware : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (hardware ? " (GPU formats)" : " (software)"));
            Bytes bytes = readCompressedFixture(c.file);
            for (const auto& [offset, value] : c.patches) patch32(bytes, offset, value);
            SoftwareDecodingOnly software;
            // The hardware override says nothing about ETC1, which stays switched off by the
            // software one, so the ETC1 files are decoded in software in both rounds.
            std::unique_ptr<HardwareFormatsOnly> gpu(hardware ? new HardwareFormatsOnly() : nullptr);
            LogCapture log;
            EXPECT_EQ(decodeExact(bytes), nullptr);
            EXPECT_TRUE(log.contains(c.line)) << c.line;
        }
    }
}

// Whatever the header claimed, a refused file leaves the image at 0 x 0
// without pixels or levels, in software and with the GPU formats.
TEST(CompressedFiles, RefusedFilesLeaveTheImageEmpty) {
    Bytes pvr3Header(52, 0);  // version 3 RGBA8888, 2^30 square, no pixels at all
    // Stored lowest byte first, so the data begins with the letters P, V, R and the byte 3.
    patch32(pvr3Header, 0, 0x03525650);
    // The pixel format is written as four channel letters followed by four bit counts of 8.
    pvr3Header[8] = 'r', pvr3Header[9] = 'g', pvr3Header[10] = 'b', pvr3Header[11] = 'a';
    for (size_t i = 12; i < 16; ++i) pvr3Header[i] = 8;
    // 2^30 by 2^30 pixels of 4 bytes are 2^62 bytes. In 32-bit arithmetic that wraps to 0, which
    // would seem to fit even a file without pixels.
    patch32(pvr3Header, 24, 1073741824);
    patch32(pvr3Header, 28, 1073741824);
    patch32(pvr3Header, 32, 1);
    patch32(pvr3Header, 36, 1);
    patch32(pvr3Header, 40, 1);
    patch32(pvr3Header, 44, 1);
    Bytes pvr3Short = pvr3Header;  // 64 x 64 with 100 bytes of pixels
    patch32(pvr3Short, 24, 64);
    patch32(pvr3Short, 28, 64);
    // 64 x 64 pixels of 4 bytes need 16384 bytes, so 100 are far too few although the header
    // itself is plausible.
    pvr3Short.resize(52 + 100);
    Bytes pvr2Short = readCompressedFixture("pvr2_rgba8888_mips.pvr");
    // Only the sides grow; the data length in the header and the data itself stay as they were in
    // the fixture.
    patch32(pvr2Short, 4, 64);
    patch32(pvr2Short, 8, 64);
    Bytes ktxShort = readCompressedFixture("atc_rgb_mips.ktx");
    patch32(ktxShort, 36, 64);
    patch32(ktxShort, 40, 64);
    Bytes pkmShort = readCompressedFixture("etc1_8x8.pkm");
    // One byte is the smallest shortfall there is, so this catches a length check that is off by
    // one.
    pkmShort.pop_back();
    Bytes pvrtcShort = readCompressedFixture("pvr3_pvrtc4_mips.pvr");
    pvrtcShort.pop_back();
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"PVR 3 header of 2^30 x 2^30", pvr3Header},
        {"PVR 3 of 64 x 64 with 100 bytes", pvr3Short},
        {"PVR 2 of 64 x 64 with the data of 8 x 8", pvr2Short},
        {"PVRTC past its data", pvrtcShort},
        {"DDS of 64 x 64 without blocks", ddsFile(64, 64, 1, "DXT1", 0)},
        {"KTX of 64 x 64 with the data of 8 x 4", ktxShort},
        {"PKM one byte short", pkmShort},
    };
    for (bool hardware : {false, true}) {
        SoftwareDecodingOnly software;
        std::unique_ptr<HardwareFormatsOnly> gpu(hardware ? new HardwareFormatsOnly() : nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (hardware ? " (GPU formats)" : " (software)"));
            // Created here and not through decodeExact, which returns null on a refusal: the image
            // has to be at hand afterwards to be inspected.
            InspectablePtr image(new InspectableImage());
            // The copy has to stay alive until the reader returns. Its allocation ends with the
            // data, so a read past the short file is caught by AddressSanitizer.
            ExactCopy copy(c.bytes);
            EXPECT_FALSE(image->initWithImageData(copy.data, static_cast<ssize_t>(copy.size)));
            EXPECT_TRUE(isEmptyImage(*image));
            // A refusal must also reset the mark for separate level arrays, or the image would
            // claim arrays that it does not have.
            EXPECT_FALSE(image->isUnpacked());
        }
    }
}

// The memory limit counts every level an image keeps, decoded or as stored:
// each fixture is refused one byte below its need and loads at exactly it.
// Textures keep the pixels' own format here (a Director's default format
// makes RGB888 pixels RGBA8888 textures, which the limit counts too).
TEST(CompressedFiles, TheMemoryLimitCountsEveryLevel) {
    // Records both process-wide settings when it is created, before the test changes them, and
    // puts them back in its destructor, so an ASSERT that leaves the test early restores them too.
    struct Restore {
        std::string previous = EngineSettings::getInstance().getString(EngineSettings::kMaxImageBytes);
        PixelFormat textureFormat = Texture2D::getDefaultAlphaPixelFormat();
        ~Restore() {
            EngineSettings::getInstance().setString(EngineSettings::kMaxImageBytes, previous);
            Texture2D::setDefaultAlphaPixelFormat(textureFormat);
        }
    } restore;
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::AUTO);
    // Each fixture is refused on purpose in both rounds, so the console is kept quiet; LogCapture
    // still receives the lines.
    setLogToStdout(false);
    for (bool hardware : {false, true}) {
        SoftwareDecodingOnly software;
        std::unique_ptr<HardwareFormatsOnly> gpu(hardware ? new HardwareFormatsOnly() : nullptr);
        for (const ExpectedFixture& f : expectedFixtures()) {
            SCOPED_TRACE(std::string(f.file) + (hardware ? " (GPU formats)" : " (software)"));
            const Bytes bytes = readCompressedFixture(f.file);
            InspectablePtr whole = decodeExact(bytes);
            ASSERT_NE(whole, nullptr);
            // Levels kept as stored share one copy, so its length is the need, including anything
            // that lies between the levels, such as KTX size words.
            uint64_t need = static_cast<uint64_t>(whole->getDataLen());
            // Decoded levels have an array each and the data length covers level 0 alone, so the
            // table is added up. For pvr3_pvrtc4_mips.pvr in software that is 256 + 64 + 16 = 336:
            // refused with a limit of 335, loaded with 336.
            if (whole->isUnpacked()) {
                need = 0;
                for (int i = 0; i < whole->getNumberOfMipmaps(); ++i) need += whole->getMipmaps()[i].len;
            }
            EngineSettings::getInstance().setString(EngineSettings::kMaxImageBytes, std::to_string(need - 1));
            LogCapture log;
            EXPECT_EQ(decodeExact(bytes), nullptr);
            // The message quotes the limit, which shows that the refusal came from this setting
            // and not from another check.
            EXPECT_TRUE(log.contains("more than the limit of " + std::to_string(need - 1)));
            EngineSettings::getInstance().setString(EngineSettings::kMaxImageBytes, std::to_string(need));
            EXPECT_NE(decodeExact(bytes), nullptr);
            // The next fixture is first decoded whole to measure its need, so the small limit must
            // be gone by then.
            EngineSettings::getInstance().setString(EngineSettings::kMaxImageBytes, restore.previous);
        }
    }
    setLogToStdout(true);
}

TEST(CompressedFiles, PkmWithoutPixelsFails) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string line;
    };
    Bytes zeroSized = readCompressedFixture("etc1_8x8.pkm");
    // Bytes 8 to 15 of a PKM header hold its sizes, both the padded and the real ones, so clearing
    // them makes the picture 0 x 0.
    for (size_t i = 8; i < 16; ++i) zeroSized[i] = 0;
    Bytes shortBlocks = readCompressedFixture("etc1_8x8.pkm");
    // The header still promises 8 x 8 pixels, so the reader has to compare the blocks' length with
    // the size before it decodes.
    shortBlocks.resize(shortBlocks.size() - 1);
    const Case cases[] = {
        {"zero size", zeroSized, "ETC1 image of invalid size 0 x 0"},
        {"one byte of blocks missing", shortBlocks, "is too short for 8 x 8"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(decodeExact(c.bytes), nullptr) << c.what;
        // The message is checked as well as the null result, because each of the two files has to
        // fail for its own reason.
        EXPECT_TRUE(log.contains(c.line)) << c.what;
    }
}

}  // namespace
}  // namespace ge::test
