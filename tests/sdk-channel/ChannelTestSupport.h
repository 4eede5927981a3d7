#pragma once
// What the channel SDK's tests share: the codec's test key table (written by
// tests/fixtures/codec/oracle.py), fixture reading, JSON comparison and
// shell commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "SettingsFolder.h"
#include "TestSupport.h"
#include "app/DeviceInfo.h"
#include "channel/core/ChannelSettings.h"
#include "channel/core/ShareVale.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Value.h"
#include "foundation/Json.h"
#include "platform-linux/FileUtilsLinux.h"

namespace channeltest {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::string codecFixture(const std::string& name) {
    return std::string(GE_TEST_FIXTURES) + "/codec/" + name;
}

inline void useTestKeys() { ChannelSettings::set({readFile(codecFixture("keys.txt"))}); }

// The compact, key-sorted JSON of a value, or "nil".
inline std::string jsonOf(const std::optional<ge::Value>& value) {
    if (!value) return "nil";
    return platform::json::write(*value, false).value_or("unwritable");
}

inline ge::Value parse(const std::string& json) {
    std::optional<ge::Value> value = platform::json::read(json);
    EXPECT_TRUE(value.has_value()) << json;
    return value.value_or(ge::Value());
}

// Runs a shell command; what it printed to standard output, and its status.
struct CommandResult {
    std::string output;
    int status = -1;
};

inline CommandResult runCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    result.status = pclose(pipe);
    return result;
}

// A property list of string keys and values (arrays of strings allowed).
inline std::string plist(const std::vector<std::pair<std::string, std::string>>& strings,
                         const std::vector<std::pair<std::string, std::vector<std::string>>>& arrays = {}) {
    std::string body;
    for (const auto& [key, value] : strings) body += "<key>" + key + "</key><string>" + value + "</string>\n";
    for (const auto& [key, values] : arrays) {
        body += "<key>" + key + "</key><array>";
        for (const std::string& value : values) body += "<string>" + value + "</string>";
        body += "</array>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n" + body + "</dict></plist>\n";
}

// Each test gets its own settings and keychain folder, a bundle folder as
// the resource root (Info.plist written by the test), the codec's test keys
// and a fresh session object; the device's settings come back afterwards.
class ChannelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        settings = std::make_unique<ge::test::SettingsFolder>(temp.str());
        files = static_cast<ge::FileUtilsLinux*>(ge::FileUtils::getInstance());
        savedRoot = files->getResourceRoot();
        savedDevice = platform::DeviceInfo::current();
        // The apps the channel SDK hands addresses to: its box app and the
        // payment apps.
        writeBundle("Info.plist", plist({{"CFBundleIdentifier", "com.example.game"}},
                                        {{"LSApplicationQueriesSchemes", {"pellinBox", "weixin", "alipay", "alipays"}}}));
        files->setResourceRoot(bundle() + "/");
        useTestKeys();
        ShareVale::distroyInstance();
    }

    void TearDown() override {
        ShareVale::distroyInstance();
        ChannelSettings::reset();
        platform::DeviceInfo::current() = savedDevice;
        files->setResourceRoot(savedRoot);
        files->purgeCachedEntries();
        settings.reset();
    }

    std::string bundle() const { return (temp.path() / "bundle").string(); }
    std::string writeBundle(const std::string& relative, const std::string& bytes) {
        std::string path = temp.write("bundle/" + relative, bytes);
        ge::FileUtils::getInstance()->purgeCachedEntries();
        return path;
    }

    ge::test::TempDir temp;
    std::unique_ptr<ge::test::SettingsFolder> settings;
    ge::FileUtilsLinux* files = nullptr;
    std::string savedRoot;
    platform::DeviceInfo savedDevice;
};

}  // namespace channeltest
