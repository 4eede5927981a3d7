// S3TC (DXT1, DXT3, DXT5) textures in a DDS file: kept compressed where the
// GPU takes them, otherwise decoded to RGBA8888 level by level.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/Configuration.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "renderer/Image.h"
#include "renderer/ImageCompressed.h"
#include "renderer/ImagePixels.h"
#include "renderer/decoders/S3TC.h"

namespace ge {
namespace {

// Reads a DDS file by taking the size, the four-character format code and the level count from
// fixed header offsets, then laying a table of mipmap levels over the bytes that follow. Each
// level is checked against the remaining data before the table goes to keepOrDecodeLevels, along
// with whether the GPU takes S3TC and a callback that decodes one level in software. The image
// takes its data, length and format from what that call hands back.
constexpr size_t kDdsHeaderSize = 128;

// Compares exactly four bytes, with no terminator needed. Both outputs stay unset when it returns
// false, so the caller must not read them then.
bool formatOfFourCC(const unsigned char* fourCC, S3TCDecodeFlag* flag, PixelFormat* format) {
    if (memcmp(fourCC, "DXT1", 4) == 0) {
        *flag = S3TCDecodeFlag::DXT1;
        *format = PixelFormat::S3TC_DXT1;
    } else if (memcmp(fourCC, "DXT3", 4) == 0) {
        *flag = S3TCDecodeFlag::DXT3;
        *format = PixelFormat::S3TC_DXT3;
    } else if (memcmp(fourCC, "DXT5", 4) == 0) {
        *flag = S3TCDecodeFlag::DXT5;
        *format = PixelFormat::S3TC_DXT5;
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen) {
    // Every fixed offset read below lies inside these 128 bytes, and the payload length worked out
    // later cannot go below zero.
    if (!data || dataLen < static_cast<ssize_t>(kDdsHeaderSize)) {
        LoadBudget::refuse("ge: WARNING: DDS data of %zd bytes is shorter than its header", dataLen);
        return false;
    }
    const uint32_t height = readLittleEndian32(data + 12);
    const uint32_t width = readLittleEndian32(data + 16);
    if (!isUsableSide(width) || !isUsableSide(height)) {
        LoadBudget::refuse("ge: WARNING: DDS image of invalid size %u x %u", width, height);
        return false;
    }
    if (!imageSidesFit(width, height)) return false;
    S3TCDecodeFlag flag;
    PixelFormat compressedFormat;
    if (!formatOfFourCC(data + 84, &flag, &compressedFormat)) {
        LoadBudget::refuse("ge: WARNING: unsupported DDS pixel format 0x%08X", readLittleEndian32(data + 84));
        return false;
    }
    uint32_t mipmapCount = readLittleEndian32(data + 28);
    // A header that gives no count still holds its base image, which is level one of one.
    if (mipmapCount == 0) mipmapCount = 1;
    // The levels array has MIPMAP_MAX entries, so a larger count is refused instead of being cut
    // short.
    if (mipmapCount > MIPMAP_MAX) {
        LoadBudget::refuse("ge: WARNING: DDS file with %u mipmap levels (at most %d)", mipmapCount, MIPMAP_MAX);
        return false;
    }

    // Sizes halve down to 0 in each direction; a side of 0 still takes one
    // row or column of blocks.
    const unsigned char* payload = data + kDdsHeaderSize;
    const size_t payloadLen = static_cast<size_t>(dataLen) - kDdsHeaderSize;
    CompressedLevel levels[MIPMAP_MAX];
    int levelCount = 0;
    size_t offset = 0;
    // Ends at the header's count or once both sides reach 0, whichever is first. An 8 x 2 image
    // gives 8 x 2, 4 x 1, 2 x 1 and 1 x 1, so it has four levels even if the header says ten.
    for (uint32_t w = width, h = height; (w || h) && levelCount < static_cast<int>(mipmapCount); w >>= 1, h >>= 1) {
        CompressedLevel& level = levels[levelCount++];
        level.width = w ? static_cast<int>(w) : 1;
        level.height = h ? static_cast<int>(h) : 1;
        level.offset = offset;
        level.size = s3tcDataSize(level.width, level.height, flag);
        // The offset never exceeds payloadLen, because each level is checked before it is added;
        // comparing with the remainder avoids a sum that could overflow.
        if (level.size > payloadLen - offset) {
            LoadBudget::refuse("ge: WARNING: DDS mipmap level %d runs past the end of the data", levelCount - 1);
            return false;
        }
        offset += level.size;
    }
    if (levels[0].size > INT_MAX) {
        LoadBudget::refuse("ge: WARNING: DDS image of %u x %u is too large", width, height);
        return false;
    }

    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    const bool gpuTakesIt = Configuration::getInstance()->supportsS3TC();
    if (!gpuTakesIt) logWarning("ge: Hardware S3TC decoder not present. Using software decoder");
    KeptLevels kept;
    // The callback receives only blocks, output and size, so the DXT variant travels in the
    // captured flag.
    if (!keepOrDecodeLevels(
            payload, payloadLen, levels, levelCount, width, height, gpuTakesIt, compressedFormat,
            [flag](const unsigned char* blocks, unsigned char* out, int w, int h) { decodeS3TC(blocks, out, w, h, flag); },
            &kept, _mipmaps)) {
        return false;
    }
    _data = kept.data;
    _dataLen = static_cast<ssize_t>(kept.length);
    _renderFormat = kept.format;
    // The number of levels laid out, which can be lower than the header's count.
    _numberOfMipmaps = levelCount;
    return true;
}

}  // namespace ge
