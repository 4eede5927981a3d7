/*
 * Gives scripts the skeleton animation node: creating it, blending, playing tracks and listening
 * to its events. Registering a handler stores a Lua function reference in ScriptHandlerMgr under
 * the node's address and event type, and puts a listener on the node. When the engine fires that
 * listener, it looks the reference up and goes through dispatchSkelEventToLua, which builds one
 * table and runs the function with it. The node's destructor clears its registry entries. The
 * module entry runs the generated bindings before the hand-written ones, which extend the same
 * class.
 */
#include "scripting/lua-bindings/manual/lua_ge_skel_manual.h"

#include "core/Log.h"
#include "scripting/lua-bindings/generated/lua_ge_skel_auto.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaValue.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

extern "C" {
#include "lua.h"
#include "tolua++.h"
}

namespace ge::lua {
namespace {

constexpr const char* kAnimationType = "skel.SkeletonAnimation";

// The registry compares bare addresses, and a base subobject may sit at a different address from
// the whole node. Going through Ref first gives the same key as the destructor's cast; a direct
// cast to void* here could miss the entries there.
void* handlerKey(skel::SkeletonAnimation* node) { return static_cast<void*>(static_cast<Ref*>(node)); }

// Relies on the registry's skeleton kinds being consecutive and in the order of the event types:
// event type 2 gives SKEL_ANIMATION_START + 2. Reordering either enum would send events to the
// wrong handler.
ScriptHandlerMgr::HandlerType handlerKind(int eventType) {
    return static_cast<ScriptHandlerMgr::HandlerType>(static_cast<int>(ScriptHandlerMgr::HandlerType::SKEL_ANIMATION_START) +
                                                      eventType);
}

// A node's listener of one event type calls the handler the registry holds
// for that type now: after an unregister (which releases the function's
// reference) it calls nothing.
void notifyLua(skel::SkeletonAnimation* node, int eventType, int trackIndex, int loopCount, const skel::skEvent* event) {
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(handlerKey(node), handlerKind(eventType));
    if (handler != 0) dispatchSkelEventToLua(node, handler, eventType, trackIndex, loopCount, event);
}

// The listeners capture the node as a plain pointer because the node itself stores them; a counted
// reference would make it keep itself alive. Notifications without a loop count or an event pass 0
// and null for them.
void installListener(skel::SkeletonAnimation* node, int eventType) {
    switch (eventType) {
        case skel::SK_ANIMATION_START:
            node->setStartListener([node](int track) { notifyLua(node, skel::SK_ANIMATION_START, track, 0, nullptr); });
            break;
        case skel::SK_ANIMATION_END:
            node->setEndListener([node](int track) { notifyLua(node, skel::SK_ANIMATION_END, track, 0, nullptr); });
            break;
        case skel::SK_ANIMATION_COMPLETE:
            node->setCompleteListener(
                [node](int track, int loops) { notifyLua(node, skel::SK_ANIMATION_COMPLETE, track, loops, nullptr); });
            break;
        case skel::SK_ANIMATION_EVENT:
            node->setEventListener(
                [node](int track, skel::skEvent* event) { notifyLua(node, skel::SK_ANIMATION_EVENT, track, 0, event); });
            break;
        default: break;
    }
}

// A script's event type as an integer; -1 for numbers out of any range.
int eventTypeOf(lua_Number value) { return value > -1e6 && value < 1e6 ? static_cast<int>(value) : -1; }

// skel.SkeletonAnimation:create(skeletonFile, atlasFile [, scale])
int create(lua_State* L) {
    // With the colon call, stack index 1 is the class itself, so create(a, b) has three stack
    // values and argc 2. The arguments start at index 2.
    int argc = lua_gettop(L) - 1;
    if (argc != 2 && argc != 3) {
        return raise(L, "'createWithFile' function of SkeletonAnimation has wrong number of arguments: %d, was expecting %d\n",
                     argc, 2);
    }
    // Names without a text form (nil, a table) load nothing.
    const char* skeletonFile = lua_isstring(L, 2) ? tolua_tostring(L, 2, nullptr) : nullptr;
    const char* atlasFile = lua_isstring(L, 3) ? tolua_tostring(L, 3, nullptr) : nullptr;
    // An omitted scale is read as 1, so the skeleton keeps its authored size.
    float scale = static_cast<float>(tolua_tonumber(L, 4, 1));
    if (!skeletonFile || !atlasFile) {
        ge::log("Skel: SkeletonAnimation:create needs two file names");
        lua_pushnil(L);
        return 1;
    }
    LuaSkeletonAnimation* node = LuaSkeletonAnimation::createWithFile(skeletonFile, atlasFile, scale);
    object_to_luaval<skel::SkeletonAnimation>(L, kAnimationType, node);
    return 1;
}

// node:registerSkelEventHandler(function, eventType)
int registerSkelEventHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kAnimationType, 0, &err) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'registerSkelEventHandler'.", &err);
        return 0;
    }
    auto* node = checkSelf<skel::SkeletonAnimation>(L, kAnimationType, "registerSkelEventHandler");
    if (!node) return 0;
    // A fraction is cut off, so 2.7 becomes 2. NaN fails both comparisons in eventTypeOf and comes
    // back as -1, which the range check below rejects.
    int eventType = eventTypeOf(tolua_tonumber(L, 3, 0));
    // Checked before a reference is taken, so an ignored call keeps none.
    if (eventType < skel::SK_ANIMATION_START || eventType > skel::SK_ANIMATION_EVENT) return 0;
    // Takes a reference that keeps the Lua function from being collected; the registry entry made
    // below is what later releases it.
    int handler = toluafix_ref_function(L, 2, 0);
    // Registering again for the same type sets an equivalent listener in place of the old one. It
    // carries no handler number, so it needs no update when the handler changes.
    installListener(node, eventType);
    ScriptHandlerMgr::getInstance()->addObjectHandler(handlerKey(node), handler, handlerKind(eventType));
    return 0;
}

// node:unregisterSkelEventHandler(eventType); types outside 0..3 are ignored.
int unregisterSkelEventHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kAnimationType, 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'unregisterScriptHandler'.", &err);
        return 0;
    }
    auto* node = checkSelf<skel::SkeletonAnimation>(L, kAnimationType, "unregisterSkelEventHandler");
    if (!node) return 0;
    int eventType = eventTypeOf(tolua_tonumber(L, 2, 0));
    if (eventType < skel::SK_ANIMATION_START || eventType > skel::SK_ANIMATION_EVENT) return 0;
    // The engine listener stays on the node. Clearing the registry entry is enough, since
    // notifyLua then finds 0 and returns.
    ScriptHandlerMgr::getInstance()->removeObjectHandler(handlerKey(node), handlerKind(eventType));
    return 0;
}

// node:setBlendFunc(src, dst)
int setBlendFunc(lua_State* L) {
    auto* node = checkSelf<skel::SkeletonAnimation>(L, kAnimationType, "setBlendFunc");
    int argc = lua_gettop(L) - 1;
    if (argc != 2) return raise(L, "'setBlendFunc' has wrong number of arguments: %d, was expecting %d\n", argc, 2);
    int src = 0, dst = 0;
    // The second factor is not read if the first fails to convert. In either failure the node
    // keeps its present blend function and the script gets no result.
    if (luaval_to_int32(L, 2, &src, "skel.SkeletonAnimation:setBlendFunc") &&
        luaval_to_int32(L, 3, &dst, "skel.SkeletonAnimation:setBlendFunc")) {
        static_cast<ge::BlendProtocol*>(node)->setBlendFunc({static_cast<uint32_t>(src), static_cast<uint32_t>(dst)});
    }
    return 0;
}

// node:setAnimation(trackIndex, name, loop) and
// node:addAnimation(trackIndex, name, loop [, delay]); the track entries stay
// in the engine.
int playAnimation(lua_State* L, bool add) {
    // One body serves both calls: the flag picks the name used in error texts, the permitted
    // argument count and the engine call at the end.
    const char* name = add ? "addAnimation" : "setAnimation";
    auto* node = checkSelf<skel::SkeletonAnimation>(L, kAnimationType, name);
    int argc = lua_gettop(L) - 1;
    // The fourth argument is the delay, which belongs to addAnimation alone: four arguments pass
    // for it but are a wrong count for setAnimation.
    if (argc != 3 && !(add && argc == 4)) return wrongCount(L, name, argc, 3);
    int track = 0;
    std::string animation;
    bool loop = false;
    double delay = 0;
    std::string function = std::string(kAnimationType) + ":" + name;
    // Everything is converted before the node is touched, so a bad argument leaves the current
    // animation running.
    if (!luaval_to_int32(L, 2, &track, function.c_str()) || !luaval_to_std_string(L, 3, &animation, function.c_str()) ||
        !luaval_to_boolean(L, 4, &loop, function.c_str()))
        return 0;
    // Index 5 is the delay because self takes index 1. Without it the delay stays 0.
    if (add && argc == 4 && !luaval_to_number(L, 5, &delay, function.c_str())) return 0;
    if (add) node->addAnimation(track, animation, loop, static_cast<float>(delay));
    else node->setAnimation(track, animation, loop);
    return 0;
}

int setAnimation(lua_State* L) { return playAnimation(L, false); }
int addAnimation(lua_State* L) { return playAnimation(L, true); }

}  // namespace

LuaSkeletonAnimation* LuaSkeletonAnimation::createWithFile(const std::string& skeletonDataFile,
                                                           const std::string& atlasFile, float scale) {
    // The lambda captures the arguments by reference, so createWith has to run it before this
    // function returns. CreateAccess is a friend of the class because the constructor is private.
    return ge::createWith<LuaSkeletonAnimation>(
        [&](LuaSkeletonAnimation* node) { return node->initWithFile(skeletonDataFile, atlasFile, scale); });
}

LuaSkeletonAnimation::~LuaSkeletonAnimation() {
    // Handlers are keyed by address, so entries left behind could be found by another node
    // allocated at the same place. The pointer is tested first because the registry may no longer
    // exist at this point.
    if (ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance())
        handlers->removeObjectAllHandlers(static_cast<void*>(static_cast<Ref*>(this)));
}

int dispatchSkelEventToLua(skel::SkeletonAnimation* node, int handler, int kind, int trackIndex, int loopCount,
                           const skel::skEvent* event) {
    if (!node || handler == 0) return 0;
    LuaEngine* engine = LuaEngine::getInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack || !stack->getLuaState()) return 0;
    // Indexed by the event type, so the order must follow the skel constants: kind 2 is reported
    // as "complete".
    static const char* const kTypes[] = {"start", "end", "complete", "event"};
    std::string animation;
    // A node without a state, or a track with nothing playing, has no current entry; the name then
    // stays empty and the event is still delivered.
    if (skel::skTrackEntry* entry = node->getState() ? skel::skAnimationState_getCurrent(node->getState(), trackIndex) : nullptr) {
        if (entry->animation && entry->animation->name) animation = entry->animation->name;
    }
    LuaValueDict table;
    table["type"] = LuaValue::stringValue(kind >= 0 && kind < 4 ? kTypes[kind] : "");
    table["trackIndex"] = LuaValue::intValue(trackIndex);
    table["animation"] = LuaValue::stringValue(animation);
    table["loopCount"] = LuaValue::intValue(loopCount);
    // Only the SK_ANIMATION_EVENT listener passes an event, so for start, end and complete the
    // script finds table.eventData to be nil.
    if (event) {
        LuaValueDict data;
        data["name"] = LuaValue::stringValue(event->data && event->data->name ? event->data->name : "");
        data["intValue"] = LuaValue::intValue(event->intValue);
        data["floatValue"] = LuaValue::floatValue(event->floatValue);
        data["stringValue"] = LuaValue::stringValue(event->stringValue ? event->stringValue : "");
        table["eventData"] = LuaValue::dictValue(data);
    }
    stack->pushLuaValueDict(table);
    // The 1 is the number of arguments on the stack, here the table just pushed.
    return stack->executeFunctionByHandler(handler, 1);
}

int register_all_ge_skel_manual(lua_State* L) {
    if (!L) return 0;
    addClassFunctions(L, kAnimationType,
                      {{"create", create},
                       {"registerSkelEventHandler", registerSkelEventHandler},
                       {"unregisterSkelEventHandler", unregisterSkelEventHandler},
                       {"setBlendFunc", setBlendFunc},
                       {"addAnimation", addAnimation},
                       {"setAnimation", setAnimation}});
    // Objects made by create have LuaSkeletonAnimation as their runtime type, so its type name
    // needs its own entry to lead to the class scripts know.
    registerLuaTypeName(typeid(LuaSkeletonAnimation).name(), "SkeletonAnimation", kAnimationType);
    return 0;
}

int register_skel_module(lua_State* L) {
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        // The order matters: the generated bindings define skel.SkeletonAnimation, and the manual
        // step adds its functions to that class.
        register_all_ge_skel(L);
        register_all_ge_skel_manual(L);
    }
    // Removes the value pushed by lua_getglobal, whether or not it was a table, so the caller's
    // stack is left as it was.
    lua_pop(L, 1);
    return 1;
}

}  // namespace ge::lua
