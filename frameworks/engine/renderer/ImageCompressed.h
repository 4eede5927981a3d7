#pragma once
// Helpers shared by the readers of GPU-compressed texture containers.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "renderer/Image.h"
#include "renderer/PixelFormat.h"

namespace ge {

inline uint32_t readLittleEndian32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t readLittleEndian64(const unsigned char* p) {
    return static_cast<uint64_t>(readLittleEndian32(p)) | (static_cast<uint64_t>(readLittleEndian32(p + 4)) << 32);
}

// The format a texture of `format` is made in on this device: PVRTC becomes
// RGBA8888 and ETC becomes RGB888 where the GPU cannot take them (they are
// then decoded in software); every other format stays.
PixelFormat toDevicePixelFormat(PixelFormat format);

// A copy of `length` bytes made with malloc (at least one byte), or null
// (logged) when memory runs out.
unsigned char* copyPayload(const unsigned char* bytes, size_t length);

// One mipmap level of a block-compressed payload.
struct CompressedLevel {
    int width;
    int height;
    size_t offset;
    size_t size;
};

// A copy of the payload with `mipmaps` pointing at its levels, kept as
// they are for a GPU that takes the format; null (logged) without memory.
unsigned char* keepCompressedLevels(const unsigned char* payload, size_t payloadLen, const CompressedLevel* levels,
                                    int levelCount, Image::MipmapInfo* mipmaps);

// Decodes one level's blocks to RGBA8888 pixels of width x height.
using LevelDecoder = std::function<void(const unsigned char* blocks, unsigned char* pixels, int width, int height)>;

// Every level decoded to RGBA8888, one after another in one buffer that
// `mipmaps` point into; its length goes to `decodedLen`. Null (logged) when
// the pixels of a `width` x `height` image, all levels together, do not fit
// the image limits or memory runs out.
unsigned char* decodeLevelsToRGBA(const unsigned char* payload, const CompressedLevel* levels, int levelCount,
                                  uint32_t width, uint32_t height, const LevelDecoder& decode,
                                  size_t* decodedLen, Image::MipmapInfo* mipmaps);

// What an image keeps of a block-compressed payload: the payload itself in
// its compressed format, or its levels decoded to RGBA8888.
struct KeptLevels {
    unsigned char* data = nullptr;
    size_t length = 0;
    PixelFormat format = PixelFormat::NONE;
};

// Keeps the levels of a `width` x `height` payload as they are where the GPU
// takes `compressedFormat` (`gpuTakesIt`), otherwise decodes them with
// `decode` (the caller says so with the file's name), with `mipmaps`
// pointing into the result. False (logged) when the pixels do not fit the
// image limits or memory runs out.
bool keepOrDecodeLevels(const unsigned char* payload, size_t payloadLen, const CompressedLevel* levels,
                        int levelCount, uint32_t width, uint32_t height, bool gpuTakesIt,
                        PixelFormat compressedFormat, const LevelDecoder& decode,
                        KeptLevels* kept, Image::MipmapInfo* mipmaps);

// Whether a header side read from a file is a size the engine can hold.
inline bool isUsableSide(uint32_t side) { return side > 0 && side <= 0x7FFFFFFFu; }

}  // namespace ge
