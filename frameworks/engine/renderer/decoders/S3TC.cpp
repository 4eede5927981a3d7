/*
 * Expands 4 x 4 pixel blocks into RGBA bytes on the CPU. decodeS3TC steps through the source one
 * block at a time, decodes each into a 16-pixel scratch array and copies the part that lies inside
 * the image to the output. The colour decoder writes all four channels, so for the formats with
 * separate alpha it has to run before the alpha decoder. No state is kept between calls, and the
 * source length is not checked here: callers compare it with s3tcDataSize.
 */
#include "renderer/decoders/S3TC.h"
#include "renderer/decoders/LittleEndian.h"

#include <cstdint>
#include <cstring>

namespace ge {
using decoders::readLE16;
using decoders::readLE32;
using decoders::readLE64;

namespace {

constexpr int kBlockPixels = 16;

struct Colour {
    unsigned r, g, b, a;
};

// The top bits are repeated in the low ones so that the range ends exactly at 255: red 31 gives
// 248 | 7 = 255, and 16 gives 128 | 4 = 132.
Colour expand565(uint16_t c) {
    const unsigned r = (c >> 11) & 31;
    const unsigned g = (c >> 5) & 63;
    const unsigned b = c & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255};
}

// The weights must add up to the divisor to stay within 255. Division truncates: 255 and 0 mixed 2
// to 1 give 510 / 3 = 170.
Colour mix(const Colour& a, const Colour& b, unsigned wa, unsigned wb, unsigned divisor) {
    return {(wa * a.r + wb * b.r) / divisor, (wa * a.g + wb * b.g) / divisor, (wa * a.b + wb * b.b) / divisor, 255};
}

// The colour half of a block (8 bytes) into 16 pixels. DXT1 blocks whose
// first colour is not above the second use three colours and transparent
// black; DXT3 and DXT5 always use four colours.
void decodeColourBlock(const unsigned char* block, bool dxt1, unsigned char out[kBlockPixels][4]) {
    const uint16_t c0 = readLE16(block);
    const uint16_t c1 = readLE16(block + 2);
    Colour palette[4];
    palette[0] = expand565(c0);
    palette[1] = expand565(c1);
    // The order of the raw 16-bit endpoints selects the mode, so they are compared before
    // expansion.
    if (!dxt1 || c0 > c1) {
        palette[2] = mix(palette[0], palette[1], 2, 1, 3);
        palette[3] = mix(palette[0], palette[1], 1, 2, 3);
    } else {
        palette[2] = mix(palette[0], palette[1], 1, 1, 2);
        palette[3] = {0, 0, 0, 0};
    }
    // Two bits per pixel, the first pixel of the top row in the lowest bits.
    const uint32_t indices = readLE32(block + 4);
    for (int i = 0; i < kBlockPixels; ++i) {
        const Colour& c = palette[(indices >> (2 * i)) & 3];
        out[i][0] = static_cast<unsigned char>(c.r);
        out[i][1] = static_cast<unsigned char>(c.g);
        out[i][2] = static_cast<unsigned char>(c.b);
        out[i][3] = static_cast<unsigned char>(c.a);
    }
}

// Four bits of alpha per pixel, scaled to eight.
void decodeExplicitAlpha(const unsigned char* block, unsigned char out[kBlockPixels][4]) {
    const uint64_t bits = readLE64(block);
    for (int i = 0; i < kBlockPixels; ++i) {
        // Multiplying by 17 repeats the four bits, so 15 becomes 255 and 8 becomes 136.
        out[i][3] = static_cast<unsigned char>(((bits >> (4 * i)) & 15) * 17);
    }
}

// Two alpha endpoints and a 3-bit index per pixel into eight interpolated
// values (six, plus 0 and 255, when the first endpoint is not above the second).
void decodeInterpolatedAlpha(const unsigned char* block, unsigned char out[kBlockPixels][4]) {
    const unsigned a0 = block[0];
    const unsigned a1 = block[1];
    unsigned table[8] = {a0, a1};
    if (a0 > a1) {
        // With endpoints 210 and 0, entry 2 is 6 * 210 / 7 = 180 and entry 7 is 30.
        for (unsigned i = 1; i <= 6; ++i) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (unsigned i = 1; i <= 4; ++i) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    // Drops the two endpoint bytes, leaving 48 bits, 3 for each of the 16 pixels.
    const uint64_t bits = readLE64(block) >> 16;
    for (int i = 0; i < kBlockPixels; ++i) {
        out[i][3] = static_cast<unsigned char>(table[(bits >> (3 * i)) & 7]);
    }
}

size_t blockBytes(S3TCDecodeFlag flag) {
    switch (flag) {
        case S3TCDecodeFlag::DXT1: return 8;
        case S3TCDecodeFlag::DXT3:
        case S3TCDecodeFlag::DXT5: return 16;
    }
    // Reached for a flag cast from another number; decodeS3TC takes the zero as a reason to write
    // nothing.
    return 0;
}

}  // namespace

size_t s3tcDataSize(int width, int height, S3TCDecodeFlag flag) {
    if (width <= 0 || height <= 0) return 0;
    // Rounds up to whole blocks, so a width of 5 needs 2. Widening before the addition keeps a
    // width near the int limit from overflowing.
    const size_t blocksWide = (static_cast<size_t>(width) + 3) / 4;
    const size_t blocksHigh = (static_cast<size_t>(height) + 3) / 4;
    return blocksWide * blocksHigh * blockBytes(flag);
}

void decodeS3TC(const unsigned char* encodeData, unsigned char* decodeData, int pixelsWidth, int pixelsHeight,
                S3TCDecodeFlag decodeFlag) {
    const size_t bytesPerBlock = blockBytes(decodeFlag);
    if (bytesPerBlock == 0 || pixelsWidth <= 0 || pixelsHeight <= 0) return;

    const unsigned char* block = encodeData;
    unsigned char pixels[kBlockPixels][4];
    for (int top = 0; top < pixelsHeight; top += 4) {
        for (int left = 0; left < pixelsWidth; left += 4, block += bytesPerBlock) {
            switch (decodeFlag) {
                case S3TCDecodeFlag::DXT1: decodeColourBlock(block, true, pixels); break;
                case S3TCDecodeFlag::DXT3:
                    // The colour half follows the 8 alpha bytes. It sets alpha to 255, which the
                    // next call replaces; the other order would lose the real alpha.
                    decodeColourBlock(block + 8, false, pixels);
                    decodeExplicitAlpha(block, pixels);
                    break;
                case S3TCDecodeFlag::DXT5:
                    decodeColourBlock(block + 8, false, pixels);
                    decodeInterpolatedAlpha(block, pixels);
                    break;
            }
            // A 6-pixel-wide image copies only 2 columns of its second block, yet the source still
            // advances by a whole block.
            const int rows = pixelsHeight - top < 4 ? pixelsHeight - top : 4;
            const int columns = pixelsWidth - left < 4 ? pixelsWidth - left : 4;
            for (int y = 0; y < rows; ++y) {
                unsigned char* row = decodeData + (static_cast<size_t>(top + y) * pixelsWidth + left) * 4;
                memcpy(row, pixels[y * 4], static_cast<size_t>(columns) * 4);
            }
        }
    }
}

}  // namespace ge
