#pragma once
// Inflating zlib and gzip data, the GEZ container (a 16-byte big-endian header
// in front of a zlib stream, used for compressed textures) and members of zip
// archives. Buffers handed out are allocated with C malloc; the caller frees
// them. No output grows past the "zip.maxInflatedSize" engine setting.
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

namespace ge {

class ZipUtils {
public:
    static constexpr ssize_t kDefaultInflateHint = 256 * 1024;

    // inflateMemoryWithHint with the default hint.
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);

    // Inflates a zlib or gzip stream (its header tells which) into a new
    // buffer that starts at `outLengthHint` bytes and doubles while it is
    // full. Returns the output length; on failure 0 with `*out` null and one
    // log line naming the cause (a stream that ends early is a data error).
    // Output past `maxOutput` bytes (when above 0; never past
    // maxInflatedSize()) is refused as soon as inflating reaches it.
    // `beforeAllocating`, when given, is asked with the bytes of the first
    // buffer and of each growth before they are allocated: false refuses the
    // stream there (the callback says why), so a caller charges the output
    // before it is made.
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint, size_t maxOutput = 0,
                                         const std::function<bool(size_t)>& beforeAllocating = nullptr);

    static bool isGZipBuffer(const unsigned char* buffer, ssize_t length);
    // "GEZ!" (plain body) or "GEZp" (scrambled body), at least a header long.
    static bool isGEZBuffer(const unsigned char* buffer, ssize_t length);

    // The uncompressed length a GEZ buffer's header declares (the scrambled
    // form's too), read without inflating anything; false for a buffer that
    // is no GEZ container.
    static bool declaredGEZSize(const unsigned char* buffer, ssize_t length, uint32_t* size);

    // Unpacks a GEZ buffer. Returns the uncompressed length with the data in
    // `*out`, or -1 with `*out` null. The caller's buffer is never modified.
    static int inflateGEZBuffer(const unsigned char* buffer, ssize_t length, unsigned char** out);

    // Undoes the GEZp scrambling of `wordCount` 32-bit words in place.
    static void decodeEncodedPvr(unsigned int* data, ssize_t wordCount);

    // The uncompressed bytes of the member `name` (exact, case-sensitive) of
    // the zip archive at `zipPath`, or null with `*size` 0. The member must
    // read back whole with a matching CRC.
    static unsigned char* readZipMember(const std::string& zipPath, const std::string& name, ssize_t* size);

    // The largest output any routine here produces ("zip.maxInflatedSize").
    static size_t maxInflatedSize();
};

}  // namespace ge
