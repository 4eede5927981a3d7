/*
 * Decodes ETC1 blocks to RGB888 or RGB565 on the CPU and reads the PKM header in front of such
 * data. decodeEtc1Image expands each block through decodeEtc1Block into a 48-byte scratch array,
 * then copies and converts the pixels that lie inside the image. The header functions work
 * separately from the decoder: a caller validates the header, takes the size from it and passes
 * the data after it. Multi-byte fields are big-endian throughout.
 */
#include "renderer/decoders/ETC1.h"

#include <cstdint>
#include <cstring>

namespace ge {
namespace {

// Intensity modifiers per table code word: +a, +b, -a, -b, indexed by the
// pixel's two index bits (most significant bit first).
constexpr int kModifiers[8][4] = {
    {2, 8, -2, -8},       {5, 17, -5, -17},     {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60},   {24, 80, -24, -80},   {33, 106, -33, -106}, {47, 183, -47, -183},
};

uint16_t readBE16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

unsigned char clampByte(int value) {
    return static_cast<unsigned char>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Repeating the top bits in the low ones makes the full range reach 255: 15 becomes 255 and 8
// becomes 136; in expand5, 31 becomes 255 and 16 becomes 132.
unsigned expand4(unsigned value) { return (value << 4) | value; }
unsigned expand5(unsigned value) { return (value << 3) | (value >> 2); }

// The 5-bit base plus a signed 3-bit difference, expanded to 8 bits. Valid
// data keeps the sum within 5 bits; a sum outside is expanded all the same
// and cut to a byte, as GPUs decode it.
unsigned differential(unsigned base, unsigned delta) {
    // Codes 4 to 7 stand for -4 to -1. Base 10 with delta 6 gives 10 - 2 = 8, which expands to 66.
    const int signedDelta = (delta & 4) ? static_cast<int>(delta) - 8 : static_cast<int>(delta);
    const unsigned sum = static_cast<unsigned>(static_cast<int>(base) + signedDelta);
    return ((sum << 3) | (sum >> 2)) & 0xFF;
}

}  // namespace

size_t etc1DataSize(unsigned int width, unsigned int height) {
    return ((static_cast<size_t>(width) + 3) / 4) * ((static_cast<size_t>(height) + 3) / 4) * 8;
}

// Bytes 0 to 2 hold the base colours of both sub-blocks, one channel each; byte 3 holds the two
// table codes, the mode bit and the flip bit; bytes 4 to 7 hold the pixel indices.
void decodeEtc1Block(const unsigned char* block, unsigned char* pixels) {
    unsigned base[2][3];
    const bool differentialMode = (block[3] & 2) != 0;
    const bool flip = (block[3] & 1) != 0;
    for (int channel = 0; channel < 3; ++channel) {
        const unsigned byte = block[channel];
        if (differentialMode) {
            base[0][channel] = expand5(byte >> 3);
            base[1][channel] = differential(byte >> 3, byte & 7);
        } else {
            // Each nibble is one sub-block's base: 0xA3 gives 170 for the first and 51 for the
            // second.
            base[0][channel] = expand4(byte >> 4);
            base[1][channel] = expand4(byte & 15);
        }
    }
    const int tables[2] = {(block[3] >> 5) & 7, (block[3] >> 2) & 7};
    // A pixel's two index bits lie 16 bits apart: the high bits of all 16 pixels come first, then
    // the low bits.
    const unsigned highBits = readBE16(block + 4);
    const unsigned lowBits = readBE16(block + 6);

    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Index bits run down the columns; the two sub-blocks are 2 x 4
            // side by side, or 4 x 2 stacked when flipped.
            const int bit = x * 4 + y;
            // Pixel x = 1, y = 2 uses bit 6 of both words; high 1 and low 0 give index 2, the
            // negative small modifier.
            const int index = static_cast<int>((((highBits >> bit) & 1) << 1) | ((lowBits >> bit) & 1));
            const int subBlock = flip ? (y >= 2) : (x >= 2);
            const int modifier = kModifiers[tables[subBlock]][index];
            unsigned char* out = pixels + (y * 4 + x) * 3;
            for (int channel = 0; channel < 3; ++channel) {
                // One modifier shifts all three channels, so sums can leave the byte range: 250 +
                // 17 is held at 255.
                out[channel] = clampByte(static_cast<int>(base[subBlock][channel]) + modifier);
            }
        }
    }
}

int decodeEtc1Image(const unsigned char* in, unsigned char* out, unsigned int width, unsigned int height,
                    unsigned int pixelSize, unsigned int stride) {
    if (pixelSize != 2 && pixelSize != 3) return -1;

    unsigned char block[4 * 4 * 3];
    for (unsigned int top = 0; top < height; top += 4) {
        // The input advances a whole block even at the edges, while output rows are placed by
        // stride, which may include padding but must cover width * pixelSize or rows overlap.
        for (unsigned int left = 0; left < width; left += 4, in += 8) {
            decodeEtc1Block(in, block);
            const unsigned int rows = height - top < 4 ? height - top : 4;
            const unsigned int columns = width - left < 4 ? width - left : 4;
            for (unsigned int y = 0; y < rows; ++y) {
                unsigned char* row = out + static_cast<size_t>(top + y) * stride + static_cast<size_t>(left) * pixelSize;
                const unsigned char* source = block + y * 4 * 3;
                for (unsigned int x = 0; x < columns; ++x, source += 3, row += pixelSize) {
                    if (pixelSize == 3) {
                        memcpy(row, source, 3);
                    } else {
                        // Keeps the top 5, 6 and 5 bits: (255, 128, 0) becomes 0xFC00, stored as
                        // 0x00 then 0xFC.
                        const unsigned word = ((source[0] >> 3) << 11) | ((source[1] >> 2) << 5) | (source[2] >> 3);
                        row[0] = static_cast<unsigned char>(word & 0xFF);
                        row[1] = static_cast<unsigned char>(word >> 8);
                    }
                }
            }
        }
    }
    return 0;
}

bool isPkmHeaderValid(const unsigned char* header) {
    if (memcmp(header, "PKM 10", 6) != 0 || readBE16(header + 6) != 0) return false;
    const unsigned paddedWidth = readBE16(header + 8);
    const unsigned paddedHeight = readBE16(header + 10);
    const unsigned width = readBE16(header + 12);
    const unsigned height = readBE16(header + 14);
    // The >= tests come first because the unsigned difference would wrap for a padded size below
    // the real one. Width 5 padded to 8 passes with a difference of 3; padded to 12 it fails.
    return paddedWidth >= width && paddedWidth - width < 4 && paddedHeight >= height && paddedHeight - height < 4;
}

// Returns the real size, not the padded one at bytes 8 to 11, and checks nothing, so
// isPkmHeaderValid should come first.
unsigned short getPkmWidth(const unsigned char* header) { return readBE16(header + 12); }
unsigned short getPkmHeight(const unsigned char* header) { return readBE16(header + 14); }

}  // namespace ge
