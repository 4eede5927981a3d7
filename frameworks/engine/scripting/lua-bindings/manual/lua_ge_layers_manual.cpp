// Hand-written layer functions: the multiplex made from its layers.
#include <vector>

#include "scene/Layer.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/lua_ge_manual.h"

namespace {

// ge.LayerMultiplex:create(layer, ...) or create({layer, ...}): a multiplex
// showing the first layer; with no layers an empty one. Anything that is not
// a live layer raises the "invalid arguments" error.
int lua_ge_LayerMultiplex_create(lua_State* L) {
    const char* binding = "lua_ge_LayerMultiplex_create";
    int argc = lua_gettop(L) - 1;
    std::vector<ge::Layer*> layers;
    int first = 2, last = argc + 1;
    if (argc == 1 && lua_istable(L, 2) && !lua_isuserdata(L, 2)) {
        // The table's elements, moved onto the stack for the same checks.
        int count = static_cast<int>(lua_objlen(L, 2));
        luaL_checkstack(L, count, binding);
        for (int i = 1; i <= count; ++i) lua_rawgeti(L, 2, i);
        first = 3;
        last = 2 + count;
    }
    for (int i = first; i <= last; ++i) {
        ge::Layer* layer = nullptr;
        if (!luaval_to_object(L, i, "ge.Layer", &layer) || !layer) return ge::lua::invalidArguments(L, binding);
        layers.push_back(layer);
    }
    ge::LayerMultiplex* multiplex =
        layers.empty() ? ge::LayerMultiplex::create() : ge::LayerMultiplex::createWithArray(layers);
    object_to_luaval(L, "ge.LayerMultiplex", multiplex);
    return 1;
}

}  // namespace

int register_ge_layers_manual(lua_State* L) {
    if (!L) return 0;
    ge::lua::addClassFunction(L, "ge.LayerMultiplex", "create", lua_ge_LayerMultiplex_create);
    return 0;
}
