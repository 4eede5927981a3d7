#pragma once
// A small decoder of Truevision TGA images: colour-mapped, true-colour and
// grey images, raw or run-length encoded (types 1, 2, 3, 9, 10 and 11).
// Pixels come out with red and blue in RGB order and rows from the bottom of
// the picture up (a top-down file is flipped); a colour-mapped image comes
// out as its map's colours (RGB, RGBA for 32-bit entries), its pixel depth
// theirs. Stateless: callable from any thread.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ge {

enum class TgaStatus : int32_t {
    Ok = 0,
    ReadError = 2,        // pixel data shorter than the header promises
    IndexedColour = 3,    // no longer given: colour-mapped images are read
    MemoryError = 4,      // short header, bad size, or no memory
    UnsupportedType = 5,  // any type but 1, 2, 3, 9, 10, 11, or an unusable pixel depth or map
};

// Allocated with the C allocator; free with tgaFree (also when status is not Ok).
struct TgaImage {
    TgaStatus status;
    uint8_t type;        // header byte 2
    uint8_t pixelDepth;  // bits per pixel: header byte 16, a colour map's entries' for a colour-mapped image
    int16_t width;
    int16_t height;
    unsigned char* imageData;  // C allocator; whoever takes it frees it
    int32_t flipped;           // 1 while the rows are still top-down
};

// Null only for null bytes; otherwise a record whose status tells the result.
TgaImage* tgaDecodeBuffer(const unsigned char* bytes, size_t length);
// Reads the file through FileUtils; null when it gives no bytes.
TgaImage* tgaDecodeFile(const std::string& fileName);
// Whether the bytes start with a header a TGA writer could have written (a
// known type with a fitting map flag, a known pixel depth, a size): TGA has
// no signature, so a refusal names the kind only for such a file.
bool tgaLooksLikeTga(const unsigned char* bytes, size_t length);
// Frees the pixel buffer (if any) and the record; null is accepted.
void tgaFree(TgaImage* image);

// Steps of tgaDecodeBuffer.
bool tgaReadHeader(const unsigned char* bytes, size_t length, TgaImage* image);
bool tgaReadPixels(const unsigned char* bytes, size_t length, TgaImage* image);
void tgaFlipRows(TgaImage* image);

// The names the image loader and the tile-map atlas use.
inline TgaImage* loadTGAFromMemory(const unsigned char* bytes, size_t length) {
    return tgaDecodeBuffer(bytes, length);
}
inline TgaImage* readTGAFile(const std::string& fileName) { return tgaDecodeFile(fileName); }
inline void freeTGAImage(TgaImage* image) { tgaFree(image); }

}  // namespace ge
