#pragma once
// Conversions between Lua values and engine values, used by every binding.
// Converters take (L, index, out) and return false when the value is not of
// the kind (out is then left alone); pushers leave exactly one new value.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <type_traits>
#include <vector>

#include "core/FontDefinition.h"
#include "core/Map.h"
#include "core/Ref.h"
#include "core/Value.h"
#include "core/Vector.h"
#include "core/math/AffineTransform.h"
#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
#include "scripting/lua-bindings/manual/LuaClassCache.h"
#include "scripting/lua-bindings/manual/LuaUncountedBoxes.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"
#include "text/FontAtlasCache.h"

// ---- Lua to engine ----

// True for nil, for a value of `type` or a class derived from it (also a
// table holding one under ".c_instance"), and beyond the top when `def`.
bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def);

bool luaval_to_boolean(lua_State* L, int lo, bool* out, const char* funcName = "");
bool luaval_to_number(lua_State* L, int lo, double* out, const char* funcName = "");
// Integers truncate toward zero and saturate at the ends of their range; NaN reads 0.
bool luaval_to_int32(lua_State* L, int lo, int* out, const char* funcName = "");
bool luaval_to_uint32(lua_State* L, int lo, unsigned int* out, const char* funcName = "");
// The low 16 bits of the 32-bit integer (-1 gives 65535).
bool luaval_to_uint16(lua_State* L, int lo, uint16_t* out, const char* funcName = "");
bool luaval_to_ushort(lua_State* L, int lo, unsigned short* out, const char* funcName = "");
bool luaval_to_ssize(lua_State* L, int lo, ssize_t* out, const char* funcName = "");
bool luaval_to_long(lua_State* L, int lo, long* out, const char* funcName = "");
// nil gives "", a number its Lua string form; bytes up to the first zero byte.
bool luaval_to_std_string(lua_State* L, int lo, std::string* out, const char* funcName = "");

bool luaval_to_vec2(lua_State* L, int lo, ge::Vec2* out, const char* funcName = "");
bool luaval_to_vec3(lua_State* L, int lo, ge::Vec3* out, const char* funcName = "");
bool luaval_to_vec4(lua_State* L, int lo, ge::Vec4* out, const char* funcName = "");
bool luaval_to_size(lua_State* L, int lo, ge::Size* out, const char* funcName = "");
// A font definition table ("fontName", "fontSize", "fontAlignmentH",
// "fontAlignmentV", "fontFillColor", "fontDimensions", the shadow and stroke
// fields); absent fields keep their defaults. False when it is no table.
bool luaval_to_fontdefinition(lua_State* L, int lo, ge::FontDefinition* out, const char* funcName = "");
// A TTF configuration table. The custom glyph text stays valid until the
// next conversion: whoever keeps the configuration copies it (labels do).
bool luaval_to_ttfconfig(lua_State* L, int lo, ge::TTFConfig* out, const char* funcName = "");
bool luaval_to_rect(lua_State* L, int lo, ge::Rect* out, const char* funcName = "");
bool luaval_to_color3b(lua_State* L, int lo, ge::Color3B* out, const char* funcName = "");
bool luaval_to_color4b(lua_State* L, int lo, ge::Color4B* out, const char* funcName = "");
bool luaval_to_color4f(lua_State* L, int lo, ge::Color4F* out, const char* funcName = "");
bool luaval_to_blendfunc(lua_State* L, int lo, ge::BlendFunc* out, const char* funcName = "");
// An array table of exactly 16 entries.
bool luaval_to_mat4(lua_State* L, int lo, ge::Mat4* out, const char* funcName = "");
bool luaval_to_affinetransform(lua_State* L, int lo, ge::AffineTransform* out, const char* funcName = "");

bool luaval_to_gevalue(lua_State* L, int lo, ge::Value* out, const char* funcName = "");
bool luaval_to_gevaluemap(lua_State* L, int lo, ge::ValueMap* out, const char* funcName = "");
bool luaval_to_gevaluemapintkey(lua_State* L, int lo, ge::ValueMapIntKey* out, const char* funcName = "");
bool luaval_to_gevaluevector(lua_State* L, int lo, ge::ValueVector* out, const char* funcName = "");

bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* out, const char* funcName = "");
bool luaval_to_std_vector_float(lua_State* L, int lo, std::vector<float>* out, const char* funcName = "");
bool luaval_to_std_vector_int(lua_State* L, int lo, std::vector<int>* out, const char* funcName = "");
// A new[]-allocated array the caller deletes; every element must be a Vec2 table.
bool luaval_to_array_of_vec2(lua_State* L, int lo, ge::Vec2** points, int* numPoints, const char* funcName = "");

namespace ge::lua {
// The live engine object boxed at `lo` (any class derived from ge.Ref), null otherwise.
Ref* toRefObject(lua_State* L, int lo);
}  // namespace ge::lua

// Elements 1..#t that are live engine objects of class T; other elements are skipped.
template <class T>
bool luaval_to_gevector(lua_State* L, int lo, ge::Vector<T*>* out, const char* funcName = "") {
    if (!L || !out || !lua_istable(L, lo)) return false;
    int absIndex = lo > 0 ? lo : lua_gettop(L) + lo + 1;
    size_t len = lua_objlen(L, absIndex);
    for (size_t i = 1; i <= len; ++i) {
        lua_rawgeti(L, absIndex, static_cast<int>(i));
        ge::Ref* ref = ge::lua::toRefObject(L, -1);
        lua_pop(L, 1);
        if (T* object = dynamic_cast<T*>(ref)) out->pushBack(object);
    }
    return true;
}

namespace ge::lua {
// Logs that the box at `lo`, given to `funcName`, holds an object that has
// ended and so reads as nil: a script keeping an object past the frame it
// was made in without retaining it learns why the call did nothing.
void logEndedArgument(lua_State* L, int lo, const char* funcName);
}  // namespace ge::lua

// nil gives null; otherwise a value of `type` or a derived class. A box
// whose object has ended gives null too, with a line naming the cause.
template <class T>
bool luaval_to_object(lua_State* L, int lo, const char* type, T** out, const char* funcName = "") {
    if (!L || !out || lua_gettop(L) < lo) return false;
    if (!luaval_is_usertype(L, lo, type, 0)) return false;
    void* ptr = tolua_tousertype(L, lo, nullptr);
    if (!ptr && !lua_isnil(L, lo)) [[unlikely]] ge::lua::logEndedArgument(L, lo, funcName);
    if constexpr (std::is_base_of_v<ge::Ref, T>) {
        *out = static_cast<T*>(static_cast<ge::Ref*>(ptr));
    } else {
        *out = static_cast<T*>(ptr);
    }
    return true;
}

// The same for a bound class's key: the class cache answers when it can.
template <class T>
bool luaval_to_object(lua_State* L, int lo, const ge::lua::ClassKey& key, T** out, const char* funcName = "") {
    if (lo <= 0) return luaval_to_object<T>(L, lo, key.luaType, out, funcName);
    if (!L || !out || lua_gettop(L) < lo) return false;
    bool known = false;
    void* ptr = ge::lua::cachedUserType(L, lo, key.id, &known);
    if (!known) return luaval_to_object<T>(L, lo, key.luaType, out, funcName);
    if (!ptr) [[unlikely]] ge::lua::logEndedArgument(L, lo, funcName);
    if constexpr (std::is_base_of_v<ge::Ref, T>) {
        *out = static_cast<T*>(static_cast<ge::Ref*>(ptr));
    } else {
        *out = static_cast<T*>(ptr);
    }
    return true;
}

// ---- engine to Lua ----

void vec2_to_luaval(lua_State* L, const ge::Vec2& v);
void vec3_to_luaval(lua_State* L, const ge::Vec3& v);
void vec4_to_luaval(lua_State* L, const ge::Vec4& v);
void size_to_luaval(lua_State* L, const ge::Size& s);
void rect_to_luaval(lua_State* L, const ge::Rect& r);
void color3b_to_luaval(lua_State* L, const ge::Color3B& c);
void color4b_to_luaval(lua_State* L, const ge::Color4B& c);
void ttfconfig_to_luaval(lua_State* L, const ge::TTFConfig& config);
void color4f_to_luaval(lua_State* L, const ge::Color4F& c);
void blendfunc_to_luaval(lua_State* L, const ge::BlendFunc& f);
void mat4_to_luaval(lua_State* L, const ge::Mat4& m);
void affinetransform_to_luaval(lua_State* L, const ge::AffineTransform& t);
void vec2_array_to_luaval(lua_State* L, const ge::Vec2* points, int count);

// A null value gives nil; inside containers null and byte values are left out.
void gevalue_to_luaval(lua_State* L, const ge::Value& value);
void gevaluemap_to_luaval(lua_State* L, const ge::ValueMap& map);
void gevaluemapintkey_to_luaval(lua_State* L, const ge::ValueMapIntKey& map);
void gevaluevector_to_luaval(lua_State* L, const ge::ValueVector& vec);
void std_vector_string_to_luaval(lua_State* L, const std::vector<std::string>& strings);

// nil for null; otherwise the object's one box typed by its dynamic class.
// An object that is not reference counted is recorded for its owner to empty
// its box when it ends (LuaUncountedBoxes.h).
template <class T>
void object_to_luaval(lua_State* L, const char* type, T* object) {
    if (!L) return;
    if (!object) {
        lua_pushnil(L);
        return;
    }
    if constexpr (std::is_base_of_v<ge::Ref, T>) {
        ge::Ref* ref = object;
        toluafix_push_geobject(L, static_cast<int>(ref->_ID), &ref->_luaID, ref, type);
    } else {
        ge::lua::pushUncounted(L, object, getLuaTypeName(object, type));
    }
}

// Elements of a registered dynamic class, numbered from 1 without gaps.
template <class T>
void gevector_to_luaval(lua_State* L, const ge::Vector<T*>& objects) {
    if (!L) return;
    lua_createtable(L, static_cast<int>(objects.size()), 0);
    int index = 1;
    for (T* object : objects) {
        if (!object) continue;
        const char* luaType = ge::lua::luaTypeByTypeIdName(typeid(*object).name());
        if (!luaType) continue;
        ge::Ref* ref = object;
        toluafix_push_geobject(L, static_cast<int>(ref->_ID), &ref->_luaID, ref, luaType);
        lua_rawseti(L, -2, index++);
    }
}

// A table keyed by the map's names holding the objects of a registered
// dynamic class; others are left out.
template <class T>
void gemap_string_key_to_luaval(lua_State* L, const ge::Map<std::string, T*>& objects) {
    if (!L) return;
    lua_createtable(L, 0, static_cast<int>(objects.size()));
    for (const auto& [name, object] : objects) {
        if (!object) continue;
        const char* luaType = ge::lua::luaTypeByTypeIdName(typeid(*object).name());
        if (!luaType) continue;
        ge::Ref* ref = object;
        lua_pushlstring(L, name.data(), name.size());
        toluafix_push_geobject(L, static_cast<int>(ref->_ID), &ref->_luaID, ref, luaType);
        lua_rawset(L, -3);
    }
}
