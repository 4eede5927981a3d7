#include "scripting/lua-bindings/manual/LuaBindingSupport.h"

namespace ge::lua {

void* checkSelfPointer(lua_State* L, const char* luaType, const char* function) {
    void* p = nullptr;
    int type = lua_type(L, 1);
    if (type == LUA_TUSERDATA || type == LUA_TTABLE) {
        tolua_Error err;
        if (tolua_isusertype(L, 1, luaType, 0, &err)) p = tolua_tousertype(L, 1, nullptr);
    }
    if (!p) luaL_error(L, "invalid 'self' in function '%s'", function);
    return p;
}

int invalidArguments(lua_State* L, const char* function) {
    std::string message = std::string("invalid arguments in function '") + function + "'";
    tolua_error(L, message.c_str(), nullptr);
    return 0;
}

}  // namespace ge::lua
