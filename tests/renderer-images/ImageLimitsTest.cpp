// Sizes a decoder refuses, and what it says when it does.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "ImageTestUtil.h"
#include "TestSupport.h"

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

}  // namespace
}  // namespace ge::test
