/*
 * Decodes ATC blocks into 32-bit pixels on the CPU. decodeAtitcImage walks the blocks in order and
 * reads the alpha half where the mode has one; decodeAtitcBlock then builds a four-entry palette
 * and picks one entry for each pixel. Blocks are decoded whole into a scratch array, from which
 * only pixels inside the level are copied. Both functions advance the same source pointer, so
 * together they must consume exactly blockBytes(mode) for each block.
 */
#include "renderer/decoders/ATITC.h"
#include "renderer/decoders/LittleEndian.h"

namespace ge {
using decoders::readLE16;
using decoders::readLE32;
using decoders::readLE64;

namespace {

// The 0 for an unknown mode makes the data size 0 and makes decodeAtitcImage return before reading
// anything.
size_t blockBytes(int mode) {
    switch (mode) {
        case 1: return 8;
        case 3:
        case 5: return 16;
        default: return 0;
    }
}

// The eight alpha values of an interpolated-alpha block. The last two follow
// the rule of the matching block layout of DXT5: interpolated when the first
// endpoint is the larger, else 0 and 255.
void alphaTable(unsigned a0, unsigned a1, unsigned table[8]) {
    table[0] = a0;
    table[1] = a1;
    if (a0 >= a1) {
        // With a0 = 255 and a1 = 0, entries 2 to 7 are 218, 182, 145, 109, 72 and 36.
        for (unsigned i = 1; i <= 6; ++i) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        // With a0 = 0 and a1 = 255, entries 2 to 5 are 51, 102, 153 and 204.
        for (unsigned i = 1; i <= 4; ++i) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
}

}  // namespace

size_t atitcDataSize(int width, int height, int mode) {
    if (width <= 0 || height <= 0) return 0;
    // A 5 x 5 level needs 2 x 2 blocks: 32 bytes in mode 1, 64 in modes 3 and 5.
    return ((static_cast<size_t>(width) + 3) / 4) * ((static_cast<size_t>(height) + 3) / 4) * blockBytes(mode);
}

void decodeAtitcBlock(const unsigned char** source, uint32_t* destination, int stride, bool hasAlpha,
                      uint64_t alphaWord, int mode) {
    const unsigned char* block = *source;
    *source += 8;
    const uint32_t colour0 = readLE16(block);
    const uint32_t colour1 = readLE16(block + 2);
    const uint32_t indices = readLE32(block + 4);

    // Red and blue bytes side by side in one word, green in its own, so that
    // interpolation works on packed words.
    const uint32_t rb0 = (((colour0 >> 10) & 31) << 19) | ((colour0 & 31) << 3);
    // The upper fields of colour1 sit one bit higher than those of colour0, whose bit 15 is the
    // palette flag tested below.
    const uint32_t rb1 = (((colour1 >> 11) & 31) << 19) | ((colour1 & 31) << 3);
    const uint32_t g0 = (((colour0 >> 4) & 63) << 10) | (((colour0 >> 8) & 3) << 8);
    const uint32_t g1 = (((colour1 >> 5) & 63) << 10) | (((colour1 >> 9) & 3) << 8);
    // With alpha the high byte stays 0, because the pixel loop adds the alpha there. Modes 3 and 5
    // therefore need hasAlpha true, or the sum would overflow.
    const uint32_t opaque = hasAlpha ? 0u : 0xFF000000u;

    uint32_t palette[4];
    if (colour0 & 0x8000) {
        palette[0] = 0;
        palette[1] = ((rb0 - (rb1 >> 2)) & 0x00FF00FEu) | ((g0 - (g1 >> 2)) & 0x0000FF00u) | opaque;
        palette[2] = rb0 | g0 | opaque;
    } else {
        palette[0] = rb0 | g0 | opaque;
        // Multiplying by 21 and shifting by 6 approximates a division by 3: green 255 against 0
        // gives 510 * 21 >> 6 = 167. The low field's product stays below 65536, so it never
        // carries into the field at bit 16, and the masks drop the fraction bits.
        palette[1] = ((((2 * rb0 + rb1) * 21) >> 6) & 0x00FF00FFu) | ((((2 * g0 + g1) * 21) >> 6) & 0x0000FF00u) | opaque;
        palette[2] = ((((rb0 + 2 * rb1) * 21) >> 6) & 0x00FF00FFu) | ((((g0 + 2 * g1) * 21) >> 6) & 0x0000FF00u) | opaque;
    }
    palette[3] = rb1 | g1 | opaque;

    unsigned alphas[8] = {};
    if (mode == 5) alphaTable(static_cast<unsigned>(alphaWord & 0xFF), static_cast<unsigned>((alphaWord >> 8) & 0xFF), alphas);

    for (int i = 0; i < 16; ++i) {
        uint32_t pixel = palette[(indices >> (2 * i)) & 3];
        if (mode == 3) {
            // Multiplying by 0x11 spreads 4 bits over the byte: 8 becomes 136 and 15 becomes 255.
            pixel += static_cast<uint32_t>((alphaWord >> (4 * i)) & 15) * 0x11u << 24;
        } else if (mode == 5) {
            // The two endpoints fill the low 16 bits, so the 3-bit indices start at bit 16 and the
            // last pixel's ends at bit 63.
            pixel += static_cast<uint32_t>(alphas[(alphaWord >> (16 + 3 * i)) & 7]) << 24;
        }
        destination[(i / 4) * stride + i % 4] = pixel;
    }
}

void decodeAtitcImage(const unsigned char* source, unsigned char* destination, int width, int height, int mode) {
    if (blockBytes(mode) == 0 || width <= 0 || height <= 0) return;

    uint32_t block[16];
    for (int top = 0; top < height; top += 4) {
        for (int left = 0; left < width; left += 4) {
            uint64_t alphaWord = 0;
            // The alpha half precedes the colour half, so it must be consumed before
            // decodeAtitcBlock reads its 8 bytes.
            if (mode != 1) {
                alphaWord = readLE64(source);
                source += 8;
            }
            decodeAtitcBlock(&source, block, 4, mode != 1, alphaWord, mode);
            const int rows = height - top < 4 ? height - top : 4;
            // At width 6 the second block starts at 4 and contributes 2 columns.
            const int columns = width - left < 4 ? width - left : 4;
            for (int y = 0; y < rows; ++y) {
                unsigned char* out = destination + (static_cast<size_t>(top + y) * width + left) * 4;
                for (int x = 0; x < columns; ++x, out += 4) {
                    const uint32_t pixel = block[y * 4 + x];
                    // Writing by shifts fixes the byte order in memory whatever the host's
                    // endianness.
                    out[0] = static_cast<unsigned char>(pixel);
                    out[1] = static_cast<unsigned char>(pixel >> 8);
                    out[2] = static_cast<unsigned char>(pixel >> 16);
                    out[3] = static_cast<unsigned char>(pixel >> 24);
                }
            }
        }
    }
}

}  // namespace ge
