// Parallax children move by their ratio of the node's absolute movement.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "core/math/Mat4.h"
#include "scene/ParallaxNode.h"

namespace {

using ge::Node;
using ge::ParallaxNode;
using ge::Vec2;

// Needs no GL context: the tests only look at node positions, and plain nodes are visited with a
// null renderer.
class ParallaxNodeTest : public ::testing::Test {
protected:
    void SetUp() override { ge::setLogToStdout(false); }
    void TearDown() override {
        // Releases the nodes the test left in the autorelease pool while logging is still quiet,
        // so none of them survive into the next test.
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
        ge::setLogToStdout(true);
    }
    static void visit(Node* root) { root->visit(nullptr, ge::Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY); }
    // Where the child sits on screen: its position plus every ancestor's.
    static Vec2 screen(const Node* node) {
        // Adding positions is enough only because no node here is scaled or rotated.
        Vec2 position = node->getPosition();
        for (const Node* p = node->getParent(); p; p = p->getParent()) position += p->getPosition();
        return position;
    }
};

TEST_F(ParallaxNodeTest, ChildrenMoveByTheirRatioOfTheNodesMovement) {
    for (bool moveParent : {false, true}) {
        SCOPED_TRACE(moveParent ? "moving the parent" : "moving the node");
        Node* root = Node::create();
        ParallaxNode* parallax = ParallaxNode::create();
        root->addChild(parallax);
        Node* half = Node::create();
        Node* still = Node::create();
        Node* along = Node::create();
        // The x ratios 0.5, 0 and 1 make a child follow the movement half, not at all or fully.
        parallax->addChild(half, 1, Vec2(0.5f, 1), Vec2(10, 20));
        parallax->addChild(still, 2, Vec2(0, 1), Vec2(30, 40));
        parallax->addChild(along, 3, Vec2(1, 1), Vec2(50, 60));
        EXPECT_EQ(half->getLocalZOrder(), 1);

        // At the origin the children sit at their offsets.
        visit(root);
        EXPECT_EQ(screen(half), Vec2(10, 20));
        EXPECT_EQ(screen(still), Vec2(30, 40));
        EXPECT_EQ(screen(along), Vec2(50, 60));

        (moveParent ? static_cast<Node*>(root) : parallax)->setPosition(-200, 0);
        // Moving a node does not shift the children by itself; the visit recomputes them. A
        // child's position is -movement + movement × ratio + offset. For half that is 200 - 100 +
        // 10 = 110, which ends up on screen at 110 - 200 = -90. The result is the same when the
        // parent moves, since the absolute position counts.
        visit(root);
        EXPECT_EQ(screen(half), Vec2(-90, 20));
        EXPECT_EQ(screen(still), Vec2(30, 40));
        EXPECT_EQ(screen(along), Vec2(-150, 60));
    }
}

TEST_F(ParallaxNodeTest, AChildAddedToAMovedNodeIsPlacedAtOnce) {
    ParallaxNode* parallax = ParallaxNode::create();
    parallax->setPosition(100, 50);
    Node* child = Node::create();
    parallax->addChild(child, 0, Vec2(0.5f, 0.5f), Vec2(1, 2));
    // No visit is needed: -100 + 100 × 0.5 + 1 = -49 and -50 + 50 × 0.5 + 2 = -23.
    EXPECT_EQ(child->getPosition(), Vec2(-49, -23));
}

TEST_F(ParallaxNodeTest, OnlyTheRatioFormAddsChildren) {
    ParallaxNode* parallax = ParallaxNode::create();
    ge::test::LogCapture log;
    parallax->addChild(Node::create());
    parallax->addChild(Node::create(), 1);
    parallax->addChild(Node::create(), 1, 7);
    parallax->addChild(Node::create(), 1, std::string("name"));
    parallax->addChild(nullptr, 1, Vec2(1, 1), Vec2(0, 0));
    EXPECT_EQ(parallax->getChildrenCount(), 0);
    // One line for each of the four forms without a ratio and one for the null child.
    EXPECT_EQ(log.lines().size(), 5u);

    // A child of another node stays there and is not moved by this one.
    Node* other = Node::create();
    Node* taken = Node::create();
    other->addChild(taken);
    taken->setPosition(3, 4);
    // With ratio 0, a child wrongly tracked would be moved to (-50, -50) by the visit below, so an
    // unchanged position shows that it was not taken on.
    parallax->addChild(taken, 0, Vec2(0, 0), Vec2(0, 0));
    EXPECT_EQ(taken->getParent(), other);
    EXPECT_EQ(taken->getPosition(), Vec2(3, 4));
    parallax->setPosition(50, 50);
    visit(parallax);
    EXPECT_EQ(taken->getPosition(), Vec2(3, 4));
}

TEST_F(ParallaxNodeTest, RemovedChildrenAreNoLongerMoved) {
    ParallaxNode* parallax = ParallaxNode::create();
    Node* kept = Node::create();
    Node* removed = Node::create();
    // The test's own reference keeps the node usable after its removal; it is given back below.
    removed->retain();
    parallax->addChild(kept, 0, Vec2(0, 0), Vec2(0, 0));
    parallax->addChild(removed, 0, Vec2(0, 0), Vec2(0, 0));
    parallax->removeChild(removed, true);
    EXPECT_EQ(parallax->getChildrenCount(), 1);

    parallax->setPosition(10, 10);
    visit(parallax);
    // Ratio 0 cancels the movement completely, giving -10. The removed child had the same ratio
    // and offset, so it would show the same value if it were still moved.
    EXPECT_EQ(kept->getPosition(), Vec2(-10, -10));
    EXPECT_EQ(removed->getPosition(), Vec2(0, 0));
    removed->release();

    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(parallax->getChildrenCount(), 0);
    parallax->setPosition(20, 20);
    visit(parallax);  // no child left to move
}

}  // namespace
