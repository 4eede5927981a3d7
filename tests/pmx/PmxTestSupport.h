#pragma once
// The platform-sdk fixture with the game's "pmx" and the "json" modules
// registered on its Lua engine.
#include "../platform-sdk/SdkTestSupport.h"
#include "PmxModules.h"
#include "PmxSdk.h"
#include "scripting/lua-bindings/manual/LuaJson.h"

namespace sdktest {

class PmxSdkTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        pmx::resetSdkForTesting();
        L = engine->getLuaStack()->getLuaState();
        register_pmx_module(L);
        ge::lua::register_json_module(L);
        ASSERT_EQ(lua_gettop(L), 0);
    }

    void TearDown() override {
        pmx::resetSdkForTesting();
        SdkTest::TearDown();
    }

    std::string eval(const std::string& expr) {
        lua("result = tostring(" + expr + ")");
        lua_getglobal(L, "result");
        std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }

    lua_State* L = nullptr;
};

}  // namespace sdktest
