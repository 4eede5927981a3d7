// TGA files written by outside tools (tools/fixtures/make_tga_tool_fixtures.py):
// every writer's form of one picture decodes to the same pixels.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "renderer/decoders/TGAlib.h"
#include "ImageTestUtil.h"

namespace ge::test {
namespace {

struct TgaFree {
    void operator()(TgaImage* image) const { tgaFree(image); }
};
using TgaPtr = std::unique_ptr<TgaImage, TgaFree>;

constexpr int kWidth = 5;
constexpr int kHeight = 2;
// The picture, rows from the top down (as the script writes it).
const unsigned char kRows[kHeight][kWidth][3] = {
    {{200, 10, 20}, {200, 10, 20}, {200, 10, 20}, {1, 2, 3}, {4, 5, 6}},
    {{7, 8, 9}, {250, 251, 252}, {250, 251, 252}, {30, 40, 50}, {30, 40, 50}},
};

enum class Kind { Rgb, Rgba, Grey };

// What the decoder gives: rows from the bottom of the picture up, red first.
Bytes expectedPixels(Kind kind) {
    Bytes out;
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* p = kRows[y][x];
            if (kind == Kind::Grey) {
                out.push_back(p[0]);
                continue;
            }
            out.insert(out.end(), p, p + 3);
            if (kind == Kind::Rgba) {
                out.push_back(static_cast<unsigned char>(255 - 10 * x - y));
            }
        }
    }
    return out;
}

Bytes readToolFile(const std::string& name) {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/tga-tools/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TgaPtr decodeFixture(const std::string& name) {
    const Bytes bytes = readToolFile(name);
    EXPECT_FALSE(bytes.empty()) << name;
    ExactBuffer buffer(bytes.data(), bytes.size());
    return TgaPtr(tgaDecodeBuffer(buffer.data, buffer.size));
}

TEST(TgaToolFiles, EveryWriterGivesTheSamePicture) {
    struct Case {
        const char* file;
        Kind kind;
        int type;
    };
    // netpbm puts a name in the identification field: the pixels start after it.
    const Case cases[] = {
        {"pillow_rgb.tga", Kind::Rgb, 2},
        {"pillow_rgb_topdown.tga", Kind::Rgb, 2},
        {"pillow_rgb_rle.tga", Kind::Rgb, 10},
        {"pillow_rgb_rle_topdown.tga", Kind::Rgb, 10},
        {"pillow_rgba.tga", Kind::Rgba, 2},
        {"pillow_rgba_topdown.tga", Kind::Rgba, 2},
        {"pillow_rgba_rle.tga", Kind::Rgba, 10},
        {"pillow_rgba_rle_topdown.tga", Kind::Rgba, 10},
        {"pillow_grey.tga", Kind::Grey, 3},
        {"pillow_grey_topdown.tga", Kind::Grey, 3},
        {"netpbm_rgb.tga", Kind::Rgb, 2},
        {"netpbm_rgb_rle.tga", Kind::Rgb, 10},
        {"netpbm_grey.tga", Kind::Grey, 3},
        // Colour-mapped and run-length grey files are read too.
        {"netpbm_cmap.tga", Kind::Rgb, 1},
        {"pillow_grey_rle.tga", Kind::Grey, 11},
        {"pillow_grey_rle_topdown.tga", Kind::Grey, 11},
    };
    for (const Case& c : cases) {
        TgaPtr image = decodeFixture(c.file);
        ASSERT_NE(image, nullptr) << c.file;
        ASSERT_EQ(image->status, TgaStatus::Ok) << c.file;
        EXPECT_EQ(image->type, c.type) << c.file;
        EXPECT_EQ(image->width, kWidth) << c.file;
        EXPECT_EQ(image->height, kHeight) << c.file;
        EXPECT_EQ(image->flipped, 0) << c.file;
        const Bytes expected = expectedPixels(c.kind);
        EXPECT_EQ(Bytes(image->imageData, image->imageData + expected.size()), expected) << c.file;
    }
}

// An identification field longer than the file, or a colour map running past
// it, is short data, not a read past the buffer.
TEST(TgaToolFiles, FieldsBeforeThePixelsThatRunPastTheFile) {
    Bytes named = readToolFile("netpbm_rgb.tga");
    ASSERT_GT(named.size(), 18u);
    named[0] = 255;
    Bytes mapped = readToolFile("pillow_rgb_rle.tga");
    mapped[1] = 1;  // claims a colour map of 65535 32-bit entries
    mapped[5] = mapped[6] = 0xFF;
    mapped[7] = 32;
    for (const Bytes& bytes : {named, mapped}) {
        ExactBuffer buffer(bytes.data(), bytes.size());
        TgaPtr image(tgaDecodeBuffer(buffer.data, buffer.size));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->status, TgaStatus::ReadError);
    }
}

}  // namespace
}  // namespace ge::test
