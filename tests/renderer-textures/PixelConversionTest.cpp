/*
 * Checks the bytes Texture2D::convertDataToFormat yields for pairs of pixel formats, and what it
 * hands back when it converts nothing. The tests go through one helper, which copies the output
 * into a vector and records whether it was a new buffer or the input itself. A parameterised table
 * covers the pairs that have a rule; separate tests cover same-format and AUTO requests, targets
 * without a rule, and input that ends in the middle of a pixel.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "renderer/Texture2D.h"

namespace {

using ge::Texture2D;
using PF = ge::PixelFormat;

// Result of one conversion, owning its bytes so that it outlives the converter's buffer.
struct Converted {
    PF format;
    std::vector<uint8_t> bytes;
    bool copied;  // a new buffer, not the input
};

// Runs the converter and settles who owns the output. When nothing is converted, out points at the
// input's own storage, so pointer identity decides both the copied flag and whether there is
// anything to free.
Converted convert(const std::vector<uint8_t>& input, PF from, PF to) {
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    const PF format = Texture2D::convertDataToFormat(input.data(), static_cast<ssize_t>(input.size()), from, to,
                                                     &out, &outLen);
    // The bytes have to be copied into the vector before the free below, since out is the only
    // handle on a converted buffer.
    Converted result{format, std::vector<uint8_t>(out, out + outLen), out != input.data()};
    // Freeing only a new buffer matters: an unconverted result still belongs to the caller's
    // vector, and freeing it would corrupt the heap.
    if (result.copied) std::free(out);
    return result;
}

// Gives the two bytes of a packed 16-bit pixel as they lie in memory, so the expected values can
// be written as numbers whatever the byte order of the host.
std::vector<uint8_t> word(uint16_t value) {
    std::vector<uint8_t> bytes(2);
    std::memcpy(bytes.data(), &value, 2);  // native order, as uploaded
    return bytes;
}

// One row of the table. The name becomes the suffix of the generated test's name, so it must be
// unique and made of letters, digits or underscores.
struct Case {
    const char* name;
    PF from;
    std::vector<uint8_t> input;
    PF to;
    std::vector<uint8_t> expected;
};

class ConversionRule : public ::testing::TestWithParam<Case> {};

// Each row asks for a format other than its source, so a new buffer is expected as well as the
// target format. Fields are cut to their top bits: 0x12, 0x34, 0x56 become 2, 13, 10 in RGB565,
// and 2 << 11 | 13 << 5 | 10 is 0x11AA. One-bit alpha is the top bit, so 0x78 gives 0 and 0x80
// gives 1. Grey is weighted: pure red gives 255 x 0.299, kept as 76.
TEST_P(ConversionRule, ProducesTheListedBytes) {
    const Case& c = GetParam();
    Converted result = convert(c.input, c.from, c.to);
    EXPECT_EQ(result.format, c.to);
    EXPECT_TRUE(result.copied);
    EXPECT_EQ(result.bytes, c.expected);
}

// 0x12, 0x34, 0x56 with alpha 0x78 place every field at a visible bit offset.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConversionRule,
    ::testing::Values(
        Case{"RGB888WhiteToRGB5A1", PF::RGB888, {255, 255, 255}, PF::RGB5A1, word(0xFFFF)},
        Case{"RGB888WhiteToRGBA4444", PF::RGB888, {255, 255, 255}, PF::RGBA4444, word(0xFFFF)},
        Case{"RGB888WhiteToRGB565", PF::RGB888, {255, 255, 255}, PF::RGB565, word(0xFFFF)},
        Case{"LuminanceOfRedWhiteBlack", PF::RGB888, {255, 0, 0, 255, 255, 255, 0, 0, 0}, PF::I8, {76, 255, 0}},
        Case{"RGB888ToRGBA8888", PF::RGB888, {1, 2, 3}, PF::RGBA8888, {1, 2, 3, 255}},
        Case{"RGB888ToAI88", PF::RGB888, {255, 0, 0}, PF::AI88, {76, 255}},
        Case{"RGB888ToRGB565", PF::RGB888, {0x12, 0x34, 0x56}, PF::RGB565, word(0x11AA)},
        Case{"RGB888ToRGBA4444", PF::RGB888, {0x12, 0x34, 0x56}, PF::RGBA4444, word(0x135F)},
        Case{"RGB888ToRGB5A1", PF::RGB888, {0x12, 0x34, 0x56}, PF::RGB5A1, word(0x1195)},
        Case{"RGBA8888ToRGB888", PF::RGBA8888, {1, 2, 3, 4, 5, 6, 7, 8}, PF::RGB888, {1, 2, 3, 5, 6, 7}},
        Case{"RGBA8888ToA8", PF::RGBA8888, {1, 2, 3, 4}, PF::A8, {4}},
        Case{"RGBA8888ToI8", PF::RGBA8888, {255, 0, 0, 9}, PF::I8, {76}},
        Case{"RGBA8888ToAI88", PF::RGBA8888, {255, 0, 0, 9}, PF::AI88, {76, 9}},
        Case{"RGBA8888ToRGBA4444", PF::RGBA8888, {0x12, 0x34, 0x56, 0x78}, PF::RGBA4444, word(0x1357)},
        Case{"RGBA8888ToRGB5A1AlphaLow", PF::RGBA8888, {0x12, 0x34, 0x56, 0x78}, PF::RGB5A1, word(0x1194)},
        Case{"RGBA8888ToRGB5A1AlphaHigh", PF::RGBA8888, {0x12, 0x34, 0x56, 0x80}, PF::RGB5A1, word(0x1195)},
        Case{"I8ToRGBA8888", PF::I8, {7}, PF::RGBA8888, {7, 7, 7, 255}},
        Case{"I8ToRGB888", PF::I8, {7}, PF::RGB888, {7, 7, 7}},
        Case{"I8ToAI88", PF::I8, {7}, PF::AI88, {7, 255}},
        Case{"I8ToRGB565", PF::I8, {0x34}, PF::RGB565, word((0x06 << 11) | (0x0D << 5) | 0x06)},
        Case{"I8ToRGBA4444", PF::I8, {0x34}, PF::RGBA4444, word(0x333F)},
        Case{"I8ToRGB5A1", PF::I8, {0x34}, PF::RGB5A1, word((0x06 << 11) | (0x06 << 6) | (0x06 << 1) | 1)},
        Case{"AI88ToRGBA8888", PF::AI88, {7, 9}, PF::RGBA8888, {7, 7, 7, 9}},
        Case{"AI88ToRGB888", PF::AI88, {7, 9}, PF::RGB888, {7, 7, 7}},
        Case{"AI88ToA8", PF::AI88, {7, 9}, PF::A8, {9}},
        Case{"AI88ToI8", PF::AI88, {7, 9}, PF::I8, {7}},
        Case{"AI88ToRGBA4444", PF::AI88, {0x34, 0x78}, PF::RGBA4444, word(0x3337)},
        Case{"AI88ToRGB5A1", PF::AI88, {0x34, 0x80}, PF::RGB5A1, word((0x06 << 11) | (0x06 << 6) | (0x06 << 1) | 1)}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// AUTO means keep what is there, so the reported format is the source's, not AUTO. The empty log
// tells this deliberate pass-through from the refusals tested next.
TEST(PixelConversion, SameFormatOrAutoReturnsTheInputWithoutMessage) {
    ge::test::LogCapture log;
    const std::vector<uint8_t> input{1, 2, 3, 4};
    for (PF to : {PF::RGBA8888, PF::AUTO}) {
        Converted result = convert(input, PF::RGBA8888, to);
        EXPECT_EQ(result.format, PF::RGBA8888);
        EXPECT_FALSE(result.copied);
    }
    EXPECT_TRUE(log.lines().empty());
}

// A pair without a rule falls back to the input, and the returned format says so; a caller that
// uploaded under the requested format would misread the bytes. The number in each message is the
// target's enumerator value, so reordering PixelFormat breaks these strings. RGB565 as a source
// gets a different message.
TEST(PixelConversion, TargetsWithoutRuleKeepTheSourceFormat) {
    struct NoRule {
        PF from;
        PF to;
        const char* message;
    };
    const NoRule cases[] = {
        {PF::I8, PF::A8,
         "Can not convert image format PixelFormat::I8 to format ID:5, we will use it's origin format "
         "PixelFormat::I8"},
        {PF::RGB888, PF::A8,
         "Can not convert image format PixelFormat::RGB888 to format ID:5, we will use it's origin format "
         "PixelFormat::RGB888"},
        {PF::RGBA8888, PF::BGRA8888,
         "Can not convert image format PixelFormat::RGBA8888 to format ID:1, we will use it's origin format "
         "PixelFormat::RGBA8888"},
        {PF::AI88, PF::PVRTC4,
         "Can not convert image format PixelFormat::AI88 to format ID:10, we will use it's origin format "
         "PixelFormat::AI88"},
        {PF::RGB565, PF::RGBA8888, "unsupport convert for format 4 to format 2"},
    };
    for (const NoRule& c : cases) {
        // A fresh capture for each row keeps a message logged by an earlier row from satisfying
        // this one.
        ge::test::LogCapture log;
        Converted result = convert({1, 2, 3, 4, 5, 6}, c.from, c.to);
        EXPECT_EQ(result.format, c.from) << c.message;
        EXPECT_FALSE(result.copied) << c.message;
        EXPECT_TRUE(log.contains(c.message)) << c.message;
    }
}

TEST(PixelConversion, OnlyWholeInputPixelsAreConverted) {
    // Five bytes of RGB888 hold one whole pixel.
    Converted result = convert({10, 20, 30, 40, 50}, PF::RGB888, PF::RGBA8888);
    // The trailing 40 and 50 are dropped rather than padded into a second pixel, and the missing
    // alpha is filled in as 255.
    EXPECT_EQ(result.bytes, (std::vector<uint8_t>{10, 20, 30, 255}));
}

}  // namespace
