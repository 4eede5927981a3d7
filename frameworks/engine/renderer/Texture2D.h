#pragma once
// One GL 2D texture with what the engine needs to know about it: pixel
// format, size in pixels, content size, texture-coordinate maxima,
// premultiplied alpha, mipmaps and filtering. Textures are made from decoded
// images or raw pixel buffers, converting the pixels to the wanted format on
// the way, and are normally shared through the TextureCache.
//
// GL (main) thread only: every init needs the current GL context.
#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <sys/types.h>

#include "core/FontDefinition.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "renderer/Image.h"
#include "renderer/PixelFormat.h"

namespace ge {

class GLProgram;

class Texture2D : public Ref {
public:
    using PixelFormat = ge::PixelFormat;
    using PixelFormatInfo = ge::PixelFormatInfo;
    using PixelFormatInfoMap = ge::PixelFormatInfoMap;
    // One mipmap level: its bytes and their length.
    using MipmapInfo = Image::MipmapInfo;

    struct TexParams {
        GLuint minFilter;
        GLuint magFilter;
        GLuint wrapS;
        GLuint wrapT;
    };

    // The defaults; nothing is uploaded until one of the inits runs.
    Texture2D();
    ~Texture2D() override;
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    virtual std::string getDescription() const;

    // --- creation and upload -------------------------------------------------
    // Uploads `mipmapsNum` levels starting at pixelsWide x pixelsHigh; every
    // other init ends here. A texture that had a GL name gets a new one.
    // False (logged) when the levels take more bytes than the limit of
    // decoded pixels, the setting "image.maxDecodedBytes".
    bool initWithMipmaps(MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh);
    // One level. The content size always becomes (pixelsWide, pixelsHigh);
    // the argument is not used.
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                      const Size& contentSize);
    // With the default alpha pixel format.
    bool initWithImage(Image* image);
    // Converts the image's pixels to `format` (NONE or AUTO: the image's own
    // format) unless the image is compressed or has several mipmaps.
    bool initWithImage(Image* image, PixelFormat format);

    // The text drawn by the platform's text renderer (Device) in the
    // definition's font, box, colours and stroke, scaled by the content scale
    // factor; false for an empty text, a vertical alignment outside the
    // enumeration or when nothing could be drawn.
    bool initWithString(const char* text, const FontDefinition& definition);
    // White text without shadow or stroke; the size is truncated.
    bool initWithString(const char* text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(0, 0), TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP);

    // Replaces a sub-rectangle of level 0; false without a GL texture.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);
    // Deletes the GL texture; the name becomes 0.
    void releaseGLTexture();

    // --- queries and settings ------------------------------------------------
    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    // Always 0: a texture never carries a separate alpha texture.
    GLuint getAlphaTextureName() const { return 0; }
    GLfloat getMaxS() const { return _maxS; }
    void setMaxS(GLfloat maxS) { _maxS = maxS; }
    GLfloat getMaxT() const { return _maxT; }
    void setMaxT(GLfloat maxT) { _maxT = maxT; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    // Whether every texel is known to be fully opaque (a format without
    // alpha, or an image whose alpha was full everywhere); false once a
    // sub-rectangle of a format with alpha is replaced.
    bool isOpaque() const { return _opaque; }
    bool hasMipmaps() const { return _hasMipmaps; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    // The content size in points (pixels / the Director's content scale).
    Size getContentSize() const;

    GLProgram* getGLProgram() const { return _shaderProgram.get(); }
    // Retains the new program and releases the old one; null allowed.
    void setGLProgram(GLProgram* program);

    // 0 for NONE and AUTO, else the format table's bits per pixel (0 for
    // formats without a row).
    static unsigned int getBitsPerPixelForFormat(PixelFormat format);
    unsigned int getBitsPerPixelForFormat() const { return getBitsPerPixelForFormat(_pixelFormat); }
    // The name of the texture's format; null (logged) for formats without one.
    const char* getStringForFormat() const;

    // The format that images without an explicit one are converted to.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();
    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    // --- filtering and mipmaps ---------------------------------------------------
    // Binds the texture and sets min filter, mag filter, wrap S and wrap T.
    void setTexParameters(const TexParams& texParams);
    // Linear filtering (the default); GL is touched only when the mode changes.
    void setAntiAliasTexParameters();
    // Nearest filtering; GL is touched only when the mode changes.
    void setAliasTexParameters();
    void generateMipmap();

    // --- immediate drawing (outside the render queue) ----------------------
    // Bottom-left corner at the point, size (pixels x max S, pixels x max T).
    void drawAtPoint(const Vec2& point);
    void drawInRect(const Rect& rect);

    // --- pixel conversion ------------------------------------------------------
    // Converts `dataLen` bytes of `originFormat` pixels to `format`. Returns
    // the format of *outData: a new malloc'ed buffer (the caller frees it) in
    // `format`, or `data` itself in `originFormat` when there is nothing to
    // convert or no rule for the pair (logged). A conversion whose output
    // would pass the limit of decoded pixels allocates nothing and returns
    // NONE with a null *outData (logged).
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat originFormat,
                                           PixelFormat format, unsigned char** outData, ssize_t* outDataLen);
    // The format convertDataToFormat gives `originFormat` pixels asked for
    // `format`: `format`, or `originFormat` when it keeps them as they are.
    static PixelFormat convertedFormat(PixelFormat originFormat, PixelFormat format);
    // The format a decoded image of one level in `decoded` becomes as a texture
    // made with the default alpha pixel format (initWithImage(image)).
    static PixelFormat uploadFormatFor(PixelFormat decoded) {
        return convertedFormat(decoded, getDefaultAlphaPixelFormat());
    }

private:
    bool uploadImage(Image* image, PixelFormat format);
    // Uploads one level of `format` pixels, converted from the image.
    bool uploadConverted(Image* image, PixelFormat wantedFormat);
    void drawQuad(const GLfloat* vertices, const GLfloat* coordinates);

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLuint _name = 0;
    GLfloat _maxS = 0.0f;
    GLfloat _maxT = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _opaque = false;
    bool _hasMipmaps = false;
    RefPtr<GLProgram> _shaderProgram;
    bool _antialiasEnabled = true;
    // Texture bytes the image being uploaded already charged to the load
    // when its header was read; the upload charges only what it takes beyond.
    uint64_t _chargedByImage = 0;
};

}  // namespace ge
