/*
 * Checks the Base64 decoder on two levels. The tests of decoded content, failure and empty text go
 * through a helper that turns the decoder's heap buffer into a plain value, while the bounds tests
 * call the buffer and capacity functions directly, using guard bytes and large lengths.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/Base64.h"

namespace {

struct Decoded {
    int length;
    std::string bytes;
    bool nullBuffer;
};

// Copies the bytes before freeing the buffer, and records a null pointer separately because
// failure and empty success both give length 0 and no bytes.
Decoded decode(const std::string& text) {
    unsigned char* out = nullptr;
    int length = ge::base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<unsigned int>(text.size()), &out);
    Decoded d{length, out ? std::string(reinterpret_cast<char*>(out), static_cast<size_t>(length)) : "", out == nullptr};
    free(out);
    return d;
}

// For "TQ==", T is 19 and Q is 16, so (19 << 2) | (16 >> 4) gives 77, the letter M.
TEST(Base64, DecodesGroupsPaddingAndSkipsForeignBytes) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"TWFu", "Man"},          {"TWE=", "Ma"},         {"TQ==", "M"},
        {"TW Fu", "Man"},         {"TW\nFu\r\n", "Man"},  {"TWFuTWF", "Man"},  // unfinished group dropped
        {"TWE=garbage", "Ma"},    {"////", "\xff\xff\xff"},
    };
    for (const auto& c : cases) {
        Decoded d = decode(c.text);
        EXPECT_FALSE(d.nullBuffer) << c.text;
        EXPECT_EQ(d.bytes, c.expected) << c.text;
    }
}

TEST(Base64, OneCharacterBeforePaddingFails) {
    testing::internal::CaptureStderr();
    // One character carries 6 bits, 2 short of a byte, so nothing can be produced.
    Decoded d = decode("T===");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.length, 0);
    EXPECT_TRUE(d.nullBuffer);
    EXPECT_NE(err.find("base64Decode: encoding incomplete: at least 2 bits missing"), std::string::npos);
}

TEST(Base64, EmptyTextIsAnEmptySuccess) {
    Decoded d = decode("");
    EXPECT_EQ(d.length, 0);
    EXPECT_FALSE(d.nullBuffer);
}

TEST(Base64, OutputNeverExceedsTheCapacity) {
    // Every length from 0 to 64 of the densest input (no padding, no blanks)
    // and of padded input stays within the computed capacity.
    for (size_t n = 0; n <= 64; ++n) {
        for (char last : {'A', '='}) {
            std::string text(n, 'A');
            if (n) text.back() = last;
            size_t capacity = ge::base64DecodedCapacity(n);
            // The 16 extra bytes are guards; 'A' decodes to zero bits, so an overrun would change
            // their 0x5a pattern.
            std::string out(capacity + 16, '\x5a');
            size_t written = 0;
            ge::base64DecodeToBuffer(reinterpret_cast<const unsigned char*>(text.data()), n,
                                     reinterpret_cast<unsigned char*>(out.data()), &written);
            EXPECT_LE(written, capacity) << n;
            EXPECT_EQ(out.substr(capacity), std::string(16, '\x5a')) << n;
        }
    }
}

TEST(Base64, CapacityIsIntegerArithmetic) {
    // Single-precision arithmetic would round these below the true bound.
    EXPECT_GE(ge::base64DecodedCapacity(4000000003u), size_t(3000000002u));
    // 16777217 is 2^24 + 1, the first integer a float cannot hold; the expected value is 4194305 *
    // 3 = 12582915.
    EXPECT_EQ(ge::base64DecodedCapacity(16777217u), (16777217u / 4 + 1) * 3u);
}

}  // namespace
