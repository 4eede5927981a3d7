#pragma once
// A headless GL context for one test: an EGL surface (RGBA8, depth 24,
// stencil 8) that is current while the object lives. Creating it forgets the
// GL state cache (a new context starts from GL's defaults) and reads the GPU
// information into the configuration; destroying it destroys the program and
// program-state caches, releases what the test autoreleased and then the
// context.
//
//   ge::test::GLTestContext gl(64, 64);
//   ASSERT_TRUE(gl.ok()) << gl.error();
//   ... draw ...
//   EXPECT_EQ(gl.pixel(10, 10), (ge::test::RGBA{255, 0, 0, 255}));
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ge {
class AutoreleasePool;
class EglSurface;
}  // namespace ge

namespace ge::test {

using RGBA = std::array<uint8_t, 4>;

class GLTestContext {
public:
    explicit GLTestContext(int width = 64, int height = 64);
    ~GLTestContext();
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    bool ok() const { return _surface != nullptr; }
    // Why the context could not be made (empty when ok).
    const std::string& error() const { return _error; }
    ge::EglSurface* surface() const { return _surface; }
    int width() const;
    int height() const;

    // One pixel of the framebuffer, origin at the bottom left as in GL.
    RGBA pixel(int x, int y) const;
    // The whole framebuffer, RGBA rows bottom-up.
    std::vector<uint8_t> pixels() const;

private:
    std::unique_ptr<ge::AutoreleasePool> _pool;
    ge::EglSurface* _surface = nullptr;
    std::string _error;
};

}  // namespace ge::test
