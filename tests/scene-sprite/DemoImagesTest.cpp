// The demo's sprite images (made by tools/make_demo_sprites.py) decode as
// 64 x 64 pictures with a transparent surround and an opaque middle.
#include <gtest/gtest.h>

#include <string>

#include "core/Ref.h"
#include "renderer/Image.h"

namespace {

TEST(DemoImages, DecodeWithTransparentCornersAndOpaqueMiddle) {
    for (const char* name : {"ball", "star", "gem"}) {
        const std::string path = std::string(GE_SOURCE_DIR) + "/demo/res/sprites/" + name + ".png";
        ge::Image* image = new ge::Image();
        ASSERT_TRUE(image->initWithImageFileFullPath(path)) << path;
        EXPECT_EQ(image->getWidth(), 64) << name;
        EXPECT_EQ(image->getHeight(), 64) << name;
        ASSERT_EQ(image->getRenderFormat(), ge::PixelFormat::RGBA8888) << name;
        const unsigned char* pixels = image->getData();
        auto alphaAt = [pixels](int x, int y) { return pixels[(y * 64 + x) * 4 + 3]; };
        EXPECT_EQ(alphaAt(0, 0), 0) << name;
        EXPECT_EQ(alphaAt(63, 63), 0) << name;
        EXPECT_EQ(alphaAt(32, 32), 255) << name;
        image->release();
    }
}

}  // namespace
