// libtiff is opened on the first TIFF image. Without it TIFF images do not
// decode (the reason is logged) and the other formats are untouched. Run in a
// fresh process: the library is opened once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ImageTestUtil.h"
#include "core/SystemLibrary.h"

namespace ge::test {
namespace {

TEST(TiffLibrary, WithoutTheLibraryTiffImagesDoNotDecodeAndOtherFormatsDo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ge::systemlibrary::makeMissingForTesting("libtiff.so.6");
            const bool tiffRefused = decode(readFixture("rgba.tif")) == nullptr;
            const bool pngDecodes = decode(readFixture("rgb.png")) != nullptr;
            std::fprintf(stderr, "%s, %s\n", tiffRefused ? "tiff refused" : "tiff decoded",
                         pngDecodes ? "png decoded" : "png refused");
            std::exit(tiffRefused && pngDecodes ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "TIFF decoding is not available: cannot load libtiff.so.6(.|\n)*tiff refused, png decoded");
}

// With the library, a TIFF image decodes through the forwarded calls (the
// field read goes through the variadic forwarder).
TEST(TiffLibrary, TheLoadedLibraryDecodes) {
    ImagePtr image = decode(readFixture("rgb_be.tif"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getHeight(), 2);
}

}  // namespace
}  // namespace ge::test
