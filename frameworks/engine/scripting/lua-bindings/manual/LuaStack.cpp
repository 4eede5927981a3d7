/*
 * Sets up one Lua state for the engine and runs scripts and handler functions in it. init() opens
 * the libraries and bindings and installs engineLoader, so require() and the script runners share
 * one path: readScript finds the bytes, luaLoadBuffer decrypts and compiles them, and
 * protectedCall runs the result. Calls work on the state's value stack: arguments are pushed
 * first, a handler's function is moved below them, and a message handler below that. The registry
 * maps the state back to its LuaStack, which lets plain C callbacks reach it.
 */
#include "scripting/lua-bindings/manual/LuaStack.h"

#include <cmath>
#include <limits>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/LogLevel.h"
#include "scripting/lua-bindings/generated/lua_ge_auto.h"
#include "scripting/lua-bindings/generated/lua_ge_experimental_auto.h"
#include "scripting/lua-bindings/generated/lua_ge_physics_auto.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaCStack.h"
#include "scripting/lua-bindings/manual/LuaClassCache.h"
#include "scripting/lua-bindings/manual/LuaGlobals.h"
#include "scripting/lua-bindings/manual/ScriptCipher.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/lua_ge_experimental_manual.h"
#include "scripting/lua-bindings/manual/lua_ge_manual.h"
#include "scripting/lua-bindings/manual/lua_ge_physics_manual.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

extern "C" {
#include "lauxlib.h"
#include "lualib.h"
}

namespace ge {
namespace {

char g_stackKey;  // its address keys the owning LuaStack in the registry

// Reduces a Lua result to an int: 2.9 gives 2, true gives 1, and 1e12 gives the largest int. The
// limits are tested before the cast because converting an out-of-range double is undefined in C++.
// lua_isnumber also accepts numeric strings, so "12" gives 12.
int toResultInt(lua_State* L, int index) {
    if (lua_isboolean(L, index)) return lua_toboolean(L, index);
    if (!lua_isnumber(L, index)) return 0;
    double d = lua_tonumber(L, index);
    if (std::isnan(d)) return 0;
    if (d >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (d <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(d);
}

// Message handler used when the scripts define no "__G__TRACKBACK__": the
// error text followed by the Lua traceback.
int tracebackHandler(lua_State* L) {
    // An error value may be a table or nil. It goes through tostring, which honours a __tostring
    // metamethod, so that the traceback has text to start from.
    if (!lua_isstring(L, 1)) {
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        lua_replace(L, 1);
    }
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "traceback");
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, 1);
            // Level 2 starts the traceback above this handler, which would otherwise be its first
            // entry.
            lua_pushinteger(L, 2);
            lua_call(L, 2, 1);
            return 1;
        }
    }
    // Without a usable debug.traceback the handler returns the bare message, dropping whatever the
    // lookup left above it.
    lua_settop(L, 1);
    return 1;
}

// Puts the message handler below the function at `functionIndex` (negative)
// and returns its absolute index; `own` tells whether it is ours.
int insertMessageHandler(lua_State* L, int functionIndex, bool* own) {
    // Looked up anew for each call, so a handler the scripts define or replace later takes effect
    // from the next call on.
    lua_getglobal(L, "__G__TRACKBACK__");
    *own = !lua_isfunction(L, -1);
    if (*own) {
        lua_pop(L, 1);
        lua_pushcfunction(L, tracebackHandler);
    }
    // With two arguments functionIndex is -3: the stack f, a, b, handler becomes handler, f, a, b.
    // The top is then 4, and 4 - 3 gives index 1, where the handler sits if nothing else was
    // below.
    lua_insert(L, functionIndex - 1);
    return lua_gettop(L) + functionIndex;  // the handler now sits below the function
}

// Reads a file found through the search paths (absolute paths as they are),
// deciphering encrypted resource files.
bool readFile(const std::string& name, std::string* bytes, std::string* fullPath) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return false;
    bool notify = files->isPopupNotify();
    files->setPopupNotify(false);  // missing candidates are expected here
    std::string full = files->searchFullPathForFilename(name);
    // Puts back the caller's setting rather than true, so popups that were already off stay off.
    files->setPopupNotify(notify);
    if (full.empty() || !files->isFileExist(full)) return false;
    Data data = files->getDataFromFile(full);
    if (data.isNull()) {
        bytes->clear();  // an empty script
    } else {
        bytes->assign(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
    }
    *fullPath = full;
    return true;
}

// The Lua package searcher of the engine: module names through the search
// paths and package.path, decrypting signed files.
int engineLoader(lua_State* L) {
    // Dots become slashes before the path patterns are filled in, so require("game.boot") looks
    // for the stem "game/boot". Argument 1 keeps the dotted name for the error message.
    std::string module = luaL_checkstring(L, 1);
    for (char& c : module) {
        if (c == '.') c = '/';
    }
    LuaStack* stack = LuaStack::fromState(L);
    std::string bytes, fullPath;
    if (!stack || !stack->readScript(module, &bytes, &fullPath)) {
        // Returning a string tells require that this searcher found nothing. It goes on to the
        // next one and shows the collected strings only if all fail. A file that is found but does
        // not load raises an error instead, which ends the search.
        lua_pushfstring(L, "\n\tno file '%s' in the search paths", module.c_str());
        return 1;
    }
    std::string chunkName = "@" + fullPath;
    if (stack->luaLoadBuffer(L, bytes.data(), static_cast<int>(bytes.size()), chunkName.c_str()) != 0) {
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(L, 1), fullPath.c_str(),
                          lua_tostring(L, -1));
    }
    return 1;
}

}  // namespace

LuaStack* LuaStack::create() {
    return createWith<LuaStack>(&LuaStack::init);
}

LuaStack::~LuaStack() {
    // The state is still null when init() gave up before creating it.
    if (_state) lua_close(_state);
}

// The registry is shared by all coroutines of a state, so any of their lua_State pointers finds
// the same owner. The result is null for a state that has no entry under the key.
LuaStack* LuaStack::fromState(lua_State* L) {
    lua_pushlightuserdata(L, &g_stackKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* stack = static_cast<LuaStack*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return stack;
}

bool LuaStack::init() {
    // LuaJIT's own limit ends a script's recursion through the library only
    // on a stack that holds it (LuaCStack.h).
    if (!lua::onScriptStack()) {
        log("ge: scripts need a thread with a %zu MB stack (lua::runOnScriptStack); this one has less",
            lua::kScriptStackSize >> 20);
        return false;
    }
    // The thread that runs init() counts as the main thread from here on; the handler calls
    // compare against it.
    _mainThread = std::this_thread::get_id();
    _state = luaL_newstate();
    if (!_state) {
        log("ge: cannot create the Lua state");
        return false;
    }
    lua_State* L = _state;
    // The owner is registered before the libraries and bindings are opened, so fromState() already
    // works for code that runs during the rest of the set-up.
    lua_pushlightuserdata(L, &g_stackKey);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);

    // The standard libraries come first because they create the package table that addLuaLoader
    // changes further down.
    luaL_openlibs(L);
    toluafix_open(L);
    lua::registerGlobalFunctions(L);
    lua::guardCoroutineStarts(L);
    register_all_ge(L);
    register_all_ge_manual(L);
    register_all_ge_experimental(L);
    register_all_ge_experimental_manual(L);
    register_all_ge_physics(L);
    register_all_ge_physics_manual(L);
    register_ge_utils_module(L);
    lua::registerGlobalMathFunctions(L);
    tolua_script_handler_mgr_open(L);
    lua::installClassCache(L);
    addLuaLoader(engineLoader);
    lua_settop(L, 0);
    return true;
}

bool LuaStack::isMainThread() const { return std::this_thread::get_id() == _mainThread; }

void LuaStack::addSearchPath(const char* path) {
    lua_State* L = _state;
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    // Copied before the pop, since the characters belong to the Lua string. A path that is neither
    // string nor number counts as empty.
    std::string current = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    // The new pattern goes in front, so the directory added last is searched first: "src" turns
    // "./?.lua" into "src/?.lua;./?.lua".
    std::string updated = std::string(path) + "/?.lua;" + current;
    lua_pushlstring(L, updated.data(), updated.size());
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);
}

void LuaStack::addLuaLoader(lua_CFunction loader) {
    if (!loader) return;
    lua_State* L = _state;
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
        // After the preload searcher: shift the others up by one.
        int count = static_cast<int>(lua_objlen(L, -1));
        // Runs from the top down so that no entry is overwritten before it has moved. With four
        // loaders, 4 moves to 5, 3 to 4 and 2 to 3, which frees slot 2. A loader added later
        // therefore comes before one added earlier.
        for (int i = count; i >= 2; --i) {
            lua_rawgeti(L, -1, i);
            lua_rawseti(L, -2, i + 1);
        }
        lua_pushcfunction(L, loader);
        lua_rawseti(L, -2, 2);
    }
    lua_pop(L, 2);
}

// Builds the candidate names in order and reads the first that exists. For "main.lua" and the path
// "./?.lua;src/?.lua" these are "main.lua", "./main.lua" and "src/main.lua". A name without the
// extension is tried only through the patterns.
bool LuaStack::readScript(const std::string& name, std::string* bytes, std::string* fullPath) {
    std::vector<std::string> candidates;
    bool isFile = name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0;
    if (isFile) candidates.push_back(name);
    std::string stem = isFile ? name.substr(0, name.size() - 4) : name;

    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "path");
    std::string path = lua_isstring(_state, -1) ? lua_tostring(_state, -1) : "";
    lua_pop(_state, 2);
    size_t start = 0;
    // The comparison includes the end so that the last pattern is handled like the others. After
    // it, start is size + 1 and the loop stops. An empty path makes one pass, with an empty
    // pattern that is skipped.
    while (start <= path.size()) {
        size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        std::string pattern = path.substr(start, end - start);
        start = end + 1;
        size_t mark = pattern.find('?');
        if (pattern.empty() || mark == std::string::npos) continue;
        std::string candidate = pattern;
        while ((mark = candidate.find('?')) != std::string::npos) candidate.replace(mark, 1, stem);
        // A pattern such as "?.lua" turns "main.lua" back into itself, which already heads the
        // list.
        if (candidate != name) candidates.push_back(candidate);
    }
    for (const std::string& candidate : candidates) {
        if (readFile(candidate, bytes, fullPath)) return true;
    }
    return false;
}

void LuaStack::removeScriptObjectByObject(Ref* object) {
    if (!object || object->_luaID == 0) return;
    toluafix_remove_geobject_by_refid(_state, object->_luaID);
}

void LuaStack::removeScriptHandler(int handler) {
    if (handler != 0) toluafix_remove_function_by_refid(_state, handler);
}

int LuaStack::reallocateScriptHandler(int handler) {
    int top = lua_gettop(_state);
    int result = -1;
    if (pushFunctionByHandler(handler)) result = toluafix_ref_function(_state, -1, 0);
    // Restores the height whether or not a function was pushed, so the caller's values stay as
    // they were.
    lua_settop(_state, top);
    return result;
}

int LuaStack::executeString(const char* codes) {
    if (!codes) return 0;
    if (luaL_loadstring(_state, codes) != 0) {
        // Compile errors never reach a message handler, so they must be logged here.
        reportError(_state, true);
        clean();
        return 0;
    }
    int result = executeFunction(0);
    // Empties the whole stack of the current call frame, including values the caller had pushed
    // before. The same holds for the other runners that end in clean().
    clean();
    return result;
}

int LuaStack::executeScriptFile(const char* filename) {
    int result = 0;
    std::string error;
    // The error text is dropped here; a failure shows only as 0, which a script may also return.
    // runScriptFile tells the two apart.
    runFile(filename, &result, &error);
    return result;
}

bool LuaStack::runScriptFile(const char* filename, std::string* error) {
    int result = 0;
    return runFile(filename, &result, error);
}

bool LuaStack::runFile(const char* filename, int* result, std::string* error) {
    if (!filename) {
        *error = "no script file named";
        return false;
    }
    std::string bytes, fullPath;
    if (!readScript(filename, &bytes, &fullPath)) {
        *error = std::string("cannot open script file '") + filename + "'";
        // No Lua error value exists for a missing file, so this is logged directly rather than
        // through reportError.
        logError("[LUA ERROR] %s", error->c_str());
        clean();
        return false;
    }
    std::string chunkName = std::string("@") + filename;
    if (luaLoadBuffer(_state, bytes.data(), static_cast<int>(bytes.size()), chunkName.c_str()) != 0) {
        reportError(_state, true);
        *error = _lastError;
        clean();
        return false;
    }
    // callFunction takes the chunk and the message handler off the stack. The error text outlives
    // that and clean() because reportError copied it into _lastError.
    const bool ran = callFunction(0, result);
    clean();
    if (!ran) *error = _lastError;
    return ran;
}

// Whatever the failure, exactly one error value is left above the message handler, so callers
// clean up the same way for a refused call and a failed one.
bool LuaStack::protectedCall(lua_State* L, int numArgs, int numResults, int handlerIndex, bool ownHandler) {
    // Tested before the increment, so 128 calls may be active inside each other and the next one
    // is refused. The C stack check can refuse earlier.
    const bool tooDeep = _nestedCalls >= kMaxNestedCalls;
    if (tooDeep || !lua::cStackAllowsCall()) {
        lua_pop(L, numArgs + 1);  // the function and its arguments, as a failed call leaves only its error
        if (tooDeep) {
            lua_pushfstring(L, "Lua handlers nested more than %d calls deep; this one is not run", kMaxNestedCalls);
        } else {
            lua_pushstring(L, "Lua handlers nested too deep for the C stack; this one is not run");
        }
        reportError(L, true);
        return false;
    }
    ++_nestedCalls;
    const int status = lua_pcall(L, numArgs, numResults, handlerIndex);
    // lua_pcall returns after a Lua error instead of jumping past this function, so the count is
    // taken back for failed calls too.
    --_nestedCalls;
    // The script's own message handler reports its errors, unless it failed
    // itself: then nothing would tell of the error.
    if (status != 0) reportError(L, ownHandler || status == LUA_ERRERR);
    return status == 0;
}

void LuaStack::reportError(lua_State* L, bool logIt) {
    // lua_tostring gives null for anything but strings and numbers; a table then reads "(an error
    // object of type table)".
    const char* text = lua_tostring(L, -1);
    _lastError = text ? text : std::string("(an error object of type ") + luaL_typename(L, -1) + ")";
    if (logIt) logError("[LUA ERROR] %s", _lastError.c_str());
}

int LuaStack::executeGlobalFunction(const char* functionName) {
    lua_getglobal(_state, functionName);
    if (!lua_isfunction(_state, -1)) {
        logError("[LUA ERROR] name '%s' does not represent a Lua function", functionName);
        clean();
        return 0;
    }
    int result = executeFunction(0);
    clean();
    return result;
}

void LuaStack::clean() { lua_settop(_state, 0); }
void LuaStack::pushInt(int value) { lua_pushinteger(_state, value); }
void LuaStack::pushFloat(float value) { lua_pushnumber(_state, value); }
// Passed as a double, which holds whole numbers exactly up to 2^53; larger values are rounded.
void LuaStack::pushLong(long value) { lua_pushnumber(_state, static_cast<lua_Number>(value)); }
void LuaStack::pushBoolean(bool value) { lua_pushboolean(_state, value); }
void LuaStack::pushString(const char* text) {
    if (text) {
        lua_pushstring(_state, text);
    } else {
        lua_pushnil(_state);
    }
}
void LuaStack::pushString(const char* bytes, int length) {
    // The explicit length keeps zero bytes inside the text. Null bytes or a length of zero or less
    // push an empty string, whereas the overload above pushes nil for null.
    lua_pushlstring(_state, bytes ? bytes : "", bytes && length > 0 ? static_cast<size_t>(length) : 0);
}
void LuaStack::pushNil() { lua_pushnil(_state); }

void LuaStack::pushObject(Ref* object, const char* typeName) {
    if (!object) {
        lua_pushnil(_state);
        return;
    }
    toluafix_push_geobject(_state, static_cast<int>(object->_ID), &object->_luaID, object, typeName);
}

void LuaStack::pushLuaValue(const LuaValue& value) {
    // Each case pushes one value, which the table builders below rely on. Nested dictionaries and
    // arrays recurse through here, and a null object becomes nil.
    switch (value.getType()) {
        case LuaValueType::Int: pushInt(value.intValue()); break;
        case LuaValueType::Float: pushFloat(value.floatValue()); break;
        case LuaValueType::Boolean: pushBoolean(value.booleanValue()); break;
        case LuaValueType::String:
            pushString(value.stringValue().data(), static_cast<int>(value.stringValue().size()));
            break;
        case LuaValueType::Dict: pushLuaValueDict(value.dictValue()); break;
        case LuaValueType::Array: pushLuaValueArray(value.arrayValue()); break;
        case LuaValueType::Object: pushObject(value.objectValue(), value.getObjectTypeName().c_str()); break;
    }
}

void LuaStack::pushLuaValueDict(const LuaValueDict& dict) {
    // Room for the table, a key and a value. Each nested level asks again for its own slots, so
    // deep values do not outrun the stack.
    lua_checkstack(_state, 3);
    lua_createtable(_state, 0, static_cast<int>(dict.size()));
    for (const auto& [key, value] : dict) {
        lua_pushlstring(_state, key.data(), key.size());
        pushLuaValue(value);
        lua_rawset(_state, -3);
    }
}

void LuaStack::pushLuaValueArray(const LuaValueArray& array) {
    lua_checkstack(_state, 3);
    lua_createtable(_state, static_cast<int>(array.size()), 0);
    // Lua sequences start at 1. An element that pushes nil still uses up its index, leaving a hole
    // rather than moving later elements down.
    int index = 1;
    for (const LuaValue& value : array) {
        pushLuaValue(value);
        lua_rawseti(_state, -2, index++);
    }
}

bool LuaStack::pushFunctionByHandler(int handler) {
    toluafix_get_function_by_refid(_state, handler);
    if (!lua_isfunction(_state, -1)) {
        logError("[LUA ERROR] function refid '%d' does not reference a Lua function", handler);
        // The lookup leaves a value even when it is no function. Removing it means a false return
        // leaves the stack unchanged.
        lua_pop(_state, 1);
        return false;
    }
    return true;
}

// Takes the function and its arguments off the stack on every path and leaves nothing behind.
// `result` is written only on success, so callers set their default first.
bool LuaStack::callFunction(int numArgs, int* result) {
    lua_State* L = _state;
    int functionIndex = -(numArgs + 1);
    if (!lua_isfunction(L, functionIndex)) {
        log("value at stack [%d] is not function", functionIndex);
        lua_pop(L, numArgs + 1);
        return false;
    }
    bool ownHandler = false;
    int handlerIndex = insertMessageHandler(L, functionIndex, &ownHandler);
    if (!protectedCall(L, numArgs, 1, handlerIndex, ownHandler)) {
        lua_pop(L, 2);  // error, handler
        return false;
    }
    *result = toResultInt(L, -1);
    lua_pop(L, 2);  // result, handler
    return true;
}

int LuaStack::executeFunction(int numArgs) {
    int result = 0;
    callFunction(numArgs, &result);
    return result;
}

int LuaStack::executeFunctionByHandler(int handler, int numArgs) {
    lua_State* L = _state;
    // The height below the arguments: with five values on the stack and two arguments, it is 3.
    // Resetting to it drops the arguments even when the handler holds no function.
    int base = lua_gettop(L) - numArgs;
    if (base < 0) base = 0;
    if (!isMainThread()) {
        log("ge: Lua handler %d called off the main thread; not run", handler);
        return 0;
    }
    int result = 0;
    if (pushFunctionByHandler(handler)) {
        // The function was pushed last but has to lie below its arguments: a, b, f becomes f, a,
        // b.
        if (numArgs > 0) lua_insert(L, -(numArgs + 1));
        result = executeFunction(numArgs);
    }
    lua_settop(L, base);
    return result;
}

int LuaStack::executeFunction(int handler, int numArgs, int numResults,
                              const std::function<void(lua_State*, int)>& reader) {
    lua_State* L = _state;
    int base = lua_gettop(L) - numArgs;
    if (base < 0) base = 0;
    if (!isMainThread()) {
        log("ge: Lua handler %d called off the main thread; not run", handler);
        return 0;
    }
    if (!pushFunctionByHandler(handler)) {
        lua_settop(L, base);
        return 0;
    }
    int functionIndex = -(numArgs + 1);
    if (numArgs > 0) lua_insert(L, functionIndex);
    bool ownHandler = false;
    int handlerIndex = insertMessageHandler(L, functionIndex, &ownHandler);
    int result = 0;
    if (protectedCall(L, numArgs, numResults, handlerIndex, ownHandler)) {
        // The results are the top `numResults` values while the reader runs and are dropped right
        // afterwards, so it must copy any string it wants to keep.
        if (numResults > 0 && reader) reader(L, numResults);
        result = 1;
    }
    lua_settop(L, base);
    return result;
}

bool LuaStack::handleAssert(const char* msg) { return false; }

void LuaStack::setXXTEAKeyAndSign(const char* key, int keyLength, const char* sign, int signLength) {
    // The old key and sign go first, so a call with a null or empty argument turns decryption off.
    cleanupXXTEAKeyAndSign();
    if (key && sign && keyLength > 0 && signLength > 0) {
        _xxteaKey.assign(key, static_cast<size_t>(keyLength));
        _xxteaSign.assign(sign, static_cast<size_t>(signLength));
        _xxteaEnabled = true;
    }
}

void LuaStack::cleanupXXTEAKeyAndSign() {
    // Overwrites the key's characters before clear(), which by itself only resets the length.
    _xxteaKey.assign(_xxteaKey.size(), '\0');
    _xxteaKey.clear();
    _xxteaSign.clear();
    _xxteaEnabled = false;
}

int LuaStack::luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName) {
    std::string_view data(chunk, chunkSize > 0 ? static_cast<size_t>(chunkSize) : 0);
    std::string plain;
    // A script without the sign is loaded as it is, even while a key is set, so plain and signed
    // files can be mixed.
    if (_xxteaEnabled && lua::hasScriptSign(data, _xxteaSign)) {
        if (!lua::decryptScript(data, _xxteaKey, _xxteaSign, &plain)) {
            // Mimics a failed luaL_loadbuffer, with one message on the stack and a non-zero
            // status, so callers need no separate case for decryption.
            lua_pushfstring(L, "%s: signed script cannot be decrypted", chunkName);
            return LUA_ERRSYNTAX;
        }
        // `data` now points into `plain`, which is declared outside this block so that it lives
        // until the chunk is loaded.
        data = plain;
    }
    // Done after decryption, so a mark inside a signed script is removed as well.
    if (data.size() >= 3 && data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);  // UTF-8 BOM
    return luaL_loadbuffer(L, data.data(), data.size(), chunkName);
}

}  // namespace ge
