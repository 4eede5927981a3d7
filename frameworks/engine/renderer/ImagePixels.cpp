#include "renderer/ImagePixels.h"

#include <cstdint>
#include <cstdlib>

#include "core/Configuration.h"
#include "core/EngineSettings.h"
#include "core/LoadBudget.h"
#include "core/Log.h"

namespace ge {
namespace {

unsigned long long ull(uint64_t value) { return static_cast<unsigned long long>(value); }

thread_local ImageDecode* t_decode = nullptr;

}  // namespace

ImageDecode::ImageDecode() : _outer(t_decode) { t_decode = this; }

ImageDecode::~ImageDecode() { t_decode = _outer; }

uint64_t maxImageSide() {
    const int gpuMax = Configuration::getInstance()->getMaxTextureSize();
    return gpuMax > 0 ? static_cast<uint64_t>(gpuMax) : kFallbackMaxImageSide;
}

bool imageSidesFit(uint64_t width, uint64_t height) {
    if (width == 0 || height == 0) {
        log("Image: invalid image size %llu x %llu", ull(width), ull(height));
        return false;
    }
    const uint64_t maxSide = maxImageSide();
    if (width > maxSide || height > maxSide) {
        log("Image: image of %llu x %llu pixels is larger than the maximum texture size %llu", ull(width),
            ull(height), ull(maxSide));
        return false;
    }
    return true;
}

bool imageBytesFit(uint64_t width, uint64_t height, uint64_t bytes) {
    const uint64_t limit = maxImageBytes();
    if (bytes > limit || bytes > INT32_MAX) {
        log("Image: image of %llu x %llu pixels needs %llu bytes, more than the limit of %llu", ull(width),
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

bool imageSizeFits(uint64_t width, uint64_t height, uint64_t bytesPerPixel) {
    if (!imageSidesFit(width, height)) return false;
    if (bytesPerPixel == 0 || bytesPerPixel > 16) {
        log("Image: invalid pixel size of %llu bytes", ull(bytesPerPixel));
        return false;
    }
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(width, height, &bytes) || __builtin_mul_overflow(bytes, bytesPerPixel, &bytes)) {
        bytes = UINT64_MAX;
    }
    return imageBytesFit(width, height, bytes);
}

unsigned char* allocateImagePixels(uint64_t width, uint64_t height, uint64_t bytesPerPixel, size_t* size) {
    if (!imageSizeFits(width, height, bytesPerPixel)) {
        return nullptr;
    }
    const uint64_t bytes = width * height * bytesPerPixel;  // checked above
    unsigned char* pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(bytes)));
    if (!pixels) {
        log("Image: out of memory for %llu bytes of pixels", ull(bytes));
        return nullptr;
    }
    *size = static_cast<size_t>(bytes);
    return pixels;
}

}  // namespace ge
