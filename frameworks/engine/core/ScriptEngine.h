#pragma once
// The interface through which the engine calls the script engine, and the
// holder of the current one.
#include <vector>

namespace ge {

class Event;
class Ref;
class Touch;

enum ScriptType { kScriptTypeNone = 0, kScriptTypeLua = 1, kScriptTypeOther = 2 };

enum ScriptEventType {
    kNodeEvent = 0,
    kMenuClickedEvent = 1,
    kCallFuncEvent = 2,
    kScheduleEvent = 3,
    kTouchEvent = 4,
    kTouchesEvent = 5,
    kKeypadEvent = 6,
    kAccelerometerEvent = 7,
    kControlEvent = 8,
    kCommonEvent = 9,
    kComponentEvent = 10,
    kRestartGame = 11,
    kScriptActionEvent = 12,
};

struct ScriptEvent {
    int type;
    void* data;
};

struct BasicScriptData {
    void* nativeObject;
    void* value;
};

// A touch (kind 4) or a batch of touches (kind 5) for a layer; action 0
// began, 1 moved, 2 ended, 3 cancelled.
struct TouchScriptData {
    int actionType;
    void* nativeObject;
    Touch* touch;
    Event* event;
};

struct TouchesScriptData {
    int actionType;
    void* nativeObject;
    const std::vector<Touch*>* touches;
    Event* event;
};

// A common event (kind 9): the script function held under the handler is
// called with the event name and, when there is one, the source pushed
// under its class name ("ge.Ref" when empty). Both texts are cut to 63
// bytes.
struct CommonScriptData {
    int handler = 0;
    char eventName[64] = {};
    Ref* eventSource = nullptr;
    char eventSourceClassName[64] = {};

    CommonScriptData(int handlerId, const char* name, Ref* source = nullptr, const char* className = nullptr);
};

struct SchedulerScriptData {
    int handler;
    float elapse;
    void* node;
};

class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;
    virtual ScriptType getScriptType() { return kScriptTypeNone; }
    virtual void removeScriptObjectByObject(Ref* object) {}
    // An object that is not reference counted has ended (see
    // ScriptEngineManager::uncountedObjectEnded): the engine forgets it.
    virtual void forgetUncountedObject(const void* object) {}
    virtual void removeScriptHandler(int handler) {}
    virtual int reallocateScriptHandler(int handler) { return 0; }
    virtual int executeString(const char* codes) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    virtual int executeGlobalFunction(const char* functionName) = 0;
    virtual int sendEvent(ScriptEvent* event) = 0;
    virtual bool handleAssert(const char* msg) = 0;
    virtual void setCalledFromScript(bool) {}
    virtual bool isCalledFromScript() { return false; }
    virtual bool parseConfig(int type, const char* str) = 0;
};

class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    static void destroyInstance();

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }
    // Deletes the previous engine when it differs from the new one.
    void setScriptEngine(ScriptEngineProtocol* engine);
    void removeScriptEngine();

    // Sends a node event (kind 0) with the action code; false when the call
    // came from a script or no engine is set.
    static bool sendNodeEventExtended(void* node, int action);

    // The owner of an engine object that is not reference counted (a physics
    // world or joint, an audio profile, a contact record, a singleton) calls
    // this as it ends the object, with the address scripts were given: every
    // script value naming it is emptied, so a script that kept one gets an
    // error instead of freed memory. Creates no manager; safe at any time.
    static void uncountedObjectEnded(const void* object);

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();
    ScriptEngineProtocol* _scriptEngine = nullptr;
};

}  // namespace ge
