// Every decoder over every cut of every fixture, plus a few byte flips: the
// point is what ASan and UBSan see (no read or write outside the buffers),
// and that no cut is mistaken for the whole data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FilesTestSupport.h"
#include "TestSupport.h"
#include "core/Base64.h"
#include "core/Log.h"
#include "core/ResourceCipher.h"
#include "core/ZipUtils.h"

namespace {

using ge::test::filesFixture;
using ge::test::readRaw;

const char* kFixtures[] = {"small.vyk",   "script.vyk",  "prefix-only.vyk", "payload.zlib",
                           "payload.gz",  "payload.gez", "payload-scrambled.gez", "archive.zip"};

// Cut lengths: every one near both ends, a stride through the middle.
std::vector<size_t> cutsOf(size_t size) {
    std::vector<size_t> cuts;
    for (size_t n = 0; n < size; ++n) {
        if (n < 64 || size - n < 64 || n % 37 == 0) cuts.push_back(n);
    }
    return cuts;
}

// Runs every decoder on `bytes` held in an exact-size heap block.
void decodeAll(const std::string& input, const std::string& whole, const std::string& expectedPayload) {
    std::vector<unsigned char> bytes(input.begin(), input.end());
    const ssize_t n = static_cast<ssize_t>(bytes.size());
    unsigned char* data = n ? bytes.data() : nullptr;

    size_t length = bytes.size();
    if (data) ge::decodeResourceBuffer(data, &length);
    bytes.assign(input.begin(), input.end());

    unsigned char* out = nullptr;
    ssize_t inflated = ge::ZipUtils::inflateMemory(data, n, &out);
    if (input != whole) {
        EXPECT_TRUE(inflated == 0 || std::string(reinterpret_cast<char*>(out), size_t(inflated)) != expectedPayload ||
                    ge::ZipUtils::isGEZBuffer(data, n));
    }
    free(out);

    if (ge::ZipUtils::isGEZBuffer(data, n)) {
        out = nullptr;
        int unpacked = ge::ZipUtils::inflateGEZBuffer(data, n, &out);
        if (input.size() < whole.size()) {
            EXPECT_EQ(unpacked, -1);
        }
        free(out);
    }

    out = nullptr;
    int decoded = ge::base64Decode(data, static_cast<unsigned int>(n), &out);
    (void)decoded;
    free(out);
}

TEST(TruncationFuzz, EveryCutOfEveryFixture) {
    ge::test::TestKeys keys;
    ge::setLogToStdout(false);
    // The base64 decoder reports on both standard streams.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::string payload = readRaw(filesFixture("payload.bin"));
    for (const char* name : kFixtures) {
        std::string whole = readRaw(filesFixture(name));
        ASSERT_FALSE(whole.empty()) << name;
        for (size_t cut : cutsOf(whole.size())) decodeAll(whole.substr(0, cut), whole, payload);
        for (size_t at = 0; at < whole.size(); at += 1 + whole.size() / 97) {
            std::string flipped = whole;
            flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
            decodeAll(flipped, whole, payload);
        }
    }
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    ge::setLogToStdout(true);
}

TEST(TruncationFuzz, CutAndDamagedZipArchives) {
    ge::test::TempDir dir;
    ge::setLogToStdout(false);
    std::string whole = readRaw(filesFixture("archive.zip"));
    std::string payload = readRaw(filesFixture("payload.bin"));
    auto readMember = [&](const std::string& archive, const char* member) {
        std::string path = dir.write("cut.zip", archive);
        ssize_t size = -1;
        unsigned char* bytes = ge::ZipUtils::readZipMember(path, member, &size);
        std::string result = bytes ? std::string(reinterpret_cast<char*>(bytes), size_t(size)) : "";
        if (!bytes) {
            EXPECT_EQ(size, 0);
        }
        free(bytes);
        return result;
    };
    for (size_t cut = 0; cut < whole.size(); cut += 61) {
        // With the central directory cut off the archive does not open at all.
        EXPECT_EQ(readMember(whole.substr(0, cut), "dir/deflated.bin"), "") << cut;
    }
    for (size_t at = 0; at < whole.size(); at += 29) {
        std::string flipped = whole;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
        // Damage either goes unnoticed where it does not matter (names, dates)
        // or the member is refused: never a changed payload.
        std::string got = readMember(flipped, "dir/deflated.bin");
        EXPECT_TRUE(got.empty() || got == payload) << at;
    }
    ge::setLogToStdout(true);
}

}  // namespace
