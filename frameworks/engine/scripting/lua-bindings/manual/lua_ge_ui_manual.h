#pragma once
// The ui module's hand-written functions: the widget listeners that take Lua
// functions, the layout parameter's margin as a table, the image view's grey
// state, the edit box's script handler, and the focus listener's Lua side.
struct lua_State;

// Installs the geui functions over the generated entries of the same names;
// a class that is not registered is skipped. Returns 0.
int register_all_ge_ui_manual(lua_State* L);

// Adds create, registerScriptHandler and clone to "ge.EventListenerFocus"
// when that class is registered.
void register_focus_listener_manual(lua_State* L);
