#pragma once
// Helpers shared by the readers of GPU-compressed texture containers.
#include <cstddef>
#include <cstdint>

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

// Whether a header side read from a file is a size the engine can hold.
inline bool isUsableSide(uint32_t side) { return side > 0 && side <= 0x7FFFFFFFu; }

}  // namespace ge
