#pragma once
// Texture pixel formats and the table describing each one. Texture2D exposes
// these as Texture2D::PixelFormat and its format table; the image decoders
// use the table to answer bits-per-pixel, alpha and compression questions.
#include <cstdint>
#include <map>

namespace ge {

enum class PixelFormat : int32_t {
    NONE = -1,
    AUTO = 0,  // use the image's own format
    BGRA8888,
    RGBA8888,
    RGB888,
    RGB565,
    A8,
    I8,
    AI88,
    RGBA4444,
    RGB5A1,
    PVRTC4,
    PVRTC4A,
    PVRTC2,
    PVRTC2A,
    ETC,
    S3TC_DXT1,
    S3TC_DXT3,
    S3TC_DXT5,
    ATC_RGB,
    ATC_EXPLICIT_ALPHA,
    ATC_INTERPOLATED_ALPHA,
};

struct PixelFormatInfo {
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
    int bpp;
    bool compressed;
    bool alpha;
};

using PixelFormatInfoMap = std::map<PixelFormat, const PixelFormatInfo>;

// The formats a texture can be made of. ETC has no row: it is always decoded.
const PixelFormatInfoMap& getPixelFormatInfoMap();

// The row of a format, or null when the format has none.
const PixelFormatInfo* findPixelFormatInfo(PixelFormat format);

}  // namespace ge
