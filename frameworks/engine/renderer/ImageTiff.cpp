// TIFF decoding with libtiff over a memory source.
#include <tiffio.h>

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/LoadBudget.h"
#include "core/Log.h"
#include "renderer/Image.h"
#include "renderer/ImagePixels.h"

namespace ge {
namespace {

// Decodes a TIFF held in memory into RGBA8888 pixels. libtiff reads through tiffRead, tiffSeek and
// tiffSize, which work on a TiffSource on the stack of initWithTiffData that has to last until
// TIFFClose; the remaining file callbacks do nothing. The pixel buffer is sized from the width and
// height tags before libtiff draws into it, and the image takes it over only when the whole raster
// was read.
struct TiffSource {
    const unsigned char* data;
    toff_t size;
    toff_t offset;
};

tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t size) {
    TiffSource* source = static_cast<TiffSource*>(handle);
    // All or nothing: with 10 bytes left, a request for 12 returns 0 and moves nothing. The sign
    // is tested before the cast, which would turn a negative size into a huge one.
    if (size < 0 || static_cast<toff_t>(size) > source->size - source->offset) {
        return 0;
    }
    memcpy(buffer, source->data + source->offset, static_cast<size_t>(size));
    source->offset += static_cast<toff_t>(size);
    return size;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    TiffSource* source = static_cast<TiffSource*>(handle);
    // toff_t is unsigned; relative seeks may carry a negative offset.
    const int64_t delta = static_cast<int64_t>(offset);
    int64_t position = 0;
    switch (whence) {
        case SEEK_SET:
            position = delta;
            break;
        case SEEK_CUR:
            position = static_cast<int64_t>(source->offset) + delta;
            break;
        case SEEK_END:
            position = static_cast<int64_t>(source->size) + delta;
            break;
        default:
            return static_cast<toff_t>(-1);
    }
    // Only positions inside the data are accepted: of 100 bytes, 99 is valid and 100 is not. A
    // refused seek leaves the offset alone, which keeps the subtraction in tiffRead from wrapping.
    if (position < 0 || static_cast<toff_t>(position) >= source->size) {
        return static_cast<toff_t>(-1);
    }
    source->offset = static_cast<toff_t>(position);
    return source->offset;
}

toff_t tiffSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->size; }

tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return 0; }
// Nothing to release, as the bytes belong to the caller of initWithTiffData.
int tiffClose(thandle_t) { return 0; }
// Returning 0 says that the source cannot be mapped, so libtiff falls back to tiffRead.
int tiffMap(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap(thandle_t, void*, toff_t) {}

// The non-zero result tells libtiff that the message is dealt with, so its global handler is not
// called too. Text beyond 511 characters is cut.
int tiffError(TIFF*, void*, const char* module, const char* format, va_list args) {
    char message[512];
    vsnprintf(message, sizeof(message), format, args);
    LoadBudget::refuse("tiff error: %s: %s", module ? module : "", message);
    return 1;
}

int tiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) {
        return false;
    }
    TiffSource source{data, static_cast<toff_t>(dataLen), 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        return false;
    }
    // Handlers set through the options belong to this one handle and leave libtiff's global ones
    // untouched.
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, nullptr);
    TIFF* tif = TIFFClientOpenExt("file.tif", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                  tiffSize, tiffMap, tiffUnmap, options);
    // libtiff copies what it needs from the options while opening, so they can go whether or not
    // the open succeeded.
    TIFFOpenOptionsFree(options);
    if (!tif) {
        return false;
    }

    uint32_t width = 0;
    uint32_t height = 0;
    bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) == 1 &&
              TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) == 1;
    size_t size = 0;
    // Asks for the size before any pixels are decoded, and gives null if it is refused; the raster
    // call is then skipped.
    unsigned char* pixels = ok ? allocateImagePixels(width, height, 4, &size) : nullptr;
    // The raster is one 32-bit word per pixel holding R, G, B, A from the
    // lowest byte up, which on a little-endian machine is exactly RGBA8888.
    ok = pixels && TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<uint32_t*>(pixels),
                                             ORIENTATION_TOPLEFT, 1) == 1;
    // Closed before the result is looked at, so success and failure both release the handle.
    TIFFClose(tif);
    if (!ok) {
        free(pixels);
        return false;
    }
    // Here the word's lowest byte is stored last, so the bytes lie as A, B, G, R. Each word is
    // copied out before its own four bytes are overwritten in place.
    if constexpr (std::endian::native == std::endian::big) {
        uint32_t* words = reinterpret_cast<uint32_t*>(pixels);
        for (size_t i = 0; i < size / 4; ++i) {
            const uint32_t w = words[i];
            pixels[i * 4 + 0] = static_cast<unsigned char>(TIFFGetR(w));
            pixels[i * 4 + 1] = static_cast<unsigned char>(TIFFGetG(w));
            pixels[i * 4 + 2] = static_cast<unsigned char>(TIFFGetB(w));
            pixels[i * 4 + 3] = static_cast<unsigned char>(TIFFGetA(w));
        }
    }
    _renderFormat = PixelFormat::RGBA8888;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    free(_data);
    _data = pixels;
    _dataLen = static_cast<ssize_t>(size);
    // libtiff's RGBA reader multiplies straight alpha into the colours itself, so the pixels must
    // not be premultiplied again.
    _hasPremultipliedAlpha = true;
    return true;
}

}  // namespace ge
