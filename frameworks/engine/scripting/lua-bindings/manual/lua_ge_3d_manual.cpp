// The 3D module: the generated classes, the two hand-written functions of
// ge.Sprite3D, and the value classes ge.AABB, ge.OBB and ge.Ray, which Lua
// owns when a script makes them.
//
// Point arrays (AABB:getCorners, AABB:updateMinMax, OBB.new with points) are
// array tables of {x, y, z} tables.
#include <algorithm>
#include <typeinfo>
#include <vector>

#include "3d/OBB.h"
#include "3d/Sprite3D.h"
#include "core/math/AABB.h"
#include "scripting/lua-bindings/generated/lua_ge_3d_auto.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaModules.h"
#include "scripting/lua-bindings/manual/LuaUncountedBoxes.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "tolua++.h"
}

namespace ge::lua {
namespace {

// These names tie a class's registration, its pushes and its type checks together. A box pushed
// under one name is only recognised where the same name is checked.
constexpr const char* kAABB = "ge.AABB";
constexpr const char* kOBB = "ge.OBB";
constexpr const char* kRay = "ge.Ray";

// Index 1 holds the object, or the class for new, and isn't counted. Argument k therefore sits at
// stack index k + 1.
int argCount(lua_State* L) { return lua_gettop(L) - 1; }

// A value of the class at `index` (nil and other values give null).
template <class T>
T* valueAt(lua_State* L, int index, const char* luaType) {
    tolua_Error err;
    // The check has to come before the cast, because tolua_tousertype returns a bare pointer
    // whatever its class. Nil passes the check but then gives a null pointer.
    if (!tolua_isusertype(L, index, luaType, 0, &err)) return nullptr;
    return static_cast<T*>(tolua_tousertype(L, index, nullptr));
}

// Hands a newly allocated value to Lua, whose collector deletes it from then on, so callers must
// not keep or free the pointer. The 1 is the result count, which lets a binding return this call
// directly.
template <class T>
int pushOwned(lua_State* L, T* value, const char* luaType) {
    pushOwnedBox(L, value, luaType);
    return 1;
}

// The collector that registerValueClass installs. T must be the class registered under that Lua
// name, because the box only yields an untyped pointer to delete.
template <class T>
int collect(lua_State* L) {
    delete static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// The points of an array table, or false when the value is not one.
bool pointsAt(lua_State* L, int index, std::vector<Vec3>* out) {
    if (!lua_istable(L, index)) return false;
    const size_t n = lua_objlen(L, index);
    // All points start at zero, so a nil entry in the table leaves (0, 0, 0) in its place and
    // later points keep their positions.
    out->assign(n, Vec3(0, 0, 0));
    for (size_t i = 0; i < n; ++i) {
        // Lua arrays count from 1, so point 0 comes from entry 1.
        lua_rawgeti(L, index, static_cast<int>(i + 1));
        // An absolute index goes on naming the entry even if the converter pushes values of its
        // own, which -1 would not.
        if (!lua_isnil(L, -1)) luaval_to_vec3(L, lua_gettop(L), &(*out)[i]);
        lua_pop(L, 1);
    }
    return true;
}

// Lets the field templates find a class's Lua name from its C++ type. The general form has no
// body, so using it with another class fails at link time until a specialization is added.
template <class T>
const char* luaTypeOf();
template <>
const char* luaTypeOf<AABB>() { return kAABB; }
template <>
const char* luaTypeOf<OBB>() { return kOBB; }
template <>
const char* luaTypeOf<Ray>() { return kRay; }

// A field of {x, y, z}: reading gives a copy, assigning a table writes it.
template <class T, Vec3 T::*Field>
int getField(lua_State* L) {
    T* self = valueAt<T>(L, 1, luaTypeOf<T>());
    // A wrong self gives no result, which a script reads as nil, rather than an error.
    if (!self) return 0;
    // Because the table is a copy, box._min.x = 5 changes only that table; a script has to assign
    // the whole field, as in box._min = {x = 5, y = 0, z = 0}.
    vec3_to_luaval(L, self->*Field);
    return 1;
}

template <class T, Vec3 T::*Field>
int setField(lua_State* L) {
    T* self = valueAt<T>(L, 1, luaTypeOf<T>());
    Vec3 value;
    // tolua++ calls a setter with the object and the new value, so the value is at index 2. It is
    // converted into a local first, and the field is left alone if that fails.
    if (self && lua_istable(L, 2) && luaval_to_vec3(L, 2, &value)) self->*Field = value;
    return 0;
}

// --- ge.Sprite3D ---

int lua_ge_3d_Sprite3D_setBlendFunc(lua_State* L) {
    auto* self = checkSelf<Sprite3D>(L, "ge.Sprite3D", "lua_ge_3d_Sprite3D_setBlendFunc");
    const int argc = argCount(L);
    if (argc != 2) return wrongCount(L, "ge.Sprite3D:setBlendFunc", argc, 2);
    int src = 0, dst = 0;
    // A value that doesn't convert leaves the blend function as it was, with no error raised here.
    if (!luaval_to_int32(L, 2, &src) || !luaval_to_int32(L, 3, &dst)) return 0;
    self->setBlendFunc(BlendFunc{static_cast<GLenum>(src), static_cast<GLenum>(dst)});
    return 0;
}

// A copy of the sprite's box, owned by Lua: a box pointing into the sprite
// would outlive it in a script.
int lua_ge_3d_Sprite3D_getAABB(lua_State* L) {
    auto* self = checkSelf<Sprite3D>(L, "ge.Sprite3D", "lua_ge_3d_Sprite3D_getAABB");
    const int argc = argCount(L);
    if (argc != 0) return wrongCount(L, "ge.Sprite3D:getAABB", argc, 0);
    // The copy is taken at the time of the call, so it doesn't follow later changes of the sprite.
    return pushOwned(L, new AABB(self->getAABB()), kAABB);
}

// --- ge.AABB ---

int aabbNew(lua_State* L) {
    const int argc = argCount(L);
    // No arguments give the default box; two points are taken as its minimum and maximum.
    if (argc == 0) return pushOwned(L, new AABB(), kAABB);
    Vec3 min, max;
    if (argc == 2 && luaval_to_vec3(L, 2, &min) && luaval_to_vec3(L, 3, &max)) {
        return pushOwned(L, new AABB(min, max), kAABB);
    }
    return wrongCount(L, "ge.AABB:AABB", argc, 0);
}

int aabbReset(lua_State* L) {
    auto* self = checkSelf<AABB>(L, kAABB, "lua_ge_3d_AABB_reset");
    const int argc = argCount(L);
    if (argc != 0) return wrongCount(L, "ge.AABB:reset", argc, 0);
    self->reset();
    return 0;
}

int aabbSet(lua_State* L) {
    auto* self = checkSelf<AABB>(L, kAABB, "lua_ge_3d_AABB_set");
    const int argc = argCount(L);
    if (argc != 2) return wrongCount(L, "ge.AABB:set", argc, 2);
    Vec3 min, max;
    // Both points must convert before the box is touched, so a bad second point can't leave it
    // half changed.
    if (luaval_to_vec3(L, 2, &min) && luaval_to_vec3(L, 3, &max)) self->set(min, max);
    return 0;
}

int aabbTransform(lua_State* L) {
    auto* self = checkSelf<AABB>(L, kAABB, "lua_ge_3d_AABB_transform");
    const int argc = argCount(L);
    if (argc != 1) return wrongCount(L, "ge.AABB:transform", argc, 1);
    Mat4 m;
    // Changes the script's box in place and returns nothing; an argument that is not a matrix
    // leaves it unchanged.
    if (luaval_to_mat4(L, 2, &m)) self->transform(m);
    return 0;
}

int aabbGetCenter(lua_State* L) {
    auto* self = checkSelf<AABB>(L, kAABB, "lua_ge_3d_AABB_getCenter");
    const int argc = argCount(L);
    if (argc != 0) return wrongCount(L, "ge.AABB:getCenter", argc, 0);
    vec3_to_luaval(L, self->getCenter());
    return 1;
}

int aabbIsEmpty(lua_State* L) {
    auto* self = checkSelf<AABB>(L, kAABB, "lua_ge_3d_AABB_isEmpty");
    const int argc = argCount(L);
    if (argc != 0) return wrongCount(L, "ge.AABB:isEmpty", argc, 0);
    lua_pushboolean(L, self->isEmpty());
    return 1;
}

// Writes the 8 corners into the table at 1..8; no results.
int aabbGetCorners(lua_State* L) {
    auto* self = checkSelf<AABB>(L, kAABB, "lua_ge_3d_AABB_getCorners");
    const int argc = argCount(L);
    if (argc != 1) return wrongCount(L, "ge.AABB:getCorners", argc, 1);
    // The corners are returned through the caller's table, so without one there is nowhere to put
    // them.
    if (!lua_istable(L, 2)) return 0;
    Vec3 corners[8];
    self->getCorners(corners);
    for (int i = 0; i < 8; ++i) {
        vec3_to_luaval(L, corners[i]);
        // lua_rawseti pops the point it stores, which keeps the stack level through the loop.
        // Entries above 8 in the caller's table are left as they are.
        lua_rawseti(L, 2, i + 1);
    }
    return 0;
}

// Widens the box to hold the first `count` points of the table (at most all of them).
int aabbUpdateMinMax(lua_State* L) {
    auto* self = checkSelf<AABB>(L, kAABB, "lua_ge_3d_AABB_updateMinMax");
    const int argc = argCount(L);
    if (argc != 2) return wrongCount(L, "ge.AABB:updateMinMax", argc, 2);
    std::vector<Vec3> points;
    int count = 0;
    if (!pointsAt(L, 2, &points) || !luaval_to_int32(L, 3, &count)) return 0;
    // The script's count is held to the points that were read: with 3 points, a count of 10
    // becomes 3 and -1 becomes 0.
    count = std::clamp(count, 0, static_cast<int>(points.size()));
    // With no points to add the box stays as it is.
    if (count > 0) self->updateMinMax(points.data(), count);
    return 0;
}

int aabbContainPoint(lua_State* L) {
    auto* self = checkSelf<AABB>(L, kAABB, "lua_ge_3d_AABB_containPoint");
    const int argc = argCount(L);
    if (argc != 1) return wrongCount(L, "ge.AABB:containPoint", argc, 1);
    Vec3 point;
    // A point that doesn't convert gives no result, which a script sees as nil and so as not
    // contained.
    if (!luaval_to_vec3(L, 2, &point)) return 0;
    lua_pushboolean(L, self->containPoint(point));
    return 1;
}

// --- ge.OBB ---

int obbNew(lua_State* L) {
    // Three forms: no arguments for a default box, an AABB to build from, or a table of points
    // with the number of them to use.
    const int argc = argCount(L);
    if (argc == 0) return pushOwned(L, new OBB(), kOBB);
    if (argc == 1) {
        // Anything other than an AABB gives null here and falls through to the error at the end.
        if (AABB* box = valueAt<AABB>(L, 2, kAABB)) return pushOwned(L, new OBB(*box), kOBB);
    } else if (argc == 2) {
        std::vector<Vec3> points;
        int count = 0;
        if (pointsAt(L, 2, &points) && luaval_to_int32(L, 3, &count)) {
            // Clamped as in aabbUpdateMinMax, so the constructor isn't told of more points than
            // the vector holds.
            count = std::clamp(count, 0, static_cast<int>(points.size()));
            // For a count of 0 the constructor receives a null pointer with a zero count.
            return pushOwned(L, new OBB(count > 0 ? points.data() : nullptr, count), kOBB);
        }
    }
    return wrongCount(L, "ge.OBB:OBB", argc, 2);
}

int obbReset(lua_State* L) {
    auto* self = checkSelf<OBB>(L, kOBB, "lua_ge_3d_OBB_reset");
    const int argc = argCount(L);
    if (argc != 0) return wrongCount(L, "ge.OBB:reset", argc, 0);
    self->reset();
    return 0;
}

int obbSet(lua_State* L) {
    auto* self = checkSelf<OBB>(L, kOBB, "lua_ge_3d_OBB_set");
    const int argc = argCount(L);
    if (argc != 5) return wrongCount(L, "ge.OBB:set", argc, 5);
    Vec3 v[5];
    for (int i = 0; i < 5; ++i) {
        // The five vectors are read from stack indices 2 to 6 before set is called, so one bad
        // argument leaves the box unchanged.
        if (!luaval_to_vec3(L, i + 2, &v[i])) return 0;
    }
    self->set(v[0], v[1], v[2], v[3], v[4]);
    return 0;
}

int obbTransform(lua_State* L) {
    auto* self = checkSelf<OBB>(L, kOBB, "lua_ge_3d_OBB_transform");
    const int argc = argCount(L);
    if (argc != 1) return wrongCount(L, "ge.OBB:transform", argc, 1);
    Mat4 m;
    if (luaval_to_mat4(L, 2, &m)) self->transform(m);
    return 0;
}

int obbContainPoint(lua_State* L) {
    auto* self = checkSelf<OBB>(L, kOBB, "lua_ge_3d_OBB_containPoint");
    const int argc = argCount(L);
    if (argc != 1) return wrongCount(L, "ge.OBB:containPoint", argc, 1);
    Vec3 point;
    if (!luaval_to_vec3(L, 2, &point)) return 0;
    lua_pushboolean(L, self->containPoint(point));
    return 1;
}

// Nil (or anything but an OBB) does nothing.
int obbIntersects(lua_State* L) {
    auto* self = checkSelf<OBB>(L, kOBB, "lua_ge_3d_OBB_intersects");
    const int argc = argCount(L);
    if (argc != 1) return wrongCount(L, "ge.OBB:intersects", argc, 1);
    OBB* other = valueAt<OBB>(L, 2, kOBB);
    // No result is given in this case, which a script can tell from a real miss: that returns
    // false, not nil.
    if (!other) return 0;
    lua_pushboolean(L, self->intersects(*other));
    return 1;
}

// The table's n points with the 8 corners over the first 8; a table of fewer
// than 8 entries gives the 8 corners.
int obbGetCorners(lua_State* L) {
    auto* self = checkSelf<OBB>(L, kOBB, "lua_ge_3d_OBB_getCorners");
    const int argc = argCount(L);
    if (argc != 1) return wrongCount(L, "ge.OBB:getCorners", argc, 1);
    std::vector<Vec3> points;
    if (!pointsAt(L, 2, &points)) return 0;
    // An empty table is an error here, while a value that is not a table just gives no result.
    if (points.empty()) return luaL_error(L, "Table's len equal 0");
    // The corners need room for 8 points. A table of 3 grows to 8, all overwritten; one of 12
    // keeps its size, and points 9 to 12 come back as they were read.
    if (points.size() < 8) points.resize(8, Vec3(0, 0, 0));
    self->getCorners(points.data());
    // The result is a new table and the argument is not written to, in contrast to
    // AABB:getCorners, which fills the table it is given.
    lua_createtable(L, static_cast<int>(points.size()), 0);
    for (size_t i = 0; i < points.size(); ++i) {
        vec3_to_luaval(L, points[i]);
        // The new point is on top of the stack, so the result table is at -2.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// --- ge.Ray ---

int rayNew(lua_State* L) {
    const int argc = argCount(L);
    // A ray is made either with its defaults or from an origin and a direction, in that order.
    if (argc == 0) return pushOwned(L, new Ray(), kRay);
    Vec3 origin, direction;
    if (argc == 2 && luaval_to_vec3(L, 2, &origin) && luaval_to_vec3(L, 3, &direction)) {
        return pushOwned(L, new Ray(origin, direction), kRay);
    }
    return wrongCount(L, "ge.Ray:Ray", argc, 0);
}

int raySet(lua_State* L) {
    auto* self = checkSelf<Ray>(L, kRay, "lua_ge_3d_Ray_set");
    const int argc = argCount(L);
    if (argc != 2) return wrongCount(L, "ge.Ray:set", argc, 2);
    Vec3 origin, direction;
    // Origin and direction change together or not at all.
    if (luaval_to_vec3(L, 2, &origin) && luaval_to_vec3(L, 3, &direction)) self->set(origin, direction);
    return 0;
}

int rayTransform(lua_State* L) {
    auto* self = checkSelf<Ray>(L, kRay, "lua_ge_3d_Ray_transform");
    const int argc = argCount(L);
    if (argc != 1) return wrongCount(L, "ge.Ray:transform", argc, 1);
    Mat4 m;
    // Works in place like the transform of the boxes; a failed matrix conversion leaves the ray
    // alone.
    if (luaval_to_mat4(L, 2, &m)) self->transform(m);
    return 0;
}

int rayIntersects(lua_State* L) {
    auto* self = checkSelf<Ray>(L, kRay, "lua_ge_3d_Ray_intersects");
    const int argc = argCount(L);
    if (argc != 1) return wrongCount(L, "ge.Ray:intersects", argc, 1);
    // Only an OBB is accepted. A script with an AABB has to build an OBB from it first with
    // ge.OBB:new(box), or it gets no result.
    OBB* box = valueAt<OBB>(L, 2, kOBB);
    if (!box) return 0;
    lua_pushboolean(L, self->intersects(*box));
    return 1;
}

// Adds one class to the module that is currently open, so it must run between beginmodule and
// endmodule of ge. The empty base name means no parent class, and the collector is what frees
// boxes pushed with pushOwned. The collector, the typeid name and the Lua name must all belong to
// the same C++ class.
void registerValueClass(lua_State* L, const char* name, const char* luaType, const char* engineType,
                        lua_CFunction collector) {
    // The type name is registered first, because tolua_cclass sets up the metatable created under
    // it.
    tolua_usertype(L, luaType);
    tolua_cclass(L, name, luaType, "", collector);
    registerLuaTypeName(engineType, name, luaType);
}

int register_all_ge_3d_manual_class(lua_State* L) {
    tolua_open(L);
    tolua_module(L, "ge", 0);
    // The classes below go into the ge table. Each beginmodule needs its endmodule, or the next
    // class would be registered inside the previous one.
    tolua_beginmodule(L, "ge");

    registerValueClass(L, "AABB", kAABB, typeid(AABB).name(), collect<AABB>);
    tolua_beginmodule(L, "AABB");
    // Registered with a getter and a setter, so box._min reads and writes the C++ member through
    // these functions instead of a value stored in Lua.
    tolua_variable(L, "_min", (getField<AABB, &AABB::_min>), (setField<AABB, &AABB::_min>));
    tolua_variable(L, "_max", (getField<AABB, &AABB::_max>), (setField<AABB, &AABB::_max>));
    // Scripts call this as ge.AABB:new(...), with the class itself at index 1, which is why
    // argCount also suits the constructors.
    tolua_function(L, "new", aabbNew);
    tolua_function(L, "reset", aabbReset);
    tolua_function(L, "set", aabbSet);
    tolua_function(L, "transform", aabbTransform);
    tolua_function(L, "getCenter", aabbGetCenter);
    tolua_function(L, "isEmpty", aabbIsEmpty);
    tolua_function(L, "getCorners", aabbGetCorners);
    tolua_function(L, "updateMinMax", aabbUpdateMinMax);
    tolua_function(L, "containPoint", aabbContainPoint);
    tolua_endmodule(L);

    registerValueClass(L, "OBB", kOBB, typeid(OBB).name(), collect<OBB>);
    tolua_beginmodule(L, "OBB");
    tolua_variable(L, "_center", (getField<OBB, &OBB::_center>), (setField<OBB, &OBB::_center>));
    tolua_variable(L, "_xAxis", (getField<OBB, &OBB::_xAxis>), (setField<OBB, &OBB::_xAxis>));
    tolua_variable(L, "_yAxis", (getField<OBB, &OBB::_yAxis>), (setField<OBB, &OBB::_yAxis>));
    tolua_variable(L, "_zAxis", (getField<OBB, &OBB::_zAxis>), (setField<OBB, &OBB::_zAxis>));
    tolua_variable(L, "_extents", (getField<OBB, &OBB::_extents>), (setField<OBB, &OBB::_extents>));
    tolua_function(L, "new", obbNew);
    tolua_function(L, "reset", obbReset);
    tolua_function(L, "set", obbSet);
    tolua_function(L, "transform", obbTransform);
    tolua_function(L, "containPoint", obbContainPoint);
    tolua_function(L, "intersects", obbIntersects);
    tolua_function(L, "getCorners", obbGetCorners);
    tolua_endmodule(L);

    registerValueClass(L, "Ray", kRay, typeid(Ray).name(), collect<Ray>);
    tolua_beginmodule(L, "Ray");
    tolua_variable(L, "_origin", (getField<Ray, &Ray::_origin>), (setField<Ray, &Ray::_origin>));
    tolua_variable(L, "_direction", (getField<Ray, &Ray::_direction>), (setField<Ray, &Ray::_direction>));
    tolua_function(L, "new", rayNew);
    tolua_function(L, "set", raySet);
    tolua_function(L, "transform", rayTransform);
    tolua_function(L, "intersects", rayIntersects);
    tolua_endmodule(L);

    tolua_endmodule(L);
    return 1;
}

}  // namespace

int register_3d_module(lua_State* L) {
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        // The generated classes come first, because the call after this adds its functions to the
        // ge.Sprite3D class they create.
        register_all_ge_3d(L);
        addClassFunctions(L, "ge.Sprite3D",
                          {{"setBlendFunc", lua_ge_3d_Sprite3D_setBlendFunc}, {"getAABB", lua_ge_3d_Sprite3D_getAABB}});
        // Sprite3D's getAABB pushes a ge.AABB and so depends on this registration, but only when a
        // script calls it, which lets the classes be registered after it.
        register_all_ge_3d_manual_class(L);
    }
    // Removes the _G value, or whatever was found in its place, on both paths.
    lua_pop(L, 1);
    return 1;
}

}  // namespace ge::lua
