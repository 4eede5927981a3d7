/*
 * Checks how a node's own opacity, colour and camera mask combine with those of its parents. A
 * displayed value is the node's own value scaled by what comes down from above, while the own
 * value stays untouched. Cascading is switched on the node that passes values down, so the tests
 * build short chains, change a switch or value near the top and read the results below.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "scene/Node.h"

namespace {

using ge::Color3B;
using ge::Node;

class NodeColorTest : public scenetest::SceneTest {};

TEST_F(NodeColorTest, DisplayedValuesTruncate) {
    struct Case {
        uint8_t real, parent, displayed;
    };
    // The expected result is real * parent / 255 with the fraction dropped: 200 * 100 / 255 is
    // 78.4 and gives 78, and 1 * 254 / 255 is just under 1 and gives 0.
    const Case cases[] = {{200, 100, 78}, {255, 128, 128}, {255, 255, 255}, {0, 255, 0}, {1, 254, 0}};
    for (const Case& c : cases) {
        Node* node = Node::create();
        node->setOpacity(c.real);
        node->updateDisplayedOpacity(c.parent);
        EXPECT_EQ(node->getDisplayedOpacity(), c.displayed) << int(c.real) << " x " << int(c.parent);
        node->setColor(Color3B(c.real, 255, 0));
        node->updateDisplayedColor(Color3B(c.parent, c.parent, c.parent));
        EXPECT_EQ(node->getDisplayedColor().r, c.displayed);
    }
}

TEST_F(NodeColorTest, OpacityCascadesWhileEnabled) {
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    // The middle node needs its own switch on, or the 128 would stop at child and not reach
    // grandchild.
    child->setCascadeOpacityEnabled(true);

    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getOpacity(), 255);

    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(parent->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);

    // A child that joins a cascading parent takes its displayed value.
    parent->setCascadeOpacityEnabled(true);
    Node* late = Node::create();
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 128);
}

TEST_F(NodeColorTest, DisablingColourCascadeKeepsTheNodesOwnTint) {
    Node* grandparent = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    grandparent->addChild(parent);
    parent->addChild(child);
    grandparent->setCascadeColorEnabled(true);
    parent->setCascadeColorEnabled(true);
    grandparent->setColor(Color3B(128, 255, 0));
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(128, 255, 0));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 255, 0));

    parent->setCascadeColorEnabled(false);
    // child goes back to white, while parent keeps the (128, 255, 0) that comes from grandparent.
    EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(128, 255, 0));
}

TEST_F(NodeColorTest, CameraMaskReachesTheSubtreeOnlyWhenAsked) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    // With false the mask stays on parent and child keeps the default 1; the call below leaves the
    // argument out and reaches child too.
    parent->setCameraMask(4, false);
    EXPECT_EQ(parent->getCameraMask(), 4);
    EXPECT_EQ(child->getCameraMask(), 1);
    parent->setCameraMask(6);
    EXPECT_EQ(child->getCameraMask(), 6);
}

}  // namespace
