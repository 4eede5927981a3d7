// The user-defaults store: typed values by key, durable across restarts,
// written so that an interrupted write never damages it, and the one-time
// move of legacy settings out of the old XML file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <chrono>
#include <csignal>
#include <set>
#include <thread>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ForkedChildren.h"
#include "SettingsFolder.h"
#include "StoppedWriter.h"
#include "StoredStrings.h"
#include "TestSupport.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/SharedStore.h"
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
        std::filesystem::remove_all(dir.path() / "writable");
        std::filesystem::create_directories(dir.path() / "writable");
        { std::ofstream(storePath(), std::ios::binary) << c.text; }
        ge::test::LogCapture logs;
        UserDefault* defaults = UserDefault::getInstance();
        // One line, naming the store and where what it held is kept.
        const std::string aside = storePath() + ".damaged-1";
        ASSERT_EQ(logs.lines().size(), 1u) << ::testing::PrintToString(logs.lines());
        EXPECT_NE(logs.lines()[0].find(storePath() + " cannot be read"), std::string::npos) << logs.lines()[0];
        if (*c.text) {
            EXPECT_NE(logs.lines()[0].find("kept aside as " + aside), std::string::npos) << logs.lines()[0];
        }
        EXPECT_EQ(defaults->getIntegerForKey("a", -1), -1);
        // The store is usable and the next write makes it whole again,
        // leaving the damaged one aside as it was.
        defaults->setIntegerForKey("b", 2);
        ASSERT_TRUE(defaults->flush());
        EXPECT_EQ(restart()->getIntegerForKey("b"), 2);
        EXPECT_EQ(std::filesystem::exists(aside), *c.text != '\0');
        if (*c.text) {
            EXPECT_EQ(readFile(aside), c.text);
        }
    }
    // A store damaged again is kept beside the first, never over it.
    for (const char* damaged : {cases[0].text, cases[1].text}) {
        UserDefault::destroyInstance();
        { std::ofstream(storePath(), std::ios::binary) << damaged; }
        UserDefault::getInstance();
    }
    EXPECT_EQ(readFile(storePath() + ".damaged-1"), cases[0].text);
    EXPECT_EQ(readFile(storePath() + ".damaged-2"), cases[1].text);
}

TEST_F(UserDefaultTest, MalformedEntriesAreSkippedAndTheRestKept) {
    std::filesystem::create_directories(dir.path() / "writable");
    {
        std::ofstream(storePath()) << "<?xml version=\"1.0\"?>\n<userDefaults>\n"
                                      "  <int key=\"big\">99999999999999999999</int>\n"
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

// The wait status of a child, or -1 after killing it when it is still
// running `seconds` later (a writer that never ends is a failure, not a hang).
int waitWithin(pid_t child, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status;
}

constexpr int kDropAt = 30;

// One writer process of the store: after `startMs`, moves the legacy key
// "moved" when asked, then sets "<tag><i>" = i and the shared key "same" =
// "<tag><i>" and writes, `count` times (deleting its key "drop-<tag>" at
// i = kDropAt), telling `progress` each i once written. Never returns.
[[noreturn]] void runWriter(const std::string& tag, int count, int startMs, bool moveLegacy, int progress) {
    usleep(static_cast<useconds_t>(startMs) * 1000);
    UserDefault* store = UserDefault::getInstance();
    if (moveLegacy) store->getStringForKey("moved");
    for (int i = 0; i < count; ++i) {
        if (i == kDropAt) store->deleteValueForKey(("drop-" + tag).c_str());
        store->setIntegerForKey((tag + std::to_string(i)).c_str(), i);
        store->setStringForKey("same", tag + std::to_string(i));
        if (!store->flush()) _exit(3);
        if (write(progress, &i, sizeof i) != sizeof i) _exit(4);
    }
    _exit(0);
}

// Two processes of one game (two windows on one writable folder) write the
// store at once: each write keeps what the other wrote, so no key of either
// is lost, each one's deletions stay done, the shared key holds one of the
// two values, and a value the first moved out of the legacy file stays in
// the store. The second starts at several offsets from the first; in the
// second half of the table the first writes without end and is killed at
// several points, and everything it reported written is still there.
TEST_F(UserDefaultTest, TwoProcessesWritingTheStoreLoseNothing) {
    struct Case {
        int secondStartsMs;
        int firstKilledAfterMs;  // 0: the first runs to its end
    };
    const Case cases[] = {{0, 0}, {2, 0}, {10, 0}, {40, 0}, {0, 5}, {0, 20}, {5, 60}};
    constexpr int kWrites = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE("second at " + std::to_string(c.secondStartsMs) + " ms, first killed after " +
                     std::to_string(c.firstKilledAfterMs) + " ms");
        UserDefault::destroyInstance();
        std::filesystem::remove(storePath());
        dir.write("cache/ge-client/UserDefault.xml",
                  "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n  <moved>from the old version</moved>\n"
                  "</userDefaultRoot>\n");
        UserDefault* store = UserDefault::getInstance();
        store->setStringForKey("base", "kept");
        store->setIntegerForKey("drop-a", 1);
        store->setIntegerForKey("drop-b", 1);
        ASSERT_TRUE(store->flush());
        UserDefault::destroyInstance();  // each writer reads the store as it starts

        int pipes[2][2];
        ASSERT_EQ(pipe(pipes[0]), 0);
        ASSERT_EQ(pipe(pipes[1]), 0);
        const bool killFirst = c.firstKilledAfterMs > 0;
        std::vector<pid_t> children;
        for (int which = 0; which < 2; ++which) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(pipes[which][0]);
                if (which == 0) runWriter("a", killFirst ? 1000000 : kWrites, 0, true, pipes[0][1]);
                runWriter("b", kWrites, c.secondStartsMs, false, pipes[1][1]);
            }
            close(pipes[which][1]);
            children.push_back(child);
        }
        if (killFirst) {
            usleep(static_cast<useconds_t>(c.firstKilledAfterMs) * 1000);
            kill(children[0], SIGKILL);
        }
        const int first = waitWithin(children[0], 30);
        const int second = waitWithin(children[1], 30);
        int lastWritten[2] = {-1, -1};
        for (int which = 0; which < 2; ++which) {
            int i = 0;
            while (read(pipes[which][0], &i, sizeof i) == sizeof i) lastWritten[which] = i;
            close(pipes[which][0]);
        }
        if (killFirst) {
            ASSERT_TRUE(WIFSIGNALED(first));
        } else {
            ASSERT_TRUE(WIFEXITED(first) && WEXITSTATUS(first) == 0) << first;
            ASSERT_EQ(lastWritten[0], kWrites - 1);
        }
        ASSERT_TRUE(WIFEXITED(second) && WEXITSTATUS(second) == 0) << second;
        ASSERT_EQ(lastWritten[1], kWrites - 1);

        ge::test::LogCapture logs;
        store = UserDefault::getInstance();
        EXPECT_FALSE(logs.contains("cannot be read"));
        for (int which = 0; which < 2; ++which) {
            const std::string tag = which == 0 ? "a" : "b";
            for (int i = 0; i <= lastWritten[which]; ++i) {
                EXPECT_EQ(store->getIntegerForKey((tag + std::to_string(i)).c_str(), -1), i) << tag << i;
            }
            if (lastWritten[which] >= kDropAt) {
                EXPECT_EQ(store->getValueForKey(("drop-" + tag).c_str()).getType(), ge::Value::Type::NONE) << tag;
            }
        }
        EXPECT_EQ(store->getStringForKey("base"), "kept");
        const std::string same = store->getStringForKey("same");
        EXPECT_TRUE(same == "b" + std::to_string(kWrites - 1) ||
                    (same.size() > 1 && same[0] == 'a' && std::stoi(same.substr(1)) <= lastWritten[0] + 1))
            << same;
        // Moved by the first before its first write: in the store, and
        // found by any later reader.
        if (lastWritten[0] >= 0) {
            EXPECT_NE(readFile(storePath()).find("from the old version"), std::string::npos);
        }
        EXPECT_EQ(store->getStringForKey("moved"), "from the old version");
    }
}

// Another client stopped inside its write of the store (a debugger, Ctrl-Z
// in its terminal; here the write probe, stopped by SIGSTOP before its new
// store is in place) holds the store's lock across this client's sets,
// flushes and exit, and is killed in the end. No flush waits for the lock,
// and nothing stored and flushed is lost: the next process reads it while
// the lock is still held, the exit says in the log that its write could
// not complete, and the first write once the lock is free takes everything
// in, oldest first, with a value another process flushed later kept over
// the older ones.
TEST_F(UserDefaultTest, AWriterStoppedInItsWriteStallsNoFlushAndLosesNoValue) {
    UserDefault* store = UserDefault::getInstance();
    store->setStringForKey("base", "kept");
    store->setStringForKey("shared", "at start");
    ASSERT_TRUE(store->flush());
    UserDefault::destroyInstance();

    const std::string path = storePath();
    auto holder = std::make_unique<ge::test::StoppedWriter>(dir.str() + "/writable/", 100, "linkat",
                                                            dir.str() + "/trace.log");
    ASSERT_GT(holder->stopped(), 0) << readFile(dir.str() + "/trace.log");
    ASSERT_FALSE(ge::StoreLock(path, 0).held());

    {
        ge::test::LogCapture logs;
        store = UserDefault::getInstance();
        store->setStringForKey("saved", "flushed while the store was busy");
        store->setStringForKey("shared", "older");
        store->deleteValueForKey("base");
        const auto before = std::chrono::steady_clock::now();
        EXPECT_TRUE(store->flush());
        // The lock is never released meanwhile: a flush that waited for it
        // would have taken its whole timeout.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count(), 1.5);
        store->setIntegerForKey("set at exit", 7);
        UserDefault::destroyInstance();
        EXPECT_TRUE(logs.contains("could not write " + path + " at exit")) << ::testing::PrintToString(logs.lines());
    }
    // A later process, the lock still held: it reads what the first stored,
    // and flushes a newer value of a key the first flushed.
    store = UserDefault::getInstance();
    EXPECT_EQ(store->getStringForKey("saved"), "flushed while the store was busy");
    EXPECT_EQ(store->getIntegerForKey("set at exit"), 7);
    EXPECT_EQ(store->getStringForKey("shared"), "older");
    EXPECT_EQ(store->getValueForKey("base").getType(), ge::Value::Type::NONE);
    store->setStringForKey("shared", "newer");
    EXPECT_TRUE(store->flush());
    UserDefault::destroyInstance();

    holder.reset();  // killed, its write never done

    // The first write with the lock free (by a process that changed
    // something else) takes the waiting changes into the store file itself,
    // in the order they were flushed, and removes them.
    store = UserDefault::getInstance();
    store->setIntegerForKey("unrelated", 1);
    ASSERT_TRUE(store->flush());
    UserDefault::destroyInstance();
    const std::string stored = readFile(path);
    EXPECT_NE(stored.find("flushed while the store was busy"), std::string::npos) << stored;
    EXPECT_NE(stored.find("newer"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("older"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("kept"), std::string::npos) << stored;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "writable")) {
        if (entry.is_directory()) {
            EXPECT_TRUE(std::filesystem::is_empty(entry.path())) << entry.path();
        }
    }
    store = UserDefault::getInstance();
    EXPECT_EQ(store->getStringForKey("shared"), "newer");
    EXPECT_EQ(store->getIntegerForKey("set at exit"), 7);
    EXPECT_EQ(store->getIntegerForKey("unrelated"), 1);
}

// The names in a folder (none when there is no folder).
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// A game flushing every frame beside another client stopped inside its
// write of the store (a real one: the write probe, stopped by SIGSTOP while
// it holds the store's lock and the waiting folder's) keeps its waiting
// changes in one file, not one per flush: the files it superseded go
// sixteen at a time, so a process leaves at most seventeen. The stopped
// client had read this process's first waiting file, which later files
// carry on: once it resumes and takes that file in, its newer value of the
// key is what everyone reads, never the older one carried on. Of a key two
// processes flushed, the later flush wins, whichever process's file holds
// it; the first write with the store free takes everything in. The client
// is stopped before its new store is in place and after.
TEST_F(UserDefaultTest, AClientStoppedInItsWriteLeavesAFewWaitingFilesAndNoStaleValue) {
    constexpr size_t kFirstWriterText = 3000;
    constexpr size_t kStoppedWriterText = 5000;
    const std::string path = storePath();
    const std::filesystem::path waiting = path + ".pending";
    const std::string folder = dir.str() + "/writable/";
    const std::string trace = dir.str() + "/trace.log";
    for (const char* stopAt : {"linkat", "rename"}) {
        SCOPED_TRACE(std::string("stopped at its ") + stopAt);
        UserDefault::destroyInstance();
        std::filesystem::remove_all(waiting);
        std::filesystem::remove(path);
        UserDefault* store = UserDefault::getInstance();
        store->setStringForKey("base", "kept");
        store->setIntegerForKey("dropped", 1);
        ASSERT_TRUE(store->flush());
        UserDefault::destroyInstance();
        store = UserDefault::getInstance();

        // A first client stopped in its write before any change waited: this
        // process's change of "text", flushed later than that client's, waits
        // beside the store.
        {
            ge::test::StoppedWriter first(folder, kFirstWriterText, "rename", trace);
            ASSERT_GT(first.stopped(), 0) << readFile(trace);
            store->setStringForKey("text", "older");
            ASSERT_TRUE(store->flush());
            ASSERT_EQ(first.resume(), 0);
        }

        // The client stopped now took that waiting file in with its own,
        // newer "text", and holds both locks.
        ge::test::StoppedWriter stopped(folder, kStoppedWriterText, stopAt, trace);
        ASSERT_GT(stopped.stopped(), 0) << readFile(trace);
        ASSERT_FALSE(ge::StoreLock(path, 0).held());
        ASSERT_FALSE(ge::StoreLock(waiting.string() + "/", 0).held());

        int cues[2];
        int done[2];
        ASSERT_EQ(pipe(cues), 0);
        ASSERT_EQ(pipe(done), 0);
        ge::test::ForkedChildren children;
        const pid_t second = children.start([&] {
            UserDefault::destroyInstance();  // the second client's own view
            UserDefault* other = UserDefault::getInstance();
            char cue = 0;
            for (int step = 0; step < 2; ++step) {
                if (read(cues[0], &cue, 1) != 1) return 2;
                if (step == 0) {
                    other->setStringForKey("a", "second");
                    other->setStringForKey("b", "second");
                    if (!other->flush()) return 3;
                } else {
                    for (int i = 0; i < 30; ++i) {
                        other->setIntegerForKey("second's", i);
                        if (!other->flush()) return 3;
                    }
                }
                if (write(done[1], "d", 1) != 1) return 4;
            }
            return 0;  // ends without its exit write: everything was flushed
        });
        ASSERT_GT(second, 0);
        const auto cueSecond = [&] {
            char byte = 0;
            ASSERT_EQ(write(cues[1], "c", 1), 1);
            ASSERT_EQ(read(done[0], &byte, 1), 1);
        };

        store->setStringForKey("a", "first");
        ASSERT_TRUE(store->flush());
        cueSecond();  // a and b: "second", flushed later than a's "first"
        store->setStringForKey("b", "first");
        store->deleteValueForKey("dropped");
        ASSERT_TRUE(store->flush());
        for (int i = 0; i < 60; ++i) {  // every frame
            store->setIntegerForKey("counter", i);
            ASSERT_TRUE(store->flush());
        }
        cueSecond();
        EXPECT_TRUE(ge::test::ForkedChildren::exitedWith(children.wait(second, 10), 0));
        close(cues[0]);
        close(cues[1]);
        close(done[0]);
        close(done[1]);
        EXPECT_LE(namesIn(waiting).size(), 2u * 17u) << namesIn(waiting).size() << " files";

        const auto expectEverything = [&](UserDefault* view, const std::string& text) {
            EXPECT_EQ(view->getStringForKey("a"), "second");
            EXPECT_EQ(view->getStringForKey("b"), "first");
            EXPECT_EQ(view->getIntegerForKey("counter", -1), 59);
            EXPECT_EQ(view->getIntegerForKey("second's", -1), 29);
            EXPECT_EQ(view->getStringForKey("base"), "kept");
            EXPECT_EQ(view->getValueForKey("dropped").getType(), ge::Value::Type::NONE);
            const std::string read = view->getStringForKey("text");
            EXPECT_EQ(read.size() == kStoppedWriterText ? "the stopped client's" : read, text);
        };
        // A client starting now, the store still held: the stopped client's
        // text once its store is in place.
        const bool inPlace = std::string(stopAt) == "rename";
        expectEverything(restart(), inPlace ? "the stopped client's" : "older");

        ASSERT_EQ(stopped.resume(), 0);
        expectEverything(restart(), "the stopped client's");

        store = UserDefault::getInstance();
        store->setIntegerForKey("unrelated", 1);
        ASSERT_TRUE(store->flush());
        EXPECT_TRUE(namesIn(waiting).empty()) << namesIn(waiting).size() << " files";
        expectEverything(restart(), "the stopped client's");
        EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("unrelated"), 1);
    }
}

// Another client stopped at each step of its write while a first client,
// whose older change of a key waits beside the store, saves again and
// quits: the stopped client flushed the key later, so once it resumes its
// value is what every later start reads, whatever the first client's files
// still carry on. Rows: stopped between listing the waiting files and
// reading them while the first saves 20 times (which removes the file it
// listed), stopped after reading them (before taking the store's lock), and
// inside its store write before and after the new store is in place, while
// the first saves once more and ends.
TEST_F(UserDefaultTest, ALaterFlushWinsOverWaitingChangesWhateverStepItsWriterWasStoppedAt) {
    constexpr size_t kFirstWriterText = 3000;
    constexpr size_t kStoppedWriterText = 5000;
    constexpr const char* kDeleted = "deleted later: 100% gone";
    struct Row {
        const char* step;
        const char* call;
        int saves;
    };
    // getdents64: the store's load lists the folder (two calls), then the
    // write: its fourth call is the end of the write's listing.
    const Row rows[] = {
        {"between listing and reading the waiting files", "getdents64:when=4", 20},
        {"after reading the waiting files", "flock:when=2", 1},
        {"before its store is in place", "linkat", 1},
        {"after its store is in place", "rename", 1},
    };
    const std::string path = storePath();
    const std::filesystem::path waiting = path + ".pending";
    const std::string folder = dir.str() + "/writable/";
    const std::string trace = dir.str() + "/trace.log";
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("stopped ") + row.step);
        UserDefault::destroyInstance();
        std::filesystem::remove_all(waiting);
        std::filesystem::remove(path);

        int cues[2];
        int done[2];
        ASSERT_EQ(pipe(cues), 0);
        ASSERT_EQ(pipe(done), 0);
        ge::test::ForkedChildren children;
        // The first client: an older change of "text" waiting beside the
        // store, then more saves, then its end (with its exit write).
        const pid_t first = children.start([&] {
            UserDefault::destroyInstance();
            UserDefault* own = UserDefault::getInstance();
            char cue = 0;
            if (read(cues[0], &cue, 1) != 1) return 2;
            own->setStringForKey("text", "older");
            own->setStringForKey("first's", "kept");
            own->setStringForKey(kDeleted, "older");
            if (!own->flush()) return 3;
            if (write(done[1], "d", 1) != 1) return 4;
            if (read(cues[0], &cue, 1) != 1) return 2;
            for (int i = 0; i < row.saves; ++i) {
                own->setIntegerForKey("first's count", i);
                if (!own->flush()) return 3;
            }
            own->setIntegerForKey("first's last", 1);
            UserDefault::destroyInstance();
            return 0;
        });
        ASSERT_GT(first, 0);
        const auto cueFirst = [&] {
            char byte = 0;
            ASSERT_EQ(write(cues[1], "c", 1), 1);
            ASSERT_EQ(read(done[0], &byte, 1), 1);
        };
        {
            // Busy while the first saves: its change waits beside the store.
            ge::test::StoppedWriter holder(folder, kFirstWriterText, "rename", trace);
            ASSERT_GT(holder.stopped(), 0) << readFile(trace);
            cueFirst();
            ASSERT_EQ(holder.resume(), 0);
        }
        ASSERT_FALSE(namesIn(waiting).empty());

        // The stopped client deletes a key the first one set earlier.
        setenv("GE_WRITE_PROBE_DELETES", kDeleted, 1);
        ge::test::StoppedWriter stopped(folder, kStoppedWriterText, row.call, trace);
        unsetenv("GE_WRITE_PROBE_DELETES");
        ASSERT_GT(stopped.stopped(), 0) << readFile(trace);
        ASSERT_EQ(write(cues[1], "c", 1), 1);
        EXPECT_TRUE(ge::test::ForkedChildren::exitedWith(children.wait(first, 10), 0));
        close(cues[0]);
        close(cues[1]);
        close(done[0]);
        close(done[1]);
        ASSERT_EQ(stopped.resume(), 0);

        const auto expectEverything = [&](UserDefault* view) {
            const std::string text = view->getStringForKey("text");
            EXPECT_EQ(text.size() == kStoppedWriterText ? "the stopped client's" : text, "the stopped client's");
            EXPECT_EQ(view->getStringForKey("first's"), "kept");
            EXPECT_EQ(view->getStringForKey(kDeleted, "(none)"), "(none)");
            EXPECT_EQ(view->getIntegerForKey("first's count", -1), row.saves - 1);
            EXPECT_EQ(view->getIntegerForKey("first's last", -1), 1);
        };
        expectEverything(restart());
        // The next write takes in what still waits; nothing older wins.
        UserDefault::getInstance()->setIntegerForKey("unrelated", 1);
        ASSERT_TRUE(UserDefault::getInstance()->flush());
        EXPECT_TRUE(namesIn(waiting).empty()) << namesIn(waiting).size() << " files";
        expectEverything(restart());
    }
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
