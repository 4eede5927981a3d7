// GPU-compressed texture containers: content detection and what the readers
// (ImagePVR.cpp, ImageETC.cpp, ImageS3TC.cpp, ImageATITC.cpp) share.
#include "renderer/ImageCompressed.h"

#include <cstdlib>
#include <cstring>

#include "core/Configuration.h"
#include "core/Log.h"
#include "renderer/Image.h"
#include "renderer/ImagePixels.h"
#include "renderer/decoders/ETC1.h"

namespace ge {

// Recognises compressed containers by their signatures and gives their readers a common way to
// store mipmap levels. keepOrDecodeLevels either copies the payload whole or decodes each level to
// RGBA8888; both ways yield one C-allocated buffer with the mipmap entries pointing into it.
// discardPixels releases such a buffer, or separately allocated levels when _unpack is set.
// toDevicePixelFormat answers from the Configuration which format a texture ends up in.
PixelFormat toDevicePixelFormat(PixelFormat format) {
    Configuration* configuration = Configuration::getInstance();
    switch (format) {
        case PixelFormat::PVRTC2:
        case PixelFormat::PVRTC2A:
        case PixelFormat::PVRTC4:
        case PixelFormat::PVRTC4A:
            return configuration->supportsPVRTC() ? format : PixelFormat::RGBA8888;
        case PixelFormat::ETC:
            return configuration->supportsETC() ? format : PixelFormat::RGB888;
        default:
            return format;
    }
}

// Asking for at least one byte matters because malloc(0) may return null, which would look like
// running out of memory.
unsigned char* copyPayload(const unsigned char* bytes, size_t length) {
    auto* copy = static_cast<unsigned char*>(malloc(length > 0 ? length : 1));
    if (!copy) {
        log("Image: out of memory for %zu bytes of texture data", length);
        return nullptr;
    }
    if (length > 0) memcpy(copy, bytes, length);
    return copy;
}

unsigned char* keepCompressedLevels(const unsigned char* payload, size_t payloadLen, const CompressedLevel* levels,
                                    int levelCount, Image::MipmapInfo* mipmaps) {
    unsigned char* copy = copyPayload(payload, payloadLen);
    if (!copy) return nullptr;
    for (int i = 0; i < levelCount; ++i) {
        // Offsets count from the start of the payload, so they hold unchanged in the copy,
        // including any gaps between levels.
        mipmaps[i].address = copy + levels[i].offset;
        mipmaps[i].len = static_cast<int>(levels[i].size);
    }
    return copy;
}

// Works in two passes: the first adds up the decoded sizes for a single allocation, the second
// decodes into it. On failure neither decodedLen nor mipmaps is written.
unsigned char* decodeLevelsToRGBA(const unsigned char* payload, const CompressedLevel* levels, int levelCount,
                                  uint32_t width, uint32_t height, const LevelDecoder& decode,
                                  size_t* decodedLen, Image::MipmapInfo* mipmaps) {
    if (!imageSizeFits(width, height, 4)) return nullptr;
    size_t total = 0;
    // Four bytes a pixel: levels of 4 x 4, 2 x 2 and 1 x 1 add up to 64 + 16 + 4 = 84 bytes.
    for (int i = 0; i < levelCount; ++i) total += static_cast<size_t>(levels[i].width) * levels[i].height * 4;
    if (!imageBytesFit(width, height, total)) return nullptr;
    // Zeroed memory means that pixels a decoder leaves unwritten come out transparent black
    // instead of holding stray data.
    auto* pixels = static_cast<unsigned char*>(calloc(total, 1));
    if (!pixels) {
        log("Image: out of memory for %zu bytes of pixels", total);
        return nullptr;
    }
    size_t offset = 0;
    for (int i = 0; i < levelCount; ++i) {
        // Two offsets are in play: the level's own one in the compressed payload, and a running
        // one in the tightly packed pixels.
        decode(payload + levels[i].offset, pixels + offset, levels[i].width, levels[i].height);
        const size_t levelLen = static_cast<size_t>(levels[i].width) * levels[i].height * 4;
        mipmaps[i].address = pixels + offset;
        mipmaps[i].len = static_cast<int>(levelLen);
        offset += levelLen;
    }
    *decodedLen = total;
    return pixels;
}

// The caller owns kept->data afterwards and must release it with free. On false it is null, though
// kept->format may already be set.
bool keepOrDecodeLevels(const unsigned char* payload, size_t payloadLen, const CompressedLevel* levels,
                        int levelCount, uint32_t width, uint32_t height, bool gpuTakesIt,
                        PixelFormat compressedFormat, const LevelDecoder& decode,
                        KeptLevels* kept, Image::MipmapInfo* mipmaps) {
    if (gpuTakesIt) {
        // Checks the whole payload, not the sum of the levels, since the copy also takes in the
        // bytes between and after them.
        if (!imageBytesFit(width, height, payloadLen)) return false;
        kept->data = keepCompressedLevels(payload, payloadLen, levels, levelCount, mipmaps);
        kept->length = payloadLen;
        kept->format = compressedFormat;
        return kept->data != nullptr;
    }
    kept->data = decodeLevelsToRGBA(payload, levels, levelCount, width, height, decode, &kept->length, mipmaps);
    kept->format = PixelFormat::RGBA8888;
    return kept->data != nullptr;
}

// _unpack decides who owns the memory: separate new[] arrays per level, or one C allocation in
// _data that the levels merely point into. Mixing the two would free with the wrong allocator.
// Width, height and format stay as they were.
void Image::discardPixels() {
    if (_unpack) {
        for (int i = 0; i < _numberOfMipmaps && i < MIPMAP_MAX; ++i) delete[] _mipmaps[i].address;
    } else {
        free(_data);
    }
    _data = nullptr;
    _dataLen = 0;
    _unpack = false;
    _numberOfMipmaps = 0;
    // Clears addresses that would otherwise dangle.
    for (MipmapInfo& level : _mipmaps) level = MipmapInfo();
}

// Version 2 has its tag in bytes 44 to 47, version 3 starts with its own; the 52-byte minimum
// covers both reads.
bool Image::isPvr(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < 52) {
        return false;
    }
    static const unsigned char kVersion3[4] = {0x50, 0x56, 0x52, 0x03};
    return memcmp(data + 44, "PVR!", 4) == 0 || memcmp(data, kVersion3, 4) == 0;
}

// The length test must come first, as isPkmHeaderValid is given no length.
bool Image::isEtc(const unsigned char* data, ssize_t dataLen) {
    return dataLen >= static_cast<ssize_t>(kPkmHeaderSize) && isPkmHeaderValid(data);
}

bool Image::isS3TC(const unsigned char* data, ssize_t dataLen) {
    if (dataLen >= 3 && memcmp(data, "DDS", 3) == 0) {
        return true;
    }
    return false;
}

// Matches KTX files of whatever format; initWithATITCData later refuses those that are not ATC.
bool Image::isATITC(const unsigned char* data, ssize_t dataLen) {
    if (dataLen >= 4 && memcmp(data + 1, "KTX", 3) == 0) {
        return true;
    }
    return false;
}


}  // namespace ge
