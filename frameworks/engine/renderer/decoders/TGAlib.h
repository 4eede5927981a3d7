#pragma once
// A small decoder of Truevision TGA images: uncompressed true-colour and grey
// images and run-length encoded true-colour images. Pixels come out with red
// and blue in RGB order and rows from the bottom of the picture up (a
// top-down file is flipped). Stateless: callable from any thread.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ge {

enum class TgaStatus : int32_t {
    Ok = 0,
    ReadError = 2,        // pixel data shorter than the header promises
    IndexedColour = 3,    // colour-mapped image (type 1)
    MemoryError = 4,      // short header, bad size, or no memory
    UnsupportedType = 5,  // any type but 2, 3, 10, or an unusable pixel depth
};

// Allocated with the C allocator; free with tgaFree (also when status is not Ok).
struct TgaImage {
    TgaStatus status;
    uint8_t type;        // header byte 2
    uint8_t pixelDepth;  // bits per pixel, header byte 16
    int16_t width;
    int16_t height;
    unsigned char* imageData;  // C allocator; whoever takes it frees it
    int32_t flipped;           // 1 while the rows are still top-down
};

// Null only for null bytes; otherwise a record whose status tells the result.
TgaImage* tgaDecodeBuffer(const unsigned char* bytes, size_t length);
// Reads the file through FileUtils; null when it gives no bytes.
TgaImage* tgaDecodeFile(const std::string& fileName);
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
