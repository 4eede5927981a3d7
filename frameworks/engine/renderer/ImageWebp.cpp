// WebP decoding with libwebp, straight into the image's own buffer.
#include <webp/decode.h>

#include <cstdlib>

#include "renderer/Image.h"
#include "renderer/ImagePixels.h"

namespace ge {

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) {
        return false;
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        return false;
    }
    if (WebPGetFeatures(data, static_cast<size_t>(dataLen), &config.input) != VP8_STATUS_OK) {
        return false;
    }
    const int width = config.input.width;
    const int height = config.input.height;
    if (width <= 0 || height <= 0) {
        return false;
    }
    size_t size = 0;
    unsigned char* pixels = allocateImagePixels(static_cast<uint64_t>(width), static_cast<uint64_t>(height), 4, &size);
    if (!pixels) {
        return false;
    }
    config.output.colorspace = MODE_RGBA;  // straight, not premultiplied
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = size;
    const bool decoded = WebPDecode(data, static_cast<size_t>(dataLen), &config) == VP8_STATUS_OK;
    WebPFreeDecBuffer(&config.output);  // releases nothing external; keeps the API balanced
    if (!decoded) {
        free(pixels);
        return false;
    }
    _renderFormat = PixelFormat::RGBA8888;
    _width = width;
    _height = height;
    free(_data);
    _data = pixels;
    _dataLen = static_cast<ssize_t>(size);
    // The pixels are straight RGBA: say so, so textures blend them correctly.
    _hasPremultipliedAlpha = false;
    return true;
}

}  // namespace ge
