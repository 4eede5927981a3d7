// Spline actions and flips from Lua: generated rows and the hand-written
// creators that take a table of points.
#include <gtest/gtest.h>

#include "../lua/LuaTestSupport.h"

namespace {

class SplineBindings : public ge::test::LuaTest {};

TEST_F(SplineBindings, CreatorsTakeATableOfPoints) {
    director();
    ok("node = ge.Node:create(); node:retain(); node:setPosition({x = 10, y = 20})\n"
       "path = ge.CatmullRomBy:create(2, {{x = 0, y = 0}, {x = 20, y = 20}, {x = 40, y = 0}})\n"
       "path:startWithTarget(node); path:update(0.75)");
    EXPECT_EQ(eval("tolua.type(path)"), "ge.CatmullRomBy");
    EXPECT_EQ(eval("path:getDuration()"), "2");
    EXPECT_EQ(eval("string.format('%.3f %.3f', node:getPositionX(), node:getPositionY())"), "40.625 30.625");
    EXPECT_EQ(eval("tolua.type(path:reverse())"), "ge.CatmullRomBy");
    EXPECT_EQ(eval("tolua.type(path:clone())"), "ge.CatmullRomBy");
    EXPECT_EQ(eval("tolua.type(ge.CatmullRomTo:create(1, {{x = 1, y = 2}}))"), "ge.CatmullRomTo");
    EXPECT_EQ(eval("tolua.type(ge.CardinalSplineBy:create(1, {{x = 1, y = 2}}, 0.2))"), "ge.CardinalSplineBy");
    // The point array has no Lua class: scripts get nil.
    EXPECT_EQ(eval("select('#', path:getPoints())"), "1");
    EXPECT_EQ(eval("path:getPoints()"), "nil");
    ok("node:release()");
}

TEST_F(SplineBindings, ConstructedSplinesAndTheirInitialiser) {
    director();
    ok("spline = ge.CardinalSplineTo:new()");
    EXPECT_EQ(eval("tolua.type(spline)"), "ge.CardinalSplineTo");
    EXPECT_EQ(eval("spline:getPoints()"), "nil");
    EXPECT_EQ(eval("spline:initWithDuration(2, nil, 0.5)"), "true");
    EXPECT_EQ(eval("spline:getDuration()"), "2");
    EXPECT_EQ(run("spline:initWithDuration(2, {}, 0.5)"),
              "invalid arguments in function 'lua_ge_CardinalSplineTo_initWithDuration'");
    EXPECT_EQ(eval("tolua.type(ge.CardinalSplineBy:new())"), "ge.CardinalSplineBy");
    EXPECT_EQ(eval("ge.CatmullRomTo:create(1, {}) == nil"), "true");
    // Without points the spline stays put and has no reverse.
    ok("node = ge.Node:create(); node:setPosition({x = 3, y = 4})\n"
       "spline:startWithTarget(node); spline:update(0.5); spline:updatePosition({x = 7, y = 8})");
    EXPECT_EQ(eval("spline:reverse()"), "nil");
    EXPECT_EQ(eval("node:getPositionX()"), "7");
}

TEST_F(SplineBindings, BadArguments) {
    director();
    EXPECT_EQ(run("ge.CatmullRomTo:create(1)"),
              "ge.CatmullRomTo:create has wrong number of arguments: 1, was expecting 2\n ");
    EXPECT_EQ(run("ge.CardinalSplineBy:create(1, {})"),
              "ge.CardinalSplineBy:create has wrong number of arguments: 2, was expecting 3\n ");
    EXPECT_EQ(run("ge.CatmullRomBy:create(1, 5)"), "invalid arguments in function 'lua_ge_CatmullRomBy_create'");
    EXPECT_EQ(run("ge.CatmullRomBy:create(1, {5})"), "invalid arguments in function 'lua_ge_CatmullRomBy_create'");
    EXPECT_EQ(run("ge.CardinalSplineBy:create(1, {{x = 1, y = 1}}, 'x')"),
              "invalid arguments in function 'lua_ge_CardinalSplineBy_create'");
    EXPECT_EQ(run("ge.CardinalSplineTo:new(1)"),
              "ge.CardinalSplineTo:CardinalSplineTo has wrong number of arguments: 1, was expecting 0 \n");
}

TEST_F(SplineBindings, Flips) {
    director();
    EXPECT_EQ(eval("tolua.type(ge.FlipX:create(true))"), "ge.FlipX");
    EXPECT_EQ(eval("tolua.type(ge.FlipY:create(false):reverse())"), "ge.FlipY");
    EXPECT_EQ(run("ge.FlipX:create()"), "ge.FlipX:create has wrong number of arguments: 0, was expecting 1\n ");
    // On a node that is no sprite the flip does nothing.
    ok("n = ge.Node:create(); f = ge.FlipY:create(true); f:startWithTarget(n); f:step(0)");
}

}  // namespace
