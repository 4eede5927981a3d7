#pragma once
// Hand-written functions added to the classes of unit "ge_experimental".
struct lua_State;

// geexp.TMXLayer:getTileGIDAt; run after register_all_ge_experimental.
int register_all_ge_experimental_manual(lua_State* L);
