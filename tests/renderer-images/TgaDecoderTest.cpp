/*
 * Feeds hand-built TGA files to tgaDecodeBuffer and checks the record it returns. header() makes
 * the 18 header bytes, operator+ appends pixel data, and decodeTga() passes the result in a buffer
 * of exactly that size. Bad data still yields a record whose status gives the reason; only null
 * input yields no record. The tables pair each file with its expected pixels or status.
 */
#include <gtest/gtest.h>

#include <memory>

#include "renderer/decoders/TGAlib.h"
#include "ImageTestUtil.h"

namespace ge::test {
namespace {

struct TgaFree {
    void operator()(TgaImage* image) const { tgaFree(image); }
};
using TgaPtr = std::unique_ptr<TgaImage, TgaFree>;

// Width and height are stored low byte first: 300 becomes 0x2C, 0x01. A negative value keeps its
// two's complement bits, so -2 becomes 0xFE, 0xFF. Bytes not set here stay 0, which means no
// identification field and no colour map.
Bytes header(unsigned char type, int width, int height, unsigned char depth, unsigned char descriptor = 0) {
    Bytes bytes(18, 0);
    bytes[2] = type;
    bytes[12] = static_cast<unsigned char>(width & 0xFF);
    bytes[13] = static_cast<unsigned char>((width >> 8) & 0xFF);
    bytes[14] = static_cast<unsigned char>(height & 0xFF);
    bytes[15] = static_cast<unsigned char>((height >> 8) & 0xFF);
    bytes[16] = depth;
    bytes[17] = descriptor;
    return bytes;
}

// Takes the left side by value, so the header can be extended and returned without changing the
// caller's bytes.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The input buffer is freed on return, so the record's pixels must be its own and not point into
// the input.
TgaPtr decodeTga(const Bytes& bytes) {
    ExactBuffer buffer(bytes.data(), bytes.size());
    return TgaPtr(tgaDecodeBuffer(buffer.data, buffer.size));
}

// Call only on a decoded image with pixels. The length comes from the header fields: 2 x 1 at 24
// bits gives 2 × 1 × 3 = 6 bytes.
Bytes pixelsOf(const TgaImage& image) {
    const size_t size = static_cast<size_t>(image.width) * image.height * (image.pixelDepth / 8);
    return Bytes(image.imageData, image.imageData + size);
}

TEST(TgaDecoder, DecodesPixels) {
    struct Case {
        const char* name;
        Bytes bytes;
        Bytes pixels;
    };
    // In types 10 and 11 a packet byte's high bit marks a run and its low seven bits hold the
    // pixel count less one: 130 is a run of 3, 2 is three raw pixels, 0x83 is a run of 4 that
    // fills both rows of a 2 x 2 image.
    const Case cases[] = {
        {"24-bit pixels swap blue and red", header(2, 2, 1, 24) + Bytes{1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {"32-bit pixels keep alpha last", header(2, 1, 1, 32) + Bytes{1, 2, 3, 4}, {3, 2, 1, 4}},
        {"grey pixels are copied", header(3, 2, 1, 8) + Bytes{7, 9}, {7, 9}},
        {"16-bit pixels are never swapped", header(2, 1, 1, 16) + Bytes{1, 2}, {1, 2}},
        {"top-down rows are flipped", header(2, 1, 2, 24, 0x20) + Bytes{1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}},
        {"a run packet repeats one pixel", header(10, 3, 1, 24) + Bytes{130, 1, 2, 3}, {3, 2, 1, 3, 2, 1, 3, 2, 1}},
        {"a raw packet reads each pixel", header(10, 3, 1, 24) + Bytes{2, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {3, 2, 1, 6, 5, 4, 9, 8, 7}},
        {"packets may span rows", header(10, 2, 2, 8) + Bytes{0x83, 5}, {5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        TgaPtr image = decodeTga(c.bytes);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->status, TgaStatus::Ok) << c.name;
        // Holds for the top-down case too: once the rows have been turned over, the flag is
        // cleared.
        EXPECT_EQ(image->flipped, 0) << c.name;
        EXPECT_EQ(pixelsOf(*image), c.pixels) << c.name;
    }
}

TEST(TgaDecoder, ReportsWhyItFailed) {
    struct Case {
        const char* name;
        Bytes bytes;
        TgaStatus status;
    };
    // The short files miss by little: 2 x 2 at 24 bits needs 12 bytes and gets 11, and 0x81
    // supplies two of four pixels. In the last case 0xFF covers only 128 of over a billion pixels.
    const Case cases[] = {
        {"17-byte header", Bytes(17, 0), TgaStatus::MemoryError},
        {"2 bytes", Bytes(2, 0), TgaStatus::MemoryError},
        {"colour-mapped without a map", header(1, 1, 1, 8) + Bytes{0}, TgaStatus::UnsupportedType},
        {"run-length colour-mapped without a map", header(9, 1, 1, 8) + Bytes{0}, TgaStatus::UnsupportedType},
        {"run-length grey data ends early", header(11, 1, 1, 8) + Bytes{0}, TgaStatus::ReadError},
        {"short pixel data", header(2, 2, 2, 24) + Bytes(11, 0), TgaStatus::ReadError},
        {"run-length data ends early", header(10, 4, 1, 24) + Bytes{0x81, 1, 2, 3}, TgaStatus::ReadError},
        {"raw packet pixel missing", header(10, 3, 1, 24) + Bytes{2, 1, 2, 3, 4, 5, 6}, TgaStatus::ReadError},
        {"pixel depth above 32 bits", header(2, 1, 1, 40) + Bytes(5, 0), TgaStatus::UnsupportedType},
        {"pixel depth under 8 bits", header(2, 1, 1, 4) + Bytes(1, 0), TgaStatus::UnsupportedType},
        {"negative width", header(2, -2, 1, 8) + Bytes(2, 0), TgaStatus::MemoryError},
        {"zero height", header(2, 2, 0, 8), TgaStatus::MemoryError},
        // Claims 4 GB of pixels: refused from the data length, nothing allocated.
        {"huge claim over no data", header(2, 32767, 32767, 32), TgaStatus::ReadError},
        {"huge run-length claim", header(10, 32767, 32767, 32) + Bytes{0xFF, 1, 2, 3, 4}, TgaStatus::ReadError},
    };
    for (const Case& c : cases) {
        TgaPtr image = decodeTga(c.bytes);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->status, c.status) << c.name;
    }
}

TEST(TgaDecoder, NullBytesGiveNoRecord) {
    // A null pointer gives no record even with a length of 10, unlike short data, which gives one
    // with an error status.
    EXPECT_EQ(tgaDecodeBuffer(nullptr, 10), nullptr);
    EXPECT_EQ(loadTGAFromMemory(nullptr, 0), nullptr);
    // Has no expectation: the test passes if the call returns.
    tgaFree(nullptr);
}

TEST(TgaDecoder, HeaderFieldsAreReadEvenWhenTheTypeIsRefused) {
    // 300 needs both width bytes, so a decoder that read only one would report 44.
    TgaPtr image = decodeTga(header(1, 300, 200, 8, 0x20));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->type, 1);
    EXPECT_EQ(image->width, 300);
    EXPECT_EQ(image->height, 200);
    EXPECT_EQ(image->pixelDepth, 8);
    // The type was refused before any rows were turned over, so the top-down flag from the
    // descriptor is still set.
    EXPECT_EQ(image->flipped, 1);
    EXPECT_EQ(image->imageData, nullptr);
}

}  // namespace
}  // namespace ge::test
