#pragma once
// SDK results on their way to the scripts: each call queues one call of the
// Lua global "__G__ON_SDK_CALLBACK__" (event name, then result code and JSON
// text where the event has them) for the main thread's next scheduler
// update. Main thread (the SDK delegate callbacks arrive there).
#include <initializer_list>
#include <string>
#include <utility>

// 'initDone': the SDKs are ready.
void sdk_send_init_done();
// 'loginDone', result, json: a login with {"uin", "token", "channelId"}.
void sdk_send_login_done(int result, const std::string& json);
// 'extendFunc', result, json: other requests to the scripts, such as
// {"f":"toLoading"} after a logout.
void sdk_send_extend_func(int result, const std::string& json);
// 'initFail' and 'loginFail', result, json: the SDKs could not start, or a
// login failed; the scripts can offer to try again.
void sdk_send_init_failed(int result, const std::string& json);
void sdk_send_login_failed(int result, const std::string& json);

namespace ge::sdk {

// The global the events call.
constexpr const char* kSdkCallbackGlobal = "__G__ON_SDK_CALLBACK__";

// A JSON object text of string members in the given order, without spaces;
// keys and values escaped.
std::string jsonObjectOfStrings(std::initializer_list<std::pair<std::string, std::string>> members);

}  // namespace ge::sdk
