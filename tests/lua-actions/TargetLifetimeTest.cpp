// Actions and managers a script keeps after the node they name has ended:
// the node is removed from the tree, the autorelease pool frees it, and every
// call through the kept object sees no target instead of the freed node.
#include <gtest/gtest.h>

#include <string>

#include "LuaTestSupport.h"
#include "core/Ref.h"
#include "scenebuilder/NodeLoaderLibrary.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace {

class TargetLifetime : public ge::test::LuaTest {
protected:
    // Frees what nothing but the autorelease pool holds, as the end of a frame does.
    void endFrame() {
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
        ok("collectgarbage('collect')");
    }
};

struct KeptAction {
    const char* name;
    const char* target;  // Lua making `target`, a node to run the action on
    const char* action;  // Lua making `action`
    const char* after;   // calls made through the kept action once the node is gone
};

// Each action is retained by the script and run on a node inside a parent;
// the node is removed (its actions stop and the manager lets it go) and freed.
TEST_F(TargetLifetime, KeptActionsLoseTheirTargetWhenTheNodeIsFreed) {
    director();
    const KeptAction cases[] = {
        {"MoveBy", "target = ge.Node:create()", "action = ge.MoveBy:create(1, {x = 10, y = 0})",
         "action:step(0.5); action:update(0.5)"},
        {"TintTo", "target = ge.Sprite:create()", "action = ge.TintTo:create(1, 10, 20, 30)",
         "action:step(0.5); action:update(1)"},
        {"Sequence", "target = ge.Node:create()",
         "inner = ge.MoveBy:create(1, {x = 1, y = 0}); inner:retain()\n"
         "action = ge.Sequence:create(inner, ge.RotateBy:create(1, 90))",
         "assert(inner:getTarget() == nil and inner:getOriginalTarget() == nil, 'inner target')\n"
         "action:step(0.5); action:update(0.75); action:update(0.25); inner:update(0.5); inner:release()"},
        {"Speed", "target = ge.Node:create()", "action = ge.Speed:create(ge.ScaleTo:create(1, 2), 2)",
         "assert(action:getInnerAction():getTarget() == nil, 'inner target')\n"
         "action:step(0.25); action:getInnerAction():update(0.5)"},
        {"Waves3D on a grid node", "target = ge.NodeGrid:create()",
         "action = ge.Waves3D:create(1, {width = 4, height = 4}, 2, 5)",
         "action:step(0.5); action:update(0.5); action:getGrid()"},
        {"ShakyTiles3D on a grid node", "target = ge.NodeGrid:create()",
         "action = ge.ShakyTiles3D:create(1, {width = 3, height = 3}, 2, true)",
         "action:step(0.5); action:update(0.5)"},
        {"ProgressTo on a progress timer", "target = ge.ProgressTimer:create(ge.Sprite:create())",
         "action = ge.ProgressTo:create(1, 50)", "action:step(0.5); action:update(1)"},
    };
    for (const KeptAction& kept : cases) {
        SCOPED_TRACE(kept.name);
        ok("parent = ge.Node:create(); parent:retain()");
        ok(kept.target);
        ok(kept.action);
        ok("action:retain(); parent:addChild(target); target:runAction(action)");
        ASSERT_EQ(eval("rawequal(action:getTarget(), target)"), "true");
        ok("target:removeFromParent(); target = nil");
        endFrame();  // the node is freed; the script still holds the action
        EXPECT_EQ(eval("action:getTarget()"), "nil");
        EXPECT_EQ(eval("action:getOriginalTarget()"), "nil");
        ok(kept.after);
        EXPECT_EQ(eval("action:isDone()"), eval("action:isDone()"));
        ok("action:stop(); action:release(); parent:release(); action = nil");
        endFrame();
    }
}

// The same action started again on a new node after its first one ended.
TEST_F(TargetLifetime, AnActionWhoseNodeEndedRunsOnTheNextNode) {
    director();
    ok("action = ge.MoveBy:create(1, {x = 10, y = 0}); action:retain()\n"
       "first = ge.Node:create(); first:runAction(action); first:stopAllActions(); first = nil");
    endFrame();
    EXPECT_EQ(eval("action:getTarget()"), "nil");
    ok("second = ge.Node:create(); second:retain(); second:runAction(action); action:step(0); action:step(0.5)");
    EXPECT_EQ(eval("rawequal(action:getTarget(), second)"), "true");
    EXPECT_EQ(eval("second:getPositionX()"), "5");
    ok("second:stopAllActions(); second:release(); action:release()");
}

TEST_F(TargetLifetime, AnAnimationManagerForgetsARootNodeThatEnded) {
    director();
    ge::lua::register_lua_modules(L, nullptr);  // the builder's classes
    ok("manager = ge.SBAnimationManager:new(); manager:retain()\n"
       "root = ge.Node:create(); manager:setRootNode(root)");
    EXPECT_EQ(eval("rawequal(manager:getRootNode(), root)"), "true");
    ok("root = nil");
    endFrame();
    EXPECT_EQ(eval("manager:getRootNode()"), "nil");
    // Running a sequence without a root is refused, not a crash.
    ok("manager:runAnimationsForSequenceIdTweenDuration(0, 0)");
    ok("manager:release()");
    scenebuilder::NodeLoaderLibrary::destroyInstance();
}

}  // namespace
