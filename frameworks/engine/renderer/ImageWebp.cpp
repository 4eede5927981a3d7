// WebP decoding with libwebp, straight into the image's own buffer; an
// animation gives its first frame (libwebp's animation decoder), as an
// animated PNG gives its first.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdlib>
#include <cstring>

#include "core/LoadBudget.h"
#include "core/Log.h"
#include "renderer/Image.h"
#include "renderer/ImagePixels.h"

namespace ge {
namespace {

// libwebp reports a failure by its status alone; this is its line, as
// libpng's and libjpeg's error handlers write theirs (the image's own line
// after it names the file).
bool refusedWebp(VP8StatusCode status) {
    const char* why = "an unknown status";
    switch (status) {
        case VP8_STATUS_OK: return false;
        case VP8_STATUS_OUT_OF_MEMORY: why = "out of memory"; break;
        case VP8_STATUS_INVALID_PARAM: why = "invalid parameter"; break;
        case VP8_STATUS_BITSTREAM_ERROR: why = "the bitstream is damaged"; break;
        case VP8_STATUS_UNSUPPORTED_FEATURE: why = "a feature the decoder does not support"; break;
        case VP8_STATUS_SUSPENDED: why = "the decode was suspended"; break;
        case VP8_STATUS_USER_ABORT: why = "the decode was aborted"; break;
        case VP8_STATUS_NOT_ENOUGH_DATA: why = "the data ends early (truncated)"; break;
    }
    LoadBudget::refuse("libwebp error: %s", why);
    return true;
}

// The first frame of an animation, composed on its canvas as the animation
// shows it, into `pixels` (width x height straight RGBA). False (refused
// with a line) when the animation cannot be decoded.
bool decodeFirstFrame(const unsigned char* data, size_t length, unsigned char* pixels, int width, int height) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return false;
    options.color_mode = MODE_RGBA;  // straight, not premultiplied
    options.use_threads = 0;
    const WebPData input{data, length};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&input, &options);
    if (!decoder) {
        LoadBudget::refuse("libwebp error: the animation is damaged");
        return false;
    }
    WebPAnimInfo info;
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    bool decoded = WebPAnimDecoderGetInfo(decoder, &info) && static_cast<int>(info.canvas_width) == width &&
                   static_cast<int>(info.canvas_height) == height && WebPAnimDecoderHasMoreFrames(decoder) &&
                   WebPAnimDecoderGetNext(decoder, &canvas, &timestamp) && canvas;
    if (decoded) {
        memcpy(pixels, canvas, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    } else {
        LoadBudget::refuse("libwebp error: the animation's first frame is damaged");
    }
    WebPAnimDecoderDelete(decoder);
    return decoded;
}

}  // namespace

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) {
        return false;
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        return false;
    }
    if (refusedWebp(WebPGetFeatures(data, static_cast<size_t>(dataLen), &config.input))) {
        return false;
    }
    const int width = config.input.width;
    const int height = config.input.height;
    if (width <= 0 || height <= 0) {
        LoadBudget::refuse("libwebp error: an image of %d x %d pixels", width, height);
        return false;
    }
    size_t size = 0;
    unsigned char* pixels = allocateImagePixels(static_cast<uint64_t>(width), static_cast<uint64_t>(height), 4, &size);
    if (!pixels) {
        return false;
    }
    bool decoded = false;
    if (config.input.has_animation) {
        // The decoder keeps a canvas and the frame before it: twice the
        // picture again, weighed like it before anything is decoded.
        decoded = imageSizeFits(static_cast<uint64_t>(width), static_cast<uint64_t>(height), 8) &&
                  decodeFirstFrame(data, static_cast<size_t>(dataLen), pixels, width, height);
    } else {
        config.output.colorspace = MODE_RGBA;  // straight, not premultiplied
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = pixels;
        config.output.u.RGBA.stride = width * 4;
        config.output.u.RGBA.size = size;
        decoded = !refusedWebp(WebPDecode(data, static_cast<size_t>(dataLen), &config));
        WebPFreeDecBuffer(&config.output);  // releases nothing external; keeps the API balanced
    }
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
