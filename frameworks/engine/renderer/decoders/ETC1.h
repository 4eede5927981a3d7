#pragma once
// ETC1 texture data and the PKM file header that carries it: software
// decoding into RGB888 or RGB565, for GL drivers without ETC1 support.
// Each function answers to two spellings used by different callers.
#include <cstddef>

namespace ge {

constexpr size_t kPkmHeaderSize = 16;

// Bytes of ETC1 data that cover width x height pixels (whole 4 x 4 blocks of
// 8 bytes).
size_t etc1DataSize(unsigned int width, unsigned int height);

// Decodes one 8-byte block into 4 x 4 RGB888 pixels (48 bytes, rows first).
void decodeEtc1Block(const unsigned char* block, unsigned char* pixels);

// Decodes the blocks of a width x height image, read row of blocks by row of
// blocks, into `out`: pixelSize 3 writes R, G, B bytes, pixelSize 2 writes
// RGB565 words low byte first; `stride` is the bytes between rows of `out`.
// Pixels of edge blocks outside the image are not written. The source must
// hold etc1DataSize(width, height) bytes. Returns 0, or -1 (writing nothing)
// for another pixel size.
int decodeEtc1Image(const unsigned char* in, unsigned char* out, unsigned int width, unsigned int height,
                    unsigned int pixelSize, unsigned int stride);
inline int decodeETC1Image(const unsigned char* in, unsigned char* out, unsigned int width, unsigned int height,
                           unsigned int pixelSize, unsigned int stride) {
    return decodeEtc1Image(in, out, width, height, pixelSize, stride);
}

// Whether the kPkmHeaderSize bytes at `header` are a PKM 1.0 header of ETC1
// RGB data without mipmaps whose padded size rounds the size up to whole
// blocks. Reads exactly kPkmHeaderSize bytes: the caller checks the length.
bool isPkmHeaderValid(const unsigned char* header);
inline bool isValidPKMHeader(const unsigned char* header) { return isPkmHeaderValid(header); }

// The image width and height stored in a PKM header.
unsigned short getPkmWidth(const unsigned char* header);
unsigned short getPkmHeight(const unsigned char* header);

}  // namespace ge
