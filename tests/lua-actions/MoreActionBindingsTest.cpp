// Paths, flips, progress, camera, tween and frame-animation actions from
// Lua: generated rows and the hand-written creators that take a table of
// points.
#include <gtest/gtest.h>

#include "LuaTestSupport.h"

namespace {

// Drives action classes from Lua and compares what scripts see, as strings, with the expected
// types, values and error texts. Each test calls director() first, then ok runs setup code whose
// Lua globals the later eval and run calls of that test read, so the order of statements matters.
// Actions advance only by times the test passes in, through startWithTarget with update or step,
// or through a manager the script made itself, which makes the positions exact. The fixtures add
// nothing to LuaTest; they only group the tests by kind of action.
class SplineBindings : public ge::test::LuaTest {};

TEST_F(SplineBindings, CreatorsTakeATableOfPoints) {
    director();
    // The update argument is a fraction of the path, not seconds, so the duration of 2 plays no
    // part in the position checked below.
    ok("node = ge.Node:create(); node:retain(); node:setPosition({x = 10, y = 20})\n"
       "path = ge.CatmullRomBy:create(2, {{x = 0, y = 0}, {x = 20, y = 20}, {x = 40, y = 0}})\n"
       "path:startWithTarget(node); path:update(0.75)");
    EXPECT_EQ(eval("tolua.type(path)"), "ge.CatmullRomBy");
    EXPECT_EQ(eval("path:getDuration()"), "2");
    // Three points make two segments, so 0.75 is half way along the second. There the second and
    // third points weigh 17/32 each, and their outer neighbours -1/32 each, with the last point
    // repeated as the missing fourth. That gives an offset of (30.625, 10.625), added to the start
    // (10, 20) because this is a "By" path.
    EXPECT_EQ(eval("string.format('%.3f %.3f', node:getPositionX(), node:getPositionY())"), "40.625 30.625");
    EXPECT_EQ(eval("tolua.type(path:reverse())"), "ge.CatmullRomBy");
    EXPECT_EQ(eval("tolua.type(path:clone())"), "ge.CatmullRomBy");
    // A single point is enough to create a spline; only an empty table gives nil, as the next test
    // shows.
    EXPECT_EQ(eval("tolua.type(ge.CatmullRomTo:create(1, {{x = 1, y = 2}}))"), "ge.CatmullRomTo");
    EXPECT_EQ(eval("tolua.type(ge.CardinalSplineBy:create(1, {{x = 1, y = 2}}, 0.2))"), "ge.CardinalSplineBy");
    // The point array has no Lua class: scripts get nil.
    EXPECT_EQ(eval("select('#', path:getPoints())"), "1");
    // Together with the count above, this pins down one returned value that is nil, rather than no
    // value at all.
    EXPECT_EQ(eval("path:getPoints()"), "nil");
    ok("node:release()");
}

TEST_F(SplineBindings, ConstructedSplinesAndTheirInitialiser) {
    director();
    ok("spline = ge.CardinalSplineTo:new()");
    EXPECT_EQ(eval("tolua.type(spline)"), "ge.CardinalSplineTo");
    EXPECT_EQ(eval("spline:getPoints()"), "nil");
    // Nil is accepted as "no points" and the initialiser still succeeds, while a Lua table is
    // refused below: unlike the creators, it does not turn a table into a point array.
    EXPECT_EQ(eval("spline:initWithDuration(2, nil, 0.5)"), "true");
    EXPECT_EQ(eval("spline:getDuration()"), "2");
    EXPECT_EQ(run("spline:initWithDuration(2, {}, 0.5)"),
              "invalid arguments in function 'lua_ge_CardinalSplineTo_initWithDuration': "
              "argument 2 is a table;"
              " it takes (number, PointArray, number)");
    EXPECT_EQ(eval("tolua.type(ge.CardinalSplineBy:new())"), "ge.CardinalSplineBy");
    // An empty table is no argument error here: the creator returns nil without raising.
    EXPECT_EQ(eval("ge.CatmullRomTo:create(1, {}) == nil"), "true");
    // Without points the spline stays put and has no reverse.
    ok("node = ge.Node:create(); node:setPosition({x = 3, y = 4})\n"
       "spline:startWithTarget(node); spline:update(0.5); spline:updatePosition({x = 7, y = 8})");
    EXPECT_EQ(eval("spline:reverse()"), "nil");
    // The 7 is the x handed to updatePosition, the last call that touches the node.
    EXPECT_EQ(eval("node:getPositionX()"), "7");
}

TEST_F(SplineBindings, BadArguments) {
    director();
    // The count leaves out the class before the colon. Texts are compared whole, so the trailing
    // newline and space belong to them.
    EXPECT_EQ(run("ge.CatmullRomTo:create(1)"),
              "ge.CatmullRomTo:create has wrong number of arguments: 1, was expecting 2\n ");
    // The cardinal creators need a tension as third argument, which the Catmull-Rom ones do not
    // take.
    EXPECT_EQ(run("ge.CardinalSplineBy:create(1, {})"),
              "ge.CardinalSplineBy:create has wrong number of arguments: 2, was expecting 3\n ");
    EXPECT_EQ(run("ge.CatmullRomBy:create(1, 5)"), "invalid arguments in function 'lua_ge_CatmullRomBy_create'");
    // The entries are checked as well as the table: a number is not accepted as a point.
    EXPECT_EQ(run("ge.CatmullRomBy:create(1, {5})"), "invalid arguments in function 'lua_ge_CatmullRomBy_create'");
    EXPECT_EQ(run("ge.CardinalSplineBy:create(1, {{x = 1, y = 1}}, 'x')"),
              "invalid arguments in function 'lua_ge_CardinalSplineBy_create'");
    // A constructor's text differs from a creator's: it repeats the class name and has its space
    // before the newline.
    EXPECT_EQ(run("ge.CardinalSplineTo:new(1)"),
              "ge.CardinalSplineTo:CardinalSplineTo has wrong number of arguments: 1, was expecting 0 \n");
}

TEST_F(SplineBindings, Flips) {
    director();
    EXPECT_EQ(eval("tolua.type(ge.FlipX:create(true))"), "ge.FlipX");
    EXPECT_EQ(eval("tolua.type(ge.FlipY:create(false):reverse())"), "ge.FlipY");
    // On a node that is no sprite the flip does nothing.
    ok("n = ge.Node:create(); f = ge.FlipY:create(true); f:startWithTarget(n); f:step(0)");
}

}  // namespace

namespace {

class ProgressBindings : public ge::test::LuaTest {};

TEST_F(ProgressBindings, CreateCloneAndReverse) {
    director();
    EXPECT_EQ(eval("tolua.type(ge.ProgressTo:create(1, 50):clone())"), "ge.ProgressTo");
    // ProgressTo is given only its end value, so there is no start to go back to; ProgressFromTo
    // has both ends and can be reversed.
    EXPECT_EQ(eval("ge.ProgressTo:create(1, 50):reverse()"), "nil");
    EXPECT_EQ(eval("tolua.type(ge.ProgressFromTo:create(1, 0, 50):reverse())"), "ge.ProgressFromTo");
    EXPECT_EQ(eval("ge.ProgressFromTo:create(2, 0, 50):getDuration()"), "2");
}

}  // namespace

namespace {

class CameraTweenAnimateBindings : public ge::test::LuaTest {};

TEST_F(CameraTweenAnimateBindings, CameraVectorsAndOrbit) {
    director();
    ok("camera = ge.ActionCamera:new()");
    EXPECT_EQ(eval("tolua.type(camera)"), "ge.ActionCamera");
    // The eye's z is tiny but not zero, and %.8g prints all the digits compared here; plain %g
    // would stop at 1.19209e-07.
    EXPECT_EQ(eval("string.format('%g %g %.8g', camera:getEye().x, camera:getEye().y, camera:getEye().z)"),
              "0 0 1.1920929e-07");
    EXPECT_EQ(eval("camera:getUp().y"), "1");
    EXPECT_EQ(eval("camera:getCenter().z"), "0");
    ok("node = ge.Node:create(); camera:startWithTarget(node); camera:setEye(1, 2, 3)");
    EXPECT_EQ(eval("camera:getEye().z"), "3");
    // The setters also take one table with x, y and z; setEye was called with three numbers just
    // above.
    ok("camera:setEye({x = 0, y = 0, z = 5}); camera:setCenter({x = 1, y = 0, z = 0}); camera:setUp({x = 0, y = -1, z = 0})");
    EXPECT_EQ(eval("camera:getEye().z .. ' ' .. camera:getCenter().x .. ' ' .. camera:getUp().y"), "5 1 -1");
    EXPECT_EQ(run("camera:setEye('a', 2, 3)"),
              "ge.ActionCamera:setEye: argument 1 is a string,"
              " which fits none of its forms (Vec3) | (number, number, number)");
    // Scripts see the reverse as a plain interval action, not as a camera, whereas an orbit's
    // reverse keeps its class.
    EXPECT_EQ(eval("tolua.type(camera:reverse())"), "ge.ActionInterval");

    ok("orbit = ge.OrbitCamera:create(1, 1, 0, 0, 90, 0, 0)");
    EXPECT_EQ(eval("tolua.type(orbit)"), "ge.OrbitCamera");
    EXPECT_EQ(eval("tolua.type(orbit:reverse())"), "ge.OrbitCamera");
    EXPECT_EQ(eval("select('#', orbit:sphericalRadius())"), "3");
    // The extra parentheses cut the three results down to the first.
    EXPECT_EQ(eval("(orbit:sphericalRadius())"), "1");
}

TEST_F(CameraTweenAnimateBindings, TweenAndAnimate) {
    director();
    ok("tween = ge.ActionTween:create(2, 'width', 0, 10)");
    EXPECT_EQ(eval("tolua.type(tween)"), "ge.ActionTween");
    EXPECT_EQ(eval("tween:getDuration()"), "2");
    EXPECT_EQ(eval("tolua.type(tween:reverse())"), "ge.ActionTween");
    // A node is no tween delegate: stepping it does nothing.
    ok("tween:startWithTarget(ge.Node:create()); tween:step(0); tween:step(1)");

    // Without an animation there is no Animate.
    EXPECT_EQ(eval("ge.Animate:create(nil)"), "nil");
    // Nil counts as a missing animation and gives nil, but a value of another type raises an
    // error.
    EXPECT_EQ(run("ge.Animate:create(5)"),
              "invalid arguments in function 'lua_ge_Animate_create': argument 1 is a number;"
              " it takes (Animation)");
}

}  // namespace

namespace {

class ActionManagerBindings : public ge::test::LuaTest {};

TEST_F(ActionManagerBindings, AManagerOfItsOwnStepsOnlyWhenAsked) {
    director();
    // The last argument of addAction is the paused flag: node's move runs at once, while other's
    // delay is added paused.
    ok("manager = ge.ActionManager:new(); manager:retain()\n"
       "node = ge.Node:create(); node:retain(); other = ge.Node:create(); other:retain()\n"
       "move = ge.MoveBy:create(1, {x = 10, y = 0}); move:setTag(4)\n"
       "manager:addAction(move, node, false); manager:addAction(ge.DelayTime:create(5), other, true)");
    EXPECT_EQ(eval("tolua.type(manager)"), "ge.ActionManager");
    EXPECT_EQ(eval("manager:getNumberOfRunningActionsInTarget(node)"), "1");
    EXPECT_EQ(eval("tolua.type(manager:getActionByTag(4, node))"), "ge.MoveBy");
    EXPECT_EQ(eval("manager:getActionByTag(5, node)"), "nil");
    // The zero update takes up the move's first step, so the following 0.5 counts in full: half of
    // 10 is 5.
    ok("manager:update(0); manager:update(0.5)");
    EXPECT_EQ(eval("node:getPositionX()"), "5");

    // Pausing returns the targets it paused; only once.
    ok("paused = manager:pauseAllRunningActions()");
    // Only node is listed, since other was already paused when its action was added.
    EXPECT_EQ(eval("#paused .. ' ' .. tostring(paused[1] == node)"), "1 true");
    EXPECT_EQ(eval("#manager:pauseAllRunningActions()"), "0");
    // Time passed while paused is lost, not caught up on resuming.
    ok("manager:update(0.25)");
    EXPECT_EQ(eval("node:getPositionX()"), "5");
    // Entries that are not nodes are skipped without an error. The move then stands at 0.5 + 0.25
    // of its second, hence 7.5.
    ok("manager:resumeTargets({5, node, 'x'}); manager:update(0.25)");
    EXPECT_EQ(eval("node:getPositionX()"), "7.5");

    // Nil targets find nothing.
    EXPECT_EQ(eval("manager:getNumberOfRunningActionsInTarget(nil)"), "0");
    ok("manager:removeAction(nil); manager:removeAllActionsFromTarget(nil); manager:pauseTarget(nil)");
    ok("manager:removeAllActionsByTag(4, node)");
    EXPECT_EQ(eval("manager:getNumberOfRunningActionsInTarget(node)"), "0");
    ok("manager:removeAllActions()");
    // Removing all actions also reaches a target that is still paused.
    EXPECT_EQ(eval("manager:getNumberOfRunningActionsInTarget(other)"), "0");
    EXPECT_EQ(run("manager:resumeTargets(5)"),
              "invalid arguments in function 'lua_ge_ActionManager_resumeTargets': argument 1 is a number;"
              " it takes ({Node})");
    // These balance the retain calls at the top of the test.
    ok("manager:release(); node:release(); other:release()");
}

}  // namespace
