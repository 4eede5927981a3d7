/*
 * Builds the Lua table "pmx" and binds the functions of its Sdk table to the pmx requests of
 * PmxSdk. The two functions that take a JSON text share one helper, which checks the argument and
 * gives the request's boolean back to the script.
 */
#include "PmxModules.h"

#include <string>

#include "PmxSdk.h"
#include "core/Log.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

namespace {

// The first argument after the module table a colon call passes.
int firstArgument(lua_State* L) { return lua_istable(L, 1) ? 2 : 1; }

int lua_pmx_Sdk_init(lua_State*) {
    pmx::sdkInit();
    return 0;
}

int lua_pmx_Sdk_openLogin(lua_State*) {
    pmx::openLogin();
    return 0;
}

// One JSON text argument; false without it.
int callWithJson(lua_State* L, bool (*request)(const std::string&), const char* name) {
    // pmx.Sdk.openCharge(json) has the text at index 1; pmx.Sdk:openCharge(json) has the table
    // there and the text at 2.
    int index = firstArgument(L);
    size_t length = 0;
    // The exact type test turns numbers away too, which lua_tolstring alone would convert to text.
    const char* json = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
    if (!json) {
        ge::log("%s expects a JSON text", name);
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushboolean(L, request(std::string(json, length)));
    return 1;
}

int lua_pmx_Sdk_openCharge(lua_State* L) { return callWithJson(L, pmx::openCharge, "pmx.Sdk.openCharge"); }

int lua_pmx_Sdk_setRoleInfor(lua_State* L) { return callWithJson(L, pmx::setRoleInfor, "pmx.Sdk.setRoleInfor"); }

}  // namespace

int register_pmx_module(lua_State* L) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "pmx", 0);
    tolua_beginmodule(L, "pmx");
    // These tables stay empty, but a script that indexes pmx.Socket finds a table and not nil.
    for (const char* name : {"EngineExtra", "cUtils", "Socket"}) {
        tolua_module(L, name, 0);
    }
    tolua_module(L, "Sdk", 0);
    tolua_beginmodule(L, "Sdk");
    tolua_function(L, "init", lua_pmx_Sdk_init);
    tolua_function(L, "openLogin", lua_pmx_Sdk_openLogin);
    tolua_function(L, "openCharge", lua_pmx_Sdk_openCharge);
    tolua_function(L, "setRoleInfor", lua_pmx_Sdk_setRoleInfor);
    // One end for each begin above: Sdk, then pmx, then the global table.
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
