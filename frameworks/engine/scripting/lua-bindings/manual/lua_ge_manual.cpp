#include "scripting/lua-bindings/manual/lua_ge_manual.h"

#include "scripting/lua-bindings/manual/LuaBindingSupport.h"

int register_all_ge_manual(lua_State* L) {
    if (!L) return 0;
    return 0;
}
