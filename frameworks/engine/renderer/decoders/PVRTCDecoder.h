#pragma once
// Software decoding of PVRTC texture data (2 or 4 bits per pixel) into
// RGBA8888, for GL drivers without PVRTC support.
#include <cstddef>

namespace ge {

// Bytes of PVRTC data that cover a width x height image: 8-byte blocks of
// 4 x 4 pixels (8 x 4 in 2-bit mode), at least 2 x 2 blocks.
size_t pvrtcDataSize(int width, int height, bool do2bitMode);

// Decodes a width x height image whose sides are powers of two into
// width x height x 4 bytes of RGBA at `outputData`, rows in stored order.
// Returns (width x height) / 2, or 0 (logged, nothing written) when the sizes
// are not powers of two or `dataLength` is below pvrtcDataSize.
int decompressPVRTC(const void* compressedData, size_t dataLength, int width, int height,
                    unsigned char* outputData, bool do2bitMode);

}  // namespace ge
