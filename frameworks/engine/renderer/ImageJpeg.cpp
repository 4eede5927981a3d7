// JPEG decoding with libjpeg, optionally merged with a greyscale JPEG mask
// that supplies the alpha channel.
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/LoadBudget.h"
#include "core/Log.h"
#include "renderer/Image.h"
#include "renderer/ImagePixels.h"

namespace ge {
namespace {

struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    LoadBudget::refuse("jpeg error: %s", message);
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// Data that ends early is padded by libjpeg with a warning; that is a
// truncated file, not an image, so it fails like any other error. Other
// warnings (stray bytes and the like) are ignored.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        jpegErrorExit(cinfo);
    }
}

// A progressive JPEG walks every block of the image once per scan, and scans
// cost a few bytes each: real pictures have about ten, so more than this is
// refused as soon as the scan past it starts.
constexpr int kMaxJpegScans = 100;

void jpegProgress(j_common_ptr common) {
    if (!common->is_decompressor) return;
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->input_scan_number > kMaxJpegScans) {
        LoadBudget::refuse("jpeg error: more than %d scans in a progressive JPEG", kMaxJpegScans);
        longjmp(reinterpret_cast<JpegErrorManager*>(common->err)->jump, 1);
    }
}

// The samples decoding a JPEG visits, counted from its markers before
// anything is decoded: each scan walks every block of the components it
// names (64 coefficients a block), whatever data it holds, so a file of a
// hundred empty scans costs a hundred passes over the picture; then the
// output is written once. Entropy-coded data holds no marker but the
// restart markers (0xFF is followed by 0x00 there).
uint64_t jpegDecodeSamples(const jpeg_decompress_struct& cinfo, const unsigned char* data, size_t len) {
    auto add = [](uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; };
    auto blocksOf = [&cinfo](int componentId) -> uint64_t {
        for (int i = 0; i < cinfo.num_components; ++i) {
            const jpeg_component_info& component = cinfo.comp_info[i];
            if (component.component_id == componentId) {
                return static_cast<uint64_t>(component.width_in_blocks) * component.height_in_blocks;
            }
        }
        return 0;
    };
    uint64_t samples = static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height *
                       static_cast<uint64_t>(cinfo.num_components);
    size_t at = 2;  // past SOI
    while (at + 1 < len) {
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        const unsigned char marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || at + 3 >= len) break;  // EOI
        const size_t length = (static_cast<size_t>(data[at + 2]) << 8) | data[at + 3];
        if (marker == 0xDA && length >= 3 && at + 4 < len) {
            const size_t count = data[at + 4];
            for (size_t i = 0; i < count && at + 5 + 2 * i < len; ++i) {
                samples = add(samples, blocksOf(data[at + 5 + 2 * i]) * DCTSIZE2);
            }
        }
        at += 2 + length;
    }
    return samples;
}

// The EXIF orientation of a JPEG (1 to 8; 1, as stored, when it has none or
// says nothing sound): APP1 "Exif\0\0", a TIFF header and its first IFD.
int exifOrientation(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1 || marker->data_length < 14 ||
            memcmp(marker->data, "Exif\0\0", 6) != 0) {
            continue;
        }
        const unsigned char* tiff = marker->data + 6;
        const size_t length = marker->data_length - 6;
        const bool big = tiff[0] == 'M' && tiff[1] == 'M';
        if (!big && !(tiff[0] == 'I' && tiff[1] == 'I')) return 1;
        auto u16 = [&](size_t at) -> unsigned {
            return big ? (unsigned(tiff[at]) << 8) | tiff[at + 1] : (unsigned(tiff[at + 1]) << 8) | tiff[at];
        };
        auto u32 = [&](size_t at) -> size_t { return big ? (size_t(u16(at)) << 16) | u16(at + 2) : (size_t(u16(at + 2)) << 16) | u16(at); };
        const size_t ifd = u32(4);
        if (ifd > length || length - ifd < 2) return 1;
        const size_t entries = u16(ifd);
        for (size_t i = 0; i < entries; ++i) {
            const size_t entry = ifd + 2 + i * 12;
            if (entry > length || length - entry < 12) return 1;
            if (u16(entry) != 0x0112) continue;
            const unsigned value = u16(entry + 2) == 3 ? u16(entry + 8) : 0;  // a SHORT
            return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
        return 1;
    }
    return 1;
}

// `pixels` (width x height, `bytes` a pixel) turned as EXIF `orientation`
// says the picture is shown; the sides swap for orientations 5 to 8. Null
// (logged) when there is no memory for the turned copy.
unsigned char* orientedPixels(const unsigned char* pixels, size_t width, size_t height, size_t bytes, int orientation,
                              size_t size) {
    auto* out = static_cast<unsigned char*>(malloc(size));
    if (!out) {
        LoadBudget::refuse("jpeg error: no memory to turn the picture by its EXIF orientation");
        return nullptr;
    }
    const bool swaps = orientation >= 5;
    const size_t outWidth = swaps ? height : width;
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            size_t tx = x;
            size_t ty = y;
            switch (orientation) {
                case 2: tx = width - 1 - x; break;
                case 3: tx = width - 1 - x; ty = height - 1 - y; break;
                case 4: ty = height - 1 - y; break;
                case 5: tx = y; ty = x; break;
                case 6: tx = height - 1 - y; ty = x; break;
                case 7: tx = height - 1 - y; ty = width - 1 - x; break;
                case 8: tx = y; ty = width - 1 - x; break;
                default: break;
            }
            memcpy(out + (ty * outWidth + tx) * bytes, pixels + (y * width + x) * bytes, bytes);
        }
    }
    return out;
}

// One colour from a CMYK sample pair: (255 - ink) x (255 - black) / 255.
// Adobe's tools (their APP14 marker) store the inks inverted.
inline unsigned char cmykChannel(unsigned ink, unsigned black, bool inverted) {
    const unsigned paper = inverted ? ink : 255u - ink;
    const unsigned light = inverted ? black : 255u - black;
    return static_cast<unsigned char>((paper * light + 127u) / 255u);
}

struct JpegDecompressor {
    jpeg_decompress_struct cinfo;
    jpeg_progress_mgr progress{};
    bool created = false;

    void create(JpegErrorManager& err, const unsigned char* data, ssize_t len) {
        cinfo.err = &err.pub;
        jpeg_create_decompress(&cinfo);
        created = true;
        progress.progress_monitor = jpegProgress;
        cinfo.progress = &progress;
        // libjpeg's own buffers (a progressive image keeps all its
        // coefficients) stay within the limit of decoded pixels.
        cinfo.mem->max_memory_to_use = static_cast<long>(maxImageBytes());
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(len));
    }
    ~JpegDecompressor() {
        if (created) {
            jpeg_destroy_decompress(&cinfo);
        }
    }
};

// Everything the decode fills in lives here, outside the frame that calls
// setjmp, so it is still valid after libjpeg jumps back on an error.
struct JpegDecode {
    JpegErrorManager err;
    JpegDecompressor colour;
    JpegDecompressor mask;
    unsigned char* colourRow = nullptr;
    unsigned char* maskRow = nullptr;

    unsigned char* pixels = nullptr;
    size_t pixelsSize = 0;
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::NONE;

    JpegDecode() {
        jpeg_std_error(&err.pub);
        err.pub.error_exit = jpegErrorExit;
        err.pub.emit_message = jpegEmitMessage;
    }
    ~JpegDecode() {
        free(colourRow);
        free(maskRow);
        free(pixels);
    }
};

// The libjpeg calls for a plain JPEG. An error jumps back to the setjmp here;
// this frame holds no object with a destructor, so the jump skips nothing.
bool runJpegDecode(JpegDecode& d, const unsigned char* data, ssize_t len) {
    if (setjmp(d.err.jump)) {
        return false;
    }
    d.colour.create(d.err, data, len);
    jpeg_decompress_struct& cinfo = d.colour.cinfo;
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);  // EXIF, for the orientation
    jpeg_read_header(&cinfo, TRUE);
    // libjpeg makes no RGB of CMYK (or YCCK, which it makes CMYK of): the
    // inks are turned into RGB here, row by row.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
        d.format = PixelFormat::I8;
    } else if (cmyk) {
        cinfo.out_color_space = JCS_CMYK;
        d.format = PixelFormat::RGB888;
    } else {
        cinfo.out_color_space = JCS_RGB;
        d.format = PixelFormat::RGB888;
    }
    // Refuse absurd sizes before libjpeg allocates its own buffers for them,
    // and a decode that costs more than the load has left before it starts.
    if (!imageSizeFits(cinfo.image_width, cinfo.image_height, d.format == PixelFormat::I8 ? 1 : 3) ||
        !imageDecodeWorkFits(jpegDecodeSamples(cinfo, data, static_cast<size_t>(len)))) {
        return false;
    }
    jpeg_start_decompress(&cinfo);

    const size_t pixelBytes = cmyk ? 3 : static_cast<size_t>(cinfo.output_components);
    d.pixels = allocateImagePixels(cinfo.output_width, cinfo.output_height, pixelBytes, &d.pixelsSize);
    if (!d.pixels) {
        return false;
    }
    const size_t width = cinfo.output_width;
    const size_t rowBytes = width * pixelBytes;
    if (cmyk) {
        if (cinfo.output_components != 4) return false;
        d.colourRow = static_cast<unsigned char*>(malloc(width * 4));
        if (!d.colourRow) return false;
    }
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* out = d.pixels + rowBytes * cinfo.output_scanline;
        JSAMPROW row = cmyk ? d.colourRow : out;
        jpeg_read_scanlines(&cinfo, &row, 1);
        for (size_t x = 0; cmyk && x < width; ++x) {
            const unsigned char* ink = d.colourRow + x * 4;
            out[x * 3] = cmykChannel(ink[0], ink[3], inverted);
            out[x * 3 + 1] = cmykChannel(ink[1], ink[3], inverted);
            out[x * 3 + 2] = cmykChannel(ink[2], ink[3], inverted);
        }
    }
    d.width = static_cast<int>(cinfo.output_width);
    d.height = static_cast<int>(cinfo.output_height);
    // A photo is shown the way up its camera recorded.
    const int orientation = exifOrientation(cinfo);
    if (orientation != 1) {
        unsigned char* turned = orientedPixels(d.pixels, width, cinfo.output_height, pixelBytes, orientation, d.pixelsSize);
        if (!turned) return false;
        free(d.pixels);
        d.pixels = turned;
        if (orientation >= 5) std::swap(d.width, d.height);
    }
    return true;
}

// Colour and greyscale mask decoded side by side, one row of each at a time,
// into premultiplied RGBA.
bool runJpegMaskDecode(JpegDecode& d, const unsigned char* colourData, ssize_t colourLen,
                       const unsigned char* maskData, ssize_t maskLen) {
    if (setjmp(d.err.jump)) {
        return false;
    }
    d.colour.create(d.err, colourData, colourLen);
    d.mask.create(d.err, maskData, maskLen);
    jpeg_decompress_struct& colour = d.colour.cinfo;
    jpeg_decompress_struct& mask = d.mask.cinfo;
    jpeg_read_header(&colour, TRUE);
    jpeg_read_header(&mask, TRUE);
    d.format = PixelFormat::RGBA8888;
    colour.out_color_space = JCS_RGB;
    const uint64_t work = jpegDecodeSamples(colour, colourData, static_cast<size_t>(colourLen));
    const uint64_t maskWork = jpegDecodeSamples(mask, maskData, static_cast<size_t>(maskLen));
    if (!imageSizeFits(colour.image_width, colour.image_height, 4) ||
        !imageSizeFits(mask.image_width, mask.image_height, 1) ||
        !imageDecodeWorkFits(work > UINT64_MAX - maskWork ? UINT64_MAX : work + maskWork)) {
        return false;
    }
    jpeg_start_decompress(&colour);
    jpeg_start_decompress(&mask);

    if (colour.output_components != 3 || mask.output_components != 1 ||
        colour.output_width != mask.output_width || colour.output_height != mask.output_height) {
        return false;
    }
    const size_t width = colour.output_width;
    d.pixels = allocateImagePixels(width, colour.output_height, 4, &d.pixelsSize);
    if (!d.pixels) {
        return false;
    }
    d.colourRow = static_cast<unsigned char*>(malloc(width * 3));
    d.maskRow = static_cast<unsigned char*>(malloc(width));
    if (!d.colourRow || !d.maskRow) {
        return false;
    }
    while (colour.output_scanline < colour.output_height) {
        unsigned char* out = d.pixels + width * 4 * colour.output_scanline;
        JSAMPROW colourRow = d.colourRow;
        JSAMPROW maskRow = d.maskRow;
        jpeg_read_scanlines(&colour, &colourRow, 1);
        jpeg_read_scanlines(&mask, &maskRow, 1);
        for (size_t x = 0; x < width; ++x) {
            const unsigned int alpha = d.maskRow[x];
            const unsigned char* rgb = d.colourRow + x * 3;
            out[0] = static_cast<unsigned char>(((alpha + 1) * rgb[0]) >> 8);
            out[1] = static_cast<unsigned char>(((alpha + 1) * rgb[1]) >> 8);
            out[2] = static_cast<unsigned char>(((alpha + 1) * rgb[2]) >> 8);
            out[3] = static_cast<unsigned char>(alpha);
            out += 4;
        }
    }
    d.width = static_cast<int>(colour.output_width);
    d.height = static_cast<int>(colour.output_height);
    return true;
}

}  // namespace

bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen) {
    JpegDecode d;
    if (!runJpegDecode(d, data, dataLen)) {
        return false;
    }
    _renderFormat = d.format;
    _width = d.width;
    _height = d.height;
    _hasPremultipliedAlpha = false;
    free(_data);
    _data = d.pixels;
    _dataLen = static_cast<ssize_t>(d.pixelsSize);
    d.pixels = nullptr;
    return true;
}

bool Image::initWithJpgAndMaskData(const unsigned char* colourData, ssize_t colourLen,
                                   const unsigned char* maskData, ssize_t maskLen) {
    JpegDecode d;
    if (!runJpegMaskDecode(d, colourData, colourLen, maskData, maskLen)) {
        return false;
    }
    _renderFormat = d.format;
    _width = d.width;
    _height = d.height;
    free(_data);
    _data = d.pixels;
    _dataLen = static_cast<ssize_t>(d.pixelsSize);
    d.pixels = nullptr;
    _hasPremultipliedAlpha = true;
    return true;
}

}  // namespace ge
