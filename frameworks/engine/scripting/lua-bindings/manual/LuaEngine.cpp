#include "scripting/lua-bindings/manual/LuaEngine.h"

#include <cstring>

#include "core/Log.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

namespace ge {
namespace {

LuaEngine* g_luaEngine = nullptr;

void copyName(char (&dst)[64], const char* src) {
    if (!src) {
        dst[0] = '\0';
        return;
    }
    std::strncpy(dst, src, sizeof(dst) - 1);
    dst[sizeof(dst) - 1] = '\0';
}

}  // namespace

CommonScriptData::CommonScriptData(int handlerId, const char* name, Ref* source, const char* className)
    : handler(handlerId), eventSource(source) {
    copyName(eventName, name);
    copyName(eventSourceClassName, className);
}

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
    if (manager->getScriptEngine() == g_luaEngine) {
        manager->removeScriptEngine();  // deletes it
    } else {
        delete g_luaEngine;
    }
    g_luaEngine = nullptr;
}

LuaEngine::~LuaEngine() {
    if (g_luaEngine == this) g_luaEngine = nullptr;
    // Handlers refer to functions of the state that is about to close.
    ScriptHandlerMgr::destroyInstance();
    if (_stack) _stack->release();
}

bool LuaEngine::init() {
    _stack = LuaStack::create();
    if (!_stack) return false;
    _stack->retain();
    return true;
}

void LuaEngine::addSearchPath(const char* path) { _stack->addSearchPath(path); }
void LuaEngine::addLuaLoader(lua_CFunction loader) { _stack->addLuaLoader(loader); }

void LuaEngine::removeScriptObjectByObject(Ref* object) {
    _stack->removeScriptObjectByObject(object);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
}

void LuaEngine::removeScriptHandler(int handler) { _stack->removeScriptHandler(handler); }

int LuaEngine::reallocateScriptHandler(int handler) { return _stack->reallocateScriptHandler(handler); }

int LuaEngine::executeString(const char* codes) { return _stack->executeString(codes); }

int LuaEngine::executeScriptFile(const char* filename) { return _stack->executeScriptFile(filename); }

int LuaEngine::executeGlobalFunction(const char* functionName) {
    return _stack->executeGlobalFunction(functionName);
}

bool LuaEngine::handleAssert(const char* msg) { return _stack->handleAssert(msg); }

bool LuaEngine::parseConfig(int type, const char* str) {
    lua_State* L = _stack->getLuaState();
    lua_getglobal(L, "__onParseConfig");
    if (!lua_isfunction(L, -1)) {
        log("[LUA ERROR] name '%s' does not represent a Lua function", "__onParseConfig");
        _stack->clean();
        return false;
    }
    _stack->pushInt(type);
    _stack->pushString(str);
    int result = _stack->executeFunction(2);
    _stack->clean();
    return result != 0;
}

int LuaEngine::sendEvent(ScriptEvent* event) {
    if (!event) return 0;
    switch (event->type) {
        case kScheduleEvent: return handleScheduleEvent(event->data);
        case kCommonEvent: return handleCommonEvent(event->data);
        case kControlEvent: return handleControlEvent(event->data);
        case kKeypadEvent: return handleKeypadEvent(event->data);
        default: return 0;
    }
}

int LuaEngine::handleScheduleEvent(void* data) {
    auto* schedule = static_cast<SchedulerScriptData*>(data);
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
    if (common->eventSource) {
        const char* className = common->eventSourceClassName[0] ? common->eventSourceClassName : "ge.Ref";
        _stack->pushObject(common->eventSource, className);
        numArgs = 2;
    }
    int result = _stack->executeFunctionByHandler(common->handler, numArgs);
    _stack->clean();
    return result;
}

// {sender, int* mask}: the sender's handler of kind 7 + b for every set bit b.
int LuaEngine::handleControlEvent(void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject || !basic->value) return 0;
    int mask = *static_cast<int*>(basic->value);
    int result = 0;
    for (int bit = 0; bit <= 8; ++bit) {
        if (!(mask & (1 << bit))) continue;
        auto kind = static_cast<ScriptHandlerMgr::HandlerType>(
            static_cast<int>(ScriptHandlerMgr::HandlerType::CONTROL_TOUCH_DOWN) + bit);
        int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(basic->nativeObject, kind);
        if (handler == 0) continue;
        _stack->pushObject(static_cast<Ref*>(basic->nativeObject), "ge.Ref");
        _stack->pushInt(mask);
        result = _stack->executeFunctionByHandler(handler, 2);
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
    const char* name = keyCode == 18 ? "menuClicked" : keyCode == 7 ? "backClicked" : nullptr;
    if (!name) return 0;
    _stack->pushString(name);
    int result = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return result;
}

int LuaEngine::handleEvent(ScriptHandlerMgr::HandlerType type, void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic || !basic->nativeObject) return 0;
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(basic->nativeObject, type);
    if (handler == 0) return 0;
    int result = _stack->executeFunctionByHandler(handler, 0);
    _stack->clean();
    return result;
}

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
