#pragma once
// The game's Lua module "pmx": the tables pmx.EngineExtra, pmx.cUtils,
// pmx.Socket and pmx.Sdk. Of these only pmx.Sdk has functions so far:
//   pmx.Sdk.init()                 starts the SDKs (once)
//   pmx.Sdk.openLogin()            asks for a login; the result arrives as
//                                  __G__ON_SDK_CALLBACK__('loginDone', 0, json)
//   pmx.Sdk.openCharge(json)       asks to pay for a charge order -> boolean
//   pmx.Sdk.setRoleInfor(json)     reports the role -> boolean
// (PmxSdk.h describes the JSON members.) The functions may be called with a
// dot or a colon.
struct lua_State;

// Registers the module on `L` (the launch calls it after the engine's
// modules). Returns 1.
int register_pmx_module(lua_State* L);
