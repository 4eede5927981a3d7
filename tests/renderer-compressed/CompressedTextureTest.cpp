// Compressed files as textures on the GL driver: S3TC data uploaded as it is
// where the driver has the extension, the software-decoded levels of every
// other format, and the software decoders checked against the driver's own.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CompressedFixtures.h"
#include "CompressedTestUtil.h"
#include "EngineTest.h"
#include "TestSupport.h"
#include "TextureTestSupport.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "renderer/decoders/ETC1.h"
#include "renderer/decoders/S3TC.h"

namespace ge::test {
namespace {

using PF = ge::PixelFormat;

// Checks compressed images on a real GL context, from the file or block data to the texels read
// back. Files go through decodeExact into an Image, then into a Texture2D, and the result is
// compared with the expected pixels by name. Capability overrides choose between GPU formats and
// software decoding while the image is decoded, so they must exist before that step. A last test
// skips the file readers and gives the same generated blocks to the software decoders and to the
// driver.
const ExpectedFixture& fixture(const std::string& name) {
    for (const ExpectedFixture& f : expectedFixtures()) {
        if (name == f.file) return f;
    }
    ADD_FAILURE() << "no expectations for " << name;
    // The function returns a reference, so the fallback entry has to outlive the call. It has no
    // levels.
    static const ExpectedFixture none{"", 4, {}};
    return none;
}

// OpenGL ES 2 cannot read a texture's contents back directly, and a compressed texture cannot
// serve as a framebuffer's colour attachment, so the texels are recovered by drawing them.
class CompressedTexture : public GLTest {
protected:
    // Draws the texture over the whole surface with nearest filtering and
    // reads back the centre of every texel: RGBA, rows top first.
    Bytes drawnTexels(Texture2D* texture) {
        // With linear filtering, neighbouring texels would mix and the byte comparisons would
        // fail.
        texture->setAliasTexParameters();
        // Blending would mix translucent texels with the cleared surface; without it their colour
        // and alpha arrive as sampled.
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // From -1 and 2 wide, the rectangle covers the whole clip space and so the whole surface.
        texture->drawInRect(Rect(-1, -1, 2, 2));
        const int width = texture->getPixelsWide();
        const int height = texture->getPixelsHigh();
        Bytes texels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The half aims at the texel's middle: with 8 texels on a surface 64 wide, x = 0
                // reads pixel 4 and x = 7 reads pixel 60, well away from the edges.
                const int px = static_cast<int>((x + 0.5) * gl.width() / width);
                // GL counts rows from the bottom, hence the flip: with 8 rows on a height of 64, y
                // = 0 reads row 63 - 4 = 59.
                const int py = gl.height() - 1 - static_cast<int>((y + 0.5) * gl.height() / height);
                const RGBA pixel = gl.pixel(px, py);
                texels.insert(texels.end(), pixel.begin(), pixel.end());
            }
        }
        return texels;
    }
};

// Expected RGB888 pixels as RGBA with opaque alpha.
Bytes withAlpha(const std::vector<unsigned char>& rgb) {
    Bytes rgba;
    // Three bytes become four, so 10, 20, 30 gives 10, 20, 30, 255. An incomplete pixel at the end
    // is dropped.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    return rgba;
}

TEST_F(CompressedTexture, S3TCStaysCompressedAndDrawsItsPixels) {
    // Without the extension the reader would decode in software, and the checks for a compressed
    // image could not hold.
    if (!Configuration::getInstance()->supportsS3TC()) GTEST_SKIP() << "the GL driver has no S3TC";
    for (const char* file : {"dxt1_mips.dds", "dxt1_holes.dds", "dxt5_8x4.dds", "imagemagick_red_dxt1.dds"}) {
        SCOPED_TRACE(file);
        const ExpectedFixture& expected = fixture(file);
        InspectablePtr image = decodeExact(readCompressedFixture(file));
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->isCompressed());
        EXPECT_EQ(image->getNumberOfMipmaps(), static_cast<int>(expected.levels.size()));

        Owned<Texture2D> texture(new Texture2D());
        ASSERT_TRUE(texture->initWithImage(image.get()));
        // The texture has to keep the image's compressed format; a conversion on the way would
        // show here.
        EXPECT_EQ(texture->getPixelFormat(), image->getRenderFormat());
        // The drawn texels are RGBA, so these fixtures need expectations of four bytes per pixel.
        // The match is exact, with no tolerance.
        EXPECT_EQ(drawnTexels(texture.get()), expected.levels[0].pixels);
    }
}

TEST_F(CompressedTexture, SoftwareDecodedLevelsUploadAsPlainPixels) {
    // Lives across the whole loop, so that each file is decoded in software even on a driver that
    // has the formats.
    SoftwareDecodingOnly software;
    for (const char* file : {"dxt1_mips.dds", "dxt3_6x6.dds", "pvr3_pvrtc4_mips.pvr", "pvr3_etc1_mips.pvr",
                             "atc_rgb_mips.ktx", "atc_interp_8x4.ktx", "etc1_6x5.pkm", "pvr2_pvrtc2_16x8.pvr"}) {
        SCOPED_TRACE(file);
        const ExpectedFixture& expected = fixture(file);
        InspectablePtr image = decodeExact(readCompressedFixture(file));
        ASSERT_NE(image, nullptr);
        Owned<Texture2D> texture(new Texture2D());
        ASSERT_TRUE(texture->initWithImage(image.get()));
        EXPECT_EQ(texture->hasMipmaps(), expected.levels.size() > 1);
        // Reading back yields RGBA whatever the upload format, so three-byte expectations are
        // widened with an alpha of 255 first.
        const Bytes level0 = expected.bytesPerPixel == 3 ? withAlpha(expected.levels[0].pixels)
                                                         : Bytes(expected.levels[0].pixels);
        EXPECT_EQ(readTexturePixels(texture.get()), level0);
    }
}

// Blocks with every index and endpoint pattern, built from a fixed seed.
Bytes patternedBlocks(size_t bytes, uint32_t seed) {
    Bytes data(bytes);
    for (unsigned char& byte : data) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on each platform and
        // a failure can be repeated.
        seed = seed * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        byte = static_cast<unsigned char>(seed >> 24);
    }
    return data;
}

// Largest difference of any byte.
int largestDifference(const Bytes& a, const Bytes& b) {
    // Different sizes start at 256, more than two bytes can differ by, so they fail whatever
    // tolerance is allowed.
    int largest = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// Patterned blocks of every kind the decoders have, decoded by our software
// and by the driver: an engine texture is redefined with the compressed level.
TEST_F(CompressedTexture, SoftwareDecodersAgreeWithTheDriver) {
    constexpr GLenum kEtc1 = 0x8D64;
    struct Case {
        const char* what;
        const char* extension;
        GLenum internalFormat;
        size_t bytes;
        // The driver may round the interpolated thirds of S3TC differently.
        int tolerance;
        // A plain function pointer, so the lambdas cannot capture anything and repeat the 16 x 16
        // size. The output arrives sized for RGBA, 1024 bytes.
        void (*decode)(const Bytes& blocks, Bytes& out);
    };
    const Case cases[] = {
        {"DXT1", "GL_EXT_texture_compression_s3tc", 0x83F1, s3tcDataSize(16, 16, S3TCDecodeFlag::DXT1), 1,
         [](const Bytes& blocks, Bytes& out) { decodeS3TC(blocks.data(), out.data(), 16, 16, S3TCDecodeFlag::DXT1); }},
        {"DXT3", "GL_EXT_texture_compression_s3tc", 0x83F2, s3tcDataSize(16, 16, S3TCDecodeFlag::DXT3), 1,
         [](const Bytes& blocks, Bytes& out) { decodeS3TC(blocks.data(), out.data(), 16, 16, S3TCDecodeFlag::DXT3); }},
        {"DXT5", "GL_EXT_texture_compression_s3tc", 0x83F3, s3tcDataSize(16, 16, S3TCDecodeFlag::DXT5), 1,
         [](const Bytes& blocks, Bytes& out) { decodeS3TC(blocks.data(), out.data(), 16, 16, S3TCDecodeFlag::DXT5); }},
        {"ETC1", "GL_OES_compressed_ETC1_RGB8_texture", kEtc1, etc1DataSize(16, 16), 0,
         [](const Bytes& blocks, Bytes& out) {
             // This decoder writes three bytes per pixel in rows of 48, so its result is widened
             // to RGBA before the comparison.
             Bytes rgb(16 * 16 * 3);
             ASSERT_EQ(decodeETC1Image(blocks.data(), rgb.data(), 16, 16, 3, 16 * 3), 0);
             out = withAlpha(rgb);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!Configuration::getInstance()->checkForGLExtension(c.extension)) {
            // A missing extension counts as a failure here, not as a skip, and the remaining kinds
            // are still compared.
            ADD_FAILURE() << "the GL driver lacks " << c.extension;
            continue;
        }
        // The seed depends on the format, so each kind gets its own blocks, the same on each run.
        const Bytes blocks = patternedBlocks(c.bytes, 77u + static_cast<uint32_t>(c.internalFormat));
        Bytes ours(16 * 16 * 4);
        c.decode(blocks, ours);

        Bytes zeros(16 * 16 * 4, 0);
        Owned<Texture2D> texture(new Texture2D());
        // The plain upload gives the engine texture its name, size and format for drawing; its
        // level 0 is then replaced by the compressed one.
        ASSERT_TRUE(texture->initWithData(zeros.data(), static_cast<ssize_t>(zeros.size()), PF::RGBA8888, 16, 16, Size()));
        // Binding through the engine's cache keeps its record in step with GL; a bare
        // glBindTexture would leave the cache out of date.
        GL::bindTexture2D(texture->getName());
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, c.internalFormat, 16, 16, 0, static_cast<GLsizei>(blocks.size()),
                               blocks.data());
        // GL ignores an upload it rejects, for instance for a wrong data size, and the zeros would
        // then be drawn and compared instead.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_LE(largestDifference(drawnTexels(texture.get()), ours), c.tolerance);
    }
}

}  // namespace
}  // namespace ge::test
