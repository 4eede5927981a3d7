// Hostile input: every truncation of every fixture, decoded from a buffer of
// exactly that size (so AddressSanitizer sees any read past it). A truncated
// file must fail or, when only trailing bytes the decoder never needs are
// missing, give exactly the pixels of the whole file: never other pixels.
#include <gtest/gtest.h>

#include <filesystem>

#include "ImageTestUtil.h"
#include "core/Log.h"

namespace ge::test {
namespace {

std::vector<std::string> imageFixtures() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GE_TEST_FIXTURES) + "/images")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ImageFuzz, TruncationsFailOrDecodeTheWholeImage) {
    setLogToStdout(false);
    for (const std::string& name : imageFixtures()) {
        SCOPED_TRACE(name);
        const Bytes bytes = readFixture(name);
        ImagePtr whole = decode(bytes);
        for (size_t length = 0; length < bytes.size(); ++length) {
            ImagePtr part = decode(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length)));
            if (part) {
                ASSERT_NE(whole, nullptr) << "a prefix of " << length << " bytes decodes, the whole file not";
                ASSERT_EQ(pixelsOf(*part), pixelsOf(*whole)) << "prefix of " << length << " bytes";
            }
        }
    }
    setLogToStdout(true);
}

TEST(ImageFuzz, ByteFlipsNeverReadOutOfBounds) {
    setLogToStdout(false);
    for (const std::string& name : imageFixtures()) {
        const Bytes bytes = readFixture(name);
        for (size_t i = 0; i < bytes.size(); ++i) {
            for (unsigned char value : {0x00, 0xFF, 0x80}) {
                Bytes changed = bytes;
                changed[i] = value;
                decode(changed);
            }
        }
    }
    setLogToStdout(true);
}

}  // namespace
}  // namespace ge::test
