// ATC textures in a KTX file: kept compressed where the GPU takes them,
// otherwise decoded to RGBA8888 level by level.
#include <climits>
#include <cstdlib>

#include "core/Configuration.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "renderer/Image.h"
#include "renderer/ImageCompressed.h"
#include "renderer/ImagePixels.h"
#include "renderer/decoders/ATITC.h"

namespace ge {
namespace {

// Reads an ATC texture from KTX bytes. The header is checked first, then a table of levels is
// worked out from the picture's sides, and keepOrDecodeLevels turns that table into one buffer of
// compressed blocks or RGBA8888 pixels. The image takes over that buffer, its format and the level
// count only when the call succeeds; width and height are already set by then.
constexpr size_t kKtxHeaderSize = 64;
constexpr size_t kLevelSizeWord = 4;

// The flag selects block sizing and software decoding, the format is what the image reports when
// the blocks stay compressed. Both are written only when the result is true, so they must not be
// read after false.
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
        LoadBudget::refuse("ge: WARNING: KTX data of %zd bytes is shorter than its header", dataLen);
        return false;
    }
    const uint32_t internalFormat = readLittleEndian32(data + 28);
    const uint32_t width = readLittleEndian32(data + 36);
    const uint32_t height = readLittleEndian32(data + 40);
    uint32_t mipmapCount = readLittleEndian32(data + 56);
    const uint64_t keyValueBytes = readLittleEndian32(data + 60);

    // The first level's data follows the key/value data and its size word.
    const uint64_t start = kKtxHeaderSize + keyValueBytes + kLevelSizeWord;
    // Without key/value data start is 64 + 0 + 4 = 68. The sum is 64-bit, so a huge 32-bit
    // key/value length cannot wrap round and pass this test.
    if (start > static_cast<uint64_t>(dataLen)) {
        LoadBudget::refuse("ge: WARNING: KTX key/value data runs past the end of the data");
        return false;
    }
    if (!isUsableSide(width) || !isUsableSide(height)) {
        LoadBudget::refuse("ge: WARNING: KTX image of invalid size %u x %u", width, height);
        return false;
    }
    if (!imageSidesFit(width, height)) return false;
    ATITCDecodeFlag flag;
    PixelFormat compressedFormat;
    if (!formatOfInternalFormat(internalFormat, &flag, &compressedFormat)) {
        LoadBudget::refuse("ge: WARNING: unsupported KTX internal format 0x%04X", internalFormat);
        return false;
    }
    // A count of 0 asks for generated mipmaps: the file holds one level.
    if (mipmapCount == 0) mipmapCount = 1;
    // The count bounds the writes to levels here and to _mipmaps later, both of MIPMAP_MAX
    // entries.
    if (mipmapCount > MIPMAP_MAX) {
        LoadBudget::refuse("ge: WARNING: KTX file with %u mipmap levels (at most %d)", mipmapCount, MIPMAP_MAX);
        return false;
    }

    const unsigned char* payload = data + start;
    const size_t payloadLen = static_cast<size_t>(dataLen) - static_cast<size_t>(start);
    CompressedLevel levels[MIPMAP_MAX];
    int levelCount = 0;
    size_t offset = 0;
    // Ends at the requested count or after the 1 x 1 level, whichever comes first: 8 x 2 gives 8 x
    // 2, 4 x 1, 2 x 1 and 1 x 1, even if the header asks for more. A side that has reached 0
    // counts as 1.
    for (uint32_t w = width, h = height; (w || h) && levelCount < static_cast<int>(mipmapCount); w >>= 1, h >>= 1) {
        CompressedLevel& level = levels[levelCount++];
        level.width = w ? static_cast<int>(w) : 1;
        level.height = h ? static_cast<int>(h) : 1;
        level.offset = offset;
        level.size = atitcDataSize(level.width, level.height, static_cast<int>(flag));
        // The offset is tested first because the step past the previous level may already exceed
        // payloadLen, and the unsigned subtraction would then wrap.
        if (offset > payloadLen || level.size > payloadLen - offset) {
            LoadBudget::refuse("ge: WARNING: KTX mipmap level %d runs past the end of the data", levelCount - 1);
            return false;
        }
        // Steps over the size word in front of the next level: after a 32-byte level 0, level 1
        // starts at 36. Those words are not read; sizes come from the sides.
        offset += level.size + kLevelSizeWord;
    }
    // MipmapInfo keeps lengths as int. Level 0 has the largest sides, so checking it covers the
    // smaller levels.
    if (levels[0].size > INT_MAX) {
        LoadBudget::refuse("ge: WARNING: KTX image of %u x %u is too large", width, height);
        return false;
    }

    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    const bool gpuTakesIt = Configuration::getInstance()->supportsATITC();
    if (gpuTakesIt) logWarning("this is atitc H decode");
    if (!gpuTakesIt) logWarning("ge: Hardware ATITC decoder not present. Using software decoder");
    KeptLevels kept;
    if (!keepOrDecodeLevels(
            payload, payloadLen, levels, levelCount, width, height, gpuTakesIt, compressedFormat,
            [flag](const unsigned char* blocks, unsigned char* out, int w, int h) { decodeATITC(blocks, out, w, h, flag); },
            &kept, _mipmaps)) {
        return false;
    }
    // The buffer comes from malloc or calloc and the levels point into it, so _unpack must stay
    // false for discardPixels to release it with free.
    _data = kept.data;
    _dataLen = static_cast<ssize_t>(kept.length);
    _renderFormat = kept.format;
    _numberOfMipmaps = levelCount;
    return true;
}

}  // namespace ge
