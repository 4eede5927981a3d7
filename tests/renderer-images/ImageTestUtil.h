#pragma once
// Helpers shared by the image tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "renderer/Image.h"

namespace ge::test {

using Bytes = std::vector<unsigned char>;

inline std::string imageFixture(const std::string& name) {
    return std::string(GE_TEST_FIXTURES) + "/images/" + name;
}

inline Bytes readFixture(const std::string& name) {
    std::ifstream in(imageFixture(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string toString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The image's pixels as a vector, for whole-buffer comparisons.
inline Bytes pixelsOf(const Image& image) {
    if (!image.getData()) {
        return {};
    }
    return Bytes(image.getData(), image.getData() + image.getDataLen());
}

// A heap copy of exactly `size` bytes, so AddressSanitizer sees any read past it.
struct ExactBuffer {
    explicit ExactBuffer(const unsigned char* bytes, size_t size)
        : data(static_cast<unsigned char*>(malloc(size ? size : 1))), size(size) {
        if (size) {
            memcpy(data, bytes, size);
        }
    }
    ~ExactBuffer() { free(data); }
    ExactBuffer(const ExactBuffer&) = delete;
    ExactBuffer& operator=(const ExactBuffer&) = delete;
    unsigned char* data;
    size_t size;
};

// Images are reference counted; tests own theirs through this.
struct ImageRelease {
    void operator()(Image* image) const { image->release(); }
};
using ImagePtr = std::unique_ptr<Image, ImageRelease>;

// Whether a refused image is left empty: no size, no pixels.
inline ::testing::AssertionResult isEmptyImage(const Image& image) {
    if (image.getWidth() == 0 && image.getHeight() == 0 && !image.getData() && image.getDataLen() == 0 &&
        image.getRenderFormat() == PixelFormat::NONE) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "a refused image reports " << image.getWidth() << " x "
                                         << image.getHeight() << " and " << image.getDataLen() << " bytes";
}

// Null when the decode fails; a failed decode must leave the image empty.
inline ImagePtr decode(const Bytes& bytes) {
    ImagePtr image(new Image());
    ExactBuffer buffer(bytes.data(), bytes.size());
    if (!image->initWithImageData(buffer.data, static_cast<ssize_t>(buffer.size))) {
        EXPECT_TRUE(isEmptyImage(*image));
        return nullptr;
    }
    return image;
}

}  // namespace ge::test
