#pragma once
// The material table of the physics classes: {density, restitution,
// friction}, an absent or non-number field reading as 0.
struct lua_State;

namespace ge {
struct PhysicsMaterial;
struct PhysicsContactData;
}

// False, the material untouched, when the value is not a table.
bool luaval_to_physics_material(lua_State* L, int index, ge::PhysicsMaterial* out, const char* function = "");
// Pushes a new table with the material's three fields.
void physics_material_to_luaval(lua_State* L, const ge::PhysicsMaterial& material);
// Pushes a new table {points, normal, POINT_MAX} for contact data; pushes
// nothing for null (the caller pushes nil).
void physics_contactdata_to_luaval(lua_State* L, const ge::PhysicsContactData* data);
