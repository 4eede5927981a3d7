#pragma once
// The Lua script engine: the ScriptEngineProtocol the rest of the engine
// calls for script execution and handler dispatch. Main thread only.
#include <functional>
#include <string>

#include "core/RefPtr.h"
#include "core/ScriptEngine.h"
#include "scripting/lua-bindings/manual/LuaStack.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"

namespace ge {

// Record of the engine callbacks that go through handleEvent.
struct BasicScriptData;

// Armature events (handler kind 35): handleEvent's data is a BasicScriptData
// whose object is the wrapper holding the handler and whose value is an
// ArmatureWrapperEvent. The armature and bone are pushed under their studio
// class names.
struct ArmatureMovementEvent {
    Ref* armature;
    int movementType;  // 0 started, 1 completed, 2 loop completed
    std::string movementID;
};
struct ArmatureFrameEvent {
    Ref* bone;
    std::string frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};
struct ArmatureWrapperEvent {
    enum { kMovementEvent = 0, kFrameEvent = 1, kAsyncLoadPercent = 2 };
    int eventType;
    void* eventData;  // ArmatureMovementEvent, ArmatureFrameEvent or float
};

class LuaEngine : public ScriptEngineProtocol {
public:
    // Created on first use with its stack, whose state already holds "ge".
    static LuaEngine* getInstance();
    static LuaEngine* defaultEngine() { return getInstance(); }
    // Deletes the instance (through the ScriptEngineManager when it holds it).
    static void destroyInstance();

    ~LuaEngine() override;

    LuaStack* getLuaStack() const { return _stack.get(); }

    void addSearchPath(const char* path);
    void addLuaLoader(lua_CFunction loader);

    ScriptType getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref* object) override;
    void forgetUncountedObject(const void* object) override;
    void removeScriptHandler(int handler) override;
    int reallocateScriptHandler(int handler) override;
    int executeString(const char* codes) override;
    int executeScriptFile(const char* filename) override;
    int executeGlobalFunction(const char* functionName) override;
    int sendEvent(ScriptEvent* event) override;
    bool handleAssert(const char* msg) override;
    bool parseConfig(int type, const char* str) override;

    // Engine callbacks keyed by handler kind, with the object and a value.
    int handleEvent(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                    const std::function<void(lua_State*, int)>& reader);

private:
    LuaEngine() = default;
    bool init();

    int handleScheduleEvent(void* data);
    int handleCommonEvent(void* data);
    int handleMenuClickedEvent(void* data);
    int handleTouchEvent(void* data);
    int handleTouchesEvent(void* data);
    int handleKeypadEvent(void* data);
    int handleAccelerometerEvent(void* data);
    int handleControlEvent(void* data);
    int handleArmatureEvent(void* data);

    RefPtr<LuaStack> _stack;
};

}  // namespace ge
