// Armatures from Lua: the player's movement and frame events reaching Lua
// functions on the stepped clock, bones, displays and their hit test, and
// the links and arguments a script can get wrong.
#include <gtest/gtest.h>

#include "StudioLuaFixture.h"
#include "core/RefPtr.h"
#include "scene/Node.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaFunctionRef.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

extern "C" {
#include "lua.h"
}

namespace ge::test {
namespace {

// Gives each test a scene that already holds the armature, with the Lua globals hero for the
// armature and anim for its player. Tests drive it by stepping frames and read what the callbacks
// passed to hear.
class ArmatureLua : public StudioLuaTest {
protected:
    // The base set-up comes first because the script below uses the scene global and the Lua state
    // it prepares.
    void SetUp() override {
        StudioLuaTest::SetUp();
        // hero.ExportJson: armature "hero" (bones "body" and "arm") with the
        // movement "walk" of 10 frames, the event "step" on the body.
        ok(R"(
            studio.ArmatureDataManager:getInstance():addArmatureFileInfo('hero.ExportJson')
            hero = studio.Armature:create('hero')
            scene:addChild(hero)
            anim = hero:getAnimation()
        )");
    }
};

// Setting a movement function twice must leave just the second, so "replaced" is never heard. Kind
// 0, sent when a movement starts, is filtered out here to keep the expected text to the frame
// event and the end of the movement.
TEST_F(ArmatureLua, MovementAndFrameEventsReachLua) {
    ok(R"(
        anim:setMovementEventCallFunc(function() hear('replaced') end)
        anim:setMovementEventCallFunc(function(a, kind, id)
            if kind ~= 0 then hear(tolua.type(a), rawequal(a, hero), kind, id) end
        end)
        anim:setFrameEventCallFunc(function(bone, name, origin, current)
            hear(tolua.type(bone), bone:getName(), name)
        end)
        anim:play('walk')
    )");
    EXPECT_EQ(eval("tolua.type(anim)"), "studio.ArmatureAnimation");
    EXPECT_EQ(eval("anim:getCurrentMovementID()"), "walk");
    frames(40);
    // The step event comes before kind 1, the end of a movement that does not loop. The rawequal
    // result shows that the callback receives the very userdata the script holds, not a second
    // wrapper of the same armature.
    EXPECT_EQ(heard(), "studio.Bone body step,studio.Armature true 1 walk");
    // Looping: 2 at each loop end.
    ok("heard = {}; anim:setFrameEventCallFunc(nil); anim:play('walk', 0, 1)");
    frames(45);
    EXPECT_EQ(eval("heard[1]"), "studio.Armature true 2 walk");
    EXPECT_GE(eval("#heard"), "3");
    // Replacing the functions releases the earlier ones.
    const int functions = toluafix_function_count(L);
    // The frame function was already dropped before the second play, so clearing both gives back
    // only the movement function, hence the difference of one.
    ok("anim:setMovementEventCallFunc(nil); anim:setFrameEventCallFunc(nil)");
    EXPECT_EQ(toluafix_function_count(L), functions - 1);
}

// Each function sits in the handler registry under the armature kind, on a
// wrapper of its own that leaves the registry with the callback; the
// engine's dispatch of that kind ignores records it cannot use.
TEST_F(ArmatureLua, EventsGoThroughTheHandlerRegistry) {
    using Kind = ScriptHandlerMgr::HandlerType;
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    // The counts below are taken relative to this one, since the registry is shared and may
    // already hold other objects.
    const size_t before = handlers->objectCount();
    ok("anim:setMovementEventCallFunc(function(a, kind, id) hear(kind, id) end)\n"
       "anim:setFrameEventCallFunc(function() end)");
    EXPECT_EQ(handlers->objectCount(), before + 2);
    ok("anim:setFrameEventCallFunc(nil)");
    frame();  // the replaced wrapper goes with the frame's pool
    EXPECT_EQ(handlers->objectCount(), before + 1);
    ok("anim:play('walk')");
    frames(40);
    // With the frame function cleared, the step event leaves no trace; only the start (0) and the
    // end (1) of the walk are heard.
    EXPECT_EQ(heard(), "0 walk,1 walk");

    // The probe records how many arguments it got before the arguments themselves, so a dispatch
    // that passes too many or too few shows up in the text.
    ok("heard = {}; function probe(...) hear(select('#', ...), ...) end");
    lua_getglobal(L, "probe");
    // The registry stores functions as integer handles, so the function is pushed, referenced and
    // popped again, which leaves the Lua stack as it was.
    const int probe = toluafix_ref_function(L, lua_gettop(L), 0);
    lua_pop(L, 1);
    // The registry is keyed by object address. The RefPtrs keep both nodes alive while their
    // addresses are in use; stranger is given no handler on purpose.
    RefPtr<Node> holder(Node::create()), stranger(Node::create());
    handlers->addObjectHandler(holder.get(), probe, Kind::ARMATURE_EVENT);
    LuaEngine* engine = lua::LuaFunctionRef::installedEngine();
    ASSERT_NE(engine, nullptr);
    const int top = lua_gettop(L);
    float half = 0.5f;
    // The records cover an unknown kind, a movement event with no data behind it, and a
    // well-formed load percentage. The value 0.5 is exact in binary, so it prints unchanged.
    ArmatureWrapperEvent unknown{7, &half}, noMovement{ArmatureWrapperEvent::kMovementEvent, nullptr},
        percent{ArmatureWrapperEvent::kAsyncLoadPercent, &half};
    BasicScriptData noValue{holder.get(), nullptr}, unknownKind{holder.get(), &unknown},
        emptyMovement{holder.get(), &noMovement}, noHandler{stranger.get(), &percent}, good{holder.get(), &percent};
    // The first five cases must do nothing: no data, no value, unknown kind, empty movement, and
    // an object without a handler. Only the last reaches the probe, with one argument, which gives
    // "1 0.5". The stack top is compared after each one because a leftover value would pile up
    // over repeated events.
    for (BasicScriptData* data : {static_cast<BasicScriptData*>(nullptr), &noValue, &unknownKind, &emptyMovement,
                                  &noHandler, &good}) {
        EXPECT_EQ(engine->handleEvent(Kind::ARMATURE_EVENT, data), 0);
        EXPECT_EQ(lua_gettop(L), top);
    }
    EXPECT_EQ(heard(), "1 0.5");
    // The record is removed while holder is still alive, so the registry does not keep the address
    // of a freed node.
    handlers->removeObjectAllHandlers(holder.get());
}

TEST_F(ArmatureLua, BonesDisplaysAndTheirLinks) {
    ok(R"(
        body = hero:getBone('body')
        bones = hero:getBoneDic()
        lone = studio.Bone:new()
        made = studio.Bone:create('made')
        -- A 2 x 2 skin shown by a lone bone: its content covers -1..1.
        node = studio.Skin:create('red2.png')
        made:addDisplay(node, 0); made:changeDisplayWithIndex(0, true)
        dm = made:getDisplayManager()
    )");
    // The bone table is keyed by bone name, and a bone reached through it must equal the one
    // returned by getBone.
    EXPECT_EQ(eval("tolua.type(body) .. ' ' .. tolua.type(bones.arm) .. ' ' .. tostring(bones.body == body)"),
              "studio.Bone studio.Bone true");
    EXPECT_EQ(eval("rawequal(body:getArmature(), hero)"), "true");
    EXPECT_EQ(eval("tolua.type(body:getTween()) .. ' ' .. tolua.type(body:getDisplayManager())"),
              "studio.Tween studio.DisplayManager");
    EXPECT_EQ(eval("body:getColliderDetector()"), "nil");
    EXPECT_EQ(eval("#body:getDisplayManager():getDecorativeDisplayList()"), "0");
    EXPECT_EQ(eval("lone:getDisplayManager() ~= nil"), "true") << "new runs init";
    // Lua treats 0 as true, and the flag follows that rule rather than the C++ one.
    ok("lone:setIgnoreMovementBoneData(0)");
    EXPECT_EQ(eval("lone:getIgnoreMovementBoneData()"), "true");
    // The hit test of the shown display: edges count, NaN never does.
    struct Hit {
        // The text is a Lua expression list, so the same row can be used as two arguments and as
        // the values of a local x, y pair.
        const char* point;
        const char* inside;
    } hits[] = {{"-1, -1", "true"},    {"1, 1", "true"},      {"0, 0", "true"},
                {"1.01, 0", "false"}, {"0, -1.01", "false"}, {"0/0, 0", "false"}};
    for (const Hit& h : hits) {
        // Each point goes through both forms, two numbers and a table with x and y, which must
        // agree.
        EXPECT_EQ(eval(std::string("dm:containPoint(") + h.point + ")"), h.inside) << h.point;
        EXPECT_EQ(eval(std::string("(function() local x, y = ") + h.point + " return dm:containPoint({x = x, y = y}) end)()"),
                  h.inside) << h.point;
    }
    // A zero size holds only its origin; a negative one nothing.
    ok("node:setContentSize({width = 0, height = 0})");
    EXPECT_EQ(eval("tostring(dm:containPoint(0, 0)) .. ' ' .. tostring(dm:containPoint(0.1, 0))"), "true false");
    ok("node:setContentSize({width = -2, height = 2})");
    // With the width at -2 the horizontal range would run from 1 to -1, and no x is both at least
    // 1 and at most -1. Even the corner at -1, 1 therefore counts as outside.
    EXPECT_EQ(eval("tostring(dm:containPoint(0, 0)) .. ' ' .. tostring(dm:containPoint(-1, 1))"), "false false");
    // Each row pairs a script with the full error text it must raise, including odd spacing and
    // line ends, so changing a message in the bindings means changing it here. A wrong argument
    // count for play is reported as expecting 1, although it takes up to three arguments. The
    // getTween row passes an armature as self to show that a bone method refuses another type.
    expectErrors({
        {"body:removeFromParent()", countText("studio.Bone:removeFromParent", 0, 1, " \n")},
        {"studio.Armature:create('hero', 5)",
         "studio.Armature:create: argument 2 is a number,"
         " which fits none of its forms () | (string) | (string, Bone)"},
        {"studio.Bone:create({})",
         "studio.Bone:create: argument 1 is a table,"
         " which fits none of its forms () | (string)"},
        {"dm:containPoint(1)",
         "studio.DisplayManager:containPoint: argument 1 is a number,"
         " which fits none of its forms (Vec2) | (number, number)"},
        {"anim:play()", countText("studio.ArmatureAnimation:play", 0, 1, " \n")},
        {"anim:play('walk', 1, 2, 3)", countText("studio.ArmatureAnimation:play", 4, 1, " \n")},
        {"anim:play({})",
         "invalid arguments in function 'lua_ge_studio_ArmatureAnimation_play': argument 1 is a table;"
         " it takes (string, int, int)"},
        {"anim:setMovementEventCallFunc()",
         "'setMovementEventCallFunc' function of ArmatureAnimation has wrong number of arguments: 0, was expecting 1\n"},
        {"lone:setIgnoreMovementBoneData()",
         "'setIgnoreMovementBoneData' function of Bone  has wrong number of arguments: 0, was expecting 1\n"},
        {"anim:retain()", "[string \"anim:retain()\"]:1: attempt to call method 'retain' (a nil value)"},
        {"studio.Bone.getTween(hero)", "invalid 'self' in function 'lua_ge_studio_Bone_getTween'"},
        {"body:addChildBone(nil)",
         "invalid arguments in function 'lua_ge_studio_Bone_addChildBone': argument 1 is nil;"
         " it takes (Bone)"},
        // Links the engine keeps without a reference only go to their holders.
        {"made:setParentBone(body)", "studio.Bone:setParentBone: the bone is not a child bone of that bone"},
        {"made:setArmature(hero)", "studio.Bone:setArmature: the bone is not one of that armature's bones"},
        {"hero:setParentBone(made)", "studio.Armature:setParentBone: the armature is not that bone's child armature"},
        {"hero:setBatchNode(studio.BatchNode:create())",
         "studio.Armature:setBatchNode: the armature is not a child of that batch node"},
        {"body:getTween():setAnimation(studio.ArmatureAnimation:new())",
         "studio.Tween:setAnimation: a tween plays only for its bone's armature"},
        {"studio.Skin:create():setBone(body)", "studio.Skin:setBone: the skin is not one of that bone's displays"},
    });
    // Objects made by new, before any init: every call is safe.
    ok(R"(
        local dm2 = studio.DisplayManager:new()
        dm2:addDisplay(nil, 0); dm2:addDisplay(studio.SpriteDisplayData:create(), 1)
        dm2:changeDisplayWithIndex(1, true); dm2:removeDisplay(0); dm2:containPoint(0, 0); dm2:getBoundingBox()
        local tween = studio.Tween:new()
        tween:gotoAndPlay(1); tween:gotoAndPause(2); tween:play(studio.MovementBoneData:create(), 1, 2, 3, 4)
        local player = studio.ArmatureAnimation:new()
        player:play('walk'); player:playWithIndex(0); player:setSpeedScale(2); player:update(0.1)
        player:getMovementCount(); player:gotoAndPlay(1); player:stop()
        local skin = studio.Skin:new()
        skin:getNodeToWorldTransformAR(); skin:updateArmatureTransform(); skin:getDisplayName()
        studio.Armature:new():getBoneDic()
        studio.BatchNode:create():addChild(studio.Armature:create())
    )");
    // Out-of-range indices and lists do nothing.
    ok("anim:playWithIndex(7); anim:playWithIndexes({}, -1, true); anim:playWithNames({'none', 3, true})");
    // Both ends of the range are tried: an index past the last display, and -1 with the force flag
    // off.
    ok("made:removeDisplay(9); made:changeDisplayWithIndex(9, true); made:changeDisplayWithIndex(-1, false)");
    // The hero is still in the scene, so these frames update it after all the calls above, and
    // harm done by them would surface here.
    frames(3);
}

}  // namespace
}  // namespace ge::test
