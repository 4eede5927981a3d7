/*
 * Uploads pixels into a GL texture and keeps what drawing needs to know of it, such as size,
 * format, filtering and opacity. Images and rendered text are first brought to the wanted pixel
 * format by a reader that spreads each source pixel into components and a writer that packs them
 * again. The result goes through initWithData to initWithMipmaps, which checks the limits,
 * replaces the old GL texture and sets the fields. That step resets the alpha flags, so callers
 * that know more set them afterwards. A converted buffer is either the source's own or a malloc
 * block that the caller frees.
 */
#include "renderer/Texture2D.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "platform-linux/Device.h"
#include "core/StringUtils.h"
#include "core/UploadLimit.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/ImagePixels.h"

namespace ge {
namespace {

// Set by scripts on the main thread; read there and by the texture cache's
// loader, which weighs a decode by the texture it becomes.
std::atomic<PixelFormat> g_defaultAlphaPixelFormat{PixelFormat::AUTO};

// A pixel spread into its components; grey sources keep their intensity as
// luminance so that grey-to-grey conversions stay exact.
struct Pixel {
    unsigned r, g, b, a, luminance;
};

// The weights add up to 1000 and the 500 rounds to nearest, so white stays 255 and pure red gives
// (76245 + 500) / 1000 = 76.
unsigned luminanceOf(unsigned r, unsigned g, unsigned b) { return (299 * r + 587 * g + 114 * b + 500) / 1000; }

Pixel readI8(const unsigned char* p) { return {p[0], p[0], p[0], 255, p[0]}; }
Pixel readAI88(const unsigned char* p) { return {p[0], p[0], p[0], p[1], p[0]}; }
Pixel readRGB888(const unsigned char* p) { return {p[0], p[1], p[2], 255, luminanceOf(p[0], p[1], p[2])}; }
Pixel readRGBA8888(const unsigned char* p) { return {p[0], p[1], p[2], p[3], luminanceOf(p[0], p[1], p[2])}; }

void store16(unsigned char* out, unsigned word) {
    const uint16_t value = static_cast<uint16_t>(word);
    std::memcpy(out, &value, 2);  // native order, one word per pixel
}

void writeRGBA8888(const Pixel& c, unsigned char* out) {
    out[0] = static_cast<unsigned char>(c.r);
    out[1] = static_cast<unsigned char>(c.g);
    out[2] = static_cast<unsigned char>(c.b);
    out[3] = static_cast<unsigned char>(c.a);
}
void writeRGB888(const Pixel& c, unsigned char* out) {
    out[0] = static_cast<unsigned char>(c.r);
    out[1] = static_cast<unsigned char>(c.g);
    out[2] = static_cast<unsigned char>(c.b);
}
// Low bits are cut off, not rounded: (255, 128, 0) becomes 31, 32, 0 and packs to 0xFC00.
void writeRGB565(const Pixel& c, unsigned char* out) {
    store16(out, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}
void writeA8(const Pixel& c, unsigned char* out) { out[0] = static_cast<unsigned char>(c.a); }
void writeI8(const Pixel& c, unsigned char* out) { out[0] = static_cast<unsigned char>(c.luminance); }
void writeAI88(const Pixel& c, unsigned char* out) {
    out[0] = static_cast<unsigned char>(c.luminance);
    out[1] = static_cast<unsigned char>(c.a);
}
// Red takes the highest four bits and alpha the lowest: (255, 128, 0, 255) packs to 0xF80F.
void writeRGBA4444(const Pixel& c, unsigned char* out) {
    store16(out, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
}
// Alpha keeps a single bit, so 127 becomes fully transparent and 128 fully opaque.
void writeRGB5A1(const Pixel& c, unsigned char* out) {
    store16(out, ((c.r >> 3) << 11) | ((c.g >> 3) << 6) | ((c.b >> 3) << 1) | (c.a >> 7));
}

using PixelReader = Pixel (*)(const unsigned char*);
using PixelWriter = void (*)(const Pixel&, unsigned char*);

// How to read one source format: the function for a pixel, the step between pixels in bytes, and
// the name for log lines.
struct SourceKind {
    PixelReader read;
    int bytes;
    bool hasAlpha;  // sources without alpha have no rule to A8
    const char* name;
};

// Null means the format cannot be converted from, which includes the 16-bit and compressed ones.
// The entries are static, so the returned pointer stays valid.
const SourceKind* sourceKindFor(PixelFormat format) {
    static const SourceKind i8{readI8, 1, false, "I8"};
    static const SourceKind ai88{readAI88, 2, true, "AI88"};
    static const SourceKind rgb888{readRGB888, 3, false, "RGB888"};
    static const SourceKind rgba8888{readRGBA8888, 4, true, "RGBA8888"};
    switch (format) {
        case PixelFormat::I8: return &i8;
        case PixelFormat::AI88: return &ai88;
        case PixelFormat::RGB888: return &rgb888;
        case PixelFormat::RGBA8888: return &rgba8888;
        default: return nullptr;
    }
}

// The writer and output size of a conversion target; null for formats that
// are never converted to.
PixelWriter writerFor(PixelFormat format, int* bytes) {
    switch (format) {
        case PixelFormat::RGBA8888: *bytes = 4; return writeRGBA8888;
        case PixelFormat::RGB888: *bytes = 3; return writeRGB888;
        case PixelFormat::RGB565: *bytes = 2; return writeRGB565;
        case PixelFormat::A8: *bytes = 1; return writeA8;
        case PixelFormat::I8: *bytes = 1; return writeI8;
        case PixelFormat::AI88: *bytes = 2; return writeAI88;
        case PixelFormat::RGBA4444: *bytes = 2; return writeRGBA4444;
        case PixelFormat::RGB5A1: *bytes = 2; return writeRGB5A1;
        default: *bytes = 0; return nullptr;
    }
}

// Unpack alignment for one uncompressed level: the largest of 8, 4, 2 that
// divides a row's bytes, else 1.
GLint unpackAlignmentFor(int64_t bytesPerRow) {
    // GL takes each row to start at a multiple of this value, so one that does not divide the row
    // length would make it skip bytes that tightly packed data does not have. A row of 3 RGB888
    // pixels is 9 bytes and needs 1; 2 RGBA8888 pixels are 8 bytes and allow 8.
    if (bytesPerRow % 8 == 0) return 8;
    if (bytesPerRow % 4 == 0) return 4;
    if (bytesPerRow % 2 == 0) return 2;
    return 1;
}

// The name of a format; null for formats without one.
const char* formatName(PixelFormat format) {
    switch (format) {
        case PixelFormat::RGBA8888: return "RGBA8888";
        case PixelFormat::RGB888: return "RGB888";
        case PixelFormat::RGB565: return "RGB565";
        case PixelFormat::A8: return "A8";
        case PixelFormat::I8: return "I8";
        case PixelFormat::AI88: return "AI88";
        case PixelFormat::RGBA4444: return "RGBA4444";
        case PixelFormat::RGB5A1: return "RGB5A1";
        case PixelFormat::PVRTC4: return "PVRTC4";
        case PixelFormat::PVRTC2: return "PVRTC2";
        default: return nullptr;
    }
}

// A format's name for log lines: its number when it has no name.
std::string formatText(PixelFormat format) {
    const char* name = formatName(format);
    return name ? std::string(name) : "format " + std::to_string(static_cast<int>(format));
}

// A power of two has a single bit set, so clearing the lowest set bit leaves zero: 8 & 7 is 0,
// while 6 & 5 is 4.
bool isPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

float contentScaleFactor() {
    Director* director = Director::getInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}

}  // namespace

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() {
    if (_name) GL::deleteTexture(_name);
}

std::string Texture2D::getDescription() const {
    return StringUtils::format("<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>",
                               _name, static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh),
                               static_cast<double>(_maxS), static_cast<double>(_maxT));
}

namespace {

// The bytes the levels of a texture take once uploaded.
uint64_t uploadedBytes(const Texture2D::MipmapInfo* mipmaps, int mipmapsNum, const PixelFormatInfo& info, int width,
                       int height) {
    // Compressed levels count their stated length, others their area times bits per pixel. A 4 x 2
    // texture of 32 bits with three levels takes 32 + 8 + 4 = 44 bytes. The factors are widened to
    // 64 bits before they are multiplied, and negative sizes count as zero.
    uint64_t bytes = 0;
    for (int i = 0; i < mipmapsNum; ++i) {
        bytes += info.compressed ? static_cast<uint64_t>(std::max(mipmaps[i].len, 0))
                                 : static_cast<uint64_t>(std::max(width, 0)) *
                                       static_cast<uint64_t>(std::max(height, 0)) * static_cast<uint64_t>(info.bpp) /
                                       8;
        // Each level halves the size, rounding down, but a side stays at 1 once it gets there, as
        // GL expects of a mipmap chain.
        width = width >> 1 > 1 ? width >> 1 : 1;
        height = height >> 1 > 1 ? height >> 1 : 1;
    }
    return bytes;
}

}  // namespace

// All the init methods that upload end here. Every check that can refuse the data comes before the
// old texture is deleted, so a refusal leaves the current texture and its fields as they were.
bool Texture2D::initWithMipmaps(MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh) {
    if (mipmapsNum <= 0) {
        log("ge: WARNING: mipmap number is less than 1");
        return false;
    }
    const PixelFormatInfo* info = findPixelFormatInfo(pixelFormat);
    if (!info) {
        log("ge: WARNING: unsupported pixelformat: %lx", static_cast<unsigned long>(pixelFormat));
        return false;
    }
    Configuration* configuration = Configuration::getInstance();
    if (info->compressed && !configuration->supportsPVRTC() && !configuration->supportsETC() &&
        !configuration->supportsS3TC() && !configuration->supportsATITC()) {
        log("ge: WARNING: PVRTC/ETC images are not supported");
        return false;
    }

    // What is uploaded is held to the limit of decoded pixels, and a texture
    // made within a load of content is charged the bytes it uploads, less
    // what its image's decode charged already.
    const uint64_t bytes = uploadedBytes(mipmaps, mipmapsNum, *info, pixelsWide, pixelsHigh);
    // The smaller of the two keeps the unsigned subtraction below from wrapping. With 4000 bytes
    // to upload and 1000 charged by the decode, 3000 more are charged; with 1000 to upload and
    // 4000 charged, none are.
    const uint64_t charged = std::min(bytes, _chargedByImage);
    // The credit is good for one upload; a later one on this texture pays in full.
    _chargedByImage = 0;
    // The size limit is tested first, so a texture that is refused for its size is not charged to
    // the load budget.
    if (!uploadBytesFit(bytes, StringUtils::format("Texture2D: a %d x %d texture in %s", pixelsWide, pixelsHigh,
                                                   formatText(pixelFormat).c_str())) ||
        !LoadBudget::charge(LoadBudget::Kind::TextureByte, static_cast<size_t>(bytes - charged))) {
        return false;
    }

    GLint alignment = 1;
    // With several levels the alignment stays 1, because the rows of the smaller levels need not
    // be multiples of what suits the first. The setting is global GL state, so it is set for every
    // upload.
    if (mipmapsNum == 1 && !info->compressed) {
        alignment = unpackAlignmentFor(static_cast<int64_t>(pixelsWide) * info->bpp / 8);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    if (_name) {
        GL::deleteTexture(_name);
        _name = 0;
    }
    glGenTextures(1, &_name);
    // The parameter and upload calls below act on whatever texture is bound, so the new name must
    // be bound first.
    GL::bindTexture2D(_name);
    GL::noteResourcesChanged();

    GLint minFilter;
    // A mipmap filter on a texture with one level would leave it incomplete, and GL would sample
    // it as black.
    if (mipmapsNum == 1) {
        minFilter = _antialiasEnabled ? GL_LINEAR : GL_NEAREST;
    } else {
        minFilter = _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    // GLES2 requires clamping for textures whose sides are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Errors that earlier code left behind must not be taken for ours.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < mipmapsNum; ++i) {
        const MipmapInfo& level = mipmaps[i];
        // The size of a level comes from halving the first one, not from the level's data, so the
        // levels must be given from largest to smallest without gaps.
        if (info->compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info->internalFormat, width, height, 0, level.len,
                                   level.address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info->internalFormat), width, height, 0, info->format,
                         info->type, level.address);
        }
        // This only warns and the upload goes on. The first level is exempt, so a plain 8 x 4
        // texture is silent, while its 4 x 2 second level would be reported.
        if (i > 0 && (width != height || !isPowerOfTwo(width))) {
            log("ge: Texture2D. WARNING. Mipmap level %u is not squared. Texture won't render correctly. "
                "width=%d != height=%d",
                static_cast<unsigned>(i), width, height);
        }
        // Asking after each level lets the log name the level that failed.
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            log("ge: Texture2D: Error uploading compressed texture level: %u . glError: 0x%04X",
                static_cast<unsigned>(i), error);
            return false;
        }
        width = width >> 1 > 1 ? width >> 1 : 1;
        height = height >> 1 > 1 ? height >> 1 : 1;
    }

    // The fields change only once every level is uploaded. The content size is kept in pixels
    // here; getContentSize turns it into points.
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    // The image fills the whole texture, without padding, so the texture coordinates run to 1.
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Nothing is known of the pixels at this level, so the flags start from what the format alone
    // tells: no premultiplication, and opaque only when there is no alpha channel.
    _hasPremultipliedAlpha = false;
    _opaque = !info->alpha;
    _hasMipmaps = mipmapsNum > 1;
    // The program that drawAtPoint and drawInRect use unless another is set afterwards.
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

// Wraps the data as a single level. The unnamed size is ignored, and the content size comes from
// the pixel dimensions. The const is cast away only to fit MipmapInfo; the upload just reads the
// data.
bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size&) {
    MipmapInfo mipmap;
    mipmap.address = static_cast<unsigned char*>(const_cast<void*>(data));
    mipmap.len = static_cast<int>(dataLen);
    return initWithMipmaps(&mipmap, 1, pixelFormat, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithImage(Image* image) { return initWithImage(image, getDefaultAlphaPixelFormat()); }

bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (!image) {
        log("ge: Texture2D. Can't create Texture. UIImage is nil");
        return false;
    }
    // Hands what the decode was charged to initWithMipmaps. It is cleared again below because
    // uploadImage can return before getting that far, for example when the image is too large, and
    // the credit must not pass to a later upload.
    _chargedByImage = image->takeChargedBytes();
    const bool uploaded = uploadImage(image, format);
    _chargedByImage = 0;
    return uploaded;
}

bool Texture2D::uploadImage(Image* image, PixelFormat format) {
    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    if (imageWidth > maxTextureSize || imageHeight > maxTextureSize) {
        log("ge: WARNING: Image (%u x %u) is bigger than the supported %u x %u", static_cast<unsigned>(imageWidth),
            static_cast<unsigned>(imageHeight), static_cast<unsigned>(maxTextureSize),
            static_cast<unsigned>(maxTextureSize));
        return false;
    }

    const PixelFormat renderFormat = image->getRenderFormat();
    // NONE and AUTO both ask for the format the image was decoded to.
    const PixelFormat wantedFormat =
        (format == PixelFormat::NONE || format == PixelFormat::AUTO) ? renderFormat : format;

    // The conversion works on one plain buffer, so images with a mipmap chain, and compressed ones
    // below, are uploaded in their own format whatever was asked for. The chain is tested first,
    // so a compressed image with several levels keeps them all.
    if (image->getNumberOfMipmaps() > 1) {
        if (wantedFormat != renderFormat) {
            log("ge: WARNING: This image has more than 1 mipmaps and we will not convert the data format");
        }
        return initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat, imageWidth,
                               imageHeight);
    }
    if (image->isCompressed()) {
        if (wantedFormat != renderFormat) {
            log("ge: WARNING: This image is compressed and we cann't convert it for now");
        }
        return initWithData(image->getData(), image->getDataLen(), renderFormat, imageWidth, imageHeight,
                            Size(static_cast<float>(imageWidth), static_cast<float>(imageHeight)));
    }
    return uploadConverted(image, wantedFormat);
}

bool Texture2D::uploadConverted(Image* image, PixelFormat wantedFormat) {
    unsigned char* converted = nullptr;
    ssize_t convertedLen = 0;
    const PixelFormat format = convertDataToFormat(image->getData(), image->getDataLen(), image->getRenderFormat(),
                                                   wantedFormat, &converted, &convertedLen);
    if (format == PixelFormat::NONE) return false;  // refused (logged)
    const int width = image->getWidth();
    const int height = image->getHeight();
    const bool uploaded = initWithData(converted, convertedLen, format, width, height,
                                       Size(static_cast<float>(width), static_cast<float>(height)));
    // When nothing had to be converted the pointer is the image's own buffer, which the image
    // still owns; any other pointer is a malloc block that belongs to this method.
    if (converted != image->getData()) std::free(converted);
    // This must follow initWithData, which resets both flags.
    if (uploaded) {
        _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
        // Conversions keep full alpha full (or drop the alpha channel).
        _opaque = _opaque || image->isOpaque();
    }
    return uploaded;
}

bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize,
                               const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    FontDefinition definition;
    definition._fontName = fontName;
    // The fraction is dropped: a size of 18.9 becomes 18.
    definition._fontSize = static_cast<int>(fontSize);
    definition._dimensions = dimensions;
    definition._alignment = hAlignment;
    definition._vertAlignment = vAlignment;
    definition._fontFillColor = Color3B::WHITE;
    definition._shadow._shadowEnabled = false;
    definition._stroke._strokeEnabled = false;
    return initWithString(text, definition);
}

bool Texture2D::initWithString(const char* text, const FontDefinition& definition) {
    // Empty text has nothing to draw and is refused before any current texture is touched.
    if (!text || !*text) return false;
    // The alignment is one number with the vertical code in the high four bits and the horizontal
    // code in the low four. Top and left give 16 * 1 + 1 = 17 (0x11), centred both ways gives 16 *
    // 3 + 3 = 51 (0x33).
    int vertical = 0;
    switch (definition._vertAlignment) {
    case TextVAlignment::TOP: vertical = 1; break;
    case TextVAlignment::CENTER: vertical = 3; break;
    case TextVAlignment::BOTTOM: vertical = 2; break;
    default: return false;
    }
    // Whatever is neither left nor centre counts as right.
    int horizontal = definition._alignment == TextHAlignment::LEFT     ? 1
                     : definition._alignment == TextHAlignment::CENTER ? 3
                                                                        : 2;
    auto align = static_cast<Device::TextAlign>(16 * vertical + horizontal);

    // Sizes come in points while the text is drawn in pixels. The font size is cut to a whole
    // number again after scaling: 15 at a scale of 1.5 gives 22.
    const float scale = contentScaleFactor();
    // Scaling works on a copy, since the definition belongs to the caller.
    FontDefinition scaled = definition;
    scaled._fontSize = static_cast<int>(static_cast<float>(scaled._fontSize) * scale);
    scaled._dimensions.width *= scale;
    scaled._dimensions.height *= scale;
    scaled._stroke._strokeSize *= scale;
    scaled._shadow._shadowEnabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    Data data = Device::getTextureDataForText(text, scaled, align, width, height, premultiplied);
    if (data.isNull() || width <= 0 || height <= 0) return false;

    PixelFormat wanted = getDefaultAlphaPixelFormat();
    // The text's pixels are handed on as RGBA8888, so with AUTO nothing is converted.
    if (wanted == PixelFormat::AUTO) wanted = PixelFormat::RGBA8888;
    unsigned char* converted = nullptr;
    ssize_t convertedLen = 0;
    // Four bytes per pixel; the cast comes first so that the product is not computed in int.
    const ssize_t length = static_cast<ssize_t>(width) * height * 4;
    PixelFormat format =
        convertDataToFormat(data.getBytes(), length, PixelFormat::RGBA8888, wanted, &converted, &convertedLen);
    if (format == PixelFormat::NONE) return false;  // refused (logged)
    bool uploaded = initWithData(converted, convertedLen, format, width, height,
                                 Size(static_cast<float>(width), static_cast<float>(height)));
    // An unconverted result points into data, which frees its own bytes at the end of this method.
    if (converted != data.getBytes()) std::free(converted);
    // Set after the upload, because initWithMipmaps resets it to false.
    _hasPremultipliedAlpha = premultiplied;
    return uploaded;
}

// Replaces a rectangle of the first level. The data must be in the texture's current format, since
// nothing is converted here, and the other levels keep their old contents.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    if (!_name) return false;
    const PixelFormatInfo* info = findPixelFormatInfo(_pixelFormat);
    // glTexSubImage2D does not take compressed data.
    if (!info || info->compressed) return false;
    // The new pixels are not examined, so a format with alpha can no longer be called opaque. Only
    // another init can set the flag again.
    if (info->alpha) _opaque = false;
    GL::bindTexture2D(_name);
    GL::noteResourcesChanged();
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info->format, info->type, data);
    return true;
}

// Size, format and flags survive. The zero name keeps the destructor from deleting the texture
// twice and makes updateWithData refuse.
void Texture2D::releaseGLTexture() {
    if (_name) GL::deleteTexture(_name);
    _name = 0;
}

// Converts pixels to points: 512 pixels at a scale factor of 2 are 256 points.
Size Texture2D::getContentSize() const {
    const float scale = contentScaleFactor();
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

void Texture2D::setGLProgram(GLProgram* program) { _shaderProgram = program; }

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) {
    if (format == PixelFormat::NONE || format == PixelFormat::AUTO) return 0;
    const PixelFormatInfo* info = findPixelFormatInfo(format);
    return info ? static_cast<unsigned int>(info->bpp) : 0;
}

// Returns null for a format without a name, after logging it.
const char* Texture2D::getStringForFormat() const {
    const char* name = formatName(_pixelFormat);
    if (!name) log("stringForFormat: %ld, cannot give useful result", static_cast<long>(_pixelFormat));
    return name;
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) {
    // Relaxed order is enough because the value stands alone: no other data is published with it.
    g_defaultAlphaPixelFormat.store(format, std::memory_order_relaxed);
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat() {
    return g_defaultAlphaPixelFormat.load(std::memory_order_relaxed);
}

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() { return ge::getPixelFormatInfoMap(); }

// Overrides the filters and wrapping chosen at init but leaves _antialiasEnabled alone, so the
// next init goes back to the filters that flag selects.
void Texture2D::setTexParameters(const TexParams& texParams) {
    GL::bindTexture2D(_name);
    GL::noteResourcesChanged();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT));
}

void Texture2D::setAntiAliasTexParameters() {
    if (_antialiasEnabled) return;
    // The flag is kept even without a GL texture, so that a later init picks the matching filters.
    _antialiasEnabled = true;
    if (!_name) return;
    GL::bindTexture2D(_name);
    GL::noteResourcesChanged();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void Texture2D::setAliasTexParameters() {
    if (!_antialiasEnabled) return;
    _antialiasEnabled = false;
    if (!_name) return;
    GL::bindTexture2D(_name);
    GL::noteResourcesChanged();
    // The minifying filter must follow whether there are mipmaps; the magnifying one has no mipmap
    // variants.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Builds the smaller levels from the first one. The filters stay as they are; _hasMipmaps makes a
// later switch between smooth and nearest filtering choose a mipmap filter.
void Texture2D::generateMipmap() {
    GL::bindTexture2D(_name);
    GL::noteResourcesChanged();
    glGenerateMipmap(GL_TEXTURE_2D);
    _hasMipmaps = true;
}

void Texture2D::drawAtPoint(const Vec2& point) {
    const GLfloat width = static_cast<GLfloat>(_pixelsWide) * _maxS;
    const GLfloat height = static_cast<GLfloat>(_pixelsHigh) * _maxT;
    // Corners are in triangle strip order: bottom left, bottom right, top left, top right.
    const GLfloat vertices[] = {point.x, point.y, point.x + width, point.y,
                                point.x, point.y + height, point.x + width, point.y + height};
    // T is largest at the bottom edge and zero at the top, because the first row of the pixels is
    // the top of the image.
    const GLfloat coordinates[] = {0.0f, _maxT, _maxS, _maxT, 0.0f, 0.0f, _maxS, 0.0f};
    drawQuad(vertices, coordinates);
}

// Stretches the whole texture over the rectangle, with the same corner order and flipped T as
// drawAtPoint.
void Texture2D::drawInRect(const Rect& rect) {
    const GLfloat left = rect.origin.x;
    const GLfloat bottom = rect.origin.y;
    const GLfloat right = rect.origin.x + rect.size.width;
    const GLfloat top = rect.origin.y + rect.size.height;
    const GLfloat vertices[] = {left, bottom, right, bottom, left, top, right, top};
    const GLfloat coordinates[] = {0.0f, _maxT, _maxS, _maxT, 0.0f, 0.0f, _maxS, 0.0f};
    drawQuad(vertices, coordinates);
}

// Takes four corners, two floats each, in strip order. Without a program it draws nothing.
void Texture2D::drawQuad(const GLfloat* vertices, const GLfloat* coordinates) {
    if (!_shaderProgram) return;
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_TEX_COORD);
    // The program must be in use before its uniforms are set, as GL writes uniforms to the current
    // program.
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    GL::bindTexture2D(_name);
    // Client-side arrays: no vertex buffer may stay bound from the renderer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // With no buffer bound, GL reads the callers' local arrays when glDrawArrays runs, so they
    // need to live only until this method returns.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Tells which format convertDataToFormat would aim for, without touching pixels. RGBA8888 to
// RGB565 gives RGB565, while RGB888 to A8 gives RGB888, since there is no alpha to keep.
PixelFormat Texture2D::convertedFormat(PixelFormat originFormat, PixelFormat format) {
    if (format == originFormat || format == PixelFormat::AUTO || format == PixelFormat::NONE) return originFormat;
    const SourceKind* source = sourceKindFor(originFormat);
    int targetBytes = 0;
    if (!source || !writerFor(format, &targetBytes) || (format == PixelFormat::A8 && !source->hasAlpha)) {
        return originFormat;
    }
    return format;
}

// Returns the format the output is really in, which may not be the one asked for. The output is
// the input pointer when nothing was converted, a malloc block the caller must free when it was,
// and null with NONE when the size limit refused it. Callers tell the first two apart by comparing
// pointers.
PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat originFormat,
                                           PixelFormat format, unsigned char** outData, ssize_t* outDataLen) {
    auto unchanged = [&]() {
        *outData = const_cast<unsigned char*>(data);
        *outDataLen = dataLen;
        return originFormat;
    };
    if (format == originFormat || format == PixelFormat::AUTO) return unchanged();

    const SourceKind* source = sourceKindFor(originFormat);
    if (!source) {
        log("unsupport convert for format %d to format %d", static_cast<int>(originFormat), static_cast<int>(format));
        return unchanged();
    }
    // Sharing the rule with convertedFormat keeps its forecast and this conversion in step, and
    // guarantees that a writer exists below.
    if (convertedFormat(originFormat, format) != format) {
        log("Can not convert image format PixelFormat::%s to format ID:%d, we will use it's origin format "
            "PixelFormat::%s",
            source->name, static_cast<int>(format), source->name);
        return unchanged();
    }
    int targetBytes = 0;
    PixelWriter write = writerFor(format, &targetBytes);

    // Trailing bytes that do not make a whole pixel are dropped: 10 bytes of RGB888 are 3 pixels.
    // A negative length counts as empty.
    const size_t pixels = dataLen > 0 ? static_cast<size_t>(dataLen) / static_cast<size_t>(source->bytes) : 0;
    const size_t length = pixels * static_cast<size_t>(targetBytes);
    if (!uploadBytesFit(length, StringUtils::format("Texture2D: converting %zu %s pixels to %s", pixels, source->name,
                                                    formatText(format).c_str()))) {
        *outData = nullptr;
        *outDataLen = 0;
        return PixelFormat::NONE;
    }
    // At least one byte is asked for, because malloc(0) may return null and would be taken for
    // running out of memory.
    auto* out = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
    if (!out) {
        log("ge: Texture2D: out of memory converting %zu pixels", pixels);
        // Running out of memory is not a refusal: the caller can still upload the pixels in their
        // original format.
        return unchanged();
    }
    const unsigned char* in = data;
    unsigned char* cursor = out;
    // Input and output advance by their own pixel sizes: two RGBA8888 pixels read 8 bytes and
    // write 4 as RGB565.
    for (size_t i = 0; i < pixels; ++i, in += source->bytes, cursor += targetBytes) {
        write(source->read(in), cursor);
    }
    *outData = out;
    *outDataLen = static_cast<ssize_t>(length);
    return format;
}

}  // namespace ge
