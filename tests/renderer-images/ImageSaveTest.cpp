/*
 * Saves images with Image::saveToFile into a temporary folder and checks the file that results, by
 * its first bytes or by decoding it again. Most sources come from decode(), whose RGBA pixels are
 * premultiplied; one is built from raw straight-alpha bytes. Since loading a PNG premultiplies,
 * comparing the reloaded pixels shows whether the save handled alpha correctly. The last tests
 * cover refused saves and replacing an existing file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ImageTestUtil.h"
#include "TestSupport.h"

namespace ge::test {
namespace {

// A file that cannot be opened gives an empty vector, which neither signature check below accepts.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The size is tested first so that the indexing stays inside an empty or truncated file.
bool isPngFile(const Bytes& bytes) { return bytes.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P'; }
bool isJpegFile(const Bytes& bytes) { return bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8; }

// A 2 × 2 premultiplied RGBA image, as the PNG decoder produces it.
ImagePtr premultipliedRgba() { return decode(readFixture("rgba.png")); }

TEST(ImageSave, FormatFollowsTheFinalExtension) {
    TempDir dir;
    ImagePtr image = premultipliedRgba();
    ASSERT_NE(image, nullptr);
    struct Case {
        const char* name;
        bool png;
    };
    // Letter case does not matter, only the part after the last dot counts, and a name without an
    // extension is written as JPEG.
    const Case cases[] = {
        {"shot.png", true}, {"shot.PNG", true}, {"shot.jpg", false},
        {"shot.png.jpg", false}, {"shot.jpg.png", true}, {"shot", false},
    };
    for (const Case& c : cases) {
        const std::string path = dir.str() + "/" + c.name;
        ASSERT_TRUE(image->saveToFile(path, true)) << c.name;
        const Bytes bytes = readFile(path);
        EXPECT_EQ(isPngFile(bytes), c.png) << c.name;
        // Checked as well as the PNG signature, so a file in neither format fails instead of
        // passing as "not PNG".
        EXPECT_EQ(isJpegFile(bytes), !c.png) << c.name;
    }
}

TEST(ImageSave, PngWithAlphaRoundTrips) {
    TempDir dir;
    ImagePtr image = premultipliedRgba();
    ASSERT_NE(image, nullptr);
    const std::string path = dir.str() + "/shot.PNG";
    ASSERT_TRUE(image->saveToFile(path, false));

    ImagePtr reloaded = decode(readFile(path));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(reloaded->getBitPerPixel(), 32);
    // Must stop the test on a mismatch, because the loop indexes both buffers by the first image's
    // length.
    ASSERT_EQ(reloaded->getDataLen(), image->getDataLen());
    for (ssize_t i = 0; i < image->getDataLen(); ++i) {
        // Saving has to divide the colours by alpha and loading multiplies them again; the
        // rounding may move a byte by one.
        EXPECT_NEAR(reloaded->getData()[i], image->getData()[i], 1) << "byte " << i;
    }
}

TEST(ImageSave, StraightAlphaIsWrittenUnchanged) {
    TempDir dir;
    const unsigned char pixels[8] = {200, 100, 50, 128, 10, 20, 30, 255};
    Image image;
    // The last argument marks the pixels as not premultiplied, so the save must not divide by
    // alpha. If it did, the first pixel's 50 would be written as about 50 × 255 / 128 = 99 and
    // come back near 50 instead of 25.
    ASSERT_TRUE(image.initWithRawData(pixels, 8, 2, 1, 8, false));
    const std::string path = dir.str() + "/straight.png";
    ASSERT_TRUE(image.saveToFile(path, false));
    ImagePtr reloaded = decode(readFile(path));
    ASSERT_NE(reloaded, nullptr);
    // Loading premultiplies: ((128 + 1) × 200) >> 8 = 100.
    EXPECT_EQ(pixelsOf(*reloaded), (Bytes{100, 50, 25, 128, 10, 20, 30, 255}));
}

TEST(ImageSave, JpegAndToRgbDropAlpha) {
    TempDir dir;
    ImagePtr image = premultipliedRgba();
    ASSERT_NE(image, nullptr);
    // JPEG loses alpha even when toRgb is false, while a PNG loses it only on request. The JPEG is
    // checked for format and size alone, because its compression does not keep exact bytes.
    for (auto [name, toRgb] : {std::pair{"shot.jpg", false}, std::pair{"flat.png", true}}) {
        const std::string path = dir.str() + "/" + name;
        ASSERT_TRUE(image->saveToFile(path, toRgb)) << name;
        ImagePtr reloaded = decode(readFile(path));
        ASSERT_NE(reloaded, nullptr) << name;
        EXPECT_EQ(reloaded->getRenderFormat(), PixelFormat::RGB888) << name;
        EXPECT_EQ(reloaded->getWidth(), 2);
        EXPECT_EQ(reloaded->getHeight(), 2);
    }
    // The PNG keeps the colour bytes exactly.
    ImagePtr flat = decode(readFile(dir.str() + "/flat.png"));
    ASSERT_NE(flat, nullptr);
    // Four pixels of three bytes. Dropping alpha does not divide by it: the first pixel stays at
    // its premultiplied 100, 50, 25.
    EXPECT_EQ(pixelsOf(*flat), (Bytes{100, 50, 25, 255, 255, 255, 0, 0, 0, 64, 0, 0}));
}

TEST(ImageSave, RgbImageSavesAsRgb) {
    TempDir dir;
    ImagePtr image = decode(readFixture("rgb.png"));
    ASSERT_NE(image, nullptr);
    const std::string path = dir.str() + "/rgb.png";
    ASSERT_TRUE(image->saveToFile(path, false));
    ImagePtr reloaded = decode(readFile(path));
    ASSERT_NE(reloaded, nullptr);
    // Without alpha nothing is multiplied or divided, so the bytes must match exactly.
    EXPECT_EQ(pixelsOf(*reloaded), pixelsOf(*image));
}

// Three separate reasons to refuse: a grey pixel format, an image with no pixels, and a folder
// that does not exist and must not be created.
TEST(ImageSave, RefusesWhatItCannotWrite) {
    TempDir dir;
    LogCapture capture;
    ImagePtr grey = decode(readFixture("grey8.png"));
    ASSERT_NE(grey, nullptr);
    EXPECT_FALSE(grey->saveToFile(dir.str() + "/grey.png", false));

    Image empty;
    EXPECT_FALSE(empty.saveToFile(dir.str() + "/empty.png", false));

    ImagePtr image = premultipliedRgba();
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->saveToFile(dir.str() + "/missing/folder/shot.png", false));
    // Nothing, not even a temporary file, is left behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ImageSave, ReplacesAnExistingFileWhole) {
    TempDir dir;
    const std::string path = dir.write("shot.png", std::string(100000, 'x'));
    ImagePtr image = premultipliedRgba();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->saveToFile(path, false));
    EXPECT_TRUE(isPngFile(readFile(path)));
    // The old file held 100000 bytes, so writing over its start without truncating would leave the
    // size unchanged.
    EXPECT_LT(std::filesystem::file_size(path), 1000u);
    // One entry means the save left no temporary file beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace ge::test
