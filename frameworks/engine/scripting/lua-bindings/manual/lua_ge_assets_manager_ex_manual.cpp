// Hand-written function of the manifest-based asset manager's classes:
// ge.EventListenerAssetsManagerEx:create(manager, f), a listener that calls f
// with each event of that manager as a ge.EventAssetsManagerEx.
#include "scripting/lua-bindings/manual/lua_ge_extension_manual.h"

#include <memory>

#include "network/AssetsManagerEx.h"
#include "network/EventAssetsManagerEx.h"
#include "network/EventListenerAssetsManagerEx.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaFunctionRef.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

using ge::extension::AssetsManagerEx;
using ge::extension::EventAssetsManagerEx;
using ge::extension::EventListenerAssetsManagerEx;

// The listener's callback owns the function's reference, so it is released
// with the listener. The manager must be a ge.AssetsManagerEx (or nil, which
// makes a listener that never hears anything): another object would give a
// listener waiting for events nobody sends.
int lua_ge_Extension_EventListenerAssetsManagerEx_create(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d \n", "create", argc, 2);
    }
    AssetsManagerEx* manager = nullptr;
    if (!luaval_to_object<AssetsManagerEx>(L, 2, "ge.AssetsManagerEx", &manager)) {
        return ge::lua::invalidArguments(L, "lua_ge_Extension_EventListenerAssetsManagerEx_create");
    }
    // A value that is not a function is kept as reference 0: each event then
    // logs that it references no function.
    auto function = std::make_shared<ge::lua::LuaFunctionRef>(toluafix_ref_function(L, 3, 0));
    auto callback = [function](EventAssetsManagerEx* event) {
        ge::LuaEngine* engine = ge::LuaEngine::getInstance();
        ge::LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
        if (!stack) return;
        lua_State* state = stack->getLuaState();
        if (event) {
            toluafix_push_geobject(state, static_cast<int>(event->_ID), &event->_luaID, event,
                                   "ge.EventAssetsManagerEx");
        } else {
            lua_pushnil(state);
        }
        stack->executeFunctionByHandler(function->handler(), 1);
        stack->clean();
    };
    EventListenerAssetsManagerEx* listener = EventListenerAssetsManagerEx::create(manager, callback);
    if (listener) {
        toluafix_push_geobject(L, static_cast<int>(listener->_ID), &listener->_luaID, listener,
                               "ge.EventListenerAssetsManagerEx");
    } else {
        lua_pushnil(L);
    }
    return 1;
}

}  // namespace

int register_assets_manager_ex_manual(lua_State* L) {
    if (!L) return 0;
    ge::lua::addClassFunctions(L, "ge.EventListenerAssetsManagerEx",
                               {{"create", lua_ge_Extension_EventListenerAssetsManagerEx_create}});
    // The event codes and states by name (ge.EventAssetsManagerEx.EventCode.UPDATE_DONE).
    using ge::lua::named;
    using C = EventAssetsManagerEx::EventCode;
    ge::lua::addClassConstants(
        L, "ge.EventAssetsManagerEx", "EventCode",
        {named("LOCAL_MANIFEST_MISSING", C::LOCAL_MANIFEST_MISSING), named("MANIFEST_DOWNLOAD_FAILED", C::MANIFEST_DOWNLOAD_FAILED),
         named("MANIFEST_PARSE_FAILED", C::MANIFEST_PARSE_FAILED), named("NEW_VERSION_AVAILABLE", C::NEW_VERSION_AVAILABLE),
         named("ALREADY_CURRENT", C::ALREADY_CURRENT), named("PROGRESS", C::PROGRESS), named("ASSET_DONE", C::ASSET_DONE),
         named("ASSET_FAILED", C::ASSET_FAILED), named("UPDATE_DONE", C::UPDATE_DONE),
         named("UPDATE_INCOMPLETE", C::UPDATE_INCOMPLETE), named("DECOMPRESS_FAILED", C::DECOMPRESS_FAILED)});
    using S = AssetsManagerEx::State;
    ge::lua::addClassConstants(
        L, "ge.AssetsManagerEx", "State",
        {named("IDLE", S::IDLE), named("VERSION_PENDING", S::VERSION_PENDING),
         named("VERSION_DOWNLOADING", S::VERSION_DOWNLOADING), named("VERSION_DOWNLOADED", S::VERSION_DOWNLOADED),
         named("MANIFEST_PENDING", S::MANIFEST_PENDING), named("MANIFEST_DOWNLOADING", S::MANIFEST_DOWNLOADING),
         named("MANIFEST_DOWNLOADED", S::MANIFEST_DOWNLOADED), named("UPDATE_AVAILABLE", S::UPDATE_AVAILABLE),
         named("UPDATING", S::UPDATING), named("UP_TO_DATE", S::UP_TO_DATE), named("UPDATE_FAILED", S::UPDATE_FAILED)});
    return 0;
}
