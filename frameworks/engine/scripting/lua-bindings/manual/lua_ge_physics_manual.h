#pragma once
// The physics module's hand-written functions, installed over the generated
// classes right after register_all_ge_physics.
struct lua_State;

int register_all_ge_physics_manual(lua_State* L);
