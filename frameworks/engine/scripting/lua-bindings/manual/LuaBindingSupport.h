#pragma once
// Small helpers shared by the generated bindings.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include <utility>
#include <type_traits>

#include "core/Log.h"
#include "core/Ref.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaClassCache.h"

namespace ge::lua {

// A 32-bit mask from a script: an integer from -2^31 to 2^32 - 1, negative
// ones taken as their 32-bit pattern, so -1 and 0xFFFFFFFF both set every
// bit, as C++ callers write them. Anything else is logged ("`function`:
// 2.5 is no 32-bit `what`") and `current` is kept.
uint32_t maskFromScript(double value, uint32_t current, const char* function, const char* what = "mask");
// The light mask of ge.Sprite3D and the physics masks (kept as int by the
// engine: -1 is every bit).
unsigned int lightMaskFromScript(double value, unsigned int current);
int physicsMaskFromScript(double value, int current, const char* function);

// The object boxed at Lua argument 1 when it is a live object of `luaType`
// (or of a class derived from it); otherwise raises
// "invalid 'self' in function '<function>'" (nil, another class, or an
// object the engine has already freed).
void* checkSelfPointer(lua_State* L, const char* luaType, const char* function);
// The same for the bindings' class keys: the class cache answers inline;
// tolua++'s walk and the error are out of line.
void* checkSelfSlow(lua_State* L, const ClassKey& key, const char* function);
inline void* checkSelfPointer(lua_State* L, const ClassKey& key, const char* function) {
    bool known = false;
    void* p = cachedUserType(L, 1, key.id, &known);
    if (known && p) [[likely]] return p;
    return checkSelfSlow(L, key, function);
}

// For generated bindings, which count their arguments first: may leave one
// value above the arguments.
template <class T>
T* checkSelfLeavingMetatable(lua_State* L, const ClassKey& key, const char* function) {
    bool known = false;
    void* p = cachedSelfLeavingMetatable(L, key.id, &known);
    if (!(known && p)) [[unlikely]] p = checkSelfSlow(L, key, function);
    if constexpr (std::is_base_of_v<Ref, T>) {
        return static_cast<T*>(static_cast<Ref*>(p));
    } else {
        return static_cast<T*>(p);
    }
}

template <class T, class Type>
T* checkSelf(lua_State* L, const Type& luaType, const char* function) {
    void* p = checkSelfPointer(L, luaType, function);
    if constexpr (std::is_base_of_v<Ref, T>) {
        return static_cast<T*>(static_cast<Ref*>(p));
    } else {
        return static_cast<T*>(p);
    }
}

template <class T>
lua_Number toLuaNumber(T value) {
    if constexpr (std::is_enum_v<T>) {
        return static_cast<lua_Number>(static_cast<std::underlying_type_t<T>>(value));
    } else {
        return static_cast<lua_Number>(value);
    }
}

inline void pushString(lua_State* L, const std::string& s) { lua_pushstring(L, s.c_str()); }
inline void pushString(lua_State* L, const char* s) { tolua_pushstring(L, s); }

// Raises a Lua error whose value is exactly the formatted text (no position
// prefix); `format` takes lua_pushfstring's directives.
int raise(lua_State* L, const char* format, ...);

// Whether the value at `index` is a table with a non-nil field `name` (read
// without metamethods).
bool tableHasField(lua_State* L, int index, const char* name);

// Raises the "invalid arguments" error of a binding.
int invalidArguments(lua_State* L, const char* function);
// The same, saying which argument (its number from 1, after self) is of the
// wrong kind and what the binding takes: "invalid arguments in function
// '<function>': argument N is a string; it takes (number, number)".
int invalidArguments(lua_State* L, const char* function, int argument, const char* forms);
// An overloaded binding given a count one of its forms takes, but values
// none of them do: "<name>: argument N is a string, which fits none of its
// forms (Vec2) | (number, number)".
int wrongArgument(lua_State* L, const char* name, int argument, const char* forms);
// "nil", "a number", "a ge.Sprite" ...: what a script passed at `index`.
std::string describeValue(lua_State* L, int index);

// Raises the hand-written bindings' usual wrong-count error:
// "<name> has wrong number of arguments: <argc>, was expecting <expected> \n".
int wrongCount(lua_State* L, const char* name, int argc, int expected);

// Sets hand-written functions in the class table registered under
// `luaType`, when that class exists.
void addClassFunctions(lua_State* L, const char* luaType,
                       std::initializer_list<std::pair<const char*, lua_CFunction>> functions);
inline void addClassFunction(lua_State* L, const char* luaType, const char* name, lua_CFunction function) {
    addClassFunctions(L, luaType, {{name, function}});
}

// Named numbers, so that scripts write `geui.Widget.TouchEventType.ENDED`
// and not 2: a table `name` of them in the class table registered under
// `luaType` (when that class exists), or in the global module table
// `module` ("ge").
using NamedNumbers = std::vector<std::pair<const char*, int>>;
void addClassConstants(lua_State* L, const char* luaType, const char* name, const NamedNumbers& values);
// One entry of such a table from an engine enumerator.
template <class E>
std::pair<const char*, int> named(const char* name, E value) {
    return {name, static_cast<int>(value)};
}
void addModuleConstants(lua_State* L, const char* module, const char* name, const NamedNumbers& values);

}  // namespace ge::lua
