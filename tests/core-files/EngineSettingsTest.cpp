/*
 * Tests the settings store: built-in defaults, overrides from a file, number parsing, and the
 * settings file found through the resource root. The tests share one process-wide instance, so the
 * fixture restores its defaults after each of them.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/EngineSettings.h"
#include "platform-linux/FileUtilsLinux.h"

namespace {

class EngineSettingsTest : public testing::Test {
protected:
    // Runs even when an assertion ends the test early, so overrides cannot leak into the next
    // test.
    void TearDown() override { settings.resetToDefaults(); }
    ge::EngineSettings& settings = ge::EngineSettings::getInstance();
};

TEST_F(EngineSettingsTest, DefaultsAreBuiltIn) {
    EXPECT_EQ(settings.getString(ge::EngineSettings::kResourceKey1).size(), 16u);
    EXPECT_EQ(settings.getString(ge::EngineSettings::kResourceKey2).size(), 16u);
    EXPECT_NE(settings.getUnsigned(ge::EngineSettings::kResourceCheck1), 0u);
    EXPECT_EQ(settings.getUnsigned(ge::EngineSettings::kMaxInflatedSize), 512u << 20);
    EXPECT_EQ(settings.getString("no.such.key", "fallback"), "fallback");
}

TEST_F(EngineSettingsTest, FileOverridesAndMalformedLinesAreSkipped) {
    ge::test::TempDir dir;
    std::string path = dir.write("engine-settings.conf",
                                 "# comment\n"
                                 "  resource.key1 =  abcdefghijklmnop  \r\n"
                                 "\n"
                                 "no equals sign here\n"
                                 "= value without key\n"
                                 "zip.maxInflatedSize=0x1000\n"
                                 "empty.value =\n"
                                 "with.equals = a=b");
    // Must exist before the load, since the messages about skipped lines are checked through it.
    ge::test::LogCapture capture;
    ASSERT_TRUE(settings.loadFromFile(path));
    EXPECT_EQ(settings.getString(ge::EngineSettings::kResourceKey1), "abcdefghijklmnop");
    EXPECT_EQ(settings.getUnsigned(ge::EngineSettings::kMaxInflatedSize), 0x1000u);
    // A key present with an empty value wins over the caller's fallback.
    EXPECT_EQ(settings.getString("empty.value", "x"), "");
    // Only the first equals sign separates key from value.
    EXPECT_EQ(settings.getString("with.equals"), "a=b");
    EXPECT_TRUE(capture.contains("line 4"));
    EXPECT_TRUE(capture.contains("line 5"));
    // Setting values such as keys must not show up in the log.
    for (const auto& line : capture.lines()) EXPECT_EQ(line.find("abcdefghijklmnop"), std::string::npos);
    // Untouched keys keep their defaults.
    EXPECT_EQ(settings.getString(ge::EngineSettings::kResourceKey2).size(), 16u);

    EXPECT_FALSE(settings.loadFromFile(dir.str() + "/missing.conf"));
}

TEST_F(EngineSettingsTest, NumbersAreCheckedStrictly) {
    // Parsing is all or nothing: "12abc" yields the fallback 42, not 12, and a number too big for
    // 64 bits is refused rather than wrapped or clamped.
    for (const char* bad : {"", "12abc", "-5", "0x", "99999999999999999999999"}) {
        settings.setString("n", bad);
        EXPECT_EQ(settings.getUnsigned("n", 42), 42u) << bad;
    }
    settings.setString("n", "0xFFFFFFFFFFFFFFFF");
    EXPECT_EQ(settings.getUnsigned("n"), UINT64_MAX);
}

// The game's folder as the client names it (--resources, or its folder
// argument) holds the settings file, also when the settings were read
// before the folder was named.
TEST_F(EngineSettingsTest, TheGamesFolderNamedForTheProcessGivesItsSettingsFile) {
    ge::test::TempDir dir;
    dir.write("engine-settings.conf", "network.caFile = certs/test-ca.pem\n");
    // This early read makes the test cover settings already loaded; without it, a lookup that
    // loads once and ignores later root changes could still pass.
    settings.getString("network.caFile");  // read before the folder is named
    ge::FileUtilsLinux::setDefaultResourceRoot(dir.str());
    EXPECT_EQ(settings.getString("network.caFile"), "certs/test-ca.pem");
    // TearDown resets only the settings object, so the process-wide root is replaced here, before
    // the temporary folder goes out of scope.
    ge::FileUtilsLinux::setDefaultResourceRoot("");
}

}  // namespace
