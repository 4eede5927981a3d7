// What scripts rely on in the engine's Lua classes, whatever the lookups
// and type checks are made of: tolua's functions, fields on objects, Lua
// subclasses, functions added to or replaced in class tables at run time,
// and the fixed errors for every bad `self` and every wrong argument count.
#include <string>
#include <vector>

#include <algorithm>
#include <cstdio>

#include "LuaTestSupport.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/generated/lua_binding_units.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace ge::test {
namespace {

using ClassBehaviour = LuaTest;

// Every generated class of every unit; the sweeps register the launch
// modules first so that each unit's classes exist in the state.
std::vector<const lua::BoundClass*> allBoundClasses() {
    std::vector<const lua::BoundClass*> classes;
    for (const lua::BindingManifest* manifest : all_binding_manifests()) {
        for (const lua::BoundClass& c : manifest->classes) classes.push_back(&c);
    }
    return classes;
}

// "geui.Button" -> {"geui", "Button"}
std::pair<std::string, std::string> splitLuaType(const std::string& luaType) {
    size_t dot = luaType.find('.');
    return {luaType.substr(0, dot), luaType.substr(dot + 1)};
}

struct Expectation {
    const char* code;      // a chunk that returns one value
    const char* expected;  // tostring of that value
};

// A class helper of the kind games write: the instance is the engine object,
// the Lua class's functions copied onto it (fields, so a peer table).
const char* kClassHelper = R"(
    function class(name, super)
        local cls = {__name = name, super = super}
        cls.__index = cls
        setmetatable(cls, {__index = super})
        function cls.new(...)
            local object = cls.__create(...)
            for k, v in pairs(cls) do
                if k ~= "__index" then object[k] = v end
            end
            if object.ctor then object:ctor(...) end
            return object
        end
        return cls
    end
)";

TEST_F(ClassBehaviour, ToluaFunctionsFieldsSubclassesAndRunTimeFunctions) {
    ok(kClassHelper);
    const Expectation cases[] = {
        // tolua.type, on objects, class tables and anything else.
        {"return tolua.type(ge.Sprite:create())", "ge.Sprite"},
        {"return tolua.type(ge.MoveTo:create(1, {x = 1, y = 1}))", "ge.MoveTo"},
        {"return tolua.type(ge.Node)", "class ge.Node"},
        {"return tolua.type(3)", "number"},
        {"local n = ge.Node:create(); n.f = 1; return tolua.type(n)", "ge.Node"},
        // tolua.cast: to a base keeps the class and the box; a class the
        // object is not is refused (its functions would misread the object).
        {"local s = ge.Sprite:create(); return tolua.type(tolua.cast(s, 'ge.Node'))", "ge.Sprite"},
        {"local s = ge.Sprite:create(); local c = tolua.cast(s, 'ge.Sprite'); return rawequal(c, s) and tolua.type(s)",
         "ge.Sprite"},
        {"local s = ge.Sprite:create(); s.f = 7; tolua.cast(s, 'ge.Node'); return s.f", "7"},
        {"local n = ge.Node:create(); return select(2, pcall(tolua.cast, n, 'ge.Sprite'))",
         "tolua.cast: a 'ge.Node' is not a 'ge.Sprite'"},
        {"return tolua.cast(nil, 'ge.Node')", "nil"},
        // tolua.isnull.
        {"return tolua.isnull(ge.Node:create())", "false"},
        {"return tolua.isnull(nil)", "true"},
        {"local n = ge.Node:create(); n:retain(); n:release(); return tolua.isnull(n)", "false"},
        // Fields on objects: a peer table, ahead of the class's functions.
        {"local n = ge.Node:create(); n.speed = 3; return n.speed", "3"},
        {"local n = ge.Node:create(); return n.speed", "nil"},
        {"local n = ge.Node:create(); n.getTag = function() return 'mine' end; return n:getTag()", "mine"},
        {"local n = ge.Node:create(); n:setTag(4); n.x = 1; return n:getTag()", "4"},
        {"local n = ge.Node:create(); n.x = 1; n.x = nil; return n.x", "nil"},
        // tolua.setpeer / getpeer.
        {"local n = ge.Node:create(); return tolua.getpeer(n)", "nil"},
        {"local n = ge.Node:create(); local p = {a = 1}; tolua.setpeer(n, p); return rawequal(tolua.getpeer(n), p) and n.a",
         "1"},
        {"local n = ge.Node:create(); tolua.setpeer(n, {getTag = function() return 'peer' end}); return n:getTag()",
         "peer"},
        {"local n = ge.Node:create(); n:setTag(2); tolua.setpeer(n, {getTag = 1}); tolua.setpeer(n, nil); return n:getTag()",
         "2"},
        {"local n = ge.Node:create(); local p = setmetatable({}, {__index = {hello = 'meta'}}); tolua.setpeer(n, p); "
         "return n.hello",
         "meta"},
        {"local n = ge.Node:create(); tolua.setpeer(n, {}); n:setTag(9); return n:getTag()", "9"},
        // Fields survive when the object comes back typed by a more derived class.
        {"local p = ge.Node:create(); local s = ge.Sprite:create(); p:addChild(s); local asNode = tolua.cast(s, 'ge.Node'); "
         "asNode.mark = 'm'; return p:getChildren()[1].mark",
         "m"},
        // Lua subclasses of engine classes.
        {"local Ball = class('Ball', ge.Sprite); Ball.__create = function() return ge.Sprite:create() end; "
         "function Ball:ctor() self.hits = 0; self:setTag(11) end; function Ball:hit() self.hits = self.hits + 1; return self end; "
         "local b = Ball.new(); b:hit():hit(); return b.hits + b:getTag()",
         "13"},
        {"local Ball = class('Ball', ge.Sprite); Ball.__create = function() return ge.Sprite:create() end; "
         "function Ball:setTag(t) ge.Node.setTag(self, t * 2) end; local b = Ball.new(); b:setTag(5); return b:getTag()",
         "10"},
        {"local T = setmetatable({}, {__index = ge.Node}); function T.twice(self) return self:getTag() * 2 end; "
         "local n = ge.Node:create(); n:setTag(4); tolua.setpeer(n, setmetatable({}, {__index = T})); return n:twice()",
         "8"},
        // Functions added to class tables at run time, also to a base after its derived classes.
        {"function ge.Sprite.kind() return 'sprite' end; return ge.Sprite:create():kind()", "sprite"},
        {"function ge.Ref.describe(self) return 'ref ' .. tolua.type(self) end; return ge.MoveTo:create(1, {x = 0, y = 0}):describe()",
         "ref ge.MoveTo"},
        {"function ge.Node.extra() return 'x' end; local s = ge.Sprite:create(); s.f = 1; return s:extra()", "x"},
        {"ge.Sprite.only = 1; return ge.Node:create().only", "nil"},
        // A base function replaced at run time is seen through derived classes.
        {"local old = ge.Node.getTag; ge.Node.getTag = function() return 'new' end; local r = ge.Sprite:create():getTag(); "
         "ge.Node.getTag = old; return r",
         "new"},
        {"local old = ge.Ref.retain; ge.Ref.retain = function() return 'r' end; local r = ge.Layer:create():retain(); "
         "ge.Ref.retain = old; return r",
         "r"},
        // Class tables see their bases' functions.
        {"return ge.Sprite.setPosition == ge.Node.setPosition", "true"},
        {"return ge.Sprite.noSuchFunction", "nil"},
        {"return ge.Sprite:create().noSuchFunction", "nil"},
        // One box per object.
        {"local p = ge.Node:create(); local c = ge.Sprite:create(); p:addChild(c); return rawequal(p:getChildren()[1], c)",
         "true"},
    };
    for (const Expectation& c : cases) {
        std::string code = "return tostring((function() " + std::string(c.code) + " end)())";
        int top = lua_gettop(L);
        std::string result;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            result = std::string("error: ") + lua_tostring(L, -1);
        } else {
            result = lua_tostring(L, -1);
        }
        lua_settop(L, top);
        EXPECT_EQ(result, c.expected) << c.code;
    }
}

TEST_F(ClassBehaviour, AStaleObjectWithFieldsRaisesAndKeepsItsFields) {
    ok("stale = ge.Sprite:create(); stale.note = 'kept'; tolua.setpeer(ge.Node:create(), {})");
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(run("stale:getTag()"), "invalid 'self' in function 'lua_ge_Node_getTag'");
    EXPECT_EQ(eval("stale.note"), "kept");
    EXPECT_EQ(eval("tolua.isnull(stale)"), "true");
    EXPECT_EQ(eval("tolua.type(stale)"), "ge.Sprite");
}

TEST_F(ClassBehaviour, AnObjectWhosePeerRefersToItIsCollectedOnceFreed) {
    ok("gone = setmetatable({}, {__mode = 'v'}); kept = ge.Node:create(); kept:retain()\n"
       "do local n = ge.Node:create(); n.again = function() return n end; gone[1] = n end\n"
       "kept.again = function() return kept end");
    PoolManager::getInstance()->getCurrentPool()->clear();  // frees the unretained node
    ok("collectgarbage(); collectgarbage()");
    EXPECT_EQ(eval("gone[1]"), "nil");
    // A live object keeps its peer through collections.
    EXPECT_EQ(eval("rawequal(kept.again(), kept)"), "true");
    ok("kept:release()");
}

TEST_F(ClassBehaviour, AClassMetatableStaysWithTheEngineObjects) {
    // The bindings take a value carrying a class metatable for a box, so no
    // other value may be given one, with or without a peer (the twin).
    lua_pushlightuserdata(L, this);
    lua_setglobal(L, "light");
    ok("plain = getmetatable(ge.Sprite:create()); n = ge.Node:create(); n.f = 1; twin = getmetatable(n)");
    const std::string refused = "debug.setmetatable: an engine class's metatable belongs to its objects only";
    for (const char* code : {"debug.setmetatable(light, plain)", "debug.setmetatable(io.stdout, plain)",
                             "debug.setmetatable(light, twin)", "debug.setmetatable(1, plain)",
                             "debug.setmetatable({}, plain)"}) {
        EXPECT_EQ(run(code), refused) << code;
    }
    EXPECT_EQ(run("ge.Node.getTag(light)"), "invalid 'self' in function 'lua_ge_Node_getTag'");
    // Any other metatable is still set as before.
    EXPECT_EQ(eval("(function() debug.setmetatable(light, {__index = {x = 5}}) return light.x end)()"), "5");
    ok("debug.setmetatable(light, nil)");
}

// Pushes the value a snippet returns; false when it raised.
bool pushValue(lua_State* L, const char* code) {
    if (luaL_loadstring(L, code) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

TEST_F(ClassBehaviour, EveryInstanceFunctionRefusesABadSelf) {
    lua::register_lua_modules(L, nullptr);
    lua_pushlightuserdata(L, this);
    lua_setglobal(L, "light");
    ok("socket = require('socket'); staleNode = ge.Node:create()");
    PoolManager::getInstance()->getCurrentPool()->clear();
    ok("staleSprite = ge.Sprite:create(); staleSprite.f = 1");
    PoolManager::getInstance()->getCurrentPool()->clear();
    const char* selves[] = {
        "return nil",
        "return 1",
        "return 'text'",
        "return {}",
        "return ge.Node",                       // a class table
        "return setmetatable({}, ge.Node)",     // a table posing as a box
        "return io.stdout",                     // another library's userdata
        "return socket.tcp()",                  // LuaSocket's userdata
        "return light",                         // a light userdata
        "return ScriptHandlerMgr:getInstance()", // a box of another tolua class tree
        "return staleNode",                     // freed by the engine
        "return staleSprite",                   // freed, with a peer
    };
    int top = lua_gettop(L);
    for (const char* self : selves) {
        ASSERT_TRUE(pushValue(L, self)) << self;
        int selfIndex = lua_gettop(L);
        for (const lua::BoundClass* c : allBoundClasses()) {
            for (const lua::BoundFunction& f : c->calls) {
                if (f.kind != lua::BoundFunction::Instance) continue;
                lua_pushcfunction(L, f.function);
                lua_pushvalue(L, selfIndex);
                lua_pushnumber(L, 1);
                std::string error = lua_pcall(L, 2, 0, 0) == 0 ? "(no error)" : lua_tostring(L, -1);
                lua_settop(L, selfIndex);
                EXPECT_EQ(error, "invalid 'self' in function '" + f.binding + "'") << self << " " << f.messageName;
            }
        }
        // The hand-written functions of the same classes: their errors vary
        // (static ones take no self), but none may crash (the sanitizer
        // build runs this too) or raise anything but a message.
        for (const lua::BoundClass* boundClass : allBoundClasses()) {
            const lua::BoundClass& c = *boundClass;
            luaL_getmetatable(L, c.luaType.c_str());
            int table = lua_gettop(L);
            std::vector<std::string> handWritten;
            lua_pushnil(L);
            while (lua_next(L, table)) {
                if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1)) {
                    std::string name = lua_tostring(L, -2);
                    bool generated = std::find(c.functions.begin(), c.functions.end(), name) != c.functions.end();
                    if (!generated && name.rfind("__", 0) != 0 && name[0] != '.') handWritten.push_back(name);
                }
                lua_pop(L, 1);
            }
            for (const std::string& name : handWritten) {
                lua_getfield(L, table, name.c_str());
                lua_pushvalue(L, selfIndex);
                if (lua_pcall(L, 1, 0, 0) != 0) {
                    EXPECT_EQ(lua_type(L, -1), LUA_TSTRING) << self << " " << c.luaType << "." << name;
                }
                lua_settop(L, table);
            }
            lua_settop(L, selfIndex);
        }
        lua_settop(L, top);
    }
}

// The Lua expression of one object of every class that has a creator taking
// no arguments (or that the engine offers as a singleton).
const char* kInstances = R"(
    instances = {}
    retained = {}
    local move = ge.MoveBy:create(1, {x = 1, y = 1})
    local texture = ge.Texture2D:new()
    local special = {
        Speed = function() return ge.Speed:create(move, 1) end,
        Repeat = function() return ge.Repeat:create(move, 2) end,
        RepeatForever = function() return ge.RepeatForever:create(move) end,
        EaseElastic = function() return ge.EaseElasticIn:create(move, 0.3) end,
        EaseRateAction = function() return ge.EaseIn:create(move, 2) end,
        ActionEase = function() return ge.EaseIn:create(move, 2) end,
        EaseBezierAction = function() return ge.EaseBezierAction:create(move) end,
        Follow = function() return ge.Follow:create(ge.Node:create()) end,
        TargetedAction = function() return ge.TargetedAction:create(ge.Node:create(), move) end,
        FadeIn = function() return ge.FadeIn:create(1) end,
        FadeOut = function() return ge.FadeOut:create(1) end,
        CallFunc = function() return ge.CallFunc:create(function() end) end,
        CatmullRomTo = function() return ge.CatmullRomTo:create(1, {{x = 0, y = 0}, {x = 1, y = 1}}) end,
        CatmullRomBy = function() return ge.CatmullRomBy:create(1, {{x = 0, y = 0}, {x = 1, y = 1}}) end,
        SpotLight = function()
            return ge.SpotLight:create({x = 0, y = 0, z = 0}, {x = 0, y = 0, z = -1}, {r = 1, g = 1, b = 1}, 1, 0.5, 0.6)
        end,
        DirectionLight = function() return ge.DirectionLight:create({x = 0, y = 0, z = -1}, {r = 1, g = 1, b = 1}) end,
        PointLight = function() return ge.PointLight:create({x = 0, y = 0, z = 0}, {r = 1, g = 1, b = 1}, 10) end,
        EventMouse = function() return ge.EventMouse:new(0) end,
        EventCustom = function() return ge.EventCustom:new('e') end,
        SpriteBatchNode = function() return ge.SpriteBatchNode:createWithTexture(texture) end,
        SpriteFrame = function() return ge.SpriteFrame:createWithTexture(texture, {x = 0, y = 0, width = 1, height = 1}) end,
        LabelAtlas = function() return ge.LabelAtlas:_create() end,
        Console = function() return ge.Director:getInstance():getConsole() end,
    }
    -- One object of the class `name`, or nil: from its creator taking no
    -- arguments, its singleton, or the list above.
    function makeInstance(name)
        local module, short = name:match('^([%w_]+)%.(.+)$')
        local cls = _G[module][short]
        name = short
        local makers = {}
        for _, creator in ipairs({'create', 'new', 'getInstance'}) do
            local f = rawget(cls, creator)
            if f then makers[#makers + 1] = function() return f(cls) end end
        end
        makers[#makers + 1] = special[name]
        for _, make in ipairs(makers) do
            local ok, object = pcall(make)
            if ok and type(object) == 'userdata' then
                instances[#instances + 1] = object
                if object.retain then
                    object:retain()
                    retained[#retained + 1] = object
                end
                return
            end
        end
    end
)";

std::string wrongCountText(const lua::BoundFunction& f, int count) {
    std::string text = f.messageName + " has wrong number of arguments: " + std::to_string(count) +
                       ", was expecting " + std::to_string(f.expect);
    if (f.kind != lua::BoundFunction::Static) return text + " \n";
    return f.overloaded ? text : text + "\n ";
}

// Every generated function's wrong-count text, once, from the manifest. The
// binding tests of each class keep what this cannot see: counts that reach a
// form and fail its conversion, message names other than the Lua name, and
// hand-written functions.
TEST_F(ClassBehaviour, EveryFunctionRaisesTheFixedTextForAWrongArgumentCount) {
    lua::register_lua_modules(L, nullptr);
    ok(kInstances);
    // Objects to call instance functions on: one of the class or of a class
    // derived from it.
    for (const lua::BoundClass* c : allBoundClasses()) ok("makeInstance('" + c->luaType + "')");
    int top = lua_gettop(L);
    std::vector<std::string> uncovered;
    for (const lua::BoundClass* boundClass : allBoundClasses()) {
        const lua::BoundClass& c = *boundClass;
        // An object of the class, else of a derived class.
        bool haveSelf = false;
        lua_getglobal(L, "instances");
        int count = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= count && !haveSelf; ++i) {
            lua_rawgeti(L, top + 1, i);
            haveSelf = luaval_is_usertype(L, -1, c.luaType.c_str(), 0) && !lua_isnil(L, -1);
            if (!haveSelf) lua_pop(L, 1);
        }
        int selfIndex = lua_gettop(L);
        for (const lua::BoundFunction& f : c.calls) {
            bool instance = f.kind == lua::BoundFunction::Instance;
            if (instance && !haveSelf) {
                uncovered.push_back(f.messageName);
                continue;
            }
            // Too many and, where a form takes arguments, too few. The
            // arguments are all false: the count alone must decide.
            for (int count : {f.wrongCount, f.fewCount}) {
                if (count < 0) continue;
                lua_pushcfunction(L, f.function);
                if (instance) {
                    lua_pushvalue(L, selfIndex);
                } else {
                    auto [module, shortName] = splitLuaType(c.luaType);
                    lua_getglobal(L, module.c_str());
                    lua_getfield(L, -1, shortName.c_str());
                    lua_remove(L, -2);
                }
                for (int i = 0; i < count; ++i) lua_pushboolean(L, 0);
                std::string error = lua_pcall(L, count + 1, 0, 0) == 0 ? "(no error)" : lua_tostring(L, -1);
                lua_settop(L, selfIndex);
                EXPECT_EQ(error, wrongCountText(f, count)) << f.messageName;
            }
        }
        lua_settop(L, top);
    }
    ok("for _, object in ipairs(retained) do object:release() end");
    // Classes with no object to call on from here (abstract bases whose
    // derived classes all need arguments to create) keep only their static
    // functions in this sweep.
    for (const std::string& name : uncovered) std::printf("no object for %s\n", name.c_str());
}

}  // namespace
}  // namespace ge::test
