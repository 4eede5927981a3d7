#pragma once
// Software decoding of S3TC (DXT1, DXT3, DXT5) texture blocks into RGBA8888,
// for GL drivers that cannot take the compressed data themselves.
#include <cstddef>

namespace ge {

enum class S3TCDecodeFlag {
    DXT1 = 1,
    DXT3 = 3,
    DXT5 = 5,
};

// Bytes of S3TC data that cover width x height pixels: whole 4 x 4 blocks of
// 8 bytes (DXT1) or 16 bytes (DXT3, DXT5); 0 for a flag of another value.
size_t s3tcDataSize(int width, int height, S3TCDecodeFlag flag);

// Decodes the blocks of one width x height level, row of blocks by row of
// blocks, into width x height x 4 bytes of RGBA. Edge blocks of sizes that are
// not multiples of 4 are cut to the level. The source must hold
// s3tcDataSize(width, height, flag) bytes. A flag of another value, or an
// empty size, writes nothing.
void decodeS3TC(const unsigned char* encodeData, unsigned char* decodeData, int pixelsWidth, int pixelsHeight,
                S3TCDecodeFlag decodeFlag);

}  // namespace ge
