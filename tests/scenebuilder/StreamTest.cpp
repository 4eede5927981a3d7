// The stream primitives of builder documents against the format's byte
// examples, and their behaviour at the end of the data.
#include <gtest/gtest.h>

#include <vector>

#include "scenebuilder/SBStream.h"

using scenebuilder::SBStream;

namespace {

struct IntCase {
    std::vector<unsigned char> bytes;
    bool isSigned;
    int expected;
};

TEST(SBStream, IntegerCodesReadTheFormatsExamples) {
    const IntCase cases[] = {
        {{0x01}, false, 0},  {{0x02}, false, 1},  {{0x06}, false, 2},  {{0x0C}, false, 5},
        {{0x80, 0x00}, false, 127},
        {{0x01}, true, 0},   {{0x02}, true, -1},  {{0x06}, true, 1},   {{0x04}, true, -2},  {{0x14}, true, 2},
    };
    for (const auto& c : cases) {
        SBStream stream(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(stream.readInt(c.isSigned), c.expected) << "first byte " << int(c.bytes[0]);
        EXPECT_FALSE(stream.failed());
        // Every code ends on a byte boundary: the cursor is past all its bytes.
        EXPECT_EQ(stream.currentByte(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(stream.currentBit(), 0);
    }
}

TEST(SBStream, FloatCodes) {
    const unsigned char bytes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x14, 0x05, 0x00, 0x00, 0xA0, 0x3F, 0x07};
    SBStream stream(bytes, sizeof bytes);
    EXPECT_EQ(stream.readFloat(), 0.0f);
    EXPECT_EQ(stream.readFloat(), 1.0f);
    EXPECT_EQ(stream.readFloat(), -1.0f);
    EXPECT_EQ(stream.readFloat(), 0.5f);
    EXPECT_EQ(stream.readFloat(), 2.0f);   // code 4 and sint 2
    EXPECT_EQ(stream.readFloat(), 1.25f);  // code 5 and four little-endian bytes
    EXPECT_EQ(stream.currentByte(), 11);
    EXPECT_FALSE(stream.failed());
    // Code 7 needs four more bytes: there are none.
    EXPECT_EQ(stream.readFloat(), 0.0f);
    EXPECT_TRUE(stream.failed());
}

TEST(SBStream, CachedStringsKeepTheirLengthPastAZero) {
    const unsigned char bytes[] = {0x00, 0x00, 0x00, 0x03, 'a', 0x00, 'b', 0x00, 0x02, 'o', 'k'};
    SBStream stream(bytes, sizeof bytes);
    EXPECT_EQ(stream.readUTF8(), "");
    EXPECT_EQ(stream.readUTF8(), "a");
    EXPECT_EQ(stream.readUTF8(), "ok");
    EXPECT_FALSE(stream.failed());
}

TEST(SBStream, ReadsPastTheEndFailAndStayFailed) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        int read;  // 0 int, 1 float, 2 string, 3 byte
    };
    const Case cases[] = {
        {"empty int", {}, 0},
        {"int cut inside its digits", {0x80}, 0},
        {"33 zero bits", {0, 0, 0, 0, 0x02}, 0},
        {"endless zeros", std::vector<unsigned char>(4096, 0), 0},
        {"float code without its bytes", {0x05, 0x00, 0x00}, 1},
        {"float code 4 without its integer", {0x04}, 1},
        {"string length past the end", {0x00, 0x05, 'a', 'b'}, 2},
        {"string without a length", {0x00}, 2},
        {"byte of nothing", {}, 3},
    };
    for (const auto& c : cases) {
        SBStream stream(c.bytes.data(), c.bytes.size());
        switch (c.read) {
            case 0: EXPECT_EQ(stream.readInt(false), 0) << c.what; break;
            case 1: EXPECT_EQ(stream.readFloat(), 0.0f) << c.what; break;
            case 2: EXPECT_EQ(stream.readUTF8(), "") << c.what; break;
            default: EXPECT_EQ(stream.readByte(), 0) << c.what; break;
        }
        EXPECT_TRUE(stream.failed()) << c.what;
        // Sticky: a later read that would fit gives nothing either.
        EXPECT_EQ(stream.readByte(), 0) << c.what;
        EXPECT_TRUE(stream.failed()) << c.what;
    }
}

TEST(SBStream, ThirtyTwoZeroBitsAreTheLongestCode) {
    // 32 zeros, then the leading 1 and 32 more bits (all zero): v = 2^32,
    // which yields the low 32 bits of v - 1.
    std::vector<unsigned char> bytes(9, 0);
    bytes[4] = 0x01;
    SBStream stream(bytes.data(), bytes.size());
    EXPECT_EQ(static_cast<uint32_t>(stream.readInt(false)), 0xFFFFFFFFu);
    EXPECT_FALSE(stream.failed());
}

}  // namespace
