/*
 * Reads one table or two numbers from Lua into a BlendFunc and passes it to the object's own
 * setter, after checking self and counting the arguments.
 */
#pragma once
// The hand-written blend setters: setBlendFunc(src, dst) or
// setBlendFunc({src = ..., dst = ...}) on any class with setBlendFunc.
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"

namespace ge::lua {

template <class T>
int setBlendFunc(lua_State* L, const char* luaType, const char* binding, const char* name) {
    T* self = checkSelf<T>(L, luaType, binding);
    int argc = lua_gettop(L) - 1;
    BlendFunc blend{};
    if (argc == 1) {
        if (!luaval_to_blendfunc(L, 2, &blend, name)) return invalidArguments(L, binding);
    } else if (argc == 2) {
        if (!luaval_to_uint32(L, 2, &blend.src, name) || !luaval_to_uint32(L, 3, &blend.dst, name)) {
            return invalidArguments(L, binding);
        }
    } else {
        return wrongCount(L, name, argc, 2);
    }
    // Reached only once every value has converted, so a refused call leaves the object's blend
    // unchanged.
    self->setBlendFunc(blend);
    return 0;
}

}  // namespace ge::lua
