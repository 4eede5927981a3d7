/*
 * Drives the Director through whole frames against a fake window, and checks what the frames
 * announce, what size and cameras follow from the view, and what is left after the end. The
 * fixture feeds the frame clock from a counter, so a test decides when time moves. Tests attach a
 * view first, because the window size, the projection and a new scene's size and default camera
 * are derived from it. Those that run a scene spend one frame before expecting output, since the
 * first frame is skipped.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EngineTest.h"
#include "FakeGLView.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "scene/EventDispatcher.h"
#include "platform-linux/GLView.h"
#include "core/Log.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace {

using ge::Director;
using ge::Mat4;
using ge::test::FakeGLView;

// Records the projection matrix in force while it draws.
class ProjectionProbe : public ge::Node {
public:
    // Samples the stack at the moment of the call, so a frame with several camera passes appends
    // one matrix for each pass that draws this node, in pass order.
    void draw(ge::Renderer*, const Mat4&, uint32_t) override {
        seen.push_back(Director::getInstance()->getMatrix(Director::MATRIX_STACK_PROJECTION));
    }
    std::vector<Mat4> seen;
};

class DirectorViewTest : public ge::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The lambda reads the member through the captured fixture at call time, so a change to
        // clock is seen without setting the clock again.
        director->setFrameClock([this](int64_t* now) {
            *now = clock;
            return true;
        });
    }
    void frame() {
        // Time advances before the loop runs; the first frame of a test therefore sees 1000000 +
        // 16667 = 1016667.
        clock += 16667;
        director->mainLoop();
    }
    // The retain and release cancel out, so the caller gets a borrowed pointer. A test that looks
    // at the view after the Director has ended must hold its own reference, as PurgeEndsTheView
    // does.
    FakeGLView* attachView(float width, float height) {
        FakeGLView* view = FakeGLView::create(width, height);
        view->retain();
        director->setOpenGLView(view);
        view->release();
        return view;
    }
    int64_t clock = 1000000;
};

TEST_F(DirectorViewTest, FrameEventsArriveInOrderWithTheDirector) {
    FakeGLView* view = attachView(320, 480);
    std::vector<std::string> events;
    ge::EventDispatcher* dispatcher = director->getEventDispatcher();
    for (const char* name :
         {Director::EVENT_AFTER_UPDATE, Director::EVENT_AFTER_VISIT, Director::EVENT_AFTER_DRAW}) {
        dispatcher->addCustomEventListener(name, [&events, this](ge::EventCustom* event) {
            EXPECT_EQ(event->getUserData(), director);
            events.push_back(event->getEventName());
        });
    }
    director->runWithScene(ge::Scene::create());
    frame();  // skipped
    EXPECT_TRUE(events.empty());
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"director_after_update", "director_after_visit",
                                                "director_after_draw"}));
    // Two frames have run, yet one poll and one swap are counted, so the skipped frame costs the
    // window nothing.
    EXPECT_EQ(view->polls, 1);
    EXPECT_EQ(view->swaps, 1);

    // Paused: no update, so no after-update event; the scene still draws.
    director->pause();
    frame();
    // Drops what the frame just after pause() recorded, so the comparison covers a single frame
    // that was paused from its start.
    events.clear();
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"director_after_visit", "director_after_draw"}));
    director->resume();
    // The listeners hold a reference to the local events vector, so they have to go before it
    // does; a later event would otherwise write to a dead object.
    dispatcher->removeCustomEventListeners(Director::EVENT_AFTER_UPDATE);
    dispatcher->removeCustomEventListeners(Director::EVENT_AFTER_VISIT);
    dispatcher->removeCustomEventListeners(Director::EVENT_AFTER_DRAW);
}

TEST_F(DirectorViewTest, TheViewSetsTheWindowSize) {
    attachView(960, 640);
    EXPECT_FLOAT_EQ(director->getWinSize().width, 960);
    EXPECT_FLOAT_EQ(director->getWinSize().height, 640);
    EXPECT_FLOAT_EQ(director->getWinSizeInPixels().width, 960);
    // The scene takes its content size from the Director when it is created, which is why the view
    // has to be attached before this line.
    ge::Scene* scene = ge::Scene::create();
    EXPECT_FLOAT_EQ(scene->getContentSize().width, 960);
    EXPECT_FLOAT_EQ(scene->getContentSize().height, 640);
}

TEST_F(DirectorViewTest, DefaultCameraFollowsTheProjection) {
    attachView(960, 640);
    ge::Scene* scene = ge::Scene::create();
    ge::Camera* camera = scene->getDefaultCamera();
    ASSERT_NE(camera, nullptr);
    // 3D: a perspective camera at the eye distance over the window's centre.
    EXPECT_EQ(camera->getType(), ge::Camera::Type::PERSPECTIVE);
    ge::Vec3 eye = camera->getPosition3D();
    EXPECT_FLOAT_EQ(eye.x, 480);
    EXPECT_FLOAT_EQ(eye.y, 320);
    EXPECT_FLOAT_EQ(eye.z, director->getZEye());
    // Its view-projection maps the window like the Director's 3D projection.
    director->setProjection(Director::PROJECTION_3D);
    const Mat4& directorProjection = director->getMatrix(Director::MATRIX_STACK_PROJECTION);
    const Mat4& cameraViewProjection = camera->getViewProjectionMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(cameraViewProjection.m[i], directorProjection.m[i], 1e-4) << i;

    // A change of projection re-initialises the default camera of live scenes.
    director->setProjection(Director::PROJECTION_2D);
    EXPECT_EQ(camera->getType(), ge::Camera::Type::ORTHOGRAPHIC);
    Mat4 ortho;
    Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024, &ortho);
    EXPECT_EQ(camera->getProjectionMatrix(), ortho);
    EXPECT_EQ(camera->getViewMatrix(), Mat4::IDENTITY);
}

TEST_F(DirectorViewTest, EachCameraPassLoadsItsViewProjection) {
    attachView(960, 640);
    director->setProjection(Director::PROJECTION_2D);
    ge::Scene* scene = ge::Scene::create();
    auto* probe = new ProjectionProbe();
    probe->autorelease();
    // Mask 1 | 4 = 5 makes the probe visible to two cameras: the scene's default one through bit 1
    // and the user camera through bit 4.
    probe->setCameraMask(1 | 4);
    scene->addChild(probe);
    ge::Camera* user = ge::Camera::createOrthographic(100, 50, -1, 1);
    user->setCameraFlag(4);
    scene->addChild(user);
    // Held as a copy, because the passes load their own matrices on this stack before the final
    // comparison.
    Mat4 before = director->getMatrix(Director::MATRIX_STACK_PROJECTION);
    director->runWithScene(scene);
    frame();
    frame();
    // The first of the two frames is skipped, so both samples come from one frame: the user
    // camera's pass first, the default camera's last.
    ASSERT_EQ(probe->seen.size(), 2u);
    EXPECT_EQ(probe->seen[0], user->getViewProjectionMatrix());
    EXPECT_EQ(probe->seen[1], scene->getDefaultCamera()->getViewProjectionMatrix());
    // The passes restore the projection they found.
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_PROJECTION), before);
}

TEST_F(DirectorViewTest, PurgeEndsTheView) {
    FakeGLView* view = attachView(100, 100);
    // Keeps the fake alive past the Director's own release, so its counters can still be read
    // below.
    view->retain();
    director->runWithScene(ge::Scene::create());
    frame();
    director->end();
    frame();
    EXPECT_EQ(view->ends, 1);
    // The one remaining reference is the test's own; the Director has let go of its share.
    EXPECT_EQ(view->getReferenceCount(), 1u);
    view->release();
    // Fetches the instance again instead of going on with the pointer from before end().
    director = Director::getInstance();
    EXPECT_EQ(director->getOpenGLView(), nullptr);
}

}  // namespace
