// The hand-written class ge.XMLHttpRequest: a browser-style request object
// that belongs to Lua and sends through the engine's HTTP client.
//
//   local xhr = ge.XMLHttpRequest:new()
//   xhr:open("POST", url)                 -- GET, POST, PUT, DELETE
//   xhr:setRequestHeader("X-Game", "1")
//   xhr.responseType = "arraybuffer"     -- "" or "text" (default) or "arraybuffer"
//   xhr.timeout = 2000                   -- milliseconds; 0: the client's own limits
//   xhr:registerScriptHandler(function() print(xhr.status, xhr.response) end)
//   xhr:send(body)
//
// The handler (kind 30) runs once per send, on the main thread, when the
// reply has arrived, the transfer failed or the timeout passed; readyState
// is then 4. A failed transfer or a timeout leaves status 0 and an empty
// response. `abort` drops the request in flight without calling the handler.
#include <strings.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Scheduler.h"
#include "network/HttpClient.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"
#include "core/LoggableURL.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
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

// Creating the box, checking self and registering the class all use this one name; they have to
// agree or self is not recognised.
constexpr const char* kType = "ge.XMLHttpRequest";
using HandlerType = ScriptHandlerMgr::HandlerType;
using network::HttpRequest;
using network::HttpResponse;

// Scripts read these numbers as readyState. The class below sets just 0, 1 and 4: a request goes
// from OPENED straight to DONE, because the reply is handled in one piece.
enum ReadyState { UNSENT = 0, OPENED = 1, HEADERS_RECEIVED = 2, LOADING = 3, DONE = 4 };

// A header name is a token; a value holds no line break or NUL.
bool isHeaderName(const std::string& name) {
    // The header is stored as one "name: value" line, so a blank or colon inside the name would
    // change how that line reads. "X-Game" passes, "X Game" fails at the space (code 32), and an
    // empty name is refused here.
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c <= 32 || c >= 127 || std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) !=
                                       std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// The explicit length 3 makes the NUL part of the searched set; without it the literal would end
// at that NUL and just the two line break characters would be looked for.
bool isHeaderValue(const std::string& value) { return value.find_first_of("\r\n\0", 0, 3) == std::string::npos; }

// The method as the client knows it: all lower or all upper case.
HttpRequest::Type methodOf(const std::string& method) {
    // Mixed case matches neither column: "POST" and "post" give POST, while "Post" falls through
    // to NONE.
    static const struct {
        const char* upper;
        const char* lower;
        HttpRequest::Type type;
    } kMethods[] = {{"GET", "get", HttpRequest::Type::GET},
                    {"POST", "post", HttpRequest::Type::POST},
                    {"PUT", "put", HttpRequest::Type::PUT},
                    {"DELETE", "delete", HttpRequest::Type::DELETE}};
    for (const auto& m : kMethods) {
        if (method == m.upper || method == m.lower) return m.type;
    }
    return HttpRequest::Type::NONE;
}

// The request object behind the Lua box. The order of calls is open, setRequestHeader, send; then
// either finish stores the reply and calls the handler, or abort resets the object without calling
// it. Lua owns one reference and a request in flight holds another, so the object can outlive its
// box. Replies are matched by _generation: open, send, abort and a timeout each raise it, and a
// reply that carries an older number is ignored.
class LuaXMLHttpRequest : public Ref {
public:
    // The frame callback holds a bare this and the handlers are filed under this object, so both
    // have to go before the memory does.
    ~LuaXMLHttpRequest() override {
        stopTimer();
        ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
    }

    // Starts over on the same object. Request headers and the old reply are cleared, while
    // responseType, timeout and the registered handler carry over to the next send.
    void open(const std::string& method, const std::string& url) {
        ++_generation;  // a reply of an earlier send is no longer ours
        stopTimer();
        _method = methodOf(method);
        _url = url;
        _requestHeaders.clear();
        clearResponse();
        _sent = false;
        _readyState = OPENED;
    }

    // A refused header leaves the list as it was. The same name set twice gives two lines; nothing
    // is merged or replaced.
    bool setRequestHeader(const std::string& name, const std::string& value) {
        if (!isHeaderName(name) || !isHeaderValue(value)) return false;
        _requestHeaders.push_back(name + ": " + value);
        return true;
    }

    // Expects isOpened() to hold, which the Lua binding checks. The body is taken by length, so it
    // may contain NUL bytes.
    void send(const char* body, size_t length) {
        auto* request = new HttpRequest();
        request->setRequestType(_method);
        request->setUrl(_url);
        request->setHeaders(_requestHeaders);
        // With the other methods the body passed by the script is dropped.
        if (_method == HttpRequest::Type::POST || _method == HttpRequest::Type::PUT) {
            request->setRequestData(body, length);
        }
        // The lambda keeps the number of its own send. Example on a new object: open makes it 1,
        // send makes it 2 and the lambda stores 2; an abort makes it 3, so the reply finds 2 != 3
        // and is ignored.
        const unsigned generation = ++_generation;
        // Held by the request until the reply arrives, also when the script
        // lets go of it; let go with the request when the engine's end
        // stops it first.
        request->setResponseCallback([self = RefPtr<LuaXMLHttpRequest>(this), generation](network::HttpClient*,
                                                                                           HttpResponse* response) {
            if (generation == self->_generation) self->finish(response);
        });
        // Flag and timer are set before the request is handed over, so finish would find them
        // complete however early the reply came.
        _sent = true;
        startTimer();
        network::HttpClient::getInstance()->sendImmediate(request);
        // Gives up the reference from new; from here on the request lives by the references others
        // hold.
        request->release();
    }

    // The client is not told: the raised generation is what makes a later reply ignored. The
    // request keeps its reference to this object until it lets go of the callback.
    void abort() {
        ++_generation;
        stopTimer();
        clearResponse();
        _sent = false;
        _readyState = UNSENT;
    }

    // readyState stays OPENED while a transfer runs, so _sent is what tells "may still add headers
    // or send" from "already sent". After DONE the script has to call open again.
    bool isOpened() const { return _readyState == OPENED && !_sent; }

    int readyState() const { return _readyState; }
    long status() const { return _status; }
    const std::string& statusText() const { return _statusText; }
    const std::string& body() const { return _body; }
    bool textResponse() const { return _responseType.empty() || _responseType == "text"; }
    const std::string& responseType() const { return _responseType; }
    bool setResponseType(const std::string& type) {
        if (type != "" && type != "text" && type != "arraybuffer") return false;
        _responseType = type;
        return true;
    }
    double timeout() const { return _timeoutMs; }
    // A negative number or NaN fails the comparison and becomes 0, which means no timer. The value
    // is read when send starts the timer, so a change during a transfer counts from the next send.
    void setTimeout(double milliseconds) { _timeoutMs = milliseconds > 0 ? milliseconds : 0; }

    // The value of the reply's header `name` (any case); several are joined
    // by ", ". False when the reply has none.
    bool responseHeader(const std::string& name, std::string* value) const {
        // The text is appended to *value, so the caller passes an empty string. Two headers "a"
        // and "b" of the same name give "a, b".
        bool found = false;
        for (const auto& [key, text] : _responseHeaders) {
            if (strcasecmp(key.c_str(), name.c_str()) != 0) continue;
            if (found) *value += ", ";
            *value += text;
            found = true;
        }
        return found;
    }
    std::string allResponseHeaders() const {
        std::string all;
        for (const auto& [key, text] : _responseHeaders) all += key + ": " + text + "\r\n";
        return all;
    }

private:
    void clearResponse() {
        _status = 0;
        _statusText.clear();
        _body.clear();
        _responseHeaders.clear();
    }

    // The status line and header lines of the last response of the chain
    // (redirects put theirs before it).
    void readHeaders(const std::vector<char>& raw) {
        // Works on a reply that clearResponse has just emptied: the status text is left untouched
        // when the status line has no reason, and headers are appended.
        std::string text(raw.begin(), raw.end());
        size_t start = 0;
        std::vector<std::string> lines;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            // Lines end in "\r\n"; the split is at '\n', so the '\r' is still attached.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Each status line starts a new block. After "HTTP/1.1 302 Found" with its headers,
            // "HTTP/1.1 200 OK" throws these away and just the 200 block remains.
            if (line.rfind("HTTP/", 0) == 0) lines.clear();
            if (!line.empty()) lines.push_back(line);
            // When the last line has no '\n', end is the text size and start moves past it, which
            // ends the loop.
            start = end + 1;
        }
        if (lines.empty()) return;
        // "HTTP/1.1 404 Not Found": the reason after the code.
        size_t code = lines[0].find(' ');
        // A status line may lack the reason: in "HTTP/2 200" the first space is at 6 and there is
        // no second one, so _statusText stays empty.
        size_t reason = code == std::string::npos ? std::string::npos : lines[0].find(' ', code + 1);
        if (reason != std::string::npos) _statusText = lines[0].substr(reason + 1);
        for (size_t i = 1; i < lines.size(); ++i) {
            size_t colon = lines[i].find(':');
            if (colon == std::string::npos) continue;
            // Skips the blanks after the colon: in "Content-Type: text/html" the colon is at 12
            // and the value starts at 14. A header with nothing after the colon is kept with an
            // empty value.
            size_t value = lines[i].find_first_not_of(" \t", colon + 1);
            _responseHeaders.emplace_back(lines[i].substr(0, colon),
                                          value == std::string::npos ? "" : lines[i].substr(value));
        }
    }

    // The common end of a reply, a failure and a timeout; the last passes null. The state is
    // complete before the handler runs, and nothing is touched after it, so the handler may open
    // and send again on this same object.
    void finish(HttpResponse* response) {
        stopTimer();
        clearResponse();
        _sent = false;
        // A code above 0 means that a server answered, so a 404 is stored with its headers and
        // body like a 200. Otherwise the fields keep the cleared values: status 0 and an empty
        // body.
        if (response && response->getResponseCode() > 0) {
            _status = static_cast<long>(response->getResponseCode());
            readHeaders(*response->getResponseHeader());
            const std::vector<char>& data = *response->getResponseData();
            _body.assign(data.begin(), data.end());
        } else if (response) {
            log("XMLHttpRequest: %s failed: %s", loggableURL(_url).c_str(), response->getErrorBuffer());
        }
        _readyState = DONE;
        callHandler();
    }

    void callHandler() {
        // The handler is looked up at each call and stays registered afterwards, so one
        // registration serves several sends. 0 means that none is set.
        const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(this, HandlerType::XMLHTTPREQUEST_READY_STATE_CHANGE);
        LuaEngine* engine = LuaEngine::getInstance();
        if (handler == 0 || !engine) return;
        // The handler may drop the script's last reference.
        retain();
        engine->getLuaStack()->executeFunctionByHandler(handler, 0);
        engine->getLuaStack()->clean();
        release();
    }

    // A per-frame check against the monotonic clock; game time may be paused
    // or scaled, a network timeout is not.
    void startTimer() {
        stopTimer();
        if (_timeoutMs <= 0) return;
        Director* director = Director::getInstance();
        if (!director || !director->getScheduler()) return;
        // Milliseconds become whole microseconds, so fractions count too: a timeout of 2000 gives
        // 2000000, and 0.5 gives 500.
        _deadline = std::chrono::steady_clock::now() +
                    std::chrono::microseconds(static_cast<long long>(_timeoutMs * 1000.0));
        _timing = true;
        // The callback does not hold a reference, so stopTimer has to run before the object is
        // destroyed.
        director->getScheduler()->schedulePerFrame([this](float) { checkTimeout(); }, this, 0, false);
    }
    void stopTimer() {
        // Lets stopTimer be called at each point that may end a request, whether or not a timer
        // runs. The Director and its scheduler may already be gone when the object dies late.
        if (!_timing) return;
        _timing = false;
        if (Director* director = Director::getInstance()) {
            if (Scheduler* scheduler = director->getScheduler()) scheduler->unscheduleUpdate(this);
        }
    }
    void checkTimeout() {
        // The timeout fires at the first frame at or after the deadline, so it can be late by up
        // to a frame.
        if (!_timing || std::chrono::steady_clock::now() < _deadline) return;
        log("XMLHttpRequest: %s timed out", loggableURL(_url).c_str());
        ++_generation;  // the late reply is dropped
        finish(nullptr);
    }

    HttpRequest::Type _method = HttpRequest::Type::NONE;
    std::string _url;
    std::vector<std::string> _requestHeaders;
    ReadyState _readyState = UNSENT;
    // True from send until finish, abort or the next open.
    bool _sent = false;
    // The number of the current send; compared for equality alone, so wrapping around does no harm
    // in practice.
    unsigned _generation = 0;
    long _status = 0;
    std::string _statusText;
    std::string _body;
    std::vector<std::pair<std::string, std::string>> _responseHeaders;
    std::string _responseType;
    double _timeoutMs = 0;
    bool _timing = false;
    std::chrono::steady_clock::time_point _deadline;
};

// The callers use the result without testing it, so they count on checkSelf not returning null.
LuaXMLHttpRequest* self(lua_State* L, const char* function) {
    return checkSelf<LuaXMLHttpRequest>(L, kType, function);
}

// Copies by length, so NUL bytes inside the Lua string survive. A value that is neither string nor
// number gives an empty string.
std::string stringArg(lua_State* L, int index) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? std::string(text, length) : std::string();
}

// Runs when Lua collects the box and gives back the reference taken in create. With a request in
// flight the object lives on until that request drops its callback.
int collect(lua_State* L) {
    if (auto* xhr = static_cast<LuaXMLHttpRequest*>(tolua_tousertype(L, 1, nullptr))) xhr->release();
    return 0;
}

int create(lua_State* L) {
    // Slot 1 is the class table of the colon call. Written with a dot, ge.XMLHttpRequest.new() has
    // an empty stack, so argc is -1 and the call is refused.
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return wrongCount(L, "new", argc, 0);
    auto* xhr = new LuaXMLHttpRequest();
    // The reference from new passes to the box; collect releases it.
    ge::lua::pushOwnedBox(L, xhr, kType);
    return 1;
}

int open(lua_State* L) {
    LuaXMLHttpRequest* xhr = self(L, "open");
    const int argc = lua_gettop(L) - 1;
    // open(method, url [, async]): requests are always asynchronous.
    if (argc < 2 || argc > 3) return wrongCount(L, "open", argc, 2);
    // Tests the exact type, because lua_isstring would also accept numbers.
    if (lua_type(L, 2) != LUA_TSTRING || lua_type(L, 3) != LUA_TSTRING) {
        return invalidArguments(L, "lua_ge_XMLHttpRequest_open");
    }
    xhr->open(stringArg(L, 2), stringArg(L, 3));
    return 0;
}

int send(lua_State* L) {
    LuaXMLHttpRequest* xhr = self(L, "send");
    const int argc = lua_gettop(L) - 1;
    if (argc > 1) return wrongCount(L, "send", argc, 0);
    if (!xhr->isOpened()) return raise(L, "XMLHttpRequest:send: open the request first");
    size_t length = 0;
    // Nil counts as no body, and a number is converted to its text. For a table or boolean
    // lua_tolstring returns null, which the next check refuses.
    const char* body = argc == 1 && !lua_isnil(L, 2) ? lua_tolstring(L, 2, &length) : nullptr;
    if (argc == 1 && !lua_isnil(L, 2) && !body) return invalidArguments(L, "lua_ge_XMLHttpRequest_send");
    xhr->send(body ? body : "", length);
    return 0;
}

int setRequestHeader(lua_State* L) {
    LuaXMLHttpRequest* xhr = self(L, "setRequestHeader");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) return wrongCount(L, "setRequestHeader", argc, 2);
    // Numbers pass here as well: a value of 1 is sent as the text "1".
    if (!lua_isstring(L, 2) || !lua_isstring(L, 3)) return invalidArguments(L, "lua_ge_XMLHttpRequest_setRequestHeader");
    if (!xhr->isOpened()) return raise(L, "XMLHttpRequest:setRequestHeader: open the request first");
    if (!xhr->setRequestHeader(stringArg(L, 2), stringArg(L, 3))) {
        return raise(L, "XMLHttpRequest:setRequestHeader: invalid header name or value");
    }
    return 0;
}

int getResponseHeader(lua_State* L) {
    LuaXMLHttpRequest* xhr = self(L, "getResponseHeader");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return wrongCount(L, "getResponseHeader", argc, 1);
    if (!lua_isstring(L, 2)) return invalidArguments(L, "lua_ge_XMLHttpRequest_getResponseHeader");
    std::string value;
    if (xhr->responseHeader(stringArg(L, 2), &value)) {
        lua_pushlstring(L, value.data(), value.size());
    } else {
        // Nil tells a missing header from one that is present but empty, which gives "".
        lua_pushnil(L);
    }
    return 1;
}

int getAllResponseHeaders(lua_State* L) {
    LuaXMLHttpRequest* xhr = self(L, "getAllResponseHeaders");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return wrongCount(L, "getAllResponseHeaders", argc, 0);
    const std::string all = xhr->allResponseHeaders();
    lua_pushlstring(L, all.data(), all.size());
    return 1;
}

int abort(lua_State* L) {
    LuaXMLHttpRequest* xhr = self(L, "abort");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return wrongCount(L, "abort", argc, 0);
    xhr->abort();
    return 0;
}

int registerScriptHandler(lua_State* L) {
    LuaXMLHttpRequest* xhr = self(L, "registerScriptHandler");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return wrongCount(L, "registerScriptHandler", argc, 1);
    // Checked first because toluafix_ref_function returns 0 for a non-function, and callHandler
    // reads 0 as no handler.
    if (!lua_isfunction(L, 2)) return invalidArguments(L, "lua_ge_XMLHttpRequest_registerScriptHandler");
    ScriptHandlerMgr::getInstance()->addObjectHandler(xhr, toluafix_ref_function(L, 2, 0),
                                                      HandlerType::XMLHTTPREQUEST_READY_STATE_CHANGE);
    return 0;
}

int unregisterScriptHandler(lua_State* L) {
    LuaXMLHttpRequest* xhr = self(L, "unregisterScriptHandler");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return wrongCount(L, "unregisterScriptHandler", argc, 0);
    ScriptHandlerMgr::getInstance()->removeObjectHandler(xhr, HandlerType::XMLHTTPREQUEST_READY_STATE_CHANGE);
    return 0;
}

// Fields.

int getReadyState(lua_State* L) {
    lua_pushinteger(L, self(L, "readyState")->readyState());
    return 1;
}

int getStatus(lua_State* L) {
    lua_pushinteger(L, self(L, "status")->status());
    return 1;
}

int getStatusText(lua_State* L) {
    const std::string& text = self(L, "statusText")->statusText();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// Gives the raw bytes whatever the responseType is; Lua strings can hold binary data, so
// "arraybuffer" needs no other container.
int getResponse(lua_State* L) {
    const std::string& body = self(L, "response")->body();
    lua_pushlstring(L, body.data(), body.size());
    return 1;
}

int getResponseText(lua_State* L) {
    LuaXMLHttpRequest* xhr = self(L, "responseText");
    // The type is tested at reading time, so changing responseType after the reply changes what
    // this returns.
    if (!xhr->textResponse()) {
        lua_pushnil(L);
    } else {
        lua_pushlstring(L, xhr->body().data(), xhr->body().size());
    }
    return 1;
}

int getResponseType(lua_State* L) {
    const std::string& type = self(L, "responseType")->responseType();
    lua_pushlstring(L, type.data(), type.size());
    return 1;
}

int setResponseType(lua_State* L) {
    LuaXMLHttpRequest* xhr = self(L, "responseType");
    // A value the object does not know is ignored, as a browser does.
    if (lua_type(L, 2) != LUA_TSTRING || !xhr->setResponseType(stringArg(L, 2))) {
        // lua_tostring gives null for values such as nil or a table, which must not reach the %s.
        log("XMLHttpRequest: responseType '%s' ignored", lua_tostring(L, 2) ? lua_tostring(L, 2) : "?");
    }
    return 0;
}

int getTimeout(lua_State* L) {
    lua_pushnumber(L, self(L, "timeout")->timeout());
    return 1;
}

int setTimeout(lua_State* L) {
    LuaXMLHttpRequest* xhr = self(L, "timeout");
    // Accepts numeric strings such as "2000" too, as lua_isnumber does.
    if (!lua_isnumber(L, 2)) return invalidArguments(L, "lua_ge_XMLHttpRequest_timeout");
    xhr->setTimeout(lua_tonumber(L, 2));
    return 0;
}

}  // namespace

// The order matters: the type needs its metatable before tolua_cclass uses it, and the "ge" module
// has to exist before it is entered.
int register_xml_http_request(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kType);
    tolua_module(L, "ge", 0);
    tolua_beginmodule(L, "ge");
    tolua_cclass(L, "XMLHttpRequest", kType, "", collect);
    tolua_beginmodule(L, "XMLHttpRequest");
    tolua_function(L, "new", create);
    tolua_function(L, "open", open);
    tolua_function(L, "send", send);
    tolua_function(L, "setRequestHeader", setRequestHeader);
    tolua_function(L, "getResponseHeader", getResponseHeader);
    tolua_function(L, "getAllResponseHeaders", getAllResponseHeaders);
    tolua_function(L, "abort", abort);
    tolua_function(L, "registerScriptHandler", registerScriptHandler);
    tolua_function(L, "unregisterScriptHandler", unregisterScriptHandler);
    tolua_variable(L, "readyState", getReadyState, nullptr);
    tolua_variable(L, "status", getStatus, nullptr);
    tolua_variable(L, "statusText", getStatusText, nullptr);
    tolua_variable(L, "response", getResponse, nullptr);
    tolua_variable(L, "responseText", getResponseText, nullptr);
    tolua_variable(L, "responseType", getResponseType, setResponseType);
    tolua_variable(L, "timeout", getTimeout, setTimeout);
    // Each tolua_beginmodule leaves a table on the stack; the two calls here take off the class
    // and then the module.
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

}  // namespace ge::lua
