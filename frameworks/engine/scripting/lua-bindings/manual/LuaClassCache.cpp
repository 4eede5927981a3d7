#include "scripting/lua-bindings/manual/LuaClassCache.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace ge::lua {

detail::ClassIndexView detail::g_classIndex;

namespace {

using detail::ClassRecord;
using detail::ClassSlot;

void addClass(ClassRecord& record, int id) {
    size_t word = static_cast<size_t>(id) >> 6;
    if (word >= record.classes.size()) record.classes.resize(word + 1, 0);
    record.classes[word] |= uint64_t{1} << (id & 63);
}

// The records of one state; owned by a userdata in its registry, freed by
// that userdata's finalizer when the state closes.
struct StateClasses {
    std::vector<std::unique_ptr<ClassRecord>> records;
    int peersRef = LUA_NOREF;  // object -> peer table, weak both ways
};

struct Index {
    std::vector<StateClasses*> states;
    std::vector<ClassSlot> slots;
    size_t mask = 0;
};

// Never destroyed: a state may close during static destruction.
Index& index() {
    static Index* instance = new Index;
    return *instance;
}

void insertSlot(Index& ix, const void* key, const ClassRecord* record) {
    size_t i = detail::hashMetatable(key) & ix.mask;
    while (ix.slots[i].key && ix.slots[i].key != key) i = (i + 1) & ix.mask;
    ix.slots[i] = ClassSlot{key, record};
}

void rebuildIndex() {
    Index& ix = index();
    size_t count = 0;
    for (const StateClasses* state : ix.states) count += 2 * state->records.size();
    size_t capacity = 16;
    while (capacity < 2 * count) capacity *= 2;
    ix.slots.assign(capacity, ClassSlot{});
    ix.mask = capacity - 1;
    for (const StateClasses* state : ix.states) {
        for (const auto& record : state->records) {
            insertSlot(ix, record->plain, record.get());
            insertSlot(ix, record->twin, record.get());
        }
    }
    detail::g_classIndex = detail::ClassIndexView{ix.slots.data(), ix.mask};
}

const ClassRecord* findRecord(const void* metatable) { return detail::findClassRecord(metatable); }

int g_stateKey;

int closeStateClasses(lua_State* L) {
    auto* holder = static_cast<StateClasses**>(lua_touserdata(L, 1));
    if (!holder || !*holder) return 0;
    Index& ix = index();
    for (auto it = ix.states.begin(); it != ix.states.end(); ++it) {
        if (*it == *holder) {
            ix.states.erase(it);
            break;
        }
    }
    delete *holder;
    *holder = nullptr;
    rebuildIndex();
    return 0;
}

// The records of `L`, created with their finalizer on first use.
StateClasses* stateClasses(lua_State* L) {
    lua_pushlightuserdata(L, &g_stateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* holder = static_cast<StateClasses**>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (holder && *holder) return *holder;
    lua_pushlightuserdata(L, &g_stateKey);
    holder = static_cast<StateClasses**>(lua_newuserdata(L, sizeof(StateClasses*)));
    *holder = new StateClasses;
    lua_newtable(L);
    lua_pushcfunction(L, closeStateClasses);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    // The peers of objects on twin metatables, for the twins' __index: weak
    // keys and values, so that an object whose peer refers back to it (a
    // closure over `self`) is still collected with its peer.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "kv");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    (*holder)->peersRef = luaL_ref(L, LUA_REGISTRYINDEX);
    index().states.push_back(*holder);
    return *holder;
}

// The __index of a twin metatable, made per class with (peers, class
// table): the object's peer first (ordinary indexing, so a peer's own
// metatable counts), then the class chain. A Lua function, so that the JIT
// compiles lookups on objects with fields as well.
const char* kTwinIndex = R"(
    local peers, class = ...
    return function(object, key)
        local peer = peers[object]
        if peer ~= nil then
            local value = peer[key]
            if value ~= nil then return value end
        end
        return class[key]
    end
)";

// __newindex of the class metatables: (object, key, value); upvalue 1 is
// tolua++'s event. On a class table the value is stored in that table (unless
// the class has a C++ variable of that name); on a box tolua++ stores it in
// the peer, and the box then moves to the twin metatable.
int classNewindex(lua_State* L) {
    lua_settop(L, 3);
    if (lua_type(L, 1) == LUA_TTABLE) {
        lua_pushstring(L, ".set");
        lua_rawget(L, 1);
        bool variable = false;
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            variable = !lua_isnil(L, -1);
        }
        lua_settop(L, 3);
        if (!variable) {
            lua_rawset(L, 1);
            return 0;
        }
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 0);
    syncBoxMetatable(L, 1);
    return 0;
}

// Calls the original function (upvalue 1) with the arguments, then moves the
// box at `syncArgument` (an argument, or 0 for the first result) to the
// metatable its peer calls for.
int callAndSync(lua_State* L, bool syncResult) {
    int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 1; i <= n; ++i) lua_pushvalue(L, i);
    lua_call(L, n, LUA_MULTRET);
    int results = lua_gettop(L) - n;
    if (syncResult) {
        if (results > 0) syncBoxMetatable(L, n + 1);
    } else if (n > 0) {
        syncBoxMetatable(L, 1);
    }
    return results;
}
int setpeerAndSync(lua_State* L) { return callAndSync(L, false); }

// tolua.cast(object, type). A type without a module prefix ("ScrollView") is
// completed through the class-name map. The object's box is typed by its
// dynamic class, so a cast may only name that class or one of its
// ancestors: any other class's functions would treat the object as what it
// is not. An unknown type, a value that is not an object and a cast the
// object does not allow raise a Lua error; nil and an emptied box give nil.
int castChecked(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING) return raise(L, "tolua.cast: the type must be a string");
    std::string type = lua_tostring(L, 2);
    auto registered = [L](const std::string& name) {
        luaL_getmetatable(L, name.c_str());
        const bool found = lua_istable(L, -1);
        lua_pop(L, 1);
        return found;
    };
    if (!registered(type)) {
        const char* full = type.find('.') == std::string::npos ? luaTypeByClassName(type) : nullptr;
        if (!full || !registered(full)) return raise(L, "tolua.cast: unknown type '%s'", type.c_str());
        type = full;
    }
    if (lua_isnil(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    if (lua_type(L, 1) != LUA_TUSERDATA) {
        return raise(L, "tolua.cast: cannot cast a %s to '%s'", luaL_typename(L, 1), type.c_str());
    }
    void** box = static_cast<void**>(lua_touserdata(L, 1));
    if (!box || !*box) {
        lua_pushnil(L);
        return 1;
    }
    bool known = false;
    cachedUserType(L, 1, classIdOf(type.c_str()), &known);
    if (!known) {
        tolua_Error error;
        if (!tolua_isusertype(L, 1, type.c_str(), 0, &error)) {
            return raise(L, "tolua.cast: a '%s' is not a '%s'", tolua_typename(L, 1), type.c_str());
        }
    }
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushstring(L, type.c_str());
    lua_call(L, 2, 1);
    syncBoxMetatable(L, lua_gettop(L));
    return 1;
}

// tolua.isnull(value): true for nil, a non-userdata and a box the engine has
// emptied.
int isNull(lua_State* L) {
    bool null = true;
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        void** box = static_cast<void**>(lua_touserdata(L, 1));
        null = !box || !*box;
    } else if (lua_type(L, 1) == LUA_TLIGHTUSERDATA) {
        null = lua_touserdata(L, 1) == nullptr;
    }
    lua_pushboolean(L, null);
    return 1;
}

// debug.setmetatable refuses an engine class's metatable (or its twin): the
// bindings take any value that carries one for a box of an engine object.
int setmetatableGuarded(lua_State* L) {
    if (lua_type(L, 2) == LUA_TTABLE && findRecord(lua_topointer(L, 2))) {
        return ge::lua::raise(L, "debug.setmetatable: an engine class's metatable belongs to its objects only");
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

bool startsWith(const char* s, const char* prefix) { return std::string_view(s).rfind(prefix, 0) == 0; }

// Whether the value at `index` is a box tolua++ made for a class (its
// metatable is a registered class: registry[mt] is the class name).
bool isClassBox(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return false;
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool named = lua_type(L, -1) == LUA_TSTRING;
    lua_pop(L, 1);
    return named;
}

// Whether a collector of the Lua side owns the object of the box at `index`
// (tolua++'s registry.tolua_gc[pointer]).
bool ownedByLua(lua_State* L, int index) {
    void* object = *static_cast<void**>(lua_touserdata(L, index));
    if (!object) return false;
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool owned = false;
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_rawget(L, -2);
        owned = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return owned;
}

// Whether the value at `index` is a class table (registered as a class).
bool isClassTable(lua_State* L, int index) {
    if (!lua_istable(L, index)) return false;
    lua_pushvalue(L, index);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool named = lua_type(L, -1) == LUA_TSTRING;
    lua_pop(L, 1);
    return named;
}

// A class's other events (__index, __newindex, __call, __eq, __lt, ...):
// Lua calls them with a box or a class table first, but a script can call
// them as fields of the class table with anything, and tolua++'s read their
// first argument's metatable unchecked.
// Lua passes them as many values as upvalue 2 says (3 for __newindex, 2 for
// __index and the operators, 1 for __call).
int classEventGuarded(lua_State* L) {
    if (!isClassBox(L, 1) && !isClassTable(L, 1)) {
        return raise(L, "class event: takes an engine object or class first, not %s", luaL_typename(L, 1));
    }
    if (lua_gettop(L) < lua_tointeger(L, lua_upvalueindex(2))) return raise(L, "class event: too few arguments");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// A class's __gc, which scripts can reach as a field of the class table:
// tolua++'s reads its argument as a box unchecked. Lua's collector always
// passes one.
int collectGuarded(lua_State* L) {
    if (!isClassBox(L, 1)) return raise(L, "__gc: takes an engine object's box");
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 1, 0);
    return 0;
}

// A class's ".collector" (deletes what a box owns): also reachable from
// scripts, which could delete an object the engine owns or delete one
// twice. Only an object a box owns is deleted, once, and its box reads as
// freed afterwards; for any other box it does nothing.
int collectorGuarded(lua_State* L) {
    if (!isClassBox(L, 1)) return raise(L, ".collector: takes an engine object's box");
    if (!ownedByLua(L, 1)) return 0;  // the engine's object, or one already collected
    lua_settop(L, 1);
    void** box = static_cast<void**>(lua_touserdata(L, 1));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_call(L, 1, 0);
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, *box);
    lua_pushnil(L);
    lua_rawset(L, -3);
    *box = nullptr;
    return 0;
}

// Wraps the C functions of the class metatable at `mt` that scripts can
// call directly: its events and its collector. Once per metatable (the
// state's registry "ge.guardedClasses" lists those done).
void guardClassEvents(lua_State* L, int mt) {
    lua_getfield(L, LUA_REGISTRYINDEX, "ge.guardedClasses");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, "ge.guardedClasses");
    }
    const int done = lua_gettop(L);
    lua_pushvalue(L, mt);
    lua_rawget(L, done);
    const bool guarded = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (!guarded) {
        lua_pushvalue(L, mt);
        lua_pushboolean(L, 1);
        lua_rawset(L, done);
        std::vector<std::string> events;
        lua_pushnil(L);
        while (lua_next(L, mt)) {
            if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1)) {
                const char* key = lua_tostring(L, -2);
                if (startsWith(key, "__") || std::string_view(key) == ".collector") events.emplace_back(key);
            }
            lua_pop(L, 1);
        }
        for (const std::string& event : events) {
            lua_CFunction guard = event == "__gc" ? collectGuarded
                                  : event == ".collector" ? collectorGuarded
                                                          : classEventGuarded;
            lua_pushstring(L, event.c_str());
            lua_pushstring(L, event.c_str());
            lua_rawget(L, mt);
            if (guard == classEventGuarded) {
                lua_pushinteger(L, event == "__newindex" ? 3 : event == "__call" ? 1 : 2);
                lua_pushcclosure(L, guard, 2);
            } else {
                lua_pushcclosure(L, guard, 1);
            }
            lua_rawset(L, mt);
        }
    }
    lua_settop(L, done - 1);
}

// tolua.inherit(table, object): makes a Lua table stand for an engine
// object; tolua++'s writes into its first argument unchecked.
int inheritChecked(lua_State* L) {
    if (lua_gettop(L) != 2 || !lua_istable(L, 1) || !isClassBox(L, 2)) {
        return raise(L, "tolua.inherit: takes a table and an engine object");
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 0);
    return 0;
}

// tolua.takeownership(object) would have Lua's collector free an object the
// engine owns (with free(), for classes without a collector).
int takeownershipRefused(lua_State* L) {
    return raise(L, "tolua.takeownership: engine objects are owned by the engine, not by scripts");
}

void wrapToluaFunction(lua_State* L, int tolua, const char* name, lua_CFunction wrapper) {
    lua_getfield(L, tolua, name);
    if (!lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, tolua, name);
}

void installToluaWrappers(lua_State* L) {
    lua_getglobal(L, "tolua");
    int tolua = lua_gettop(L);
    if (lua_istable(L, tolua)) {
        wrapToluaFunction(L, tolua, "setpeer", setpeerAndSync);
        wrapToluaFunction(L, tolua, "cast", castChecked);
        wrapToluaFunction(L, tolua, "inherit", inheritChecked);
        wrapToluaFunction(L, tolua, "takeownership", takeownershipRefused);
        lua_getfield(L, tolua, "isnull");
        bool missing = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (missing) {
            lua_pushcfunction(L, isNull);
            lua_setfield(L, tolua, "isnull");
        }
    }
    lua_settop(L, tolua - 1);
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) wrapToluaFunction(L, lua_gettop(L), "setmetatable", setmetatableGuarded);
    lua_settop(L, tolua - 1);
}

// Builds the record and the twin of the class metatable at `mt` named `name`.
std::unique_ptr<ClassRecord> installClass(lua_State* L, int mt, const char* name, int twinIndexMaker,
                                          int peersRef) {
    auto record = std::make_unique<ClassRecord>();
    record->peersRef = peersRef;
    addClass(*record, classIdOf(name));

    // The ancestors: keys of registry.tolua_super[mt].
    lua_pushstring(L, "tolua_super");
    lua_rawget(L, LUA_REGISTRYINDEX);
    int super = lua_gettop(L);
    lua_newtable(L);  // the twin's ancestors
    int twinSuper = lua_gettop(L);
    if (lua_istable(L, super)) {
        lua_pushvalue(L, mt);
        lua_rawget(L, super);
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                if (lua_type(L, -2) == LUA_TSTRING && lua_toboolean(L, -1)) {
                    addClass(*record, classIdOf(lua_tostring(L, -2)));
                    lua_pushvalue(L, -2);
                    lua_pushboolean(L, 1);
                    lua_rawset(L, twinSuper);
                }
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    // A box at the twin pushed again as its own class keeps its metatable.
    lua_pushstring(L, name);
    lua_pushboolean(L, 1);
    lua_rawset(L, twinSuper);

    // The twin: tolua++'s entries of the class metatable (events, box cache,
    // collector), the peer-first __index, the shared __newindex.
    lua_newtable(L);
    int twin = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, mt)) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            const char* key = lua_tostring(L, -2);
            if (startsWith(key, "__") || startsWith(key, ".") || startsWith(key, "tolua_")) {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, twin);
                continue;
            }
        }
        lua_pop(L, 1);
    }
    lua_pushstring(L, "__index");
    lua_pushvalue(L, twinIndexMaker);
    lua_rawgeti(L, LUA_REGISTRYINDEX, peersRef);
    lua_pushvalue(L, mt);
    lua_call(L, 2, 1);
    lua_rawset(L, twin);

    lua_pushstring(L, "__newindex");
    lua_pushstring(L, "__newindex");
    lua_rawget(L, mt);
    lua_pushcclosure(L, classNewindex, 1);
    lua_pushstring(L, "__newindex");
    lua_pushvalue(L, -2);
    lua_rawset(L, mt);
    lua_rawset(L, twin);

    lua_pushvalue(L, mt);
    lua_setmetatable(L, twin);

    // Registered like the class: registry[twin] = name, tolua_super[twin].
    lua_pushvalue(L, twin);
    lua_pushstring(L, name);
    lua_rawset(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, super)) {
        lua_pushvalue(L, twin);
        lua_pushvalue(L, twinSuper);
        lua_rawset(L, super);
    }

    // Boxes without a peer find methods through plain table lookups.
    lua_pushstring(L, "__index");
    lua_pushvalue(L, mt);
    lua_rawset(L, mt);

    record->plain = lua_topointer(L, mt);
    record->twin = lua_topointer(L, twin);
    lua_pushvalue(L, mt);
    record->plainRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, twin);
    record->twinRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, super - 1);
    return record;
}

}  // namespace

int classIdOf(const char* luaType) {
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    static auto* ids = new std::unordered_map<std::string, int, Hash, std::equal_to<>>;
    std::string_view name = luaType ? luaType : "";
    if (auto it = ids->find(name); it != ids->end()) return it->second;
    return ids->emplace(std::string(name), static_cast<int>(ids->size())).first->second;
}

void installClassCache(lua_State* L) {
    int top = lua_gettop(L);
    StateClasses* state = stateClasses(L);
    if (state->records.empty()) installToluaWrappers(L);

    // tolua++'s classes: registry[name] = mt with registry[mt] = name.
    std::vector<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            lua_pushvalue(L, -1);
            lua_rawget(L, LUA_REGISTRYINDEX);
            bool isClass = lua_type(L, -1) == LUA_TSTRING && lua_rawequal(L, -1, -3);
            lua_pop(L, 1);
            const char* name = lua_tostring(L, -2);
            if (isClass && !startsWith(name, "const ") && std::string_view(name) != "tolua_commonclass") {
                names.emplace_back(name);
            }
        }
        lua_pop(L, 1);
    }

    if (luaL_loadstring(L, kTwinIndex) != 0) {
        lua_settop(L, top);
        return;
    }
    int twinIndexMaker = lua_gettop(L);
    bool added = false;
    for (const std::string& name : names) {
        luaL_getmetatable(L, name.c_str());
        int mt = lua_gettop(L);
        guardClassEvents(L, mt);
        // Installed already, or not a class tolua++ made (its __index is
        // tolua++'s C event): leave it.
        lua_pushstring(L, "__index");
        lua_rawget(L, mt);
        bool fresh = lua_iscfunction(L, -1) && findRecord(lua_topointer(L, mt)) == nullptr;
        lua_pop(L, 1);
        // A class with fields (tolua_variable: the ".get" table) needs
        // tolua++'s __index, which reads them: leave it too.
        lua_pushstring(L, ".get");
        lua_rawget(L, mt);
        fresh = fresh && lua_isnil(L, -1);
        lua_pop(L, 1);
        if (fresh) {
            state->records.push_back(installClass(L, mt, name.c_str(), twinIndexMaker, state->peersRef));
            added = true;
        }
        lua_settop(L, twinIndexMaker);
    }
    if (added) rebuildIndex();
    lua_settop(L, top);
}

void syncBoxMetatable(lua_State* L, int index) {
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return;
    const void* current = lua_topointer(L, -1);
    lua_pop(L, 1);
    const ClassRecord* record = findRecord(current);
    if (!record) return;
    int top = lua_gettop(L);
    lua_getfenv(L, index);
    bool peer = lua_istable(L, -1) && !lua_rawequal(L, -1, LUA_REGISTRYINDEX);
    // The twins' __index reads the peer from the peers table.
    if (peer || current == record->twin) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, record->peersRef);
        lua_pushvalue(L, index);
        if (peer) {
            lua_pushvalue(L, top + 1);
        } else {
            lua_pushnil(L);
        }
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
    if (current == (peer ? record->twin : record->plain)) return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, peer ? record->twinRef : record->plainRef);
    lua_setmetatable(L, index);
}

}  // namespace ge::lua
