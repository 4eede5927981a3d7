// Bezier paths made from Lua (a duration and a table of control points) and
// the wrong-count texts of the elastic easings.
#include <gtest/gtest.h>

#include <string>

#include "LuaTestSupport.h"

namespace {

class BezierBindings : public ge::test::LuaTest {};

// Both creators take {first control point, second control point, end}; the
// "By" points are relative to the start, the "To" points absolute. Half way
// along this curve from (10, 20) the node is at (50, 80).
TEST_F(BezierBindings, CreatorsFollowTheCurveFromATableOfPoints) {
    director();
    ok("node = ge.Node:create(); node:retain()\n"
       "function at(action, t)\n"
       "  node:setPosition({x = 10, y = 20}); action:startWithTarget(node); action:update(t)\n"
       "  return string.format('%.2f %.2f', node:getPositionX(), node:getPositionY())\n"
       "end\n"
       "by = ge.BezierBy:create(2, {{x = 0, y = 80}, {x = 80, y = 80}, {x = 80, y = 0}})\n"
       "to = ge.BezierTo:create(1, {{x = 10, y = 100}, {x = 90, y = 100}, {x = 90, y = 20}})");
    EXPECT_EQ(eval("tolua.type(by)"), "ge.BezierBy");
    EXPECT_EQ(eval("tolua.type(to)"), "ge.BezierTo");
    EXPECT_EQ(eval("by:getDuration()"), "2");
    EXPECT_EQ(eval("at(by, 0.5)"), "50.00 80.00");
    EXPECT_EQ(eval("at(by, 1)"), "90.00 20.00");
    EXPECT_EQ(eval("at(to, 0.5)"), "50.00 80.00");
    EXPECT_EQ(eval("at(to, 1)"), "90.00 20.00");
    // The classes' own functions work on what the creators return.
    EXPECT_EQ(eval("tolua.type(by:reverse())"), "ge.BezierBy");
    EXPECT_EQ(eval("tolua.type(to:clone())"), "ge.BezierTo");
    // A BezierTo started elsewhere still ends at its absolute end point.
    ok("node:setPosition({x = -50, y = 7}); to:startWithTarget(node); to:update(1)");
    EXPECT_EQ(eval("string.format('%.2f %.2f', node:getPositionX(), node:getPositionY())"), "90.00 20.00");
    // Points past the third are not read.
    EXPECT_EQ(eval("at(ge.BezierBy:create(1, {{x = 0, y = 80}, {x = 80, y = 80}, {x = 80, y = 0}, {x = 1e9, y = 1e9}}), 1)"),
              "90.00 20.00");
    ok("node:release()");
}

TEST_F(BezierBindings, StepsThroughAnActionManager) {
    director();
    ok("node = ge.Node:create(); node:retain()\n"
       "manager = ge.ActionManager:new()\n"
       "manager:addAction(ge.BezierBy:create(1, {{x = 0, y = 80}, {x = 80, y = 80}, {x = 80, y = 0}}), node, false)\n"
       "manager:update(0); manager:update(0.5)");
    EXPECT_EQ(eval("string.format('%.2f %.2f', node:getPositionX(), node:getPositionY())"), "40.00 60.00");
    ok("manager:update(0.5)");
    EXPECT_EQ(eval("manager:getNumberOfRunningActionsInTarget(node)"), "0");
    EXPECT_EQ(eval("string.format('%.2f %.2f', node:getPositionX(), node:getPositionY())"), "80.00 0.00");
    ok("node:release()");
}

TEST_F(BezierBindings, BadArguments) {
    director();
    struct Case {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"ge.BezierBy:create(1)", "ge.BezierBy:create has wrong number of arguments: 1, was expecting 2\n "},
        {"ge.BezierTo:create(1, {}, 2)", "ge.BezierTo:create has wrong number of arguments: 3, was expecting 2\n "},
        {"ge.BezierBy:create('x', {{x = 0, y = 0}, {x = 1, y = 1}, {x = 2, y = 2}})",
         "invalid arguments in function 'lua_ge_BezierBy_create'"},
        {"ge.BezierTo:create(1, 5)", "invalid arguments in function 'lua_ge_BezierTo_create'"},
        {"ge.BezierTo:create(1, {5, 6, 7})", "invalid arguments in function 'lua_ge_BezierTo_create'"},
        // A curve needs both control points and the end.
        {"ge.BezierBy:create(1, {})", "invalid arguments in function 'lua_ge_BezierBy_create'"},
        {"ge.BezierTo:create(1, {{x = 0, y = 0}, {x = 1, y = 1}})",
         "invalid arguments in function 'lua_ge_BezierTo_create'"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.code), c.error) << c.code;
}

class ElasticBindings : public ge::test::LuaTest {};

// The creators take (action, period) or (action): a wrong count names the
// two-argument form, a wrong kind the argument and both forms.
TEST_F(ElasticBindings, WrongCountNamesTwoArguments) {
    director();
    ok("inner = ge.MoveBy:create(1, {x = 1, y = 0})");
    for (const char* cls : {"EaseElasticIn", "EaseElasticOut", "EaseElasticInOut"}) {
        std::string name = std::string("ge.") + cls;
        EXPECT_EQ(run(name + ":create()"), name + ":create has wrong number of arguments: 0, was expecting 2");
        EXPECT_EQ(run(name + ":create(inner, {})"),
                  name + ":create: argument 2 is a table, which fits none of its forms (ActionInterval, number) | "
                         "(ActionInterval)");
        EXPECT_EQ(run(name + ":create(inner, 1, 2)"), name + ":create has wrong number of arguments: 3, was expecting 2");
        EXPECT_EQ(eval("string.format('%.2f', " + name + ":create(inner, 0.45):getPeriod())"), "0.45");
        EXPECT_EQ(eval("string.format('%.2f', " + name + ":create(inner):getPeriod())"), "0.30");
    }
}

}  // namespace
