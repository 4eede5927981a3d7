// ATC textures in a KTX file: kept compressed where the GPU takes them,
// otherwise decoded to RGBA8888 level by level.
#include <climits>
#include <cstdlib>

#include "core/Configuration.h"
#include "core/Log.h"
#include "renderer/Image.h"
#include "renderer/ImageCompressed.h"
#include "renderer/ImagePixels.h"
#include "renderer/decoders/ATITC.h"

namespace ge {
namespace {

constexpr size_t kKtxHeaderSize = 64;
constexpr size_t kLevelSizeWord = 4;

struct Level {
    int width;
    int height;
    size_t offset;
    size_t size;
};

bool formatOfInternalFormat(uint32_t internalFormat, ATITCDecodeFlag* flag, PixelFormat* format) {
    switch (internalFormat) {
        case 0x8C92:
            *flag = ATITCDecodeFlag::ATC_RGB;
            *format = PixelFormat::ATC_RGB;
            return true;
        case 0x8C93:
            *flag = ATITCDecodeFlag::ATC_EXPLICIT_ALPHA;
            *format = PixelFormat::ATC_EXPLICIT_ALPHA;
            return true;
        case 0x87EE:
            *flag = ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA;
            *format = PixelFormat::ATC_INTERPOLATED_ALPHA;
            return true;
        default:
            return false;
    }
}

}  // namespace

bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < static_cast<ssize_t>(kKtxHeaderSize)) {
        log("ge: WARNING: KTX data of %zd bytes is shorter than its header", dataLen);
        return false;
    }
    const uint32_t internalFormat = readLittleEndian32(data + 28);
    const uint32_t width = readLittleEndian32(data + 36);
    const uint32_t height = readLittleEndian32(data + 40);
    uint32_t mipmapCount = readLittleEndian32(data + 56);
    const uint64_t keyValueBytes = readLittleEndian32(data + 60);

    // The first level's data follows the key/value data and its size word.
    const uint64_t start = kKtxHeaderSize + keyValueBytes + kLevelSizeWord;
    if (start > static_cast<uint64_t>(dataLen)) {
        log("ge: WARNING: KTX key/value data runs past the end of the data");
        return false;
    }
    if (!isUsableSide(width) || !isUsableSide(height)) {
        log("ge: WARNING: KTX image of invalid size %u x %u", width, height);
        return false;
    }
    ATITCDecodeFlag flag;
    PixelFormat compressedFormat;
    if (!formatOfInternalFormat(internalFormat, &flag, &compressedFormat)) {
        log("ge: WARNING: unsupported KTX internal format 0x%04X", internalFormat);
        return false;
    }
    // A count of 0 asks for generated mipmaps: the file holds one level.
    if (mipmapCount == 0) mipmapCount = 1;
    if (mipmapCount > MIPMAP_MAX) {
        log("ge: WARNING: KTX file with %u mipmap levels (at most %d)", mipmapCount, MIPMAP_MAX);
        return false;
    }

    const unsigned char* payload = data + start;
    const size_t payloadLen = static_cast<size_t>(dataLen) - static_cast<size_t>(start);
    Level levels[MIPMAP_MAX];
    int levelCount = 0;
    size_t offset = 0;
    for (uint32_t w = width, h = height; (w || h) && levelCount < static_cast<int>(mipmapCount); w >>= 1, h >>= 1) {
        Level& level = levels[levelCount++];
        level.width = w ? static_cast<int>(w) : 1;
        level.height = h ? static_cast<int>(h) : 1;
        level.offset = offset;
        level.size = atitcDataSize(level.width, level.height, static_cast<int>(flag));
        if (offset > payloadLen || level.size > payloadLen - offset) {
            log("ge: WARNING: KTX mipmap level %d runs past the end of the data", levelCount - 1);
            return false;
        }
        offset += level.size + kLevelSizeWord;
    }
    if (levels[0].size > INT_MAX) {
        log("ge: WARNING: KTX image of %u x %u is too large", width, height);
        return false;
    }

    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    if (Configuration::getInstance()->supportsATITC()) {
        log("this is atitc H decode");
        unsigned char* copy = copyPayload(payload, payloadLen);
        if (!copy) return false;
        _data = copy;
        _dataLen = static_cast<ssize_t>(payloadLen);
        _renderFormat = compressedFormat;
        for (int i = 0; i < levelCount; ++i) {
            _mipmaps[i].address = _data + levels[i].offset;
            _mipmaps[i].len = static_cast<int>(levels[i].size);
        }
        _numberOfMipmaps = levelCount;
        return true;
    }

    log("ge: Hardware ATITC decoder not present. Using software decoder");
    if (!imageSizeFits(width, height, 4)) return false;
    size_t decodedLen = 0;
    for (int i = 0; i < levelCount; ++i) decodedLen += static_cast<size_t>(levels[i].width) * levels[i].height * 4;
    if (decodedLen > INT32_MAX) {
        log("ge: WARNING: KTX image of %u x %u is too large", width, height);
        return false;
    }
    auto* pixels = static_cast<unsigned char*>(calloc(decodedLen, 1));
    if (!pixels) {
        log("Image: out of memory for %zu bytes of pixels", decodedLen);
        return false;
    }
    _data = pixels;
    _dataLen = static_cast<ssize_t>(decodedLen);
    _renderFormat = PixelFormat::RGBA8888;
    size_t decodedOffset = 0;
    for (int i = 0; i < levelCount; ++i) {
        decodeATITC(payload + levels[i].offset, pixels + decodedOffset, levels[i].width, levels[i].height, flag);
        const size_t levelLen = static_cast<size_t>(levels[i].width) * levels[i].height * 4;
        _mipmaps[i].address = pixels + decodedOffset;
        _mipmaps[i].len = static_cast<int>(levelLen);
        decodedOffset += levelLen;
    }
    _numberOfMipmaps = levelCount;
    return true;
}

}  // namespace ge
