// Hostile input: every prefix of every compressed fixture, decoded from a
// buffer of exactly that size (so AddressSanitizer sees any read past it), in
// software and with every GPU format taken. A prefix must fail or, when only
// bytes the reader never needs are missing, give exactly the whole file's
// levels: never other pixels, never fewer levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "CompressedTestUtil.h"
#include "core/Log.h"

namespace ge::test {
namespace {

std::vector<std::string> compressedFixtures() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GE_TEST_FIXTURES) + "/compressed")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<Bytes> levelsOf(InspectableImage& image) {
    std::vector<Bytes> levels;
    if (image.getNumberOfMipmaps() == 0) {
        levels.emplace_back(image.getData(), image.getData() + image.getDataLen());
    }
    for (int i = 0; i < image.getNumberOfMipmaps(); ++i) levels.push_back(levelBytes(image, i));
    return levels;
}

void sweep(const std::string& name) {
    SCOPED_TRACE(name);
    const Bytes bytes = readCompressedFixture(name);
    InspectablePtr whole = decodeExact(bytes);
    ASSERT_NE(whole, nullptr);
    const std::vector<Bytes> wholeLevels = levelsOf(*whole);
    for (size_t length = 0; length < bytes.size(); ++length) {
        InspectablePtr part = decodeExact(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length)));
        if (part) {
            ASSERT_EQ(levelsOf(*part), wholeLevels) << "prefix of " << length << " bytes";
        }
    }
}

TEST(CompressedTruncation, PrefixesFailOrDecodeTheWholeFile) {
    setLogToStdout(false);
    const std::vector<std::string> names = compressedFixtures();
    ASSERT_FALSE(names.empty());
    {
        SoftwareDecodingOnly software;
        for (const std::string& name : names) sweep(name);
    }
    {
        HardwareFormatsOnly hardware;
        for (const std::string& name : names) sweep(name);
    }
    setLogToStdout(true);
}

// Header fields and blocks set to 0x00, 0x80 and 0xFF one byte at a time:
// whatever sizes, counts and offsets result, nothing is read out of bounds.
TEST(CompressedTruncation, ByteChangesNeverReadOutOfBounds) {
    setLogToStdout(false);
    for (bool hardware : {false, true}) {
        SoftwareDecodingOnly software;
        std::unique_ptr<HardwareFormatsOnly> gpu(hardware ? new HardwareFormatsOnly() : nullptr);
        for (const std::string& name : compressedFixtures()) {
            const Bytes bytes = readCompressedFixture(name);
            for (size_t i = 0; i < bytes.size(); ++i) {
                for (unsigned char value : {0x00, 0x80, 0xFF}) {
                    Bytes changed = bytes;
                    changed[i] = value;
                    decodeExact(changed);
                }
            }
        }
    }
    setLogToStdout(true);
}

}  // namespace
}  // namespace ge::test
