// GPU-compressed texture containers: PVR, ETC (PKM), S3TC (DDS), ATITC (KTX).
// Content detection lives here with the readers. The readers themselves are
// not built yet: each one refuses the data with a log line.
#include <cstring>

#include "core/Log.h"
#include "renderer/Image.h"

namespace ge {
namespace {

uint16_t readBigEndian16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool refuseCompressed(const char* kind) {
    log("Image: %s textures are not supported yet", kind);
    return false;
}

}  // namespace

bool Image::isPvr(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < 52) {
        return false;
    }
    static const unsigned char kVersion3[4] = {0x50, 0x56, 0x52, 0x03};
    return memcmp(data + 44, "PVR!", 4) == 0 || memcmp(data, kVersion3, 4) == 0;
}

bool Image::isEtc(const unsigned char* data, ssize_t dataLen) {
    // PKM 1.0 header of ETC1 RGB data without mipmaps; the padded size
    // rounds the real size up to whole 4 × 4 blocks.
    if (dataLen < 16 || memcmp(data, "PKM 10", 6) != 0 || readBigEndian16(data + 6) != 0) {
        return false;
    }
    const int paddedWidth = readBigEndian16(data + 8);
    const int paddedHeight = readBigEndian16(data + 10);
    const int width = readBigEndian16(data + 12);
    const int height = readBigEndian16(data + 14);
    return paddedWidth >= width && paddedWidth - width < 4 && paddedHeight >= height &&
           paddedHeight - height < 4;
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

bool Image::initWithPVRData(const unsigned char*, ssize_t) { return refuseCompressed("PVR"); }
bool Image::initWithETCData(const unsigned char*, ssize_t) { return refuseCompressed("ETC"); }
bool Image::initWithS3TCData(const unsigned char*, ssize_t) { return refuseCompressed("S3TC"); }
bool Image::initWithATITCData(const unsigned char*, ssize_t) { return refuseCompressed("ATITC"); }

}  // namespace ge
