#include "renderer/Image.h"

#include <strings.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Data.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "renderer/ImagePixels.h"
#include "renderer/decoders/TGAlib.h"

namespace ge {
namespace {

// Set on the main thread, read by decoders on the texture loader thread.
std::atomic<bool> g_pvrImagesHavePremultipliedAlpha{false};

constexpr unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

bool isPng(const unsigned char* data, ssize_t len) {
    return len >= 9 && memcmp(data, kPngSignature, sizeof(kPngSignature)) == 0;
}

bool isJpg(const unsigned char* data, ssize_t len) {
    return len >= 5 && data[0] == 0xFF && data[1] == 0xD8;
}

bool isTiff(const unsigned char* data, ssize_t len) {
    if (len < 5) {
        return false;
    }
    return (data[0] == 'I' && data[1] == 'I' && data[2] == 0x2A && data[3] == 0x00) ||
           (data[0] == 'M' && data[1] == 'M' && data[2] == 0x00 && data[3] == 0x2A);
}

bool isWebp(const unsigned char* data, ssize_t len) {
    return len >= 13 && memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "WEBP", 4) == 0;
}

bool endsWithTgaSuffix(const std::string& path) {
    if (path.size() < 4) {
        return false;
    }
    const char* suffix = path.c_str() + path.size() - 4;
    return strncasecmp(suffix, ".tga", 4) == 0;
}

// A run-length TGA can claim a hundred times more pixels than it has bytes:
// the size its header claims is checked before the loader allocates. Headers
// the loader refuses anyway are left to it.
bool tgaSizeFits(const unsigned char* data, size_t length) {
    TgaImage header{};
    if (!tgaReadHeader(data, length, &header) || header.width <= 0 || header.height <= 0 ||
        (header.type != 1 && header.type != 2 && header.type != 3 && header.type != 9 && header.type != 10 &&
         header.type != 11)) {
        return true;
    }
    // A colour-mapped image becomes its map's colours: RGBA for 32-bit entries, else RGB.
    const bool mapped = header.type == 1 || header.type == 9;
    const unsigned bytesPerPixel = mapped ? (length > 7 && data[7] == 32 ? 4u : 3u) : header.pixelDepth / 8u;
    if (bytesPerPixel == 0 || bytesPerPixel > 4) return true;
    return imageSizeFits(static_cast<uint64_t>(header.width), static_cast<uint64_t>(header.height), bytesPerPixel);
}

// The TGA kinds the engine reads, for the lines that refuse the others.
constexpr const char* kTgaKindsRead =
    "the engine reads colour-mapped, true-colour and 8-bit grey TGAs, raw or run-length: types 1, 2, 3, 9, 10 and 11";

const char* formatName(Image::Format format) {
    switch (format) {
        case Image::Format::JPG: return "JPEG";
        case Image::Format::PNG: return "PNG";
        case Image::Format::TIFF: return "TIFF";
        case Image::Format::WEBP: return "WebP";
        case Image::Format::PVR: return "PVR";
        case Image::Format::ETC: return "ETC";
        case Image::Format::S3TC: return "DDS";
        case Image::Format::ATITC: return "KTX";
        case Image::Format::TGA: return "TGA";
        case Image::Format::RAW_DATA: return "raw";
        case Image::Format::UNKNOWN: break;
    }
    return "unknown";
}

}  // namespace

Image::Image() = default;

Image::~Image() {
    if (_unpack) {
        for (int i = 0; i < _numberOfMipmaps && i < MIPMAP_MAX; ++i) {
            delete[] _mipmaps[i].address;
        }
    } else {
        free(_data);
    }
}

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    g_pvrImagesHavePremultipliedAlpha = haveAlphaPremultiplied;
}

bool Image::isPVRImagesHavePremultipliedAlpha() { return g_pvrImagesHavePremultipliedAlpha; }

int Image::getBitPerPixel() const {
    const PixelFormatInfo* info = findPixelFormatInfo(_renderFormat);
    return info ? info->bpp : 0;
}

bool Image::hasAlpha() const {
    const PixelFormatInfo* info = findPixelFormatInfo(_renderFormat);
    return info && info->alpha;
}

bool Image::isOpaque() const {
    const PixelFormatInfo* info = findPixelFormatInfo(_renderFormat);
    if (!info) return false;
    if (!info->alpha) return true;
    return _renderFormat == PixelFormat::RGBA8888 && _alphaAllFull;
}

bool Image::isCompressed() const {
    const PixelFormatInfo* info = findPixelFormatInfo(_renderFormat);
    return info && info->compressed;
}

bool Image::allocatePixels(uint64_t width, uint64_t height, uint64_t bytesPerPixel) {
    size_t size = 0;
    unsigned char* pixels = allocateImagePixels(width, height, bytesPerPixel, &size);
    if (!pixels) {
        return false;
    }
    free(_data);
    _data = pixels;
    _dataLen = static_cast<ssize_t>(size);
    return true;
}

Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) {
        return Format::UNKNOWN;
    }
    if (isPng(data, dataLen)) {
        return Format::PNG;
    }
    if (isJpg(data, dataLen)) {
        return Format::JPG;
    }
    if (isTiff(data, dataLen)) {
        return Format::TIFF;
    }
    if (isWebp(data, dataLen)) {
        return Format::WEBP;
    }
    if (isPvr(data, dataLen)) {
        return Format::PVR;
    }
    if (isEtc(data, dataLen)) {
        return Format::ETC;
    }
    if (isS3TC(data, dataLen)) {
        return Format::S3TC;
    }
    if (isATITC(data, dataLen)) {
        return Format::ATITC;
    }
    return Format::UNKNOWN;
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) {
        return false;
    }

    // Every decode runs in one: what the headers declare is charged to the
    // load in progress before anything is decoded (renderer/ImagePixels.h).
    // An image decoded outside any load is a load of its own, so that what
    // decoding it costs is bounded all the same.
    LoadBudget::Scope budget(_filePath.empty() ? std::string("an image") : _filePath,
                             _filePath.empty() ? LoadBudget::Names::Content : LoadBudget::Names::File);
    ImageDecode decode;
    _chargedBytes = 0;

    // GEZ and gzip containers are unwrapped into one buffer first, what they
    // declare weighed and charged before anything is inflated
    // (inflateWrappedImage); the image inside is then held to its declared
    // size like any other before it is decoded.
    const unsigned char* unpackedData = data;
    ssize_t unpackedLen = dataLen;
    unsigned char* inflated = nullptr;
    const ImageWrapper wrapper = imageWrapperOf(data, static_cast<size_t>(dataLen), false);
    if (wrapper != ImageWrapper::None) {
        const char* what = _filePath.empty() ? "an image" : _filePath.c_str();
        unpackedLen = static_cast<ssize_t>(
            inflateWrappedImage(data, static_cast<size_t>(dataLen), wrapper, what, &inflated));
        unpackedData = inflated;
    }
    if (!unpackedData || unpackedLen <= 0) {
        free(inflated);
        return false;
    }

    bool ok = false;
    _alphaAllFull = false;
    _fileType = detectFormat(unpackedData, unpackedLen);
    switch (_fileType) {
        case Format::JPG:
            ok = decodeJpgWithOptionalMask(unpackedData, unpackedLen);
            break;
        case Format::PNG:
            ok = initWithPngData(unpackedData, unpackedLen);
            break;
        case Format::TIFF:
            ok = initWithTiffData(unpackedData, unpackedLen);
            break;
        case Format::WEBP:
            ok = initWithWebpData(unpackedData, unpackedLen);
            break;
        case Format::PVR:
            ok = initWithPVRData(unpackedData, unpackedLen);
            break;
        case Format::ETC:
            ok = initWithETCData(unpackedData, unpackedLen);
            break;
        case Format::S3TC:
            ok = initWithS3TCData(unpackedData, unpackedLen);
            break;
        case Format::ATITC:
            ok = initWithATITCData(unpackedData, unpackedLen);
            break;
        default: {
            // TGA has no signature: a header a TGA writer could have written
            // makes the file a TGA, whose refusal names its kind or its damage.
            if (tgaLooksLikeTga(unpackedData, static_cast<size_t>(unpackedLen))) _fileType = Format::TGA;
            if (!tgaSizeFits(unpackedData, static_cast<size_t>(unpackedLen))) break;
            TgaImage* tga = loadTGAFromMemory(unpackedData, static_cast<size_t>(unpackedLen));
            ok = initWithTGAData(tga);
            if (!ok && tga && tga->status == TgaStatus::UnsupportedType && _fileType == Format::TGA) {
                LoadBudget::refuse("ge: a TGA image of type %d with %d bits a pixel is not read (%s)", tga->type,
                                   tga->pixelDepth, kTgaKindsRead);
            }
            tgaFree(tga);
            break;
        }
    }

    free(inflated);
    // The format probes say nothing; a file of no kind they know is named once.
    // The decoders refuse through the scope, which names the file (libpng's
    // "IDAT: incorrect data check", a size past the limits); one that said
    // nothing is named here.
    if (!ok && _fileType == Format::UNKNOWN) {
        budget.failed("ge: it is not an image the engine reads (PNG, JPEG, TIFF, WebP, PVR, ETC, DDS, KTX or TGA)");
    } else if (!ok) {
        const std::string reason = std::string("ge: the ") + formatName(_fileType) + " image is damaged or truncated";
        budget.failed(reason.c_str());
    }
    // A refused image has no size: nothing a reader filled in before it gave
    // up is reported.
    if (!ok) resetToEmpty();
    // What the image's own load was charged no load of its caller has paid.
    _chargedBytes = ok && !budget.outermost() ? decode.charged() : 0;
    return ok;
}

void Image::logWarning(const char* format, ...) const {
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    log("%s: %s", _filePath.empty() ? "an image" : _filePath.c_str(), text);
}

void Image::resetToEmpty() {
    discardPixels();
    _width = 0;
    _height = 0;
    _renderFormat = PixelFormat::NONE;
    _hasPremultipliedAlpha = true;
}


bool Image::initWithImageFile(const std::string& path) {
    FileUtils* fileUtils = FileUtils::getInstance();
    return fileUtils && initWithFileBytes(fileUtils->fullPathForFilename(path));
}

bool Image::initWithImageFileFullPath(const std::string& fullPath) { return initWithFileBytes(fullPath); }

bool Image::initWithFileBytes(const std::string& filePath) {
    _filePath = filePath;
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils) {
        return false;
    }
    // A file that failed earlier in the load in progress (many entries may
    // name it) fails again at once: it is neither read nor unwrapped twice.
    if (LoadBudget::failedBefore("image", _filePath)) return false;
    const Data data = fileUtils->getDataFromFile(_filePath);
    const bool ok = !data.isNull() && initWithImageData(data.getBytes(), data.getSize());
    if (!ok) LoadBudget::keepFailure("image", _filePath);
    return ok;
}

// A JPEG "name.jpg" may have a greyscale JPEG "name.msk" beside it that holds
// its alpha channel. Once a mask is read it must fit: there is no fallback.
bool Image::decodeJpgWithOptionalMask(const unsigned char* data, ssize_t dataLen) {
    std::string maskPath = _filePath.size() < 4 ? _filePath : _filePath.substr(0, _filePath.size() - 4);
    maskPath += ".msk";
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils || !fileUtils->isFileExist(maskPath)) {
        return initWithJpgData(data, dataLen);
    }
    const Data mask = fileUtils->getDataFromFile(maskPath);
    if (mask.isNull()) {
        return initWithJpgData(data, dataLen);
    }
    _fileType = Format::PNG;
    return initWithJpgAndMaskData(data, dataLen, mask.getBytes(), mask.getSize());
}

bool Image::initWithTGAData(TgaImage* tga) {
    if (!tga || tga->status != TgaStatus::Ok) {
        return false;
    }
    // What is left out is refused naming its kind (the load's scope names the file).
    switch (tga->type) {
        case 1:
        case 2:
        case 9:
        case 10:
            if (tga->pixelDepth == 32) {
                _renderFormat = PixelFormat::RGBA8888;
            } else if (tga->pixelDepth == 24) {
                _renderFormat = PixelFormat::RGB888;
            } else if (tga->pixelDepth == 16) {
                _renderFormat = PixelFormat::RGB5A1;
            } else {
                LoadBudget::refuse("Image WARNING: unsupport true color tga data pixel format. FILE: %s: a true-colour "
                                   "TGA of %d bits a pixel is not read (%s)",
                                   _filePath.c_str(), tga->pixelDepth, kTgaKindsRead);
                return false;
            }
            break;
        case 3:
        case 11:
            if (tga->pixelDepth == 8) {
                _renderFormat = PixelFormat::I8;
            } else {
                LoadBudget::refuse("Image WARNING: unsupport gray tga data pixel format. FILE: %s: a grey TGA %s is "
                                   "not read (%s)",
                                   _filePath.c_str(),
                                   tga->pixelDepth == 16 ? "with alpha (16 bits a pixel)" : "of more than 8 bits a pixel",
                                   kTgaKindsRead);
                return false;
            }
            break;
        default:
            return false;
    }

    _width = tga->width;
    _height = tga->height;
    free(_data);
    _data = tga->imageData;
    tga->imageData = nullptr;
    _dataLen = static_cast<ssize_t>(_width) * _height * tga->pixelDepth / 8;
    _fileType = Format::TGA;
    _hasPremultipliedAlpha = false;

    if (!_filePath.empty() && !endsWithTgaSuffix(_filePath)) {
        log("Image WARNING: the image file suffix is not tga, but parsed as a tga image file. FILE: %s",
            _filePath.c_str());
    }
    return true;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                            int bitsPerComponent, bool preMulti) {
    if (!data || width <= 0 || height <= 0) {
        return false;
    }
    // Pixels the caller already holds (read-backs, captures) are copied, not
    // decoded: only the engine's 32-bit lengths bound them, not the limits
    // that guard the decoders against what a header claims.
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    if (bytes > INT32_MAX) {
        log("Image: raw image of %d x %d pixels is too large", width, height);
        return false;
    }
    auto* pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(bytes)));
    if (!pixels) {
        log("Image: out of memory for %llu bytes of pixels", static_cast<unsigned long long>(bytes));
        return false;
    }
    free(_data);
    _data = pixels;
    _dataLen = static_cast<ssize_t>(bytes);
    _width = width;
    _height = height;
    _hasPremultipliedAlpha = preMulti;
    _alphaAllFull = false;
    _renderFormat = PixelFormat::RGBA8888;
    memcpy(_data, data, static_cast<size_t>(_dataLen));
    return true;
}

bool Image::initWithDrawnPixels(const unsigned char* data, int width, int height) {
    const uint64_t bytes = static_cast<uint64_t>(width > 0 ? width : 0) * static_cast<uint64_t>(height > 0 ? height : 0) * 4;
    return initWithRawData(data, static_cast<ssize_t>(bytes), width, height, 8, true);
}

void Image::premultiplyAlpha() {
    const size_t pixels = static_cast<size_t>(_width) * static_cast<size_t>(_height);
    unsigned char* p = _data;
    unsigned int alphaAnd = 0xff;
    for (size_t i = 0; i < pixels; ++i, p += 4) {
        alphaAnd &= p[3];
        const unsigned int a = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
    _hasPremultipliedAlpha = true;
    _alphaAllFull = alphaAnd == 0xff;
}

}  // namespace ge
