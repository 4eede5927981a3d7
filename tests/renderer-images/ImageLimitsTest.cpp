// Sizes a decoder refuses, and what it says when it does.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "ImageTestUtil.h"
#include "TestSupport.h"
#include "core/EngineSettings.h"
#include "core/Log.h"
#include "renderer/ImagePixels.h"

namespace ge::test {
namespace {

void appendBigEndian32(Bytes& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<unsigned char>(value >> shift));
}

void appendPngChunk(Bytes& png, const char* kind, const Bytes& body) {
    appendBigEndian32(png, static_cast<uint32_t>(body.size()));
    Bytes typed(kind, kind + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png.insert(png.end(), typed.begin(), typed.end());
    appendBigEndian32(png, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// A PNG whose header claims width x height and whose pixel data is an empty
// zlib stream.
Bytes pngHeader(uint32_t width, uint32_t height, unsigned char bitDepth, unsigned char colourType) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    appendBigEndian32(header, width);
    appendBigEndian32(header, height);
    header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
    appendPngChunk(png, "IHDR", header);
    appendPngChunk(png, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    appendPngChunk(png, "IEND", {});
    return png;
}

// A PNG of grey pixels, all 0.
Bytes greyPng(uint32_t width, uint32_t height) {
    Bytes raw;
    for (uint32_t row = 0; row < height; ++row) raw.insert(raw.end(), 1 + width, 0);
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    EXPECT_EQ(compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    packed.resize(packedSize);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    appendBigEndian32(header, width);
    appendBigEndian32(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    appendPngChunk(png, "IHDR", header);
    appendPngChunk(png, "IDAT", packed);
    appendPngChunk(png, "IEND", {});
    return png;
}

// `bytes` in a gzip wrapper.
Bytes gzipped(const Bytes& bytes) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32);
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// An 8 x 8 grey progressive JPEG of `scans` scans, each the AC band of its
// one block with nothing in it: a few bytes a scan.
Bytes progressiveJpeg(int scans) {
    auto segment = [](unsigned char marker, const Bytes& body) {
        Bytes out = {0xFF, marker, static_cast<unsigned char>((body.size() + 2) >> 8),
                     static_cast<unsigned char>(body.size() + 2)};
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    Bytes jpeg = {0xFF, 0xD8};
    auto append = [&jpeg](const Bytes& part) { jpeg.insert(jpeg.end(), part.begin(), part.end()); };
    Bytes quant(65, 1);
    quant[0] = 0;
    append(segment(0xDB, quant));
    append(segment(0xC2, {8, 0, 8, 0, 8, 1, 1, 0x11, 0}));  // 8 bits, 8 x 8, one component
    Bytes dcTable = {0x00, 1};
    dcTable.insert(dcTable.end(), 15, 0);
    dcTable.push_back(0);
    append(segment(0xC4, dcTable));
    Bytes acTable = {0x10, 1};  // one code of one bit: end of band
    acTable.insert(acTable.end(), 15, 0);
    acTable.push_back(0x00);
    append(segment(0xC4, acTable));
    for (int i = 0; i < scans; ++i) {
        append(segment(0xDA, {1, 1, 0x00, 1, 63, 0}));
        jpeg.push_back(0x7F);  // end of band, padded with ones
    }
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

// Sets one engine setting while it lives.
class ScopedSetting {
public:
    ScopedSetting(const char* key, const std::string& value)
        : _key(key), _previous(EngineSettings::getInstance().getString(key)) {
        EngineSettings::getInstance().setString(_key, value);
    }
    ~ScopedSetting() { EngineSettings::getInstance().setString(_key, _previous); }
    void set(const std::string& value) { EngineSettings::getInstance().setString(_key, value); }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    std::string _key;
    std::string _previous;
};

long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The size in a refusal is the image's, in pixels, whatever the bytes per
// pixel after the PNG's transforms.
TEST(ImageLimits, PngRefusalsNameTheSizeInPixels) {
    const struct {
        unsigned char bitDepth, colourType;
        const char* kind;
    } cases[] = {
        {8, 2, "RGB"}, {8, 4, "grey and alpha"}, {8, 6, "RGBA"}, {16, 6, "RGBA of 16 bits"}, {8, 0, "grey"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        LogCapture log;
        EXPECT_EQ(decode(pngHeader(50000, 50000, c.bitDepth, c.colourType)), nullptr);
        int named = 0;
        for (const std::string& line : log.lines()) {
            if (line.find(" x 50000") == std::string::npos) continue;
            EXPECT_NE(line.find(" 50000 x 50000 "), std::string::npos) << line;
            ++named;
        }
        EXPECT_GT(named, 0);
    }
}

// Small files whose headers claim huge pictures (tools/fixtures/
// make_oversize_fixtures.py) are refused from their headers: the process
// never grows by the pictures' size.
TEST(ImageLimits, HeadersClaimingHugeImagesAreRefusedBeforeAllocating) {
    const struct {
        const char* file;
        const char* logged;
    } cases[] = {
        {"oversize.jpg", "Image: image of 26000 x 27500 pixels is larger than the maximum texture size"},
        {"oversize.png", "Image: image of 20000 x 20000 pixels is larger than the maximum texture size"},
        {"oversize.tif", "Image: image of 20000 x 20000 pixels is larger than the maximum texture size"},
        {"oversize.webp", "Image: image of 16383 x 16383 pixels needs 1073610756 bytes, more than the limit"},
    };
    ASSERT_EQ(readFixture("oversize.jpg").size(), 214u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const long before = peakResidentKilobytes();
        LogCapture log;
        EXPECT_EQ(decode(readFixture(c.file)), nullptr);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_LT(peakResidentKilobytes() - before, 64 * 1024) << "kilobytes";
    }
}

// Each side may be as long as the GPU's largest texture, and no longer.
TEST(ImageLimits, SidesUpToTheMaximumTextureSizeDecode) {
    const uint32_t maxSide = static_cast<uint32_t>(maxImageSide());
    ASSERT_GE(maxSide, 2048u);
    ImagePtr longest = decode(greyPng(maxSide, 1));
    ASSERT_NE(longest, nullptr);
    EXPECT_EQ(longest->getWidth(), static_cast<int>(maxSide));
    for (const auto& [width, height] : {std::pair{maxSide + 1, 1u}, std::pair{1u, maxSide + 1}}) {
        LogCapture log;
        EXPECT_EQ(decode(greyPng(width, height)), nullptr) << width << " x " << height;
        EXPECT_TRUE(log.contains("Image: image of " + std::to_string(width) + " x " + std::to_string(height) +
                                 " pixels is larger than the maximum texture size " + std::to_string(maxSide)));
    }
}

// A progressive JPEG's scans are counted as they are read: one past the
// hundredth refuses the image, whatever its size.
TEST(ImageLimits, ProgressiveJpegsOfTooManyScansAreRefused) {
    ImagePtr most = decode(progressiveJpeg(100));
    ASSERT_NE(most, nullptr);
    EXPECT_EQ(most->getWidth(), 8);
    LogCapture log;
    EXPECT_EQ(decode(progressiveJpeg(101)), nullptr);
    EXPECT_TRUE(log.contains("jpeg error: more than 100 scans in a progressive JPEG"));
}

// What a gzip wrapper unpacks is held to the limit of decoded pixels (and
// room for headers) while it is inflated: a small image inside a file far
// larger than the limit is refused, and one within it decodes.
TEST(ImageLimits, GzipAroundAnImageIsInflatedNoFurtherThanTheLimit) {
    ScopedSetting limit(EngineSettings::kMaxImageBytes, "4096");
    const Bytes small = greyPng(4, 4);
    Bytes padded(small.begin(), small.end() - 12);  // before IEND
    appendPngChunk(padded, "tEXt", Bytes(128 << 10, 'a'));
    padded.insert(padded.end(), small.end() - 12, small.end());
    ASSERT_NE(decode(padded), nullptr);  // the chunk is ignored when not wrapped

    ImagePtr wrapped = decode(gzipped(small));
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->getWidth(), 4);
    EXPECT_EQ(decode(gzipped(padded)), nullptr);
}

// The memory limit is a setting and holds for every decoder: each fixture is
// refused with a limit one byte below its pixels and decodes at exactly them.
TEST(ImageLimits, TheMemoryLimitIsASettingThatEveryDecoderKeeps) {
    EXPECT_EQ(maxImageBytes(), 256u << 20);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GE_TEST_FIXTURES) + "/images")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("oversize", 0) != 0 && name.find(".msk") == std::string::npos) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 15u);
    setLogToStdout(false);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes bytes = readFixture(name);
        ImagePtr whole = decode(bytes);
        ASSERT_NE(whole, nullptr);
        const auto need = static_cast<uint64_t>(whole->getDataLen());
        ScopedSetting limit(EngineSettings::kMaxImageBytes, std::to_string(need - 1));
        LogCapture log;
        EXPECT_EQ(decode(bytes), nullptr);
        EXPECT_TRUE(log.contains("needs " + std::to_string(need) + " bytes, more than the limit of " +
                                 std::to_string(need - 1)));
        limit.set(std::to_string(need));
        ImagePtr again = decode(bytes);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(pixelsOf(*again), pixelsOf(*whole));
    }
    setLogToStdout(true);

    // Pixels handed over in memory (read-backs, captures) are not decoded:
    // the limit is not theirs.
    ScopedSetting limit(EngineSettings::kMaxImageBytes, "15");
    const Bytes white(16, 255);
    ImagePtr raw(new Image());
    EXPECT_TRUE(raw->initWithRawData(white.data(), 16, 2, 2, 8));
    EXPECT_EQ(pixelsOf(*raw), white);
}

}  // namespace
}  // namespace ge::test
