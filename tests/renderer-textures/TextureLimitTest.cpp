// The limit of decoded pixels ("image.maxDecodedBytes") holds for what a
// texture uploads, after its pixels are converted, not only for the image
// a decoder returns.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EngineTest.h"
#include "TestSupport.h"
#include "TextureTestSupport.h"
#include "core/EngineSettings.h"
#include "core/LoadBudget.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace ge::test {
namespace {

using PF = ge::PixelFormat;

void appendBigEndian32(std::string& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(value >> shift));
}

void appendPngChunk(std::string& png, const char* kind, const std::string& body) {
    appendBigEndian32(png, static_cast<uint32_t>(body.size()));
    const std::string typed = std::string(kind, 4) + body;
    png += typed;
    appendBigEndian32(png, static_cast<uint32_t>(
                               crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// A PNG of 1-bit grey pixels, all black: a few bytes that decode to one
// byte a pixel and would become four as RGBA8888.
std::string oneBitGreyPng(uint32_t width, uint32_t height) {
    std::string raw;
    for (uint32_t row = 0; row < height; ++row) raw.append(1 + (width + 7) / 8, '\0');
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                       reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size())),
              Z_OK);
    packed.resize(packedSize);
    std::string png = "\x89PNG\r\n\x1A\n";
    std::string header;
    appendBigEndian32(header, width);
    appendBigEndian32(header, height);
    header += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey
    appendPngChunk(png, "IHDR", header);
    appendPngChunk(png, "IDAT", packed);
    appendPngChunk(png, "IEND", "");
    return png;
}

// A limit of 1 MiB and RGBA8888 as the format PNG textures are made in,
// while the test lives.
class TextureLimit : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        Texture2D::setDefaultAlphaPixelFormat(PF::RGBA8888);
        EngineSettings::getInstance().setString(EngineSettings::kMaxImageBytes, "1048576");
    }
    void TearDown() override {
        EngineSettings::getInstance().setString(EngineSettings::kMaxImageBytes, _savedLimit);
        Texture2D::setDefaultAlphaPixelFormat(_savedFormat);
    }

    static size_t linesWith(const LogCapture& log, const std::string& text) {
        size_t count = 0;
        for (const std::string& line : log.lines()) count += line.find(text) != std::string::npos;
        return count;
    }

private:
    const PF _savedFormat = Texture2D::getDefaultAlphaPixelFormat();
    const std::string _savedLimit = EngineSettings::getInstance().getString(EngineSettings::kMaxImageBytes);
};

// A grey PNG within the limit as decoded is refused when its RGBA8888
// texture would pass it: at its header, before it is decoded, with one line.
TEST_F(TextureLimit, GreyPngWhoseTextureWouldPassTheLimitIsRefused) {
    TempDir folder;
    const std::string big = folder.write("big.png", oneBitGreyPng(1024, 512));     // 512 KiB grey, 2 MiB RGBA
    const std::string edge = folder.write("edge.png", oneBitGreyPng(512, 512));    // 1 MiB RGBA: the limit itself
    Owned<TextureCache> cache(new TextureCache());

    LogCapture log;
    EXPECT_EQ(cache->addImage(big), nullptr);
    EXPECT_EQ(linesWith(log, "more than the limit"), 1u);
    EXPECT_TRUE(log.contains("Image: image of 1024 x 512 pixels needs 2097152 bytes, more than the limit of 1048576"));

    log.clear();
    Texture2D* texture = cache->addImage(edge);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
    EXPECT_EQ(texture->getPixelsWide(), 512);
    EXPECT_EQ(linesWith(log, "more than the limit"), 0u);
}

// Every upload is held to the limit on the bytes of its format, all levels
// together, whoever made the pixels.
TEST_F(TextureLimit, UploadsAreHeldToTheLimitInTheirOwnFormat) {
    struct Case {
        PF format;
        int width, height, levels;
        bool uploaded;
    };
    const Case cases[] = {
        {PF::RGBA8888, 512, 512, 1, true},     // 1 MiB
        {PF::RGBA8888, 1024, 512, 1, false},   // 2 MiB
        {PF::I8, 1024, 1024, 1, true},         // 1 MiB
        {PF::AI88, 1024, 1024, 1, false},      // 2 MiB
        {PF::RGBA8888, 512, 256, 2, true},     // 512 KiB + 128 KiB
        {PF::RGBA8888, 512, 512, 2, false},    // 1 MiB + 256 KiB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + std::to_string(c.levels) +
                     " level(s), format " + std::to_string(static_cast<int>(c.format)));
        const int bytesPerPixel = static_cast<int>(Texture2D::getBitsPerPixelForFormat(c.format)) / 8;
        std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height * bytesPerPixel, 0);
        std::vector<Texture2D::MipmapInfo> levels(static_cast<size_t>(c.levels));
        for (int i = 0, w = c.width, h = c.height; i < c.levels; ++i, w /= 2, h /= 2) {
            levels[static_cast<size_t>(i)].address = pixels.data();
            levels[static_cast<size_t>(i)].len = w * h * bytesPerPixel;
        }
        LogCapture log;
        Owned<Texture2D> texture(new Texture2D());
        EXPECT_EQ(texture->initWithMipmaps(levels.data(), c.levels, c.format, c.width, c.height), c.uploaded);
        EXPECT_EQ(texture->getName() != 0, c.uploaded);
        EXPECT_EQ(linesWith(log, "more than the limit of 1048576"), c.uploaded ? 0u : 1u);
    }
}

// Within a load an image is charged the pixels its header declares before
// it is decoded, and a load past its texture bytes decodes nothing more; the
// texture made from the image charges only what its upload takes beyond
// them (a grey image made RGBA8888: three bytes a pixel more), never the
// image's bytes twice.
TEST_F(TextureLimit, ImagesAreChargedToTheLoadOnceBeforeTheyAreDecoded) {
    TempDir folder;
    const std::string first = folder.write("first.png", oneBitGreyPng(256, 256));  // 64 KiB grey, 256 KiB RGBA
    const std::string second = folder.write("second.png", oneBitGreyPng(256, 256));
    const LoadBudget::Limits saved = LoadBudget::limits();
    struct Case {
        size_t textureBytes;
        bool firstMade;
    };
    const Case cases[] = {{256 * 256 * 4, true}, {256 * 256 * 4 - 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textureBytes);
        LoadBudget::Limits limits = saved;
        limits.textureBytes = c.textureBytes;
        LoadBudget::setLimits(limits);
        Owned<TextureCache> cache(new TextureCache());
        LogCapture log;
        {
            LoadBudget::Scope load("two images");
            EXPECT_EQ(cache->addImage(first) != nullptr, c.firstMade);
            EXPECT_EQ(load.exceeded(), !c.firstMade);
            // The decode alone is refused (and the load with it) once the
            // budget cannot take its declared pixels.
            Owned<Image> image(new Image());
            EXPECT_FALSE(image->initWithImageFile(second));
            EXPECT_TRUE(load.exceeded());
            EXPECT_EQ(image->getData(), nullptr);
        }
        EXPECT_EQ(linesWith(log, "load budget: two images asks for more than " + std::to_string(c.textureBytes) +
                                     " texture bytes"),
                  1u);
    }
    LoadBudget::setLimits(saved);
}

}  // namespace
}  // namespace ge::test
