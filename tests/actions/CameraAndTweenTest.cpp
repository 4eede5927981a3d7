// Camera actions (the view turns the node about its anchor) and the
// property tween.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ActionFixture.h"
#include "TestSupport.h"
#include "actions/ActionCamera.h"
#include "scene/ActionManager.h"
#include "actions/ActionTween.h"
#include "core/math/Mat4.h"

namespace {

using namespace ge;

class CameraTest : public actiontest::ActionFixture {
protected:
    // Where the node puts a local point in its parent.
    static Vec2 place(const Node* node, Vec2 local) {
        Vec3 p(local.x, local.y, 0);
        node->getNodeToParentTransform().transformPoint(&p);
        return Vec2(p.x, p.y);
    }
    // The node of the fixture (40 x 30) with its anchor in the middle (20, 15).
    static Node* centredNode() {
        Node* node = makeNode();
        node->setRotation(0);
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        return node;
    }
};

void expectNear(Vec2 want, Vec2 got, const char* where) {
    EXPECT_NEAR(want.x, got.x, 1e-3f) << where;
    EXPECT_NEAR(want.y, got.y, 1e-3f) << where;
}

TEST_F(CameraTest, NewCameraLooksStraightAtTheNode) {
    ActionCamera* camera = new ActionCamera();
    camera->autorelease();
    EXPECT_EQ(camera->getDuration(), 0.0f);
    EXPECT_EQ(camera->getCenter(), Vec3(0, 0, 0));
    EXPECT_EQ(camera->getEye(), Vec3(0, 0, FLT_EPSILON));
    EXPECT_EQ(camera->getUp(), Vec3(0, 1, 0));

    // Without a target the setters only store.
    camera->setEye(1, 2, 3);
    EXPECT_EQ(camera->getEye(), Vec3(1, 2, 3));

    // The default view leaves every point where it was; an upside-down up
    // vector turns the node half round its anchor.
    Node* node = centredNode();
    const Vec2 corner = place(node, Vec2(40, 30));
    camera->startWithTarget(node);
    camera->setEye(Vec3(0, 0, FLT_EPSILON));
    expectNear(corner, place(node, Vec2(40, 30)), "default view");
    camera->setUp(Vec3(0, -1, 0));
    expectNear(place(node, Vec2(0, 0)), corner, "up side down");
    camera->setCenter(Vec3(0, 0, 0));
    EXPECT_EQ(camera->getCenter(), Vec3(0, 0, 0));
}

TEST_F(CameraTest, OrbitTurnsTheNodeAboutItsAnchor) {
    Node* node = centredNode();
    const Vec2 right = place(node, Vec2(40, 15));
    const Vec2 left = place(node, Vec2(0, 15));
    const Vec2 middle = place(node, Vec2(20, 15));
    // Half a turn about the vertical axis over one second.
    OrbitCamera* orbit = OrbitCamera::create(1, 1, 0, 0, 180, 0, 0);
    orbit->startWithTarget(node);
    orbit->update(0);
    expectNear(right, place(node, Vec2(40, 15)), "start");
    orbit->update(0.5f);
    expectNear(middle, place(node, Vec2(40, 15)), "edge on");
    orbit->update(1);
    expectNear(left, place(node, Vec2(40, 15)), "mirrored");

    // The reverse turns it back; a clone runs the same way on its own.
    OrbitCamera* back = orbit->reverse();
    ASSERT_NE(back, nullptr);
    back->startWithTarget(node);
    back->update(1);
    expectNear(right, place(node, Vec2(40, 15)), "after the reverse");

    Node* other = centredNode();
    OrbitCamera* copy = orbit->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, orbit);
    copy->startWithTarget(other);
    copy->update(1);
    expectNear(left, place(other, Vec2(40, 15)), "clone");
}

TEST_F(CameraTest, OrbitReadsMissingValuesFromTheEye) {
    OrbitCamera* orbit = OrbitCamera::create(1, NAN, 0, NAN, 90, NAN, 0);
    float radius = 0, zenith = 0, azimuth = 0;
    orbit->sphericalRadius(&radius, &zenith, &azimuth);
    EXPECT_FLOAT_EQ(radius, 1.0f);  // the default eye, one epsilon away
    EXPECT_FLOAT_EQ(zenith, 0.0f);
    Node* node = centredNode();
    const Vec2 middle = place(node, Vec2(20, 15));
    orbit->startWithTarget(node);
    orbit->update(1);
    expectNear(middle, place(node, Vec2(40, 15)), "quarter turn");
    // The camera's reverse plays it backwards in time.
    ActionCamera* camera = new ActionCamera();
    camera->autorelease();
    ASSERT_NE(camera->reverse(), nullptr);
    ASSERT_NE(camera->clone(), nullptr);
}

TEST_F(CameraTest, RunByTheManagerWithoutATarget) {
    OrbitCamera* orbit = OrbitCamera::create(0, 1, 0, 0, 90, 0, 0);
    orbit->startWithTarget(nullptr);
    orbit->step(0);
    orbit->step(1);
    Node* node = centredNode();
    node->onEnter();
    node->runAction(OrbitCamera::create(1, 1, 0, 0, 360, 0, 0));
    for (int i = 0; i < 5; ++i) director->getActionManager()->update(0.25f);
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(node), 0);
    // A full turn ends where it began.
    const Vec2 right = Vec2(30, 20);  // the fixture's position (10, 20) plus half the width
    expectNear(right, place(node, Vec2(40, 15)), "full turn");
}

// A node that takes tween values and records them.
class TweenNode : public Node, public ActionTweenDelegate {
public:
    static TweenNode* create() {
        auto* node = new TweenNode();
        node->init();
        node->autorelease();
        return node;
    }
    void updateTweenAction(float value, const std::string& key) override { values.emplace_back(key, value); }
    std::vector<std::pair<std::string, float>> values;
};

class TweenTest : public actiontest::ActionFixture {};

TEST_F(TweenTest, ValuesMoveLinearlyWithTheirKey) {
    TweenNode* node = TweenNode::create();
    ActionTween* tween = ActionTween::create(2, "width", 100, 200);
    ActionTween* copy = tween->clone();
    ActionTween* back = tween->reverse();
    for (ActionTween* action : {tween, copy, back}) {
        node->values.clear();
        action->startWithTarget(node);
        for (float t : {0.0f, 0.25f, 1.0f}) action->update(t);
        ASSERT_EQ(node->values.size(), 3u);
        EXPECT_EQ(node->values[0].first, "width");
        EXPECT_FLOAT_EQ(node->values[1].second, action == back ? 175.0f : 125.0f);
        EXPECT_FLOAT_EQ(node->values[2].second, action == back ? 100.0f : 200.0f);
    }
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
    EXPECT_EQ(back->getKey(), "width");

    // Stepped by the manager: first frame the start value, last the end.
    node->values.clear();
    node->onEnter();
    node->runAction(ActionTween::create(1, "alpha", 0, 1));
    for (float dt : {0.0f, 0.5f, 0.5f}) director->getActionManager()->update(dt);
    ASSERT_EQ(node->values.size(), 3u);
    EXPECT_FLOAT_EQ(node->values[1].second, 0.5f);
    EXPECT_FLOAT_EQ(node->values[2].second, 1.0f);
}

TEST_F(TweenTest, OtherTargetsAreLeftAlone) {
    ge::test::LogCapture log;
    ActionTween* tween = ActionTween::create(1, "width", 0, 1);
    tween->startWithTarget(makeNode());
    tween->update(0.5f);
    EXPECT_FALSE(log.lines().empty());
    tween->startWithTarget(nullptr);
    tween->update(0.5f);
}

}  // namespace
