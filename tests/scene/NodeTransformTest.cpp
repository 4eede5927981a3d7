/*
 * Checks the matrices a node derives from its position, anchor, scale, rotation and skew, and how
 * visit() carries them down the tree to the draw calls. Transforms are read either straight after
 * a setter, through the getters, or after a visit, which also settles normalized positions, child
 * order and model-view matrices. Recording nodes keep the transform and flags of their last draw,
 * which tells a refreshed subtree from an unchanged one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "core/math/Vec3.h"
#include "scene/Node.h"

namespace {

using ge::Mat4;
using ge::Node;
using ge::Size;
using ge::Vec2;
using ge::Vec3;
using scenetest::RecordingNode;

class NodeTransformTest : public scenetest::SceneTest {};

Vec2 apply(const Mat4& m, const Vec2& p) {
    Vec3 out;
    // The 1 is w: it makes p a point, so the translation in m counts. With 0 it would be a
    // direction.
    m.transformVector(p.x, p.y, 0, 1, &out);
    return Vec2(out.x, out.y);
}

// Evaluates actual once and prints its source text on failure. The do/while makes the macro a
// single statement that takes a semicolon.
#define EXPECT_VEC2_NEAR(actual, ex, ey)             \
    do {                                             \
        Vec2 v_ = (actual);                          \
        EXPECT_NEAR(v_.x, (ex), 1e-4f) << #actual;   \
        EXPECT_NEAR(v_.y, (ey), 1e-4f) << #actual;   \
    } while (0)

TEST_F(NodeTransformTest, AnchorPointShiftsTheOrigin) {
    Node* node = Node::create();
    node->setPosition(100, 50);
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The size is set after the anchor, so the offset has to be worked out again here: 100 - 0.5 *
    // 40 = 80 and 50 - 0.5 * 20 = 40.
    node->setContentSize(Size(40, 20));
    const Mat4& m = node->getNodeToParentTransform();
    EXPECT_FLOAT_EQ(m.m[12], 80);
    EXPECT_FLOAT_EQ(m.m[13], 40);

    node->ignoreAnchorPointForPosition(true);
    const Mat4& ignored = node->getNodeToParentTransform();
    EXPECT_FLOAT_EQ(ignored.m[12], 100);
    EXPECT_FLOAT_EQ(ignored.m[13], 50);
}

TEST_F(NodeTransformTest, RotationTurnsClockwiseAndSkewRotationShears) {
    Node* node = Node::create();
    // With y pointing up, a clockwise quarter turn takes (1, 0) to (0, -1).
    node->setRotation(90);
    EXPECT_VEC2_NEAR(apply(node->getNodeToParentTransform(), Vec2(1, 0)), 0, -1);

    Node* sheared = Node::create();
    sheared->setRotationSkewX(30);
    // One axis leans, the other stays: a shear, not a rotation.
    EXPECT_VEC2_NEAR(apply(sheared->getNodeToParentTransform(), Vec2(1, 0)), 1, 0);
    // The leaning axis keeps its length and ends at (0.5, 0.866). setSkewX() below keeps the
    // height instead, so 45 degrees takes (0, 1) to (1, 1).
    Vec2 y = apply(sheared->getNodeToParentTransform(), Vec2(0, 1));
    EXPECT_NEAR(y.x, std::sin(M_PI / 6), 1e-5);
    EXPECT_NEAR(y.y, std::cos(M_PI / 6), 1e-5);

    Node* skewed = Node::create();
    skewed->setSkewX(45);
    EXPECT_VEC2_NEAR(apply(skewed->getNodeToParentTransform(), Vec2(0, 1)), 1, 1);
}

TEST_F(NodeTransformTest, InverseFollowsEverySetter) {
    Node* node = Node::create();
    node->setPosition(10, 20);
    // An inverse kept from this read would send (30, 40) to (20, 20) after the next setter, and
    // the check there would fail.
    EXPECT_VEC2_NEAR(apply(node->getParentToNodeTransform(), Vec2(10, 20)), 0, 0);

    // Read right after the setter, before anything rebuilt the matrix.
    node->setPosition(30, 40);
    EXPECT_VEC2_NEAR(apply(node->getParentToNodeTransform(), Vec2(30, 40)), 0, 0);
    node->setScale(2);
    // The inverse undoes the position, then the scale: (32 - 30) / 2 = 1 and (44 - 40) / 2 = 2.
    EXPECT_VEC2_NEAR(apply(node->getParentToNodeTransform(), Vec2(32, 44)), 1, 2);

    Mat4 moved;
    Mat4::createTranslation(5, 6, 0, &moved);
    node->setNodeToParentTransform(moved);
    EXPECT_VEC2_NEAR(apply(node->getParentToNodeTransform(), Vec2(5, 6)), 0, 0);
}

TEST_F(NodeTransformTest, SpaceConversionsRoundTrip) {
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    Node* child = Node::create();
    child->setPosition(10, 5);
    child->setContentSize(Size(20, 10));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    parent->addChild(child);

    // The anchor offset, half the size, is (10, 5) and equals the child's position, so its origin
    // lies at (0, 0) in the parent and (100, 100) in the world. The AR forms measure from the
    // anchor: 100 + 2 * 10 = 120 and 100 + 2 * 5 = 110.
    EXPECT_VEC2_NEAR(child->convertToWorldSpace(Vec2(0, 0)), 100, 100);
    EXPECT_VEC2_NEAR(child->convertToWorldSpaceAR(Vec2(0, 0)), 120, 110);
    EXPECT_VEC2_NEAR(child->convertToNodeSpace(Vec2(120, 110)), 10, 5);
    EXPECT_VEC2_NEAR(child->convertToNodeSpaceAR(Vec2(120, 110)), 0, 0);

    // The box is in the parent's space, so the parent's scale of 2 does not enlarge it.
    ge::Rect box = child->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 0);
    EXPECT_FLOAT_EQ(box.origin.y, 0);
    EXPECT_FLOAT_EQ(box.size.width, 20);
    EXPECT_FLOAT_EQ(box.size.height, 10);

    ge::AffineTransform affine = child->getNodeToWorldAffineTransform();
    EXPECT_FLOAT_EQ(affine.tx, 100);
    EXPECT_FLOAT_EQ(affine.a, 2);
}

TEST_F(NodeTransformTest, VisitDrawsNegativeChildrenFirstAndSkipsHiddenSubtrees) {
    RecordingNode* parent = RecordingNode::create("parent", &journal);
    RecordingNode* back = RecordingNode::create("back", &journal);
    RecordingNode* front = RecordingNode::create("front", &journal);
    RecordingNode* hidden = RecordingNode::create("hidden", &journal);
    RecordingNode* underHidden = RecordingNode::create("underHidden", &journal);
    // front is added before back, so the expected order has to come from the z values. underHidden
    // is not hidden itself; it is skipped because its parent is.
    parent->addChild(front, 0);
    parent->addChild(back, -1);
    parent->addChild(hidden, 1);
    hidden->addChild(underHidden);
    hidden->setVisible(false);

    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"back:draw", "parent:draw", "front:draw"}));
}

TEST_F(NodeTransformTest, ModelViewIsRefreshedOnlyWhenSomethingChanged) {
    RecordingNode* parent = RecordingNode::create("parent", nullptr);
    RecordingNode* child = RecordingNode::create("child", nullptr);
    parent->addChild(child);
    parent->setPosition(10, 0);
    child->setPosition(1, 2);

    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_FLOAT_EQ(child->lastDrawTransform.m[12], 11);
    EXPECT_EQ(child->lastDrawFlags & Node::FLAGS_TRANSFORM_DIRTY, Node::FLAGS_TRANSFORM_DIRTY);

    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->lastDrawFlags, 0u);

    parent->setPositionX(20);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[12], 21);

    // While hidden the subtree keeps its old matrix.
    parent->setVisible(false);
    // This change arrives while the subtree is skipped and must still take effect once it is shown
    // again: 30 + 1 = 31.
    parent->setPositionX(30);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[12], 21);
    parent->setVisible(true);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[12], 31);
}

TEST_F(NodeTransformTest, NormalizedPositionFollowsTheParentSize) {
    Node* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    Node* child = Node::create();
    parent->addChild(child);
    child->setNormalizedPosition(Vec2(0.5f, 0.5f));
    // The visit turns the fraction into a position: 0.5 * 200 = 100 and 0.5 * 100 = 50.
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_VEC2_NEAR(child->getPosition(), 100, 50);

    parent->setContentSize(Size(400, 300));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_VEC2_NEAR(child->getPosition(), 200, 150);

    // A root has no parent size: its position stays as it is.
    Node* root = Node::create();
    root->setPosition(7, 8);
    root->setNormalizedPosition(Vec2(0.5f, 0.5f));
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_VEC2_NEAR(root->getPosition(), 7, 8);
}

TEST_F(NodeTransformTest, PositionZDrivesGlobalZOrder) {
    Node* node = Node::create();
    node->setPosition3D(Vec3(1, 2, 3));
    // The one z value ends up in two places, the global draw order and the z translation of the
    // matrix.
    EXPECT_FLOAT_EQ(node->getGlobalZOrder(), 3);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[14], 3);
    Vec3 p = node->getPosition3D();
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.y, 2);
}

TEST_F(NodeTransformTest, VisitKeepsTheDirectorMatrixStackBalanced) {
    Node* parent = Node::create();
    parent->addChild(Node::create());
    // Held as a copy for the comparison after the visit. With parent at (5, 5), a matrix pushed
    // and not popped would show up as a difference.
    Mat4 before = director->getMatrix(ge::Director::MATRIX_STACK_MODELVIEW);
    parent->setPosition(5, 5);
    parent->visit();
    EXPECT_EQ(director->getMatrix(ge::Director::MATRIX_STACK_MODELVIEW), before);
}

}  // namespace
