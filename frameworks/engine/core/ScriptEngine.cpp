#include "core/ScriptEngine.h"

#include <cstring>

namespace ge {
namespace {
ScriptEngineManager* g_manager = nullptr;
}

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (!g_manager) g_manager = new ScriptEngineManager();
    return g_manager;
}

void ScriptEngineManager::destroyInstance() {
    delete g_manager;
    g_manager = nullptr;
}

ScriptEngineManager::~ScriptEngineManager() { removeScriptEngine(); }

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
    if (_scriptEngine != engine) {
        removeScriptEngine();
        _scriptEngine = engine;
    }
}

void ScriptEngineManager::removeScriptEngine() {
    ScriptEngineProtocol* old = _scriptEngine;
    _scriptEngine = nullptr;
    delete old;
}

void ScriptEngineManager::uncountedObjectEnded(const void* object) {
    if (object && g_manager && g_manager->_scriptEngine) g_manager->_scriptEngine->forgetUncountedObject(object);
}

bool ScriptEngineManager::sendNodeEventExtended(void* node, int action) {
    ScriptEngineProtocol* engine = getInstance()->getScriptEngine();
    if (!engine || engine->isCalledFromScript()) return false;
    BasicScriptData data{node, &action};
    ScriptEvent event{kNodeEvent, &data};
    return engine->sendEvent(&event) != 0;
}

namespace {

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

}  // namespace ge
