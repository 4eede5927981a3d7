/*
 * Loads images from disk through Image and checks the result: format, pixel layout, alpha, and the
 * log lines on failure. Each test gets its own temporary folder that serves as the resource root,
 * so names relative to it and full paths reach the same files. Fixtures are placed there under
 * chosen names, because the name matters: it pairs a JPEG with its mask and decides whether a TGA
 * draws a warning. Damaged inputs are made by cutting or flipping bytes of good fixtures.
 */
#include <gtest/gtest.h>

#include "renderer/decoders/TGAlib.h"
#include "ImageTestUtil.h"
#include "ResourceRoot.h"
#include "TestSupport.h"
#include "core/FileUtils.h"

namespace ge::test {
namespace {

// Files are read through the FileUtils singleton, rooted in a fresh folder.
class ImageFile : public ::testing::Test {
protected:
    // Copies a fixture into the resource folder under another name.
    std::string place(const std::string& fixture, const std::string& name) {
        // Returns the path of the written copy, which tests compare with the paths in log lines or
        // pass to readers that take a full path.
        return _dir.write(name, toString(readFixture(fixture)));
    }

    TempDir _dir;
    // Must stay declared after _dir: members are initialised in declaration order, and this one
    // needs the folder's path. It is also destroyed first, while the folder still exists.
    ResourceRoot _root{_dir.str()};
};

// The mask is found by its name, the same stem with .msk. The merged picture reports PNG as its
// type although the file is a JPEG.
TEST_F(ImageFile, JpegWithGreyMaskGetsItsAlpha) {
    place("colour.jpg", "art/b.jpg");
    place("colour.msk", "art/b.msk");
    Image image;
    ASSERT_TRUE(image.initWithImageFile("art/b.jpg"));
    EXPECT_EQ(image.getFilePath(), _dir.str() + "/art/b.jpg");
    EXPECT_EQ(image.getFileType(), Image::Format::PNG);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    ASSERT_EQ(image.getDataLen(), 16 * 16 * 4);
    // The colours are already scaled by the alpha of 128, as hasPremultipliedAlpha reports.
    EXPECT_EQ(Bytes(image.getData(), image.getData() + 4), (Bytes{100, 50, 25, 128}));
}

TEST_F(ImageFile, JpegWithoutUsableMaskFileDecodesPlain) {
    place("colour.jpg", "plain.jpg");
    place("colour.jpg", "empty.jpg");
    // An empty mask file counts as no mask, where one that does not fit makes the load fail.
    _dir.write("empty.msk", "");
    for (const char* name : {"plain.jpg", "empty.jpg"}) {
        Image image;
        ASSERT_TRUE(image.initWithImageFile(name)) << name;
        EXPECT_EQ(image.getFileType(), Image::Format::JPG) << name;
        EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGB888) << name;
        EXPECT_FALSE(image.hasPremultipliedAlpha()) << name;
    }
}

TEST_F(ImageFile, MaskThatDoesNotFitFailsTheWholeLoad) {
    place("colour.jpg", "colour.jpg");
    place("colour_mask.msk", "colour.msk");
    place("colour.jpg", "narrow.jpg");
    place("narrow_mask.msk", "narrow.msk");
    for (const char* name : {"colour.jpg", "narrow.jpg"}) {
        Image image;
        EXPECT_FALSE(image.initWithImageFile(name)) << name;
        EXPECT_EQ(image.getData(), nullptr) << name;
    }
}

TEST_F(ImageFile, GreyJpegGivesOneBytePerPixel) {
    place("grey.jpg", "grey.jpg");
    Image image;
    ASSERT_TRUE(image.initWithImageFileFullPath(_dir.str() + "/grey.jpg"));
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::I8);
    EXPECT_EQ(image.getDataLen(), 64);
}

TEST_F(ImageFile, GzipAndGezContainersAreUnwrapped) {
    Image reference;
    place("rgb.png", "rgb.png");
    ASSERT_TRUE(reference.initWithImageFile("rgb.png"));
    for (const char* name : {"rgb.png.gz", "rgb.png.gez"}) {
        place(name, name);
        Image image;
        ASSERT_TRUE(image.initWithImageFile(name)) << name;
        // The type reported is that of the picture inside, not of its wrapper.
        EXPECT_EQ(image.getFileType(), Image::Format::PNG) << name;
        EXPECT_EQ(pixelsOf(image), pixelsOf(reference)) << name;
    }
}

TEST_F(ImageFile, ContainerThatUnwrapsToNothingFails) {
    Bytes gzip = readFixture("rgb.png.gz");
    // A gzip header takes at least 10 bytes, so at most 2 bytes of compressed data are left.
    gzip.resize(12);
    Bytes gez = readFixture("rgb.png.gez");
    // XOR with 0xFF changes the byte whatever it was, so the damage does not depend on the
    // fixture's contents.
    gez[20] ^= 0xFF;
    for (const Bytes& bytes : {gzip, gez}) {
        Image image;
        EXPECT_FALSE(image.initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size())));
    }
}

TEST_F(ImageFile, TgaUnderAnotherSuffixDecodesWithAWarning) {
    struct Case {
        const char* name;
        bool warns;
    };
    // The suffix is compared without regard to case, and a bare "tga" with no dot does not count
    // as one.
    const Case cases[] = {{"map.png", true}, {"map.tga", false}, {"MAP.TGA", false}, {"tga", true}};
    for (const Case& c : cases) {
        const std::string path = place("rgb24.tga", c.name);
        // A fresh capture for each case keeps the warning for map.png from being counted against
        // map.tga.
        LogCapture capture;
        Image image;
        ASSERT_TRUE(image.initWithImageFile(c.name)) << c.name;
        EXPECT_EQ(image.getFileType(), Image::Format::TGA) << c.name;
        EXPECT_EQ(capture.contains("Image WARNING: the image file suffix is not tga, but parsed as a tga image file. FILE: " +
                                   path),
                  c.warns)
            << c.name;
    }
    // Data given directly has no name to complain about.
    LogCapture capture;
    EXPECT_NE(decode(readFixture("rgb24.tga")), nullptr);
    EXPECT_FALSE(capture.contains("suffix is not tga"));
}

TEST_F(ImageFile, MissingFileFails) {
    Image image;
    EXPECT_FALSE(image.initWithImageFile("nothing-here.png"));
    EXPECT_FALSE(image.initWithImageFileFullPath(_dir.str() + "/nothing-here.png"));
    // A file that exists but holds nothing fails like a missing one.
    _dir.write("empty.png", "");
    EXPECT_FALSE(image.initWithImageFile("empty.png"));
}

TEST_F(ImageFile, ADamagedOrTruncatedFileIsNamedInTheLog) {
    struct Case {
        const char* fixture;
        const char* name;
        size_t keep;    // bytes kept (0: all)
        long flipAt;    // byte flipped counted from the end (0: none)
    };
    const Case cases[] = {
        {"rgb.png", "damaged.png", 0, 20},      // inside the last IDAT: its check fails
        {"rgb.png", "truncated.png", 60, 0},
        {"rgba_lossless.webp", "truncated.webp", 40, 0},
        {"rgba_lossless.webp", "damaged.webp", 0, 8},
    };
    for (const Case& c : cases) {
        std::string bytes = toString(readFixture(c.fixture));
        if (c.keep) bytes.resize(c.keep);
        // Counts from the end after any cut above: 20 in a 100-byte file changes byte 80, and 1
        // would be the last byte.
        if (c.flipAt) bytes[bytes.size() - c.flipAt] ^= 0x5a;
        const std::string path = _dir.write(c.name, bytes);
        LogCapture capture;
        Image image;
        EXPECT_FALSE(image.initWithImageFile(c.name)) << c.name;
        // The decoder's own reason, in the one line, which names the file.
        const std::vector<std::string> lines = capture.lines();
        // Stops the test here when there is no line, since the checks below read lines[0].
        ASSERT_EQ(lines.size(), 1u) << c.name;
        // Searching backwards from position 0 can match only at the start, so the line has to
        // begin with the path.
        EXPECT_EQ(lines[0].rfind(path + ": ", 0), 0u) << lines[0];
        // The 2 stands for the ": " after the path: some reason must follow it.
        EXPECT_GT(lines[0].size(), path.size() + 2) << lines[0];
    }
}

TEST_F(ImageFile, TgaReaderReadsFiles) {
    const std::string path = place("rle24.tga", "tiles.tga");
    TgaImage* tga = readTGAFile(path);
    ASSERT_NE(tga, nullptr);
    EXPECT_EQ(tga->status, TgaStatus::Ok);
    EXPECT_EQ(tga->width, 4);
    EXPECT_EQ(tga->imageData[0], 10);
    // The reader hands over ownership, so the caller frees the image once its fields have been
    // read.
    freeTGAImage(tga);
    EXPECT_EQ(readTGAFile(_dir.str() + "/missing.tga"), nullptr);
}

}  // namespace
}  // namespace ge::test
