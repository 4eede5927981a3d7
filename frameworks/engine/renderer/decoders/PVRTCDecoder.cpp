/*
 * Turns blocks of coarse colour plus per-pixel blend values into RGBA bytes. decompressPVRTC
 * checks the sides and the data length first, because Decoder reads its source without bounds
 * checks and wraps coordinates with power-of-two masks. Decoder walks the pixels row by row and
 * keeps the four blocks around the current pixel unpacked in its members. A pixel interpolates two
 * colours across those blocks and mixes them by its modulation, so loadNeighbourhood has to run
 * for the right blocks before decodePixel does.
 */
#include "renderer/decoders/PVRTCDecoder.h"
#include "renderer/decoders/LittleEndian.h"

#include <cstdint>

#include "core/LoadBudget.h"
#include "core/Log.h"

namespace ge {
using decoders::readLE32;

namespace {

// Weight of colour B in eighths, indexed by modulation value: value 1 mixes 3/8 of B with 5/8 of
// A.
constexpr int kRepresentation0[4] = {0, 3, 5, 8};
// Weights for mode 1 in 4-bit data. Values 1 and 2 both mix half and half; decodePixel tells them
// apart by clearing alpha for 2.
constexpr int kRepresentation1[4] = {0, 4, 4, 8};

// Holds 5-bit colour and 4-bit alpha after unpackColour, 8-bit channels after interpolate. Signed,
// because differences between channels can be negative.
struct Colour {
    int r, g, b, a;
};

struct Block {
    uint32_t modulation;
    uint32_t colour;
};

// Clearing the lowest set bit of a power of two leaves zero: 16 & 15 is 0, but 12 & 11 is 8.
bool isPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// Colour A (bits 1-15) or B (bits 16-31) of a colour word as 5-bit red,
// green, blue and 4-bit alpha.
Colour unpackColour(uint32_t colourWord, bool colourB) {
    // Bit 0 of the word is the block's mode, not part of colour A, so it is masked off.
    const uint32_t raw = colourB ? colourWord >> 16 : colourWord & 0xFFFE;
    Colour c;
    if (raw & 0x8000) {
        c.r = static_cast<int>((raw >> 10) & 31);
        c.g = static_cast<int>((raw >> 5) & 31);
        c.b = static_cast<int>(raw & 31);
        // Blue of A has four bits here, its lowest place being the cleared mode bit. Filling that
        // from the top bit makes 30 into 31, full blue.
        if (!colourB) c.b |= c.b >> 4;
        c.a = 15;
    } else {
        c.r = static_cast<int>((raw >> 7) & 30);
        c.r |= c.r >> 4;
        c.g = static_cast<int>((raw >> 3) & 30);
        c.g |= c.g >> 4;
        c.b = static_cast<int>((raw & 15) << 1);
        // Blue of A has only three bits in this form, so two low bits need filling: 28 | (28 >> 3)
        // is 31.
        c.b |= colourB ? c.b >> 4 : c.b >> 3;
        // Three alpha bits, doubled, reach 14 at most; 15 comes only from the opaque form above.
        c.a = static_cast<int>((raw >> 11) & 14);
    }
    return c;
}

// Morton order of block (x, y) in a grid of sizeX x sizeY blocks, the larger
// dimension's remaining bits above the interleaved ones.
uint32_t twiddle(uint32_t sizeY, uint32_t sizeX, uint32_t y, uint32_t x) {
    // y takes the even bits and x the odd ones. With 2 rows of 8 blocks, y = 1 and x = 5
    // interleave to 3, and the rest of x, 5 >> 1 = 2, adds 2 << 2, giving index 11.
    const uint32_t smaller = sizeY < sizeX ? sizeY : sizeX;
    uint32_t result = 0;
    int shift = 0;
    for (uint32_t bit = 1; bit < smaller; bit <<= 1, ++shift) {
        if (y & bit) result |= 1u << (2 * shift);
        if (x & bit) result |= 1u << (2 * shift + 1);
    }
    const uint32_t rest = sizeY >= sizeX ? y : x;
    return result | ((rest >> shift) << (2 * shift));
}

class Decoder {
public:
    Decoder(const unsigned char* data, int width, int height, bool twoBit)
        : _data(data), _width(width), _height(height), _twoBit(twoBit), _blockWidth(twoBit ? 8 : 4) {
        // Must follow the same two-block minimum as pvrtcDataSize, or the length check would not
        // cover the reads.
        _blocksX = width / _blockWidth < 2 ? 2 : width / _blockWidth;
        _blocksY = height / 4 < 2 ? 2 : height / 4;
    }

    void decode(unsigned char* out) {
        int previous[4] = {-1, -1, -1, -1};
        for (int y = 0; y < _height; ++y) {
            for (int x = 0; x < _width; ++x) {
                // Block colours apply at block centres, hence the half-block shift. The mask wraps
                // at the edge: in a 16-wide 4-bit image, x = 0 becomes 14, so block 3 with block 0
                // on its right.
                const int bx0 = ((x - _blockWidth / 2) & (_width - 1)) / _blockWidth;
                const int by0 = ((y - 2) & (_height - 1)) / 4;
                const int bx1 = (bx0 + 1) & (_blocksX - 1);
                const int by1 = (by0 + 1) & (_blocksY - 1);
                const int current[4] = {bx0, by0, bx1, by1};
                if (current[0] != previous[0] || current[1] != previous[1] || current[2] != previous[2] ||
                    current[3] != previous[3]) {
                    loadNeighbourhood(bx0, by0, bx1, by1);
                    for (int i = 0; i < 4; ++i) previous[i] = current[i];
                }
                decodePixel(x, y, out + (static_cast<size_t>(y) * _width + x) * 4);
            }
        }
    }

private:
    Block blockAt(int bx, int by) const {
        const uint32_t index = twiddle(static_cast<uint32_t>(_blocksY), static_cast<uint32_t>(_blocksX),
                                       static_cast<uint32_t>(by), static_cast<uint32_t>(bx));
        const unsigned char* p = _data + static_cast<size_t>(index) * 8;
        return {readLE32(p), readLE32(p + 4)};
    }

    // Blocks P, Q, R, S as a 2 x 2 neighbourhood: their colours, and their
    // modulation values and modes in one local grid.
    void loadNeighbourhood(int bx0, int by0, int bx1, int by1) {
        // Bit 0 of the index means right and bit 1 means below; interpolate and the offsets passed
        // to unpackModulation depend on this order.
        const Block blocks[4] = {blockAt(bx0, by0), blockAt(bx1, by0), blockAt(bx0, by1), blockAt(bx1, by1)};
        for (int i = 0; i < 4; ++i) {
            _colourA[i] = unpackColour(blocks[i].colour, false);
            _colourB[i] = unpackColour(blocks[i].colour, true);
            unpackModulation(blocks[i], (i & 1) * _blockWidth, (i >> 1) * 4);
        }
    }

    void unpackModulation(const Block& block, int left, int top) {
        // Each layout uses exactly 32 bits: 16 pixels of 2 bits, 32 pixels of 1 bit, or 2 bits for
        // every other pixel of 32. Pixels skipped in the last layout store 0, and decodePixel
        // averages their neighbours instead.
        uint32_t bits = block.modulation;
        const int mode = static_cast<int>(block.colour & 1);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < _blockWidth; ++x) {
                int value = 0;
                if (!_twoBit) {
                    value = static_cast<int>(bits & 3);
                    bits >>= 2;
                } else if (mode == 0) {
                    value = (bits & 1) ? 3 : 0;
                    bits >>= 1;
                } else if (((x + y) & 1) == 0) {
                    value = static_cast<int>(bits & 3);
                    bits >>= 2;
                }
                _values[top + y][left + x] = value;
                _modes[top + y][left + x] = mode;
            }
        }
    }

    // Bilinear interpolation of one colour over the four blocks, expanded
    // from 5 (colour) and 4 (alpha) bits to 8.
    Colour interpolate(const Colour* c, int u, int v) const {
        const int scale = _blockWidth;
        int channels[4];
        const int p[4][4] = {{c[0].r, c[1].r, c[2].r, c[3].r},
                             {c[0].g, c[1].g, c[2].g, c[3].g},
                             {c[0].b, c[1].b, c[2].b, c[3].b},
                             {c[0].a, c[1].a, c[2].a, c[3].a}};
        for (int k = 0; k < 4; ++k) {
            const int t1 = p[k][0] * scale + u * (p[k][1] - p[k][0]);
            const int t2 = p[k][2] * scale + u * (p[k][3] - p[k][2]);
            int t = t1 * 4 + v * (t2 - t1);
            if (_twoBit) {
                // The shifts bring full scale to 248 for colour and 240 for alpha, and the
                // addition below stretches both to 255. In 4-bit mode, 31 * 16 = 496, halved is
                // 248, plus 248 >> 5 = 7 is 255.
                t >>= (k == 3 ? 1 : 2);
            } else if (k != 3) {
                t >>= 1;
            }
            channels[k] = k == 3 ? t + (t >> 4) : t + (t >> 5);
        }
        return {channels[0], channels[1], channels[2], channels[3]};
    }

    void decodePixel(int x, int y, unsigned char* out) const {
        int lx;
        if (_twoBit) {
            lx = (x & 4) ? (x & 7) : ((x & 7) | 8);
        } else {
            lx = (x & 2) ? (x & 3) : ((x & 3) | 4);
        }
        // ly is 2 to 5 and lx starts half a block in, so the pixel lies in the middle of the 2 x 2
        // grid and its four direct neighbours stay inside the arrays.
        const int ly = (y & 2) ? (y & 3) : ((y & 3) | 4);
        const int u = lx - _blockWidth / 2;
        const int v = ly - 2;
        const Colour a = interpolate(_colourA, u, v);
        const Colour b = interpolate(_colourB, u, v);

        const int value = _values[ly][lx];
        int modulation;
        bool punchThrough = false;
        if (_modes[ly][lx] == 0) {
            modulation = kRepresentation0[value];
        } else if (_twoBit) {
            if (((x + y) & 1) == 0) {
                modulation = kRepresentation0[value];
            } else {
                modulation = (kRepresentation0[_values[ly - 1][lx]] + kRepresentation0[_values[ly + 1][lx]] +
                              kRepresentation0[_values[ly][lx - 1]] + kRepresentation0[_values[ly][lx + 1]] + 2) /
                             4;
            }
        } else {
            modulation = kRepresentation1[value];
            punchThrough = value == 2;
        }

        const int ca[4] = {a.r, a.g, a.b, a.a};
        const int cb[4] = {b.r, b.g, b.b, b.a};
        for (int k = 0; k < 4; ++k) {
            // With A at 255, B at 0 and weight 3, this is (2040 - 765) >> 3 = 159.
            out[k] = static_cast<unsigned char>((ca[k] * 8 + modulation * (cb[k] - ca[k])) >> 3);
        }
        if (punchThrough) out[3] = 0;
    }

    const unsigned char* _data;
    int _width;
    int _height;
    bool _twoBit;
    int _blockWidth;
    int _blocksX;
    int _blocksY;
    Colour _colourA[4];
    Colour _colourB[4];
    // Two blocks high and two of the widest (8-pixel) blocks across; 4-bit data uses the left 8
    // columns.
    int _values[8][16] = {};
    int _modes[8][16] = {};
};

}  // namespace

size_t pvrtcDataSize(int width, int height, bool do2bitMode) {
    if (width <= 0 || height <= 0) return 0;
    const size_t blockWidth = do2bitMode ? 8 : 4;
    const size_t blocksX = static_cast<size_t>(width) / blockWidth < 2 ? 2 : static_cast<size_t>(width) / blockWidth;
    const size_t blocksY = static_cast<size_t>(height) / 4 < 2 ? 2 : static_cast<size_t>(height) / 4;
    return blocksX * blocksY * 8;
}

int decompressPVRTC(const void* compressedData, size_t dataLength, int width, int height,
                    unsigned char* outputData, bool do2bitMode) {
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) {
        LoadBudget::refuse("ge: PVRTC image of %d x %d: sides must be powers of two", width, height);
        return 0;
    }
    if (dataLength < pvrtcDataSize(width, height, do2bitMode)) {
        LoadBudget::refuse("ge: PVRTC data of %zu bytes is too short for %d x %d", dataLength, width, height);
        return 0;
    }
    Decoder decoder(static_cast<const unsigned char*>(compressedData), width, height, do2bitMode);
    decoder.decode(outputData);
    // Multiplied in 64 bits, since 65536 x 32768 would overflow an int before the halving.
    return static_cast<int>((static_cast<int64_t>(width) * height) / 2);
}

}  // namespace ge
