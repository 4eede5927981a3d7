// The hand-written class ge.WebSocket: a connection that belongs to Lua and
// is its own delegate, calling the script's handlers of kinds 16 to 19
// (open, message, close, error) registered for it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ScriptEngine.h"
#include "network/WebSocket.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaModules.h"
#include "scripting/lua-bindings/manual/LuaStack.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/LuaUncountedBoxes.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "tolua++.h"
}

namespace ge::lua {
namespace {

constexpr const char* kWebSocketType = "ge.WebSocket";
using HandlerType = ScriptHandlerMgr::HandlerType;

// A binary message reaches the script as a table with one entry per byte
// (16 bytes of Lua memory each): a longer one fails the connection.
constexpr uint64_t kMaxBinaryMessageBytes = 4ull << 20;

class LuaWebSocket : public network::WebSocket, public network::WebSocket::Delegate {
public:
    LuaWebSocket() { setMaxBinaryMessageBytes(kMaxBinaryMessageBytes); }

    // The handlers go first, then the connection closes and its sub-thread
    // ends while this object is still whole (the base's destructor would
    // call a delegate already gone; a socket that failed is closing, and its
    // sub-thread may still be calling this object).
    ~LuaWebSocket() override {
        ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
        close();
        endSubThread();
    }

    // What the script reads of the connection moves only as its events reach
    // the main thread, before their handlers run: between two lines of a
    // script the state stays as the last event left it, whatever the
    // socket's own thread has met meanwhile (a refused connection fails
    // there at once).
    State stateSeenByScript() const { return _seenState; }

    // A script's close: a socket that had already failed on its own thread
    // reports its error and close later, through the main thread's queue;
    // until then the script sees it closing.
    void closeFromScript() {
        close();
        if (_seenState == State::CONNECTING || _seenState == State::OPEN) _seenState = State::CLOSING;
    }

    void onOpen(network::WebSocket* ws) override {
        _seenState = State::OPEN;
        callWithEmptyString(ws, HandlerType::WEBSOCKET_OPEN);
    }
    void onClose(network::WebSocket* ws) override {
        _seenState = State::CLOSED;
        callWithEmptyString(ws, HandlerType::WEBSOCKET_CLOSE);
    }
    void onError(network::WebSocket*, const network::WebSocket::ErrorCode&) override { _seenState = State::CLOSING; }

    void onMessage(network::WebSocket* ws, const network::WebSocket::Data& data) override {
        auto* self = dynamic_cast<LuaWebSocket*>(ws);
        if (!self) return;
        int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(self, HandlerType::WEBSOCKET_MESSAGE);
        LuaEngine* engine = LuaEngine::getInstance();
        if (handler <= 0 || !engine || !engine->getLuaStack()) return;
        LuaStack* stack = engine->getLuaStack();
        if (!data.isBinary) {
            stack->pushString(data.bytes, static_cast<int>(data.len));
            stack->executeFunctionByHandler(handler, 1);
        } else if (data.bytes) {
            lua_State* L = stack->getLuaState();
            lua_createtable(L, static_cast<int>(data.len), 0);
            for (int64_t i = 0; i < data.len; ++i) {
                lua_pushinteger(L, static_cast<unsigned char>(data.bytes[i]));
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            stack->executeFunctionByHandler(handler, 1);
        }
        stack->clean();
    }

private:
    State _seenState = State::CONNECTING;

    static void callWithEmptyString(network::WebSocket* ws, HandlerType type) {
        auto* self = dynamic_cast<LuaWebSocket*>(ws);
        if (!self) return;
        int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(self, type);
        if (handler == 0) return;
        CommonScriptData data(handler, "");
        ScriptEvent event{kCommonEvent, &data};
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            engine->sendEvent(&event);
        }
    }
};

LuaWebSocket* self(lua_State* L) {
    return static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr));
}

int collect(lua_State* L) {
    delete static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

int pushNew(lua_State* L, const std::string& url, const std::vector<std::string>& protocols) {
    auto* ws = new LuaWebSocket();
    ws->init(*ws, url, protocols.empty() ? nullptr : &protocols);
    ge::lua::pushOwnedBox(L, ws, kWebSocketType);
    return 1;
}

// tolua++'s string check passes nil; a nil URL or protocol gives no text,
// so it is refused here with the function's own error.
bool isText(lua_State* L, int index, tolua_Error* err) {
    if (!tolua_isstring(L, index, 0, err)) return false;
    if (!lua_isnil(L, index)) return true;
    err->index = index;
    err->array = 0;
    err->type = "string";
    return false;
}

// A handler kind: 0 open, 1 message, 2 close, 3 error. Any other number
// would land on another object's kind of handler, so it is refused.
bool isKind(lua_State* L, int index, tolua_Error* err) {
    if (!tolua_isnumber(L, index, 0, err)) return false;
    const lua_Number kind = lua_tonumber(L, index);
    if (kind >= 0 && kind <= 3 && kind == static_cast<int>(kind)) return true;
    err->index = index;
    err->array = 0;
    err->type = "kind 0..3";
    return false;
}

int create(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, kWebSocketType, 0, &err) || !isText(L, 2, &err) || !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'create'.", &err);
        return 0;
    }
    return pushNew(L, lua_tostring(L, 2), {});
}

int createByAProtocol(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, kWebSocketType, 0, &err) || !isText(L, 2, &err) || !isText(L, 3, &err) ||
        !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'createByAProtocol'.", &err);
        return 0;
    }
    return pushNew(L, lua_tostring(L, 2), {lua_tostring(L, 3)});
}

int createByProtocolArray(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, kWebSocketType, 0, &err) || !isText(L, 2, &err) ||
        !tolua_isusertype(L, 3, "GEArray", 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'createByProtocolArray'.", &err);
        return 0;
    }
    // No script can hold a "GEArray" in this engine; such an array would give
    // its string elements as the protocols.
    return pushNew(L, lua_tostring(L, 2), {});
}

int getReadyState(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'getReadyState'.", &err);
        return 0;
    }
    LuaWebSocket* ws = self(L);
    lua_pushnumber(L, ws ? static_cast<lua_Number>(ws->stateSeenByScript()) : -1);
    return 1;
}

int close(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'close'.", &err);
        return 0;
    }
    if (LuaWebSocket* ws = self(L)) ws->closeFromScript();
    return 0;
}

int sendString(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'sendString'.", &err);
        return 0;
    }
    LuaWebSocket* ws = self(L);
    size_t length = 0;
    const char* data = lua_tolstring(L, 2, &length);
    bool sent = false;
    if (ws && data) {
        // A socket that is not open sends nothing and says so in the log:
        // the script hears it as false.
        if (std::char_traits<char>::length(data) == length) {
            sent = ws->send(std::string(data, length));
        } else {
            sent = ws->send(reinterpret_cast<const unsigned char*>(data), static_cast<unsigned int>(length));
        }
    }
    lua_pushboolean(L, sent);
    return 1;
}

int registerScriptHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) ||
        !isKind(L, 3, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &err);
        return 0;
    }
    LuaWebSocket* ws = self(L);
    if (!ws) return 0;
    int handler = toluafix_ref_function(L, 2, 0);
    auto type = static_cast<HandlerType>(static_cast<int>(lua_tonumber(L, 3)) +
                                         static_cast<int>(HandlerType::WEBSOCKET_OPEN));
    ScriptHandlerMgr::getInstance()->addObjectHandler(ws, handler, type);
    return 0;
}

int unregisterScriptHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !isKind(L, 2, &err) || !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'unregisterScriptHandler'.", &err);
        return 0;
    }
    LuaWebSocket* ws = self(L);
    if (!ws) return 0;
    auto type = static_cast<HandlerType>(static_cast<int>(lua_tonumber(L, 2)) +
                                         static_cast<int>(HandlerType::WEBSOCKET_OPEN));
    ScriptHandlerMgr::getInstance()->removeObjectHandler(ws, type);
    return 0;
}

}  // namespace

int register_web_socket(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kWebSocketType);
    tolua_module(L, "ge", 0);
    tolua_beginmodule(L, "ge");
    tolua_cclass(L, "WebSocket", kWebSocketType, "", collect);
    tolua_beginmodule(L, "WebSocket");
    tolua_function(L, "create", create);
    tolua_function(L, "createByAProtocol", createByAProtocol);
    tolua_function(L, "createByProtocolArray", createByProtocolArray);
    tolua_function(L, "getReadyState", getReadyState);
    tolua_function(L, "close", close);
    tolua_function(L, "sendString", sendString);
    tolua_function(L, "registerScriptHandler", registerScriptHandler);
    tolua_function(L, "unregisterScriptHandler", unregisterScriptHandler);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

}  // namespace ge::lua
