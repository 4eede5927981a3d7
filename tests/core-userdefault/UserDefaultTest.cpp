// The user-defaults store: typed values by key, durable across restarts,
// written so that an interrupted write never damages it, and the one-time
// move of legacy settings out of the old XML file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SettingsFolder.h"
#include "StoredStrings.h"
#include "TestSupport.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/UserDefault.h"
#include "platform-linux/FileUtilsLinux.h"

namespace {

using ge::UserDefault;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        settings.emplace(dir.str());
    }

    void TearDown() override {
        settings.reset();
        ge::setLogToStdout(true);
    }

    // A new process's view: the singleton is made again from the file.
    UserDefault* restart() {
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }

    std::string storePath() const { return dir.str() + "/writable/" + UserDefault::STORE_FILE_NAME; }
    std::string legacyPath() const { return dir.str() + "/cache/ge-client/" + UserDefault::LEGACY_FILE_NAME; }

    ge::test::TempDir dir;
    std::optional<ge::test::SettingsFolder> settings;
};

TEST_F(UserDefaultTest, ValuesOfEveryKindSurviveARestart) {
    UserDefault* defaults = UserDefault::getInstance();
    EXPECT_EQ(defaults->getStorePath(), storePath());
    defaults->setBoolForKey("sound", true);
    defaults->setIntegerForKey("level", -42);
    defaults->setFloatForKey("volume", 0.1f);
    defaults->setDoubleForKey("score", 1.0 / 3.0);
    defaults->setStringForKey("name", "  <Zoë & \"friends\">\n");
    defaults->setStringForKey("empty", "");
    // Readable before any flush.
    EXPECT_EQ(defaults->getStringForKey("name"), "  <Zoë & \"friends\">\n");
    EXPECT_TRUE(defaults->flush());

    defaults = restart();
    EXPECT_TRUE(defaults->getBoolForKey("sound"));
    EXPECT_EQ(defaults->getIntegerForKey("level"), -42);
    EXPECT_EQ(defaults->getFloatForKey("volume"), 0.1f);
    EXPECT_EQ(defaults->getDoubleForKey("score"), 1.0 / 3.0);
    EXPECT_EQ(defaults->getStringForKey("name"), "  <Zoë & \"friends\">\n");
    EXPECT_EQ(defaults->getStringForKey("empty", "default"), "");
}

TEST_F(UserDefaultTest, DefaultsAndConversionsBetweenKinds) {
    UserDefault* defaults = UserDefault::getInstance();
    EXPECT_FALSE(defaults->getBoolForKey("missing"));
    EXPECT_TRUE(defaults->getBoolForKey("missing", true));
    EXPECT_EQ(defaults->getIntegerForKey("missing"), 0);
    EXPECT_EQ(defaults->getIntegerForKey("missing", 7), 7);
    EXPECT_EQ(defaults->getFloatForKey("missing", 2.5f), 2.5f);
    EXPECT_EQ(defaults->getDoubleForKey("missing"), 0.0);
    EXPECT_EQ(defaults->getStringForKey("missing"), "");

    defaults->setIntegerForKey("n", 3);
    EXPECT_EQ(defaults->getDoubleForKey("n"), 3.0);
    EXPECT_TRUE(defaults->getBoolForKey("n"));
    // Only strings answer the string getter.
    EXPECT_EQ(defaults->getStringForKey("n", "fallback"), "fallback");
    defaults->setDoubleForKey("n", 2.75);
    EXPECT_EQ(defaults->getIntegerForKey("n"), 2);
}

TEST_F(UserDefaultTest, SettingsLeftUnflushedAreWrittenWhenTheStoreCloses) {
    UserDefault::getInstance()->setIntegerForKey("coins", 12);
    EXPECT_EQ(restart()->getIntegerForKey("coins"), 12);
}

TEST_F(UserDefaultTest, InterruptedWritesNeverDamageTheStore) {
    UserDefault* defaults = UserDefault::getInstance();
    defaults->setIntegerForKey("coins", 100);
    ASSERT_TRUE(defaults->flush());
    const std::string good = readFile(storePath());

    // A write cut short before its rename leaves only the temporary file.
    const std::string temp = storePath() + ".ge-tmp";
    { std::ofstream(temp) << "<?xml version=\"1.0\"?>\n<userDefaults>\n  <int key=\"coins\">9"; }
    defaults = restart();
    EXPECT_EQ(defaults->getIntegerForKey("coins"), 100);
    EXPECT_EQ(readFile(storePath()), good);

    // The next write replaces the store and removes the leftover, which no
    // live writer holds.
    defaults->setIntegerForKey("coins", 101);
    ASSERT_TRUE(defaults->flush());
    EXPECT_EQ(restart()->getIntegerForKey("coins"), 101);
    EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(UserDefaultTest, KilledWhileWritingLeavesAWholeStore) {
    UserDefault* defaults = UserDefault::getInstance();
    defaults->setStringForKey("padding", std::string(64 * 1024, 'x'));  // long writes
    defaults->setIntegerForKey("counter", 0);
    ASSERT_TRUE(defaults->flush());

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 1;; ++i) {
            defaults->setIntegerForKey("counter", i);
            defaults->flush();
        }
    }
    usleep(100 * 1000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    ge::test::LogCapture logs;
    defaults = restart();
    EXPECT_FALSE(logs.contains("cannot be read"));
    EXPECT_GE(defaults->getIntegerForKey("counter", -1), 0);
    EXPECT_EQ(defaults->getStringForKey("padding").size(), 64u * 1024u);
}

TEST_F(UserDefaultTest, WriteThatCannotHappenKeepsTheOldStoreAndSaysSo) {
    UserDefault* defaults = UserDefault::getInstance();
    defaults->setIntegerForKey("coins", 5);
    ASSERT_TRUE(defaults->flush());
    const std::string good = readFile(storePath());
    // A file-size limit of a few bytes makes every write fail (also as root,
    // which folder permissions would not stop).
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    ge::test::LogCapture logs;
    defaults->setIntegerForKey("coins", 6);
    const bool flushed = defaults->flush();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(flushed);
    EXPECT_TRUE(logs.contains("ge: UserDefault: cannot"));
    EXPECT_EQ(readFile(storePath()), good);
    EXPECT_EQ(defaults->getIntegerForKey("coins"), 6);  // still in memory
    UserDefault::destroyInstance();  // the pending change is written now
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("coins"), 6);
}

TEST_F(UserDefaultTest, DamagedStoresLoadAsEmptyWithALogLine) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"truncated", "<?xml version=\"1.0\"?>\n<userDefaults>\n  <int key=\"a\">1</int>\n  <str"},
        {"not xml", "\x01\x02garbage"},
        {"wrong root", "<settings><int key=\"a\">1</int></settings>"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefault::destroyInstance();
        std::filesystem::create_directories(dir.path() / "writable");
        { std::ofstream(storePath(), std::ios::binary) << c.text; }
        ge::test::LogCapture logs;
        UserDefault* defaults = UserDefault::getInstance();
        EXPECT_TRUE(logs.contains("cannot be read")) << c.name;
        EXPECT_EQ(defaults->getIntegerForKey("a", -1), -1);
        // The store is usable and the next write makes it whole again.
        defaults->setIntegerForKey("b", 2);
        ASSERT_TRUE(defaults->flush());
        EXPECT_EQ(restart()->getIntegerForKey("b"), 2);
    }
}

TEST_F(UserDefaultTest, MalformedEntriesAreSkippedAndTheRestKept) {
    std::filesystem::create_directories(dir.path() / "writable");
    {
        std::ofstream(storePath()) << "<?xml version=\"1.0\"?>\n<userDefaults>\n"
                                      "  <int key=\"big\">99999999999</int>\n"
                                      "  <int key=\"word\">seven</int>\n"
                                      "  <bool key=\"maybe\">yes</bool>\n"
                                      "  <int>5</int>\n"
                                      "  <blob key=\"x\">1</blob>\n"
                                      "  <int key=\"ok\">5</int>\n"
                                      "</userDefaults>\n";
    }
    ge::test::LogCapture logs;
    UserDefault* defaults = UserDefault::getInstance();
    EXPECT_EQ(defaults->getIntegerForKey("ok"), 5);
    EXPECT_EQ(defaults->getIntegerForKey("big", -1), -1);
    EXPECT_EQ(defaults->getIntegerForKey("word", -1), -1);
    EXPECT_TRUE(defaults->getBoolForKey("maybe", true));
    EXPECT_TRUE(logs.contains("skipped a malformed entry"));
}

TEST_F(UserDefaultTest, LegacySettingsMoveIntoTheStoreOnce) {
    EXPECT_TRUE(UserDefault::getXMLFilePath().empty() || !UserDefault::isXMLFileExist());
    dir.write("cache/ge-client/UserDefault.xml",
              "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n"
              "  <sound>true</sound>\n  <level></level>\n  <coins>250</coins>\n  <nick>old</nick>\n"
              "</userDefaultRoot>\n");
    UserDefault* defaults = UserDefault::getInstance();
    EXPECT_EQ(UserDefault::getXMLFilePath(), legacyPath());
    EXPECT_TRUE(UserDefault::isXMLFileExist());

    EXPECT_TRUE(defaults->getBoolForKey("sound", false));
    EXPECT_EQ(readFile(legacyPath()).find("<sound>"), std::string::npos);
    // Migrated values are stored at once.
    EXPECT_NE(readFile(storePath()).find("key=\"sound\""), std::string::npos);
    EXPECT_TRUE(restart()->getBoolForKey("sound", false));
    defaults = UserDefault::getInstance();

    // An entry without text leaves the file and the default answers.
    EXPECT_EQ(defaults->getIntegerForKey("level", 5), 5);
    EXPECT_EQ(readFile(legacyPath()).find("<level"), std::string::npos);
    // A setter drops the legacy entry: the new value wins.
    defaults->setIntegerForKey("coins", 1);
    EXPECT_EQ(defaults->getIntegerForKey("coins"), 1);
    EXPECT_EQ(defaults->getStringForKey("nick"), "old");

    // A file left without entries is deleted by the next look into it.
    defaults->getIntegerForKey("anything");
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

TEST_F(UserDefaultTest, UnreadableLegacyFilesAreIgnored) {
    dir.write("cache/ge-client/UserDefault.xml", "<root><a>1</a");
    ge::test::LogCapture logs;
    UserDefault* defaults = UserDefault::getInstance();
    defaults->setIntegerForKey("a", 3);
    EXPECT_EQ(defaults->getIntegerForKey("a"), 3);
    // The legacy entry is looked for once the store holds the key.
    EXPECT_TRUE(defaults->flush());
    EXPECT_TRUE(logs.contains("read root node error"));
    EXPECT_EQ(defaults->getIntegerForKey("b", 7), 7);
}

// Every string reads back as it was stored once the store has been written
// and read again, as a value and as a key.
TEST_F(UserDefaultTest, StringsReadBackAsStoredAcrossARestart) {
    const auto& strings = ge::test::stringsToKeepAsStored();
    UserDefault* store = UserDefault::getInstance();
    for (size_t i = 0; i < strings.size(); ++i) {
        store->setStringForKey(("value " + std::to_string(i)).c_str(), strings[i]);
        if (!strings[i].empty()) store->setIntegerForKey(("key" + strings[i]).c_str(), static_cast<int>(i));
    }
    ASSERT_TRUE(store->flush());
    store = restart();
    for (size_t i = 0; i < strings.size(); ++i) {
        SCOPED_TRACE(::testing::PrintToString(strings[i]));
        EXPECT_EQ(store->getStringForKey(("value " + std::to_string(i)).c_str(), "(none)"), strings[i]);
        if (!strings[i].empty()) {
            EXPECT_EQ(store->getIntegerForKey(("key" + strings[i]).c_str(), -1), static_cast<int>(i));
        }
    }
}

}  // namespace
