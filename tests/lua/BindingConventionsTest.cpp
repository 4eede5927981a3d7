// The rules every generated binding follows: registration, argument counts,
// conversions and their error texts.
#include <map>
#include <set>

#include "LuaTestSupport.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scripting/lua-bindings/generated/lua_binding_units.h"
#include "scripting/lua-bindings/generated/lua_ge_auto.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace ge::test {
namespace {

using BindingConventions = LuaTest;

// Hand-written functions of ge.Node, merged into the generated list before the class table is
// compared with it. A new hand-written function on ge.Node has to be entered here, or the
// comparison finds a name it doesn't expect. A name that is also in the generated list does no
// harm, since both end up in one set.
const std::set<std::string> kManualNodeFunctions = {
    "registerScriptHandler", "unregisterScriptHandler", "scheduleUpdateWithPriorityLua",
    "unscheduleUpdate",      "getPosition",             "setContentSize",
    "setAnchorPoint",        "enumerateChildren",       "setAdditionalTransform"};

// Hand-written functions of the action classes.
const std::map<std::string, std::set<std::string>> kManualActionFunctions = {
    {"ge.Sequence", {"create"}},      {"ge.Spawn", {"create"}},        {"ge.CallFunc", {"create"}},
    {"ge.CardinalSplineBy", {"create"}}, {"ge.CatmullRomTo", {"create"}}, {"ge.CatmullRomBy", {"create"}},
    {"ge.ActionCamera", {"reverse"}}, {"ge.OrbitCamera", {"sphericalRadius"}},
    {"ge.BezierBy", {"create"}},      {"ge.BezierTo", {"create"}},
};

// Hand-written functions of the engine-service classes.
const std::map<std::string, std::set<std::string>> kManualServiceFunctions = {
    {"ge.Scheduler", {"scheduleScriptFunc", "unscheduleScriptEntry", "unscheduleAllScriptEntry"}},
    {"ge.EventListenerTouchOneByOne", {"create", "registerScriptHandler", "clone"}},
    {"ge.EventListenerTouchAllAtOnce", {"create", "registerScriptHandler", "clone"}},
    {"ge.EventListenerKeyboard", {"create", "registerScriptHandler", "clone"}},
    {"ge.EventListenerMouse", {"create", "registerScriptHandler", "clone"}},
    {"ge.EventListenerCustom", {"create"}},
    {"ge.EventListenerAcceleration", {"create"}},
    {"ge.UserDefault", {"getInstance"}},
    {"ge.FileUtils", {"getStringFromFile"}},
    {"ge.GLView", {"getAllTouches"}},
    {"ge.Camera", {"unproject"}},
    {"ge.Application", {"isIOS64bit"}},
    {"ge.Console", {"addCommand"}},
    // Textured classes and layers.
    {"ge.Sprite", {"setBlendFunc", "isGrey", "setGrey"}},
    {"ge.LayerColor", {"setBlendFunc"}},
    {"ge.AtlasNode", {"setBlendFunc"}},
    {"ge.Texture2D", {"setTexParameters"}},
    {"ge.TextureCache", {"addImageAsync"}},
    {"ge.LayerMultiplex", {"create"}},
    {"ge.SpriteBatchNode", {"getDescendants", "setBlendFunc"}},
    {"ge.Label", {"createWithTTF"}},
    // Tile maps.
    {"ge.TMXLayer", {"getTileGIDAt", "setTiles"}},
    {"ge.TMXTiledMap", {"getPropertiesForGID"}},
    // Shaders, draw nodes and streaks.
    {"ge.GLProgram",
     {"create", "getProgram", "setUniformLocationF32", "getUniform", "setUniformLocationWithMatrix2fv",
      "setUniformLocationWithMatrix3fv", "setUniformLocationWithMatrix4fv", "setUniformLocationWith2iv",
      "setUniformLocationWith3iv", "setUniformLocationWith4iv", "getVertexAttrib"}},
    {"ge.GLProgramState", {"setVertexAttribPointer"}},
    {"ge.DrawNode",
     {"drawPolygon", "drawSolidPoly", "drawPoly", "drawCardinalSpline", "drawCatmullRom", "drawPoints",
      "setBlendFunc"}},
    {"ge.MotionStreak", {"setBlendFunc"}},
    {"ge.Layer",
     {"registerScriptTouchHandler", "unregisterScriptTouchHandler", "registerScriptKeypadHandler",
      "unregisterScriptKeypadHandler", "registerScriptAccelerateHandler", "unregisterScriptAccelerateHandler",
      "setTouchEnabled", "isTouchEnabled", "setTouchMode", "getTouchMode", "setSwallowsTouches",
      "isSwallowsTouches", "setKeyboardEnabled", "isKeyboardEnabled", "setAccelerometerEnabled",
      "isAccelerometerEnabled", "setAccelerometerInterval"}},
    // Menus: the tap handler and the creation functions taking lists.
    {"ge.MenuItem", {"registerScriptTapHandler", "unregisterScriptTapHandler"}},
    {"ge.Menu", {"create", "alignItemsInColumns", "alignItemsInRows"}},
    {"ge.MenuItemToggle", {"create"}},
    {"ge.MenuItemLabel", {"create"}},
    {"ge.MenuItemFont", {"create"}},
    {"ge.MenuItemSprite", {"create"}},
    {"ge.MenuItemImage", {"create"}},
};

// Short class names that the unit "ge_experimental", registered right after
// the core unit, takes over.
const std::map<std::string, std::string> kShortNamesTakenLater = {
    {"TMXLayer", "geexp.TMXLayer"}, {"TMXTiledMap", "geexp.TMXTiledMap"}};

// The function names a class table holds itself (not tolua++'s events).
std::set<std::string> ownFunctions(lua_State* L, const std::string& luaType) {
    // The walk reads the table's own entries without following its metatable, so functions
    // inherited from a base class don't show up. The type has to be registered already, because
    // lua_next needs a table below the key. The Lua stack is left as it was found.
    std::set<std::string> names;
    luaL_getmetatable(L, luaType.c_str());
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        // The key's type is tested before lua_tostring is called on it: that call turns a number
        // key into a string in place, which would confuse the next lua_next.
        if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)) {
            std::string key = lua_tostring(L, -2);
            // A search from position 0 can match just at the start, so "__index" is left out while
            // a name like "a__b" would stay.
            if (key.rfind("__", 0) != 0 && key[0] != '.') names.insert(key);
        }
        // Takes off the value and leaves the key, from which lua_next finds the following entry.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return names;
}

// Compares what the manifest says was bound with what the Lua state really holds, class by class,
// then checks the totals. The expected set is the manifest's list plus the hand-written names from
// the tables above.
TEST_F(BindingConventions, RegisteredClassesMatchTheDescription) {
    const lua::BindingManifest& manifest = ge_binding_manifest();
    EXPECT_EQ(manifest.module, "ge");
    ASSERT_FALSE(manifest.classes.empty());
    int registeredFunctions = 0;
    for (const lua::BoundClass& c : manifest.classes) {
        SCOPED_TRACE(c.luaType);
        // Drops the three characters of "ge.", so "ge.Node" becomes "Node". This relies on all
        // classes of this manifest having that prefix.
        std::string shortName = c.luaType.substr(3);
        // Reachable as ge.X, and the same table is the registered metatable.
        lua_getglobal(L, "ge");
        lua_getfield(L, -1, shortName.c_str());
        // The stack now holds ge, the class found in it, and the registered metatable on top. The
        // raw comparison is of the upper two, and the three are popped together.
        luaL_getmetatable(L, c.luaType.c_str());
        EXPECT_TRUE(lua_istable(L, -1));
        EXPECT_TRUE(lua_rawequal(L, -1, -2));
        lua_pop(L, 3);

        std::set<std::string> expected(c.functions.begin(), c.functions.end());
        if (c.luaType == "ge.Node") expected.insert(kManualNodeFunctions.begin(), kManualNodeFunctions.end());
        if (auto manual = kManualServiceFunctions.find(c.luaType); manual != kManualServiceFunctions.end()) {
            expected.insert(manual->second.begin(), manual->second.end());
        }
        if (auto manual = kManualActionFunctions.find(c.luaType); manual != kManualActionFunctions.end()) {
            expected.insert(manual->second.begin(), manual->second.end());
        }
        // The sets must be equal, so the check fails both for a listed function that wasn't
        // registered and for a registered one that no list names.
        EXPECT_EQ(ownFunctions(L, c.luaType), expected);
        // The described count is an upper limit, as a class may describe more functions than are
        // bound. Hand-written functions don't enter this sum, which counts the manifest's list
        // alone.
        EXPECT_LE(static_cast<int>(c.functions.size()), c.describedFunctions);
        registeredFunctions += static_cast<int>(c.functions.size());

        EXPECT_STREQ(lua::luaTypeByTypeIdName(c.typeIdName), c.luaType.c_str());
        // A unit registered later at the stack's start takes the short name over.
        auto taken = kShortNamesTakenLater.find(shortName);
        // The two lookups can differ for one class: "TMXLayer" as a short name gives
        // "geexp.TMXLayer", while the type name checked just before still leads to the class in
        // ge.
        EXPECT_STREQ(lua::luaTypeByClassName(shortName),
                     taken != kShortNamesTakenLater.end() ? taken->second.c_str() : c.luaType.c_str());
    }
    EXPECT_LE(static_cast<int>(manifest.classes.size()), manifest.describedClasses);
    EXPECT_LE(registeredFunctions, manifest.describedFunctions);
}

// The other registration units, once the launch has run: each class sits in
// its unit's table under its short name, that table is the registered
// metatable, and the engine type resolves to it.
TEST_F(BindingConventions, EveryUnitRegistersItsClassesIntoItsTable) {
    lua::register_lua_modules(L, nullptr);
    const auto& manifests = all_binding_manifests();
    ASSERT_FALSE(manifests.empty());
    // Compares addresses, so the list has to begin with the very manifest that ge_binding_manifest
    // returns, not with an equal copy.
    EXPECT_EQ(manifests.front(), &ge_binding_manifest());
    for (const lua::BindingManifest* manifest : manifests) {
        for (const lua::BoundClass& c : manifest->classes) {
            SCOPED_TRACE(manifest->module + " " + c.luaType);
            // Units have prefixes of different lengths, so the name is split at its first dot:
            // "geexp.TMXLayer" gives the table "geexp" and the field "TMXLayer".
            size_t dot = c.luaType.find('.');
            ASSERT_NE(dot, std::string::npos);
            lua_getglobal(L, c.luaType.substr(0, dot).c_str());
            // Stops the test here if the unit's table is absent, since indexing a nil global would
            // raise a Lua error outside any protected call.
            ASSERT_TRUE(lua_istable(L, -1));
            lua_getfield(L, -1, c.luaType.substr(dot + 1).c_str());
            luaL_getmetatable(L, c.luaType.c_str());
            EXPECT_TRUE(lua_istable(L, -1));
            EXPECT_TRUE(lua_rawequal(L, -1, -2));
            lua_pop(L, 3);
            EXPECT_STREQ(lua::luaTypeByTypeIdName(c.typeIdName), c.luaType.c_str());
        }
    }
}

// Pins a few well-known classes to exact numbers and names, where the tests above just compare the
// manifest with the Lua state. Changing the described functions of these classes means changing
// the counts here.
TEST_F(BindingConventions, NodeSceneAndRefCarryTheirTablesAndTypeNames) {
    const lua::BindingManifest& manifest = ge_binding_manifest();
    // Gives a pointer into the manifest's own list, or null when the type isn't there. The
    // assertion after the four lookups keeps a null from being dereferenced.
    auto find = [&](const std::string& type) -> const lua::BoundClass* {
        for (const auto& c : manifest.classes) {
            if (c.luaType == type) return &c;
        }
        return nullptr;
    };
    const lua::BoundClass* ref = find("ge.Ref");
    const lua::BoundClass* node = find("ge.Node");
    const lua::BoundClass* scene = find("ge.Scene");
    const lua::BoundClass* component = find("ge.Component");
    ASSERT_TRUE(ref && node && scene && component);
    EXPECT_EQ(ref->describedFunctions, 3);
    EXPECT_EQ(node->describedFunctions, 135);
    EXPECT_EQ(scene->describedFunctions, 5);
    EXPECT_EQ(component->describedFunctions, 9);
    EXPECT_EQ(ref->luaBase, "");
    EXPECT_EQ(node->luaBase, "ge.Ref");
    EXPECT_EQ(scene->luaBase, "ge.Node");
    // These are type names as the Itanium C++ ABI mangles them, with each part preceded by its
    // length: 2 for "ge", 4 for "Node", 5 for "Scene". A compiler with another scheme would give
    // other texts.
    EXPECT_EQ(node->typeIdName, "N2ge4NodeE");
    EXPECT_EQ(scene->typeIdName, "N2ge5SceneE");
    // Inherited through the class chain.
    EXPECT_EQ(eval("type(ge.Scene:create().retain)"), "function");
    EXPECT_EQ(eval("type(ge.Scene:create().addChild)"), "function");
}

// A script and the whole error text it must raise. The comparison is exact, down to trailing
// spaces and line breaks.
struct ErrorCase {
    const char* code;
    const char* error;
};

// A wrong argument count, a wrong kind for a single form, a wrong kind among several forms and a
// bad self have a text of their own. Scripts may match on these, so the wording counts as
// behaviour.
TEST_F(BindingConventions, WrongCountsAndKindsRaiseTheFixedTexts) {
    ok("n = ge.Node:create(); c = ge.Node:create()");
    // The count texts end in a space and line break for methods, but in a line break and space for
    // functions called on the class. removeChild names 1 as the expected count even when given
    // three arguments, though it also takes a bool. A matrix needs a table of exactly 16 numbers:
    // 15 and 17 are refused, and so is a string of 16 characters.
    const ErrorCase cases[] = {
        {"n:retain(1)", "ge.Ref:retain has wrong number of arguments: 1, was expecting 0 \n"},
        {"ge.Node:create(1)", "ge.Node:create has wrong number of arguments: 1, was expecting 0\n "},
        {"ge.Camera:createPerspective(1)",
         "ge.Camera:createPerspective has wrong number of arguments: 1, was expecting 4\n "},
        {"n:setRotation({})",
         "invalid arguments in function 'lua_ge_Node_setRotation': argument 1 is a table;"
         " it takes (number)"},
        {"n:addChild('x')",
         "ge.Node:addChild: argument 1 is a string,"
         " which fits none of its forms (Node) | (Node, int) | (Node, int, int) | (Node, int, string)"},
        {"n:addChild(c, 1, {})",
         "ge.Node:addChild: argument 3 is a table,"
         " which fits none of its forms (Node) | (Node, int) | (Node, int, int) | (Node, int, string)"},
        {"n:setPosition(10)",
         "ge.Node:setPosition: argument 1 is a number,"
         " which fits none of its forms (Vec2) | (number, number)"},
        {"n:removeAllChildren(1)",
         "ge.Node:removeAllChildren: argument 1 is a number,"
         " which fits none of its forms () | (bool)"},
        {"n:setOnEnterCallback()", "ge.Node:setOnEnterCallback has wrong number of arguments: 0, was expecting 1 \n"},
        {"n:removeChild()", "ge.Node:removeChild has wrong number of arguments: 0, was expecting 1 \n"},
        {"n:removeChild(c, true, 1)", "ge.Node:removeChild has wrong number of arguments: 3, was expecting 1 \n"},
        {"n:removeChild(c, {})",
         "invalid arguments in function 'lua_ge_Node_removeChild': argument 2 is a table;"
         " it takes (Node, bool)"},
        {"n:setVisible(1)",
         "invalid arguments in function 'lua_ge_Node_setVisible': argument 1 is a number;"
         " it takes (bool)"},
        {"n:setNodeToParentTransform({1,2,3,4,5,6,7,8,9,10,11,12,13,14,15})",
         "invalid arguments in function 'lua_ge_Node_setNodeToParentTransform': argument 1 is a table;"
         " it takes (Mat4)"},
        {"n:setNodeToParentTransform({1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17})",
         "invalid arguments in function 'lua_ge_Node_setNodeToParentTransform': argument 1 is a table;"
         " it takes (Mat4)"},
        {"n:setNodeToParentTransform('0123456789abcdef')",
         "invalid arguments in function 'lua_ge_Node_setNodeToParentTransform': argument 1 is a string;"
         " it takes (Mat4)"},
        {"n:addChild(ge.Component:create())",
         "ge.Node:addChild: argument 1 is a ge.Component,"
         " which fits none of its forms (Node) | (Node, int) | (Node, int, int) | (Node, int, string)"},
        // Self outside the contract: nil, another class, a foreign userdata, a light userdata.
        {"ge.Node.setRotation(nil, 1)", "invalid 'self' in function 'lua_ge_Node_setRotation'"},
        {"ge.Node.setRotation(ge.Component:create(), 1)", "invalid 'self' in function 'lua_ge_Node_setRotation'"},
        {"ge.Node.getTag(io.stdout)", "invalid 'self' in function 'lua_ge_Node_getTag'"},
        {"ge.Node.getTag({})", "invalid 'self' in function 'lua_ge_Node_getTag'"},
        {"ge.Ref.retain(ge)", "invalid 'self' in function 'lua_ge_Ref_retain'"},
    };
    // The script is added to the failure message because the loop goes on after a mismatch, and
    // the error text alone may not tell which case it was.
    for (const ErrorCase& c : cases) EXPECT_EQ(run(c.code), c.error) << c.code;
    // Failed calls changed nothing.
    EXPECT_EQ(eval("n:getRotation()"), "0");
    // One of the refused calls passed a valid child and a valid number before the bad third
    // argument. A count of 0 shows that nothing is attached until all arguments have been
    // accepted.
    EXPECT_EQ(eval("n:getChildrenCount()"), "0");
}

// Odd but accepted values: the calls must succeed, and the value read back shows how they were
// converted. All cases run on one node in order, so what one sets is still there for the next.
TEST_F(BindingConventions, ArgumentKindsConvertAsTheTableSays) {
    ok("n = ge.Node:create()");
    struct Case {
        const char* code;
        const char* expr;
        const char* expected;
    };
    // Tags drop the fraction (-7.9 gives -7), stop at the limits of a 32-bit int and turn NaN into
    // 0. Narrower fields wrap instead: camera mask 65537 - 65536 = 1 and -1 gives 65535 in 16
    // bits, opacity 300 - 256 = 44 and colour -1 gives 255 in 8 bits. Coordinates that are missing
    // or not numeric become 0, and a name ends at its first zero byte.
    const Case cases[] = {
        {"n:setTag('12')", "n:getTag()", "12"},
        {"n:setTag(-7.9)", "n:getTag()", "-7"},
        {"n:setTag(1e20)", "n:getTag()", "2147483647"},
        {"n:setTag(-1e20)", "n:getTag()", "-2147483648"},
        {"n:setTag(0/0)", "n:getTag()", "0"},
        {"n:setTag(1/0)", "n:getTag()", "2147483647"},
        {"n:setCameraMask(65537)", "n:getCameraMask()", "1"},
        {"n:setCameraMask(-1)", "n:getCameraMask()", "65535"},
        {"n:setOpacity(300)", "n:getOpacity()", "44"},
        {"n:setPosition({x = 5})", "n:getPositionX() .. ',' .. n:getPositionY()", "5,0"},
        {"n:setPosition({x = '3', y = 'z'})", "n:getPositionX() .. ',' .. n:getPositionY()", "3,0"},
        {"n:setPosition(10, 20)", "n:getPositionX() .. ',' .. n:getPositionY()", "10,20"},
        {"n:setName('a')", "n:getName()", "a"},
        {"n:setName(nil)", "'[' .. n:getName() .. ']'", "[]"},
        {"n:setName(12)", "n:getName()", "12"},
        {"n:setName('ab\\0cd')", "n:getName()", "ab"},
        {"n:setVisible(nil)", "n:isVisible()", "false"},
        {"n:setColor({r = 300, g = -1, b = 2.9})", "n:getColor().r .. ',' .. n:getColor().g .. ',' .. n:getColor().b",
         "44,255,2"},
        {"n:setScale(2)", "n:getScaleX() .. ',' .. n:getScaleY()", "2,2"},
        {"n:setScale(2, 3)", "n:getScaleX() .. ',' .. n:getScaleY()", "2,3"},
        {"n:setNodeToParentTransform({1,0,0,0, 0,1,0,0, 0,0,1,0, 7,8,9,1})", "n:getNodeToParentTransform()[13]", "7"},
        {"n:setPosition3D({x = 1, y = 2, z = 3})", "n:getPosition3D().z", "3"},
        {"n:setCameraMask(2)", "n:getCameraMask()", "2"},
    };
    for (const Case& c : cases) {
        ok(c.code);
        EXPECT_EQ(eval(c.expr), c.expected) << c.code;
    }
}

// Several calls share a name and differ in the number or kind of their arguments; the tree they
// leave behind tells which form was run.
TEST_F(BindingConventions, OverloadsAndDefaultsPickTheRightMember) {
    ok(R"(
        p = ge.Node:create()
        a, b, c, d = ge.Node:create(), ge.Node:create(), ge.Node:create(), ge.Node:create()
        p:addChild(a)
        p:addChild(b, 1, 2)
        p:addChild(c, 1, "two")
        p:addChild(nil)  -- nil passes the object check: the one-argument form
        a:addChild(d)
    )");
    // The three are a, b and c. The call with nil adds no child, and d counts for a, not for p.
    EXPECT_EQ(eval("p:getChildrenCount()"), "3");
    // With three arguments the kind of the last one decides: the number 2 was stored as a tag, the
    // string "two" as a name. rawequal also shows that the lookup hands back the same Lua object
    // the script created.
    EXPECT_EQ(eval("rawequal(p:getChildByTag(2), b)"), "true");
    EXPECT_EQ(eval("rawequal(p:getChildByName('two'), c)"), "true");
    ok("p:removeChildByTag(2)");
    EXPECT_EQ(eval("b:getParent()"), "nil");
    ok("p:removeChild(a)");  // cleanup defaults to true
    // Of the three children, b went by its tag and a by reference, which leaves c.
    EXPECT_EQ(eval("p:getChildrenCount()"), "1");
    ok("p:removeAllChildren(true)");
    EXPECT_EQ(eval("#p:getChildren()"), "0");
    // The node-event setters read nothing and clear the callback.
    ok("called = false; p:setOnEnterCallback(function() called = true end)");
    // The callback can't be tested from the script alone, so the native node is fetched and
    // entered by hand. Had the setter kept the Lua function, onEnter would have set called to
    // true.
    auto* p = global<Node>("p");
    ASSERT_NE(p, nullptr);
    p->onEnter();
    // Balances the onEnter above, so the node isn't left in its entered state.
    p->onExit();
    EXPECT_EQ(eval("called"), "false");
}

// Shows what engine values look like in Lua: structs become tables with named fields, matrices
// become lists of 16 numbers, and a null object becomes nil.
TEST_F(BindingConventions, ResultKindsBuildFreshTables) {
    ok("n = ge.Node:create(); n:setPosition(3, 4)");
    // The node has no size, so its box starts at its position and x is the 3 set above.
    EXPECT_EQ(eval("n:getBoundingBox().x"), "3");
    EXPECT_EQ(eval("#n:getNodeToWorldTransform()"), "16");
    EXPECT_EQ(eval("n:getNodeToParentAffineTransform().tx"), "3");
    EXPECT_EQ(eval("n:getContentSize().width"), "0");
    // Two calls give two separate tables, so a script that changes one doesn't alter what another
    // call returned.
    EXPECT_EQ(eval("rawequal(n:getAnchorPoint(), n:getAnchorPoint())"), "false");
    EXPECT_EQ(eval("ge.Scene:create():getScene()"), "nil");
    EXPECT_EQ(eval("ge.Node:create():getScene()"), "nil");
    // A node without children gives an empty table, not nil; indexing nil would raise an error
    // here.
    EXPECT_EQ(eval("ge.Node:create():getChildren()[1]"), "nil");
}

}  // namespace
}  // namespace ge::test
