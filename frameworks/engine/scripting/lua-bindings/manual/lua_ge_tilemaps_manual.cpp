// Hand-written functions of the tile-map classes: a tile's GID with its flip
// flags on both layer classes, a layer's whole GID array from a table, and
// a tile's properties on the sprite-batch map.
#include <cstdint>
#include <cstdlib>

#include "core/Log.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/lua_ge_experimental_manual.h"
#include "scripting/lua-bindings/manual/lua_ge_manual.h"
#include "tilemaps/FastTMXLayer.h"
#include "tilemaps/TMXLayer.h"
#include "tilemaps/TMXTiledMap.h"

namespace {

// layer:getTileGIDAt(cell [, number]) -> GID, flags (the flags as a signed
// 32-bit number). A coordinate or number that does not convert returns
// nothing.
template <typename Layer>
int getTileGIDAt(lua_State* L, const char* luaType, const char* function, const char* label) {
    auto* self = ge::lua::checkSelf<Layer>(L, luaType, function);
    const int argc = lua_gettop(L) - 1;
    ge::Vec2 cell;
    if (argc == 1) {
        if (!luaval_to_vec2(L, 2, &cell, label)) return 0;
        tolua_pushnumber(L, static_cast<lua_Number>(self->getTileGIDAt(cell)));
        tolua_pushnumber(L, 0);
        return 2;
    }
    if (argc == 2) {
        int given = 0;
        const bool cellOk = luaval_to_vec2(L, 2, &cell, label);
        const bool numberOk = luaval_to_int32(L, 3, &given, label);
        if (!cellOk || !numberOk) return 0;
        uint32_t flags = static_cast<uint32_t>(given);
        const uint32_t gid = self->getTileGIDAt(cell, &flags);
        tolua_pushnumber(L, static_cast<lua_Number>(gid));
        tolua_pushnumber(L, static_cast<lua_Number>(static_cast<int32_t>(flags)));
        return 2;
    }
    return ge::lua::wrongCount(L, label, argc, 1);
}

int lua_ge_TMXLayer_getTileGIDAt(lua_State* L) {
    return getTileGIDAt<ge::TMXLayer>(L, "ge.TMXLayer", "lua_ge_TMXLayer_getTileGIDAt", "ge.TMXLayer:getTileGIDAt");
}

int lua_ge_experimental_TMXLayer_getTileGIDAt(lua_State* L) {
    return getTileGIDAt<ge::experimental::TMXLayer>(L, "geexp.TMXLayer", "lua_ge_experimental_TMXLayer_getTileGIDAt",
                                                    "geexp.TMXLayer:getTileGIDAt");
}

// layer:setTiles(gids): an array of one GID per cell of the layer, row by
// row from the top. A table of another length is refused with a log line:
// the layer reads width x height entries.
int lua_ge_TMXLayer_setTiles(lua_State* L) {
    const char* label = "ge.TMXLayer:setTiles";
    auto* self = ge::lua::checkSelf<ge::TMXLayer>(L, "ge.TMXLayer", "lua_ge_TMXLayer_setTiles");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return ge::lua::wrongCount(L, label, argc, 1);
    if (!lua_istable(L, 2)) return 0;
    const ge::Size& size = self->getLayerSize();
    const double cells = double(size.width) * double(size.height);
    const size_t length = lua_objlen(L, 2);
    if (!(cells >= 1.0) || double(length) != cells) {
        ge::log("ge: %s: %d GIDs for a layer of %g x %g cells", label, static_cast<int>(length),
                double(size.width), double(size.height));
        return 0;
    }
    auto* tiles = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * length));
    if (!tiles) return 0;
    for (size_t i = 0; i < length; ++i) {
        lua_rawgeti(L, 2, static_cast<int>(i + 1));
        unsigned int gid = 0;
        const bool ok = luaval_to_uint32(L, -1, &gid, label);
        lua_pop(L, 1);
        if (!ok) {
            std::free(tiles);
            return 0;
        }
        tiles[i] = gid;
    }
    self->setTiles(tiles);
    return 0;
}

// map:getPropertiesForGID(gid) -> the tile's properties, nil when it has none.
int lua_ge_TMXTiledMap_getPropertiesForGID(lua_State* L) {
    const char* label = "ge.TMXTiledMap:getPropertiesForGID";
    auto* self = ge::lua::checkSelf<ge::TMXTiledMap>(L, "ge.TMXTiledMap", "lua_ge_TMXTiledMap_getPropertiesForGID");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return ge::lua::wrongCount(L, label, argc, 1);
    int gid = 0;
    if (!luaval_to_int32(L, 2, &gid, label)) return 0;
    gevalue_to_luaval(L, self->getPropertiesForGID(gid));
    return 1;
}

}  // namespace

int register_ge_tilemaps_manual(lua_State* L) {
    if (!L) return 0;
    ge::lua::addClassFunctions(L, "ge.TMXLayer",
                               {{"getTileGIDAt", lua_ge_TMXLayer_getTileGIDAt}, {"setTiles", lua_ge_TMXLayer_setTiles}});
    ge::lua::addClassFunction(L, "ge.TMXTiledMap", "getPropertiesForGID", lua_ge_TMXTiledMap_getPropertiesForGID);
    return 0;
}

int register_all_ge_experimental_manual(lua_State* L) {
    if (!L) return 0;
    ge::lua::addClassFunction(L, "geexp.TMXLayer", "getTileGIDAt", lua_ge_experimental_TMXLayer_getTileGIDAt);
    return 0;
}
