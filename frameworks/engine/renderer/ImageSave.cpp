// Saving RGBA8888 and RGB888 images as PNG or JPEG files.
#include <png.h>

#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/AtomicFile.h"
#include "core/Log.h"
#include "renderer/Image.h"

namespace ge {
namespace {

// Writes an image's pixels to a file, as PNG when the name ends in .png in upper or lower case and
// as JPEG otherwise. saveToFile first makes a converted copy if the target needs alpha dropped or
// made straight, then describes the pixels as PixelRows and passes them to writePng or writeJpeg
// with the stream of an AtomicFileWriter. Both libraries report errors by a long jump, so their
// state sits in a struct one frame above the setjmp, where a destructor cleans it up. The file is
// committed only after a complete write.
bool endsWithPng(const std::string& filename) {
    std::string lower = filename;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".png") == 0;
}

// Rows of 8-bit RGB or RGBA pixels, top row first.
struct PixelRows {
    // Borrowed, either from the image or from the converted copy, and must outlive the write.
    const unsigned char* pixels;
    int width;
    int height;
    int components;
};

void pngErrorCallback(png_structp png, png_const_charp message) {
    log("libpng error: %s", message);
    // libpng requires this handler not to return; the jump lands in runPngWrite.
    png_longjmp(png, 1);
}

void pngWarningCallback(png_structp, png_const_charp) {}

struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWrite() {
        if (png) {
            png_destroy_write_struct(&png, info ? &info : nullptr);
        }
    }
};

// An error jumps back to the setjmp here; this frame holds no object with a
// destructor, so the jump skips nothing.
bool runPngWrite(PngWrite& w, FILE* file, const PixelRows& image) {
    if (setjmp(png_jmpbuf(w.png))) {
        return false;
    }
    png_init_io(w.png, file);
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 image.components == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    // Rows are tightly packed, so the stride follows from the width: 100 RGB pixels put row 2 at
    // byte 600.
    const size_t rowBytes = static_cast<size_t>(image.width) * image.components;
    for (int y = 0; y < image.height; ++y) {
        png_write_row(w.png, image.pixels + rowBytes * y);
    }
    png_write_end(w.png, w.info);
    return true;
}

bool writePng(FILE* file, const PixelRows& image) {
    PngWrite w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorCallback, pngWarningCallback);
    if (!w.png) {
        return false;
    }
    w.info = png_create_info_struct(w.png);
    return w.info && runPngWrite(w, file, image);
}

struct JpegErrorManager {
    // Must stay the first member: jpegErrorExit casts the library's pointer to it back to the
    // whole JpegErrorManager.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. It must not return either, so it
// jumps to the setjmp in runJpegWrite.
void jpegErrorExit(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    log("jpeg error: %s", message);
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

struct JpegWrite {
    JpegErrorManager err;
    jpeg_compress_struct cinfo;
    // Tells the destructor whether cinfo was set up. An error inside jpeg_create_compress jumps
    // away with this still false, and the uninitialised struct is left alone.
    bool created = false;
    ~JpegWrite() {
        if (created) {
            jpeg_destroy_compress(&cinfo);
        }
    }
};

bool runJpegWrite(JpegWrite& w, FILE* file, const PixelRows& image) {
    // Armed before the first library call, since creating the compressor can itself raise an
    // error.
    if (setjmp(w.err.jump)) {
        return false;
    }
    jpeg_create_compress(&w.cinfo);
    w.created = true;
    jpeg_stdio_dest(&w.cinfo, file);
    w.cinfo.image_width = static_cast<JDIMENSION>(image.width);
    w.cinfo.image_height = static_cast<JDIMENSION>(image.height);
    // Fixed at 3 because saveToFile has already stripped any alpha for a JPEG. The input fields
    // must be set before jpeg_set_defaults, which picks its settings from the colour space.
    w.cinfo.input_components = 3;
    w.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&w.cinfo);
    jpeg_set_quality(&w.cinfo, 100, TRUE);
    jpeg_start_compress(&w.cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(image.width) * 3;
    // The library advances next_scanline as it accepts rows, so the loop needs no counter of its
    // own.
    while (w.cinfo.next_scanline < w.cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(image.pixels + rowBytes * w.cinfo.next_scanline);
        jpeg_write_scanlines(&w.cinfo, &row, 1);
    }
    jpeg_finish_compress(&w.cinfo);
    return true;
}

bool writeJpeg(FILE* file, const PixelRows& image) {
    JpegWrite w;
    // Fills in the whole manager, so error_exit can only be overridden afterwards; cinfo.err in
    // turn must be set before the compressor is created.
    jpeg_std_error(&w.err.pub);
    w.err.pub.error_exit = jpegErrorExit;
    w.cinfo.err = &w.err.pub;
    return runJpegWrite(w, file, image);
}

// RGB copy of RGBA pixels (alpha dropped).
unsigned char* stripAlpha(const unsigned char* rgba, size_t pixels) {
    unsigned char* rgb = static_cast<unsigned char*>(malloc(pixels * 3));
    if (!rgb) {
        return nullptr;
    }
    for (size_t i = 0; i < pixels; ++i) {
        memcpy(rgb + i * 3, rgba + i * 4, 3);
    }
    return rgb;
}

// Straight-alpha copy of premultiplied RGBA pixels: PNG stores straight alpha.
unsigned char* unpremultiply(const unsigned char* rgba, size_t pixels) {
    unsigned char* out = static_cast<unsigned char*>(malloc(pixels * 4));
    if (!out) {
        return nullptr;
    }
    for (size_t i = 0; i < pixels * 4; i += 4) {
        const unsigned int a = rgba[i + 3];
        for (int c = 0; c < 3; ++c) {
            // Adding a / 2 rounds to nearest: a stored 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. A colour above its alpha is capped, as 200 at alpha 100 would give 510. Alpha 0
            // has no colour to recover and becomes black, which also avoids dividing by zero.
            out[i + c] = a == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (rgba[i + c] * 255u + a / 2) / a));
        }
        out[i + 3] = static_cast<unsigned char>(a);
    }
    return out;
}

}  // namespace

bool Image::saveToFile(const std::string& filename, bool isToRGB) {
    if (!_data || _width <= 0 || _height <= 0 ||
        (_renderFormat != PixelFormat::RGBA8888 && _renderFormat != PixelFormat::RGB888)) {
        log("Image: only RGBA8888 and RGB888 images can be saved (%s)", filename.c_str());
        return false;
    }
    const size_t pixels = static_cast<size_t>(_width) * static_cast<size_t>(_height);
    const size_t stored = pixels * (hasAlpha() ? 4 : 3);
    // The sign is tested first, since a negative length cast to size_t would look huge and pass.
    if (_dataLen < 0 || static_cast<size_t>(_dataLen) < stored) {
        log("Image: image data is shorter than its size (%s)", filename.c_str());
        return false;
    }
    const bool png = endsWithPng(filename);
    const bool keepAlpha = png && !isToRGB && hasAlpha();

    // At most one of the two conversions applies. Stripping copies the colour bytes as they are,
    // so premultiplied pixels come out as if drawn over black. Straight RGBA kept for a PNG, and
    // RGB, need no copy.
    const bool stripsAlpha = hasAlpha() && !keepAlpha;
    const bool unpremultiplies = keepAlpha && _hasPremultipliedAlpha;
    unsigned char* converted = stripsAlpha       ? stripAlpha(_data, pixels)
                               : unpremultiplies ? unpremultiply(_data, pixels)
                                                 : nullptr;
    // A null copy is an error only when a conversion was wanted; otherwise it means that _data is
    // written directly.
    if ((stripsAlpha || unpremultiplies) && !converted) {
        log("Image: out of memory saving %s", filename.c_str());
        return false;
    }
    const PixelRows rows{converted ? converted : _data, _width, _height, keepAlpha ? 4 : 3};

    // Whole or not at all: a failed, killed or full-disk save leaves the old
    // image and no temporary file. An image is an ordinary file (umask applies).
    AtomicFileWriter file(filename, 0666);
    bool ok = false;
    // Without a stream ok stays false, and the failure is logged by the last branch below.
    if (FILE* stream = file.stream()) ok = png ? writePng(stream, rows) : writeJpeg(stream, rows);
    if (ok && !file.commit()) {
        log("Image: cannot write %s: %s", filename.c_str(), strerror(errno));
        ok = false;
    } else if (!ok) {
        log("Image: cannot write %s", filename.c_str());
    }
    // Frees only the copy, never _data; null when nothing was converted.
    free(converted);
    return ok;
}

}  // namespace ge
