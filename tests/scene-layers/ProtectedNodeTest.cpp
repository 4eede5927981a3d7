// Protected children: hidden from the child operations, visited, entered and
// coloured together with the ordinary children.
#include "SceneLayersSupport.h"
#include "TestSupport.h"
#include "scene/Camera.h"
#include "scene/ProtectedNode.h"
#include "scene/Scene.h"

namespace layertest {
namespace {

using ge::Node;
using ge::ProtectedNode;

// Writes its own draw into the journal, so a test can see which children are drawn before the node
// itself and which after it.
class DrawingProtectedNode : public ProtectedNode {
public:
    static DrawingProtectedNode* create(Journal* journal) {
        auto* node = new DrawingProtectedNode();
        // The journal is borrowed and has to be set before the first visit, because draw uses it
        // without a check.
        node->journal = journal;
        node->autorelease();
        return node;
    }
    // The renderer is not used, which is why the tests can visit with a null one.
    void draw(ge::Renderer*, const ge::Mat4&, uint32_t) override { journal->push_back("self:draw"); }
    Journal* journal = nullptr;
};

using ProtectedNodeTest = DirectorTest;

TEST_F(ProtectedNodeTest, ChildOperationsNeverSeeProtectedChildren) {
    ProtectedNode* parent = ProtectedNode::create();
    Node* part = Node::create();
    Node* child = Node::create();
    parent->addProtectedChild(part, 3, 7);
    parent->addChild(child);

    EXPECT_EQ(parent->getChildrenCount(), 1);
    EXPECT_EQ(parent->getChildren().at(0), child);
    // The two kinds of children are looked up separately: tag 7 is found among the protected ones
    // and not by the ordinary search.
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    EXPECT_EQ(parent->getProtectedChildByTag(7), part);
    EXPECT_EQ(part->getParent(), parent);
    EXPECT_EQ(part->getLocalZOrder(), 3);

    // Clearing the ordinary children leaves the protected part in its list with its parent intact;
    // only the protected calls remove it.
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0);
    ASSERT_EQ(parent->getProtectedChildren().size(), 1u);
    EXPECT_EQ(part->getParent(), parent);

    ge::test::LogCapture log;
    // An unknown tag is logged and nothing is removed.
    parent->removeProtectedChildByTag(99);
    EXPECT_TRUE(log.contains("ge: removeChildByTag(tag = 99): child not found!"));
    parent->removeProtectedChildByTag(7);
    EXPECT_TRUE(parent->getProtectedChildren().empty());
    EXPECT_EQ(part->getParent(), nullptr);
}

TEST_F(ProtectedNodeTest, AddingKeepsTheChildsZOrderAndTagUnlessGiven) {
    ProtectedNode* parent = ProtectedNode::create();
    Node* child = Node::create();
    child->setLocalZOrder(-2);
    child->setTag(11);
    parent->addProtectedChild(child);
    EXPECT_EQ(child->getLocalZOrder(), -2);
    EXPECT_EQ(child->getTag(), 11);

    Node* other = Node::create();
    other->setTag(12);
    // Only the z order is given here, so it replaces the child's own while the tag 12 stays.
    parent->addProtectedChild(other, 5);
    EXPECT_EQ(other->getLocalZOrder(), 5);
    EXPECT_EQ(other->getTag(), 12);
}

TEST_F(ProtectedNodeTest, RefusesChildrenThatWouldCorruptTheTree) {
    ProtectedNode* parent = ProtectedNode::create();
    ProtectedNode* inner = ProtectedNode::create();
    Node* owned = Node::create();
    // The unnamed node is held by the autorelease pool, which is not emptied in this test, so
    // `owned` still has a parent when it is offered below.
    Node::create()->addChild(owned);
    parent->addProtectedChild(inner);

    ge::test::LogCapture log;
    // The four refused cases are null, the node itself, its own ancestor, which would close a
    // loop, and a child that already has a parent. Each writes one log line and changes neither
    // list.
    parent->addProtectedChild(nullptr);
    parent->addProtectedChild(parent);
    inner->addProtectedChild(parent);
    parent->addProtectedChild(owned);
    EXPECT_EQ(parent->getProtectedChildren().size(), 1u);
    EXPECT_EQ(inner->getProtectedChildren().size(), 0u);
    EXPECT_EQ(log.lines().size(), 4u);
}

TEST_F(ProtectedNodeTest, VisitInterleavesProtectedAndOrdinaryChildrenByZOrder) {
    Journal journal;
    DrawingProtectedNode* parent = DrawingProtectedNode::create(&journal);
    // Ordinary children first, so arrival order alone would put them first.
    parent->addChild(JournalNode::create("child0", &journal), 0);
    parent->addChild(JournalNode::create("childNeg", &journal), -1);
    parent->addProtectedChild(JournalNode::create("part0", &journal), 0);
    parent->addProtectedChild(JournalNode::create("partNeg", &journal), -1);
    parent->addProtectedChild(JournalNode::create("part2", &journal), 2);

    parent->visit(nullptr, ge::Mat4::IDENTITY, 0);
    // The order is by group, not one merged z order: ordinary then protected children below zero,
    // the node itself, then the remaining protected children and last the remaining ordinary ones.
    // So part2 with z 2 is drawn before child0 with z 0.
    EXPECT_EQ(journal, (Journal{"childNeg:draw", "partNeg:draw", "self:draw", "part0:draw", "part2:draw",
                                "child0:draw"}));

    // Reordering stamps a fresh arrival, so the part moves behind its peers.
    journal.clear();
    // Index 1 is part0 only because the visit has sorted the list to partNeg, part0, part2. In the
    // order of adding, index 1 was partNeg.
    Node* part0 = parent->getProtectedChildren().at(1);
    // part2b is added before the reorder, so part0 gets the latest arrival of the three at z 2 and
    // is drawn last among them.
    parent->addProtectedChild(JournalNode::create("part2b", &journal), 2);
    parent->reorderProtectedChild(part0, 2);
    parent->visit(nullptr, ge::Mat4::IDENTITY, 0);
    EXPECT_EQ(journal, (Journal{"childNeg:draw", "partNeg:draw", "self:draw", "part2:draw", "part2b:draw",
                                "part0:draw", "child0:draw"}));

    // Hidden nodes draw nothing below them.
    journal.clear();
    parent->setVisible(false);
    parent->visit(nullptr, ge::Mat4::IDENTITY, 0);
    EXPECT_TRUE(journal.empty());
}

TEST_F(ProtectedNodeTest, CameraMaskMismatchSkipsTheWholeSubtree) {
    Journal journal;
    ge::Scene* scene = ge::Scene::create();
    // The director does not run this scene, so the test enters and leaves it by hand.
    scene->onEnter();

    DrawingProtectedNode* hidden = DrawingProtectedNode::create(&journal);
    // The false keeps the mask off the children. They would match the camera on their own and are
    // skipped only because their protected parent is.
    hidden->setCameraMask(2, false);
    hidden->addChild(JournalNode::create("child", &journal));
    hidden->addProtectedChild(JournalNode::create("part", &journal));
    scene->addChild(hidden);

    // A plain node with the same mask still lets its children draw.
    Node* plain = Node::create();
    plain->setCameraMask(2, false);
    plain->addChild(JournalNode::create("plainChild", &journal));
    scene->addChild(plain);

    // Adding nodes to a scene that has been entered writes enter entries; they are dropped so that
    // only drawing is compared.
    journal.clear();
    scene->render(nullptr);
    EXPECT_EQ(journal, (Journal{"plainChild:draw"}));
    scene->onExit();
}

TEST_F(ProtectedNodeTest, NotificationsAndCleanupReachProtectedChildrenAfterTheOrdinaryOnes) {
    Journal journal;
    ProtectedNode* parent = ProtectedNode::create();
    parent->addChild(JournalNode::create("child", &journal));
    parent->addProtectedChild(JournalNode::create("part", &journal));

    parent->onEnter();
    parent->onEnterTransitionDidFinish();
    parent->onExitTransitionDidStart();
    parent->onExit();
    parent->cleanup();
    // Each phase reaches the ordinary child and then the protected one before the next phase
    // starts, and leaving keeps that same order.
    EXPECT_EQ(journal, (Journal{"child:enter", "part:enter", "child:enterDone", "part:enterDone", "child:exitStart",
                                "part:exitStart", "child:exit", "part:exit", "child:cleanup", "part:cleanup"}));

    // Adding to a running node enters the child at once; removing exits it.
    parent->onEnter();
    // Both calls are needed for the entries below: a child added now catches up with enter and
    // with the end of the transition.
    parent->onEnterTransitionDidFinish();
    journal.clear();
    JournalNode* late = JournalNode::create("late", &journal);
    parent->addProtectedChild(late);
    EXPECT_TRUE(late->isRunning());
    // With true the child is cleaned up after leaving. The removal of all parts below passes
    // false, so no cleanup entry appears there.
    parent->removeProtectedChild(late, true);
    EXPECT_EQ(journal, (Journal{"late:enter", "late:enterDone", "late:exitStart", "late:exit", "late:cleanup"}));
    EXPECT_FALSE(late->isRunning());

    journal.clear();
    parent->removeAllProtectedChildrenWithCleanup(false);
    // The ordinary child is running too, but it writes nothing, since only protected children are
    // removed.
    EXPECT_EQ(journal, (Journal{"part:exitStart", "part:exit"}));
    parent->onExit();
}

TEST_F(ProtectedNodeTest, ProtectedChildrenAlwaysTakeTheDisplayedOpacityAndColour) {
    ProtectedNode* parent = ProtectedNode::create();
    Node* child = Node::create();
    Node* part = Node::create();
    child->setOpacity(200);
    part->setOpacity(200);
    parent->addChild(child);
    parent->addProtectedChild(part);

    parent->setOpacity(100);
    // Integer arithmetic gives 100 × 200 / 255 = 78. The ordinary child keeps its 200 because the
    // cascade is off.
    EXPECT_EQ(part->getDisplayedOpacity(), 100 * 200 / 255);
    EXPECT_EQ(child->getDisplayedOpacity(), 200);

    parent->setColor(ge::Color3B(255, 0, 128));
    // The part is white, so multiplying by the parent's colour gives the parent's colour
    // unchanged.
    EXPECT_EQ(part->getDisplayedColor(), ge::Color3B(255, 0, 128));
    EXPECT_EQ(child->getDisplayedColor(), ge::Color3B::WHITE);

    // Switching the cascade on and off: the off switch gives everyone full values.
    parent->setCascadeOpacityEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 100 * 200 / 255);
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 200);
    // Switching off resets the protected part as well: it shows its own 200 again, although the
    // parent's opacity is still 100.
    EXPECT_EQ(part->getDisplayedOpacity(), 200);
    parent->setCascadeColorEnabled(true);
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(part->getDisplayedColor(), ge::Color3B::WHITE);

    // With the cascade on, a new protected child takes the values at once.
    parent->setCascadeOpacityEnabled(true);
    Node* late = Node::create();
    parent->addProtectedChild(late);
    // The new child's own opacity is full, so the product is the parent's 100.
    EXPECT_EQ(late->getDisplayedOpacity(), 100);
}

TEST_F(ProtectedNodeTest, DestructionClearsTheParentOfSurvivingParts) {
    Node* part = Node::create();
    // This reference keeps the part alive when its parent is destroyed, so its parent pointer can
    // be checked afterwards.
    part->retain();
    {
        ProtectedNode* parent = ProtectedNode::create();
        parent->addProtectedChild(part);
        // The pool held the only reference to the parent, so emptying it destroys the parent here.
        // The part loses its pool reference too and ends at a count of 1.
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_EQ(part->getParent(), nullptr);
    EXPECT_EQ(part->getReferenceCount(), 1u);
    part->release();
}

}  // namespace
}  // namespace layertest
