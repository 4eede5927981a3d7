/*
 * Delivers SDK events to one global Lua function. Each sender hands its event name, and a result
 * code with a JSON text where there is one, to post, which queues a closure on the director's
 * scheduler. When the closure runs, callScripts looks up the script engine and the global function
 * and calls it with one or three arguments. An event is dropped with a log line when there is no
 * scheduler at posting, or no Lua engine or function at delivery.
 */
#include "SdkBridge.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <optional>
#include <utility>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/ScriptEngine.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"

namespace {

struct SdkArguments {
    int result;
    std::string json;
};

void callScripts(const std::string& event, const std::optional<SdkArguments>& arguments) {
    // Looked up at delivery, so an event posted before the engine or the callback existed still
    // arrives if both are there by then.
    auto* engine = dynamic_cast<ge::LuaEngine*>(ge::ScriptEngineManager::getInstance()->getScriptEngine());
    if (!engine) {
        ge::log("ge: SDK event %s dropped: no Lua engine", event.c_str());
        return;
    }
    ge::LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    lua_getglobal(L, ge::sdk::kSdkCallbackGlobal);
    if (!lua_isfunction(L, -1)) {
        // Takes the value that is not a function off again, so the Lua stack keeps its height.
        lua_pop(L, 1);
        ge::log("ge: SDK event %s dropped: %s is not a function", event.c_str(), ge::sdk::kSdkCallbackGlobal);
        return;
    }
    stack->pushString(event.c_str(), static_cast<int>(event.size()));
    // Has to match the number of values pushed after the function: 1 for the name alone, 3 with
    // the result and JSON.
    int count = 1;
    if (arguments) {
        stack->pushInt(arguments->result);
        stack->pushString(arguments->json.c_str(), static_cast<int>(arguments->json.size()));
        count = 3;
    }
    stack->executeFunction(count);
}

void post(std::string event, std::optional<SdkArguments> arguments) {
    ge::Scheduler* scheduler = ge::Director::getInstance()->getScheduler();
    if (!scheduler) {
        ge::log("ge: SDK event %s dropped: no scheduler", event.c_str());
        return;
    }
    // The closure owns its strings, because the sender's arguments may be gone when it runs.
    scheduler->performFunctionInEngineThread(
        [event = std::move(event), arguments = std::move(arguments)] { callScripts(event, arguments); });
}

}  // namespace

void sdk_send_init_done() { post("initDone", std::nullopt); }

void sdk_send_login_done(int result, const std::string& json) { post("loginDone", SdkArguments{result, json}); }

void sdk_send_extend_func(int result, const std::string& json) { post("extendFunc", SdkArguments{result, json}); }

void sdk_send_init_failed(int result, const std::string& json) { post("initFail", SdkArguments{result, json}); }

void sdk_send_login_failed(int result, const std::string& json) { post("loginFail", SdkArguments{result, json}); }

namespace ge::sdk {

std::string jsonObjectOfStrings(std::initializer_list<std::pair<std::string, std::string>> members) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [key, value] : members) {
        // Explicit sizes keep zero bytes inside a key or value. The pair "f", "toLoading" comes
        // out as {"f":"toLoading"}.
        writer.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
        writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace ge::sdk
