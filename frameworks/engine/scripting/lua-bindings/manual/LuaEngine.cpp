/*
 * Carries engine callbacks into Lua functions and their results back. An event arrives as an
 * untyped payload; its handler id comes from the payload itself or from ScriptHandlerMgr, looked
 * up by object and handler kind, and 0 means that nothing is registered. The arguments are then
 * pushed in call order on the one shared LuaStack, the function is run with exactly that argument
 * count, and the stack is cleaned before returning. The payload casts are unchecked, so the sender
 * must pair each event type or handler kind with the matching record.
 */
#include "scripting/lua-bindings/manual/LuaEngine.h"

#include <cstring>

#include "core/EventAcceleration.h"
#include "core/Log.h"
#include "core/Touch.h"
#include "scene/Node.h"
#include "scripting/lua-bindings/manual/CustomGUIReader.h"
#include "scripting/lua-bindings/manual/LuaScriptLinks.h"
#include "scripting/lua-bindings/manual/LuaUncountedBoxes.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

namespace ge {
namespace {

// Set only after init has succeeded. The destructor clears it as well as destroyInstance, because
// the engine can also be deleted without going through destroyInstance.
LuaEngine* g_luaEngine = nullptr;

// The phase names that layer touch handlers receive, by action code.
const char* touchPhase(int action) {
    // An unknown action code gives null, and both touch handlers then drop the event before they
    // look up a handler or push anything.
    switch (action) {
        case 0: return "began";
        case 1: return "moved";
        case 2: return "ended";
        case 3: return "cancelled";
        default: return nullptr;
    }
}

}  // namespace

// A failed init leaves the global pointer null, so this call returns null and the next one tries
// again from the start. Deleting the half-built engine runs the full destructor, including its
// release of the handler manager.
LuaEngine* LuaEngine::getInstance() {
    if (!g_luaEngine) {
        auto* engine = new LuaEngine();
        if (!engine->init()) {
            delete engine;
            return nullptr;
        }
        g_luaEngine = engine;
    }
    return g_luaEngine;
}

void LuaEngine::destroyInstance() {
    if (!g_luaEngine) return;
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    // When the manager holds this engine, it has to do the deleting: a plain delete here would
    // leave it with a dangling pointer. The else branch covers an engine that was never handed to
    // the manager, or was replaced there.
    if (manager->getScriptEngine() == g_luaEngine) {
        manager->removeScriptEngine();  // deletes it
    } else {
        delete g_luaEngine;
    }
    g_luaEngine = nullptr;
}

// The body runs before the _stack member is destroyed, so everything that refers to Lua functions
// is released while the engine still holds its stack. Moving these releases after the stack's end
// would have them work on a closed state.
LuaEngine::~LuaEngine() {
    // Custom GUI readers call functions of this state.
    studio::CustomGUIReader::releaseAll();
    lua::releaseAllScriptLinks();
    // Needed when the manager deletes the engine directly: without it getInstance would keep
    // returning the dead object. The comparison leaves the pointer alone when the instance being
    // destroyed is not the published one.
    if (g_luaEngine == this) g_luaEngine = nullptr;
    // Handlers refer to functions of the state that is about to close.
    ScriptHandlerMgr::destroyInstance();
}

bool LuaEngine::init() {
    _stack = LuaStack::create();
    return static_cast<bool>(_stack);
}

void LuaEngine::addSearchPath(const char* path) { _stack->addSearchPath(path); }
void LuaEngine::addLuaLoader(lua_CFunction loader) { _stack->addLuaLoader(loader); }

// Three places are keyed by the object: the stack's own records, the script links and the handler
// table. All three must be cleared, or a later object at the same address could meet entries left
// by this one.
void LuaEngine::removeScriptObjectByObject(Ref* object) {
    _stack->removeScriptObjectByObject(object);
    lua::forgetScriptLinks(object);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
}

void LuaEngine::forgetUncountedObject(const void* object) {
    // The stack is tested here because an engine whose init failed has none.
    if (_stack) lua::forgetUncounted(_stack->getLuaState(), object);
}

void LuaEngine::removeScriptHandler(int handler) { _stack->removeScriptHandler(handler); }

int LuaEngine::reallocateScriptHandler(int handler) { return _stack->reallocateScriptHandler(handler); }

int LuaEngine::executeString(const char* codes) { return _stack->executeString(codes); }

int LuaEngine::executeScriptFile(const char* filename) { return _stack->executeScriptFile(filename); }

int LuaEngine::executeGlobalFunction(const char* functionName) {
    return _stack->executeGlobalFunction(functionName);
}

bool LuaEngine::handleAssert(const char* msg) { return _stack->handleAssert(msg); }

// Calls the global Lua function __onParseConfig with (type, str) and turns any nonzero result into
// true. The function is fetched first and the two arguments go above it, which is the layout a Lua
// call needs.
bool LuaEngine::parseConfig(int type, const char* str) {
    lua_State* L = _stack->getLuaState();
    lua_getglobal(L, "__onParseConfig");
    if (!lua_isfunction(L, -1)) {
        log("[LUA ERROR] name '%s' does not represent a Lua function", "__onParseConfig");
        // lua_getglobal pushed a value even though it is no function (nil when the name is
        // undefined), so it has to be cleared on this path too.
        _stack->clean();
        return false;
    }
    _stack->pushInt(type);
    _stack->pushString(str);
    int result = _stack->executeFunction(2);
    _stack->clean();
    return result != 0;
}

// Picks the handler by event type, which also decides what record `data` is cast to. A result of 0
// does not tell whether a handler ran: a null event, an unknown type, a missing handler and a
// handler that answered 0 all give it.
int LuaEngine::sendEvent(ScriptEvent* event) {
    if (!event) return 0;
    switch (event->type) {
        case kMenuClickedEvent: return handleMenuClickedEvent(event->data);
        case kScheduleEvent: return handleScheduleEvent(event->data);
        case kCommonEvent: return handleCommonEvent(event->data);
        case kControlEvent: return handleControlEvent(event->data);
        case kTouchEvent: return handleTouchEvent(event->data);
        case kTouchesEvent: return handleTouchesEvent(event->data);
        case kKeypadEvent: return handleKeypadEvent(event->data);
        case kAccelerometerEvent: return handleAccelerometerEvent(event->data);
        default: return 0;
    }
}

int LuaEngine::handleScheduleEvent(void* data) {
    auto* schedule = static_cast<SchedulerScriptData*>(data);
    // The handler id travels in the payload, so no lookup by object takes place; the function
    // receives the elapsed time as its only argument.
    if (!schedule || schedule->handler == 0) return 0;
    _stack->pushFloat(schedule->elapse);
    int result = _stack->executeFunctionByHandler(schedule->handler, 1);
    _stack->clean();
    return result;
}

int LuaEngine::handleCommonEvent(void* data) {
    auto* common = static_cast<CommonScriptData*>(data);
    if (!common || common->handler == 0) return 0;
    _stack->pushString(common->eventName);
    int numArgs = 1;
    // Without a source the handler gets (eventName), with one it gets (eventName, source). The
    // count must follow the pushes, hence numArgs changes only in this branch.
    if (common->eventSource) {
        // An empty class name selects the base type ge.Ref for the pushed object.
        const char* className = common->eventSourceClassName[0] ? common->eventSourceClassName : "ge.Ref";
        _stack->pushObject(common->eventSource, className);
        numArgs = 2;
    }
    int result = _stack->executeFunctionByHandler(common->handler, numArgs);
    _stack->clean();
    return result;
}

// The menu item: its tap handler with (tag, item).
int LuaEngine::handleMenuClickedEvent(void* data) {
    // The void pointer must have been made from a Ref*, since it is cast back to that exact type
    // before dynamic_cast checks for a Node. Null data passes through both casts and ends in the
    // return below.
    auto* item = dynamic_cast<Node*>(static_cast<Ref*>(data));
    if (!item) return 0;
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(item, ScriptHandlerMgr::HandlerType::MENU_CLICKED);
    if (handler == 0) return 0;
    _stack->pushInt(item->getTag());
    _stack->pushObject(item, "ge.MenuItem");
    int result = _stack->executeFunctionByHandler(handler, 2);
    _stack->clean();
    return result;
}

// {sender, int* mask}: the sender's handler of kind 7 + b for every set bit b.
int LuaEngine::handleControlEvent(void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) return 0;
    // The mask is copied before any handler runs, so a handler that changes the pointed-to value
    // does not affect which bits are visited.
    int mask = *static_cast<int*>(basic->value);
    int result = 0;
    // Handlers run from the lowest bit up, and bits above 8 are ignored. With mask 5 (bits 0 and
    // 2) the kinds 7 and 9 are looked up; each handler found receives the whole mask 5, not its
    // own bit, and the last one run provides the result.
    for (int bit = 0; bit <= 8; ++bit) {
        if (!(mask & (1 << bit))) continue;
        auto kind = static_cast<ScriptHandlerMgr::HandlerType>(
            static_cast<int>(ScriptHandlerMgr::HandlerType::CONTROL_TOUCH_DOWN) + bit);
        int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(basic->nativeObject, kind);
        if (handler == 0) continue;
        _stack->pushObject(static_cast<Ref*>(basic->nativeObject), "ge.Ref");
        _stack->pushInt(mask);
        result = _stack->executeFunctionByHandler(handler, 2);
        // Cleaned on every pass, so that leftovers of one handler do not lie under the arguments
        // of the next.
        _stack->clean();
    }
    return result;
}

// {layer, int* key code}: "menuClicked" for 18, "backClicked" for 7.
int LuaEngine::handleKeypadEvent(void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) return 0;
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(basic->nativeObject,
                                                                     ScriptHandlerMgr::HandlerType::KEYPAD);
    if (handler == 0) return 0;
    int keyCode = *static_cast<int*>(basic->value);
    // Any other key code gives null and returns before anything is pushed, so the handler is not
    // called for it.
    const char* name = keyCode == 18 ? "menuClicked" : keyCode == 7 ? "backClicked" : nullptr;
    if (!name) return 0;
    _stack->pushString(name);
    int result = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return result;
}

// {action, layer, touch, event}: the layer's touch handler with (phase, x,
// y), the touch's location in GL coordinates; a true answer to "began"
// claims the touch.
int LuaEngine::handleTouchEvent(void* data) {
    auto* touchData = static_cast<TouchScriptData*>(data);
    if (!touchData || !touchData->nativeObject || !touchData->touch) return 0;
    const char* phase = touchPhase(touchData->actionType);
    if (!phase) return 0;
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(touchData->nativeObject,
                                                                     ScriptHandlerMgr::HandlerType::TOUCHES);
    if (handler == 0) return 0;
    Vec2 location = touchData->touch->getLocation();
    _stack->pushString(phase);
    _stack->pushFloat(location.x);
    _stack->pushFloat(location.y);
    int result = _stack->executeFunctionByHandler(handler, 3);
    _stack->clean();
    return result;
}

// {action, layer, touches, event}: the layer's touch handler with (phase,
// {x1, y1, id1, x2, y2, id2, ...}).
int LuaEngine::handleTouchesEvent(void* data) {
    auto* touchesData = static_cast<TouchesScriptData*>(data);
    if (!touchesData || !touchesData->nativeObject || !touchesData->touches) return 0;
    const char* phase = touchPhase(touchesData->actionType);
    if (!phase) return 0;
    // The same kind as for single touches, so one registered function may be called in two shapes:
    // (phase, x, y) or (phase, table).
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(touchesData->nativeObject,
                                                                     ScriptHandlerMgr::HandlerType::TOUCHES);
    if (handler == 0) return 0;
    lua_State* L = _stack->getLuaState();
    _stack->pushString(phase);
    const std::vector<Touch*>& touches = *touchesData->touches;
    // The size is a preallocation hint of three numbers per touch; null touches are skipped, so
    // fewer may be stored.
    lua_createtable(L, static_cast<int>(touches.size() * 3), 0);
    int index = 1;
    for (Touch* touch : touches) {
        // The index advances only with a stored value, so a skipped touch leaves no hole. Two
        // touches with ids 0 and 1 fill slots 1 to 6, with the ids at 3 and 6.
        if (!touch) continue;
        Vec2 location = touch->getLocation();
        lua_pushnumber(L, location.x);
        // The table is at -2 while the number lies above it, and lua_rawseti pops the number.
        // After the loop the table is on top again, ready as the second argument.
        lua_rawseti(L, -2, index++);
        lua_pushnumber(L, location.y);
        lua_rawseti(L, -2, index++);
        lua_pushnumber(L, touch->getId());
        lua_rawseti(L, -2, index++);
    }
    int result = _stack->executeFunctionByHandler(handler, 2);
    _stack->clean();
    return result;
}

// {layer, Acceleration*}: the layer's accelerometer handler with (x, y, z,
// timestamp).
int LuaEngine::handleAccelerometerEvent(void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) return 0;
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(basic->nativeObject,
                                                                     ScriptHandlerMgr::HandlerType::ACCELEROMETER);
    if (handler == 0) return 0;
    auto* acceleration = static_cast<Acceleration*>(basic->value);
    lua_State* L = _stack->getLuaState();
    lua_pushnumber(L, acceleration->x);
    lua_pushnumber(L, acceleration->y);
    lua_pushnumber(L, acceleration->z);
    lua_pushnumber(L, acceleration->timestamp);
    int result = _stack->executeFunctionByHandler(handler, 4);
    _stack->clean();
    return result;
}

int LuaEngine::handleEvent(ScriptHandlerMgr::HandlerType type, void* data) {
    // Armature events branch off first because their value is a tagged record that needs its own
    // unpacking.
    if (type == ScriptHandlerMgr::HandlerType::ARMATURE_EVENT) return handleArmatureEvent(data);
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject) return 0;
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(basic->nativeObject, type);
    if (handler == 0) return 0;
    // The asset manager's progress and error handlers receive the int the
    // value points at; the other kinds receive nothing.
    int args = 0;
    // With a null value even these two kinds are called, just without an argument.
    if ((type == ScriptHandlerMgr::HandlerType::ASSETSMANAGER_PROGRESS ||
         type == ScriptHandlerMgr::HandlerType::ASSETSMANAGER_ERROR) &&
        basic->value) {
        _stack->pushInt(*static_cast<const int*>(basic->value));
        args = 1;
    }
    int result = _stack->executeFunctionByHandler(handler, args);
    _stack->clean();
    return result;
}

// The event type decides how eventData is cast, so the two must agree. The handler's own result is
// discarded: the return value is 0 on every path.
int LuaEngine::handleArmatureEvent(void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) return 0;
    int handler =
        ScriptHandlerMgr::getInstance()->getObjectHandler(basic->nativeObject, ScriptHandlerMgr::HandlerType::ARMATURE_EVENT);
    if (handler == 0) return 0;
    const auto* event = static_cast<const ArmatureWrapperEvent*>(basic->value);
    switch (event->eventType) {
        case ArmatureWrapperEvent::kMovementEvent: {
            const auto* movement = static_cast<const ArmatureMovementEvent*>(event->eventData);
            // Leaving the switch skips the call, but still reaches the shared clean below.
            if (!movement) break;
            _stack->pushObject(movement->armature, getLuaTypeName(movement->armature, "studio.Armature"));
            _stack->pushInt(movement->movementType);
            _stack->pushString(movement->movementID.c_str(), static_cast<int>(movement->movementID.size()));
            _stack->executeFunctionByHandler(handler, 3);
            break;
        }
        case ArmatureWrapperEvent::kFrameEvent: {
            const auto* frame = static_cast<const ArmatureFrameEvent*>(event->eventData);
            if (!frame) break;
            _stack->pushObject(frame->bone, getLuaTypeName(frame->bone, "studio.Bone"));
            _stack->pushString(frame->frameEventName.c_str(), static_cast<int>(frame->frameEventName.size()));
            _stack->pushInt(frame->originFrameIndex);
            _stack->pushInt(frame->currentFrameIndex);
            _stack->executeFunctionByHandler(handler, 4);
            break;
        }
        case ArmatureWrapperEvent::kAsyncLoadPercent:
            if (!event->eventData) break;
            _stack->pushFloat(*static_cast<const float*>(event->eventData));
            _stack->executeFunctionByHandler(handler, 1);
            break;
        default:
            break;
    }
    _stack->clean();
    return 0;
}

// Runs the handler without arguments and passes `reader` on for its results. Fewer than one
// requested result returns 0 without calling the handler. ARMATURE_EVENT gets no special treatment
// in this overload.
int LuaEngine::handleEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                           const std::function<void(lua_State*, int)>& reader) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || numResults < 1) return 0;
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(basic->nativeObject, type);
    if (handler == 0) return 0;
    int result = _stack->executeFunction(handler, 0, numResults, reader);
    _stack->clean();
    return result;
}

}  // namespace ge
