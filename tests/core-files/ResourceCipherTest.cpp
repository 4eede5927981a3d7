/*
 * Tests resource decoding from the bottom up: header parsing, key selection, block decryption,
 * then whole files. Packed files go through one helper that decodes a private copy in place and
 * returns the outcome with the bytes left. The outcomes separate a file that was deciphered, one
 * that is simply not encrypted and one whose header lengths cannot be right; in the last two the
 * bytes must be unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FilesTestSupport.h"
#include "core/ResourceCipher.h"

namespace {

using ge::ResourceDecodeResult;
using ge::test::PackOptions;
using ge::test::packResource;

struct Decoded {
    ResourceDecodeResult result;
    std::string bytes;
};

Decoded decode(const std::string& file) {
    // An exact-size heap copy, so ASan sees any access past the file.
    std::vector<unsigned char> buffer(file.begin(), file.end());
    size_t length = buffer.size();
    // The length goes in as the file size and comes out as the decoded size, and the result
    // overwrites the start of the same buffer.
    ResourceDecodeResult r = ge::decodeResourceBuffer(buffer.data(), &length);
    return {r, std::string(reinterpret_cast<char*>(buffer.data()), length)};
}

class ResourceCipher : public testing::Test {
protected:
    ge::test::TestKeys keys;
};

TEST_F(ResourceCipher, HeaderNeedsMagicTypeAndCheckValue) {
    std::string good = packResource("0123456789", {.type = 2, .prefixLength = 10});
    uint16_t plain = 0, stored = 0;
    // No length is passed to the parser, so each string given here has to hold the full 16-byte
    // header.
    auto parse = [&](const std::string& s) {
        return ge::parseResourceHeader(reinterpret_cast<const unsigned char*>(s.data()), &plain, &stored);
    };
    // The return value is the type, with 0 for no valid header. Ten enciphered bytes fill two
    // blocks, hence 16 stored.
    EXPECT_EQ(parse(good), 2);
    EXPECT_EQ(plain, 10);
    EXPECT_EQ(stored, 16);

    std::string wrong = good;
    wrong[0] = 'W';
    EXPECT_EQ(parse(wrong), 0);
    wrong = good;
    wrong[3] = 3;
    EXPECT_EQ(parse(wrong), 0);
    wrong = good;
    wrong[3] = 1;  // type 1 with type 2's check value
    EXPECT_EQ(parse(wrong), 0);
    wrong = good;
    // Bytes 4 to 11 hold the check value, so this damages its last byte and shows that all eight
    // are compared.
    wrong[11] ^= 1;
    EXPECT_EQ(parse(wrong), 0);
}

TEST_F(ResourceCipher, KeySelection) {
    unsigned char buffer[20];
    // The filler makes it visible which bytes a call has written.
    memset(buffer, 0x77, sizeof(buffer));
    EXPECT_EQ(ge::selectResourceKey(1, buffer, 15), 0u);
    EXPECT_EQ(buffer[0], 0x77);  // too short: untouched
    EXPECT_EQ(ge::selectResourceKey(2, buffer, sizeof(buffer)), 16u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 16), ge::test::TestKeys::kKey2);
    EXPECT_EQ(buffer[16], 0);
    // An unknown type also wipes the whole buffer, so the key left there by the previous call does
    // not remain.
    EXPECT_EQ(ge::selectResourceKey(3, buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 20), std::string(20, '\0'));
}

TEST_F(ResourceCipher, RunDecryptionPadsTheLastBlockAndReadsNoFurther) {
    ge::ResourceCipherContext context;
    ge::resourceCipherSetKey(&context, reinterpret_cast<const unsigned char*>(ge::test::TestKeys::kKey1), 16);
    unsigned char block[8] = {'a', 'b', 'c', 0, 0, 0, 0, 0};
    ge::test::encryptBlock(ge::test::TestKeys::kKey1, block);

    // Only 3 input bytes may be read: the rest of the block counts as zeros.
    std::vector<unsigned char> input(block, block + 3);
    unsigned char output[8];
    // The result counts whole blocks written, so 3 input bytes need room for 8 output bytes.
    EXPECT_EQ(ge::resourceCipherDecrypt(&context, input.data(), 3, output), 8);
    // The expected block is not "abc": with five ciphertext bytes missing, the outcome is whatever
    // the zero-filled block deciphers to.
    unsigned char full[8];
    memcpy(full, block, 3);
    memset(full + 3, 0, 5);
    ge::resourceCipherDecryptBlock(&context, full);
    EXPECT_EQ(memcmp(output, full, 8), 0);
    // A length of zero or below does nothing and returns 0.
    EXPECT_EQ(ge::resourceCipherDecrypt(&context, input.data(), 0, output), 0);
    EXPECT_EQ(ge::resourceCipherDecrypt(&context, input.data(), -4, output), 0);
}

TEST_F(ResourceCipher, DecodesTheSpecimenLayouts) {
    // P=5, S=8 and a 3-byte tail: five deciphered bytes then the tail.
    Decoded d = decode(packResource("Hello, !", {.prefixLength = 5}));
    EXPECT_EQ(d.result, ResourceDecodeResult::Decrypted);
    EXPECT_EQ(d.bytes, "Hello, !");
    // Nothing after the ciphertext: exactly P bytes.
    d = decode(packResource("abcdefghijk", {.type = 2, .prefixLength = 11}));
    EXPECT_EQ(d.result, ResourceDecodeResult::Decrypted);
    EXPECT_EQ(d.bytes, "abcdefghijk");
}

TEST_F(ResourceCipher, RoundTripsRandomContent) {
    // The fixed seed repeats the same content on every run.
    std::mt19937 rng(7);
    for (size_t size : {1u, 7u, 8u, 9u, 100u, 65535u, 70000u}) {
        std::string content(size, '\0');
        for (char& c : content) c = char(rng());
        // 65528 is the longest prefix whose whole blocks fit the 16-bit stored length.
        for (size_t prefix : {size_t(1), size / 2, std::min<size_t>(size, 65528)}) {
            // For a size of 1 the half is 0, and an empty prefix leaves nothing to encipher.
            if (prefix == 0) continue;
            // Even prefixes use type 1 and odd ones type 2, so both keys get exercised.
            std::string file = packResource(content, {.type = int(1 + prefix % 2), .prefixLength = prefix});
            Decoded d = decode(file);
            EXPECT_EQ(d.result, ResourceDecodeResult::Decrypted) << size << "/" << prefix;
            // Compared inside EXPECT_TRUE so that a mismatch does not print up to 70000 random
            // bytes.
            EXPECT_TRUE(d.bytes == content) << size << "/" << prefix;
        }
    }
}

TEST_F(ResourceCipher, PlainFilesStayAsTheyAre) {
    std::string file = packResource("Hello, world!", {.prefixLength = 5});
    // Long enough to get past the length test, so the damaged check value alone decides.
    std::string badCheck = file.substr(0, 17);
    badCheck[5] ^= 1;
    std::vector<std::string> plain = {
        "just some text that is long enough",
        badCheck,              // 17 bytes, check value does not match the type
        file.substr(0, 16),    // a valid header alone is too short to decrypt
        "",
    };
    for (const auto& p : plain) {
        Decoded d = decode(p);
        EXPECT_EQ(d.result, ResourceDecodeResult::Plain);
        EXPECT_EQ(d.bytes, p);
    }
}

TEST_F(ResourceCipher, HostileLengthsAreRefusedWithoutStrayAccess) {
    std::string content = "0123456789abcdef0123456789";
    // Every uncut file is 42 bytes, 26 of them after the header, so a claim of 64 overruns it. In
    // the last case 24 ciphertext bytes are promised and the cut leaves 6.
    struct Case {
        const char* what;
        PackOptions options;
        size_t cut;  // bytes removed from the end
    } cases[] = {
        {"stored longer than the file", {.prefixLength = 8, .storedOverride = 64}, 0},
        {"stored far beyond the file", {.prefixLength = 8, .storedOverride = 65535}, 0},
        {"plain longer than stored", {.prefixLength = 8, .plainOverride = 20}, 0},
        {"plain at the maximum", {.prefixLength = 8, .plainOverride = 65535, .storedOverride = 8}, 0},
        {"ciphertext cut short", {.prefixLength = 24}, 20},
    };
    for (const auto& c : cases) {
        std::string file = packResource(content, c.options);
        file.resize(file.size() - c.cut);
        Decoded d = decode(file);
        EXPECT_EQ(d.result, ResourceDecodeResult::Damaged) << c.what;
        // A refusal must come before any deciphering: both the bytes and the length stay as they
        // were.
        EXPECT_EQ(d.bytes, file) << c.what;
    }
}

TEST_F(ResourceCipher, StoredLengthMayExceedPlainLength) {
    // Extra stored blocks beyond P are dropped; the tail follows the P bytes.
    std::string content = "ABCDEFGHIJKLMNOP-tail";
    // The tail is found by the stored length, 16 bytes past the header, and is then moved up
    // behind the three plain bytes.
    std::string file = packResource(content, {.prefixLength = 16, .plainOverride = 3});
    Decoded d = decode(file);
    EXPECT_EQ(d.result, ResourceDecodeResult::Decrypted);
    EXPECT_EQ(d.bytes, "ABC-tail");
}

TEST(ResourceCipherKeys, DefaultKeysDoNotOpenTestFiles) {
    // No key guard is used here, and the reset makes the outcome independent of tests that ran
    // earlier.
    ge::EngineSettings::getInstance().resetToDefaults();
    Decoded d = decode(ge::test::readRaw(ge::test::filesFixture("small.vyk")));
    EXPECT_EQ(d.result, ResourceDecodeResult::Plain);  // the check value is not the default one
}

}  // namespace
