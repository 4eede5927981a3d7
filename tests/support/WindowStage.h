#pragma once
// The Director drawing into a platform GL view over a headless surface
// (RGBA8, depth 24, stencil 8) of a given size, with a 2D projection, a
// design size equal to the surface and a frame clock stepped by hand. The
// context attributes and the main screen are restored on destruction; the
// view is taken from the Director before the engine is reset and released
// after, so that its GL context outlives what the purge deletes.
//
//   ge::test::WindowStage stage(64, 64);
//   ASSERT_TRUE(stage.ok()) << stage.error();
//   stage.runScene()->addChild(sprite);
//   stage.frame();
//   EXPECT_EQ(stage.pixel(32, 32), (ge::test::RGBA{255, 0, 0, 255}));
#include <cstdint>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "platform-linux/GLView.h"
#include "core/math/Geometry.h"

namespace ge {
class Director;
class GLViewImpl;
class Scene;
}  // namespace ge

namespace ge::test {

class WindowStage {
public:
    // A stencil size of 0 gives a surface without stencil bits.
    WindowStage(int width, int height, const std::string& name = "test", int stencilBits = 8);
    // Resets the engine (EngineReset.h).
    ~WindowStage();
    WindowStage(const WindowStage&) = delete;
    WindowStage& operator=(const WindowStage&) = delete;

    bool ok() const { return view != nullptr; }
    // Why the view could not be made (empty when ok).
    const std::string& error() const { return _error; }

    // Runs a new scene and steps past its first frame, which is skipped by
    // design.
    ge::Scene* runScene();
    // One main-loop call, 1/60 s after the last.
    void frame();

    // One pixel of the surface, origin at the bottom left.
    RGBA pixel(int x, int y) const;
    // The whole surface, RGBA rows bottom-up.
    std::vector<uint8_t> pixels() const;

    ge::Director* director = nullptr;
    ge::GLViewImpl* view = nullptr;
    int64_t clock = 1000000;

private:
    int _width;
    int _height;
    std::string _error;
    GLContextAttrs _savedAttrs{};
    Size _savedScreen;
    float _savedScale = 1.0f;
};

}  // namespace ge::test
