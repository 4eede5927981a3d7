#include "renderer/ImagePixels.h"

#include <cstdint>
#include <cstdlib>

#include "core/Configuration.h"
#include "core/EngineSettings.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "core/ZipUtils.h"
#include "renderer/Texture2D.h"

namespace ge {
namespace {

unsigned long long ull(uint64_t value) { return static_cast<unsigned long long>(value); }

thread_local ImageDecode* t_decode = nullptr;

uint64_t product(uint64_t a, uint64_t b) {
    uint64_t result = 0;
    return __builtin_mul_overflow(a, b, &result) ? UINT64_MAX : result;
}

// The decoders give 8-bit channels; a two-byte pixel converts like grey and
// alpha (any two-byte source takes as many bytes in each target format).
PixelFormat decodedFormatOf(uint64_t bytesPerPixel) {
    switch (bytesPerPixel) {
        case 1: return PixelFormat::I8;
        case 2: return PixelFormat::AI88;
        case 3: return PixelFormat::RGB888;
        case 4: return PixelFormat::RGBA8888;
        default: return PixelFormat::NONE;
    }
}

// The bytes a pixel of `bytesPerPixel` takes as the texture made from it.
uint64_t uploadedBytesPerPixel(uint64_t bytesPerPixel) {
    const PixelFormat decoded = decodedFormatOf(bytesPerPixel);
    if (decoded == PixelFormat::NONE) return bytesPerPixel;
    const PixelFormatInfo* info = findPixelFormatInfo(Texture2D::uploadFormatFor(decoded));
    return info && !info->compressed ? static_cast<uint64_t>(info->bpp) / 8 : bytesPerPixel;
}

}  // namespace

ImageDecode::ImageDecode() : _outer(t_decode) { t_decode = this; }

ImageDecode::~ImageDecode() { t_decode = _outer; }

uint64_t maxImageSide() {
    const int gpuMax = Configuration::getInstance()->getMaxTextureSize();
    return gpuMax > 0 ? static_cast<uint64_t>(gpuMax) : kFallbackMaxImageSide;
}

bool imageSidesFit(uint64_t width, uint64_t height) {
    if (width == 0 || height == 0) {
        LoadBudget::refuse("Image: invalid image size %llu x %llu", ull(width), ull(height));
        return false;
    }
    const uint64_t maxSide = maxImageSide();
    if (width > maxSide || height > maxSide) {
        LoadBudget::refuse("Image: image of %llu x %llu pixels is larger than the maximum texture size %llu", ull(width),
            ull(height), ull(maxSide));
        return false;
    }
    return true;
}

bool imageBytesFit(uint64_t width, uint64_t height, uint64_t bytes) {
    const uint64_t limit = maxImageBytes();
    if (bytes > limit || bytes > INT32_MAX) {
        LoadBudget::refuse("Image: image of %llu x %llu pixels needs %llu bytes, more than the limit of %llu", ull(width),
            ull(height), ull(bytes), ull(limit < INT32_MAX ? limit : INT32_MAX));
        return false;
    }
    // The declared pixels are charged before the decoder goes on; a decode
    // that asks again (a second header, all the levels) pays only for more.
    ImageDecode* decode = t_decode;
    if (!decode) return !LoadBudget::exceeded();
    if (bytes <= decode->_declared) return !LoadBudget::exceeded();
    if (!LoadBudget::charge(LoadBudget::Kind::TextureByte, static_cast<size_t>(bytes - decode->_declared))) {
        return false;
    }
    if (LoadBudget::inLoad()) decode->_charged += bytes - decode->_declared;
    decode->_declared = bytes;
    return true;
}

bool imageDecodeWorkFits(uint64_t samples) {
    ImageDecode* decode = t_decode;
    const uint64_t declared = decode ? decode->_declaredSamples : 0;
    if (samples <= declared) return !LoadBudget::exceeded();
    const uint64_t more = samples - declared;
    // The budget logs the refusal.
    if (more > SIZE_MAX || !LoadBudget::charge(LoadBudget::Kind::DecodeSample, static_cast<size_t>(more))) {
        return false;
    }
    if (decode) decode->_declaredSamples = samples;
    return true;
}

bool imageSizeFits(uint64_t width, uint64_t height, uint64_t bytesPerPixel) {
    if (!imageSidesFit(width, height)) return false;
    if (bytesPerPixel == 0 || bytesPerPixel > 16) {
        LoadBudget::refuse("Image: invalid pixel size of %llu bytes", ull(bytesPerPixel));
        return false;
    }
    const uint64_t pixels = product(width, height);
    const uint64_t bytes = product(pixels, bytesPerPixel);
    const uint64_t uploaded = product(pixels, uploadedBytesPerPixel(bytesPerPixel));
    return imageDecodeWorkFits(bytes) && imageBytesFit(width, height, bytes > uploaded ? bytes : uploaded);
}

uint64_t maxImageFileBytes() {
    // What an image file may hold beyond its pixels.
    constexpr uint64_t kHeadersRoom = 64u << 10;
    return maxImageBytes() + kHeadersRoom;
}

ImageWrapper imageWrapperOf(const unsigned char* data, size_t length, bool zlibToo) {
    if (!data || length == 0 || length > static_cast<size_t>(SSIZE_MAX)) return ImageWrapper::None;
    const ssize_t size = static_cast<ssize_t>(length);
    if (ZipUtils::isGEZBuffer(data, size)) return ImageWrapper::GEZ;
    if (ZipUtils::isGZipBuffer(data, size)) return ImageWrapper::GZip;
    // A zlib header: deflate (method 8), a window of at most 32 KiB, and the
    // check that makes the first two bytes a multiple of 31.
    if (zlibToo && length >= 2 && (data[0] & 0x0F) == 8 && (data[0] >> 4) <= 7 &&
        ((unsigned(data[0]) << 8) | data[1]) % 31 == 0) {
        return ImageWrapper::Zlib;
    }
    return ImageWrapper::None;
}

size_t inflateWrappedImage(const unsigned char* data, size_t length, ImageWrapper wrapper, const char* what,
                           unsigned char** out) {
    *out = nullptr;
    if (wrapper == ImageWrapper::None || !data || length == 0 || length > static_cast<size_t>(SSIZE_MAX)) return 0;
    const ssize_t size = static_cast<ssize_t>(length);
    const uint64_t limit = maxImageFileBytes();
    // What the wrapper declares it holds: a GEZ header states it, a gzip
    // trailer ends with it (modulo 2^32; the stream is held to it).
    uint64_t declared = 0;
    if (wrapper == ImageWrapper::GEZ) {
        uint32_t stated = 0;
        if (!ZipUtils::declaredGEZSize(data, size, &stated)) return 0;
        declared = stated;
    } else if (wrapper == ImageWrapper::GZip) {
        if (length < 18) {  // a gzip header and trailer
            LoadBudget::refuse("Image: %s: a gzip stream too short to hold an image", what);
            return 0;
        }
        const unsigned char* trailer = data + length - 4;
        declared = uint64_t(trailer[0]) | uint64_t(trailer[1]) << 8 | uint64_t(trailer[2]) << 16 |
                   uint64_t(trailer[3]) << 24;
    }
    if (wrapper != ImageWrapper::Zlib) {
        if (declared == 0 || declared > limit) {
            LoadBudget::refuse("Image: %s declares %llu bytes inside its wrapper; an image file takes from 1 to %llu", what,
                ull(declared), ull(limit));
            return 0;
        }
        // The budget logs a refusal.
        if (!LoadBudget::charge(LoadBudget::Kind::DecodeSample, static_cast<size_t>(declared))) return 0;
    }
    unsigned char* inflated = nullptr;
    ssize_t produced = 0;
    if (wrapper == ImageWrapper::GEZ) {
        produced = ZipUtils::inflateGEZBuffer(data, size, &inflated);
    } else if (wrapper == ImageWrapper::GZip) {
        // One buffer of the declared size and a byte more, which a stream
        // that keeps its word ends within; one that goes on is refused there.
        produced = ZipUtils::inflateMemoryWithHint(data, size, &inflated, static_cast<ssize_t>(declared + 1),
                                                   static_cast<size_t>(declared + 1));
    } else {
        produced = ZipUtils::inflateMemoryWithHint(
            data, size, &inflated, ZipUtils::kDefaultInflateHint, static_cast<size_t>(limit),
            [](size_t bytes) { return LoadBudget::charge(LoadBudget::Kind::DecodeSample, bytes); });
    }
    if (!inflated || produced <= 0) {
        free(inflated);
        return 0;
    }
    *out = inflated;
    return static_cast<size_t>(produced);
}

unsigned char* allocateImagePixels(uint64_t width, uint64_t height, uint64_t bytesPerPixel, size_t* size) {
    if (!imageSizeFits(width, height, bytesPerPixel)) {
        return nullptr;
    }
    const uint64_t bytes = width * height * bytesPerPixel;  // within the limit: checked above
    unsigned char* pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(bytes)));
    if (!pixels) {
        log("Image: out of memory for %llu bytes of pixels", ull(bytes));
        return nullptr;
    }
    *size = static_cast<size_t>(bytes);
    return pixels;
}

}  // namespace ge
