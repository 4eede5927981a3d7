#pragma once
// Software decoding of ATC (ATITC) texture blocks into RGBA8888, for GL
// drivers without the ATC formats.
#include <cstddef>
#include <cstdint>

namespace ge {

enum class ATITCDecodeFlag {
    ATC_RGB = 1,
    ATC_EXPLICIT_ALPHA = 3,
    ATC_INTERPOLATED_ALPHA = 5,
};

// Bytes of ATC data that cover width x height pixels: whole 4 x 4 blocks of
// 8 bytes (mode 1) or 16 bytes (modes 3 and 5); 0 for another mode.
size_t atitcDataSize(int width, int height, int mode);

// Decodes the 8-byte colour block at *source (then advanced past it) into the
// 16 pixels of a 4 x 4 block at `destination`, `stride` pixels apart from row
// to row. Each pixel is a 32-bit word: red in the low byte, alpha in the high
// byte. In modes 3 and 5 `alphaWord` is the block's 64-bit alpha half.
void decodeAtitcBlock(const unsigned char** source, uint32_t* destination, int stride, bool hasAlpha,
                      uint64_t alphaWord, int mode);

// Decodes one width x height level, row of blocks by row of blocks, into
// width x height x 4 bytes of RGBA. Edge blocks of sizes that are not
// multiples of 4 are cut to the level. The source must hold
// atitcDataSize(width, height, mode) bytes. Another mode writes nothing.
void decodeAtitcImage(const unsigned char* source, unsigned char* destination, int width, int height, int mode);
inline void decodeATITC(const unsigned char* source, unsigned char* destination, int width, int height,
                        ATITCDecodeFlag flag) {
    decodeAtitcImage(source, destination, width, height, static_cast<int>(flag));
}

}  // namespace ge
