// The software block decoders on hand-made blocks: the colour rules of each
// format, edges of images that are not whole blocks, and refusals.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "CompressedTestUtil.h"
#include "TestSupport.h"
#include "renderer/decoders/ATITC.h"
#include "renderer/decoders/ETC1.h"
#include "renderer/decoders/PVRTCDecoder.h"
#include "renderer/decoders/S3TC.h"

namespace ge::test {
namespace {

using Pixel = std::array<unsigned char, 4>;

void put32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void put16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

Pixel pixelAt(const Bytes& rgba, int width, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

// --- PVRTC -------------------------------------------------------------------

// `blocks` copies of one block: modulation word first, then colour word.
Bytes pvrtcBlocks(int blocks, uint32_t modulation, uint32_t colour) {
    Bytes data;
    for (int i = 0; i < blocks; ++i) {
        put32(data, modulation);
        put32(data, colour);
    }
    return data;
}

TEST(PVRTCDecoder, OpaqueBlackAndWhiteBlocks) {
    struct Case {
        uint32_t colour;
        Pixel expected;
    };
    // Black: only the two opaque bits. White: every colour bit but the mode bit.
    const Case cases[] = {{0x80008000u, {0, 0, 0, 255}}, {0xFFFFFFFEu, {255, 255, 255, 255}}};
    for (const Case& c : cases) {
        const Bytes data = pvrtcBlocks(4, 0x5A5A5A5Au, c.colour);
        Bytes out(8 * 8 * 4, 7);
        EXPECT_EQ(decompressPVRTC(data.data(), data.size(), 8, 8, out.data(), false), 32);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(pixelAt(out, 8, i % 8, i / 8), c.expected) << i;
    }
}

TEST(PVRTCDecoder, ModulationValueTwoPunchesThroughInFourBitModeOne) {
    // Mode bit set; every pixel's 2-bit value is 2 (binary 10 repeated).
    const Bytes data = pvrtcBlocks(4, 0xAAAAAAAAu, 0xFFFFFFFFu);
    Bytes out(8 * 8 * 4, 7);
    ASSERT_EQ(decompressPVRTC(data.data(), data.size(), 8, 8, out.data(), false), 32);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i * 4 + 3], 0) << i;
}

TEST(PVRTCDecoder, BlockCentresTakeTheirBlockInTwiddledOrder) {
    // 16 x 8 in 4-bit mode: 4 x 2 blocks, stored in Morton order with the
    // wider x bits above: (0,0) (0,1) (1,0) (1,1) (2,0) (2,1) (3,0) (3,1).
    const int order[8][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}};
    Bytes data;
    std::vector<Pixel> colourOf(8);
    for (int i = 0; i < 8; ++i) {
        const uint32_t red = static_cast<uint32_t>(4 * i);  // 5-bit red, opaque A and B alike
        const uint32_t word = 0x8000u | (red << 10);
        put32(data, 0);
        put32(data, (word << 16) | word);
        const int bx = order[i][0];
        const int by = order[i][1];
        colourOf[static_cast<size_t>(by * 4 + bx)] = {static_cast<unsigned char>((red << 3) | (red >> 2)), 0, 0, 255};
    }
    Bytes out(16 * 8 * 4);
    ASSERT_EQ(decompressPVRTC(data.data(), data.size(), 16, 8, out.data(), false), 64);
    // Pixel (4 bx + 2, 4 by + 2) sits at the centre of block (bx, by), where
    // the interpolation weights only that block.
    for (int by = 0; by < 2; ++by) {
        for (int bx = 0; bx < 4; ++bx) {
            EXPECT_EQ(pixelAt(out, 16, 4 * bx + 2, 4 * by + 2), colourOf[static_cast<size_t>(by * 4 + bx)])
                << bx << "," << by;
        }
    }
}

TEST(PVRTCDecoder, SmallTwoBitImageStillReadsTwoByTwoBlocks) {
    // 8 x 8 in 2-bit mode is one block across, yet the grid is 2 x 2: four
    // blocks, 32 bytes. One byte less is refused before anything is read.
    const Bytes data = pvrtcBlocks(4, 0, 0x80008000u | (31u << 26) | (31u << 10));
    Bytes out(8 * 8 * 4, 7);
    EXPECT_EQ(pvrtcDataSize(8, 8, true), 32u);
    EXPECT_EQ(decompressPVRTC(data.data(), data.size(), 8, 8, out.data(), true), 32);
    EXPECT_EQ(pixelAt(out, 8, 5, 3), (Pixel{255, 0, 0, 255}));

    LogCapture log;
    Bytes untouched(8 * 8 * 4, 7);
    ExactCopy shortData(Bytes(data.begin(), data.end() - 1));
    EXPECT_EQ(decompressPVRTC(shortData.data, shortData.size, 8, 8, untouched.data(), true), 0);
    EXPECT_EQ(untouched, Bytes(8 * 8 * 4, 7));
    EXPECT_TRUE(log.contains("too short"));
}

TEST(PVRTCDecoder, RefusesSidesThatAreNotPowersOfTwo) {
    const Bytes data = pvrtcBlocks(16, 0, 0x80008000u);
    Bytes out(12 * 8 * 4, 7);
    LogCapture log;
    EXPECT_EQ(decompressPVRTC(data.data(), data.size(), 12, 8, out.data(), false), 0);
    EXPECT_EQ(decompressPVRTC(data.data(), data.size(), 8, 0, out.data(), false), 0);
    EXPECT_EQ(out, Bytes(12 * 8 * 4, 7));
    EXPECT_TRUE(log.contains("powers of two"));
}

// --- ATC -------------------------------------------------------------------

// One mode-1 block: two colour words and an index word.
Bytes atcBlock(uint32_t colour0, uint32_t colour1, uint32_t indices) {
    Bytes data;
    put16(data, colour0);
    put16(data, colour1);
    put32(data, indices);
    return data;
}

// The four palette entries of a mode-1 block, as 32-bit words.
std::array<uint32_t, 4> atcPalette(uint32_t colour0, uint32_t colour1) {
    std::array<uint32_t, 4> palette{};
    for (uint32_t index = 0; index < 4; ++index) {
        // Pixel 0 takes the index under test.
        const Bytes block = atcBlock(colour0, colour1, index);
        const unsigned char* source = block.data();
        uint32_t pixels[16];
        decodeAtitcBlock(&source, pixels, 4, false, 0, 1);
        EXPECT_EQ(source, block.data() + 8);
        palette[index] = pixels[0];
    }
    return palette;
}

TEST(ATITCDecoder, PaletteOfBothModeFlags) {
    struct Case {
        uint32_t colour0;
        uint32_t colour1;
        std::array<uint32_t, 4> palette;
    };
    const Case cases[] = {
        // Flag clear: the middle entries weigh the ends by 21/64 (248 -> 244).
        {0x7FFF, 0xFFFF, {0xFFF8FFF8u, 0xFFF4FBF4u, 0xFFF4FBF4u, 0xFFF8FFF8u}},
        // Flag set: entry 0 is transparent black, entry 1 a difference.
        {0xFFFF, 0xFFFF, {0x00000000u, 0xFFBABFBAu, 0xFFF8FFF8u, 0xFFF8FFF8u}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(atcPalette(c.colour0, c.colour1), c.palette) << std::hex << c.colour0;
    }
    // Bit 4 of colour 0 is also the lowest green bit.
    EXPECT_EQ((atcPalette(0x001F, 0)[0] >> 8) & 0xFF, 4u);
}

TEST(ATITCDecoder, AlphaOfExplicitAndInterpolatedBlocks) {
    // Explicit: pixel i has nibble i, scaled by 0x11.
    Bytes explicitBlock;
    uint64_t nibbles = 0;
    for (uint64_t i = 0; i < 16; ++i) nibbles |= i << (4 * i);
    put32(explicitBlock, static_cast<uint32_t>(nibbles));
    put32(explicitBlock, static_cast<uint32_t>(nibbles >> 32));
    const Bytes colour = atcBlock(0x0000, 0x0000, 0);
    explicitBlock.insert(explicitBlock.end(), colour.begin(), colour.end());
    Bytes out(4 * 4 * 4);
    decodeATITC(explicitBlock.data(), out.data(), 4, 4, ATITCDecodeFlag::ATC_EXPLICIT_ALPHA);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i * 4 + 3], i * 0x11) << i;

    // Interpolated: pixel i uses code i % 8.
    struct Case {
        unsigned char a0, a1;
        std::array<unsigned char, 8> values;
    };
    const Case cases[] = {
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {90, 90, {90, 90, 90, 90, 90, 90, 90, 90}},
    };
    for (const Case& c : cases) {
        Bytes block{c.a0, c.a1};
        uint64_t codes = 0;
        for (uint64_t i = 0; i < 16; ++i) codes |= (i % 8) << (3 * i);
        for (int i = 0; i < 6; ++i) block.push_back(static_cast<unsigned char>(codes >> (8 * i)));
        block.insert(block.end(), colour.begin(), colour.end());
        decodeATITC(block.data(), out.data(), 4, 4, ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i * 4 + 3], c.values[i % 8]) << int(c.a0) << " pixel " << i;
    }
}

TEST(ATITCDecoder, ModeFlagMakesIndexZeroTransparentInColourOnlyBlocks) {
    // Pixels alternate index 0 and index 3.
    const Bytes block = atcBlock(0x8000 | 0x7C1F, 0xFFFF, 0xCCCCCCCCu);
    Bytes out(4 * 4 * 4);
    decodeATITC(block.data(), out.data(), 4, 4, ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(pixelAt(out, 4, 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(out, 4, 1, 0), (Pixel{248, 255, 248, 255}));
}

TEST(ATITCDecoder, LevelsSmallerThanABlockTakeItsCorner) {
    // One block whose columns have their own index: a 2 x 2 level shows the
    // block's top-left corner rather than staying empty.
    const Bytes block = atcBlock(0x7FFF, 0x0000, 0xE4E4E4E4u);  // indices 0, 1, 2, 3 per row
    Bytes full(4 * 4 * 4);
    decodeATITC(block.data(), full.data(), 4, 4, ATITCDecodeFlag::ATC_RGB);
    Bytes small(2 * 2 * 4);
    decodeATITC(block.data(), small.data(), 2, 2, ATITCDecodeFlag::ATC_RGB);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) EXPECT_EQ(pixelAt(small, 2, x, y), pixelAt(full, 4, x, y));
    }
}

TEST(ATITCDecoder, OtherModesLeaveTheDestinationAlone) {
    const Bytes block = atcBlock(0x7FFF, 0xFFFF, 0);
    Bytes out(4 * 4 * 4, 9);
    decodeAtitcImage(block.data(), out.data(), 4, 4, 2);
    EXPECT_EQ(out, Bytes(4 * 4 * 4, 9));
    EXPECT_EQ(atitcDataSize(4, 4, 2), 0u);
}

// --- S3TC ------------------------------------------------------------------

TEST(S3TCDecoder, ColourBlockModes) {
    // White and black endpoints. In DXT1 the order of the endpoints picks
    // four colours or three plus transparent black; DXT3 and DXT5 colour
    // halves always use four.
    struct Case {
        S3TCDecodeFlag flag;
        uint32_t colour0, colour1;
        std::array<Pixel, 4> palette;
    };
    const Case cases[] = {
        {S3TCDecodeFlag::DXT1, 0xFFFF, 0x0000,
         {Pixel{255, 255, 255, 255}, Pixel{0, 0, 0, 255}, Pixel{170, 170, 170, 255}, Pixel{85, 85, 85, 255}}},
        {S3TCDecodeFlag::DXT1, 0x0000, 0xFFFF,
         {Pixel{0, 0, 0, 255}, Pixel{255, 255, 255, 255}, Pixel{127, 127, 127, 255}, Pixel{0, 0, 0, 0}}},
        {S3TCDecodeFlag::DXT3, 0x0000, 0xFFFF,
         {Pixel{0, 0, 0, 255}, Pixel{255, 255, 255, 255}, Pixel{85, 85, 85, 255}, Pixel{170, 170, 170, 255}}},
    };
    for (const Case& c : cases) {
        Bytes block;
        if (c.flag != S3TCDecodeFlag::DXT1) block.assign(8, 0xFF);  // opaque explicit alpha
        put16(block, c.colour0);
        put16(block, c.colour1);
        put32(block, 0xE4E4E4E4u);  // indices 0, 1, 2, 3 along each row
        Bytes out(4 * 4 * 4);
        decodeS3TC(block.data(), out.data(), 4, 4, c.flag);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(out, 4, x, 2), c.palette[static_cast<size_t>(x)]) << x;
    }
}

TEST(S3TCDecoder, InterpolatedAlphaTables) {
    struct Case {
        unsigned char a0, a1;
        std::array<unsigned char, 8> values;
    };
    const Case cases[] = {
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
    };
    for (const Case& c : cases) {
        Bytes block{c.a0, c.a1};
        uint64_t codes = 0;
        for (uint64_t i = 0; i < 16; ++i) codes |= (i % 8) << (3 * i);
        for (int i = 0; i < 6; ++i) block.push_back(static_cast<unsigned char>(codes >> (8 * i)));
        put16(block, 0);
        put16(block, 0);
        put32(block, 0);
        Bytes out(4 * 4 * 4);
        decodeS3TC(block.data(), out.data(), 4, 4, S3TCDecodeFlag::DXT5);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i * 4 + 3], c.values[i % 8]) << int(c.a0) << " pixel " << i;
    }
}

TEST(S3TCDecoder, EdgeBlocksAreCutToTheImage) {
    // 5 x 1 takes two blocks; pixels beyond the image are never written.
    Bytes blocks;
    for (uint32_t colour : {0xF800u, 0x001Fu}) {
        put16(blocks, colour);
        put16(blocks, colour);
        put32(blocks, 0);
    }
    EXPECT_EQ(s3tcDataSize(5, 1, S3TCDecodeFlag::DXT1), blocks.size());
    Bytes out(5 * 1 * 4 + 4, 9);
    decodeS3TC(blocks.data(), out.data(), 5, 1, S3TCDecodeFlag::DXT1);
    EXPECT_EQ(pixelAt(out, 5, 3, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(out, 5, 4, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(Bytes(out.end() - 4, out.end()), Bytes(4, 9));
}

// --- ETC1 and PKM --------------------------------------------------------------

TEST(ETC1Decoder, PixelSizesAndStride) {
    // Individual mode, base colours (15, 0, 8) and (0, 15, 8): table 0,
    // every index 0 (+2). The left half takes the first colour.
    const Bytes block{0xF0, 0x0F, 0x88, 0x00, 0, 0, 0, 0};
    const unsigned stride = 5 * 3;  // wider than the 4 pixels decoded
    Bytes rgb(4 * stride, 9);
    ASSERT_EQ(decodeETC1Image(block.data(), rgb.data(), 4, 4, 3, stride), 0);
    EXPECT_EQ(Bytes(rgb.begin(), rgb.begin() + 3), (Bytes{255, 2, 138}));
    EXPECT_EQ(Bytes(rgb.begin() + 9, rgb.begin() + 12), (Bytes{2, 255, 138}));
    EXPECT_EQ(Bytes(rgb.begin() + 12, rgb.begin() + 15), (Bytes{9, 9, 9}));  // past the row: untouched

    // RGB565, low byte first: (255, 2, 138) becomes 0xF811.
    Bytes rgb565(4 * 4 * 2);
    ASSERT_EQ(decodeEtc1Image(block.data(), rgb565.data(), 4, 4, 2, 8), 0);
    EXPECT_EQ(rgb565[0], 0x11);
    EXPECT_EQ(rgb565[1], 0xF8);

    Bytes untouched(48, 9);
    EXPECT_EQ(decodeETC1Image(block.data(), untouched.data(), 4, 4, 4, 16), -1);
    EXPECT_EQ(decodeETC1Image(block.data(), untouched.data(), 4, 4, 1, 4), -1);
    EXPECT_EQ(untouched, Bytes(48, 9));
}

TEST(PkmHeader, ValidityAndSizes) {
    struct Case {
        const char* what;
        Bytes header;
        bool valid;
    };
    auto header = [](const char* magic, unsigned format, unsigned paddedW, unsigned paddedH, unsigned w, unsigned h) {
        Bytes bytes(magic, magic + 6);
        for (unsigned value : {format, paddedW, paddedH, w, h}) {
            bytes.push_back(static_cast<unsigned char>(value >> 8));
            bytes.push_back(static_cast<unsigned char>(value));
        }
        return bytes;
    };
    const Case cases[] = {
        {"padded to whole blocks", header("PKM 10", 0, 8, 4, 6, 3), true},
        {"exact blocks", header("PKM 10", 0, 260, 4, 260, 4), true},
        {"wrong magic", header("PKX 10", 0, 8, 4, 6, 3), false},
        {"version 2.0", header("PKM 20", 0, 8, 4, 6, 3), false},
        {"format with mipmaps", header("PKM 10", 1, 8, 4, 6, 3), false},
        {"padded width below the width", header("PKM 10", 0, 4, 4, 6, 3), false},
        {"padded height four above", header("PKM 10", 0, 8, 8, 6, 4), false},
    };
    for (const Case& c : cases) {
        ExactCopy copy(c.header);
        EXPECT_EQ(isValidPKMHeader(copy.data), c.valid) << c.what;
        EXPECT_EQ(isPkmHeaderValid(copy.data), c.valid) << c.what;
    }
    ExactCopy copy(cases[1].header);
    EXPECT_EQ(getPkmWidth(copy.data), 260);
    EXPECT_EQ(getPkmHeight(copy.data), 4);
}

}  // namespace
}  // namespace ge::test
