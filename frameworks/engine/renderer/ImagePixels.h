#pragma once
// Shared by the image decoders: the one place that bounds and sizes pixel
// buffers and weighs what a decode costs. Every decoder asks here before it
// (or its library) allocates for the size a header claims, and that size, in
// the format of the texture it becomes, and the work of decoding it are
// charged here to the load in progress (core/LoadBudget.h, texture bytes and
// decoded samples) before anything is decoded.
#include <cstddef>
#include <cstdint>

#include "core/UploadLimit.h"  // maxImageBytes(): the setting EngineSettings::kMaxImageBytes

namespace ge {

// The longest side used where no GL information has been gathered.
constexpr uint64_t kFallbackMaxImageSide = 16384;

// The longest side a decoded image may have: the GPU's maximum texture size
// once the GL information is gathered (Configuration), else the fallback.
uint64_t maxImageSide();

// Whether both sides are from 1 to maxImageSide() (logs why not).
bool imageSidesFit(uint64_t width, uint64_t height);

// Whether `bytes` of pixels for a width × height image are within
// maxImageBytes() and the engine's signed 32-bit lengths, and within the
// texture bytes left to the load in progress (logs why not). Within an
// ImageDecode the load is charged the most bytes the decode has declared so
// far: asking again with as many or fewer charges nothing more.
bool imageBytesFit(uint64_t width, uint64_t height, uint64_t bytes);

// One decode of an image, opened by Image::initWithImageData around every
// decode on this thread. It keeps what the decode's headers charged to the
// load in progress, which the texture made from the image does not charge
// again (Image::takeChargedBytes).
class ImageDecode {
public:
    ImageDecode();
    ~ImageDecode();
    ImageDecode(const ImageDecode&) = delete;
    ImageDecode& operator=(const ImageDecode&) = delete;
    // The texture bytes this decode charged to the load in progress (none
    // outside a load).
    uint64_t charged() const { return _charged; }

private:
    friend bool imageBytesFit(uint64_t, uint64_t, uint64_t);
    friend bool imageDecodeWorkFits(uint64_t);
    ImageDecode* _outer = nullptr;
    uint64_t _declared = 0;
    uint64_t _declaredSamples = 0;
    uint64_t _charged = 0;
};

// Whether decoding an image may visit `samples` samples (the bytes of its
// planes, once for each pass over them) within the samples left to the load
// in progress (LoadBudget, decoded samples, which logs the refusal). Within
// an ImageDecode the load is charged the most the decode has declared so far,
// as with imageBytesFit.
bool imageDecodeWorkFits(uint64_t samples);

// Whether width × height pixels of bytesPerPixel bytes (8-bit channels: 1
// grey, 2 grey and alpha, 3 RGB, 4 RGBA) are an image the engine accepts:
// its sides, one pass of decoding, and the bytes it takes decoded or as the
// texture it becomes (Texture2D::uploadFormatFor: a grey image made RGBA8888
// takes four times its decoded bytes), whichever is more (logs why not).
// Lets a decoder refuse before the library allocates or decodes.
bool imageSizeFits(uint64_t width, uint64_t height, uint64_t bytesPerPixel);

// The most bytes an image file may take: the pixels of the largest image the
// limits let through (maxImageBytes()) and room for its headers, palettes
// and text (a small picture's file is often larger than its pixels).
uint64_t maxImageFileBytes();

// The wrappers an image file may come in: a GEZ container, a gzip stream, and
// for embedded image data a bare zlib stream.
enum class ImageWrapper { None, GEZ, GZip, Zlib };

// Which wrapper `data` is in; a bare zlib stream only when `zlibToo` (an
// image file's own bytes may start like one).
ImageWrapper imageWrapperOf(const unsigned char* data, size_t length, bool zlibToo);

// Inflates an image from its wrapper into a new malloc'd buffer (`*out`, the
// caller frees it), charging the work before it is done: what the wrapper
// declares it holds (a GEZ header's size, a gzip trailer's) is refused when
// more than maxImageFileBytes() and otherwise charged to the load in progress
// as decoded samples before anything is inflated, and the stream may give no
// more than it declared; a zlib stream declares nothing, and each buffer it
// fills is charged before it is allocated, up to maxImageFileBytes(). `what`
// names the image in the log line of a refusal. Returns the inflated length,
// or 0 with `*out` null (logged).
size_t inflateWrappedImage(const unsigned char* data, size_t length, ImageWrapper wrapper, const char* what,
                           unsigned char** out);

// malloc's width × height × bytesPerPixel bytes and stores the size. Refuses
// (logging, returning null) what imageSizeFits refuses, before anything is
// allocated.
unsigned char* allocateImagePixels(uint64_t width, uint64_t height, uint64_t bytesPerPixel,
                                   size_t* size);

}  // namespace ge
