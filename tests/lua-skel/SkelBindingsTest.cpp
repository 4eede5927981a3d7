// The "skel" module from Lua: creating animation nodes, playing animations,
// handlers of the four event types, misuse, and a frame drawn by a script.
#include <gtest/gtest.h>

#include <string>

#include "LuaFrameSupport.h"
#include "scripting/lua-bindings/manual/LuaModules.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/lua_ge_skel_manual.h"

namespace ge::test {
namespace {

class SkelLua : public LuaFrameTest {
protected:
    std::string resourceFolder() const override { return std::string(GE_TEST_FIXTURES) + "/skel"; }
    void SetUp() override {
        LuaFrameTest::SetUp();
        lua::register_skel_module(L);
        ok("heard = {}\n"
           "function describe(t)\n"
           "  local s = t.type .. ' ' .. t.trackIndex .. ' ' .. t.animation .. ' ' .. t.loopCount\n"
           "  if t.eventData then local e = t.eventData\n"
           "    s = s .. ' ' .. e.name .. ' ' .. e.intValue .. ' ' .. e.floatValue .. ' [' .. e.stringValue .. ']' end\n"
           "  return s end\n"
           "function hear(t) heard[#heard + 1] = describe(t) end\n"
           "scene = ge.Scene:create(); ge.Director:getInstance():replaceScene(scene)\n");
        frame();
    }
    std::string heard() { return eval("table.concat(heard, ',')"); }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }
};

TEST_F(SkelLua, CreatesPlaysAndReportsCompletion) {
    ok(R"(
        hero = skel.SkeletonAnimation:create("hero.json", "hero.atlas")
        hero:setPosition(32, 16)
        scene:addChild(hero)
        hero:registerSkelEventHandler(hear, 2)
        hero:setAnimation(0, "walk", true)
    )");
    EXPECT_EQ(eval("tolua.type(hero)"), "skel.SkeletonAnimation");
    frames(66);  // 1.1 s
    EXPECT_EQ(heard(), "complete 0 walk 1");
    // The frame shows the skeleton.
    RGBA red = pixel(38, 12);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[1], 60);
}

TEST_F(SkelLua, EventsCarryTheirValues) {
    ok(R"(
        hero = skel.SkeletonAnimation:create("hero.json", "hero.atlas", 1)
        scene:addChild(hero)
        hero:registerSkelEventHandler(hear, 3)
        hero:registerSkelEventHandler(hear, 0)
        hero:registerSkelEventHandler(hear, 1)
        hero:setAnimation(0, "walk", false)
    )");
    frames(62);
    EXPECT_EQ(heard(), "start 0 walk 0,event 0 walk 0 step 3 1.5 [left],event 0 walk 0 beep 7 0 [],end 0  0");
}

TEST_F(SkelLua, HandlersAreReplacedUnregisteredAndCleared) {
    ok(R"(
        hero = skel.SkeletonAnimation:create("hero.json", "hero.atlas")
        scene:addChild(hero)
        first = {}
        hero:registerSkelEventHandler(function(t) first[#first + 1] = t.type end, 0)
        hero:registerSkelEventHandler(hear, 0)
        hero:setAnimation(0, "walk", true)
    )");
    EXPECT_EQ(heard(), "start 0 walk 0");
    EXPECT_EQ(eval("#first"), "0");
    // 9 is no event type: the start handler stays.
    ok("hero:unregisterSkelEventHandler(9); hero:setAnimation(0, 'idle', true)");
    EXPECT_EQ(heard(), "start 0 walk 0,start 0 idle 0");
    ok("hero:unregisterSkelEventHandler(0); hero:setAnimation(0, 'walk', true)");
    EXPECT_EQ(heard(), "start 0 walk 0,start 0 idle 0");
    ok("hero:registerSkelEventHandler(hear, 0); hero:setStartListener(nil); hero:setAnimation(0, 'idle', true)");
    EXPECT_EQ(heard(), "start 0 walk 0,start 0 idle 0");
    // An event type out of range is ignored and keeps no function.
    ok("hero:registerSkelEventHandler(hear, 7)");
    // Handlers leave the registry with the node.
    auto* node = global<skel::SkeletonAnimation>("hero");
    ASSERT_TRUE(node);
    void* key = static_cast<void*>(static_cast<Ref*>(node));
    EXPECT_NE(ScriptHandlerMgr::getInstance()->getObjectHandler(key, ScriptHandlerMgr::HandlerType::SKEL_ANIMATION_START), 0);
    ok("hero:removeFromParent(); hero = nil");
    frame();
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->getObjectHandler(key, ScriptHandlerMgr::HandlerType::SKEL_ANIMATION_START), 0);
}

TEST_F(SkelLua, MisuseRaisesOrIsIgnored) {
    ok(R"(
        hero = skel.SkeletonAnimation:create("hero.json", "hero.atlas")
        scene:addChild(hero)
    )");
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"skel.SkeletonAnimation:create('hero.json')",
         "'createWithFile' function of SkeletonAnimation has wrong number of arguments: 1, was expecting 2\n"},
        {"hero:setAnimation(0, 'walk')", "setAnimation has wrong number of arguments: 2, was expecting 3 \n"},
        {"hero:addAnimation(0)", "addAnimation has wrong number of arguments: 1, was expecting 3 \n"},
        {"hero:setBlendFunc(1)", "'setBlendFunc' has wrong number of arguments: 1, was expecting 2\n"},
        {"hero:setTrackStartListener(1, 2)",
         "invalid arguments in function 'lua_ge_skel_SkeletonAnimation_setTrackStartListener': "
         "argument 1 is a number;"
         " it takes (int from C++ only, int from C++ only)"},
        {"hero:clearTrack(1, 2)",
         "skel.SkeletonAnimation:clearTrack has wrong number of arguments: 2, was expecting 0 \n"},
        {"hero:setStartListener()",
         "skel.SkeletonAnimation:setStartListener has wrong number of arguments: 0, was expecting 1 \n"},
        {"skel.SkeletonRenderer:createWithFile('a')",
         "skel.SkeletonRenderer:createWithFile has wrong number of arguments: 1, was expecting 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.code), c.error) << c.code;
    EXPECT_NE(run("hero:registerSkelEventHandler(hear, 0, 1)").find("registerSkelEventHandler"), std::string::npos);
    EXPECT_NE(run("hero:registerSkelEventHandler('x', 0)").find("registerSkelEventHandler"), std::string::npos);
    EXPECT_NE(run("skel.SkeletonAnimation.setAnimation(nil, 0, 'walk', true)"), "");
    EXPECT_NE(run("ge.Node:create():registerSkelEventHandler(hear, 0)"), "");
    // Values that do not convert, names the skeleton lacks, tracks out of range.
    ok("hero:setAnimation('x', 'walk', true); hero:setAnimation(0, 'nothing', true); hero:addAnimation(-5, 'walk', true, 2)");
    ok("hero:setAnimation(2147483647, 'walk', true); hero:clearTrack(99); hero:clearTracks(); hero:setMix('a', 'b', 1)");
    ok("hero:setBlendFunc(1, 771); hero:setSkin('alt'); assert(hero:setSkin('none') == false)");
    EXPECT_EQ(eval("hero:getSkeleton()"), "nil");
    EXPECT_EQ(eval("skel.SkeletonAnimation:create('missing.json', 'hero.atlas')"), "nil");
    EXPECT_EQ(eval("skel.SkeletonAnimation:create(nil, 'hero.atlas')"), "nil");
    EXPECT_EQ(eval("skel.SkeletonRenderer:createWithFile('hero.json', 'missing.atlas')"), "nil");
    EXPECT_EQ(eval("tolua.type(skel.SkeletonRenderer:createWithFile('hero.json', 'hero.atlas', 2))"), "skel.SkeletonRenderer");
    // The scale text that is not a number reads as 0.
    EXPECT_EQ(eval("tolua.type(skel.SkeletonAnimation:create('hero.json', 'hero.atlas', 'big'))"), "skel.SkeletonAnimation");
    // A handler that fails is logged; the animation goes on.
    ok("hero:registerSkelEventHandler(function() error('boom') end, 0); hero:setAnimation(0, 'walk', true)");
    // A handler that removes its node from the scene while it is notified.
    ok("hero:registerSkelEventHandler(function() hero:removeFromParent() end, 2); hero:setAnimation(0, 'jump', false)");
    frames(40);
    ok("hero = nil; collectgarbage()");
    frames(2);
}

// A queued animation whose delay is never reached, under a huge step or a
// huge time scale, plays on without the event timeline calling itself
// without end; delays and time scales that are not finite are refused.
TEST_F(SkelLua, HugeTimesPlayOnAndNonFiniteValuesAreRefused) {
    ok(R"(
        hero = skel.SkeletonAnimation:create("hero.json", "hero.atlas")
        scene:addChild(hero)
        hero:registerSkelEventHandler(hear, 3)
        hero:setAnimation(0, "walk", false)
        hero:addAnimation(0, "idle", false, 1e30)
        hero:update(3e9)
        hero:update(1)
    )");
    frames(2);
    EXPECT_NE(heard(), "");  // the walk's events
    ok(R"(
        hero:setAnimation(0, "walk", false)
        hero:addAnimation(0, "idle", false, 1e30)
        hero:setTimeScale(1e12)
    )");
    frames(3);
    for (const char* scale : {"0/0", "1/0", "-1/0"}) {
        SCOPED_TRACE(scale);
        ok(std::string("hero:setTimeScale(2) hero:setTimeScale(") + scale + ")");
        EXPECT_EQ(eval("hero:getTimeScale()"), "2");
    }
    // A delay that is no number queues nothing: the walk ends alone.
    ok("hero:setTimeScale(1) hero:registerSkelEventHandler(hear, 1)");
    ok("hero:setAnimation(0, 'walk', false) hero:addAnimation(0, 'idle', false, 0/0) "
       "hero:addAnimation(0, 'idle', false, 1/0) heard = {}");
    frames(62);
    EXPECT_NE(heard().find("end 0  0"), std::string::npos) << heard();
}

}  // namespace
}  // namespace ge::test
