#pragma once
// A fresh Lua engine per test, installed as the script engine, with helpers
// that run snippets and read results back.
#include <gtest/gtest.h>

#include <string>

#include "EngineReset.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "core/ScriptEngine.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

namespace ge::test {

class LuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogToStdout(false);
        engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        stack = engine->getLuaStack();
        L = stack->getLuaState();
    }

    // The Lua engine goes with the rest of the engine.
    void TearDown() override { resetEngine(); }

    Director* director() { return Director::getInstance(); }

    // Runs `code`; "" on success, else the error value as text.
    std::string run(const std::string& code) {
        int top = lua_gettop(L);
        std::string error;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            const char* text = lua_tostring(L, -1);
            error = text ? text : "(non-string error)";
        }
        lua_settop(L, top);
        return error;
    }

    // Runs `code` and fails the test when it raises.
    void ok(const std::string& code) { EXPECT_EQ(run(code), "") << code; }

    // The value of a Lua expression through tostring().
    std::string eval(const std::string& expr) {
        int top = lua_gettop(L);
        std::string code = "return tostring(" + expr + ")";
        std::string result;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            result = std::string("error: ") + lua_tostring(L, -1);
        } else {
            result = lua_tostring(L, -1);
        }
        lua_settop(L, top);
        return result;
    }

    // The engine object held by a Lua global.
    template <class T>
    T* global(const char* name) {
        lua_getglobal(L, name);
        auto* ref = static_cast<Ref*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        return dynamic_cast<T*>(ref);
    }

    // Entries of a table in the Lua registry (the function references,
    // say); 0 when there is no such table.
    int registryCount(const char* table) {
        lua_getfield(L, LUA_REGISTRYINDEX, table);
        int count = 0;
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                ++count;
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        return count;
    }

    LuaEngine* engine = nullptr;
    LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

}  // namespace ge::test
