// Spline paths beyond the common table (points, bad input, moves that add
// up) and the sprite flips.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ActionFixture.h"
#include "GLTestContext.h"
#include "TestSupport.h"
#include "actions/ActionCatmullRom.h"
#include "actions/ActionInstant.h"
#include "scene/ActionManager.h"
#include "scene/Sprite.h"

namespace {

using namespace ge;

// Tests spline actions and sprite flips mostly by driving them by hand: a case creates an action,
// calls startWithTarget, then update or step, and reads the result from the node or sprite. One
// case goes through runAction and the ActionManager instead, because it needs two actions working
// on one node. Spline cases build their paths with the points helper. Bad input is judged by what
// comes back, by the node staying put and by lines in a LogCapture, which has to be alive before
// the call it watches.
class SplineTest : public actiontest::ActionFixture {
protected:
    static PointArray* points(std::initializer_list<Vec2> list) {
        PointArray* array = PointArray::create();
        for (const Vec2& p : list) array->addControlPoint(p);
        return array;
    }
};

TEST_F(SplineTest, PointArrayClampsAndEditsInPlace) {
    PointArray* array = points({{1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(array->pointCount(), 3u);
    EXPECT_EQ(array->pointAtClamped(-5), Vec2(1, 1));
    EXPECT_EQ(array->pointAtClamped(1), Vec2(2, 2));
    EXPECT_EQ(array->pointAtClamped(99), Vec2(3, 3));

    // The list goes from 1, 2, 3 to 0, 1, 2, 3, 9 with the two inserts; index 2 then turns 2 into
    // 5, and removing index 1 drops the 1, leaving 0, 5, 3, 9.
    array->insertControlPoint(Vec2(0, 0), 0);
    array->insertControlPoint(Vec2(9, 9), 100);  // past the end: appended
    array->replaceControlPoint(Vec2(5, 5), 2);
    array->removeControlPointAtIndex(1);
    EXPECT_EQ(array->getControlPoints(), (std::vector<Vec2>{{0, 0}, {5, 5}, {3, 3}, {9, 9}}));

    // Both are taken before the next edit, so finding (0, 0) in them afterwards shows that they
    // hold their own points.
    PointArray* copy = array->clone();
    PointArray* back = array->reverse();
    array->replaceControlPoint(Vec2(7, 7), 0);
    EXPECT_EQ(copy->getControlPointAtIndex(0), Vec2(0, 0));
    EXPECT_EQ(back->getControlPoints(), (std::vector<Vec2>{{9, 9}, {3, 3}, {5, 5}, {0, 0}}));

    // Out of range: logged, nothing changes, reads give (0, 0).
    ge::test::LogCapture log;
    // Four points are left, so 4 is the first index outside the list.
    array->replaceControlPoint(Vec2(1, 1), 4);
    array->removeControlPointAtIndex(4);
    EXPECT_EQ(array->getControlPointAtIndex(4), Vec2::ZERO);
    EXPECT_EQ(array->pointCount(), 4u);
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(PointArray::create()->pointAtClamped(0), Vec2::ZERO);
}

TEST_F(SplineTest, SplinesWithoutPointsAreRefusedOrHarmless) {
    ge::test::LogCapture log;
    const std::vector<std::function<Ref*()>> creates = {
        [] { return CardinalSplineTo::create(1, nullptr, 0); },
        [] { return CardinalSplineBy::create(1, PointArray::create(), 0); },
        [] { return CatmullRomTo::create(1, nullptr); },
        [] { return CatmullRomBy::create(1, PointArray::create()); },
    };
    for (const auto& create : creates) {
        // Cleared each round, or the line from an earlier refusal would satisfy the check below.
        log.clear();
        EXPECT_EQ(create(), nullptr);
        EXPECT_FALSE(log.lines().empty());
    }

    // Made empty on purpose (as scripts can): running, cloning and
    // reversing it neither crash nor move the node.
    Node* node = makeNode();
    // The casts give both elements one type, which the braced list needs for its own type to be
    // deduced.
    for (CardinalSplineTo* spline : {static_cast<CardinalSplineTo*>(new CardinalSplineTo()),
                                     static_cast<CardinalSplineTo*>(new CardinalSplineBy())}) {
        spline->autorelease();
        EXPECT_TRUE(spline->initWithDuration(2, nullptr, 0.5f));
        EXPECT_EQ(spline->getPoints(), nullptr);
        EXPECT_EQ(spline->reverse(), nullptr);
        ASSERT_NE(spline->clone(), nullptr);
        spline->startWithTarget(node);
        spline->update(0.5f);
        // A second init on the same object swaps the null array for an empty one, so both kinds of
        // empty path run through the same calls.
        EXPECT_TRUE(spline->initWithDuration(2, PointArray::create(), 0.5f));
        spline->startWithTarget(node);
        spline->update(1.0f);
        EXPECT_EQ(node->getPosition(), Vec2(10, 20));
    }
}

TEST_F(SplineTest, OnePointHoldsTheNodeThere) {
    Node* node = makeNode();
    CatmullRomTo* spline = CatmullRomTo::create(1, points({{3, 4}}));
    spline->startWithTarget(node);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        spline->update(t);
        EXPECT_EQ(node->getPosition(), Vec2(3, 4));
    }
}

TEST_F(SplineTest, OtherMovesAddUpWithThePath) {
    Node* node = makeNode();
    node->onEnter();
    ActionManager* manager = director->getActionManager();
    node->runAction(CatmullRomBy::create(1, points({{0, 0}, {0, 40}})));
    node->runAction(MoveBy::create(1, Vec2(100, 0)));
    // Five ticks make 1.25 s, so both one-second moves finish even if the first tick only starts
    // them.
    for (int i = 0; i < 5; ++i) manager->update(0.25f);
    // From the start at (10, 20) the move adds 100 to x and the spline adds 40 to y. If either
    // action wrote an absolute position, the other's share would be lost.
    EXPECT_NEAR(node->getPositionX(), 110.0f, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 60.0f, 1e-3f);
}

TEST_F(SplineTest, GetPointsIsTheHeldArrayAndClonesCopyIt) {
    PointArray* array = points({{0, 0}, {10, 0}});
    CardinalSplineTo* spline = CardinalSplineTo::create(1, array, 0.2f);
    EXPECT_EQ(spline->getPoints(), array);
    EXPECT_FLOAT_EQ(spline->getTension(), 0.2f);
    CardinalSplineTo* copy = spline->clone();
    EXPECT_NE(copy->getPoints(), array);
    EXPECT_EQ(copy->getPoints()->getControlPoints(), array->getControlPoints());
    EXPECT_FLOAT_EQ(copy->getTension(), 0.2f);
    // This create takes no tension, and the getter inherited from the base reports 0.5.
    EXPECT_FLOAT_EQ(CatmullRomTo::create(1, array)->getTension(), 0.5f);
}

class FlipTest : public actiontest::ActionFixture {
protected:
    ge::test::GLTestContext gl;
};

TEST_F(FlipTest, FlipsSetTheSpriteAndTheirReversesUndoThem) {
    ASSERT_TRUE(gl.ok()) << gl.error();
    // Pairs each factory with the getter for its own axis, so one loop serves both flips.
    struct Case {
        std::string name;
        std::function<ActionInstant*()> make;
        std::function<bool(Sprite*)> read;
    };
    const std::vector<Case> cases = {
        {"FlipX", [] { return FlipX::create(true); }, [](Sprite* s) { return s->isFlippedX(); }},
        {"FlipY", [] { return FlipY::create(true); }, [](Sprite* s) { return s->isFlippedY(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = Sprite::create();
        ASSERT_NE(sprite, nullptr);
        ActionInstant* action = c.make();
        ActionInstant* copy = action->clone();
        ActionInstant* back = action->reverse();
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_NE(copy, action);

        // The three runs expect true, false, true. Each has to change what the one before left, so
        // an action that did nothing would be noticed.
        action->startWithTarget(sprite);
        action->step(0);
        EXPECT_TRUE(c.read(sprite));
        back->startWithTarget(sprite);
        back->step(0);
        EXPECT_FALSE(c.read(sprite));
        copy->startWithTarget(sprite);
        copy->step(0);
        EXPECT_TRUE(c.read(sprite));
    }
    // A plain node is no sprite: left alone, with a log line.
    ge::test::LogCapture log;
    Node* node = makeNode();
    FlipX* flip = FlipX::create(true);
    flip->startWithTarget(node);
    flip->step(0);
    EXPECT_FALSE(log.lines().empty());
    // Nothing is expected here beyond returning normally from a null target.
    flip->startWithTarget(nullptr);
    flip->step(0);
}

}  // namespace
