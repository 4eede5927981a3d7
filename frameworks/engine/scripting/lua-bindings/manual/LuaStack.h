#pragma once
// The wrapper of the engine's Lua state: set-up, script loading (plain and
// signed), pushes, and protected calls of Lua handlers. Main thread only.
#include <functional>
#include <string>
#include <thread>

#include "core/Ref.h"
#include "scripting/lua-bindings/manual/LuaValue.h"

extern "C" {
#include "lua.h"
}

namespace ge {

class LuaStack : public Ref {
public:
    static LuaStack* create();
    ~LuaStack() override;

    lua_State* getLuaState() const { return _state; }

    // Prepends "<path>/?.lua" to package.path.
    void addSearchPath(const char* path);
    // Inserts a loader into package.loaders after the preload searcher.
    void addLuaLoader(lua_CFunction loader);

    void removeScriptObjectByObject(Ref* object);
    void removeScriptHandler(int handler);
    // A second id for the same function; -1 when `handler` holds none.
    int reallocateScriptHandler(int handler);

    // Each returns the chunk's first result as an integer (0 on error) and
    // leaves the stack empty.
    int executeString(const char* codes);
    int executeScriptFile(const char* filename);
    int executeGlobalFunction(const char* functionName);
    // Runs a script file as executeScriptFile does, but tells whether it
    // ran: false when it cannot be read, does not compile or raises, with
    // the error's text (its traceback included, when the message handler
    // gave one) in `error`.
    bool runScriptFile(const char* filename, std::string* error);

    void clean();
    void pushInt(int value);
    void pushFloat(float value);
    void pushLong(long value);
    void pushBoolean(bool value);
    void pushString(const char* text);
    void pushString(const char* bytes, int length);
    void pushNil();
    void pushObject(Ref* object, const char* typeName);
    void pushLuaValue(const LuaValue& value);
    void pushLuaValueDict(const LuaValueDict& dict);
    void pushLuaValueArray(const LuaValueArray& array);
    // Pushes the function of `handler`; false (and a log line) when it holds none.
    bool pushFunctionByHandler(int handler);

    // Calls the function below `numArgs` arguments; returns its first result
    // as an integer (number truncated, boolean 0/1), 0 on error.
    int executeFunction(int numArgs);
    // Calls the handler's function with the `numArgs` values on top; the
    // stack is back to where it was before the arguments afterwards.
    int executeFunctionByHandler(int handler, int numArgs);
    // Calls with `numResults` results and hands them to `reader`. 1 when the
    // function ran, 0 when it failed or `handler` holds no function.
    int executeFunction(int handler, int numArgs, int numResults,
                        const std::function<void(lua_State*, int)>& reader);

    bool handleAssert(const char* msg);

    void setXXTEAKeyAndSign(const char* key, int keyLength, const char* sign, int signLength);
    void cleanupXXTEAKeyAndSign();
    // Loads a chunk, decrypting it first when it carries the sign.
    int luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName);

    // Reads a script through the search paths and the package path. False when
    // no file is found; `fullPath` names what was read.
    bool readScript(const std::string& name, std::string* bytes, std::string* fullPath);

    static LuaStack* fromState(lua_State* L);

protected:
    friend struct CreateAccess;
    LuaStack() = default;
    bool init();

private:
    bool isMainThread() const;
    bool runFile(const char* filename, int* result, std::string* error);
    // executeFunction's call: false when the function failed (or was none).
    bool callFunction(int numArgs, int* result);
    // Logs a failed call's error and keeps its text for runScriptFile.
    void reportError(lua_State* L, bool log);
    // lua_pcall for the engine's calls into Lua, refused (logged, false) past
    // kMaxNestedCalls calls inside each other: a handler that makes the engine
    // call a handler again, without end, would overflow the C stack first.
    bool protectedCall(lua_State* L, int numArgs, int numResults, int handlerIndex, bool ownHandler);

    static constexpr int kMaxNestedCalls = 128;
    int _nestedCalls = 0;

    std::string _lastError;

    lua_State* _state = nullptr;
    std::thread::id _mainThread;
    bool _xxteaEnabled = false;
    std::string _xxteaKey;
    std::string _xxteaSign;
};

}  // namespace ge
