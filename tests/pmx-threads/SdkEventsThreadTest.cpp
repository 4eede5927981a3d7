// SDK events posted from another thread reach the scripts on the main thread.
#include <thread>

#include "../pmx/PmxTestSupport.h"
#include "SdkBridge.h"

namespace sdktest {
namespace {

std::thread::id g_callbackThread;

using SdkEventsThreadTest = PmxSdkTest;

TEST_F(SdkEventsThreadTest, EventsPostedFromAWorkerReachTheScriptsOnTheMainThreadAsValidJson) {
    // The callback decodes what it gets with the json module, as a game does,
    // and notes the thread it runs on.
    lua_pushcfunction(L, [](lua_State*) -> int {
        g_callbackThread = std::this_thread::get_id();
        return 0;
    });
    lua_setglobal(L, "noteThread");
    lua(R"(
        received = {}
        function __G__ON_SDK_CALLBACK__(event, result, text)
          noteThread()
          local decoded, err = nil, nil
          if text then decoded, err = json.decode(text) end
          received[#received + 1] = {event = event, result = result, data = decoded, err = err}
        end
    )");
    const std::string token = R"(a"b\c "quoted" \\ \u0041)";
    const std::string loginJson = AppControllerSdk::loginText(login(ge::Value(123), token, ge::Value(7)));

    g_callbackThread = std::thread::id();
    std::thread worker([&] {
        sdk_send_init_done();
        sdk_send_login_done(0, loginJson);
        sdk_send_extend_func(0, ge::sdk::jsonObjectOfStrings({{"f", "toLoading"}}));
    });
    worker.join();
    EXPECT_EQ(eval("#received"), "0");
    tick(0);
    EXPECT_EQ(g_callbackThread, std::this_thread::get_id());

    EXPECT_EQ(eval("#received"), "3");
    EXPECT_EQ(eval("received[1].event .. tostring(received[1].result)"), "initDonenil");
    EXPECT_EQ(eval("received[2].event"), "loginDone");
    EXPECT_EQ(eval("received[2].result"), "0");
    EXPECT_EQ(eval("received[2].err"), "nil");
    EXPECT_EQ(eval("received[2].data.uin"), "123");
    EXPECT_EQ(eval("received[2].data.token"), token);
    EXPECT_EQ(eval("received[2].data.channelId"), "7");
    EXPECT_EQ(eval("received[3].event .. received[3].data.f"), "extendFunctoLoading");
}

}  // namespace
}  // namespace sdktest
