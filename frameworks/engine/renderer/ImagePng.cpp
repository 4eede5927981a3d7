// PNG decoding with libpng, reading straight from memory.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "core/LoadBudget.h"
#include "core/Log.h"
#include "renderer/Image.h"
#include "renderer/ImagePixels.h"

namespace ge {
namespace {

// Decodes a PNG held in memory into a malloc'd pixel buffer that the image then takes over.
// initWithPngData checks the signature and creates the libpng structs, runPngDecode makes the
// calls that may jump, and the callbacks feed it bytes and turn libpng's errors into that jump.
// They share one PngDecode, whose destructor frees whatever a failed decode leaves behind. The
// image's own fields are written only once the whole decode has succeeded.
void pngReadCallback(png_structp png, png_bytep out, png_size_t length);

// Everything the decode fills in lives here, outside the frame that calls
// setjmp, so it is still valid after libpng jumps back on an error.
struct PngDecode {
    const unsigned char* input = nullptr;
    size_t inputSize = 0;
    size_t inputOffset = 0;

    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;

    unsigned char* pixels = nullptr;
    size_t pixelsSize = 0;
    int width = 0;
    int height = 0;
    // Matches no PNG colour type until a decode has finished.
    int colorType = -1;

    ~PngDecode() {
        free(rows);
        free(pixels);
        if (png) {
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        }
    }
};

void pngReadCallback(png_structp png, png_bytep out, png_size_t length) {
    PngDecode* d = static_cast<PngDecode*>(png_get_io_ptr(png));
    // The offset never passes the size, so the subtraction cannot wrap: at offset 90 of 100, a
    // request for 10 bytes passes and one for 11 fails. png_error does not return, so the copy
    // below is not reached.
    if (length > d->inputSize - d->inputOffset) {
        png_error(png, "pngReaderCallback failed");
    }
    memcpy(out, d->input + d->inputOffset, length);
    d->inputOffset += length;
}

void pngErrorCallback(png_structp png, png_const_charp message) {
    LoadBudget::refuse("libpng error: %s", message);
    // libpng requires an error handler not to return; the jump lands in runPngDecode.
    png_longjmp(png, 1);
}

void pngWarningCallback(png_structp, png_const_charp) {}

// The libpng calls. An error jumps back to the setjmp here; this frame holds
// no object with a destructor, so the jump skips nothing.
bool runPngDecode(PngDecode& d) {
    if (setjmp(png_jmpbuf(d.png))) {
        return false;
    }
    png_set_read_fn(d.png, &d, pngReadCallback);
    png_read_info(d.png, d.info);

    const png_uint_32 width = png_get_image_width(d.png, d.info);
    const png_uint_32 height = png_get_image_height(d.png, d.info);
    int bitDepth = png_get_bit_depth(d.png, d.info);
    int colorType = png_get_color_type(d.png, d.info);
    // Before libpng sizes its row buffers for the width.
    if (!imageSidesFit(width, height)) {
        return false;
    }

    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(d.png);
    }
    // Raising bitDepth here keeps the packing branch below from also being chosen for 1, 2 and 4
    // bit grey.
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        bitDepth = 8;
        png_set_expand_gray_1_2_4_to_8(d.png);
    }
    // Transparency stored beside the pixels becomes a real alpha channel, so an RGB file can come
    // out with four channels.
    if (png_get_valid(d.png, d.info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(d.png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(d.png);
    } else if (bitDepth < 8) {
        png_set_packing(d.png);
    }
    // Has to come before png_read_update_info, so that png_read_image runs all the passes of an
    // interlaced file.
    png_set_interlace_handling(d.png);
    // From here on the info struct describes the transformed rows, not the file's; the channels,
    // row bytes and colour type used for the result are read after it.
    png_read_update_info(d.png, d.info);

    // After the transforms every channel is one byte.
    const png_byte channels = png_get_channels(d.png, d.info);
    const size_t rowBytes = png_get_rowbytes(d.png, d.info);
    // The rows are laid out without padding, so 100 RGBA pixels must take exactly 400 bytes; any
    // other figure would not match the buffer allocated below.
    if (channels == 0 || rowBytes != static_cast<size_t>(width) * channels) {
        LoadBudget::refuse("Image: PNG rows of %zu bytes do not hold %u pixels of %u channels", rowBytes,
            static_cast<unsigned>(width), static_cast<unsigned>(channels));
        return false;
    }
    d.pixels = allocateImagePixels(width, height, channels, &d.pixelsSize);
    if (!d.pixels) {
        return false;
    }
    d.rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
    if (!d.rows) {
        return false;
    }
    for (png_uint_32 i = 0; i < height; ++i) {
        d.rows[i] = d.pixels + i * rowBytes;
    }
    png_read_image(d.png, d.rows);
    png_read_end(d.png, nullptr);

    d.width = static_cast<int>(width);
    d.height = static_cast<int>(height);
    // Asked again because the local colorType is still the file's: a palette image is RGB or RGBA
    // by now.
    d.colorType = png_get_color_type(d.png, d.info);
    return true;
}

}  // namespace

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen) {
    constexpr size_t kSignatureLength = 8;
    // The length is compared as a signed value, so a negative one is turned away before it is cast
    // to size_t.
    if (!data || dataLen < static_cast<ssize_t>(kSignatureLength) ||
        png_sig_cmp(data, 0, kSignatureLength) != 0) {
        return false;
    }
    PngDecode d;
    d.input = data;
    d.inputSize = static_cast<size_t>(dataLen);
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorCallback, pngWarningCallback);
    if (!d.png) {
        return false;
    }
    d.info = png_create_info_struct(d.png);
    if (!d.info || !runPngDecode(d)) {
        return false;
    }

    switch (d.colorType) {
        case PNG_COLOR_TYPE_GRAY:
            _renderFormat = PixelFormat::I8;
            break;
        case PNG_COLOR_TYPE_RGB:
            _renderFormat = PixelFormat::RGB888;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            _renderFormat = PixelFormat::AI88;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            _renderFormat = PixelFormat::RGBA8888;
            break;
        default:
            break;
    }
    _width = d.width;
    _height = d.height;
    free(_data);
    _data = d.pixels;
    _dataLen = static_cast<ssize_t>(d.pixelsSize);
    // The image owns the buffer now; without this the destructor of d would free it as well.
    d.pixels = nullptr;

    // Only RGBA is premultiplied. Grey with alpha keeps its straight values and is marked so.
    if (d.colorType == PNG_COLOR_TYPE_RGB_ALPHA) {
        premultiplyAlpha();
    } else {
        _hasPremultipliedAlpha = false;
    }
    return true;
}

}  // namespace ge
