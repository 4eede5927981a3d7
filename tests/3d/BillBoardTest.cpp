// Billboards face the camera that draws them, in both modes, keep their
// scale, and are ordered by their depth in front of the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "3d/BillBoard.h"
#include "WindowStage.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace ge::test {
namespace {

class BillBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.error();
        setLogToStdout(false);
        std::vector<uint8_t> rgba(4 * 4, 255);
        auto* image = new Image();
        ASSERT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 2, 2, 8));
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithImage(image));
        texture->autorelease();
        image->release();
        scene = stage.runScene();
    }
    Camera* camera(const Vec3& at, const Vec3& target) {
        Camera* c = Camera::createPerspective(60, 1, 0.1f, 100);
        c->setCameraFlag(2);
        c->setPosition3D(at);
        c->lookAt(target, Vec3(0, 1, 0));
        scene->addChild(c);
        return c;
    }
    BillBoard* board(BillBoard::Mode mode, const Vec3& at) {
        BillBoard* b = BillBoard::createWithTexture(texture.get(), mode);
        b->setPosition3D(at);
        b->setCameraMask(2);
        scene->addChild(b);
        return b;
    }
    static Vec3 column(const Mat4& m, int c) { return Vec3(m.m[4 * c], m.m[4 * c + 1], m.m[4 * c + 2]); }
    static void expectDirection(const Vec3& got, Vec3 want, const char* what) {
        want.normalize();
        Vec3 g = got;
        g.normalize();
        EXPECT_NEAR(g.x, want.x, 1e-4f) << what;
        EXPECT_NEAR(g.y, want.y, 1e-4f) << what;
        EXPECT_NEAR(g.z, want.z, 1e-4f) << what;
    }

    WindowStage stage{64, 64};
    // Held here: the first frame drains the pool the texture was handed to.
    RefPtr<Texture2D> texture;
    Scene* scene = nullptr;
};

TEST_F(BillBoardTest, BothModesFaceTheCamera) {
    Camera* cam = camera(Vec3(10, 0, 10), Vec3(0, 0, 0));
    BillBoard* point = board(BillBoard::Mode::ORIENT_TO_POINT, Vec3(5, 0, 0));
    BillBoard* view = board(BillBoard::Mode::ORIENT_TO_VIEW, Vec3(5, 0, 0));
    stage.frame();
    // The face's normal (the z column) points from the board to the camera's position...
    const Vec3 toCamera = cam->getPosition3D() - Vec3(5, 0, 0);
    expectDirection(column(point->getBillboardTransform(), 2), toCamera, "to point");
    // ... or against the camera's viewing direction.
    expectDirection(column(view->getBillboardTransform(), 2), Vec3(1, 0, 1), "to view");
    // Either way the board's x axis lies across the view, its y axis upwards.
    EXPECT_NEAR(column(view->getBillboardTransform(), 0).y, 0, 1e-4f);
    EXPECT_GT(column(view->getBillboardTransform(), 1).y, 0.9f);

    // Turning the camera turns the boards on the next frame.
    cam->setPosition3D(Vec3(5, 0, 10));
    cam->lookAt(Vec3(5, 0, 0), Vec3(0, 1, 0));
    stage.frame();
    expectDirection(column(point->getBillboardTransform(), 2), Vec3(0, 0, 1), "moved camera");
    // setMode with the current mode still recomputes (nothing else changed).
    view->setMode(BillBoard::Mode::ORIENT_TO_POINT);
    stage.frame();
    expectDirection(column(view->getBillboardTransform(), 2), Vec3(0, 0, 1), "mode changed");
}

TEST_F(BillBoardTest, ScaleRollAndDepthOrder) {
    camera(Vec3(0, 0, 10), Vec3(0, 0, 0));
    BillBoard* near = board(BillBoard::Mode::ORIENT_TO_VIEW, Vec3(0, 0, 2));
    BillBoard* far = board(BillBoard::Mode::ORIENT_TO_VIEW, Vec3(1, 0, -5));
    far->setGlobalZOrder(100);  // the depth decides, not the global Z order
    near->setScaleX(2);
    near->setScaleY(3);
    BillBoard* rolled = board(BillBoard::Mode::ORIENT_TO_POINT, Vec3(0, 0, 0));
    rolled->setRotation(-90);  // clockwise degrees: +90 about z
    stage.frame();
    EXPECT_NEAR(column(near->getBillboardTransform(), 0).length(), 2, 1e-4f);
    EXPECT_NEAR(column(near->getBillboardTransform(), 1).length(), 3, 1e-4f);
    EXPECT_NEAR(near->getDepth(), 8, 1e-3f);
    EXPECT_NEAR(far->getDepth(), 15, 1e-3f);
    // Transparent commands are drawn from the largest global order down: far first.
    EXPECT_GT(far->getDepth(), near->getDepth());
    // The roll stays on screen: the board's x axis points up.
    expectDirection(column(rolled->getBillboardTransform(), 0), Vec3(0, 1, 0), "roll");
}

}  // namespace
}  // namespace ge::test
