/*
 * Decodes fixture files and hand-built bytes through Image and compares format, size, alpha state
 * and pixels with known values, for PNG, JPEG, TIFF, WebP, TGA and raw input. Most valid files run
 * through expectDecodes, which takes a DecodeCase and checks every property. Damaged input is made
 * by patching or cutting a good fixture, so that one defect alone explains the refusal; the log
 * text is often checked as well. Whether colours come out multiplied by alpha depends on the
 * source format, so each case states it.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>

#include "ImageTestUtil.h"
#include "TestSupport.h"

namespace ge::test {
namespace {

// The expected result for one fixture. pixels lists the rows without padding, so its length is
// width × height × bytes per pixel: the 3 × 2 I8 image has 6 entries.
struct DecodeCase {
    const char* file;
    Image::Format fileType;
    PixelFormat format;
    int width;
    int height;
    bool premultiplied;
    Bytes pixels;
};

// A failed ASSERT leaves only this function, so a loop over cases goes on to the next file; the
// trace puts the file name into each message.
void expectDecodes(const DecodeCase& c) {
    SCOPED_TRACE(c.file);
    ImagePtr image = decode(readFixture(c.file));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getFileType(), c.fileType);
    EXPECT_EQ(image->getRenderFormat(), c.format);
    EXPECT_EQ(image->getWidth(), c.width);
    EXPECT_EQ(image->getHeight(), c.height);
    EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied);
    EXPECT_EQ(pixelsOf(*image), c.pixels);
}

TEST(ImagePng, ColourTypesGiveTheirPixelFormats) {
    // Two-bit grey is spread over the full range, so samples 0 to 3 become 0, 85, 170 and 255. Of
    // these formats only RGBA8888 is premultiplied: grey 200 under alpha 128 stays 200 in AI88,
    // while green 255 under alpha 127 becomes (128 × 255) >> 8 = 127. A pixel matching the colour
    // key ends as four zeros.
    const DecodeCase cases[] = {
        {"grey8.png", Image::Format::PNG, PixelFormat::I8, 3, 2, false, {0, 128, 255, 10, 20, 30}},
        {"grey2.png", Image::Format::PNG, PixelFormat::I8, 4, 1, false, {0, 85, 170, 255}},
        {"rgb.png", Image::Format::PNG, PixelFormat::RGB888, 2, 2, false, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}},
        {"rgb16.png", Image::Format::PNG, PixelFormat::RGB888, 1, 1, false, {0x12, 0x56, 0x9A}},
        {"grey_alpha.png", Image::Format::PNG, PixelFormat::AI88, 2, 1, false, {200, 128, 50, 0}},
        // ((A + 1) × c) >> 8: 200 under alpha 128 becomes 100, 255 under 64 becomes 64.
        {"rgba.png", Image::Format::PNG, PixelFormat::RGBA8888, 2, 2, true,
         {100, 50, 25, 128, 255, 255, 255, 255, 0, 0, 0, 0, 64, 0, 0, 64}},
        {"palette_trns.png", Image::Format::PNG, PixelFormat::RGBA8888, 3, 1, true,
         {255, 0, 0, 255, 0, 127, 0, 127, 0, 0, 255, 255}},
        {"rgb_colour_key.png", Image::Format::PNG, PixelFormat::RGBA8888, 2, 1, true, {0, 0, 0, 0, 9, 9, 9, 255}},
    };
    for (const DecodeCase& c : cases) {
        expectDecodes(c);
    }
}

TEST(ImagePng, InterlacedImageComesOutInPlainRowOrder) {
    ImagePtr image = decode(readFixture("rgb_interlaced.png"));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getWidth(), 5);
    ASSERT_EQ(image->getHeight(), 5);
    // Red follows the column and green the row, so no two pixels are alike and a misplaced
    // interlace pass shows. Pixel (3, 2), for example, is 30, 20, 5.
    Bytes expected;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            expected.insert(expected.end(), {static_cast<unsigned char>(10 * x), static_cast<unsigned char>(10 * y),
                                             static_cast<unsigned char>(x + y)});
        }
    }
    EXPECT_EQ(pixelsOf(*image), expected);
}

TEST(ImagePng, AlphaQueriesFollowThePixelFormatTable) {
    ImagePtr rgba = decode(readFixture("rgba.png"));
    ImagePtr rgb = decode(readFixture("rgb.png"));
    ImagePtr greyAlpha = decode(readFixture("grey_alpha.png"));
    ASSERT_TRUE(rgba && rgb && greyAlpha);
    EXPECT_TRUE(rgba->hasAlpha());
    EXPECT_EQ(rgba->getBitPerPixel(), 32);
    EXPECT_FALSE(rgb->hasAlpha());
    EXPECT_EQ(rgb->getBitPerPixel(), 24);
    EXPECT_TRUE(greyAlpha->hasAlpha());
    EXPECT_EQ(greyAlpha->getBitPerPixel(), 16);
    EXPECT_FALSE(rgba->isCompressed());

    Image empty;
    EXPECT_EQ(empty.getRenderFormat(), PixelFormat::NONE);
    EXPECT_EQ(empty.getBitPerPixel(), 0);
    EXPECT_FALSE(empty.hasAlpha());
    // An image without pixels already reports premultiplied alpha, so the flag says nothing about
    // whether anything was decoded.
    EXPECT_TRUE(empty.hasPremultipliedAlpha());
    EXPECT_EQ(empty.getFileType(), Image::Format::UNKNOWN);
}

TEST(ImagePng, SizesBeyondThirtyTwoBitsAreRefusedBeforeAllocating) {
    // A valid header claiming 100000 × 100000 RGBA pixels (40 GB) over a tiny body.
    Bytes bytes = readFixture("rgba.png");
    const unsigned char size[8] = {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0};
    // Width and height start at byte 16, after the 8-byte signature and the length and type of the
    // first chunk. Both are big-endian: 0x000186A0 is 100000.
    std::copy(size, size + 8, bytes.begin() + 16);
    // Keep the header's checksum valid so only the size can be objected to.
    uint32_t crc = crc32(0, bytes.data() + 12, 17);
    for (int i = 0; i < 4; ++i) {
        bytes[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    }
    LogCapture capture;
    EXPECT_EQ(decode(bytes), nullptr);
    EXPECT_TRUE(capture.contains("image of 100000 x 100000 pixels is larger than the maximum texture size"));
}

TEST(ImagePng, CorruptDataFailsWithTheLibraryMessage) {
    Bytes bytes = readFixture("rgb.png");
    // A PNG ends with a 12-byte IEND chunk, so this cut leaves the pixel data whole and the reader
    // runs out of input only at the very end. That still has to fail the decode.
    bytes.resize(bytes.size() - 6);
    LogCapture capture;
    Image image;
    EXPECT_FALSE(image.initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size())));
    EXPECT_TRUE(capture.contains("pngReaderCallback failed"));
}

TEST(ImageJpeg, ColourAndGreyscaleFiles) {
    Bytes colour;
    // A single flat colour has no detail for the lossy compression to disturb, so even a JPEG can
    // be compared byte for byte.
    for (int i = 0; i < 16 * 16; ++i) {
        colour.insert(colour.end(), {200, 100, 50});
    }
    expectDecodes({"colour.jpg", Image::Format::JPG, PixelFormat::RGB888, 16, 16, false, colour});
    // The parentheses matter: Bytes(64, 77) is 64 bytes of value 77, one per pixel of the 8 × 8
    // image, while braces would make a list of two bytes.
    expectDecodes({"grey.jpg", Image::Format::JPG, PixelFormat::I8, 8, 8, false, Bytes(64, 77)});
}

TEST(ImageJpeg, ProgressiveFileDecodesLikeTheBaselineOne) {
    ImagePtr baseline = decode(readFixture("colour.jpg"));
    ImagePtr progressive = decode(readFixture("colour_progressive.jpg"));
    ASSERT_TRUE(baseline && progressive);
    ASSERT_EQ(progressive->getDataLen(), baseline->getDataLen());
    // A difference of up to 2 per byte is accepted, as the two files are separate lossy encodings.
    for (ssize_t i = 0; i < baseline->getDataLen(); ++i) {
        ASSERT_NEAR(progressive->getData()[i], baseline->getData()[i], 2) << "byte " << i;
    }
}

TEST(ImageJpeg, HugeDimensionsAreRefusedBeforeDecoding) {
    // Patch the frame header's height and width to 65500 × 65500.
    Bytes bytes = readFixture("colour.jpg");
    size_t sof = 2;
    // Walks the segments after the 2-byte start marker until it meets the baseline frame header,
    // FF C0. A segment's big-endian length includes its own two bytes but not the marker, hence
    // the step of 2 plus the length.
    while (sof + 9 < bytes.size() && !(bytes[sof] == 0xFF && bytes[sof + 1] == 0xC0)) {
        sof += 2 + ((bytes[sof + 2] << 8) | bytes[sof + 3]);
    }
    // Stops the test if no frame header was found, before the writes below could go past the end.
    ASSERT_LT(sof + 9, bytes.size());
    // Behind the marker (2 bytes), the length (2) and the precision (1) come height and width, two
    // bytes each, so they sit at offsets 5 to 8. 0xFFDC is 65500.
    bytes[sof + 5] = 0xFF;
    bytes[sof + 6] = 0xDC;
    bytes[sof + 7] = 0xFF;
    bytes[sof + 8] = 0xDC;
    LogCapture capture;
    EXPECT_EQ(decode(bytes), nullptr);
    EXPECT_TRUE(capture.contains("image of 65500 x 65500 pixels is larger than the maximum texture size"));
}

TEST(ImageJpeg, TruncatedDataFailsInsteadOfPaddingTheImage) {
    const Bytes bytes = readFixture("colour.jpg");
    // Cut inside the entropy-coded data: the headers are whole.
    const Bytes cut(bytes.begin(), bytes.end() - 8);
    // libjpeg by default only warns about a premature end and fills in the missing part, so the
    // decoder has to treat that condition as an error itself.
    LogCapture capture;
    EXPECT_EQ(decode(cut), nullptr);
    EXPECT_TRUE(capture.contains("jpeg error: "));
}

// The combined colour-and-mask decode, reached directly.
struct MaskedImage : Image {
    // Within this struct the name hides the free decode used by the other tests. It returns a
    // success flag and leaves the pixels in the object itself.
    bool decode(const Bytes& colour, const Bytes& mask) {
        return initWithJpgAndMaskData(colour.data(), static_cast<ssize_t>(colour.size()), mask.data(),
                                      static_cast<ssize_t>(mask.size()));
    }
};

TEST(ImageJpeg, GreyMaskBecomesPremultipliedAlpha) {
    MaskedImage image;
    ASSERT_TRUE(image.decode(readFixture("colour.jpg"), readFixture("colour.msk")));
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    ASSERT_EQ(image.getDataLen(), 16 * 16 * 4);
    const Bytes pixels = pixelsOf(image);
    // Each pixel is 200, 100, 50 under mask value 128. With ((A + 1) × c) >> 8 this gives 129 ×
    // 200 >> 8 = 100, then 50 and 25, and the mask value itself becomes the alpha.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(Bytes(pixels.begin() + static_cast<long>(i), pixels.begin() + static_cast<long>(i) + 4),
                  (Bytes{100, 50, 25, 128}))
            << "pixel " << i / 4;
    }
}

TEST(ImageJpeg, MaskThatDoesNotFitFails) {
    const Bytes colour = readFixture("colour.jpg");
    for (const char* mask : {"colour_mask.msk", "narrow_mask.msk", "rgb.png"}) {
        MaskedImage image;
        EXPECT_FALSE(image.decode(colour, readFixture(mask))) << mask;
        // The colour file decodes well on its own, so this makes sure that a failing mask does not
        // leave half a result behind.
        EXPECT_EQ(image.getData(), nullptr) << mask;
    }
}

TEST(ImageTiff, DecodesToPremultipliedRgba) {
    // libtiff premultiplies unassociated alpha: 100 × 128 / 255 rounds to 50.
    ImagePtr rgba = decode(readFixture("rgba.tif"));
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->getFileType(), Image::Format::TIFF);
    EXPECT_EQ(rgba->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(rgba->hasPremultipliedAlpha());
    EXPECT_EQ(pixelsOf(*rgba), (Bytes{200, 100, 50, 255, 50, 100, 20, 128}));

    // A TIFF without alpha still comes out as RGBA8888 with alpha 255, and it is marked
    // premultiplied because opaque pixels are the same either way.
    expectDecodes({"rgb_be.tif", Image::Format::TIFF, PixelFormat::RGBA8888, 2, 2, true,
                   {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 1, 2, 3, 255}});
}

TEST(ImageTiff, UnreadablePixelsFail) {
    // The strip offset points past the end of the file: the header opens,
    // the raster cannot be read.
    Bytes bytes = readFixture("rgba.tif");
    bytes.resize(bytes.size() - 3);
    EXPECT_EQ(decode(bytes), nullptr);
}

TEST(ImageWebp, LosslessPixelsAreStraightAlpha) {
    // Unlike the PNG path, nothing is multiplied here: 10, 20, 30 keeps its colour even under
    // alpha 0.
    expectDecodes({"rgba_lossless.webp", Image::Format::WEBP, PixelFormat::RGBA8888, 2, 2, false,
                   {200, 100, 50, 128, 255, 255, 255, 255, 10, 20, 30, 0, 255, 0, 0, 64}});
}

TEST(ImageWebp, LossyImageWithoutAlphaIsOpaqueRgba) {
    ImagePtr image = decode(readFixture("rgb_lossy.webp"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    ASSERT_EQ(image->getDataLen(), 8 * 8 * 4);
    const unsigned char* p = image->getData();
    for (int i = 0; i < 64; ++i, p += 4) {
        // The colours may be off by 4 because the file is lossy; alpha is filled in by the decoder
        // and has to be exactly 255.
        EXPECT_NEAR(p[0], 40, 4);
        EXPECT_NEAR(p[1], 160, 4);
        EXPECT_NEAR(p[2], 220, 4);
        EXPECT_EQ(p[3], 255);
    }
}

TEST(ImageTga, TrueColourAndGreyFiles) {
    // TGA alpha is left straight: 7, 6, 5 under alpha 8 keeps its values. Run-length data is
    // expanded, so the 4-pixel row yields all 12 bytes.
    const DecodeCase cases[] = {
        {"rgb24.tga", Image::Format::TGA, PixelFormat::RGB888, 2, 2, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        // Stored top-down: the rows come out bottom row first.
        {"rgba32_topdown.tga", Image::Format::TGA, PixelFormat::RGBA8888, 1, 2, false, {7, 6, 5, 8, 3, 2, 1, 4}},
        {"rle24.tga", Image::Format::TGA, PixelFormat::RGB888, 4, 1, false,
         {10, 20, 30, 10, 20, 30, 10, 20, 30, 40, 50, 60}},
        {"grey8.tga", Image::Format::TGA, PixelFormat::I8, 3, 1, false, {7, 8, 9}},
    };
    for (const DecodeCase& c : cases) {
        expectDecodes(c);
    }
}

// Builds a TGA with an 18-byte header whose other fields stay zero, so there is no ID text and no
// colour map. Type 2 is true colour and 3 is grey. Only the low byte of each dimension is written,
// which limits width and height to 255.
Bytes tga(unsigned char type, int width, int height, unsigned char depth, const Bytes& pixels) {
    Bytes bytes(18 + pixels.size(), 0);
    bytes[2] = type;
    bytes[12] = static_cast<unsigned char>(width);
    bytes[14] = static_cast<unsigned char>(height);
    bytes[16] = depth;
    std::copy(pixels.begin(), pixels.end(), bytes.begin() + 18);
    return bytes;
}

TEST(ImageTga, SixteenBitTrueColourIsRgb5a1) {
    // Two pixels of two bytes each; they are expected back in the same byte order, with no
    // swapping or widening.
    ImagePtr image = decode(tga(2, 2, 1, 16, {0x12, 0x34, 0x56, 0x78}));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB5A1);
    EXPECT_EQ(pixelsOf(*image), (Bytes{0x12, 0x34, 0x56, 0x78}));
}

TEST(ImageTga, UnsupportedDepthsFailWithAWarning) {
    struct Case {
        Bytes bytes;
        const char* warning;
    };
    // The pixel data has the right length for the stated size and depth, two bytes in both cases,
    // so the depth alone can be the reason for refusal.
    const Case cases[] = {
        {tga(2, 2, 1, 8, {1, 2}), "Image WARNING: unsupport true color tga data pixel format. FILE: "},
        {tga(3, 1, 1, 16, {1, 2}), "Image WARNING: unsupport gray tga data pixel format. FILE: "},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        Image image;
        EXPECT_FALSE(image.initWithImageData(c.bytes.data(), static_cast<ssize_t>(c.bytes.size())));
        EXPECT_EQ(image.getData(), nullptr);
        EXPECT_TRUE(capture.contains(c.warning)) << c.warning;
    }
}

TEST(ImageRaw, CopiesRgbaPixels) {
    const unsigned char pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Image image;
    // The length of 999 does not decide how much is copied: 2 × 1 pixels of 4 bytes give 8, which
    // is all the array holds.
    ASSERT_TRUE(image.initWithRawData(pixels, 999, 2, 1, 8, false));
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    EXPECT_EQ(image.getFileType(), Image::Format::UNKNOWN);
    EXPECT_EQ(pixelsOf(image), Bytes(pixels, pixels + 8));
    // The image keeps its own copy, so the caller may reuse or free the buffer afterwards.
    EXPECT_NE(image.getData(), pixels);

    Image premultiplied;
    ASSERT_TRUE(premultiplied.initWithRawData(pixels, 8, 2, 1, 8, true));
    EXPECT_TRUE(premultiplied.hasPremultipliedAlpha());
}

TEST(ImageRaw, EmptyOrOversizedIsRefused) {
    const unsigned char pixels[4] = {};
    Image image;
    EXPECT_FALSE(image.initWithRawData(pixels, 4, 0, 1, 8));
    EXPECT_FALSE(image.initWithRawData(pixels, 4, 1, 0, 8));
    // 70000 × 70000 × 4 is 19.6 billion bytes, more than 32 bits can hold. A size computed in 32
    // bits would wrap to a smaller number and seem acceptable.
    EXPECT_FALSE(image.initWithRawData(pixels, 4, 70000, 70000, 8));
    EXPECT_EQ(image.getData(), nullptr);
}

TEST(ImagePvrFlag, IsProcessWide) {
    EXPECT_FALSE(Image::isPVRImagesHavePremultipliedAlpha());
    Image::setPVRImagesHavePremultipliedAlpha(true);
    EXPECT_TRUE(Image::isPVRImagesHavePremultipliedAlpha());
    // The flag is static and outlives the test, so it is put back; the first check above relies on
    // no earlier test having left it set.
    Image::setPVRImagesHavePremultipliedAlpha(false);
}

}  // namespace
}  // namespace ge::test
