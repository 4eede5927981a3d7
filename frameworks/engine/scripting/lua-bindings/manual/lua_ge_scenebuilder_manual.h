#pragma once
// The builder's Lua module: the generated ge.SBAnimationManager, ge.SBReader
// and ge.SBProxy, then the hand-written functions (SBProxy's createSBReader,
// readSBFromFile, getNodeTypeName and setCallback; SBReader's load;
// SBAnimationManager's setCallFuncForLuaCallbackNamed).
struct lua_State;

namespace ge::lua {

int register_all_ge_scenebuilder_manual(lua_State* L);
// The module entry: the generated classes, then the hand-written functions.
int register_scenebuilder_module(lua_State* L);

}  // namespace ge::lua
