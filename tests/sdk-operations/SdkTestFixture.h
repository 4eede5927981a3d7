#pragma once
// Each test gets its own writable folder (user defaults, keychain, archive),
// an information dictionary naming the bundle, the SDK's settings pointing
// at a local SDK server, and a reset channel fake.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "LocalSdkServer.h"
#include "SdkLogLeaks.h"
#include "SettingsFolder.h"
#include "TestSupport.h"
#include "aggregator/ChannelAggregator.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "foundation/Keychain.h"
#include "foundation/MainQueue.h"
#include "foundation/URLSession.h"
#include "operations/core/SdkSettings.h"
#include "operations/core/TKNetWorkManager.h"
#include "platform-linux/FileUtilsLinux.h"

namespace sdktest {

constexpr const char* kSalt = "qwertyui";
constexpr const char* kAppKey = "A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6";
constexpr const char* kSigningKey = "c2lnbmluZyBjb25zdGFudCBvZiB0aGUgdGVzdHMhIQ=";
constexpr const char* kBundleId = "com.example.game";

class SdkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        settings = std::make_unique<ge::test::SettingsFolder>(temp.str());
        files = static_cast<ge::FileUtilsLinux*>(ge::FileUtils::getInstance());
        savedRoot = files->getResourceRoot();
        temp.write("bundle/Info.plist", std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>)") + kBundleId + R"(</string>
<key>CFBundleURLTypes</key><array><dict><key>CFBundleURLName</key><string>game.url</string>
<key>CFBundleURLSchemes</key><array><string>gamescheme</string></array></dict></array>
</dict></plist>)");
        files->setResourceRoot((temp.path() / "bundle").string() + "/");
        platform::ChannelAggregator::shared().reset();
        platform::ChannelAggregator::shared().setChannelType(5);
        platform::ChannelAggregator::shared().setConfigValue("customchl", "chl-7");
        SdkSettings::set({server.baseURL(), kSalt, kAppKey, kSigningKey});
        TKNetWorkManager::setTimeoutInterval(5.0);
    }

    void TearDown() override {
        platform::URLSession::cancelAllAndWait();
        platform::MainQueue::shared().drain();
        // Whatever a test's screens sent, no secret of it reached the log.
        std::vector<ge::ValueMap> sent;
        for (const ReceivedRequest& request : server.received()) sent.push_back(request.parameters);
        for (const std::string& leak : ge::test::linesShowingSecrets(sent, sdkLog.lines())) ADD_FAILURE() << leak;
        SdkSettings::reset();
        SdkClock::setNowForTesting(-1);
        TKNetWorkManager::setTimeoutInterval(60.0);
        platform::ChannelAggregator::shared().reset();
        files->setResourceRoot(savedRoot);
        settings.reset();
    }

public:
    // Drains the main queue until `done` holds (or ten seconds pass).
    static bool drainUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            platform::MainQueue::shared().drain();
        }
        return done();
    }

protected:
    ge::test::LogCapture sdkLog;
    ge::test::TempDir temp;
    std::unique_ptr<ge::test::SettingsFolder> settings;
    ge::FileUtilsLinux* files = nullptr;
    std::string savedRoot;
    LocalSdkServer server{kSalt};
};

// Runs a shell command and returns what it printed.
std::string runCommand(const std::string& command);

}  // namespace sdktest
