// Hand-written layer functions: the layer's input switches and the Lua
// handlers its touches, keys and accelerometer samples go to, and the
// multiplex made from its layers.
#include <vector>

#include "scene/Layer.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/lua_ge_manual.h"

namespace {

using ge::Layer;
using HandlerType = ge::ScriptHandlerMgr::HandlerType;

// --- input switches --------------------------------------------------------------
//
// They work the layer's own listeners (scene/Layer.h): the listeners follow
// the layer in the scene graph and hand their events to the script engine,
// which calls the handlers registered below.

using ge::lua::wrongCount;

template <bool (Layer::*Getter)() const>
int getFlag(lua_State* L, const char* name, const char* binding) {
    Layer* self = ge::lua::checkSelf<Layer>(L, "ge.Layer", binding);
    int argc = lua_gettop(L) - 1;
    if (argc != 0) return wrongCount(L, name, argc, 0);
    tolua_pushboolean(L, (self->*Getter)());
    return 1;
}

template <void (Layer::*Setter)(bool)>
int setFlag(lua_State* L, const char* name, const char* binding) {
    Layer* self = ge::lua::checkSelf<Layer>(L, "ge.Layer", binding);
    int argc = lua_gettop(L) - 1;
    if (argc != 1) return wrongCount(L, name, argc, 1);
    bool value = false;
    if (!luaval_to_boolean(L, 2, &value, name)) return ge::lua::invalidArguments(L, binding);
    (self->*Setter)(value);
    return 0;
}

int lua_ge_Layer_setTouchEnabled(lua_State* L) {
    return setFlag<&Layer::setTouchEnabled>(L, "ge.Layer:setTouchEnabled", "lua_ge_Layer_setTouchEnabled");
}
int lua_ge_Layer_isTouchEnabled(lua_State* L) {
    return getFlag<&Layer::isTouchEnabled>(L, "ge.Layer:isTouchEnabled", "lua_ge_Layer_isTouchEnabled");
}
int lua_ge_Layer_setSwallowsTouches(lua_State* L) {
    return setFlag<&Layer::setSwallowsTouches>(L, "ge.Layer:setSwallowsTouches", "lua_ge_Layer_setSwallowsTouches");
}
int lua_ge_Layer_isSwallowsTouches(lua_State* L) {
    return getFlag<&Layer::isSwallowsTouches>(L, "ge.Layer:isSwallowsTouches", "lua_ge_Layer_isSwallowsTouches");
}
int lua_ge_Layer_setKeyboardEnabled(lua_State* L) {
    return setFlag<&Layer::setKeyboardEnabled>(L, "ge.Layer:setKeyboardEnabled", "lua_ge_Layer_setKeyboardEnabled");
}
int lua_ge_Layer_isKeyboardEnabled(lua_State* L) {
    return getFlag<&Layer::isKeyboardEnabled>(L, "ge.Layer:isKeyboardEnabled", "lua_ge_Layer_isKeyboardEnabled");
}
int lua_ge_Layer_setAccelerometerEnabled(lua_State* L) {
    return setFlag<&Layer::setAccelerometerEnabled>(L, "ge.Layer:setAccelerometerEnabled",
                                                    "lua_ge_Layer_setAccelerometerEnabled");
}
int lua_ge_Layer_isAccelerometerEnabled(lua_State* L) {
    return getFlag<&Layer::isAccelerometerEnabled>(L, "ge.Layer:isAccelerometerEnabled",
                                                   "lua_ge_Layer_isAccelerometerEnabled");
}

// 0 all touches of a batch in one call, 1 one call per touch.
int lua_ge_Layer_setTouchMode(lua_State* L) {
    Layer* self = ge::lua::checkSelf<Layer>(L, "ge.Layer", "lua_ge_Layer_setTouchMode");
    int argc = lua_gettop(L) - 1;
    if (argc != 1) return wrongCount(L, "ge.Layer:setTouchMode", argc, 1);
    int mode = 0;
    if (!luaval_to_int32(L, 2, &mode, "ge.Layer:setTouchMode")) {
        return ge::lua::invalidArguments(L, "lua_ge_Layer_setTouchMode");
    }
    self->setTouchMode(mode);
    return 0;
}

int lua_ge_Layer_getTouchMode(lua_State* L) {
    Layer* self = ge::lua::checkSelf<Layer>(L, "ge.Layer", "lua_ge_Layer_getTouchMode");
    int argc = lua_gettop(L) - 1;
    if (argc != 0) return wrongCount(L, "ge.Layer:getTouchMode", argc, 0);
    tolua_pushnumber(L, self->getTouchMode());
    return 1;
}

// Seconds between samples; applies while the accelerometer is on and the
// layer is running.
int lua_ge_Layer_setAccelerometerInterval(lua_State* L) {
    Layer* self = ge::lua::checkSelf<Layer>(L, "ge.Layer", "lua_ge_Layer_setAccelerometerInterval");
    int argc = lua_gettop(L) - 1;
    if (argc != 1) return wrongCount(L, "ge.Layer:setAccelerometerInterval", argc, 1);
    double seconds = 0.0;
    if (!luaval_to_number(L, 2, &seconds, "ge.Layer:setAccelerometerInterval")) {
        return ge::lua::invalidArguments(L, "lua_ge_Layer_setAccelerometerInterval");
    }
    self->setAccelerometerInterval(seconds);
    return 0;
}

// --- handlers ----------------------------------------------------------------------

// layer:registerScriptTouchHandler(f [, isMultiTouches = false [, priority = 0
// [, swallowsTouches = false]]]). One call per touch, f(phase, x, y) with
// phase "began", "moved", "ended" or "cancelled" and the location in GL
// coordinates, a true answer to "began" claiming the touch; or, for multiple
// touches, one call per batch, f(phase, {x1, y1, id1, x2, y2, id2, ...}).
// The layer's touch mode and swallowing follow the arguments. The layer's
// listener keeps its place in the scene graph: the priority is read and not
// used.
int lua_ge_Layer_registerScriptTouchHandler(lua_State* L) {
    const char* binding = "lua_ge_Layer_registerScriptTouchHandler";
    const char* name = "ge.Layer:registerScriptTouchHandler";
    Layer* self = ge::lua::checkSelf<Layer>(L, "ge.Layer", binding);
    int argc = lua_gettop(L) - 1;
    if (argc < 1 || argc > 4) return wrongCount(L, name, argc, 1);
    tolua_Error err;
    bool multiTouches = false, swallows = false;
    int priority = 0;
    bool ok = toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err);
    if (argc >= 2) ok &= luaval_to_boolean(L, 3, &multiTouches, name);
    if (argc >= 3) ok &= luaval_to_int32(L, 4, &priority, name);
    if (argc >= 4) ok &= luaval_to_boolean(L, 5, &swallows, name);
    if (!ok) return ge::lua::invalidArguments(L, binding);
    int handler = toluafix_ref_function(L, 2, 0);
    ge::ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<ge::Ref*>(self), handler, HandlerType::TOUCHES);
    self->setTouchMode(multiTouches ? Layer::TOUCH_MODE_ALL_AT_ONCE : Layer::TOUCH_MODE_ONE_BY_ONE);
    self->setSwallowsTouches(swallows);
    return 0;
}

// f(): the layer's handler of `kind`.
int registerHandler(lua_State* L, HandlerType kind, const char* name, const char* binding) {
    Layer* self = ge::lua::checkSelf<Layer>(L, "ge.Layer", binding);
    int argc = lua_gettop(L) - 1;
    if (argc != 1) return wrongCount(L, name, argc, 1);
    tolua_Error err;
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err)) return ge::lua::invalidArguments(L, binding);
    int handler = toluafix_ref_function(L, 2, 0);
    ge::ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<ge::Ref*>(self), handler, kind);
    return 0;
}

int unregisterHandler(lua_State* L, HandlerType kind, const char* name, const char* binding) {
    Layer* self = ge::lua::checkSelf<Layer>(L, "ge.Layer", binding);
    int argc = lua_gettop(L) - 1;
    if (argc != 0) return wrongCount(L, name, argc, 0);
    ge::ScriptHandlerMgr::getInstance()->removeObjectHandler(static_cast<ge::Ref*>(self), kind);
    return 0;
}

int lua_ge_Layer_unregisterScriptTouchHandler(lua_State* L) {
    return unregisterHandler(L, HandlerType::TOUCHES, "ge.Layer:unregisterScriptTouchHandler",
                             "lua_ge_Layer_unregisterScriptTouchHandler");
}

// f("backClicked") for key code 7, f("menuClicked") for 18, on release;
// while the keyboard is enabled.
int lua_ge_Layer_registerScriptKeypadHandler(lua_State* L) {
    return registerHandler(L, HandlerType::KEYPAD, "ge.Layer:registerScriptKeypadHandler",
                           "lua_ge_Layer_registerScriptKeypadHandler");
}

int lua_ge_Layer_unregisterScriptKeypadHandler(lua_State* L) {
    return unregisterHandler(L, HandlerType::KEYPAD, "ge.Layer:unregisterScriptKeypadHandler",
                             "lua_ge_Layer_unregisterScriptKeypadHandler");
}

// f(x, y, z, timestamp) for each sample while the accelerometer is enabled.
int lua_ge_Layer_registerScriptAccelerateHandler(lua_State* L) {
    return registerHandler(L, HandlerType::ACCELEROMETER, "ge.Layer:registerScriptAccelerateHandler",
                           "lua_ge_Layer_registerScriptAccelerateHandler");
}

int lua_ge_Layer_unregisterScriptAccelerateHandler(lua_State* L) {
    return unregisterHandler(L, HandlerType::ACCELEROMETER, "ge.Layer:unregisterScriptAccelerateHandler",
                             "lua_ge_Layer_unregisterScriptAccelerateHandler");
}

// --- multiplex ---------------------------------------------------------------------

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
    ge::lua::addClassFunctions(L, "ge.Layer",
                               {{"registerScriptTouchHandler", lua_ge_Layer_registerScriptTouchHandler},
                                {"unregisterScriptTouchHandler", lua_ge_Layer_unregisterScriptTouchHandler},
                                {"registerScriptKeypadHandler", lua_ge_Layer_registerScriptKeypadHandler},
                                {"unregisterScriptKeypadHandler", lua_ge_Layer_unregisterScriptKeypadHandler},
                                {"registerScriptAccelerateHandler", lua_ge_Layer_registerScriptAccelerateHandler},
                                {"unregisterScriptAccelerateHandler", lua_ge_Layer_unregisterScriptAccelerateHandler},
                                {"setTouchEnabled", lua_ge_Layer_setTouchEnabled},
                                {"isTouchEnabled", lua_ge_Layer_isTouchEnabled},
                                {"setTouchMode", lua_ge_Layer_setTouchMode},
                                {"getTouchMode", lua_ge_Layer_getTouchMode},
                                {"setSwallowsTouches", lua_ge_Layer_setSwallowsTouches},
                                {"isSwallowsTouches", lua_ge_Layer_isSwallowsTouches},
                                {"setKeyboardEnabled", lua_ge_Layer_setKeyboardEnabled},
                                {"isKeyboardEnabled", lua_ge_Layer_isKeyboardEnabled},
                                {"setAccelerometerEnabled", lua_ge_Layer_setAccelerometerEnabled},
                                {"isAccelerometerEnabled", lua_ge_Layer_isAccelerometerEnabled},
                                {"setAccelerometerInterval", lua_ge_Layer_setAccelerometerInterval}});
    ge::lua::addClassFunction(L, "ge.LayerMultiplex", "create", lua_ge_LayerMultiplex_create);
    return 0;
}
