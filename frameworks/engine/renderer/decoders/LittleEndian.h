/*
 * Assembles words byte by byte with shifts, so results do not depend on host byte order and
 * pointers need no alignment.
 */
#pragma once
// Little-endian words of the compressed texture formats' blocks.
#include <cstdint>

namespace ge::decoders {

inline uint16_t readLE16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t readLE32(const unsigned char* p) {
    // Widened before shifting, since an int overflows when p[3] is 128 or more.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t readLE64(const unsigned char* p) {
    return static_cast<uint64_t>(readLE32(p)) | (static_cast<uint64_t>(readLE32(p + 4)) << 32);
}

}  // namespace ge::decoders
