#pragma once
// The whole SDK road for every test: a local SDK server, the information
// dictionary with the plug-in aggregator's configuration (one entry for the
// maker's plug-in), fresh aggregator fakes, facade, plug-in, timers and
// network monitor, a settings folder of the test's own, and a Lua engine
// with pmx and a __G__ON_SDK_CALLBACK__ that writes down what it receives.
// Time moves only when a test says so: advance() steps the main loop by
// whole seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../platform-sdk/SdkTestSupport.h"
#include "EngineReset.h"
#include "LocalSdkServer.h"
#include "PmxModules.h"
#include "PmxSdk.h"
#include "SdkLogLeaks.h"
#include "SettingsFolder.h"
#include "TestSupport.h"
#include "aggregator/ChannelAggregator.h"
#include "aggregator/PluginAggregator.h"
#include "app/CallJournal.h"
#include "app/NotificationCenter.h"
#include "app/SystemApplication.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/ScriptEngine.h"
#include "foundation/MainQueue.h"
#include "foundation/URLSession.h"
#include "foundation/UserDefaults.h"
#include "network/NetworkMonitor.h"
#include "network/Reachability.h"
#include "operations/core/PreservationData.h"
#include "operations/core/SdkSettings.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/facade/SdkTimers.h"
#include "operations/facade/StatisticsSDKAPI.h"
#include "operations/plugin/NQSDKClass.h"
#include "platform-linux/FileUtilsLinux.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaJson.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"
#include "sdk/AppControllerSdk.h"

namespace facadetest {

constexpr const char* kSalt = "qwertyui";
constexpr const char* kAppKey = "A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6";
constexpr const char* kSigningKey = "c2lnbmluZyBjb25zdGFudCBvZiB0aGUgdGVzdHMhIQ=";
// The plug-in's parameters.
constexpr const char* kGameId = "g-77";
constexpr const char* kGameKey = "gk-s3cr3t-key";

inline std::string infoPlist(const std::string& attributionURL = "http://127.0.0.1:9") {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.game</string>
<key>PluginAggregator</key><dict>
  <key>channel</key><string>1001</string>
  <key>Plugins</key><array><dict>
    <key>name</key><string>Plugin</string>
    <key>nq_app_id</key><string>)") + kGameId + R"(</string>
    <key>nq_app_key</key><string>)" + kGameKey + R"(</string>
    <key>nq_product_key</key><string>pk-1</string>
    <key>nq_product_code</key><string>pc-1</string>
  </dict></array>
</dict>
<key>OperationsSDK</key><dict><key>AttributionURL</key><string>)" + attributionURL + R"(</string></dict>
</dict></plist>
)";
}

// Replies of a server that accepts everything.
constexpr const char* kInitReply =
    R"({"status":1,"info":"ok","data":{"time":1700000000,"gameid":"g-77","indulge_switch":"1","kf_url":"https://kf.example/"}})";
constexpr const char* kLoginReply = R"({"status":"1","info":"ok","data":{"uid":"42","token":"tk-9","uname":"n"}})";
constexpr const char* kOrderReply = R"({"status":1,"info":"ok","msg":"created"})";
constexpr const char* kRoleReply = R"({"status":1,"msg":"ok"})";

class FacadeTest : public sdktest::SdkTest {
protected:
    void SetUp() override {
        settings = std::make_unique<ge::test::SettingsFolder>(temp.str());
        SdkTest::SetUp();
        bundle.write("Info.plist", infoPlist());
        resetAll();
        SdkSettings::set({server.baseURL(), kSalt, kAppKey, kSigningKey});
        TKNetWorkManager::setTimeoutInterval(5.0);
        platform::ChannelAggregator::shared().setChannelType(5);
        platform::ChannelAggregator::shared().setUserId("cu-5");
        platform::ChannelAggregator::shared().setConfigValue("customchl", "chl-7");
        NQSDKPlugin::registerWithAggregator();
        lua_State* L = engine->getLuaStack()->getLuaState();
        register_pmx_module(L);
        ge::lua::register_json_module(L);
    }

    void TearDown() override {
        platform::URLSession::cancelAllAndWait();
        platform::MainQueue::shared().drain();
        // Whatever the test's facade calls sent, no secret of it reached the
        // log, at any level.
        std::vector<ge::ValueMap> sent;
        for (const sdktest::ReceivedRequest& request : server.received()) sent.push_back(request.parameters);
        for (const std::string& leak : ge::test::linesShowingSecrets(sent, sdkLog.lines())) ADD_FAILURE() << leak;
        resetAll();
        SdkSettings::reset();
        TKNetWorkManager::setTimeoutInterval(60.0);
        SdkTest::TearDown();
        settings.reset();
    }

    static void resetAll() {
        resetFakes();
        AppControllerSdk::resetForTesting();
        pmx::resetSdkForTesting();
        NQSDKPlugin::resetForTesting();
        timer::sharedInstance()->resetForTesting();
        platform::NetworkMonitor::shared().reset();
    }

    // One pass of the main loop without time passing.
    void pass() {
        platform::MainQueue::shared().drain();
        director->getScheduler()->update(0);
        platform::MainQueue::shared().drain();
    }

    // Passes of the main loop until `done` holds (replies come from the
    // server's thread), or a few seconds of real time pass.
    bool until(const std::function<bool()>& done) {
        for (int i = 0; i < 2500 && !done(); ++i) {
            pass();
            if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    // Lets requests in flight come back and the loop settle.
    void settle() {
        until([] { return platform::URLSession::running() == 0 && platform::MainQueue::shared().pending() == 0; });
        pass();
        pass();
    }

    // Moves the main loop's clock by whole seconds, one second a frame.
    void advance(int seconds) {
        for (int s = 0; s < seconds; ++s) {
            director->getScheduler()->update(1.0f);
            platform::MainQueue::shared().drain();
        }
    }

    // The requests the server got for `path`.
    std::vector<sdktest::ReceivedRequest> requests(const std::string& path) const {
        std::vector<sdktest::ReceivedRequest> found;
        for (const auto& request : server.received()) {
            if (request.path == path) found.push_back(request);
        }
        return found;
    }

    static std::string param(const sdktest::ReceivedRequest& request, const std::string& key) {
        auto found = request.parameters.find(key);
        return found == request.parameters.end() ? std::string("(absent)") : found->second.asString();
    }

    static std::string stored(const std::string& key) {
        ge::Value value = PreservationData::loadNSStringValueWithKey(key);
        return value.isNull() ? std::string("(absent)") : value.asString();
    }

    // Notifications of one name as they were posted.
    struct Recorder {
        explicit Recorder(const std::string& name) {
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const platform::Notification& n) { posted.push_back(n.userInfo); });
        }
        ~Recorder() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
        std::vector<ge::ValueMap> posted;
    };

    // The script starts the SDKs; the channel initialises; the network is
    // there; the init reply arrives and the script hears 'initDone'.
    void startSdks() {
        server.reply("/init?", {200, "application/json", kInitReply});
        platform::ChannelAggregator::shared().scriptInitResult(0);
        lua("pmx.Sdk.init()");
        ASSERT_TRUE(until([&] { return !sdkEvents().empty(); }));
        ASSERT_EQ(sdkEvents().front(), "initDone|nil|nil");
        lua("sdkEvents = {}");
    }

    // Then a login through the channel, verified by the server.
    void logIn() {
        server.reply("/account/channelLogin?", {200, "application/json", kLoginReply});
        platform::ChannelAggregator::shared().scriptLoginResult(0, "ut-secret");
        lua("pmx.Sdk.openLogin()");
        ASSERT_TRUE(until([&] { return !sdkEvents().empty(); }));
        ASSERT_EQ(sdkEvents().front(), R"(loginDone|0|{"uin":"42","token":"tk-9","channelId":"1001"})");
        lua("sdkEvents = {}");
    }

    ge::test::LogCapture sdkLog;
    ge::test::TempDir temp;
    std::unique_ptr<ge::test::SettingsFolder> settings;
    sdktest::LocalSdkServer server{kSalt};
};

}  // namespace facadetest
