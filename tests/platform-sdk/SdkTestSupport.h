/*
 * Runs the SDK controller against fakes and records its effects in two places: calls to the SDKs
 * go to the shared call journal, and events for the scripts go to a Lua table. A test acts on the
 * controller, calls tick to let timers and queued events run, then reads both records. The
 * controller and the fakes are shared by the whole process, so they are reset before and after
 * each test. The application's resources come from a temporary folder, which a test may rewrite
 * before it starts the SDKs.
 */
#pragma once
// A fresh controller, fresh SDK fakes and a Lua engine whose
// __G__ON_SDK_CALLBACK__ writes down what it receives, for every test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineReset.h"
#include "TestSupport.h"
#include "aggregator/ChannelAggregator.h"
#include "aggregator/PluginAggregator.h"
#include "app/AlertController.h"
#include "app/CallJournal.h"
#include "app/NotificationCenter.h"
#include "app/SystemApplication.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "core/Scheduler.h"
#include "core/ScriptEngine.h"
#include "network/Reachability.h"
#include "operations/facade/StatisticsSDKAPI.h"
#include "platform-linux/FileUtilsLinux.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"
#include "sdk/AppControllerSdk.h"

namespace sdktest {

// The start tests expect the "channel" value 1001 to reach the plugin aggregator, so a change here
// has to be made there too.
constexpr const char* kInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>CFBundleName</key>
    <string>ge-client</string>
    <key>PluginAggregator</key>
    <dict>
        <key>channel</key>
        <string>1001</string>
        <key>plugins</key>
        <array><string>Maker</string></array>
    </dict>
</dict>
</plist>
)";

// Base of the SDK tests; a derived fixture that overrides SetUp must call this one first.
class SdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        director = ge::Director::getInstance();
        resetFakes();
        AppControllerSdk::resetForTesting();
        // Set after resetFakes, which resets the object that holds the handler. It captures this
        // fixture, and TearDown resets that object again before the fixture is gone.
        platform::SystemApplication::shared().setTerminateHandler([this](int status) { exitStatus = status; });

        // The resource root can be redirected only through the Linux class; the cast gives null
        // for any other, and the ASSERT then leaves SetUp.
        files = dynamic_cast<ge::FileUtilsLinux*>(ge::FileUtils::getInstance());
        ASSERT_NE(files, nullptr);
        // Read before the root is redirected, so that TearDown can put it back.
        savedRoot = files->getResourceRoot();
        bundle.write("Info.plist", kInfoPlist);
        files->setResourceRoot(bundle.str());

        engine = ge::LuaEngine::getInstance();
        ge::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        // table.concat raises an error on nil, so each argument goes through tostring first. An
        // event without result and text is therefore stored as "initDone|nil|nil".
        lua("sdkEvents = {}\n"
            "function __G__ON_SDK_CALLBACK__(event, result, json)\n"
            "  sdkEvents[#sdkEvents + 1] = table.concat({tostring(event), tostring(result), tostring(json)}, '|')\n"
            "end");
    }

    void TearDown() override {
        AppControllerSdk::resetForTesting();
        resetFakes();
        files->setResourceRoot(savedRoot);
        ge::test::resetEngine();
    }

    // Also sets the network to reachable, so a test of the missing network has to change the
    // status after SetUp.
    static void resetFakes() {
        platform::CallJournal::shared().clear();
        platform::PluginAggregator::shared().reset();
        platform::ChannelAggregator::shared().reset();
        StatisticsSDKAPI::sharedInstance()->resetForTesting();
        platform::AlertPresenter::shared().reset();
        platform::SystemApplication::shared().reset();
        platform::NotificationCenter::defaultCenter().removeAllObservers();
        platform::Reachability::setSimulatedStatus(platform::NetworkStatus::ReachableViaWiFi);
    }

    // One frame of `seconds`: run-loop timers, then the main-thread queue.
    void tick(float seconds) { director->getScheduler()->update(seconds); }

    // Compiles and runs a chunk with no arguments and no results. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    void lua(const std::string& code) {
        lua_State* L = engine->getLuaStack()->getLuaState();
        ASSERT_EQ(luaL_loadstring(L, code.c_str()), 0);
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    }

    // What __G__ON_SDK_CALLBACK__ received, one "event|result|json" per call.
    std::vector<std::string> sdkEvents() {
        lua_State* L = engine->getLuaStack()->getLuaState();
        std::vector<std::string> events;
        lua_getglobal(L, "sdkEvents");
        // Lua lists start at 1, and the first nil marks the end; that nil was pushed too, so it is
        // popped before leaving the loop.
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            // The text is copied before the pop, after which Lua may free the string the pointer
            // refers to.
            events.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        // Removes the table itself, so the stack is as high as it was before the call.
        lua_pop(L, 1);
        return events;
    }

    // Refers to the live list, not a copy: clearing the journal also empties what was returned
    // earlier.
    static const std::vector<std::string>& journal() { return platform::CallJournal::shared().entries(); }

    // The ids are taken as values so that a test can pass integers or doubles; the token is always
    // text.
    static ge::ValueMap login(const ge::Value& userId, const std::string& token, const ge::Value& channelId) {
        return ge::ValueMap{{"userId", userId}, {"token", ge::Value(token)}, {"channelId", channelId}};
    }

    ge::Director* director = nullptr;
    ge::LuaEngine* engine = nullptr;
    ge::FileUtilsLinux* files = nullptr;
    std::string savedRoot;
    ge::test::TempDir bundle;
    // -1 stands for no request to quit, which keeps it apart from an exit with status 0.
    int exitStatus = -1;
};

}  // namespace sdktest
