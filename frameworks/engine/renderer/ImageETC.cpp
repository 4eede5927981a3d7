// ETC1 textures in a PKM file, decoded to RGB888: this platform's GL
// configuration never takes ETC1 data directly.
#include <cstdlib>

#include "core/LoadBudget.h"
#include "core/Log.h"
#include "renderer/Image.h"
#include "renderer/ImagePixels.h"
#include "renderer/decoders/ETC1.h"

namespace ge {

// Decodes a PKM file's ETC1 blocks in software into a single RGB888 level. Header, sides and data
// length are all checked before allocatePixels sets _data and _dataLen, which the decoder then
// fills.
bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < static_cast<ssize_t>(kPkmHeaderSize) || !isPkmHeaderValid(data)) {
        return false;
    }
    const unsigned width = getPkmWidth(data);
    const unsigned height = getPkmHeight(data);
    if (width == 0 || height == 0) {
        LoadBudget::refuse("ge: WARNING: ETC1 image of invalid size %u x %u", width, height);
        return false;
    }
    if (!imageSidesFit(width, height)) return false;
    // The subtraction cannot wrap, because shorter data was turned away at the top.
    if (static_cast<size_t>(dataLen) - kPkmHeaderSize < etc1DataSize(width, height)) {
        LoadBudget::refuse("ge: WARNING: ETC1 data of %zd bytes is too short for %u x %u", dataLen, width, height);
        return false;
    }

    logWarning("ge: Hardware ETC1 decoder not present. Using software decoder");
    if (!allocatePixels(width, height, 3)) return false;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = PixelFormat::RGB888;
    // Rows are packed without padding: a width of 10 gives a stride of 30 bytes. Nonzero means
    // failure, and _data is nulled after the free so it cannot be released twice.
    if (decodeETC1Image(data + kPkmHeaderSize, _data, width, height, 3, width * 3) != 0) {
        free(_data);
        _data = nullptr;
        _dataLen = 0;
        return false;
    }
    return true;
}

}  // namespace ge
