// Hand-written functions of the textured classes: blend functions, the grey
// sprite, texture parameters, the asynchronous texture load and a batch
// node's descendants.
#include <vector>

#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/AtlasNode.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaBlendFunc.h"
#include "scripting/lua-bindings/manual/LuaTextureHandlers.h"
#include "scripting/lua-bindings/manual/lua_ge_manual.h"

namespace {


using ge::lua::setBlendFunc;

// The blend setters here share one template and differ in the class and the names they pass. The
// template argument and the Lua type name must stand for the same class, since the name is what
// self is checked against before it is used as that C++ type.
int lua_ge_Sprite_setBlendFunc(lua_State* L) {
    return setBlendFunc<ge::Sprite>(L, "ge.Sprite", "lua_ge_Sprite_setBlendFunc", "ge.Sprite:setBlendFunc");
}
int lua_ge_LayerColor_setBlendFunc(lua_State* L) {
    return setBlendFunc<ge::LayerColor>(L, "ge.LayerColor", "lua_ge_LayerColor_setBlendFunc",
                                        "ge.LayerColor:setBlendFunc");
}
int lua_ge_AtlasNode_setBlendFunc(lua_State* L) {
    return setBlendFunc<ge::AtlasNode>(L, "ge.AtlasNode", "lua_ge_AtlasNode_setBlendFunc",
                                       "ge.AtlasNode:setBlendFunc");
}

int lua_ge_SpriteBatchNode_setBlendFunc(lua_State* L) {
    return setBlendFunc<ge::SpriteBatchNode>(L, "ge.SpriteBatchNode", "lua_ge_SpriteBatchNode_setBlendFunc",
                                             "ge.SpriteBatchNode:setBlendFunc");
}

int lua_ge_Sprite_isGrey(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::Sprite>(L, "ge.Sprite", "lua_ge_Sprite_isGrey");
    int argc = lua_gettop(L) - 1;
    // The count leaves out self, so a plain sprite:isGrey() has argc 0 and anything more is
    // refused.
    if (argc != 0) return ge::lua::wrongCount(L, "ge.Sprite:isGrey", argc, 0);
    tolua_pushboolean(L, self->isGrey());
    return 1;
}

int lua_ge_Sprite_setGrey(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::Sprite>(L, "ge.Sprite", "lua_ge_Sprite_setGrey");
    int argc = lua_gettop(L) - 1;
    if (argc != 1) return ge::lua::wrongCount(L, "ge.Sprite:setGrey", argc, 1);
    bool grey = false;
    // The setter is reached only after a successful conversion, so a refused value leaves the
    // sprite's grey state as it was.
    if (!luaval_to_boolean(L, 2, &grey, "ge.Sprite:setGrey")) {
        return ge::lua::invalidArguments(L, "lua_ge_Sprite_setGrey");
    }
    self->setGrey(grey);
    return 0;
}

// texture:setTexParameters(minFilter, magFilter, wrapS, wrapT), GL enums.
int lua_ge_Texture2D_setTexParameters(lua_State* L) {
    const char* name = "ge.Texture2D:setTexParameters";
    auto* self = ge::lua::checkSelf<ge::Texture2D>(L, "ge.Texture2D", "lua_ge_Texture2D_setTexParameters");
    int argc = lua_gettop(L) - 1;
    if (argc != 4) return ge::lua::wrongCount(L, name, argc, 4);
    // Filled in argument order: values[0] comes from stack index 2 and values[3] from index 5, as
    // index 1 is the texture. The same order must match the fields of TexParams below.
    unsigned int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!luaval_to_uint32(L, i + 2, &values[i], name)) {
            return ge::lua::invalidArguments(L, "lua_ge_Texture2D_setTexParameters");
        }
    }
    // Applied in one call once the four values have converted, so an error in the last argument
    // cannot leave the texture with half of the new parameters.
    self->setTexParameters(ge::Texture2D::TexParams{values[0], values[1], values[2], values[3]});
    return 0;
}

// cache:addImageAsync(path, f): as addImage(path, f).
int lua_ge_TextureCache_addImageAsync(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::TextureCache>(L, "ge.TextureCache", "lua_ge_TextureCache_addImageAsync");
    int argc = lua_gettop(L) - 1;
    if (argc != 2) return ge::lua::wrongCount(L, "ge.TextureCache:addImageAsync", argc, 2);
    std::string path;
    tolua_Error err;
    // The function is checked before toluafix_ref_function is called, so a refused call leaves no
    // reference behind. The path is read first, and if that fails the function is not looked at.
    if (!luaval_to_std_string(L, 2, &path, "ge.TextureCache:addImageAsync") ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err)) {
        return ge::lua::invalidArguments(L, "lua_ge_TextureCache_addImageAsync");
    }
    // The new reference is handed over together with the path; nothing in this function releases
    // it.
    ge::lua::addImageWithHandler(self, path, toluafix_ref_function(L, 3, 0));
    return 0;
}

// batch:getDescendants() -> the sprites the batch draws, in atlas order.
int lua_ge_SpriteBatchNode_getDescendants(lua_State* L) {
    auto* self =
        ge::lua::checkSelf<ge::SpriteBatchNode>(L, "ge.SpriteBatchNode", "lua_ge_SpriteBatchNode_getDescendants");
    int argc = lua_gettop(L) - 1;
    if (argc != 0) return ge::lua::wrongCount(L, "ge.SpriteBatchNode:getDescendants", argc, 0);
    const std::vector<ge::Sprite*>& sprites = self->getDescendants();
    // The size only reserves room in the table. Null entries are skipped below, so the finished
    // list can be shorter.
    lua_createtable(L, static_cast<int>(sprites.size()), 0);
    int index = 1;
    for (ge::Sprite* sprite : sprites) {
        // The index moves on only after a push, so a null leaves no hole: sprites {A, null, B}
        // become t[1] = A and t[2] = B. A hole would make the length operator and ipairs
        // unreliable in scripts.
        if (!sprite) continue;
        object_to_luaval(L, "ge.Sprite", sprite);
        // The sprite is on top and the table just below it, hence -2. Storing pops the sprite, so
        // the table is on top again for the next round and for the return.
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

}  // namespace

// Attaches the functions to their classes by Lua type name. Each name has to be the one the
// function itself checks self against, or calls on proper objects would be refused. With a null
// state nothing is registered.
int register_ge_sprites_manual(lua_State* L) {
    if (!L) return 0;
    ge::lua::addClassFunction(L, "ge.Sprite", "setBlendFunc", lua_ge_Sprite_setBlendFunc);
    ge::lua::addClassFunction(L, "ge.Sprite", "isGrey", lua_ge_Sprite_isGrey);
    ge::lua::addClassFunction(L, "ge.Sprite", "setGrey", lua_ge_Sprite_setGrey);
    ge::lua::addClassFunction(L, "ge.LayerColor", "setBlendFunc", lua_ge_LayerColor_setBlendFunc);
    ge::lua::addClassFunction(L, "ge.AtlasNode", "setBlendFunc", lua_ge_AtlasNode_setBlendFunc);
    ge::lua::addClassFunction(L, "ge.Texture2D", "setTexParameters", lua_ge_Texture2D_setTexParameters);
    ge::lua::addClassFunction(L, "ge.TextureCache", "addImageAsync", lua_ge_TextureCache_addImageAsync);
    ge::lua::addClassFunctions(L, "ge.SpriteBatchNode",
                               {{"getDescendants", lua_ge_SpriteBatchNode_getDescendants},
                                {"setBlendFunc", lua_ge_SpriteBatchNode_setBlendFunc}});
    return 0;
}
