// The generated action bindings driven from Lua.
#include <gtest/gtest.h>

#include <string>

#include "LuaTestSupport.h"
#include "TestSupport.h"
#include "scene/ActionManager.h"
#include "scene/Node.h"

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

namespace {

class ActionCycles : public ge::test::LuaTest {};

// An action given itself to run, directly or through the actions it holds,
// would never end (or recurse without end when copied): every setter
// refuses it and keeps its inner action.
TEST_F(ActionCycles, ASetterRefusesAnActionThatHoldsTheReceiver) {
    director();
    ok(R"(
      local function move() return ge.MoveBy:create(0.1, {x = 1, y = 0}) end
      local receivers = {
        Repeat = function() return ge.Repeat:create(move(), 2) end,
        RepeatForever = function() return ge.RepeatForever:create(move()) end,
      }
      -- What the receiver is handed: itself, an action holding it, or an
      -- action holding one that holds it.
      local target = ge.Node:create(); target:retain()
      local holders = {
        self = function(a) return a end,
        repeat_ = function(a) return ge.Repeat:create(a, 2) end,
        sequence = function(a) return ge.Sequence:create(a, ge.DelayTime:create(0.1)) end,
        spawn = function(a) return ge.Spawn:create({ge.DelayTime:create(0.1), a}) end,
        ease = function(a) return ge.EaseSineIn:create(a) end,
        targeted = function(a) return ge.TargetedAction:create(target, a) end,
        two_step = function(a)
          return ge.Sequence:create(ge.DelayTime:create(0.1), ge.Repeat:create(ge.EaseSineIn:create(a), 1))
        end,
      }
      results = {}
      for rname, make in pairs(receivers) do
        for hname, hold in pairs(holders) do
          local a = make()
          local inner = a:getInnerAction()
          a:setInnerAction(hold(a))
          local kept = a:getInnerAction() == inner
          local copied = a:clone() ~= nil and a:reverse() ~= nil
          -- It still runs: a repeat to its end, a repeat forever for a while.
          local node = ge.Node:create()
          node:runAction(a)
          for i = 1, 10 do a:step(i == 1 and 0 or 0.05) end
          if not kept or not copied or node:getPositionX() <= 0 then
            results[#results + 1] = rname .. ' x ' .. hname
          end
        end
      end
      target:release()
      failed = table.concat(results, ', '))");
    EXPECT_EQ(eval("failed"), "");
}

TEST_F(ActionCycles, AnActionThatDoesNotHoldTheReceiverIsTaken) {
    director();
    ok("a = ge.Repeat:create(ge.MoveBy:create(0.1, {x = 1, y = 0}), 2)\n"
       "shared = ge.MoveBy:create(0.1, {x = 2, y = 0})\n"
       "b = ge.Sequence:create(shared, shared)\n"  // shared, not a cycle
       "a:setInnerAction(b)\n"
       "rev = ge.EaseSineIn:create(a:clone())\n"   // holds a copy of a
       "f = ge.RepeatForever:create(ge.DelayTime:create(1)); f:setInnerAction(rev)");
    EXPECT_EQ(eval("a:getInnerAction() == b"), "true");
    EXPECT_EQ(eval("f:getInnerAction() == rev"), "true");
    EXPECT_EQ(eval("a:clone() ~= nil"), "true");
}

// A huge count of a zero-length action makes at most a bounded number of
// runs per update and goes on with the rest on later frames.
TEST_F(ActionCycles, HugeRepeatsOfZeroLengthActionsAreSpreadOverUpdates) {
    director();
    ok(R"(
      node = ge.Node:create(); node:retain()
      calls = 0
      calls_rep = ge.Repeat:create(ge.CallFunc:create(function() calls = calls + 1 end), 2^31)
      places = ge.Repeat:create(ge.Place:create({x = 5, y = 6}), 2^32 - 1)
      moves = ge.Repeat:create(ge.MoveBy:create(0, {x = 1, y = 0}), 2^32 - 1)
      tiny = ge.Repeat:create(ge.DelayTime:create(1e-30), 1e9)
      for _, a in ipairs({calls_rep, places, moves, tiny}) do
        a:startWithTarget(node)
        a:update(0.5)
        a:update(1)
      end)");
    EXPECT_EQ(eval("calls > 0 and calls <= 2 * 10000"), "true") << eval("calls");
    EXPECT_EQ(eval("node:getPositionY()"), "6");
    EXPECT_EQ(eval("calls_rep:isDone() or places:isDone() or moves:isDone() or tiny:isDone()"), "false");
    // A count that fits finishes in as many updates as it needs.
    ok("few = 0\n"
       "small = ge.Repeat:create(ge.CallFunc:create(function() few = few + 1 end), 25000)\n"
       "small:startWithTarget(node)\n"
       "for i = 1, 3 do small:update(1) end");
    EXPECT_EQ(eval("few"), "25000");
    EXPECT_EQ(eval("small:isDone()"), "true");
    ok("node:release()");
}

// A script that re-runs its CallFunc from its own callback (to run again
// "next frame") hung in the first update: each new CallFunc was stepped in the
// same walk. A short chain still runs within one update; a long one ends the
// update past the bound, goes on in the next ones, and one line says so.
TEST_F(ActionCycles, AChainOfCallFuncsEndsTheUpdateAndGoesOnInTheNext) {
    ge::ActionManager* manager = director()->getActionManager();
    ge::test::LogCapture log;
    ok(R"(
      node = ge.Node:create(); node:retain()
      short = 0
      node:runAction(ge.CallFunc:create(function()
        short = 1
        node:runAction(ge.CallFunc:create(function() short = 2 end))
      end)))");
    // As in a running scene: the node's actions are not paused.
    auto* node = global<ge::Node>("node");
    ASSERT_NE(node, nullptr);
    manager->resumeTarget(node);
    manager->update(1.0f / 60);
    EXPECT_EQ(eval("short"), "2");

    ok(R"(
      calls = 0
      local function again()
        calls = calls + 1
        node:runAction(ge.CallFunc:create(again))
      end
      node:runAction(ge.CallFunc:create(again)))");
    manager->resumeTarget(node);
    const int bound = ge::ActionManager::kMaxStartedStepsPerUpdate;
    manager->update(1.0f / 60);
    EXPECT_EQ(eval("calls"), std::to_string(bound + 1));
    manager->update(1.0f / 60);
    manager->update(1.0f / 60);
    EXPECT_EQ(eval("calls"), std::to_string(3 * (bound + 1)));
    int lines = 0;
    for (const std::string& line : log.lines()) {
        if (line.find("ActionManager::update: more than 4096 actions started and stepped in one update") !=
            std::string::npos) {
            ++lines;
        }
    }
    EXPECT_EQ(lines, 1);
    ok("node:stopAllActions(); node:release()");
}

}  // namespace
