// Engine objects in Lua: one box per object, typed by the dynamic class,
// forgotten when the engine frees the object.
#include "LuaTestSupport.h"
#include "TestSupport.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"

namespace ge::test {
namespace {

using ObjectIdentity = LuaTest;

// A node class with no Lua class of its own.
class PlainNode : public Node {
public:
    static PlainNode* create() {
        auto* node = new PlainNode();
        node->init();
        node->autorelease();
        return node;
    }
};

class PlainRef : public Ref {};

TEST_F(ObjectIdentity, AnObjectPushedTwiceIsTheSameUserdata) {
    ok("parent = ge.Node:create(); child = ge.Node:create(); parent:addChild(child)");
    EXPECT_EQ(eval("rawequal(child:getParent(), parent)"), "true");
    EXPECT_EQ(eval("rawequal(parent:getChildren()[1], child)"), "true");
    // Fields stored on the box survive later pushes.
    ok("parent.label = 'p'");
    EXPECT_EQ(eval("child:getParent().label"), "p");
}

TEST_F(ObjectIdentity, ResultsArriveTypedByTheirDynamicClass) {
    ok("root = ge.Node:create(); root:addChild(ge.Scene:create(), 0, 1)");
    EXPECT_EQ(eval("tolua.type(root:getChildByTag(1))"), "ge.Scene");
    EXPECT_EQ(eval("type(root:getChildByTag(1).render)"), "function");

    // A child of an unregistered class comes back as the declared type, and
    // arrays leave it out without gaps.
    auto* root = global<Node>("root");
    ASSERT_NE(root, nullptr);
    root->addChild(PlainNode::create(), 0, 2);
    root->addChild(Node::create(), 0, 3);
    EXPECT_EQ(eval("tolua.type(root:getChildByTag(2))"), "ge.Node");
    EXPECT_EQ(eval("#root:getChildren()"), "2");
    EXPECT_EQ(eval("root:getChildren()[2]:getTag()"), "3");
}

TEST_F(ObjectIdentity, AnObjectPushedAsAnUnknownLuaClassArrivesAsNil) {
    const int top = lua_gettop(L);
    auto* object = new PlainRef();  // no Lua class: looked up by the name given
    object->autorelease();
    stack->pushObject(object, "ge.NoSuchClass");
    EXPECT_EQ(lua_gettop(L), top + 1);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, top);
}

TEST_F(ObjectIdentity, FreedObjectsLeaveTheRegistryAndStaleCallsRaise) {
    int ptrBefore = registryCount(TOLUA_REFID_PTR_MAPPING);
    int rootBefore = registryCount(TOLUA_VALUE_ROOT);
    ok("stale = ge.Node:create(); stale:setTag(5)");
    EXPECT_EQ(registryCount(TOLUA_REFID_PTR_MAPPING), ptrBefore + 1);
    EXPECT_EQ(registryCount(TOLUA_REFID_TYPE_MAPPING), ptrBefore + 1);
    EXPECT_EQ(registryCount(TOLUA_VALUE_ROOT), rootBefore + 1);

    PoolManager::getInstance()->getCurrentPool()->clear();  // the end of the frame frees it

    EXPECT_EQ(registryCount(TOLUA_REFID_PTR_MAPPING), ptrBefore);
    EXPECT_EQ(registryCount(TOLUA_REFID_TYPE_MAPPING), ptrBefore);
    EXPECT_EQ(registryCount(TOLUA_VALUE_ROOT), rootBefore);
    EXPECT_EQ(run("stale:getTag()"), "invalid 'self' in function 'lua_ge_Node_getTag'");
    EXPECT_EQ(run("stale:retain()"), "invalid 'self' in function 'lua_ge_Ref_retain'");
    // As an argument the stale box reads as nil.
    ok("p = ge.Node:create(); p:addChild(stale)");
    EXPECT_EQ(eval("p:getChildrenCount()"), "0");
    // A new object, even at the same address, gets a fresh box.
    ok("fresh = ge.Node:create()");
    EXPECT_EQ(eval("rawequal(fresh, stale)"), "false");
    EXPECT_EQ(eval("fresh:getTag()"), "-1");
}

TEST_F(ObjectIdentity, AnEndedObjectGivenAsAnArgumentIsNamedInTheLog) {
    // Made ahead, used after the frame it was made in: each call says why it
    // got nothing rather than leaving only the callee's "null" line.
    ok("aheadScene = ge.Scene:create(); aheadNode = ge.Node:create(); "
       "aheadAction = ge.MoveBy:create(1, {x = 1, y = 0}); holder = ge.Node:create(); holder:retain()");
    PoolManager::getInstance()->getCurrentPool()->clear();
    struct Case {
        const char* call;
        const char* line;
    };
    const Case cases[] = {
        {"ge.Director:getInstance():replaceScene(aheadScene)",
         "ge.Director:replaceScene: the ge.Scene given ended with the frame it was made in"},
        {"ge.Director:getInstance():pushScene(aheadScene)",
         "ge.Director:pushScene: the ge.Scene given ended with the frame it was made in"},
        {"holder:addChild(aheadNode)", "ge.Node:addChild: the ge.Node given ended with the frame it was made in"},
        {"holder:runAction(aheadAction)",
         "ge.Node:runAction: the ge.MoveBy given ended with the frame it was made in"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        ok(c.call);
        bool named = false;
        for (const std::string& line : log.lines()) named = named || line.rfind(c.line, 0) == 0;
        EXPECT_TRUE(named) << c.call;
    }
    // nil stays a plain nil: no line.
    LogCapture log;
    run("holder:addChild(nil)");  // refused or ignored: either way no "ended" line
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find("ended with the frame"), std::string::npos) << line;
    EXPECT_EQ(eval("holder:getChildrenCount()"), "0");
    ok("holder:release()");
}

TEST_F(ObjectIdentity, RetainFromLuaKeepsTheObject) {
    ok("kept = ge.Node:create(); kept:retain()");
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("kept:getReferenceCount()"), "1");
    ok("kept:release()");
    EXPECT_EQ(run("kept:getTag()"), "invalid 'self' in function 'lua_ge_Node_getTag'");
}

TEST_F(ObjectIdentity, AReleaseThatWouldFreeAPooledObjectIsRefused) {
    const std::string refused = "ge.Ref:release would free an object that an autorelease pool still holds";
    ok("n = ge.Node:create()");
    EXPECT_EQ(run("n:release()"), refused);
    EXPECT_EQ(eval("n:getReferenceCount()"), "1");
    // A reference the script took may be given back, once.
    ok("n:retain(); n:release()");
    EXPECT_EQ(run("n:release()"), refused);
    ok("for i = 1, 10 do ge.Node:create():addChild(ge.Node:create()) end");
    // The frame's clear frees the node once, and nothing else touches it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(run("n:getTag()"), "invalid 'self' in function 'lua_ge_Node_getTag'");
}

// A Lua error raised after a conversion into an engine vector unwinds the C++
// frame: the temporary vector releases what it retained.
int convertThenRaise(lua_State* L) {
    Vector<Node*> nodes;
    luaval_to_gevector<Node>(L, 1, &nodes);
    lua_pushinteger(L, static_cast<lua_Integer>(nodes.size()));
    lua_setglobal(L, "converted");
    return luaL_error(L, "raised after conversion");
}

TEST_F(ObjectIdentity, ErrorsUnwindConvertedTemporaries) {
    lua_register(L, "convertThenRaise", convertThenRaise);
    ok("a = ge.Node:create(); b = ge.Node:create()");
    auto* a = global<Node>("a");
    unsigned before = a->getReferenceCount();
    // Foreign values in the table are skipped: only engine nodes are taken.
    EXPECT_NE(run("convertThenRaise({a, b, 'x', io.stdout, ge.Component:create(), a})"), "");
    EXPECT_EQ(eval("converted"), "3");
    EXPECT_EQ(a->getReferenceCount(), before);
}

TEST_F(ObjectIdentity, ScriptBuildsASceneGraph) {
    ok(R"(
        scene = ge.Scene:create()
        scene:retain()
        local layer = ge.Node:create()
        layer:setName("layer")
        layer:setPosition(100, 200)
        scene:addChild(layer, 1, 7)
        for i = 1, 3 do
            local sprite = ge.Node:create()
            sprite:setTag(i)
            sprite:setPosition({x = i * 10, y = i * 20})
            sprite:setAnchorPoint(0, 1)
            sprite:setContentSize({width = 8, height = 4})
            layer:addChild(sprite, -i)
        end
    )");
    PoolManager::getInstance()->getCurrentPool()->clear();
    auto* scene = global<Scene>("scene");
    ASSERT_NE(scene, nullptr);
    Node* layer = scene->getChildByTag(7);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getName(), "layer");
    EXPECT_EQ(layer->getPosition(), Vec2(100, 200));
    ASSERT_EQ(layer->getChildrenCount(), 3);
    Node* third = layer->getChildByTag(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getPosition(), Vec2(30, 60));
    EXPECT_EQ(third->getLocalZOrder(), -3);
    EXPECT_EQ(third->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(third->getContentSize(), Size(8, 4));
    EXPECT_EQ(eval("select(2, scene:getChildByTag(7):getChildByTag(2):getPosition())"), "40");
    ok("scene:release()");
}

}  // namespace
}  // namespace ge::test
