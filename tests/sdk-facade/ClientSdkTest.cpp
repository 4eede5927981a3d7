// The client itself: a script asks pmx.Sdk for the start, a charge and a
// role report; the plug-in loads from the information dictionary, its
// requests reach the local SDK server, and the process ends cleanly.
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "LocalSdkServer.h"
#include "TestSupport.h"
#include "gtest/gtest.h"

namespace {

namespace fs = std::filesystem;

// The path is built from the running test binary: /proc/self/exe links to it, and two steps up
// lead to the parent of its directory. A test at /b/tests/t therefore looks for
// /b/frameworks/runtime-src/app-linux/ge-client. The working directory plays no part, but the
// build tree must keep this layout.
fs::path clientPath() {
    fs::path self = fs::read_symlink("/proc/self/exe");
    return self.parent_path().parent_path() / "frameworks" / "runtime-src" / "app-linux" / "ge-client";
}

TEST(ClientSdkTest, AScriptReachesThePluginAndTheSdkServerAndTheClientEndsCleanly) {
    ASSERT_TRUE(fs::exists(clientPath())) << clientPath();
    sdktest::LocalSdkServer server("qwertyui");
    server.reply("/init?", {200, "application/json", R"({"status":1,"info":"ok","data":{"time":1700000000}})"});
    ge::test::TempDir dir;
    // The raw string is closed and reopened around the server's address, which is known only once
    // the server runs. SaltWord repeats the word given to the server's constructor, so the two
    // change together.
    dir.write("resources/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.game</string>
<key>PluginAggregator</key><dict>
  <key>channel</key><string>1001</string>
  <key>Plugins</key><array><dict>
    <key>name</key><string>Plugin</string>
    <key>nq_app_id</key><string>g-77</string>
    <key>nq_app_key</key><string>gk-client-key</string>
    <key>nq_product_key</key><string>pk-1</string>
    <key>nq_product_code</key><string>pc-1</string>
  </dict></array>
</dict>
<key>ChannelStandIn</key><dict><key>InitResult</key><integer>0</integer></dict>
<key>OperationsSDK</key><dict>
  <key>ServerURL</key><string>)" + server.baseURL() + R"(</string>
  <key>SaltWord</key><string>qwertyui</string>
</dict>
</dict></plist>
)");
    // The callback is defined before init so that it is there when initDone comes. G-0 is charged
    // straight after init, G-1 only from inside the event.
    dir.write("resources/src/main.lua", R"(
local function charge(order) return tostring(pmx.Sdk.openCharge(json.encode({productId = 'gem', price = 12345, orderId = order}))) end
function __G__ON_SDK_CALLBACK__(event, result, json)
  print('sdk event: ' .. tostring(event))
  if event == 'initDone' then print('charge: ' .. charge('G-1')) end
end
pmx.Sdk.init()
print('early charge: ' .. charge('G-0'))
print('role: ' .. tostring(pmx.Sdk.setRoleInfor(json.encode({dataType = 1, serverId = 7, roleId = 'r9'}))))
)");
    // The client runs on the wall clock until the server has every request,
    // then a SIGTERM ends it through its close path: a run of fixed frames
    // could end before its last request left.
    const std::string command = "'" + clientPath().string() + "' --resources '" + (dir.path() / "resources").string() +
                                "' --writable '" + (dir.path() / "writable").string() + "' --capture-dir '" +
                                (dir.path() / "frames").string() + "' --realtime --width 16 --height 16 --verbose 2>&1 & " +
                                "echo \"pid $!\"; wait $!";
    // The shell puts the client in the background to print its pid first; waiting on that pid then
    // makes the client's exit status the shell's own, which pclose hands back.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 4096> buffer;
    pid_t client = 0;
    if (fgets(buffer.data(), buffer.size(), pipe) && std::string(buffer.data()).rfind("pid ", 0) == 0) {
        client = static_cast<pid_t>(std::atoi(buffer.data() + 4));
    }
    // A failing ASSERT returns from the test at once, and this destructor then keeps the client
    // from outliving it. The check for zero matters, since kill with pid 0 would signal the test's
    // own process group.
    struct EndClient {
        pid_t pid;
        ~EndClient() {
            if (pid > 0) kill(pid, SIGKILL);
        }
    } guard{client};
    ASSERT_GT(client, 0);
    bool allArrived = false;
    // Three requests are due: the start, the order G-1 and the role report. The refused G-0 sends
    // none.
    for (int tries = 0; tries < 5 && !allArrived; ++tries) allArrived = server.waitForRequests(3);
    // The signal goes out even when requests are missing, so that the pipe reaches its end and the
    // output can explain the failure.
    kill(client, SIGTERM);
    std::string output;
    size_t count = 0;
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), count);
    const int status = pclose(pipe);
    // The client has been waited for by now, so its number may belong to another process and must
    // not be killed.
    guard.pid = 0;
    ASSERT_TRUE(allArrived) << output;
    ASSERT_TRUE(WIFEXITED(status)) << output;
    // A client killed by a signal shows here, not in WIFEXITED: the shell itself exits normally
    // with 128 plus the signal, 143 for SIGTERM.
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;

    // The plug-in's chatter shows with --verbose.
    EXPECT_NE(output.find("sdk: NQsdk initWithParams"), std::string::npos) << output;
    EXPECT_NE(output.find("__submitWithAdvert"), std::string::npos) << output;
    // A charge before the SDK's initialisation is refused; after it, taken.
    EXPECT_NE(output.find("early charge: false"), std::string::npos) << output;
    EXPECT_NE(output.find("sdk event: initDone"), std::string::npos) << output;
    EXPECT_NE(output.find("charge: true"), std::string::npos) << output;
    EXPECT_NE(output.find("role: true"), std::string::npos) << output;
    EXPECT_EQ(output.find("gk-client-key"), std::string::npos) << output;

    bool order = false, role = false;
    for (const auto& request : server.received()) {
        EXPECT_EQ(request.problem, "") << request.path;
        if (request.path == "/pay/createOrder?") {
            EXPECT_FALSE(order) << "one order only";
            order = true;
            // The script's price counts hundredths: 12345 becomes 123.45.
            EXPECT_EQ(request.parameters.at("money").asString(), "123.45");
            EXPECT_EQ(request.parameters.at("cp_order_no").asString(), "G-1");
        }
        if (request.path == "/character/report?") role = true;
    }
    EXPECT_TRUE(order);
    EXPECT_TRUE(role);
}

}  // namespace
