#pragma once
// A 64 x 64 platform GL view held by the Director with a 2D projection, and
// a temporary writable folder. Helpers read the surface and image pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Ref.h"
#include "platform-linux/FileUtilsLinux.h"
#include "platform-linux/GLViewImpl.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"

namespace ge::test {

class RttTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        stage.emplace(kSize, kSize, "rtt");
        ASSERT_TRUE(stage->ok()) << stage->error();
        director = stage->director;
        view = stage->view;
        director->getRenderer()->initGLView();

        files = static_cast<FileUtilsLinux*>(FileUtils::getInstance());
        savedWritable = files->getWritablePath();
        files->setWritablePath(writable.str());
    }

    void TearDown() override {
        if (files) files->setWritablePath(savedWritable);
        stage.reset();  // the engine reset, then the view
    }

    void frame() { stage->frame(); }

    Renderer* renderer() const { return director->getRenderer(); }

    // One pixel of the surface, origin bottom-left.
    RGBA surfacePixel(int x, int y) const { return stage->pixel(x, y); }

    // One RGBA8888 pixel of an image, row 0 first in memory.
    static RGBA imagePixel(const Image* image, int x, int row) {
        const uint8_t* p = image->getData() + (static_cast<size_t>(row) * image->getWidth() + x) * 4;
        return RGBA{p[0], p[1], p[2], p[3]};
    }

    TempDir writable;
    std::optional<WindowStage> stage;
    FileUtilsLinux* files = nullptr;
    std::string savedWritable;
    Director* director = nullptr;
    GLViewImpl* view = nullptr;
};

}  // namespace ge::test
