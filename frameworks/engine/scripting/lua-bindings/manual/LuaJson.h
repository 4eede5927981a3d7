#pragma once
// The "json" Lua module: json.encode(value) and json.decode(text), and
// json.null, a light userdata that stands for JSON null in both directions.
// Both functions answer nil and an error text instead of raising, so a
// script can test a server's reply without a protected call.
struct lua_State;

namespace ge::lua {

// Tables and arrays nested deeper than this are refused both ways (a table
// that holds itself ends there too).
constexpr int kJsonMaxDepth = 1000;

// The value json.null holds.
void* jsonNull();

// Registers the module: package.loaded["json"] and the global json. Returns 1.
int register_json_module(lua_State* L);

}  // namespace ge::lua
