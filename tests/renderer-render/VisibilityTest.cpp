// The renderer's on-screen test against the Director's window.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeGLView.h"
#include "GLTestContext.h"
#include "RunningScene.h"
#include "core/Director.h"
#include "platform-linux/GLView.h"
#include "renderer/Renderer.h"

namespace ge {
namespace {

// Builds a column-major 2D transform: the rotated axes go in elements 0, 1, 4 and 5, the
// translation in 12 and 13. Other entries keep what Mat4's constructor gave them. At 90 degrees
// the point (20, 10) moves by (-10, 20) before the translation.
Mat4 placed(float x, float y, float degrees = 0.f) {
    Mat4 m;
    const float r = degrees * 3.14159265f / 180.f;
    m.m[0] = std::cos(r);
    m.m[1] = std::sin(r);
    m.m[4] = -std::sin(r);
    m.m[5] = std::cos(r);
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

// The fake view has to be installed before the renderer is asked, because the window size comes
// from it. Positions that exactly touch an edge, such as x = -20 or x = 480, are left out of the
// table.
TEST(CheckVisibility, NodesOverlappingTheWindowAreVisible) {
    test::GLTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    Director* director = Director::getInstance();
    director->setOpenGLView(test::FakeGLView::create(480, 320));
    ASSERT_EQ(director->getWinSize().width, 480.f);
    Renderer* renderer = director->getRenderer();

    // A 20 x 10 node in a 480 x 320 window.
    const struct {
        Mat4 transform;
        bool visible;
        const char* what;
    } cases[] = {
        {placed(0, 0), true, "bottom-left corner"},
        {placed(470, 315), true, "top-right corner, partly out"},
        {placed(-19, 0), true, "one point still inside on the left"},
        {placed(-21, 0), false, "just past the left edge"},
        {placed(481, 100), false, "past the right edge"},
        {placed(100, 321), false, "above the top"},
        {placed(100, -11), false, "below the bottom"},
        // Turned a quarter: 10 wide and 20 high, reaching left of its origin.
        {placed(9, 100, 90), true, "rotated, still inside"},
        {placed(-1, 100, 90), false, "rotated, just outside"},
        {placed(100000, 100000), false, "far away"},
    };
    for (const auto& c : cases) {
        // With x = 9 and a quarter turn the node spans x from -1 to 9 and is visible; with x = -1
        // it spans -11 to -1 and is not.
        EXPECT_EQ(renderer->checkVisibility(c.transform, Size(20, 10)), c.visible) << c.what;
    }
    test::resetEngine();
}

}  // namespace
}  // namespace ge
