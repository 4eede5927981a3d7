/*
 * Checks how Image recognises a format from its leading bytes, and what it does with data it
 * refuses. The helpers build zero-filled buffers holding just a signature or a few header fields,
 * so most cases test recognition and not decoding. Detection runs first on its own, through
 * detectFormat; the later tests pass similar buffers to the init methods and look at the result
 * and the captured log.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ImageTestUtil.h"
#include "TestSupport.h"

namespace ge::test {
namespace {

struct DetectCase {
    const char* name;
    Bytes bytes;
    Image::Format expected;
};

// The buffer is zeroed to its full size first, so the bytes after the prefix are known. The copy
// has no bounds check: size must be at least the prefix length.
Bytes withPrefix(std::initializer_list<unsigned char> prefix, size_t size) {
    Bytes bytes(size, 0);
    std::copy(prefix.begin(), prefix.end(), bytes.begin());
    return bytes;
}

// Copies the text without its terminator. offset plus the text length must fit in size: "PVR!" at
// 44 fills bytes 44 to 47, so it fits even the 51-byte case.
Bytes withAt(size_t offset, const char* text, size_t size) {
    Bytes bytes(size, 0);
    memcpy(bytes.data() + offset, text, strlen(text));
    return bytes;
}

Bytes pkmHeader(int paddedWidth, int paddedHeight, int width, int height) {
    Bytes bytes = withAt(0, "PKM 10", 16);
    const int fields[] = {paddedWidth, paddedHeight, width, height};
    for (int i = 0; i < 4; ++i) {
        // Each field is stored high byte first, from offset 8 to 15: a width of 300 would become
        // 0x01, 0x2C.
        bytes[8 + i * 2] = static_cast<unsigned char>(fields[i] >> 8);
        bytes[9 + i * 2] = static_cast<unsigned char>(fields[i] & 0xFF);
    }
    return bytes;
}

TEST(ImageDetect, SignaturesNeedTheirMinimumLength) {
    // Most signatures come in pairs one byte apart, so a shifted length limit fails exactly one of
    // them. The pkm cases pin the padding: 5 x 6 padded to 8 x 8 is accepted, but a padded width
    // of 12 for 8, or 4 for 5, is not.
    const DetectCase cases[] = {
        {"png signature alone", withPrefix({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, 8), Image::Format::UNKNOWN},
        {"png signature and one byte", withPrefix({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, 9), Image::Format::PNG},
        {"jpeg in 5 bytes", withPrefix({0xFF, 0xD8}, 5), Image::Format::JPG},
        {"jpeg in 4 bytes", withPrefix({0xFF, 0xD8}, 4), Image::Format::UNKNOWN},
        {"little-endian tiff", withPrefix({0x49, 0x49, 0x2A, 0x00}, 5), Image::Format::TIFF},
        {"big-endian tiff", withPrefix({0x4D, 0x4D, 0x00, 0x2A}, 5), Image::Format::TIFF},
        {"tiff bytes in the wrong order", withPrefix({0x49, 0x49, 0x00, 0x2A}, 5), Image::Format::UNKNOWN},
        {"tiff in 4 bytes", withPrefix({0x49, 0x49, 0x2A, 0x00}, 4), Image::Format::UNKNOWN},
        {"webp", [] { Bytes b = withAt(0, "RIFF", 13); memcpy(b.data() + 8, "WEBP", 4); return b; }(), Image::Format::WEBP},
        {"webp in 12 bytes", [] { Bytes b = withAt(0, "RIFF", 12); memcpy(b.data() + 8, "WEBP", 4); return b; }(), Image::Format::UNKNOWN},
        {"pvr v2 in 52 bytes", withAt(44, "PVR!", 52), Image::Format::PVR},
        {"pvr v2 in 51 bytes", withAt(44, "PVR!", 51), Image::Format::UNKNOWN},
        {"pvr v3", withPrefix({0x50, 0x56, 0x52, 0x03}, 52), Image::Format::PVR},
        {"pkm", pkmHeader(8, 8, 5, 6), Image::Format::ETC},
        {"pkm padded 4 too wide", pkmHeader(12, 8, 8, 8), Image::Format::UNKNOWN},
        {"pkm padded narrower than the image", pkmHeader(4, 8, 5, 8), Image::Format::UNKNOWN},
        {"dds", withAt(0, "DDS ", 128), Image::Format::S3TC},
        {"ktx", withAt(1, "KTX 11", 64), Image::Format::ATITC},
        {"nothing known", withPrefix({0, 0, 2}, 30), Image::Format::UNKNOWN},
    };
    for (const DetectCase& c : cases) {
        EXPECT_EQ(Image::detectFormat(c.bytes.data(), static_cast<ssize_t>(c.bytes.size())), c.expected) << c.name;
    }
}

// Probing a format says nothing; a file of no known kind is named in one line.
TEST(ImageDetect, AFileOfNoKnownKindIsNamedInOneLine) {
    LogCapture capture;
    const Bytes bytes = withPrefix({0, 0, 2}, 30);
    EXPECT_EQ(Image::detectFormat(bytes.data(), static_cast<ssize_t>(bytes.size())), Image::Format::UNKNOWN);
    // Checked before the load below, because the same capture must then hold exactly one line.
    EXPECT_TRUE(capture.lines().empty());
    ge::test::TempDir dir;
    const std::string path = dir.write("hero.png", std::string(bytes.begin(), bytes.end()));
    Image image;
    EXPECT_FALSE(image.initWithImageFileFullPath(path));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_NE(capture.lines()[0].find(path + ": ge: it is not an image the engine reads"), std::string::npos)
        << capture.lines()[0];
}

TEST(ImageDetect, EmptyOrNullDataIsRefused) {
    Image image;
    const unsigned char byte = 0xFF;
    // The length is signed, so a negative one has to be refused as well as zero.
    EXPECT_FALSE(image.initWithImageData(nullptr, 10));
    EXPECT_FALSE(image.initWithImageData(&byte, 0));
    EXPECT_FALSE(image.initWithImageData(&byte, -1));
    EXPECT_EQ(image.getData(), nullptr);
}

TEST(ImageDetect, CompressedContainersWithEmptyHeadersFail) {
    LogCapture capture;
    // Both buffers are long enough to be detected as their format, so the failure comes from the
    // header fields, which are all zero.
    const Bytes pvr = withAt(44, "PVR!", 64);
    const Bytes dds = withAt(0, "DDS ", 128);
    for (const Bytes* bytes : {&pvr, &dds}) {
        Image image;
        EXPECT_FALSE(image.initWithImageData(bytes->data(), static_cast<ssize_t>(bytes->size())));
    }
    // Both headers say 0 x 0.
    EXPECT_TRUE(capture.contains("Loading an NPOT texture (0x0)"));
    EXPECT_TRUE(capture.contains("DDS image of invalid size 0 x 0"));
}

}  // namespace
}  // namespace ge::test
