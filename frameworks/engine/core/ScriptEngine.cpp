/*
 * Keeps one process-wide manager that owns the current script engine, and passes node events and
 * the ends of uncounted objects to it. The manager is made on first use through an atomic pointer,
 * so racing threads agree on one. The engine pointer inside it is a plain field without a lock.
 */
#include "core/ScriptEngine.h"

#include <atomic>
#include <cstring>

namespace ge {
namespace {
// Every object's end asks for the manager (Ref::~Ref), also on a loader
// thread that frees objects of its own: the first ask may come from there.
std::atomic<ScriptEngineManager*> g_manager{nullptr};
}

ScriptEngineManager* ScriptEngineManager::getInstance() {
    ScriptEngineManager* manager = g_manager.load(std::memory_order_acquire);
    if (manager) return manager;
    auto* fresh = new ScriptEngineManager();
    // When the exchange fails, it loads the winner's pointer into `manager`, which is what gets
    // returned below.
    if (g_manager.compare_exchange_strong(manager, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;  // another thread made it first
    return manager;
}

void ScriptEngineManager::destroyInstance() { delete g_manager.exchange(nullptr, std::memory_order_acq_rel); }

ScriptEngineManager::~ScriptEngineManager() { removeScriptEngine(); }

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
    // Setting the same engine again must do nothing: removing it first would delete the very
    // object about to be stored.
    if (_scriptEngine != engine) {
        removeScriptEngine();
        _scriptEngine = engine;
    }
}

void ScriptEngineManager::removeScriptEngine() {
    ScriptEngineProtocol* old = _scriptEngine;
    // Cleared before the delete, so code run by the engine's destructor finds no engine here
    // rather than a half-destroyed one.
    _scriptEngine = nullptr;
    delete old;
}

void ScriptEngineManager::uncountedObjectEnded(const void* object) {
    ScriptEngineManager* manager = g_manager.load(std::memory_order_acquire);
    if (object && manager && manager->_scriptEngine) manager->_scriptEngine->forgetUncountedObject(object);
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
    // At most 63 bytes are copied: a 70-byte name loses its last 7. strncpy adds no terminator
    // then, hence the next line.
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
