// GPU-compressed texture containers: content detection and what the readers
// (ImagePVR.cpp, ImageETC.cpp, ImageS3TC.cpp, ImageATITC.cpp) share.
#include "renderer/ImageCompressed.h"

#include <cstdlib>
#include <cstring>

#include "core/Configuration.h"
#include "core/Log.h"
#include "renderer/Image.h"
#include "renderer/decoders/ETC1.h"

namespace ge {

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

unsigned char* copyPayload(const unsigned char* bytes, size_t length) {
    auto* copy = static_cast<unsigned char*>(malloc(length > 0 ? length : 1));
    if (!copy) {
        log("Image: out of memory for %zu bytes of texture data", length);
        return nullptr;
    }
    if (length > 0) memcpy(copy, bytes, length);
    return copy;
}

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
    for (MipmapInfo& level : _mipmaps) level = MipmapInfo();
}

bool Image::isPvr(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < 52) {
        return false;
    }
    static const unsigned char kVersion3[4] = {0x50, 0x56, 0x52, 0x03};
    return memcmp(data + 44, "PVR!", 4) == 0 || memcmp(data, kVersion3, 4) == 0;
}

bool Image::isEtc(const unsigned char* data, ssize_t dataLen) {
    return dataLen >= static_cast<ssize_t>(kPkmHeaderSize) && isPkmHeaderValid(data);
}

bool Image::isS3TC(const unsigned char* data, ssize_t dataLen) {
    if (dataLen >= 3 && memcmp(data, "DDS", 3) == 0) {
        return true;
    }
    log("ge: the file is not a dds file!");
    return false;
}

bool Image::isATITC(const unsigned char* data, ssize_t dataLen) {
    if (dataLen >= 4 && memcmp(data + 1, "KTX", 3) == 0) {
        return true;
    }
    log("ge3d: the file is not a ktx file!");
    return false;
}


}  // namespace ge
