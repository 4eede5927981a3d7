// libtiff, opened on the first TIFF image decoded instead of at start-up
// (core/SystemLibrary.h): with its codecs (zstd, LZMA, LERC, JBIG, deflate)
// it is six libraries loaded before main, and their symbols lengthen every
// symbol lookup of what is loaded later (the GL driver), in runs that never
// see a TIFF file. The engine links these definitions of the libtiff
// functions its decoder calls (the headers stay libtiff's own); each forwards
// to the loaded library. Without the library every call fails as libtiff
// reports a failure (no options, no file), so TIFF images do not decode; the
// reason is logged once.
#include <tiffio.h>

#include <cstdarg>

#include "core/SystemLibrary.h"

namespace {

// The soname of the library the headers describe (libtiff 4.5 is ABI 6).
static_assert(TIFFLIB_AT_LEAST(4, 5, 0), "libtiff.so.6 is libtiff 4.5 and later");
constexpr const char* kTiffSoname = "libtiff.so.6";

#define GE_TIFF_FUNCTIONS(X)                                                                                     \
    X(TIFFOpenOptionsAlloc) X(TIFFOpenOptionsFree) X(TIFFOpenOptionsSetErrorHandlerExtR)                         \
    X(TIFFOpenOptionsSetWarningHandlerExtR) X(TIFFClientOpenExt) X(TIFFVGetField) X(TIFFReadRGBAImageOriented) \
    X(TIFFClose)

struct TiffFunctions {
#define GE_TIFF_POINTER(name) decltype(&::name) name = nullptr;
    GE_TIFF_FUNCTIONS(GE_TIFF_POINTER)
#undef GE_TIFF_POINTER
};

// The library's functions, or null when it or one of them is missing.
const TiffFunctions* tiffLibrary() {
    static const TiffFunctions* const loaded = []() -> const TiffFunctions* {
        constexpr const char* kFeature = "TIFF decoding";
        void* library = ge::systemlibrary::open(kTiffSoname, kFeature);
        if (!library) return nullptr;
        static TiffFunctions functions;
#define GE_TIFF_RESOLVE(name)                                                                                    \
    functions.name = reinterpret_cast<decltype(&::name)>(                                                       \
        ge::systemlibrary::function(library, kTiffSoname, #name, kFeature));                                    \
    if (!functions.name) return nullptr;
        GE_TIFF_FUNCTIONS(GE_TIFF_RESOLVE)
#undef GE_TIFF_RESOLVE
        return &functions;
    }();
    return loaded;
}
#undef GE_TIFF_FUNCTIONS

}  // namespace

extern "C" {

TIFFOpenOptions* TIFFOpenOptionsAlloc(void) {
    const TiffFunctions* t = tiffLibrary();
    return t ? t->TIFFOpenOptionsAlloc() : nullptr;
}

void TIFFOpenOptionsFree(TIFFOpenOptions* options) {
    if (const TiffFunctions* t = tiffLibrary()) t->TIFFOpenOptionsFree(options);
}

void TIFFOpenOptionsSetErrorHandlerExtR(TIFFOpenOptions* options, TIFFErrorHandlerExtR handler, void* data) {
    if (const TiffFunctions* t = tiffLibrary()) t->TIFFOpenOptionsSetErrorHandlerExtR(options, handler, data);
}

void TIFFOpenOptionsSetWarningHandlerExtR(TIFFOpenOptions* options, TIFFErrorHandlerExtR handler, void* data) {
    if (const TiffFunctions* t = tiffLibrary()) t->TIFFOpenOptionsSetWarningHandlerExtR(options, handler, data);
}

TIFF* TIFFClientOpenExt(const char* name, const char* mode, thandle_t handle, TIFFReadWriteProc read,
                        TIFFReadWriteProc write, TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size,
                        TIFFMapFileProc map, TIFFUnmapFileProc unmap, TIFFOpenOptions* options) {
    const TiffFunctions* t = tiffLibrary();
    return t ? t->TIFFClientOpenExt(name, mode, handle, read, write, seek, close, size, map, unmap, options)
             : nullptr;
}

int TIFFVGetField(TIFF* tif, uint32_t tag, va_list arguments) {
    const TiffFunctions* t = tiffLibrary();
    return t ? t->TIFFVGetField(tif, tag, arguments) : 0;
}

int TIFFGetField(TIFF* tif, uint32_t tag, ...) {
    va_list arguments;
    va_start(arguments, tag);
    const int found = TIFFVGetField(tif, tag, arguments);
    va_end(arguments);
    return found;
}

int TIFFReadRGBAImageOriented(TIFF* tif, uint32_t width, uint32_t height, uint32_t* raster, int orientation,
                              int stopOnError) {
    const TiffFunctions* t = tiffLibrary();
    return t ? t->TIFFReadRGBAImageOriented(tif, width, height, raster, orientation, stopOnError) : 0;
}

void TIFFClose(TIFF* tif) {
    if (const TiffFunctions* t = tiffLibrary()) t->TIFFClose(tif);
}

}  // extern "C"
