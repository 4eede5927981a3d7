// Layout components: corner-relative and percent placement and percent size
// against the parent's content box, and the layout pass that re-applies them.
#include <gtest/gtest.h>

#include "EngineTest.h"
#include "scene/Node.h"
#include "ui/Helper.h"
#include "ui/LayoutComponent.h"

namespace {

using ge::Node;
using ge::Size;
using ge::Vec2;
using ge::ui::LayoutComponent;
using RP = LayoutComponent::ReferencePoint;

// Places and sizes a node through its layout component and compares the results with values worked
// out from the parent's box. SetUp puts `owner` into a 200 x 100 parent and attaches the
// component. Its setters act on the owner at once, while a later change of the parent's size takes
// effect only when Helper::doLayout runs. The layout system's active state is shared by all tests
// in the process, so TearDown switches it back on.
class LayoutComponentTest : public ge::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        parent = Node::create();
        parent->setContentSize(Size(200, 100));
        owner = Node::create();
        // No case below computes (7, 9), so an owner still found there was not moved.
        owner->setPosition(7, 9);
        parent->addChild(owner);
        component = LayoutComponent::create();
        owner->addComponent(component);
    }
    void TearDown() override {
        ge::ui::Helper::changeLayoutSystemActiveState(true);
        EngineTest::TearDown();
    }
    // Holds the whole tree: the parent keeps the owner and the owner keeps the component, which is
    // why the two pointers below can be plain ones.
    ge::RefPtr<Node> parent;
    Node* owner = nullptr;
    LayoutComponent* component = nullptr;
};

TEST_F(LayoutComponentTest, PositionsFollowTheReferenceCorner) {
    struct Row {
        RP reference;
        Vec2 relative;
        Size parentSize;
        Vec2 position;
        Vec2 percent;
    };
    // The relative position is a distance from the chosen corner. From the top the y becomes 100 -
    // 30 = 70, and from the right the x becomes 200 - 20 = 180. The percentages ignore the corner:
    // 20 / 200 = 0.1 and 30 / 100 = 0.3. One zero side clears both fractions, and an unknown
    // corner places like bottom-left.
    const Row rows[] = {
        {RP::TOP_LEFT, Vec2(20, 30), Size(200, 100), Vec2(20, 70), Vec2(0.1f, 0.3f)},
        {RP::BOTTOM_LEFT, Vec2(20, 30), Size(200, 100), Vec2(20, 30), Vec2(0.1f, 0.3f)},
        {RP::BOTTOM_RIGHT, Vec2(20, 30), Size(200, 100), Vec2(180, 30), Vec2(0.1f, 0.3f)},
        {RP::TOP_RIGHT, Vec2(20, 30), Size(200, 100), Vec2(180, 70), Vec2(0.1f, 0.3f)},
        {RP::BOTTOM_LEFT, Vec2(20, 30), Size(200, 0), Vec2(20, 30), Vec2(0, 0)},  // a zero side: no fraction
        {static_cast<RP>(7), Vec2(20, 30), Size(200, 100), Vec2(20, 30), Vec2(0.1f, 0.3f)},
    };
    for (const Row& row : rows) {
        parent->setContentSize(row.parentSize);
        component->setReferencePoint(row.reference);
        // Comes last, because this call works out the position and the percentage from the parent
        // size and corner set above.
        component->setRelativePosition(row.relative);
        EXPECT_EQ(owner->getPosition(), row.position) << static_cast<int>(row.reference);
        EXPECT_EQ(component->getPercentPosition(), row.percent) << static_cast<int>(row.reference);
    }
    // The conversion is its own inverse.
    component->setReferencePoint(RP::TOP_RIGHT);
    // From the top right, (5, 6) becomes (195, 94), and the second conversion brings it back.
    const Vec2 there = component->convertPointWithReferencePoint(Vec2(5, 6), Size(200, 100));
    EXPECT_EQ(component->convertPointWithReferencePoint(there, Size(200, 100)), Vec2(5, 6));
}

TEST_F(LayoutComponentTest, PercentPositionAndSizeScaleWithTheParent) {
    component->setReferencePoint(RP::TOP_RIGHT);
    component->setPercentPosition(Vec2(0.25f, 0.5f));  // moves although the use flag is off
    // 0.25 of 200 and 0.5 of 100 are both 50. Measured from the top right corner that gives (150,
    // 50).
    EXPECT_EQ(component->getRelativePosition(), Vec2(50, 50));
    EXPECT_EQ(owner->getPosition(), Vec2(150, 50));

    component->setPercentContentSize(Vec2(0.5f, 0.25f));  // stored only while the flag is off
    EXPECT_EQ(owner->getContentSize(), Size(0, 0));
    component->setUsingPercentContentSize(true);
    // The size is set again now that the flag is on, and this call applies it: half of 200 and a
    // quarter of 100.
    component->setPercentContentSize(Vec2(0.5f, 0.25f));
    EXPECT_EQ(owner->getContentSize(), Size(100, 25));
    component->setPercentContentSize(Vec2(1.5f, 1));  // not clamped
    EXPECT_EQ(owner->getContentSize(), Size(300, 100));
}

TEST_F(LayoutComponentTest, WithoutParentOrWhileInactiveTheSettersOnlyStore) {
    // The percentage would be (0.1, 0.3) and the size 200 x 100 if the component were active.
    component->setActiveEnabled(false);
    component->setRelativePosition(Vec2(20, 30));
    component->setUsingPercentContentSize(true);
    component->setPercentContentSize(Vec2(1, 1));
    EXPECT_EQ(owner->getPosition(), Vec2(7, 9));
    EXPECT_EQ(owner->getContentSize(), Size(0, 0));
    EXPECT_EQ(component->getPercentPosition(), Vec2::ZERO);  // left disagreeing

    ge::RefPtr<Node> orphan = Node::create();
    LayoutComponent* loose = LayoutComponent::create();
    orphan->addComponent(loose);
    // Without a parent there is no box to take half of, so the relative position and the node stay
    // at zero.
    loose->setPercentPosition(Vec2(0.5f, 0.5f));
    EXPECT_EQ(loose->getRelativePosition(), Vec2::ZERO);
    EXPECT_EQ(orphan->getPosition(), Vec2::ZERO);
}

TEST_F(LayoutComponentTest, TheLayoutPassReappliesTheDirectChildren) {
    // Percent position on: placed from the percent position.
    component->setUsingPercentPosition(true);
    component->setPercentPosition(Vec2(0.5f, 0.5f));
    // The owner stands at (100, 50), half of the old 200 x 100. Resizing the parent does not move
    // it: the pass has to.
    parent->setContentSize(Size(400, 200));
    // A sibling with bottom-left and percent position off keeps its place, but
    // its size still follows.
    Node* sibling = Node::create();
    sibling->setPosition(3, 4);
    parent->addChild(sibling);
    LayoutComponent* siblingLayout = LayoutComponent::create();
    sibling->addComponent(siblingLayout);
    siblingLayout->setUsingPercentContentSize(true);
    // A tenth of the 400 x 200 parent is 40 x 20.
    siblingLayout->setPercentContentSize(Vec2(0.1f, 0.1f));
    // A plain component under the reserved name is not a layout component.
    Node* impostor = Node::create();
    impostor->setPosition(1, 1);
    parent->addChild(impostor);
    ge::Component* plain = ge::Component::create();
    // Finding a component by this name is therefore not enough for the pass: its type counts too.
    plain->setName(LayoutComponent::COMPONENT_NAME);
    impostor->addComponent(plain);
    // Grandchildren are not visited.
    Node* grandchild = Node::create();
    owner->addChild(grandchild);
    LayoutComponent* deep = LayoutComponent::create();
    grandchild->addComponent(deep);
    deep->setReferencePoint(RP::TOP_LEFT);

    // While the system is inactive the pass changes nothing, so the owner stays at its old place.
    // The same call after switching it on moves the owner to (200, 100).
    ge::ui::Helper::changeLayoutSystemActiveState(false);
    ge::ui::Helper::doLayout(parent.get());
    EXPECT_EQ(owner->getPosition(), Vec2(100, 50));

    ge::ui::Helper::changeLayoutSystemActiveState(true);
    ge::ui::Helper::doLayout(parent.get());
    EXPECT_EQ(owner->getPosition(), Vec2(200, 100));
    EXPECT_EQ(sibling->getPosition(), Vec2(3, 4));
    EXPECT_EQ(sibling->getContentSize(), Size(40, 20));
    EXPECT_EQ(impostor->getPosition(), Vec2(1, 1));
    EXPECT_EQ(grandchild->getPosition(), Vec2::ZERO);

    // A reference point of 7 is not bottom-left to the pass: it re-applies the
    // relative position, unconverted.
    component->setUsingPercentPosition(false);
    // The relative position is still the (200, 100) left by the pass above. Applied without
    // conversion it keeps the owner in place, and the percentage comes out as 200 / 400 and 100 /
    // 200, again 0.5.
    component->setReferencePoint(static_cast<RP>(7));
    ge::ui::Helper::doLayout(parent.get());
    EXPECT_EQ(owner->getPosition(), Vec2(200, 100));
    EXPECT_EQ(component->getPercentPosition(), Vec2(0.5f, 0.5f));
}

}  // namespace
