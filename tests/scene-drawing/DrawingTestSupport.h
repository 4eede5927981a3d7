#pragma once
// A headless GL frame for the drawing tests: a context of 128 x 64 pixels, a
// 2D projection in which points are pixels, and the Director's renderer.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "EngineTest.h"
#include "FakeGLView.h"
#include "GLTestContext.h"
#include "TestSupport.h"
#include "core/Director.h"
#include "platform-linux/GLView.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "core/math/Mat4.h"
#include "renderer/Renderer.h"
#include "scene/Node.h"

namespace drawtest {

using ge::test::RGBA;

class DrawingTest : public ge::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(gl.ok()) << gl.error();
        loadProjection();
        renderer = director->getRenderer();
        renderer->initGLView();
    }
    // Gives the Director a view of the frame's size (sprites are culled
    // against it), keeping the 2D projection.
    void attachView() {
        const float width = static_cast<float>(gl.width());
        const float height = static_cast<float>(gl.height());
        auto* view = ge::test::FakeGLView::create(width, height);
        view->setDesignResolutionSize(width, height, ge::ResolutionPolicy::STRETCH);  // a point per pixel
        director->setOpenGLView(view);
        loadProjection();
    }
    void loadProjection() {
        ge::Mat4 projection;
        ge::Mat4::createOrthographicOffCenter(0, static_cast<float>(gl.width()), 0, static_cast<float>(gl.height()),
                                              -1024, 1024, &projection);
        director->loadMatrix(ge::Director::MATRIX_STACK_PROJECTION, projection);
        director->loadIdentityMatrix(ge::Director::MATRIX_STACK_MODELVIEW);
    }
    void clearFrame() {
        glViewport(0, 0, gl.width(), gl.height());
        glClearColor(0, 0, 0, 0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        renderer->clearDrawStats();
    }
    // Clears to transparent black, visits the node's tree and renders it.
    void drawFrame(ge::Node* node) {
        clearFrame();
        node->visit(renderer, ge::Mat4::IDENTITY, ge::Node::FLAGS_TRANSFORM_DIRTY);
        renderer->render();
    }
    static void expectNear(const RGBA& actual, const RGBA& expected, int tolerance = 2) {
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
    }

    ge::test::GLTestContext gl{128, 64};
    ge::Renderer* renderer = nullptr;
};

}  // namespace drawtest
