#pragma once
// Global functions the engine installs in every Lua state.
struct lua_State;

namespace ge::lua {

// print and release_print write through the engine log.
void registerGlobalFunctions(lua_State* L);
// mat4_getInversed(m), mat4_transformVector(m, v4), mat4_decompose(m),
// vec3_cross(a, b).
void registerGlobalMathFunctions(lua_State* L);

}  // namespace ge::lua
