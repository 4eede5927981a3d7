#pragma once
// Helpers shared by the compressed-texture tests: fixture bytes, decoding
// from a buffer of exactly the data's size, and forcing GPU capabilities.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Configuration.h"
#include "renderer/Image.h"

namespace ge::test {

using Bytes = std::vector<unsigned char>;

inline std::string compressedFixture(const std::string& name) {
    return std::string(GE_TEST_FIXTURES) + "/compressed/" + name;
}

inline Bytes readCompressedFixture(const std::string& name) {
    std::ifstream in(compressedFixture(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A heap copy of exactly the bytes, so AddressSanitizer sees any read past it.
struct ExactCopy {
    explicit ExactCopy(const Bytes& bytes)
        : data(static_cast<unsigned char*>(malloc(bytes.empty() ? 1 : bytes.size()))), size(bytes.size()) {
        if (!bytes.empty()) memcpy(data, bytes.data(), bytes.size());
    }
    ~ExactCopy() { free(data); }
    ExactCopy(const ExactCopy&) = delete;
    ExactCopy& operator=(const ExactCopy&) = delete;
    unsigned char* data;
    size_t size;
};

// An Image whose reader internals the tests can see.
class InspectableImage : public Image {
public:
    bool isUnpacked() const { return _unpack; }
};

struct ImageRelease {
    void operator()(Image* image) const { image->release(); }
};
using InspectablePtr = std::unique_ptr<InspectableImage, ImageRelease>;

// Whether a refused image is left empty: no size, no pixels, no levels.
inline ::testing::AssertionResult isEmptyImage(Image& image) {
    if (image.getWidth() == 0 && image.getHeight() == 0 && !image.getData() && image.getDataLen() == 0 &&
        image.getNumberOfMipmaps() == 0 && image.getRenderFormat() == PixelFormat::NONE) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "a refused image reports " << image.getWidth() << " x "
                                         << image.getHeight() << ", " << image.getDataLen() << " bytes, "
                                         << image.getNumberOfMipmaps() << " levels";
}

// Decodes from a heap copy of exactly the bytes, so AddressSanitizer sees any
// read past them. Null when the decode fails; a failed decode must leave the
// image empty.
inline InspectablePtr decodeExact(const Bytes& bytes) {
    InspectablePtr image(new InspectableImage());
    ExactCopy copy(bytes);
    if (!image->initWithImageData(copy.data, static_cast<ssize_t>(copy.size))) {
        EXPECT_TRUE(isEmptyImage(*image));
        return nullptr;
    }
    return image;
}

// The bytes of one mipmap level.
inline Bytes levelBytes(Image& image, int level) {
    const Image::MipmapInfo& info = image.getMipmaps()[level];
    return Bytes(info.address, info.address + info.len);
}

// Forces GPU capability flags while it lives, then puts the previous values
// back: {"gl.supports_S3TC", false} takes the software decoder.
class CapabilityOverride {
public:
    CapabilityOverride(std::initializer_list<std::pair<const char*, bool>> flags) {
        Configuration* configuration = Configuration::getInstance();
        for (const auto& [key, value] : flags) {
            _previous.emplace_back(key, configuration->getValue(key).asBool());
            configuration->overrideCapability(key, value);
        }
    }
    ~CapabilityOverride() {
        for (const auto& [key, value] : _previous) Configuration::getInstance()->overrideCapability(key, value);
    }
    CapabilityOverride(const CapabilityOverride&) = delete;
    CapabilityOverride& operator=(const CapabilityOverride&) = delete;

private:
    std::vector<std::pair<std::string, bool>> _previous;
};

// Every capability a compressed reader asks about switched off, so that
// each format takes its software decoder.
class SoftwareDecodingOnly : public CapabilityOverride {
public:
    SoftwareDecodingOnly()
        : CapabilityOverride({{"gl.supports_NPOT", true},
                              {"gl.supports_PVRTC", false},
                              {"gl.supports_S3TC", false},
                              {"gl.supports_ATITC", false},
                              {"gl.supports_ETC1", false},
                              {"gl.supports_BGRA8888", false}}) {}
};

// Every compressed format taken by the "GPU", without asking a GL context.
class HardwareFormatsOnly : public CapabilityOverride {
public:
    HardwareFormatsOnly()
        : CapabilityOverride({{"gl.supports_NPOT", true},
                              {"gl.supports_PVRTC", true},
                              {"gl.supports_S3TC", true},
                              {"gl.supports_ATITC", true},
                              {"gl.supports_BGRA8888", true}}) {}
};

}  // namespace ge::test
