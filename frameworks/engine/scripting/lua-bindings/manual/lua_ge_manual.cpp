/*
 * Adds hand-written Lua methods to ge.Node, then runs the other hand-written registration groups.
 * The bindings check self, count and convert the arguments, and only then act on the node. A Lua
 * function is carried as an integer id from toluafix_ref_function: event handlers are stored in
 * ScriptHandlerMgr, update handlers go to the node, and the one for enumerateChildren is dropped
 * when the walk ends. Node events run from the node's four callbacks through sendNodeEvent, which
 * looks the id up and calls it on the engine's Lua stack, so the callbacks and the stored id are
 * set and cleared together.
 */
#include "scripting/lua-bindings/manual/lua_ge_manual.h"

#include "scene/Node.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"

namespace {

using ge::Node;
using HandlerType = ge::ScriptHandlerMgr::HandlerType;

using ge::lua::wrongCount;

// Calls the node's kind-0 handler with the event name.
void sendNodeEvent(Node* node, const char* event) {
    // The id is looked up at each event and not captured by the callbacks, so the call uses
    // whatever the manager holds at that moment; 0 means there is no handler and the event is
    // dropped.
    int handler = ge::ScriptHandlerMgr::getInstance()->getObjectHandler(static_cast<ge::Ref*>(node), HandlerType::NODE);
    if (handler == 0) return;
    ge::LuaEngine* engine = ge::LuaEngine::getInstance();
    if (!engine) return;
    ge::LuaStack* stack = engine->getLuaStack();
    // The event name must be pushed before the call, as the 1 below counts it as the handler's
    // single argument.
    stack->pushString(event);
    stack->executeFunctionByHandler(handler, 1);
}

// node:registerScriptHandler(function(event) end): "enter", "exit",
// "enterTransitionFinish" and "exitTransitionStart" through the node's
// enter and exit callbacks.
int lua_ge_Node_registerScriptHandler(lua_State* L) {
    Node* self = ge::lua::checkSelf<Node>(L, "ge.Node", "lua_ge_Node_registerScriptHandler");
    // Index 1 is the node itself, so it is taken off the count: node:registerScriptHandler(f) has
    // a top of 2, argc 1 and f at index 2.
    int argc = lua_gettop(L) - 1;
    if (argc != 1) return wrongCount(L, "ge.Node:registerScriptHandler", argc, 1);
    tolua_Error err;
    // Checked before the function is referenced, so a rejected call leaves no reference behind.
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err)) {
        return ge::lua::invalidArguments(L, "lua_ge_Node_registerScriptHandler");
    }
    int handler = toluafix_ref_function(L, 2, 0);
    ge::ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<ge::Ref*>(self), handler, HandlerType::NODE);
    // The four lambdas hold the bare node pointer and take no reference to it, so they must not
    // outlive the node.
    self->setOnEnterCallback([self] { sendNodeEvent(self, "enter"); });
    self->setOnExitCallback([self] { sendNodeEvent(self, "exit"); });
    self->setonEnterTransitionDidFinishCallback([self] { sendNodeEvent(self, "enterTransitionFinish"); });
    self->setonExitTransitionDidStartCallback([self] { sendNodeEvent(self, "exitTransitionStart"); });
    return 0;
}

int lua_ge_Node_unregisterScriptHandler(lua_State* L) {
    Node* self = ge::lua::checkSelf<Node>(L, "ge.Node", "lua_ge_Node_unregisterScriptHandler");
    int argc = lua_gettop(L) - 1;
    if (argc != 0) return wrongCount(L, "ge.Node:unregisterScriptHandler", argc, 0);
    ge::ScriptHandlerMgr::getInstance()->removeObjectHandler(static_cast<ge::Ref*>(self), HandlerType::NODE);
    // Clearing the callbacks as well as the stored id stops the node from calling sendNodeEvent at
    // all.
    self->setOnEnterCallback(nullptr);
    self->setOnExitCallback(nullptr);
    self->setonEnterTransitionDidFinishCallback(nullptr);
    self->setonExitTransitionDidStartCallback(nullptr);
    return 0;
}

// node:scheduleUpdateWithPriorityLua(function(dt) end, priority)
int lua_ge_Node_scheduleUpdateWithPriorityLua(lua_State* L) {
    Node* self = ge::lua::checkSelf<Node>(L, "ge.Node", "lua_ge_Node_scheduleUpdateWithPriorityLua");
    int argc = lua_gettop(L) - 1;
    if (argc != 2) return wrongCount(L, "ge.Node:scheduleUpdateWithPriorityLua", argc, 2);
    tolua_Error err;
    int priority = 0;
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) || !luaval_to_int32(L, 3, &priority)) {
        return ge::lua::invalidArguments(L, "lua_ge_Node_scheduleUpdateWithPriorityLua");
    }
    // This id goes to the node and not to ScriptHandlerMgr, so it is separate from the event
    // handler that unregisterScriptHandler removes.
    int handler = toluafix_ref_function(L, 2, 0);
    self->scheduleUpdateWithPriorityLua(handler, priority);
    return 0;
}

int lua_ge_Node_unscheduleUpdate(lua_State* L) {
    Node* self = ge::lua::checkSelf<Node>(L, "ge.Node", "lua_ge_Node_unscheduleUpdate");
    int argc = lua_gettop(L) - 1;
    if (argc != 0) return wrongCount(L, "ge.Node:unscheduleUpdate", argc, 0);
    self->unscheduleUpdate();
    return 0;
}

// local x, y = node:getPosition()
int lua_ge_Node_getPosition(lua_State* L) {
    Node* self = ge::lua::checkSelf<Node>(L, "ge.Node", "lua_ge_Node_getPosition");
    int argc = lua_gettop(L) - 1;
    if (argc != 0) return wrongCount(L, "ge.Node:getPosition", argc, 0);
    const ge::Vec2& position = self->getPosition();
    // Pushed in the order the script receives them, as two numbers and not a table: a node at (3,
    // 4) gives x = 3, y = 4.
    lua_pushnumber(L, position.x);
    lua_pushnumber(L, position.y);
    return 2;
}

// node:setContentSize({width =, height =}) or node:setContentSize(w, h)
int lua_ge_Node_setContentSize(lua_State* L) {
    Node* self = ge::lua::checkSelf<Node>(L, "ge.Node", "lua_ge_Node_setContentSize");
    int argc = lua_gettop(L) - 1;
    ge::Size size;
    // The count is tested before the conversion, and a form that does not fit falls through to the
    // next one, so the size changes only after a complete conversion.
    if (argc == 1 && luaval_to_size(L, 2, &size)) {
        self->setContentSize(size);
        return 0;
    }
    double w = 0, h = 0;
    if (argc == 2 && luaval_to_number(L, 2, &w) && luaval_to_number(L, 3, &h)) {
        self->setContentSize(ge::Size(static_cast<float>(w), static_cast<float>(h)));
        return 0;
    }
    return wrongCount(L, "ge.Node:setContentSize", argc, 1);
}

// node:setAnchorPoint({x =, y =}) or node:setAnchorPoint(x, y)
int lua_ge_Node_setAnchorPoint(lua_State* L) {
    Node* self = ge::lua::checkSelf<Node>(L, "ge.Node", "lua_ge_Node_setAnchorPoint");
    int argc = lua_gettop(L) - 1;
    ge::Vec2 point;
    if (argc == 1 && luaval_to_vec2(L, 2, &point)) {
        self->setAnchorPoint(point);
        return 0;
    }
    double x = 0, y = 0;
    // The numbers are read as doubles and narrowed to float for the Vec2: setAnchorPoint(0.5, 1)
    // takes x from index 2 and y from index 3.
    if (argc == 2 && luaval_to_number(L, 2, &x) && luaval_to_number(L, 3, &y)) {
        self->setAnchorPoint(ge::Vec2(static_cast<float>(x), static_cast<float>(y)));
        return 0;
    }
    return wrongCount(L, "ge.Node:setAnchorPoint", argc, 1);
}

// node:enumerateChildren(name, function(child) return stop end)
int lua_ge_Node_enumerateChildren(lua_State* L) {
    Node* self = ge::lua::checkSelf<Node>(L, "ge.Node", "lua_ge_Node_enumerateChildren");
    int argc = lua_gettop(L) - 1;
    if (argc != 2) return wrongCount(L, "ge.Node:enumerateChildren", argc, 2);
    std::string name;
    tolua_Error err;
    if (!luaval_to_std_string(L, 2, &name) || !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err)) {
        return ge::lua::invalidArguments(L, "lua_ge_Node_enumerateChildren");
    }
    // The reference lets the lambda call the function by id and lasts for this walk only; it is
    // removed below, so the lambda must not be kept beyond the call.
    int handler = toluafix_ref_function(L, 3, 0);
    ge::LuaStack* stack = ge::LuaEngine::getInstance()->getLuaStack();
    self->enumerateChildren(name, [stack, handler](Node* child) {
        stack->pushObject(child, "ge.Node");
        // The child is the one argument, and a nonzero result becomes true, the request to stop.
        return stack->executeFunctionByHandler(handler, 1) != 0;
    });
    toluafix_remove_function_by_refid(L, handler);
    return 0;
}

// node:setAdditionalTransform(affine or 16-number matrix); nil clears it.
int lua_ge_Node_setAdditionalTransform(lua_State* L) {
    Node* self = ge::lua::checkSelf<Node>(L, "ge.Node", "lua_ge_Node_setAdditionalTransform");
    int argc = lua_gettop(L) - 1;
    if (argc != 1) return wrongCount(L, "ge.Node:setAdditionalTransform", argc, 1);
    // An explicit nil is needed to clear: a call with no argument has argc 0 and has already been
    // turned away. The cast selects the pointer overload, since the setter also takes an
    // AffineTransform.
    if (lua_isnil(L, 2)) {
        self->setAdditionalTransform(static_cast<const ge::Mat4*>(nullptr));
        return 0;
    }
    ge::Mat4 matrix;
    // A failed matrix conversion is not yet an error, as the argument may still be an affine
    // transform; only when both fail is it reported as invalid.
    if (luaval_to_mat4(L, 2, &matrix)) {
        self->setAdditionalTransform(&matrix);
        return 0;
    }
    ge::AffineTransform affine;
    if (luaval_to_affinetransform(L, 2, &affine)) {
        self->setAdditionalTransform(affine);
        return 0;
    }
    return ge::lua::invalidArguments(L, "lua_ge_Node_setAdditionalTransform");
}

}  // namespace

int register_all_ge_manual(lua_State* L) {
    if (!L) return 0;
    // A binding above is reachable from scripts only through its entry here, under the name given
    // in the table.
    ge::lua::addClassFunctions(L, "ge.Node",
                 {{"registerScriptHandler", lua_ge_Node_registerScriptHandler},
                  {"unregisterScriptHandler", lua_ge_Node_unregisterScriptHandler},
                  {"scheduleUpdateWithPriorityLua", lua_ge_Node_scheduleUpdateWithPriorityLua},
                  {"unscheduleUpdate", lua_ge_Node_unscheduleUpdate},
                  {"getPosition", lua_ge_Node_getPosition},
                  {"setContentSize", lua_ge_Node_setContentSize},
                  {"setAnchorPoint", lua_ge_Node_setAnchorPoint},
                  {"enumerateChildren", lua_ge_Node_enumerateChildren},
                  {"setAdditionalTransform", lua_ge_Node_setAdditionalTransform}});
    register_ge_actions_manual(L);
    register_ge_services_manual(L);
    register_ge_layers_manual(L);
    register_ge_menus_manual(L);
    register_ge_sprites_manual(L);
    register_ge_text_manual(L);
    register_ge_tilemaps_manual(L);
    register_ge_nodes_manual(L);
    return 0;
}
