#pragma once
// Hand-written functions of the extension unit: Lua handlers of control
// events, and the script delegates and data source of the scroll and table
// views.
struct lua_State;

// register_all_ge_extension, then register_all_ge_extension_manual, when the
// global "_G" is a table; returns 1.
int register_extension_module(lua_State* L);
int register_all_ge_extension_manual(lua_State* L);
// ge.EventListenerAssetsManagerEx:create (lua_ge_assets_manager_ex_manual.cpp).
int register_assets_manager_ex_manual(lua_State* L);
