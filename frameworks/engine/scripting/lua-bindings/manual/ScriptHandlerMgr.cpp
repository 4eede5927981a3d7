/*
 * Keeps a list of handler kind and Lua function id pairs for each engine object, and offers that
 * table to scripts as the class ScriptHandlerMgr. The Lua functions check their arguments, turn a
 * Lua function into an id and pass it to the single manager, which is made on first use. The
 * manager holds the id until the entry is replaced or removed, and then gives it back to the
 * script engine. Objects are keyed by address and are not retained, so handlers must be removed
 * when an object ends, or a later object at the same address would find them.
 */
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"

#include "core/Ref.h"
#include "core/ScriptEngine.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

namespace ge {
namespace {

ScriptHandlerMgr* g_handlerMgr = nullptr;

void releaseHandler(int handler) {
    // 0 is the id for no handler, as in getObjectHandler's result.
    if (handler == 0) return;
    // With no script engine set there is nobody to give the id back to, and the call does nothing.
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
        engine->removeScriptHandler(handler);
    }
}

}  // namespace

ScriptHandlerMgr* ScriptHandlerMgr::getInstance() {
    if (!g_handlerMgr) g_handlerMgr = new ScriptHandlerMgr();
    return g_handlerMgr;
}

ScriptHandlerMgr* ScriptHandlerMgr::existingInstance() { return g_handlerMgr; }

void ScriptHandlerMgr::destroyInstance() {
    // Scripts may still hold the box that getInstance pushed, so the end is announced while the
    // manager exists, and their boxes are emptied before the delete.
    ScriptEngineManager::uncountedObjectEnded(g_handlerMgr);
    delete g_handlerMgr;
    g_handlerMgr = nullptr;
}

void ScriptHandlerMgr::addObjectHandler(void* object, int handler, HandlerType type) {
    if (!object) return;
    // Removing first keeps a single entry of this kind for the object and releases the function it
    // replaces.
    removeObjectHandler(object, type);
    _mapObjectHandlers[object].emplace_back(type, handler);
}

// Releases the first entry of this kind and does nothing when there is none. The object's list
// stays in the map even when its last entry goes.
void ScriptHandlerMgr::removeObjectHandler(void* object, HandlerType type) {
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end()) return;
    VecHandlerPairs& pairs = it->second;
    for (auto p = pairs.begin(); p != pairs.end(); ++p) {
        if (p->first == type) {
            // The id is copied out because erase invalidates p, and the entry is gone from the
            // list before the engine is called.
            int handler = p->second;
            pairs.erase(p);
            releaseHandler(handler);
            return;
        }
    }
}

int ScriptHandlerMgr::getObjectHandler(void* object, HandlerType type) const {
    if (!object) return 0;
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end()) return 0;
    for (const HandlerPair& p : it->second) {
        if (p.first == type) return p.second;
    }
    return 0;
}

void ScriptHandlerMgr::removeObjectAllHandlers(void* object) {
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end()) return;
    // The list is moved out and its map entry erased before anything is released, so a release
    // that reaches back into the manager can't disturb this loop.
    VecHandlerPairs pairs = std::move(it->second);
    _mapObjectHandlers.erase(it);
    for (const HandlerPair& p : pairs) releaseHandler(p.second);
}

ScriptHandlerMgr::HandlerType ScriptHandlerMgr::addCustomHandler(void* object, int handler) {
    VecHandlerPairs& pairs = _mapObjectHandlers[object];
    HandlerType type = HandlerType::EVENT_CUSTOM_BEGAN;
    // The new kind is one above that of the last entry, so the first two handlers on a fresh
    // object get 10000 and 10001.
    if (!pairs.empty()) type = static_cast<HandlerType>(static_cast<int>(pairs.back().first) + 1);
    pairs.emplace_back(type, handler);
    return type;
}

// Lua side: ScriptHandlerMgr:getInstance(), mgr:registerScriptHandler(obj,
// func, kind), mgr:unregisterScriptHandler(obj, kind),
// mgr:removeObjectAllHandlers(obj). Objects are any engine userdata.
namespace {

void* checkEngineObject(lua_State* L, int index, const char* function) {
    tolua_Error err;
    // tolua++ lets nil pass as a user type, and the result is then null, so callers still have to
    // test the pointer.
    if (!tolua_isusertype(L, index, "ge.Ref", 0, &err)) {
        ge::lua::raise(L, "invalid arguments in function '%s'", function);
    }
    return tolua_tousertype(L, index, nullptr);
}

int lua_ScriptHandlerMgr_getInstance(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d\n ",
                          "ScriptHandlerMgr:getInstance", argc, 0);
    }
    ge::lua::pushUncounted(L, ScriptHandlerMgr::getInstance(), "ScriptHandlerMgr");
    return 1;
}

// Stack: 1 is the manager, 2 the object, 3 the function, 4 the kind. The call works on the single
// manager and does not read index 1.
int lua_ScriptHandlerMgr_registerScriptHandler(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    if (argc != 3) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d \n",
                          "ScriptHandlerMgr:registerScriptHandler", argc, 3);
    }
    void* object = checkEngineObject(L, 2, "lua_ScriptHandlerMgr_registerScriptHandler");
    tolua_Error err;
    int kind = 0;
    if (!toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !luaval_to_int32(L, 4, &kind, nullptr) || !object) {
        return ge::lua::raise(L, "invalid arguments in function '%s'", "lua_ScriptHandlerMgr_registerScriptHandler");
    }
    // The reference is taken only after the arguments have passed, since raising an error
    // afterwards would leave a function id that no entry releases.
    int handler = toluafix_ref_function(L, 3, 0);
    ScriptHandlerMgr::getInstance()->addObjectHandler(object, handler,
                                                      static_cast<ScriptHandlerMgr::HandlerType>(kind));
    return 0;
}

int lua_ScriptHandlerMgr_unregisterScriptHandler(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d \n",
                          "ScriptHandlerMgr:unregisterScriptHandler", argc, 2);
    }
    void* object = checkEngineObject(L, 2, "lua_ScriptHandlerMgr_unregisterScriptHandler");
    int kind = 0;
    // Unlike removeObjectAllHandlers, which ignores a nil object, this raises an error for one.
    if (!luaval_to_int32(L, 3, &kind, nullptr) || !object) {
        return ge::lua::raise(L, "invalid arguments in function '%s'", "lua_ScriptHandlerMgr_unregisterScriptHandler");
    }
    ScriptHandlerMgr::getInstance()->removeObjectHandler(object, static_cast<ScriptHandlerMgr::HandlerType>(kind));
    return 0;
}

int lua_ScriptHandlerMgr_removeObjectAllHandlers(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    if (argc != 1) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d \n",
                          "ScriptHandlerMgr:removeObjectAllHandlers", argc, 1);
    }
    void* object = checkEngineObject(L, 2, "lua_ScriptHandlerMgr_removeObjectAllHandlers");
    if (object) ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
    return 0;
}

}  // namespace

int tolua_script_handler_mgr_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "ScriptHandlerMgr");
    // A null name stands for the global table, so scripts reach the class without the ge prefix.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // No base class and no collector: the manager belongs to C++, and Lua must not delete it.
    tolua_cclass(L, "ScriptHandlerMgr", "ScriptHandlerMgr", "", nullptr);
    tolua_beginmodule(L, "ScriptHandlerMgr");
    tolua_function(L, "getInstance", lua_ScriptHandlerMgr_getInstance);
    tolua_function(L, "registerScriptHandler", lua_ScriptHandlerMgr_registerScriptHandler);
    tolua_function(L, "unregisterScriptHandler", lua_ScriptHandlerMgr_unregisterScriptHandler);
    tolua_function(L, "removeObjectAllHandlers", lua_ScriptHandlerMgr_removeObjectAllHandlers);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

}  // namespace ge
