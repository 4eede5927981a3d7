// Hand-written function of the manifest-based asset manager's classes:
// ge.EventListenerAssetsManagerEx:create(manager, f), a listener that calls f
// with each event of that manager as a ge.EventAssetsManagerEx.
#include "scripting/lua-bindings/manual/lua_ge_extension_manual.h"

#include "network/AssetsManagerEx.h"
#include "network/EventAssetsManagerEx.h"
#include "network/EventListenerAssetsManagerEx.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

using ge::extension::AssetsManagerEx;
using ge::extension::EventAssetsManagerEx;
using ge::extension::EventListenerAssetsManagerEx;

// The function's reference is held by the listener's callback alone.
int lua_ge_Extension_EventListenerAssetsManagerEx_create(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d \n", "create", argc, 2);
    }
    auto* manager = static_cast<AssetsManagerEx*>(tolua_tousertype(L, 2, nullptr));
    const int handler = toluafix_ref_function(L, 3, 0);
    auto callback = [handler](EventAssetsManagerEx* event) {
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
        stack->executeFunctionByHandler(handler, 1);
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
    return 0;
}
