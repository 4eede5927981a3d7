// Kinds of picture common tools save, each decoded beside ImageMagick's
// decode of the same file: CMYK and YCCK JPEGs (plain and Adobe-inverted),
// JPEGs turned by their EXIF orientation, colour-mapped and run-length grey
// TGAs, and an animated WebP's first frame. Kinds still left out are refused
// with a line that names the kind.
#include <gtest/gtest.h>

#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ImageTestUtil.h"
#include "MagickDecode.h"
#include "TestSupport.h"

namespace ge::test {
namespace {

// A JPEG of `components` (3: RGB, 4: CMYK or YCCK) written by libjpeg at
// quality 100, with `app1` (an EXIF block) when given.
bool writeJpeg(const std::string& path, int width, int height, const std::vector<unsigned char>& samples,
               J_COLOR_SPACE input, J_COLOR_SPACE stored, bool adobeMarker, const Bytes& app1 = {}) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = input == JCS_RGB ? 3 : 4;
    cinfo.in_color_space = input;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, stored);
    cinfo.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
    cinfo.write_JFIF_header = FALSE;
    jpeg_set_quality(&cinfo, 100, TRUE);
    for (int i = 0; i < cinfo.num_components; ++i) {  // no subsampling: flat colours stay flat
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    if (!app1.empty()) jpeg_write_marker(&cinfo, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    const size_t rowBytes = static_cast<size_t>(width) * cinfo.input_components;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(samples.data() + rowBytes * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

// An EXIF block holding only an orientation, in either byte order.
Bytes exifOrientation(int orientation, bool bigEndian) {
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](unsigned v) {
        if (bigEndian) b.insert(b.end(), {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
        else b.insert(b.end(), {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)});
    };
    auto u32 = [&](unsigned v) {
        if (bigEndian) { u16(v >> 16); u16(v & 0xFFFF); }
        else { u16(v & 0xFFFF); u16(v >> 16); }
    };
    b.insert(b.end(), bigEndian ? std::initializer_list<unsigned char>{'M', 'M'} : std::initializer_list<unsigned char>{'I', 'I'});
    u16(42);
    u32(8);  // IFD0 right after the header
    u16(1);  // one entry
    u16(0x0112);
    u16(3);  // SHORT
    u32(1);
    u16(static_cast<unsigned>(orientation));
    u16(0);
    u32(0);  // no next IFD
    return b;
}

// A picture whose every pixel differs: 6 x 4, so a turn shows in its size.
std::vector<unsigned char> distinctRgb(int width, int height) {
    std::vector<unsigned char> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgb.insert(rgb.end(), {static_cast<unsigned char>(20 + 40 * x), static_cast<unsigned char>(30 + 60 * y),
                                   static_cast<unsigned char>(200 - 10 * (x + y))});
        }
    }
    return rgb;
}

// The image's pixels as straight RGBA, top row first, whatever its format.
Bytes straightRgba(const Image& image) {
    Bytes out;
    const unsigned char* p = image.getData();
    const size_t count = static_cast<size_t>(image.getWidth()) * image.getHeight();
    for (size_t i = 0; i < count; ++i) {
        switch (image.getRenderFormat()) {
            case PixelFormat::I8: out.insert(out.end(), {p[i], p[i], p[i], 255}); break;
            case PixelFormat::AI88: out.insert(out.end(), {p[2 * i], p[2 * i], p[2 * i], p[2 * i + 1]}); break;
            case PixelFormat::RGB888: out.insert(out.end(), {p[3 * i], p[3 * i + 1], p[3 * i + 2], 255}); break;
            case PixelFormat::RGBA8888: {
                const unsigned char* q = p + 4 * i;
                out.insert(out.end(), q, q + 4);
                break;
            }
            default: return {};
        }
    }
    return out;
}

// ImageMagick's straight pixels premultiplied as the engine does.
Bytes premultiplied(const Bytes& straight) {
    Bytes out = straight;
    for (size_t i = 0; i < out.size(); i += 4) {
        for (int c = 0; c < 3; ++c) out[i + c] = static_cast<unsigned char>((out[i + c] * (out[i + 3] + 1u)) >> 8);
    }
    return out;
}

// Empty when the engine's decode matches ImageMagick's within `tolerance`.
std::string differenceFromMagick(const std::string& path, int tolerance, const std::string& options = "",
                                 const std::string& frame = "") {
    const auto expected = magickDecode(path, options, frame);
    if (!expected) return "ImageMagick cannot decode it";
    ImagePtr image(new Image());
    if (!image->initWithImageFile(path)) return "the engine refuses it";
    if (image->getWidth() != expected->width || image->getHeight() != expected->height) {
        return "size " + std::to_string(image->getWidth()) + " x " + std::to_string(image->getHeight()) + " for " +
               std::to_string(expected->width) + " x " + std::to_string(expected->height);
    }
    const Bytes actual = straightRgba(*image);
    const bool premultipliedPixels = image->getRenderFormat() == PixelFormat::RGBA8888 && image->hasPremultipliedAlpha();
    const Bytes wanted = premultipliedPixels ? premultiplied(expected->rgba) : expected->rgba;
    if (actual.size() != wanted.size()) return "pixel format " + std::to_string(static_cast<int>(image->getRenderFormat()));
    for (size_t i = 0; i < actual.size(); ++i) {
        if (std::abs(int(actual[i]) - int(wanted[i])) > tolerance) {
            return "pixel " + std::to_string(i / 4) + " channel " + std::to_string(i % 4) + ": " +
                   std::to_string(actual[i]) + " for " + std::to_string(wanted[i]);
        }
    }
    return "";
}

class ImageKinds : public ::testing::Test {
protected:
    void SetUp() override {
        if (!magickAvailable()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    std::string at(const std::string& name) const { return folder.str() + "/" + name; }
    TempDir folder;
};

TEST_F(ImageKinds, EachKindDecodesAsImageMagickDecodesIt) {
    const int w = 6;
    const int h = 4;
    const std::vector<unsigned char> rgb = distinctRgb(w, h);
    // CMYK samples as print tools mean them (0: no ink) and inverted, as
    // Adobe's tools store them.
    std::vector<unsigned char> cmyk;
    std::vector<unsigned char> inverted;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        const unsigned char k = static_cast<unsigned char>(255 - std::max({rgb[i], rgb[i + 1], rgb[i + 2]}) / 2);
        const unsigned char ink[4] = {static_cast<unsigned char>(255 - rgb[i]), static_cast<unsigned char>(255 - rgb[i + 1]),
                                      static_cast<unsigned char>(rgb[i + 2] / 3), k};
        for (unsigned char v : ink) {
            cmyk.push_back(v);
            inverted.push_back(static_cast<unsigned char>(255 - v));
        }
    }
    const struct Kind {
        const char* name;
        std::function<bool(const std::string&)> make;
        int tolerance;
        std::string options;
        std::string frame;
    } kinds[] = {
        {"cmyk_by_magick.jpg",
         [](const std::string& p) { return magickConvert("-size 16x12 gradient:cyan-yellow -colorspace CMYK -quality 100 " + p); }, 3, "", ""},
        {"cmyk_adobe.jpg", [&](const std::string& p) { return writeJpeg(p, w, h, inverted, JCS_CMYK, JCS_CMYK, true); }, 3, "", ""},
        {"ycck_adobe.jpg", [&](const std::string& p) { return writeJpeg(p, w, h, inverted, JCS_CMYK, JCS_YCCK, true); }, 4, "", ""},
        {"grey_rle.tga",
         [](const std::string& p) { return magickConvert("-size 16x12 gradient:black-white -type Grayscale -compress RLE " + p); }, 0, "", ""},
        {"colour_mapped.tga",
         [](const std::string& p) { return magickConvert("-size 16x12 gradient:red-blue -type Palette -compress None " + p); }, 0, "", ""},
        {"colour_mapped_rle.tga",
         [](const std::string& p) { return magickConvert("-size 16x12 gradient:red-blue -type Palette -compress RLE " + p); }, 0, "", ""},
        {"animated.webp",
         [&](const std::string& p) {
             return magickConvert("-size 16x12 gradient:red-blue " + at("f1.png")) &&
                    magickConvert("-size 16x12 gradient:green-white " + at("f2.png")) &&
                    magickConvert("-delay 10 " + at("f1.png") + " " + at("f2.png") + " -loop 0 -define webp:lossless=true " + p);
         }, 0, "", "[0]"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string path = at(kind.name);
        ASSERT_TRUE(kind.make(path));
        EXPECT_EQ(differenceFromMagick(path, kind.tolerance, kind.options, kind.frame), "");
    }

    // CMYK without Adobe's marker holds its inks as they are: what ImageMagick
    // shows for the inverted file with the marker.
    ASSERT_TRUE(writeJpeg(at("cmyk_plain.jpg"), w, h, cmyk, JCS_CMYK, JCS_CMYK, false));
    ImagePtr plain(new Image());
    ASSERT_TRUE(plain->initWithImageFile(at("cmyk_plain.jpg")));
    const auto shown = magickDecode(at("cmyk_adobe.jpg"));
    ASSERT_TRUE(shown);
    const Bytes plainPixels = straightRgba(*plain);
    ASSERT_EQ(plainPixels.size(), shown->rgba.size());
    for (size_t i = 0; i < plainPixels.size(); ++i) {
        EXPECT_NEAR(plainPixels[i], shown->rgba[i], 3) << "cmyk_plain.jpg pixel " << i / 4 << " channel " << i % 4;
    }
}

// A photo is shown the way up its camera recorded: every EXIF orientation,
// in both byte orders, as ImageMagick's -auto-orient turns it.
TEST_F(ImageKinds, JpegsAreTurnedByTheirExifOrientation) {
    const int w = 6;
    const int h = 4;
    const std::vector<unsigned char> rgb = distinctRgb(w, h);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        // Both byte orders for two of them: the turn does not depend on it.
        for (bool bigEndian : {false, true}) {
            if (bigEndian && orientation != 5 && orientation != 6) continue;
            SCOPED_TRACE("orientation " + std::to_string(orientation) + (bigEndian ? " (MM)" : " (II)"));
            const std::string path = at("turned" + std::to_string(orientation) + (bigEndian ? "m" : "i") + ".jpg");
            ASSERT_TRUE(writeJpeg(path, w, h, rgb, JCS_RGB, JCS_YCbCr, false, exifOrientation(orientation, bigEndian)));
            EXPECT_EQ(differenceFromMagick(path, 2, "-auto-orient"), "");
        }
    }
    // An orientation outside 1 to 8, or an EXIF block cut short, leaves the picture as stored.
    Bytes cut = exifOrientation(6, false);
    cut.resize(cut.size() - 8);
    for (const Bytes& exif : {exifOrientation(9, false), cut}) {
        ASSERT_TRUE(writeJpeg(at("odd.jpg"), w, h, rgb, JCS_RGB, JCS_YCbCr, false, exif));
        ImagePtr image(new Image());
        ASSERT_TRUE(image->initWithImageFile(at("odd.jpg")));
        EXPECT_EQ(image->getWidth(), w);
        EXPECT_EQ(image->getHeight(), h);
    }
}

// What is still not read says what it is, not that the file is damaged or
// no picture.
TEST_F(ImageKinds, KindsLeftOutAreRefusedWithALineNamingTheKind) {
    // An 18-byte header and two pixels: a grey TGA with alpha (16 bits a pixel).
    const Bytes greyAlpha = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 16, 0, 10, 255, 20, 128};
    // A colour-mapped TGA whose index names an entry past its map.
    const Bytes pastTheMap = {0, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0,
                              1, 2, 3, 4, 5, 6, 0, 7};
    // A Huffman-coded colour-mapped TGA (type 32) and an 8-bit true-colour one.
    Bytes huffman = pastTheMap;
    huffman[2] = 32;
    Bytes trueColour8 = greyAlpha;
    trueColour8[2] = 2;
    trueColour8[16] = 8;
    const struct {
        const char* name;
        Bytes bytes;
        const char* said;
    } cases[] = {
        {"grey_alpha.tga", greyAlpha, "grey TGA with alpha"},
        {"huffman.tga", huffman, "a TGA image of type 32 with 8 bits a pixel is not read"},
        {"true_colour8.tga", trueColour8, "a true-colour TGA of 8 bits a pixel is not read"},
        {"past_the_map.tga", pastTheMap, "damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            FILE* file = std::fopen(at(c.name).c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fwrite(c.bytes.data(), 1, c.bytes.size(), file);
            std::fclose(file);
        }
        LogCapture log;
        ImagePtr image(new Image());
        EXPECT_FALSE(image->initWithImageFile(at(c.name)));
        EXPECT_TRUE(log.contains(c.said)) << (log.lines().empty() ? std::string("nothing logged") : log.lines().back());
        EXPECT_FALSE(log.contains("not an image the engine reads"));
    }
}

}  // namespace
}  // namespace ge::test
