#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "EngineTest.h"
#include "TestSupport.h"
#include "TextureTestSupport.h"
#include "core/Configuration.h"
#include "renderer/GLStateCache.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"

namespace ge::test {
namespace {

using PF = ge::PixelFormat;

GLint unpackAlignment() {
    GLint value = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    return value;
}

GLint textureParameter(const Texture2D& texture, GLenum name) {
    glBindTexture(GL_TEXTURE_2D, texture.getName());
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    GL::invalidateStateCache();  // the binding above bypassed the cache
    return value;
}

using TextureUpload = GLTest;

TEST_F(TextureUpload, UnpackAlignmentFollowsTheRowLength) {
    struct Case {
        PF format;
        int width;
        GLint alignment;
    };
    // Rows of 9, 16, 4 and 6 bytes.
    const Case cases[] = {{PF::RGB888, 3, 1}, {PF::RGBA8888, 4, 8}, {PF::RGB565, 2, 4}, {PF::AI88, 3, 2}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(64, 0);
        Owned<Texture2D> texture(new Texture2D());
        glPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment == 4 ? 8 : 4);  // start from another value
        ASSERT_TRUE(texture->initWithData(bytes.data(), static_cast<ssize_t>(bytes.size()), c.format, c.width, 1,
                                          Size(1, 1)));
        EXPECT_EQ(unpackAlignment(), c.alignment) << static_cast<int>(c.format) << " width " << c.width;
    }
}

TEST_F(TextureUpload, SuccessfulUploadSetsTheFields) {
    std::vector<uint8_t> bytes(4 * 2 * 4, 0);
    Owned<Texture2D> texture(new Texture2D());
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_EQ(texture->getMaxS(), 0.0f);
    // The content-size argument is not used.
    ASSERT_TRUE(texture->initWithData(bytes.data(), static_cast<ssize_t>(bytes.size()), PF::RGBA8888, 4, 2,
                                      Size(100, 100)));
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
    EXPECT_TRUE(texture->getContentSizeInPixels().equals(Size(4, 2)));
    EXPECT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_EQ(texture->getMaxT(), 1.0f);
    EXPECT_FALSE(texture->hasMipmaps());
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    ASSERT_NE(texture->getGLProgram(), nullptr);
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 32u);
    EXPECT_STREQ(texture->getStringForFormat(), "RGBA8888");
    EXPECT_EQ(texture->getDescription(),
              "<Texture2D | Name = " + std::to_string(texture->getName()) +
                  " | Dimensions = 4 x 2 | Coordinates = (1.00, 1.00)>");
    EXPECT_EQ(texture->getAlphaTextureName(), 0u);
}

TEST_F(TextureUpload, ReinitialisingReplacesTheGLTexture) {
    std::vector<uint8_t> bytes(16, 0);
    Owned<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithData(bytes.data(), 16, PF::RGBA8888, 2, 2, Size()));
    const GLuint first = texture->getName();
    ASSERT_TRUE(texture->initWithData(bytes.data(), 16, PF::RGBA8888, 2, 2, Size()));
    // The old name is gone (GL may hand the same number out again).
    EXPECT_TRUE(texture->getName() == first || !glIsTexture(first));
    EXPECT_NE(texture->getName(), 0u);
    texture->releaseGLTexture();
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_FALSE(texture->updateWithData(bytes.data(), 0, 0, 1, 1));
}

TEST_F(TextureUpload, FailuresAreLoggedAndKeepTheFields) {
    std::vector<uint8_t> bytes(16, 0);
    Owned<Texture2D> texture(new Texture2D());
    LogCapture log;
    EXPECT_FALSE(texture->initWithMipmaps(nullptr, 0, PF::RGBA8888, 2, 2));
    EXPECT_TRUE(log.contains("ge: WARNING: mipmap number is less than 1"));
    EXPECT_FALSE(texture->initWithData(bytes.data(), 16, PF::ETC, 2, 2, Size()));
    EXPECT_TRUE(log.contains("ge: WARNING: unsupported pixelformat: e"));
    EXPECT_FALSE(texture->initWithData(bytes.data(), 16, PF::AUTO, 2, 2, Size()));
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelsWide(), 0);

    // GL refuses a negative size: the level error is reported as a failure.
    log.clear();
    EXPECT_FALSE(texture->initWithData(bytes.data(), 16, PF::RGBA8888, -2, 2, Size()));
    EXPECT_TRUE(log.contains("ge: Texture2D: Error uploading compressed texture level: 0 . glError: 0x0501"));
    EXPECT_EQ(texture->getPixelsWide(), 0);
}

TEST_F(TextureUpload, AnErrorLeftByEarlierCodeDoesNotFailTheUpload) {
    glEnable(0xFFFF);  // GL_INVALID_ENUM, never read by whoever caused it
    std::vector<uint8_t> bytes(16, 0);
    Owned<Texture2D> texture(new Texture2D());
    EXPECT_TRUE(texture->initWithData(bytes.data(), 16, PF::RGBA8888, 2, 2, Size()));
}

TEST_F(TextureUpload, ImageUploadReportsAFailedUpload) {
    // A decoder that claims a negative width: GL refuses the level.
    Owned<CraftedImage> image(new CraftedImage(-1, 1, PF::RGBA8888, {1, 2, 3, 4}));
    Owned<Texture2D> texture(new Texture2D());
    EXPECT_FALSE(texture->initWithImage(image.get()));
    EXPECT_FALSE(texture->initWithImage(nullptr));
}

TEST_F(TextureUpload, ImageLimitIsTheMaximumTextureSize) {
    const int maximum = Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(maximum, 0);
    Owned<CraftedImage> fits(
        new CraftedImage(maximum, 1, PF::A8, std::vector<uint8_t>(static_cast<size_t>(maximum), 7)));
    Owned<Texture2D> texture(new Texture2D());
    EXPECT_TRUE(texture->initWithImage(fits.get()));

    LogCapture log;
    Owned<CraftedImage> tooWide(
        new CraftedImage(maximum + 1, 1, PF::A8, std::vector<uint8_t>(static_cast<size_t>(maximum) + 1, 7)));
    Owned<Texture2D> refused(new Texture2D());
    EXPECT_FALSE(refused->initWithImage(tooWide.get()));
    const std::string m = std::to_string(maximum);
    EXPECT_TRUE(log.contains("ge: WARNING: Image (" + std::to_string(maximum + 1) + " x 1) is bigger than the supported " +
                             m + " x " + m));
}

TEST_F(TextureUpload, RGB888ImageWithDefaultRGBA8888GetsOpaqueAlpha) {
    SpriteFixtureRoot root;
    const PF previous = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA8888);
    Owned<Image> image(new Image());
    ASSERT_TRUE(image->initWithImageFile("rgb3x1.png"));
    ASSERT_EQ(image->getRenderFormat(), PF::RGB888);
    Owned<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithImage(image.get()));
    Texture2D::setDefaultAlphaPixelFormat(previous);

    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
    EXPECT_EQ(readTexturePixels(texture.get()),
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}));
}

// Opaque only when every texel is known to be: formats without alpha, and
// decoded RGBA pixels whose alpha was full everywhere. Draws may skip
// blending on such textures, so a wrong "opaque" would show.
TEST_F(TextureUpload, OpacityIsKnownOnlyWhenEveryTexelIsFull) {
    const std::string fixtures = GE_TEST_FIXTURES;
    struct Case {
        std::string file;
        PF format;  // of the texture made from it
        bool opaque;
    };
    const Case cases[] = {
        {fixtures + "/tilemaps/tiles.png", PF::RGBA8888, true},    // RGBA, alpha 255 everywhere
        {fixtures + "/images/rgb.png", PF::RGB888, true},          // no alpha channel
        {fixtures + "/images/grey.jpg", PF::I8, true},
        {fixtures + "/images/rgba.png", PF::RGBA8888, false},      // translucent texels
        {fixtures + "/images/palette_trns.png", PF::RGBA8888, false},
        {fixtures + "/images/grey_alpha.png", PF::AI88, false},
        {fixtures + "/images/rgba.tif", PF::RGBA8888, false},      // RGBA not scanned: unknown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Owned<Image> image(new Image());
        ASSERT_TRUE(image->initWithImageFile(c.file));
        EXPECT_EQ(image->isOpaque(), c.opaque);
        Owned<Texture2D> texture(new Texture2D());
        ASSERT_TRUE(texture->initWithImage(image.get(), PF::AUTO));
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        EXPECT_EQ(texture->isOpaque(), c.opaque);
    }
    // An opaque image converted to a format with alpha stays opaque.
    Owned<Image> rgb(new Image());
    ASSERT_TRUE(rgb->initWithImageFile(fixtures + "/images/rgb.png"));
    Owned<Texture2D> widened(new Texture2D());
    ASSERT_TRUE(widened->initWithImage(rgb.get(), PF::RGBA8888));
    EXPECT_TRUE(widened->isOpaque());
    // Replacing texels of a format with alpha may bring translucency.
    const uint8_t texel[4] = {1, 2, 3, 4};
    ASSERT_TRUE(widened->updateWithData(texel, 0, 0, 1, 1));
    EXPECT_FALSE(widened->isOpaque());
    // Raw pixels are not scanned; the same Image decoding again forgets.
    std::vector<uint8_t> raw(16, 255);
    Owned<Texture2D> fromData(new Texture2D());
    ASSERT_TRUE(fromData->initWithData(raw.data(), 16, PF::RGBA8888, 2, 2, Size(2, 2)));
    EXPECT_FALSE(fromData->isOpaque());
    Owned<Image> reused(new Image());
    ASSERT_TRUE(reused->initWithImageFile(fixtures + "/tilemaps/tiles.png"));
    ASSERT_TRUE(reused->initWithImageFile(fixtures + "/images/rgba.tif"));
    EXPECT_FALSE(reused->isOpaque());
}

TEST_F(TextureUpload, ImageFormatChoiceAndPremultipliedFlag) {
    Owned<CraftedImage> image(new CraftedImage(1, 1, PF::RGBA8888, {10, 20, 30, 40}, true));
    // AUTO and NONE keep the image's format.
    for (PF format : {PF::AUTO, PF::NONE}) {
        Owned<Texture2D> texture(new Texture2D());
        ASSERT_TRUE(texture->initWithImage(image.get(), format));
        EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
        EXPECT_TRUE(texture->hasPremultipliedAlpha());
    }
    Owned<Texture2D> converted(new Texture2D());
    ASSERT_TRUE(converted->initWithImage(image.get(), PF::RGBA4444));
    EXPECT_EQ(converted->getPixelFormat(), PF::RGBA4444);
    EXPECT_EQ(converted->getBitsPerPixelForFormat(), 16u);
    EXPECT_STREQ(converted->getStringForFormat(), "RGBA4444");
}

TEST_F(TextureUpload, MipmapLevelsUploadAndWarnWhenNotSquare) {
    std::vector<uint8_t> level0(128 * 64 * 4, 0);
    std::vector<uint8_t> level1(64 * 32 * 4, 0);
    Texture2D::MipmapInfo levels[2];
    levels[0].address = level0.data();
    levels[0].len = static_cast<int>(level0.size());
    levels[1].address = level1.data();
    levels[1].len = static_cast<int>(level1.size());
    LogCapture log;
    Owned<Texture2D> texture(new Texture2D());
    EXPECT_TRUE(texture->initWithMipmaps(levels, 2, PF::RGBA8888, 128, 64));
    EXPECT_TRUE(log.contains("ge: Texture2D. WARNING. Mipmap level 1 is not squared. Texture won't render "
                             "correctly. width=64 != height=32"));
    EXPECT_TRUE(texture->hasMipmaps());
    EXPECT_EQ(unpackAlignment(), 1);
    EXPECT_EQ(textureParameter(*texture.get(), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
}

TEST_F(TextureUpload, FilteringModesTouchGLOnlyWhenTheyChange) {
    std::vector<uint8_t> bytes(16, 0);
    // Without a GL texture only the flag flips; the later upload uses it.
    Owned<Texture2D> texture(new Texture2D());
    texture->setAliasTexParameters();
    ASSERT_TRUE(texture->initWithData(bytes.data(), 16, PF::RGBA8888, 2, 2, Size()));
    EXPECT_EQ(textureParameter(*texture.get(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(*texture.get(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(*texture.get(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);

    // A second call with the mode already set leaves GL alone.
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GL::invalidateStateCache();
    texture->setAliasTexParameters();
    EXPECT_EQ(textureParameter(*texture.get(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    texture->setAntiAliasTexParameters();
    EXPECT_EQ(textureParameter(*texture.get(), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(*texture.get(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    texture->setTexParameters({GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_MIRRORED_REPEAT});
    EXPECT_EQ(textureParameter(*texture.get(), GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(textureParameter(*texture.get(), GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
}

TEST_F(TextureUpload, UpdateWithDataReplacesASubRectangle) {
    std::vector<uint8_t> bytes(2 * 2 * 4, 0);
    Owned<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithData(bytes.data(), 16, PF::RGBA8888, 2, 2, Size()));
    const uint8_t red[4] = {255, 0, 0, 255};
    EXPECT_TRUE(texture->updateWithData(red, 1, 0, 1, 1));
    std::vector<uint8_t> expected(16, 0);
    std::memcpy(&expected[4], red, 4);
    EXPECT_EQ(readTexturePixels(texture.get()), expected);
}

TEST_F(TextureUpload, BitsPerPixelAndFormatNames) {
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::NONE), 0u);
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::AUTO), 0u);
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::RGB888), 24u);
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::AI88), 16u);
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::PVRTC2A), 2u);
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::ETC), 0u);
    EXPECT_EQ(Texture2D::getPixelFormatInfoMap().size(), 19u);  // with the S3TC and ATC rows

    // A texture with no upload has the format AUTO, which has no name.
    Owned<Texture2D> texture(new Texture2D());
    LogCapture log;
    EXPECT_EQ(texture->getStringForFormat(), nullptr);
    EXPECT_TRUE(log.contains("stringForFormat: 0, cannot give useful result"));
}

// With the identity matrices a texture of 2 x 2 pixels drawn at (-1, -1)
// covers the whole clip square, so each texel fills a quarter of the surface.
TEST_F(TextureUpload, DrawAtPointShowsTheImageUpright) {
    const std::vector<uint8_t> pixels{
        255, 0, 0, 255, 0, 255, 0, 255,     // top row: red, green
        0, 0, 255, 255, 255, 255, 255, 255  // bottom row: blue, white
    };
    Owned<Texture2D> texture(new Texture2D());
    texture->setAliasTexParameters();
    ASSERT_TRUE(texture->initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size()));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    texture->drawAtPoint(Vec2(-1, -1));
    EXPECT_EQ(gl.pixel(10, 50), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(gl.pixel(50, 50), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(gl.pixel(10, 10), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(gl.pixel(50, 10), (RGBA{255, 255, 255, 255}));

    glClear(GL_COLOR_BUFFER_BIT);
    texture->drawInRect(Rect(0, 0, 1, 1));  // the top-right quarter of the surface
    EXPECT_EQ(gl.pixel(10, 10), (RGBA{0, 0, 0, 255}));
    EXPECT_EQ(gl.pixel(36, 60), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(gl.pixel(60, 36), (RGBA{255, 255, 255, 255}));
}

}  // namespace
}  // namespace ge::test
