#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "StoreText.h"
#include "ClientRun.h"
#include "EngineTest.h"
#include "NetworkTestSupport.h"
#include "SettingsFolder.h"
#include "TestSupport.h"
#include "ZipFixture.h"
#include "core/EngineSettings.h"
#include "core/FileUtils.h"
#include "core/RefPtr.h"
#include "core/UserDefault.h"
#include "network/AssetsManager.h"
#include "network/CurlSupport.h"
#include "network/StorageFolder.h"
#include "network/ZipExtractor.h"

using namespace ge;
using ge::extension::AssetsManager;
using ge::test::ZipEntry;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A plain blocking GET with libcurl (the peer's /stats).
std::string fetch(const std::string& url) {
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return body;
}

// What one manager reported, in order: "p" for a run of progress reports,
// "s" for success, "e<code>" for an error.
struct Reports {
    std::vector<std::string> events;
    std::vector<int> percents;

    AssetsManager* create(const std::string& package, const std::string& version, const std::string& storage) {
        return AssetsManager::create(
            package.c_str(), version.c_str(), storage.c_str(),
            [this](int code) { events.push_back("e" + std::to_string(code)); },
            [this](int percent) {
                percents.push_back(percent);
                if (events.empty() || events.back() != "p") events.push_back("p");
            },
            [this, held = managerAlive] { events.push_back("s"); });
    }
    // Held by the callbacks of the manager made last: expired once it is gone.
    std::shared_ptr<int> managerAlive = std::make_shared<int>(0);
    std::string last() const { return events.empty() ? "" : events.back(); }
};

class AssetsManagerTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        settings.emplace(settingsDir.str());
        test::useWritableFolder(storageDir.str());
        // The manager makes no storage folder of its own.
        fs::create_directories(storagePath());
    }
    void TearDown() override {
        EngineSettings::getInstance().resetToDefaults();
        settings.reset();
        test::EngineTest::TearDown();
    }

    std::string storage() const { return (storageDir.path() / "update").string(); }
    fs::path storagePath(const std::string& name = "") const { return storageDir.path() / "update" / name; }
    std::string stored(const char* prefix, const std::string& package) {
        return UserDefault::getInstance()->getStringForKey(AssetsManager::keyWithHash(prefix, package).c_str());
    }
    // One update to its end (a success or an error) with the scheduler pumped.
    bool runUpdate(AssetsManager* manager, Reports& reports) {
        size_t before = reports.events.size();
        const unsigned held = manager->getReferenceCount();
        manager->update();
        const bool ended = test::pumpUntil(
            [&] {
                for (size_t i = before; i < reports.events.size(); ++i) {
                    if (reports.events[i] != "p") return true;
                }
                return false;
            },
            20);
        // The update's own hold on the manager goes with its last report,
        // after the result: wait for it, so that no test ends before.
        return ended && test::pumpUntil([&] { return manager->getReferenceCount() <= held; }, 20);
    }
    // Lets the reports of a check arrive.
    static void settle() { test::pumpFor(0.05); }
    std::string serverLog() { return fetch(peer.url("/stats")); }
    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    // A package with a folder entry, files without folder entries and a
    // stored entry large enough for several progress reports.
    void writePackage(const std::string& name, const std::string& version) {
        std::string big;
        for (int i = 0; i < 40000; ++i) big += std::to_string(i * 7919 % 100003) + version;
        ASSERT_TRUE(test::writeZip((files.path() / name).string(), {{"src/", ""},
                                                                    {"src/main.lua", "return '" + version + "'"},
                                                                    {"res/a/b/c.txt", "deep " + version},
                                                                    {"res/big.bin", big, false, true}}));
    }

    // A package of many small files, so that two installs at once would
    // interleave: "many/<i>.txt" holds "<version> <i>".
    static constexpr int kManyFiles = 3000;
    void writeManyFilesPackage(const std::string& name, const std::string& version) {
        std::vector<ZipEntry> entries;
        for (int i = 0; i < kManyFiles; ++i) entries.push_back({"many/" + std::to_string(i) + ".txt", version + " " + std::to_string(i)});
        ASSERT_TRUE(test::writeZip((files.path() / name).string(), entries));
    }
    // How many of the package's files the storage folder `folder` lacks or
    // holds with other bytes.
    static int damagedFiles(const fs::path& folder, const std::string& version) {
        int damaged = 0;
        for (int i = 0; i < kManyFiles; ++i) {
            damaged += readFile(folder / "many" / (std::to_string(i) + ".txt")) != version + " " + std::to_string(i);
        }
        return damaged;
    }

    test::TempDir settingsDir;
    std::optional<test::SettingsFolder> settings;
    test::TempDir files;
    test::TempDir storageDir;
    test::PeerProcess peer{{"http", files.str()}};
};

TEST_F(AssetsManagerTest, UpdatesOnceThenIsNewestAndUpdatesAgainForANewVersion) {
    files.write("version.txt", "1.0");
    writePackage("pkg.zip", "1.0");
    const std::string package = peer.url("/pkg.zip");
    Reports reports;
    RefPtr<AssetsManager> manager = reports.create(package, peer.url("/version.txt"), storage());
    ASSERT_TRUE(manager);
    EXPECT_EQ(std::string(manager->getStoragePath()), storage() + "/");
    const std::vector<std::string> searchPaths = FileUtils::getInstance()->getSearchPaths();

    ASSERT_TRUE(runUpdate(manager.get(), reports));
    EXPECT_EQ(reports.events, (std::vector<std::string>{"p", "s"}));
    ASSERT_FALSE(reports.percents.empty());
    EXPECT_TRUE(std::is_sorted(reports.percents.begin(), reports.percents.end()));
    EXPECT_EQ(reports.percents.back(), 100);
    EXPECT_EQ(readFile(storagePath("src/main.lua")), "return '1.0'");
    EXPECT_EQ(readFile(storagePath("res/a/b/c.txt")), "deep 1.0");
    EXPECT_FALSE(fs::exists(storagePath(AssetsManager::kTempPackageName)));
    EXPECT_FALSE(fs::exists(storagePath(AssetsManager::kStagingFolderName)));
    EXPECT_EQ(manager->getVersion(), "1.0");
    EXPECT_EQ(stored(AssetsManager::kCurrentVersionKey, package), "1.0");
    EXPECT_EQ(stored(AssetsManager::kDownloadedVersionKey, package), "");
    std::vector<std::string> expected = searchPaths;
    expected.insert(expected.begin(), storage() + "/");
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), expected);

    // The same package URL shares the recorded version: nothing to do.
    Reports again;
    RefPtr<AssetsManager> second = again.create(package, peer.url("/version.txt"), storage());
    ASSERT_TRUE(runUpdate(second.get(), again));
    EXPECT_EQ(again.events, (std::vector<std::string>{"e2"}));
    EXPECT_EQ(count(serverLog(), "GET /pkg.zip"), 1u);
    // A version text differing only by a line end is another version.
    files.write("version.txt", "1.0\n");
    EXPECT_TRUE(second->checkUpdate());
    // Another package URL keeps a version of its own.
    Reports other;
    RefPtr<AssetsManager> third = other.create(peer.url("/redirect/0/pkg.zip"), peer.url("/version.txt"), storage());
    EXPECT_EQ(third->getVersion(), "");

    // Version 2.0: downloaded and installed over 1.0, its progress reported
    // from the start again.
    files.write("version.txt", "2.0");
    writePackage("pkg.zip", "2.0");
    reports.percents.clear();
    ASSERT_TRUE(runUpdate(manager.get(), reports));
    EXPECT_EQ(reports.last(), "s");
    ASSERT_FALSE(reports.percents.empty());
    EXPECT_EQ(reports.percents.back(), 100);
    EXPECT_EQ(readFile(storagePath("src/main.lua")), "return '2.0'");
    EXPECT_EQ(manager->getVersion(), "2.0");

    manager->deleteVersion();
    EXPECT_EQ(manager->getVersion(), "");
}

// Two version-file managers of one storage in one client, started together
// (the second names the folder another way): one installs while the other
// waits for the storage, then installs the same version again over it.
// Every file of the package is there whole and the version is recorded.
TEST_F(AssetsManagerTest, TwoManagersOfOneStorageLeaveTheVersionWhole) {
    files.write("version.txt", "2.0");
    writeManyFilesPackage("pkg.zip", "2.0");
    const std::string package = peer.url("/pkg.zip");
    Reports first;
    Reports second;
    RefPtr<AssetsManager> one = first.create(package, peer.url("/version.txt"), storage());
    RefPtr<AssetsManager> two = second.create(package, peer.url("/version.txt"), storage() + "/.");
    const unsigned held = one->getReferenceCount();
    one->update();
    two->update();
    const auto ended = [](const Reports& reports) {
        return std::any_of(reports.events.begin(), reports.events.end(), [](const std::string& e) { return e != "p"; });
    };
    ASSERT_TRUE(test::pumpUntil([&] { return ended(first) && ended(second); }, 60));
    ASSERT_TRUE(test::pumpUntil(
        [&] { return one->getReferenceCount() <= held && two->getReferenceCount() <= held; }, 20));
    EXPECT_EQ(first.last(), "s");
    EXPECT_EQ(second.last(), "s");
    EXPECT_EQ(damagedFiles(storagePath(), "2.0"), 0);
    EXPECT_FALSE(fs::exists(storagePath(AssetsManager::kTempPackageName)));
    EXPECT_FALSE(fs::exists(storagePath(AssetsManager::kStagingFolderName)));
    EXPECT_EQ(stored(AssetsManager::kCurrentVersionKey, package), "2.0");
}

// While another manager holds the storage (a manifest-based manager
// updating it, say), a version-file update touches nothing and reports
// nothing; it goes on once the storage is let go.
TEST_F(AssetsManagerTest, AnUpdateWaitsWhileAnotherManagerHoldsTheStorage) {
    files.write("version.txt", "1.0");
    writePackage("pkg.zip", "1.0");
    network::StorageLock other(storage());
    other.tryLock();
    ASSERT_TRUE(other.held());
    Reports reports;
    RefPtr<AssetsManager> manager = reports.create(peer.url("/pkg.zip"), peer.url("/version.txt"), storage());
    const unsigned held = manager->getReferenceCount();
    manager->update();
    test::pumpFor(0.5);
    EXPECT_TRUE(reports.events.empty());
    EXPECT_EQ(count(serverLog(), "GET /pkg.zip"), 0u);
    EXPECT_FALSE(fs::exists(storagePath("src/main.lua")));
    other.unlock();
    ASSERT_TRUE(test::pumpUntil([&] { return reports.last() == "s"; }, 20));
    ASSERT_TRUE(test::pumpUntil([&] { return manager->getReferenceCount() <= held; }, 20));
    EXPECT_EQ(readFile(storagePath("src/main.lua")), "return '1.0'");
}

// Two clients of one game (one writable folder) updating with the
// version-file manager at once, the second started at several offsets from
// the first: each ends with success (or, started after the first recorded
// the version, ALREADY_NEWEST), and the storage holds the package whole.
TEST_F(AssetsManagerTest, TwoClientsUpdatingOneStorageLeaveTheVersionWhole) {
    files.write("version.txt", "2.0");
    writeManyFilesPackage("pkg.zip", "2.0");
    test::TempDir game;
    test::TempDir writable;
    fs::create_directories(game.path() / "src");
    std::ofstream(game.path() / "src" / "main.lua")
        << "local am = ge.AssetsManager:new('" << peer.url("/pkg.zip") << "', '" << peer.url("/version.txt")
        << "', 'update')\n"
        << "am:retain()\n"
        << "local function finish(text) print('result ' .. text); ge.Director:getInstance():endToLua() end\n"
        << "am:setDelegate(function() end, 0)\n"
        << "am:setDelegate(function() finish('success') end, 1)\n"
        << "am:setDelegate(function(code) finish('error ' .. code) end, 2)\n"
        << "ge.Director:getInstance():runWithScene(ge.Scene:create())\n"
        << "am:update()\n";
    const std::string client = "timeout -s KILL 60 '" + test::clientPath().string() + "' --realtime --width 64 " +
                               "--height 64 --resources '" + game.str() + "' --writable '" + writable.str() + "'";
    for (int offsetMs : {0, 50, 200}) {
        SCOPED_TRACE(offsetMs);
        fs::remove_all(writable.path());
        fs::create_directories(writable.path() / "update");
        const fs::path out = game.path() / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        const std::string script = client + " >'" + (out / "a").string() + "' 2>&1 &\n" + "sleep " +
                                   std::to_string(offsetMs / 1000.0) + "\n" + client + " >'" +
                                   (out / "b").string() + "' 2>&1 &\nwait\n";
        ASSERT_EQ(std::system(("sh -c '" + std::regex_replace(script, std::regex("'"), "'\\''") + "'").c_str()), 0);
        for (const char* name : {"a", "b"}) {
            const std::string output = readFile(out / name);
            SCOPED_TRACE(output);
            EXPECT_TRUE(output.find("result success") != std::string::npos ||
                        output.find("result error 2") != std::string::npos);
        }
        EXPECT_EQ(damagedFiles(writable.path() / "update", "2.0"), 0);
        const std::string key = AssetsManager::keyWithHash(AssetsManager::kCurrentVersionKey, peer.url("/pkg.zip"));
        EXPECT_NE(test::readStoreText((writable.path() / UserDefault::STORE_FILE_NAME).string()).find("key=\"" + key + "\">2.0<"),
                  std::string::npos);
    }
}

// A client that installs the package of the version file in `update` and
// prints "version <recorded version>" as it starts and "result ..." as the
// update ends, then ends the run.
void writeVersionFileGame(const fs::path& game, const std::string& package, const std::string& versionFile) {
    fs::create_directories(game / "src");
    std::ofstream(game / "src" / "main.lua")
        << "local am = ge.AssetsManager:new('" << package << "', '" << versionFile << "', 'update')\n"
        << "am:retain()\n"
        << "print('version ' .. am:getVersion())\n"
        << "local function finish(text) print('result ' .. text); ge.Director:getInstance():endToLua() end\n"
        << "am:setDelegate(function() end, 0)\n"
        << "am:setDelegate(function() finish('success') end, 1)\n"
        << "am:setDelegate(function(code) finish('error ' .. code) end, 2)\n"
        << "ge.Director:getInstance():runWithScene(ge.Scene:create())\n"
        << "am:update()\n";
}

// A player quits (SIGTERM, as closing the window) or the process is killed
// while the package's files move over the storage folder, one by one and
// slowed; the release is then withdrawn. The next start finishes the move
// before the game reads anything: every file of the new version, recorded
// as installed.
TEST_F(AssetsManagerTest, AnUpdateQuitOrKilledInItsMoveIsFinishedByTheNextManager) {
    constexpr int kFiles = 8;
    const auto writeVersion = [&](const std::string& version) {
        files.write("version.txt", version);
        std::vector<ZipEntry> entries;
        for (int i = 0; i < kFiles; ++i) entries.push_back({"f/" + std::to_string(i) + ".txt", version + " " + std::to_string(i)});
        ASSERT_TRUE(test::writeZip((files.path() / "pkg.zip").string(), entries));
    };
    test::TempDir game;
    test::TempDir writable;
    writeVersionFileGame(game.path(), peer.url("/pkg.zip"), peer.url("/version.txt"));
    const std::vector<std::string> arguments = {"--realtime", "--width", "64", "--height", "64", "--resources",
                                                game.str(), "--writable", writable.str()};
    const fs::path installed = writable.path() / "update";
    const fs::path counted = game.path() / "renames";
    const std::vector<std::string> paced = {
        std::string("LD_PRELOAD=") + GE_RENAME_PACER_PATH, "GE_RENAME_PACER_MATCH=/ge-update-staging/",
        "GE_RENAME_PACER_DELAY_MS=100", "GE_RENAME_PACER_COUNT_FILE=" + counted.string(),
        // The sanitizer's runtime does not come first where the pacer is preloaded.
        "ASAN_OPTIONS=" + std::string(getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "") +
            ":verify_asan_link_order=0"};
    const auto versions = [&] {
        std::string found;
        for (int i = 0; i < kFiles; ++i) {
            const std::string text = readFile(installed / "f" / (std::to_string(i) + ".txt"));
            found += text.empty() ? "-" : text.substr(0, 1);
        }
        return found;
    };
    for (int number : {SIGKILL, SIGTERM}) {
        const std::string tag = number == SIGKILL ? "kill" : "quit";
        SCOPED_TRACE(tag);
        fs::remove_all(writable.path());
        fs::create_directories(installed);
        fs::remove(counted);
        // Version 1 is in place, as an earlier update left it.
        for (int i = 0; i < kFiles; ++i) {
            fs::create_directories(installed / "f");
            std::ofstream(installed / "f" / (std::to_string(i) + ".txt")) << "1 " << i;
        }

        writeVersion("2");
        {
            test::ClientProcess second(arguments, game.path() / ("v2-" + tag), paced);
            const bool moving = test::pumpUntil([&] { return std::atoi(readFile(counted).c_str()) >= 3; }, 30);
            second.signal(number);
            const bool ended = second.waitForEnd(10);
            ASSERT_TRUE(moving) << readFile(game.path() / ("v2-" + tag));
            ASSERT_TRUE(ended) << "the client ended";
            if (number == SIGTERM) {
                EXPECT_EQ(second.exitCode(), 0) << readFile(game.path() / ("v2-" + tag));
            }
        }
        // Stopped in its move: files of both versions.
        const std::string mixed = versions();
        ASSERT_NE(mixed.find('2'), std::string::npos) << mixed;
        ASSERT_NE(mixed.find_first_not_of('2'), std::string::npos) << mixed;

        // The release is withdrawn: the next start cannot update, and finds
        // the storage whole all the same.
        fs::remove(files.path() / "version.txt");
        fs::remove(files.path() / "pkg.zip");
        {
            test::ClientProcess next(arguments, game.path() / ("next-" + tag));
            // It ends by itself (the game keeps its manager retained to the
            // end, which a leak-checking build reports as it exits, so the
            // exit code is not what is judged here).
            EXPECT_TRUE(next.waitForEnd(30)) << readFile(game.path() / ("next-" + tag));
        }
        const std::string output = readFile(game.path() / ("next-" + tag));
        EXPECT_NE(output.find("version 2\n"), std::string::npos) << output;
        EXPECT_NE(output.find("result error 1"), std::string::npos) << output;
        EXPECT_EQ(versions(), std::string(kFiles, '2')) << mixed;
        EXPECT_FALSE(fs::exists(installed / AssetsManager::kStagingFolderName));
        EXPECT_FALSE(fs::exists(installed / AssetsManager::kJournalName));
    }
}

// A second client started while the first is stopped in its move (a
// debugger, Ctrl-Z, an app the system suspended: SIGSTOP) finds a storage of
// two versions it cannot finish: it starts on the game's own files, says so,
// and its update waits, saying so, for the first to end its move; then it
// reads the new version whole.
TEST_F(AssetsManagerTest, ASecondClientBesideAStoppedMoveNeverReadsAHalfMovedStorage) {
    constexpr int kFiles = 8;
    files.write("version.txt", "2");
    std::vector<ZipEntry> entries;
    for (int i = 0; i < kFiles; ++i) entries.push_back({"f/" + std::to_string(i) + ".txt", "2 " + std::to_string(i)});
    ASSERT_TRUE(test::writeZip((files.path() / "pkg.zip").string(), entries));
    test::TempDir game;
    test::TempDir writable;
    // The game's own files are version 0; the storage comes first in its
    // search paths, as a game that updates puts it.
    fs::create_directories(game.path() / "src");
    fs::create_directories(game.path() / "f");
    for (int i = 0; i < kFiles; ++i) std::ofstream(game.path() / "f" / (std::to_string(i) + ".txt")) << "0 " << i;
    std::ofstream(game.path() / "src" / "main.lua")
        << "local files = ge.FileUtils:getInstance()\n"
        << "files:addSearchPath(files:getWritablePath() .. 'update/', true)\n"
        << "local am = ge.AssetsManager:new('" << peer.url("/pkg.zip") << "', '" << peer.url("/version.txt")
        << "', 'update')\n"
        << "am:retain()\n"
        << "local function versions()\n"
        << "  local found = ''\n"
        << "  for i = 0, " << kFiles - 1 << " do\n"
        << "    files:purgeCachedEntries()\n"
        << "    found = found .. string.sub(files:getStringFromFile('f/' .. i .. '.txt'), 1, 1)\n"
        << "  end\n"
        << "  return found\n"
        << "end\n"
        << "print('files ' .. versions())\n"
        << "local function finish(text) print('result ' .. text); print('files ' .. versions()); "
           "ge.Director:getInstance():endToLua() end\n"
        << "am:setDelegate(function() end, 0)\n"
        << "am:setDelegate(function() finish('success') end, 1)\n"
        << "am:setDelegate(function(code) finish('error ' .. code) end, 2)\n"
        << "ge.Director:getInstance():runWithScene(ge.Scene:create())\n"
        << "am:update()\n";
    const std::vector<std::string> arguments = {"--realtime", "--width", "64", "--height", "64", "--resources",
                                                game.str(), "--writable", writable.str()};
    const fs::path installed = writable.path() / "update";
    // Version 1 is in place, as an earlier update left it.
    fs::create_directories(installed / "f");
    for (int i = 0; i < kFiles; ++i) std::ofstream(installed / "f" / (std::to_string(i) + ".txt")) << "1 " << i;
    const fs::path counted = game.path() / "renames";
    const std::vector<std::string> paced = {
        std::string("LD_PRELOAD=") + GE_RENAME_PACER_PATH, "GE_RENAME_PACER_MATCH=/ge-update-staging/",
        "GE_RENAME_PACER_DELAY_MS=100", "GE_RENAME_PACER_COUNT_FILE=" + counted.string(),
        "ASAN_OPTIONS=" + std::string(getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "") +
            ":verify_asan_link_order=0"};

    test::ClientProcess first(arguments, game.path() / "first", paced);
    ASSERT_TRUE(test::pumpUntil([&] { return std::atoi(readFile(counted).c_str()) >= 3; }, 30))
        << readFile(game.path() / "first");
    first.signal(SIGSTOP);
    {
        test::ClientProcess second(arguments, game.path() / "second");
        EXPECT_TRUE(test::pumpUntil(
            [&] { return readFile(game.path() / "second").find("this update waits") != std::string::npos; }, 30))
            << readFile(game.path() / "second");
        first.signal(SIGCONT);
        EXPECT_TRUE(second.waitForEnd(30));
        const std::string output = readFile(game.path() / "second");
        // At its start only the game's own files, never a mix.
        EXPECT_NE(output.find("files " + std::string(kFiles, '0') + "\n"), std::string::npos) << output;
        EXPECT_NE(output.find("half way through another client's update to version 2"), std::string::npos) << output;
        // Once the first ended its move, the new version whole.
        EXPECT_NE(output.find("files " + std::string(kFiles, '2') + "\n"), std::string::npos) << output;
    }
    EXPECT_TRUE(first.waitForEnd(30));
    EXPECT_NE(readFile(game.path() / "first").find("result success"), std::string::npos);
}

TEST_F(AssetsManagerTest, TheLogNamesThePackageWithoutItsQuery) {
    files.write("version.txt", "1.0");
    writePackage("pkg.zip", "1.0");
    test::LogCapture log;
    Reports reports;
    RefPtr<AssetsManager> manager = reports.create(peer.url("/pkg.zip?sig=SECRET"), peer.url("/version.txt"), storage());
    ASSERT_TRUE(manager);
    ASSERT_TRUE(runUpdate(manager.get(), reports));
    EXPECT_EQ(reports.events, (std::vector<std::string>{"p", "s"}));
    EXPECT_TRUE(log.contains("succeed downloading package " + peer.url("/pkg.zip")));
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

TEST_F(AssetsManagerTest, RefusesWhatIsNoZipPackageAndRunsOneUpdateAtATime) {
    files.write("version.txt", "1.0");
    writePackage("pkg.zip", "1.0");
    test::LogCapture log;
    Reports reports;
    RefPtr<AssetsManager> manager = reports.create(peer.url("/pkg.tar"), peer.url("/version.txt"), storage());
    manager->update();
    settle();
    EXPECT_TRUE(log.contains("no version file url, or no package url, or the package is not a zip file"));
    EXPECT_TRUE(reports.events.empty());
    EXPECT_EQ(count(serverLog(), "/version.txt"), 0u);

    // ".zip" in the middle is enough; here the version request fails.
    manager->setPackageUrl(peer.url("/pkg.zip?build=7").c_str());
    manager->setVersionFileUrl(peer.url("/status/500").c_str());
    ASSERT_TRUE(runUpdate(manager.get(), reports));
    EXPECT_EQ(reports.events, (std::vector<std::string>{"e1"}));

    // A second update while one runs returns at once.
    reports.events.clear();
    manager->setPackageUrl(peer.url("/slow/pkg.zip").c_str());
    manager->setVersionFileUrl(peer.url("/version.txt").c_str());
    manager->update();
    manager->update();
    ASSERT_TRUE(test::pumpUntil([&] { return reports.last() == "s"; }, 20));
    test::pumpFor(0.2);
    EXPECT_EQ(std::count(reports.events.begin(), reports.events.end(), "s"), 1);
    EXPECT_EQ(count(serverLog(), "GET /version.txt"), 1u);
}

TEST_F(AssetsManagerTest, FailedTransfersReportNetworkErrorsAndLeaveNothing) {
    writePackage("pkg.zip", "1.0");
    files.write("version.txt", "1.0");
    EngineSettings::getInstance().setString(network::kMaxDownloadBytesSetting, "100000");
    struct Case {
        std::string version;
        std::string package;
    } cases[] = {
        {"/status/404", "/pkg.zip"},
        {"/status/500", "/pkg.zip"},
        {"/garbage", "/pkg.zip"},
        {"/version.txt", "/status/500/pkg.zip"},
        {"/version.txt", "/cut/100/pkg.zip"},  // fewer bytes than announced
        {"/version.txt", "/pkg.zip"},          // past the download bound
    };
    for (const Case& c : cases) {
        Reports reports;
        RefPtr<AssetsManager> manager = reports.create(peer.url(c.package), peer.url(c.version), storage());
        ASSERT_TRUE(runUpdate(manager.get(), reports)) << c.version << " " << c.package;
        EXPECT_EQ(reports.last(), "e1") << c.version << " " << c.package;
        EXPECT_EQ(std::count(reports.events.begin(), reports.events.end(), "e1"), 1);
        EXPECT_EQ(manager->getVersion(), "");
        EXPECT_EQ(stored(AssetsManager::kDownloadedVersionKey, peer.url(c.package)), "");
        EXPECT_TRUE(fs::is_empty(storagePath())) << c.version << " " << c.package;
    }

    // No storage folder: the package file cannot be made.
    EngineSettings::getInstance().resetToDefaults();
    Reports reports;
    RefPtr<AssetsManager> manager =
        reports.create(peer.url("/pkg.zip"), peer.url("/version.txt"), storagePath("missing").string());
    ASSERT_TRUE(runUpdate(manager.get(), reports));
    EXPECT_EQ(reports.events, (std::vector<std::string>{"e0"}));
    EXPECT_FALSE(fs::exists(storagePath("missing")));
}

TEST_F(AssetsManagerTest, AStalledPackageTransferEnds) {
    files.write("version.txt", "1.0");
    Reports reports;
    RefPtr<AssetsManager> manager = reports.create(peer.url("/hang/pkg.zip"), peer.url("/version.txt"), storage());
    ASSERT_TRUE(runUpdate(manager.get(), reports));
    EXPECT_EQ(reports.events, (std::vector<std::string>{"e1"}));
    EXPECT_TRUE(fs::is_empty(storagePath()));
}

// The check blocks the game's main thread: a version file that comes a few
// bytes at a time, fast enough for the stall guard, still ends it soon.
TEST_F(AssetsManagerTest, ADrippingVersionFileHoldsTheCheckOnlyBriefly) {
    Reports reports;
    RefPtr<AssetsManager> manager = reports.create(peer.url("/pkg.zip"), peer.url("/drip"), storage());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(manager->checkUpdate());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 10.0);  // the bound is 5 s
    settle();
    EXPECT_EQ(reports.events, (std::vector<std::string>{"e1"}));
    EXPECT_TRUE(fs::is_empty(storagePath()));
}

TEST_F(AssetsManagerTest, APackageThatCannotBeUnpackedChangesNothingInstalled) {
    // Version 1.0 is installed.
    files.write("version.txt", "1.0");
    writePackage("pkg.zip", "1.0");
    const std::string package = peer.url("/pkg.zip");
    Reports reports;
    RefPtr<AssetsManager> manager = reports.create(package, peer.url("/version.txt"), storage());
    ASSERT_TRUE(runUpdate(manager.get(), reports));
    ASSERT_EQ(reports.last(), "s");
    const std::string installed = readFile(storagePath("src/main.lua"));

    struct Case {
        std::string what;
        std::vector<ZipEntry> entries;
    } cases[] = {
        {"an entry leaving the folder", {{"src/main.lua", "evil"}, {"../../escaped.lua", "x"}}},
        {"an absolute entry", {{"src/main.lua", "evil"}, {"/tmp/escaped.lua", "x"}}},
        {"a link entry", {{"src/main.lua", "evil"}, {"src/link", "/etc", true}}},
        {"a damaged second entry", {{"src/main.lua", "evil"}, {"res/x.txt", "0123456789abcdef", false, true}}},
        {"a file where the storage has a folder", {{"src/main.lua", "evil"}, {"res", "file"}}},
        {"not a zip", {}},
    };
    int round = 0;
    for (const Case& c : cases) {
        std::string version = "bad-" + std::to_string(++round);
        files.write("version.txt", version);
        if (c.entries.empty()) {
            files.write("pkg.zip", "this is no archive");
        } else {
            ASSERT_TRUE(test::writeZip((files.path() / "pkg.zip").string(), c.entries));
        }
        if (c.what == "a damaged second entry") {
            std::string bytes = readFile(files.path() / "pkg.zip");
            bytes[bytes.find("0123456789abcdef") + 5] = 'X';
            files.write("pkg.zip", bytes);
        }
        reports.events.clear();
        ASSERT_TRUE(runUpdate(manager.get(), reports)) << c.what;
        EXPECT_EQ(reports.last(), "e3") << c.what;
        EXPECT_EQ(readFile(storagePath("src/main.lua")), installed) << c.what;
        EXPECT_FALSE(fs::exists(storagePath("src/link"))) << c.what;
        EXPECT_FALSE(fs::exists(storageDir.path() / "escaped.lua")) << c.what;
        EXPECT_FALSE(fs::exists(storagePath(AssetsManager::kTempPackageName))) << c.what;
        EXPECT_FALSE(fs::exists(storagePath(AssetsManager::kStagingFolderName))) << c.what;
        EXPECT_EQ(manager->getVersion(), "1.0") << c.what;
        EXPECT_EQ(stored(AssetsManager::kDownloadedVersionKey, package), "") << c.what;
    }
    EXPECT_FALSE(fs::exists("/tmp/escaped.lua"));

    // The downloaded version was reset, so the next update downloads again.
    files.write("version.txt", "3.0");
    writePackage("pkg.zip", "3.0");
    size_t before = count(serverLog(), "GET /pkg.zip");
    ASSERT_TRUE(runUpdate(manager.get(), reports));
    EXPECT_EQ(reports.last(), "s");
    EXPECT_EQ(count(serverLog(), "GET /pkg.zip"), before + 1);
    EXPECT_EQ(readFile(storagePath("src/main.lua")), "return '3.0'");
}

TEST_F(AssetsManagerTest, APackageDownloadedBeforeIsUnpackedWithoutDownloadingAgain) {
    files.write("version.txt", "5.0");
    const std::string package = peer.url("/pkg.zip");
    // An earlier run downloaded 5.0 and stopped before installing it.
    ASSERT_TRUE(test::writeZip(storagePath(AssetsManager::kTempPackageName).string(), {{"kept.txt", "from before"}}));
    UserDefault::getInstance()->setStringForKey(AssetsManager::keyWithHash(AssetsManager::kDownloadedVersionKey,
                                                                           package).c_str(), "5.0");
    Reports reports;
    RefPtr<AssetsManager> manager = reports.create(package, peer.url("/version.txt"), storage());
    ASSERT_TRUE(runUpdate(manager.get(), reports));
    EXPECT_EQ(reports.events, (std::vector<std::string>{"s"}));
    EXPECT_EQ(readFile(storagePath("kept.txt")), "from before");
    EXPECT_EQ(count(serverLog(), "GET /pkg.zip"), 0u);
    EXPECT_EQ(manager->getVersion(), "5.0");
}

TEST_F(AssetsManagerTest, TheUnpackedBytesAreBounded) {
    files.write("version.txt", "1.0");
    writePackage("pkg.zip", "1.0");
    EngineSettings::getInstance().setString(network::kMaxUnpackedBytesSetting, "1000");
    test::LogCapture log;
    Reports reports;
    RefPtr<AssetsManager> manager = reports.create(peer.url("/pkg.zip"), peer.url("/version.txt"), storage());
    ASSERT_TRUE(runUpdate(manager.get(), reports));
    EXPECT_EQ(reports.last(), "e3");
    EXPECT_FALSE(fs::exists(storagePath("res/big.bin")));
    EXPECT_TRUE(log.contains("start uncompressing"));
}

TEST_F(AssetsManagerTest, ADroppedManagerLivesUntilItsUpdateEnds) {
    files.write("version.txt", "1.0");
    writePackage("pkg.zip", "1.0");
    Reports reports;
    AssetsManager* manager = reports.create(peer.url("/pkg.zip"), peer.url("/version.txt"), storage());
    std::weak_ptr<int> managerAlive = reports.managerAlive;
    reports.managerAlive.reset();
    manager->update();
    // The autoreleased manager loses its last outside reference here.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_TRUE(test::pumpUntil([&] { return reports.last() == "s"; }, 20));
    EXPECT_EQ(readFile(storagePath("src/main.lua")), "return '1.0'");
    // Its own hold goes with the update's last report, after the success.
    EXPECT_TRUE(test::pumpUntil([&] { return managerAlive.expired(); }, 20)) << "the manager was never released";
}

TEST_F(AssetsManagerTest, TheVersionRequestVerifiesTls) {
    test::TempDir certs;
    test::TlsPeer tls(certs.str());
    ASSERT_GT(tls.port(), 0);
    const std::string url = "https://127.0.0.1:" + std::to_string(tls.port()) + "/";
    Reports reports;
    RefPtr<AssetsManager> manager = reports.create(url + "pkg.zip", url, storage());
    EXPECT_FALSE(manager->checkUpdate());
    settle();
    EXPECT_EQ(reports.events, (std::vector<std::string>{"e1"}));

    EngineSettings::getInstance().setString(network::kCaFileSetting, tls.caFile());
    EXPECT_TRUE(manager->checkUpdate());
}

TEST_F(AssetsManagerTest, ReplacingTheDelegateOfCreate) {
    struct Recorder : extension::AssetsManagerDelegateProtocol {
        std::vector<int> errors;
        void onUpdateError(AssetsManager::ErrorCode code) override { errors.push_back(static_cast<int>(code)); }
        void onUpdateProgress(int) override {}
        void onUpdateSuccess() override {}
    } recorder;
    Reports reports;
    RefPtr<AssetsManager> manager = reports.create(peer.url("/pkg.zip"), peer.url("/status/404"), storage());
    // The delegate that create made is deleted here, not when the manager
    // ends; the recorder stays the caller's.
    manager->setDelegate(&recorder);
    EXPECT_FALSE(manager->checkUpdate());
    settle();
    EXPECT_EQ(recorder.errors, std::vector<int>{1});
    EXPECT_TRUE(reports.events.empty());
    manager->setDelegate(nullptr);
    EXPECT_FALSE(manager->checkUpdate());
    settle();
    EXPECT_EQ(recorder.errors.size(), 1u);

    // Constructed directly: a relative storage folder is taken from the
    // writable folder and gets its "/", nulls read as "".
    RefPtr<AssetsManager> plain = RefPtr<AssetsManager>::adopt(new AssetsManager(nullptr, nullptr, "folder"));
    EXPECT_EQ(std::string(plain->getStoragePath()), storageDir.str() + "/folder/");
    EXPECT_EQ(std::string(plain->getPackageUrl()), "");
    EXPECT_FALSE(plain->checkUpdate());
    plain->setConnectionTimeout(7);
    EXPECT_EQ(plain->getConnectionTimeout(), 7u);
}

// The package is unpacked over the storage folder: a folder outside the
// writable folder, or that folder itself, is refused with one log line, and
// the manager then reports CANNOT_CREATE_FILE without fetching or writing.
TEST_F(AssetsManagerTest, AStorageFolderOutsideTheWritableFolderIsRefused) {
    files.write("version.txt", "2.0");
    writePackage("pkg.zip", "2.0");
    test::TempDir outside;
    const fs::path linkOut = storageDir.path() / "link-out";
    fs::create_directory_symlink(outside.path(), linkOut);
    const std::string writable = storageDir.str();
    const std::vector<std::string> searchPaths = FileUtils::getInstance()->getSearchPaths();
    const std::string cases[] = {
        "/", "/etc", ".", "./", "..", "../", "../outside", "sub/../..", "sub/../../x",
        outside.str(), outside.str() + "/", writable, writable + "/", writable + "/.",
        writable + "/sub/../..", "link-out", linkOut.string() + "/inner",
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE("storage path \"" + path + "\"");
        Reports reports;
        std::optional<test::LogCapture> lines(std::in_place);
        RefPtr<AssetsManager> manager = reports.create(peer.url("/pkg.zip"), peer.url("/version.txt"), path);
        ASSERT_TRUE(manager);
        EXPECT_EQ(lines->lines().size(), 1u);  // the one line that says why
        lines.reset();
        EXPECT_EQ(std::string(manager->getStoragePath()), "");
        EXPECT_FALSE(manager->checkUpdate());
        manager->update();
        settle();
        EXPECT_EQ(reports.events, (std::vector<std::string>{"e0", "e0"}));
        // A later setter is checked the same way.
        manager->setStoragePath(path.c_str());
        EXPECT_EQ(std::string(manager->getStoragePath()), "");
        EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), searchPaths);
    }
    // No folder at all is no refusal: nothing is logged, and nothing sent.
    Reports unset;
    std::optional<test::LogCapture> lines(std::in_place);
    RefPtr<AssetsManager> manager = unset.create(peer.url("/pkg.zip"), peer.url("/version.txt"), "");
    EXPECT_TRUE(lines->lines().empty());
    lines.reset();
    manager->update();
    settle();
    EXPECT_EQ(unset.events, std::vector<std::string>{"e0"});
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_EQ(count(serverLog(), "version.txt"), 0u);
    EXPECT_FALSE(fs::exists(storageDir.path() / "src"));
    EXPECT_FALSE(fs::exists(storageDir.path() / "sub"));
}

}  // namespace
