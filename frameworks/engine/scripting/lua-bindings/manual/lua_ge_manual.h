#pragma once
// Hand-written functions added to the generated classes of module "ge".
struct lua_State;

int register_all_ge_manual(lua_State* L);
// Sequence/Spawn/CallFunc creators; called by register_all_ge_manual.
int register_ge_actions_manual(lua_State* L);
// Scheduler script timers, Lua listeners, settings, files, view touches,
// camera unprojection; called by register_all_ge_manual.
int register_ge_services_manual(lua_State* L);
// Layer input switches and handlers, LayerMultiplex creator; called by
// register_all_ge_manual.
int register_ge_layers_manual(lua_State* L);
int register_ge_menus_manual(lua_State* L);
// Blend functions, grey sprites, texture parameters, asynchronous texture
// loads and batch descendants; called by register_all_ge_manual.
int register_ge_sprites_manual(lua_State* L);
// Draw-node point arrays, streak blending and shader-program arrays;
// called by register_all_ge_manual.
int register_ge_nodes_manual(lua_State* L);
// The TTF label creator; called by register_all_ge_manual.
int register_ge_text_manual(lua_State* L);
// Tile GIDs with their flags, a layer's GID array and a tile's properties;
// called by register_all_ge_manual.
int register_ge_tilemaps_manual(lua_State* L);
// The module ge.utils ("captureScreen"); registered after
// register_all_ge_manual.
int register_ge_utils_module(lua_State* L);
