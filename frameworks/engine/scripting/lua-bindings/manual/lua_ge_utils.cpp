// The module ge.utils: screen captures that end in a Lua function, and the
// search for descendants by name pattern.
#include <memory>
#include <string>
#include <vector>

#include "director/ScreenCapture.h"
#include "scene/Node.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaFunctionRef.h"
#include "scripting/lua-bindings/manual/lua_ge_manual.h"

namespace {

// ge.utils.captureScreen(f [, filename = ""]): captures the screen at the end
// of the next frame drawn into the file (in the writable folder) and calls
// f(succeeded, outputPath) once, on the main thread, once that frame is
// drawn: at once when the name is refused. The function is released after
// that call, or with the capture when the Director ends first.
int tolua_ge_utils_captureScreen(lua_State* L) {
    const char* binding = "tolua_ge_utils_captureScreen";
    const char* name = "ge.utils.captureScreen";
    int argc = lua_gettop(L);
    if (argc < 1 || argc > 2) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d\n ", name, argc, 1);
    }
    tolua_Error err;
    std::string filename;
    bool ok = toluafix_isfunction(L, 1, "LUA_FUNCTION", 0, &err);
    if (argc == 2) ok &= luaval_to_std_string(L, 2, &filename, name);
    if (!ok) return ge::lua::invalidArguments(L, binding);
    auto function = std::make_shared<ge::lua::LuaFunctionRef>(toluafix_ref_function(L, 1, 0));
    ge::utils::captureScreen(
        [function](bool succeeded, const std::string& outputPath) {
            ge::LuaEngine* engine = ge::lua::LuaFunctionRef::installedEngine();
            if (!function->handler() || !engine) return;
            ge::LuaStack* stack = engine->getLuaStack();
            stack->pushBoolean(succeeded);
            stack->pushString(outputPath.c_str(), static_cast<int>(outputPath.size()));
            stack->executeFunctionByHandler(function->handler(), 2);
            function->release();
        },
        filename);
    return 0;
}

// ge.utils.findChildren(node, name) -> an array of the nodes that
// node:enumerateChildren(name, ...) visits, in that order, each typed by its
// own class; an empty array when none matches or the pattern is invalid.
int tolua_ge_utils_findChildren(lua_State* L) {
    const char* binding = "tolua_ge_utils_findChildren";
    const char* name = "ge.utils.findChildren";
    int argc = lua_gettop(L);
    if (argc != 2) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d\n ", name, argc, 2);
    }
    ge::Node* node = nullptr;
    std::string pattern;
    if (!luaval_to_object<ge::Node>(L, 1, "ge.Node", &node, name) || !node ||
        !luaval_to_std_string(L, 2, &pattern, name)) {
        return ge::lua::invalidArguments(L, binding);
    }
    const std::vector<ge::Node*> found = ge::utils::findChildren(*node, pattern);
    lua_createtable(L, static_cast<int>(found.size()), 0);
    int index = 1;
    for (ge::Node* child : found) {
        object_to_luaval(L, "ge.Node", child);
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

}  // namespace

int register_ge_utils_module(lua_State* L) {
    if (!L) return 0;
    lua_getglobal(L, "ge");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    lua_pushstring(L, "utils");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, "utils");
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushstring(L, "captureScreen");
    lua_pushcfunction(L, tolua_ge_utils_captureScreen);
    lua_rawset(L, -3);
    lua_pushstring(L, "findChildren");
    lua_pushcfunction(L, tolua_ge_utils_findChildren);
    lua_rawset(L, -3);
    lua_pop(L, 2);
    return 0;
}
