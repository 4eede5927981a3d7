// The generated action bindings driven from Lua.
#include <gtest/gtest.h>

#include <string>

#include "LuaTestSupport.h"
#include "scene/ActionManager.h"

namespace {

class ActionBindings : public ge::test::LuaTest {};

TEST_F(ActionBindings, CreateCloneAndTypes) {
    director();
    ok("move = ge.MoveBy:create(2, {x = 30, y = -10}); copy = move:clone()");
    EXPECT_EQ(eval("tolua.type(copy)"), "ge.MoveBy");
    EXPECT_EQ(eval("tolua.type(move:reverse())"), "ge.MoveBy");
    EXPECT_EQ(eval("move:getTag()"), "-1");
    EXPECT_EQ(eval("move:getDuration()"), "2");
    EXPECT_EQ(eval("tolua.type(ge.MoveTo:create(1, {x = 0, y = 0}):reverse())"), "nil");
    EXPECT_EQ(eval("ge.RotateTo:create(1, 90, 45) ~= nil"), "true");
    EXPECT_EQ(eval("ge.RotateTo:create(1, {x = 0, y = 0, z = 90}) ~= nil"), "true");
    EXPECT_EQ(eval("ge.Follow:create(ge.Node:create()):isBoundarySet()"), "false");
    EXPECT_EQ(eval("ge.DelayTime:create(1):getAmplitudeRate()"), "0");
    EXPECT_EQ(eval("tolua.type(ge.EaseSineIn:create(ge.MoveBy:create(1, {x = 1, y = 0})):reverse())"),
              "ge.EaseSineOut");
}

TEST_F(ActionBindings, BadInputRaisesTheBindingTexts) {
    director();
    EXPECT_EQ(run("ge.MoveBy:create(1, 'x')"),
              "invalid arguments in function 'lua_ge_MoveBy_create': argument 2 is a string;"
              " it takes (number, Vec2)");
    // Nil inner actions give nil, not a crash.
    EXPECT_EQ(eval("ge.Repeat:create(nil, 2)"), "nil");
    EXPECT_EQ(eval("ge.Speed:create(nil, 2)"), "nil");
    EXPECT_EQ(eval("ge.EaseSineIn:create(nil)"), "nil");
}

TEST_F(ActionBindings, NodesRunAndStopActionsByTag) {
    director();
    ok("node = ge.Node:create(); node:retain(); node:setOpacity(200)\n"
       "fade = ge.FadeTo:create(1, 300); fade:setTag(7); node:runAction(fade)\n"
       "node:runAction(ge.TintBy:create(1, 65535, 0, 0))");
    EXPECT_EQ(eval("node:getNumberOfRunningActions()"), "2");
    EXPECT_EQ(eval("node:getActionByTag(7) == fade"), "true");
    // Step the actions to their end: opacity 300 keeps its low byte, the red
    // delta 65535 is -1.
    ok("node:setColor({r = 100, g = 100, b = 100})");
    ok("for _, dt in ipairs({0, 1}) do node:getActionByTag(7):step(dt) end");
    EXPECT_EQ(eval("node:getOpacity()"), "44");
    ok("node:stopActionByTag(7)");
    EXPECT_EQ(eval("node:getNumberOfRunningActions()"), "1");
    EXPECT_EQ(eval("node:getActionByTag(7)"), "nil");
    ok("node:stopAllActions(); node:release()");
}

}  // namespace

namespace {

class HandWrittenActions : public ge::test::LuaTest {};

TEST_F(HandWrittenActions, SequenceSpawnAndCallFunc) {
    director();
    ok("calls = 0\n"
       "node = ge.Node:create(); node:retain()\n"
       "seq = ge.Sequence:create(ge.MoveBy:create(1, {x = 10, y = 0}), ge.CallFunc:create(function(n)\n"
       "  calls = calls + 1; called_with = n end))\n"
       "seq:setTag(3); node:runAction(seq)\n"
       "both = ge.Spawn:create({ge.DelayTime:create(1), ge.DelayTime:create(2)})");
    EXPECT_EQ(eval("tolua.type(seq)"), "ge.Sequence");
    EXPECT_EQ(eval("both:getDuration()"), "2");
    ok("for _, dt in ipairs({0, 0.5, 0.5, 0.5}) do seq:step(dt) end");
    EXPECT_EQ(eval("calls"), "1");
    EXPECT_EQ(eval("called_with == node"), "true");
    ok("node:stopActionByTag(3)");
    EXPECT_EQ(eval("node:getNumberOfRunningActions()"), "0");
    ok("node:release()");
}

TEST_F(HandWrittenActions, BadInput) {
    director();
    EXPECT_EQ(eval("ge.Sequence:create()"), "nil");
    EXPECT_EQ(eval("ge.Spawn:create({})"), "nil");
    EXPECT_EQ(run("ge.Sequence:create(ge.DelayTime:create(1), 5)"),
              "invalid arguments in function 'lua_ge_Sequence_create'");
    EXPECT_EQ(run("ge.CallFunc:create(5)"), "invalid arguments in function 'lua_ge_CallFunc_create'");
    EXPECT_EQ(run("ge.CallFunc:create()"), "ge.CallFunc:create has wrong number of arguments: 0, was expecting 1\n ");
}

}  // namespace
