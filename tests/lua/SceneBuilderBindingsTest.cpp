// Builder documents from Lua: a proxy reads a script-controlled document
// with itself as owner, a script finds the document's callbacks by name in
// its own table and attaches functions to the menu item and the button;
// the readers and managers scripts create, and the hand-written functions'
// argument checks.
#include "LuaFrameSupport.h"
#include "extension/ControlButton.h"
#include "menus/MenuItem.h"
#include "scenebuilder/NodeLoaderLibrary.h"
#include "scenebuilder/SBAnimationManager.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace ge::test {
namespace {

// Runs scripts against the builder documents in the fixtures folder and checks what reaches Lua
// and what comes back. SetUp registers the modules and defines the Lua function hear, which adds
// one line per call to the global table heard. A test runs a script with ok, reads its globals as
// text with eval or as native pointers with global, and sets off callbacks from C++. Whatever a
// script must hand to a later check therefore has to be a Lua global, not a local.
class SceneBuilderBindings : public LuaFrameTest {
protected:
    std::string resourceFolder() const override { return std::string(GE_TEST_FIXTURES) + "/scenebuilder"; }
    void SetUp() override {
        LuaFrameTest::SetUp();
        lua::register_lua_modules(L, nullptr);
        // hear turns its arguments into strings and joins them with spaces. Because it walks them
        // with ipairs, a nil argument would cut off those after it.
        ok("heard = {}; function hear(...) local t = {} for i, v in ipairs({...}) do t[i] = tostring(v) end "
           "heard[#heard + 1] = table.concat(t, ' ') end");
    }
    // The loader library is a singleton outside the fixture, so it is destroyed here by hand,
    // before the base class tears down.
    void TearDown() override {
        scenebuilder::NodeLoaderLibrary::destroyInstance();
        LuaFrameTest::TearDown();
    }
    // Calls are joined with commas in the order they came, and nothing clears the list within a
    // test, so a later check sees the earlier calls as well.
    std::string heard() { return eval("table.concat(heard, ',')"); }
};

TEST_F(SceneBuilderBindings, AProxyReadsADocumentAndItsMenuItemCallsTheScript) {
    // Names, nodes and events are parallel lists: index i in each describes the same callback.
    // That is why one loop index can pair a node with the function found under its name and with
    // its event bits.
    ok(R"(
        proxy = ge.SBProxy:create()
        reader = proxy:createSBReader()
        root = proxy:readSBFromFile("script.sbi", reader)
        -- The document's callbacks, looked up by name in the script's table.
        local handlers = {
            onPlay = function(tag, item) hear("play", tag, tolua.type(item)) end,
            onPress = function(control, events) hear("press", tolua.type(control), events) end,
        }
        local names = reader:getOwnerCallbackNames()
        local nodes = reader:getOwnerCallbackNodes()
        local events = reader:getOwnerCallbackControlEvents()
        for i, name in ipairs(names) do
            proxy:setCallback(nodes[i], handlers[name], events[i])
        end
        item = reader:getOwnerOutletNodes()[1]
        outlet = reader:getOwnerOutletNames()[1]
        manager = reader:getActionManager()
    )");
    EXPECT_EQ(eval("tolua.type(root)"), "ge.Layer");
    EXPECT_EQ(eval("outlet"), "btn");
    EXPECT_EQ(eval("manager:getDocumentControllerName()"), "MainScene");
    EXPECT_EQ(eval("manager:getKeyframeCallbacks()[1]"), "2:onTap");

    auto* item = global<MenuItem>("item");
    ASSERT_NE(item, nullptr);
    // The menu item's handler gets the tag and then the item, which gives "play 5
    // ge.MenuItemImage". It has run by the time activate returns, so no frame is needed before the
    // check.
    item->activate();
    EXPECT_EQ(heard(), "play 5 ge.MenuItemImage");

    ok("button = root:getChildren()[2]");
    auto* button = global<extension::ControlButton>("button");
    ASSERT_NE(button, nullptr);
    // The event value sent here is what the script receives as its second argument, hence the 32
    // at the end of the line.
    button->sendActionsForControlEvents(32);
    EXPECT_EQ(heard(), "play 5 ge.MenuItemImage,press ge.ControlButton 32");
}

// A plain Node yields the text "No Support", whose space is part of the name and not a separator.
// The nil case goes through tostring because table.concat cannot join a nil.
TEST_F(SceneBuilderBindings, NodeTypeNamesFollowTheRunTimeClass) {
    ok(R"(
        proxy = ge.SBProxy:create()
        names = {
            proxy:getNodeTypeName(ge.LayerColor:create()),
            proxy:getNodeTypeName(ge.LayerGradient:create()),
            proxy:getNodeTypeName(geui.Scale9Sprite:create()),
            proxy:getNodeTypeName(ge.MenuItemImage:create()),
            proxy:getNodeTypeName(ge.Sprite:create()),
            proxy:getNodeTypeName(ge.Layer:create()),
            proxy:getNodeTypeName(ge.Node:create()),
            tostring(proxy:getNodeTypeName(nil)),
        }
    )");
    EXPECT_EQ(eval("table.concat(names, ' ')"),
              "ge.LayerColor ge.LayerGradient geui.Scale9Sprite ge.MenuItemImage ge.Sprite ge.Layer No Support nil");
    EXPECT_EQ(eval("tolua.type(proxy)"), "ge.SBProxy");
}

// Bit n of the event mask selects handler kind 7 + n: 5 is binary 101, so bits 0 and 2 give kinds
// 7 and 9. With no mask given, only kind 7 is registered.
TEST_F(SceneBuilderBindings, ControlEventBitsPickKindsAndEachKindHoldsItsOwnReference) {
    ok("proxy = ge.SBProxy:create(); c = ge.ControlButton:create(); d = ge.ControlButton:create()");
    ok("proxy:setCallback(c, function() end, 5); proxy:setCallback(d, function() end)");
    // Lists the kinds that hold a handler for the named control, each followed by a space, which
    // is why the expected strings end in one. A reference of 0 means no handler.
    auto kinds = [&](const char* name) {
        auto* control = global<extension::Control>(name);
        std::string out;
        std::vector<int> refs;
        for (int kind = 7; kind <= 16; ++kind) {
            const int ref = ScriptHandlerMgr::getInstance()->getObjectHandler(
                control, static_cast<ScriptHandlerMgr::HandlerType>(kind));
            if (ref != 0) {
                out += std::to_string(kind) + " ";
                refs.push_back(ref);
            }
        }
        // Both kinds were given the same Lua function in one call, yet each must have a reference
        // of its own, so that dropping one leaves the other valid.
        if (refs.size() == 2) {
            EXPECT_NE(refs[0], refs[1]);
        }
        return out;
    };
    EXPECT_EQ(kinds("c"), "7 9 ");
    EXPECT_EQ(kinds("d"), "7 ");
}

// Here the script makes the reader itself, without a proxy. A document loads with or without its
// extension, and one that does not exist gives nil, not an error.
TEST_F(SceneBuilderBindings, ReadersAndManagersFromScripts) {
    ok(R"(
        reader = ge.SBReader:new()
        kind = tolua.type(reader)
        root = reader:load("fade")
        manager = reader:getActionManager()
        running = manager:getRunningSequenceName()
        duration = manager:getSequenceDuration("fade")
        id = manager:getSequenceId("idle")
        sequences = #manager:getSequences()
        child = ge.SBReader:new(nil)
        sized = child:load("fade.sbi", nil, {width = 50, height = 40})
        missing = ge.SBReader:new():load("nothing")
        ge.SBReader:setResolutionScale(1)
    )");
    EXPECT_EQ(eval("kind"), "ge.SBReader");
    EXPECT_EQ(eval("tolua.type(root)"), "ge.Node");
    // No script call starts a sequence, so loading the document alone must have set "fade"
    // running.
    EXPECT_EQ(eval("running"), "fade");
    EXPECT_EQ(eval("duration"), "2");
    EXPECT_EQ(eval("id"), "1");
    EXPECT_EQ(eval("sequences"), "0");  // sequences have no Lua class
    EXPECT_EQ(eval("sized:getChildren()[1]:getPositionY()"), "80");  // the document's own 200 x 100 root
    EXPECT_EQ(eval("missing"), "nil");
}

TEST_F(SceneBuilderBindings, MisuseRaisesOrReturnsNothing) {
    // Counts leave out the object before the colon, so reader:load() has 0 arguments.
    ok("proxy = ge.SBProxy:create(); reader = proxy:createSBReader(); manager = ge.SBAnimationManager:new()");
    // Wrong counts raise with the function's name.
    EXPECT_NE(run("manager:setCallFuncForLuaCallbackNamed(ge.CallFunc:create(function() end))")
                  .find("ge.SBAnimationManager:setCallFuncForLuaCallbackNamed has wrong number of arguments: 1, "
                        "was expecting 2"),
              std::string::npos);
    EXPECT_NE(run("reader:load()").find("ge.SBReader:load has wrong number of arguments: 0, was expecting 1"),
              std::string::npos);
    // Leaving the argument out raises an error, while an explicit nil counts as an argument and is
    // answered with nil.
    EXPECT_NE(run("proxy:getNodeTypeName()").find("was expecting 1"), std::string::npos);
    EXPECT_NE(run("proxy:setCallback(nil)").find("was expecting 2"), std::string::npos);
    // Wrong objects read as none: nothing is read, registered or crashed.
    ok(R"(
        a = proxy:readSBFromFile("fade.sbi", ge.Node:create())
        b = proxy:readSBFromFile("", reader)
        c = reader:load({})
        d = reader:load("fade.sbi", ge.AABB:new(), "not a size")
        proxy:setCallback(ge.AABB:new(), function() end)
        proxy:setCallback(ge.MenuItemImage:create(), 42)
        reader:setActionManager(nil)
        e = reader:load("fade.sbi")
        manager:runAnimationsForSequenceNamed("nothing")
        manager:setBaseValue({1, 2, 0}, ge.Node:create(), "position")
        manager:moveAnimationsFromNode(nil, nil)
        manager:setCallFuncForLuaCallbackNamed(ge.Node:create(), "1:x")
    )");
    // The same file loads into e below, so this nil comes from the node passed where a reader
    // belongs.
    EXPECT_EQ(eval("a"), "nil");
    EXPECT_EQ(eval("b"), "nil");
    EXPECT_EQ(eval("c"), "nil");
    EXPECT_EQ(eval("d"), "nil");
    // The reader still loads after its action manager was set to nil and after the refused calls
    // before it.
    EXPECT_EQ(eval("tolua.type(e)"), "ge.Node");
}

}  // namespace
}  // namespace ge::test
