#pragma once
// Decoded image data: turns the bytes of an image file into pixels a texture
// can be made from, and saves pixels as PNG or JPEG. The kind of file is
// recognised by content, never by name; anything unrecognised is tried as TGA.
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "core/Ref.h"
#include "renderer/PixelFormat.h"

namespace ge {

struct TgaImage;

class Image : public Ref {
public:
    enum class Format {
        JPG,
        PNG,
        TIFF,
        WEBP,
        PVR,
        ETC,
        S3TC,
        ATITC,
        TGA,
        RAW_DATA,
        UNKNOWN,
    };

    struct MipmapInfo {
        unsigned char* address = nullptr;
        int len = 0;
    };
    static constexpr int MIPMAP_MAX = 16;

    Image();
    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Resolves the path through FileUtils, reads the file and decodes it.
    bool initWithImageFile(const std::string& path);
    // Same without path resolution (used on the texture loader thread).
    bool initWithImageFileFullPath(const std::string& fullPath);
    // Decodes a buffer (GEZ and gzip containers are unwrapped first). The
    // caller keeps ownership of the bytes.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // Copies width × height RGBA8888 pixels; dataLen and bitsPerComponent
    // are not used.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                         int bitsPerComponent, bool preMulti = false);
    // Copies width × height RGBA8888 pixels the renderer drew (read back from
    // a framebuffer or render texture, in either row order): premultiplied, as the
    // engine blends, so saving them with alpha writes straight colours.
    bool initWithDrawnPixels(const unsigned char* data, int width, int height);

    // Writes a PNG when the name ends in ".png" (any case), a JPEG otherwise.
    // Expects RGBA8888 or RGB888 data. The one writer of picture files: a PNG
    // with alpha gets straight colours (premultiplied pixels are divided by
    // their alpha); a file without alpha gets the colours as they are, which
    // for premultiplied pixels is the picture over black, as it shows.
    bool saveToFile(const std::string& filename, bool isToRGB = true);

    // The texture bytes the last decode charged to the load it ran in
    // (renderer/ImagePixels.h), handed over once: the texture made from the
    // image charges only what its upload takes beyond them.
    uint64_t takeChargedBytes() {
        const uint64_t charged = _chargedBytes;
        _chargedBytes = 0;
        return charged;
    }

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    MipmapInfo* getMipmaps() { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }

    // From the pixel-format table; 0 / false for formats it has no row for.
    int getBitPerPixel() const;
    bool hasAlpha() const;
    bool isCompressed() const;
    // Whether every pixel is known to be fully opaque: a format without
    // alpha, or RGBA8888 pixels whose alpha bytes were all 255 when decoded.
    // False when unknown.
    bool isOpaque() const;

    // Whether PVR version 2 files hold premultiplied alpha (process-wide).
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    static bool isPVRImagesHavePremultipliedAlpha();

    // Recognises the kind of the bytes by their leading signature.
    static Format detectFormat(const unsigned char* data, ssize_t dataLen);

protected:
    // A warning about the picture being decoded (it still loads), naming it:
    // "<file>: <text>", or "an image: <text>" for bytes handed in.
    void logWarning(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // Multiplies the colour of width × height RGBA8888 pixels by their alpha
    // and notes whether every alpha byte is 255.
    void premultiplyAlpha();

    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithJpgAndMaskData(const unsigned char* colourData, ssize_t colourLen,
                                const unsigned char* maskData, ssize_t maskLen);
    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    bool initWithTGAData(TgaImage* tgaData);

    // The GPU-compressed containers (ImageCompressed.cpp).
    static bool isPvr(const unsigned char* data, ssize_t dataLen);
    static bool isEtc(const unsigned char* data, ssize_t dataLen);
    static bool isS3TC(const unsigned char* data, ssize_t dataLen);
    static bool isATITC(const unsigned char* data, ssize_t dataLen);
    // Version 2, and when its tag is missing version 3.
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);

    // Allocates _data for width × height pixels of bytesPerPixel bytes and
    // sets _dataLen; refuses sizes that do not fit the engine's 32-bit
    // lengths before allocating.
    bool allocatePixels(uint64_t width, uint64_t height, uint64_t bytesPerPixel);

    unsigned char* _data = nullptr;
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    bool _unpack = false;  // mipmap levels own their decoded arrays
    Format _fileType = Format::UNKNOWN;
    PixelFormat _renderFormat = PixelFormat::NONE;
    MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = true;
    bool _alphaAllFull = false;  // set by premultiplyAlpha
    std::string _filePath;
    uint64_t _chargedBytes = 0;

private:
    // How the bytes of one PVR mipmap level are laid out.
    enum class PvrLevelKind { PVRTC2, PVRTC4, ETC1, Plain };
    // Cuts a PVR payload into levels (levelCount of them, or while data is
    // left when it is 0), decoding them in software when `decode` is set.
    // On success the image owns the payload or the decoded levels.
    // `levelBytes` (at most payloadLen) bounds the levels.
    bool takePvrLevels(unsigned char* payload, size_t payloadLen, size_t levelBytes, int levelCount, PvrLevelKind kind,
                       int bitsPerPixel, bool decode);
    // Forgets data and levels after a failed read, releasing what they own.
    void discardPixels();
    // Back to the empty state of a new image (file type and path stay).
    void resetToEmpty();

    bool initWithFileBytes(const std::string& filePath);
    bool decodeJpgWithOptionalMask(const unsigned char* data, ssize_t dataLen);
};

}  // namespace ge
