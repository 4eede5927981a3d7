#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ClientRun.h"
#include "EngineTest.h"
#include "NetworkTestSupport.h"
#include "TestSupport.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/JsonReader.h"
#include "core/RefPtr.h"
#include "network/AssetsManagerEx.h"
#include "network/EventAssetsManagerEx.h"
#include "network/EventListenerAssetsManagerEx.h"
#include "network/StorageFolder.h"
#include "scene/EventDispatcher.h"

using namespace ge;
using ge::extension::AssetsManagerEx;
using ge::extension::EventAssetsManagerEx;
using ge::extension::EventListenerAssetsManagerEx;
using Code = EventAssetsManagerEx::EventCode;
using State = AssetsManagerEx::State;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string md5(const std::string& bytes) { return ge::test::md5Hex(bytes); }

std::string pattern(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed + i / 251) & 0xff);
    return bytes;
}

// A zip archive holding `entries` (name, bytes), made with Python's zipfile.
std::string makeZip(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& entries) {
    fs::path path = folder / "made.zip";
    std::string command = "python3 -c \"import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                          "for i in range(2, len(sys.argv), 2): z.writestr(sys.argv[i], sys.argv[i + 1])\n"
                          "z.close()\" '" + path.string() + "'";
    for (const auto& [name, bytes] : entries) command += " '" + name + "' '" + bytes + "'";
    if (std::system(command.c_str()) != 0) return "";
    std::string bytes = readFile(path);
    fs::remove(path);
    return bytes;
}

struct Seen {
    Code code;
    std::string assetId;
    std::string message;
    float percent;
    float percentByFile;
    int curle;
};

// Every event of one manager, through a listener on the Director's dispatcher.
struct EventLog {
    std::vector<Seen> events;
    EventListenerAssetsManagerEx* listener = nullptr;

    void listen(AssetsManagerEx* manager) {
        stop();
        listener = EventListenerAssetsManagerEx::create(manager, [this](EventAssetsManagerEx* event) {
            events.push_back({event->getEventCode(), event->getAssetId(), event->getMessage(), event->getPercent(),
                              event->getPercentByFile(), event->getCURLECode()});
        });
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    void stop() {
        if (listener) Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        listener = nullptr;
    }
    bool has(Code code) const {
        for (const Seen& seen : events) {
            if (seen.code == code) return true;
        }
        return false;
    }
    // The codes in order, PROGRESS left out.
    std::vector<Code> steps() const {
        std::vector<Code> codes;
        for (const Seen& seen : events) {
            if (seen.code != Code::PROGRESS) codes.push_back(seen.code);
        }
        return codes;
    }
    std::vector<std::string> ids(Code code) const {
        std::vector<std::string> out;
        for (const Seen& seen : events) {
            if (seen.code == code) out.push_back(seen.assetId);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

struct Asset {
    Asset(std::string b = "", std::string p = "", std::string m = "", bool c = false)
        : bytes(std::move(b)), path(std::move(p)), md5(std::move(m)), compressed(c) {}
    std::string bytes;
    std::string path;  // empty: the key
    std::string md5;   // empty: that of bytes
    bool compressed;
};

class AssetsManagerExTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        director->getEventDispatcher()->setEnabled(true);
        test::useWritableFolder(writable.str());
    }
    void TearDown() override {
        log.stop();
        test::EngineTest::TearDown();
    }

    // A manifest text; its version file holds the same version keys.
    std::string manifest(const std::string& version, const std::map<std::string, Asset>& assets,
                         const std::string& package = "/pkg/") const {
        std::string json = "{\n  \"packageUrl\": \"" + peer.url(package) + "\",\n  \"remoteManifestUrl\": \"" +
                           peer.url(manifestPath) + "\",\n  \"remoteVersionUrl\": \"" +
                           peer.url("/version.manifest") + "\",\n  \"version\": \"" + version +
                           "\",\n  \"assets\": {";
        bool first = true;
        for (const auto& [key, asset] : assets) {
            json += first ? "\n" : ",\n";
            first = false;
            json += "    \"" + key + "\": {\"md5\": \"" + (asset.md5.empty() ? md5(asset.bytes) : asset.md5) + "\"";
            if (!asset.path.empty()) json += ", \"path\": \"" + asset.path + "\"";
            if (asset.compressed) json += ", \"compressed\": true";
            json += "}";
        }
        return json + "\n  },\n  \"searchPaths\": []\n}\n";
    }
    // Publishes a version on the server: its files under pkg/, its manifest
    // and its version file.
    void publish(const std::string& version, const std::map<std::string, Asset>& assets,
                 const std::string& package = "/pkg/") {
        for (const auto& [key, asset] : assets) {
            server.write(package.substr(1) + (asset.path.empty() ? key : asset.path), asset.bytes);
        }
        server.write("project.manifest", manifest(version, assets, package));
        server.write("version.manifest", "{\"version\": \"" + version + "\"}");
    }
    // The app's own manifest (and files) in its bundle folder.
    std::string bundle(const std::string& version, const std::map<std::string, Asset>& assets) {
        for (const auto& [key, asset] : assets) app.write(key, asset.bytes);
        return app.write("project.manifest", manifest(version, assets));
    }
    // A state as a finished earlier update leaves it in S.
    void installed(const std::string& version, const std::map<std::string, Asset>& assets,
                   const std::map<std::string, std::string>& files) {
        storage.write("project.manifest", manifest(version, assets));
        for (const auto& [path, bytes] : files) storage.write(path, bytes);
    }
    RefPtr<AssetsManagerEx> make(const std::string& initial) {
        RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(initial, storage.str());
        log.events.clear();
        log.listen(manager.get());
        return manager;
    }
    bool runUntil(Code code, double seconds = 15) {
        return test::pumpUntil([&] { return log.has(code); }, seconds);
    }
    std::string stored(const std::string& path) const { return readFile(storage.path() / path); }
    bool storedExists(const std::string& path) const { return fs::exists(storage.path() / path); }
    std::string serverLog() {
        test::TempDir out;
        auto downloader = std::make_shared<ge::extension::Downloader>();
        bool done = false;
        downloader->_onSuccess = [&](const std::string&, const std::string&, const std::string&) { done = true; };
        downloader->_onError = [&](const ge::extension::Downloader::Error&) { done = true; };
        downloader->downloadAsync(peer.url("/stats"), (out.path() / "stats").string(), "stats");
        test::pumpUntil([&] { return done; });
        return readFile(out.path() / "stats");
    }

    // Where the manifests written from here say the newest manifest is.
    std::string manifestPath = "/project.manifest";
    test::TempDir server;
    test::TempDir app;
    test::TempDir writable;
    test::TempDir storage{writable.path()};
    test::PeerProcess peer{{"http", server.str()}};
    EventLog log;
};

// Version 1.0 ships with the app; 2.0 changes a.txt, adds c/new.txt and
// keeps b.txt.
const std::map<std::string, Asset> kV1 = {{"a.txt", {"a one"}}, {"b.txt", {"b same"}}};
const std::map<std::string, Asset> kV2 = {{"a.txt", {"a two"}}, {"b.txt", {"b same"}}, {"c/new.txt", {"new"}}};

TEST_F(AssetsManagerExTest, UpdateRunsEndToEndAndPutsTheNewVersionInForce) {
    publish("2.0", kV2);
    auto manager = make(bundle("1.0", kV1));
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.0");
    manager->update();
    ASSERT_TRUE(runUntil(Code::UPDATE_DONE));

    // The version file, then the manifest, each finds the new version.
    EXPECT_EQ(log.steps(), (std::vector<Code>{Code::NEW_VERSION_AVAILABLE, Code::NEW_VERSION_AVAILABLE,
                                              Code::ASSET_DONE, Code::ASSET_DONE, Code::UPDATE_DONE}));
    EXPECT_EQ(log.ids(Code::ASSET_DONE), (std::vector<std::string>{"a.txt", "c/new.txt"}));
    bool started = false;
    for (const Seen& seen : log.events) {
        if (seen.message == "Start to update 2 files from remote package.") started = true;
    }
    EXPECT_TRUE(started);
    const Seen& done = log.events.back();
    EXPECT_FLOAT_EQ(done.percentByFile, 100);
    EXPECT_GE(done.percent, 99);  // the overall percentage, sent per whole percent
    EXPECT_EQ(manager->getState(), State::UP_TO_DATE);
    EXPECT_EQ(manager->getRemoteManifest(), nullptr);
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");

    EXPECT_EQ(stored("a.txt"), "a two");
    EXPECT_EQ(stored("c/new.txt"), "new");
    EXPECT_FALSE(storedExists("b.txt"));  // unchanged: still the app's own
    EXPECT_TRUE(storedExists("project.manifest"));
    EXPECT_FALSE(storedExists("project.manifest.temp"));
    EXPECT_FALSE(storedExists("update.staging"));
    EXPECT_FALSE(storedExists("update.journal"));
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths().front(), storage.str() + "/");
    EXPECT_EQ(FileUtils::getInstance()->fullPathForFilename("a.txt"), storage.str() + "/a.txt");

    // Later calls: nothing more to do.
    manager->update();
    manager->checkUpdate();
    EXPECT_EQ(log.events.back().code, Code::ALREADY_CURRENT);

    // A new manager takes the stored manifest and finds nothing newer.
    auto again = make(app.str() + "/project.manifest");
    EXPECT_EQ(again->getLocalManifest()->getVersion(), "2.0");
    again->checkUpdate();
    ASSERT_TRUE(runUntil(Code::ALREADY_CURRENT));
    EXPECT_EQ(again->getState(), State::UP_TO_DATE);
}

TEST_F(AssetsManagerExTest, CheckThenUpdateFetchesTheManifestWithoutTheVersionAgain) {
    publish("2.0", kV2);
    auto manager = make(bundle("1.0", kV1));
    manager->checkUpdate();
    ASSERT_TRUE(runUntil(Code::NEW_VERSION_AVAILABLE));
    EXPECT_EQ(manager->getState(), State::UPDATE_AVAILABLE);
    EXPECT_TRUE(manager->getRemoteManifest()->isVersionLoaded());
    EXPECT_FALSE(manager->getRemoteManifest()->isLoaded());
    manager->update();
    ASSERT_TRUE(runUntil(Code::UPDATE_DONE));
    std::string requests = serverLog();
    size_t first = requests.find("GET /version.manifest");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(requests.find("GET /version.manifest", first + 1), std::string::npos) << requests;
}

TEST_F(AssetsManagerExTest, EqualAssetTablesFinishAtOnce) {
    publish("1.1", kV1);
    auto manager = make(bundle("1.0", kV1));
    manager->update();
    ASSERT_TRUE(runUntil(Code::UPDATE_DONE));
    EXPECT_FALSE(log.has(Code::ASSET_DONE));
    EXPECT_EQ(stored("project.manifest"), readFile(server.path() / "project.manifest"));
    EXPECT_FALSE(storedExists("project.manifest.temp"));
}

// The download state a saved manifest text keeps for an asset: "0", "1",
// "2", or "-" when it keeps none.
std::string downloadStateIn(const std::string& manifest, const std::string& key) {
    size_t at = manifest.find("\"" + key + "\"");
    if (at == std::string::npos) return "-";
    size_t state = manifest.find("\"downloadState\": ", at);
    size_t end = manifest.find('}', at);
    return state < end ? manifest.substr(state + 17, 1) : std::string("-");
}

TEST_F(AssetsManagerExTest, AFailedBatchKeepsTheVersionInForceAndResumesOnlyWhatIsLeft) {
    // 2.0 is in force from an earlier update. 3.0 changes a.txt, adds a
    // file whose first transfer breaks off and one the server lacks, and
    // drops gone.txt.
    std::map<std::string, Asset> v2 = kV2;
    v2["gone.txt"] = {"old"};
    installed("2.0", v2, {{"a.txt", "a two"}, {"c/new.txt", "new"}, {"gone.txt", "old"}});
    std::string big = pattern(200000, 3);
    std::map<std::string, Asset> v3 = kV2;
    v3["a.txt"] = {"a three"};
    v3["big.bin"] = {big, "flaky/1000/big.bin"};
    v3["late.txt"] = {"late"};
    v3.erase("gone.txt");
    publish("3.0", v3, "/");
    server.write("big.bin", big);  // what the flaky path serves
    fs::remove(server.path() / "late.txt");

    auto manager = make(bundle("1.0", kV1));
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
    manager->update();
    ASSERT_TRUE(runUntil(Code::UPDATE_INCOMPLETE));
    EXPECT_EQ(manager->getState(), State::UPDATE_FAILED);
    EXPECT_EQ(log.ids(Code::ASSET_FAILED), (std::vector<std::string>{"big.bin", "late.txt"})) << serverLog();
    EXPECT_EQ(log.ids(Code::ASSET_DONE), (std::vector<std::string>{"a.txt"}));
    // Nothing of 3.0 is in force.
    EXPECT_EQ(stored("a.txt"), "a two");
    EXPECT_EQ(stored("gone.txt"), "old");
    EXPECT_NE(stored("project.manifest").find("\"2.0\""), std::string::npos);
    // The states for a later run: done, begun, not begun.
    std::string temp = stored("project.manifest.temp");
    auto stateOf = [&](const std::string& key) { return downloadStateIn(temp, key); };
    EXPECT_EQ(stateOf("a.txt"), "2");
    EXPECT_EQ(stateOf("b.txt"), "2");
    EXPECT_EQ(stateOf("big.bin"), "1");
    EXPECT_EQ(stateOf("late.txt"), "-");

    // The server gets the missing file; a new manager goes on from there.
    server.write("late.txt", "late");
    manager = nullptr;
    PoolManager::getInstance()->getCurrentPool()->clear();
    auto resumed = make(bundle("1.0", kV1));
    EXPECT_EQ(resumed->getLocalManifest()->getVersion(), "2.0");  // still usable
    resumed->update();
    ASSERT_TRUE(runUntil(Code::UPDATE_DONE));
    bool resuming = false;
    for (const Seen& seen : log.events) {
        if (seen.message == "Resuming from previous unfinished update, 2 files remains to be finished.") resuming = true;
    }
    EXPECT_TRUE(resuming);
    EXPECT_EQ(log.ids(Code::ASSET_DONE), (std::vector<std::string>{"big.bin", "late.txt"}));
    EXPECT_TRUE(stored("flaky/1000/big.bin") == big);
    EXPECT_EQ(stored("a.txt"), "a three");
    EXPECT_EQ(stored("late.txt"), "late");
    EXPECT_FALSE(storedExists("gone.txt"));
    EXPECT_NE(stored("project.manifest").find("\"3.0\""), std::string::npos);

    // a.txt was fetched once; big.bin went on from where it broke off.
    std::string requests = serverLog();
    size_t first = requests.find("GET /a.txt");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(requests.find("GET /a.txt", first + 1), std::string::npos) << requests;
    EXPECT_NE(requests.find("GET /flaky/1000/big.bin bytes="), std::string::npos) << requests;
    EXPECT_EQ(requests.find("GET /flaky/1000/big.bin bytes=0-"), std::string::npos) << requests;
}

TEST_F(AssetsManagerExTest, RetryingFailedAssetsFinishesTheUpdate) {
    std::map<std::string, Asset> v2 = kV2;
    v2["late.txt"] = {"late"};
    publish("2.0", v2);
    fs::remove(server.path() / "pkg/late.txt");
    auto manager = make(bundle("1.0", kV1));
    manager->downloadFailedAssets();  // nothing failed yet: nothing happens
    EXPECT_EQ(manager->getState(), State::IDLE);
    manager->update();
    ASSERT_TRUE(runUntil(Code::UPDATE_INCOMPLETE));
    const Seen* failed = nullptr;
    for (const Seen& seen : log.events) {
        if (seen.code == Code::ASSET_FAILED) failed = &seen;
    }
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->assetId, "late.txt");
    EXPECT_EQ(failed->curle, 22);  // the server's 404
    EXPECT_GT(failed->percentByFile, 0);  // the percentages reached so far
    manager->update();  // does not start over
    EXPECT_EQ(manager->getState(), State::UPDATE_FAILED);

    server.write("pkg/late.txt", "late");
    log.events.clear();
    manager->downloadFailedAssets();
    ASSERT_TRUE(runUntil(Code::UPDATE_DONE));
    EXPECT_EQ(log.ids(Code::ASSET_DONE), (std::vector<std::string>{"late.txt"}));
    EXPECT_EQ(stored("late.txt"), "late");
    EXPECT_EQ(stored("a.txt"), "a two");
    manager->downloadFailedAssets();  // after success: nothing
    EXPECT_EQ(manager->getState(), State::UP_TO_DATE);
}

// A retry after a failed batch goes on as a start does: the file whose
// transfer broke off is continued from its partial file, not fetched whole
// again; and each failure says why (curl's words, the server's status).
TEST_F(AssetsManagerExTest, ARetryOfFailedAssetsContinuesTheirPartialFilesAndEachFailureSaysWhy) {
    const std::string big = pattern(200000, 5);
    std::map<std::string, Asset> v2 = kV2;
    v2["big.bin"] = {big, "flaky/1000/big.bin"};
    v2["late.txt"] = {"late"};
    publish("2.0", v2, "/");
    server.write("big.bin", big);  // what the flaky path serves
    fs::remove(server.path() / "late.txt");

    auto manager = make(bundle("1.0", kV1));
    manager->update();
    ASSERT_TRUE(runUntil(Code::UPDATE_INCOMPLETE));
    std::map<std::string, std::string> why;
    for (const Seen& seen : log.events) {
        if (seen.code == Code::ASSET_FAILED) why[seen.assetId] = seen.message;
    }
    ASSERT_EQ(why.size(), 2u) << serverLog();
    EXPECT_EQ(why["late.txt"].rfind("Unable to download file: [curl error]", 0), 0u) << why["late.txt"];
    EXPECT_NE(why["late.txt"].find("(HTTP 404)"), std::string::npos) << why["late.txt"];
    EXPECT_EQ(why["big.bin"].rfind("Unable to download file: [curl error] ", 0), 0u) << why["big.bin"];
    EXPECT_GT(why["big.bin"].size(), std::string("Unable to download file: [curl error] ").size()) << why["big.bin"];

    server.write("late.txt", "late");
    log.events.clear();
    manager->downloadFailedAssets();
    ASSERT_TRUE(runUntil(Code::UPDATE_DONE)) << serverLog();
    EXPECT_TRUE(stored("flaky/1000/big.bin") == big);
    EXPECT_EQ(stored("late.txt"), "late");
    const std::string requests = serverLog();
    EXPECT_NE(requests.find("GET /flaky/1000/big.bin bytes=1000-"), std::string::npos) << requests;
    // Whole once only: the first transfer, the one that broke off.
    const std::string whole = "GET /flaky/1000/big.bin -";
    const size_t first = requests.find(whole);
    EXPECT_NE(first, std::string::npos) << requests;
    EXPECT_EQ(requests.find(whole, first + 1), std::string::npos) << requests;
}

TEST_F(AssetsManagerExTest, BadServersGiveErrorEventsAndLoseNothingInstalled) {
    struct Case {
        const char* name;
        std::string manifestPath;  // the newest manifest's URL path, in the manifest in force
        std::string package;       // the asset files' URL path
        std::map<std::string, Asset> assets;
        Code expected;
        std::string failedId;
    } cases[] = {
        {"manifest answered 500", "/status/500", "/pkg/", kV2, Code::MANIFEST_DOWNLOAD_FAILED, "@manifest"},
        {"manifest of garbage", "/garbage.manifest", "/pkg/", kV2, Code::MANIFEST_PARSE_FAILED, ""},
        {"manifest cut short", "/cut/20/project.manifest", "/pkg/", kV2, Code::MANIFEST_DOWNLOAD_FAILED,
         "@manifest"},
        {"path out of the storage folder", "/project.manifest", "/pkg/", {{"a.txt", {"x", "../escape.txt"}}},
         Code::MANIFEST_PARSE_FAILED, ""},
        {"checksum that does not match", "/project.manifest", "/pkg/", {{"a.txt", {"a evil", "", md5("a three")}}},
         Code::UPDATE_INCOMPLETE, "a.txt"},
        {"asset answered 500", "/project.manifest", "/status/500/", {{"a.txt", {"a three"}}},
         Code::UPDATE_INCOMPLETE, "a.txt"},
        {"asset cut short", "/project.manifest", "/cut/3/pkg/", {{"a.txt", {"a three"}}}, Code::UPDATE_INCOMPLETE,
         "a.txt"},
    };
    server.write("garbage.manifest", "{\"version\": \"3.0\", garbage");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(storage.path());
        fs::create_directories(storage.path());
        manifestPath = c.manifestPath;
        installed("2.0", kV2, {{"a.txt", "a two"}, {"c/new.txt", "new"}});
        manifestPath = "/project.manifest";
        for (const auto& [key, asset] : c.assets) {
            if (asset.path.find("..") == std::string::npos) server.write("pkg/" + key, asset.bytes);
        }
        server.write("version.manifest", "{\"version\": \"3.0\"}");
        server.write("project.manifest", manifest("3.0", c.assets, c.package));
        auto manager = make(bundle("1.0", kV1));
        manager->update();
        ASSERT_TRUE(runUntil(c.expected));
        if (!c.failedId.empty()) {
            bool seen = false;
            for (const Seen& event : log.events) {
                if ((event.code == Code::ASSET_FAILED || event.code == Code::MANIFEST_DOWNLOAD_FAILED) &&
                    event.assetId == c.failedId)
                    seen = true;
            }
            EXPECT_TRUE(seen) << c.failedId;
        }
        EXPECT_FALSE(log.has(Code::UPDATE_DONE));
        EXPECT_EQ(stored("a.txt"), "a two");
        EXPECT_EQ(stored("c/new.txt"), "new");
        EXPECT_NE(stored("project.manifest").find("\"2.0\""), std::string::npos);
        EXPECT_FALSE(fs::exists(storage.path().parent_path() / "escape.txt"));
        EXPECT_FALSE(storedExists("update.journal"));
        EXPECT_FALSE(storedExists("update.staging/a.txt"));  // a file that failed is not kept
        EXPECT_TRUE(manager->getState() == State::IDLE || manager->getState() == State::UPDATE_FAILED);
        auto after = make(bundle("1.0", kV1));
        EXPECT_EQ(after->getLocalManifest()->getVersion(), "2.0");
    }
}

TEST_F(AssetsManagerExTest, AManagerDroppedMidUpdateLeavesTheVersionInForce) {
    installed("2.0", kV2, {{"a.txt", "a two"}, {"c/new.txt", "new"}});
    std::map<std::string, Asset> v3;
    for (int i = 0; i < 6; ++i) v3["f" + std::to_string(i)] = {"three " + std::to_string(i)};
    v3["a.txt"] = {"a three"};
    for (const auto& [key, asset] : v3) server.write("pkg/" + key, asset.bytes);
    // Every file comes 0.5 s after its request, and the batch first asks
    // whether the server resumes (one more delayed request).
    server.write("project.manifest", manifest("3.0", v3, "/delay/500/pkg/"));
    server.write("version.manifest", "{\"version\": \"3.0\"}");
    auto manager = make(bundle("1.0", kV1));
    manager->update();
    ASSERT_TRUE(test::pumpUntil([&] { return manager->getState() == State::UPDATING; }));
    manager = nullptr;  // the process goes away with the batch under way
    PoolManager::getInstance()->getCurrentPool()->clear();
    test::pumpFor(1.5);  // past the time the batch would have needed
    EXPECT_EQ(stored("a.txt"), "a two");
    EXPECT_FALSE(storedExists("f0"));
    // Its downloads stopped with it: none finished a staged file.
    for (const auto& [key, asset] : v3) EXPECT_FALSE(storedExists("update.staging/" + key)) << key;
    EXPECT_NE(stored("project.manifest").find("\"2.0\""), std::string::npos);
    auto after = make(bundle("1.0", kV1));
    EXPECT_EQ(after->getLocalManifest()->getVersion(), "2.0");
    EXPECT_EQ(FileUtils::getInstance()->fullPathForFilename("a.txt"), storage.str() + "/a.txt");
}

// Every file under `root` with its bytes; the download states a manifest
// keeps (bookkeeping of the run that fetched it) left out.
std::map<std::string, std::string> listing(const fs::path& root) {
    static const std::regex kState(",\\s*\"downloadState\": \\d");
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), root).string()] = std::regex_replace(readFile(entry.path()), kState, "");
        }
    }
    return files;
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST_F(AssetsManagerExTest, AnUpdateStoppedDuringItsDownloadsResumesWithOnlyWhatIsMissing) {
    // 3.0 changes a.txt and adds 21 files; b.txt and c/new.txt stay as they
    // are. Every file arrives after 1.5 s and the downloader reports a group
    // of 20 files when the group ends: the process goes away once the first
    // group was reported, while the second is under way.
    const std::map<std::string, std::string> v2Files = {{"a.txt", "a two"}, {"c/new.txt", "new"}};
    std::map<std::string, Asset> v3 = kV2;
    v3["a.txt"] = {"a three"};
    for (int i = 0; i < 21; ++i) v3["f" + std::to_string(100 + i)] = {"three " + std::to_string(i)};
    publish("3.0", v3, "/delay/1500/");
    for (const auto& [key, asset] : v3) server.write(key, asset.bytes);  // what the delayed paths serve
    installed("2.0", kV2, v2Files);

    auto manager = make(bundle("1.0", kV1));
    manager->update();
    ASSERT_TRUE(test::pumpUntil([&] { return log.ids(Code::ASSET_DONE).size() == 20; }, 20)) << serverLog();
    const std::vector<std::string> reported = log.ids(Code::ASSET_DONE);
    test::pumpFor(0.2);  // the states of what arrived reach the disk within a frame
    ASSERT_EQ(log.ids(Code::ASSET_DONE).size(), 20u) << "the second group ended too soon";
    // The process goes away here: nothing more of this manager is saved.
    manager = nullptr;
    PoolManager::getInstance()->getCurrentPool()->clear();
    test::pumpFor(2.0);  // the second group's transfers end

    auto resumed = make(bundle("1.0", kV1));
    resumed->update();
    ASSERT_TRUE(runUntil(Code::UPDATE_DONE, 20));
    // Only the two files of the unreported group are fetched again.
    EXPECT_EQ(log.ids(Code::ASSET_DONE).size(), 2u);
    const std::string requests = serverLog();
    for (const std::string& name : reported) {
        EXPECT_EQ(occurrences(requests, "GET /delay/1500/" + name + " "), 1u) << name << ": " << requests;
    }
    EXPECT_EQ(occurrences(requests, "GET /delay/1500/b.txt"), 0u) << requests;
    EXPECT_EQ(occurrences(requests, "GET /delay/1500/c/new.txt"), 0u) << requests;
    const auto resumedStorage = listing(storage.path());

    // The same update, not stopped, in the same folder made afresh.
    resumed = nullptr;
    PoolManager::getInstance()->getCurrentPool()->clear();
    fs::remove_all(storage.path());
    fs::create_directories(storage.path());
    installed("2.0", kV2, v2Files);
    auto whole = make(bundle("1.0", kV1));
    whole->update();
    ASSERT_TRUE(runUntil(Code::UPDATE_DONE));
    EXPECT_EQ(resumedStorage, listing(storage.path()));
    EXPECT_EQ(stored("a.txt"), "a three");
    EXPECT_FALSE(storedExists("b.txt"));
}

// 2.0 adds three files that arrive at once and one that comes 4 s after its
// request, all in one group of the downloader; `tag` keeps the names of
// one case apart from another's in the server's log.
std::map<std::string, Asset> withALateFile(const std::string& tag) {
    std::map<std::string, Asset> v2 = kV1;
    for (int i = 0; i < 3; ++i) v2["x" + std::to_string(i) + tag + ".bin"] = {pattern(100000, i)};
    v2["late" + tag + ".bin"] = {pattern(5000, 9), "delay/4000/late" + tag + ".bin"};
    return v2;
}

// The files that arrived at once, in a version made by withALateFile.
std::vector<std::string> arrivedAtOnce(const std::map<std::string, Asset>& version) {
    std::vector<std::string> keys;
    for (const auto& [key, asset] : version) {
        if (key[0] == 'x') keys.push_back(key);
    }
    return keys;
}

// Whether every file that arrives at once has begun to reach its partial
// file in the staging folder, and the saved states mark it begun.
bool begunAtOnce(const fs::path& storagePath, const std::map<std::string, Asset>& version) {
    const std::string saved = readFile(storagePath / "project.manifest.temp");
    for (const std::string& key : arrivedAtOnce(version)) {
        std::error_code ec;
        const auto size = fs::file_size(storagePath / "update.staging" / (key + ".temp"), ec);
        if (ec || size == 0 || downloadStateIn(saved, key) != "1") return false;
    }
    return true;
}

// An update left while its files arrive (the game lets its manager go, or
// the engine ends) keeps what arrived whole, and the next manager of the
// storage finishes the update without fetching it again; no continuation of
// a complete file is asked for (a server answers it 416).
TEST_F(AssetsManagerExTest, AnUpdateLeftWhileItsFilesArriveIsFinishedByTheNextManager) {
    enum class Leave { LetTheManagerGo, EndTheEngine };
    for (Leave leave : {Leave::LetTheManagerGo, Leave::EndTheEngine}) {
        const std::string tag = leave == Leave::LetTheManagerGo ? "-go" : "-end";
        SCOPED_TRACE(tag);
        fs::remove_all(storage.path());
        fs::create_directories(storage.path());
        const std::map<std::string, Asset> v2 = withALateFile(tag);
        publish("2.0", v2, "/");
        server.write("late" + tag + ".bin", v2.at("late" + tag + ".bin").bytes);  // what the delayed path serves

        auto manager = make(bundle("1.0", kV1));
        manager->update();
        ASSERT_TRUE(test::pumpUntil([&] { return begunAtOnce(storage.path(), v2); }, 10)) << serverLog();
        test::pumpFor(1.0);  // their last bytes arrive, long before the late file
        ASSERT_FALSE(log.has(Code::UPDATE_DONE));
        if (leave == Leave::LetTheManagerGo) {
            manager = nullptr;
            PoolManager::getInstance()->getCurrentPool()->clear();
        } else {
            log.listener = nullptr;  // the dispatcher that held it ends with the engine
            test::resetEngine();
            manager = nullptr;
            director = Director::getInstance();
            director->getEventDispatcher()->setEnabled(true);
            test::useWritableFolder(writable.str());
        }
        test::pumpFor(0.3);

        auto next = make(bundle("1.0", kV1));
        next->update();
        ASSERT_TRUE(test::pumpUntil([&] { return log.has(Code::UPDATE_DONE) || log.has(Code::UPDATE_INCOMPLETE); },
                                    20));
        for (const Seen& seen : log.events) {
            if (seen.code == Code::ASSET_FAILED) ADD_FAILURE() << seen.assetId << ": " << seen.message;
        }
        ASSERT_TRUE(log.has(Code::UPDATE_DONE));
        EXPECT_EQ(log.ids(Code::ASSET_DONE), (std::vector<std::string>{"late" + tag + ".bin"}));
        for (const auto& [key, asset] : v2) {
            if (key[0] == 'x' || key[0] == 'l') {
                EXPECT_TRUE(stored(asset.path.empty() ? key : asset.path) == asset.bytes) << key;
            }
        }
        EXPECT_FALSE(storedExists("update.staging"));
        const std::string requests = serverLog();
        for (const std::string& key : arrivedAtOnce(v2)) {
            EXPECT_EQ(occurrences(requests, "GET /" + key + " "), 1u) << key << ": " << requests;
        }
        log.stop();
    }
}

// A game for the client whose script updates the storage "hot" from
// `initialManifest`, prints every event but progress and asset done as
// "event <code> <message> <asset>", and ends the run when the update ends
// (done, already current, failed or refused).
void writeUpdatingGame(const fs::path& game, const std::string& initialManifest) {
    fs::create_directories(game / "src");
    std::ofstream(game / "src" / "main.lua")
        << "local am = ge.AssetsManagerEx:create('" << initialManifest << "', 'hot')\n"
        << "am:retain()\n"
        << "local listener = ge.EventListenerAssetsManagerEx:create(am, function(event)\n"
        << "  local code = event:getEventCode()\n"
        << "  if code == 5 or code == 6 then return end\n"
        << "  print('event ' .. code .. ' ' .. event:getMessage() .. ' ' .. event:getAssetId())\n"
        << "  if code == 1 or code == 2 or code == 4 or code == 8 or code == 9 then\n"
        << "    ge.Director:getInstance():endToLua()\n"
        << "    am:release()\n"
        << "  end\n"
        << "end)\n"
        << "ge.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)\n"
        << "ge.Director:getInstance():runWithScene(ge.Scene:create())\n"
        << "am:update()\n";
}

// The same with the game's client: the player quits (SIGTERM ends the run
// as closing the window does) or the process is killed while files arrive;
// the next start finishes the update without fetching them again.
TEST_F(AssetsManagerExTest, AClientQuitOrKilledMidUpdateFinishesItAtTheNextStart) {
    const std::string initial = bundle("1.0", kV1);
    test::TempDir game;
    writeUpdatingGame(game.path(), initial);
    const std::vector<std::string> arguments = {"--realtime", "--width", "64", "--height", "64", "--resources",
                                                game.str(), "--writable", writable.str()};
    const fs::path hot = writable.path() / "hot";
    for (int number : {SIGTERM, SIGKILL}) {
        const std::string tag = number == SIGTERM ? "-quit" : "-kill";
        SCOPED_TRACE(tag);
        fs::remove_all(hot);
        const std::map<std::string, Asset> v2 = withALateFile(tag);
        publish("2.0", v2, "/");
        server.write("late" + tag + ".bin", v2.at("late" + tag + ".bin").bytes);

        {
            test::ClientProcess first(arguments, game.path() / ("first" + tag));
            ASSERT_TRUE(first.started());
            const bool reached = test::pumpUntil([&] { return begunAtOnce(hot, v2); }, 20);
            test::pumpFor(1.0);  // their last bytes arrive, long before the late file
            first.signal(number);
            EXPECT_TRUE(first.waitForEnd(20));
            if (number == SIGTERM) {
                EXPECT_EQ(first.exitCode(), 0) << "a quit ends the run cleanly";
            }
            ASSERT_TRUE(reached) << readFile(game.path() / ("first" + tag));
        }
        ASSERT_EQ(readFile(game.path() / ("first" + tag)).find("event 8 "), std::string::npos);

        test::ClientProcess next(arguments, game.path() / ("next" + tag));
        ASSERT_TRUE(next.started());
        EXPECT_TRUE(next.waitForEnd(40));
        const std::string output = readFile(game.path() / ("next" + tag));
        EXPECT_EQ(next.exitCode(), 0) << output;
        EXPECT_NE(output.find("event 8 "), std::string::npos) << output;
        EXPECT_EQ(output.find("event 7 "), std::string::npos) << output;
        for (const auto& [key, asset] : v2) {
            if (key[0] == 'x' || key[0] == 'l') {
                EXPECT_TRUE(readFile(hot / (asset.path.empty() ? key : asset.path)) == asset.bytes) << key;
            }
        }
        EXPECT_FALSE(fs::exists(hot / "update.staging"));
        const std::string requests = serverLog();
        for (const std::string& key : arrivedAtOnce(v2)) {
            EXPECT_EQ(occurrences(requests, "GET /" + key + " "), 1u) << key << ": " << requests;
        }
    }
}

TEST_F(AssetsManagerExTest, AnUpdateStoppedWhileBeingAppliedIsFinishedByTheNextRun) {
    // What a stop in the middle of the move leaves: some files moved, the
    // rest staged, the journal naming the file to remove, the new manifest
    // not yet in force.
    installed("2.0", kV2, {{"a.txt", "a three"}, {"c/new.txt", "new"}, {"gone.txt", "old"}});
    std::map<std::string, Asset> v3 = kV2;
    v3["a.txt"] = {"a three"};
    v3["c/new.txt"] = {"new three"};
    storage.write("project.manifest.temp", manifest("3.0", v3));
    storage.write("update.staging/c/new.txt", "new three");
    std::string outside = app.write("outside.txt", "keep");
    std::string beside = "../" + storage.path().filename().string() + "-beside.txt";  // a file next to S
    storage.write("update.journal",
                  "gone.txt\n" + beside + "\n" + outside + "\nc/../../" + beside.substr(3) + "\n\n\\x\n");
    storage.write(beside, "keep");

    test::LogCapture lines;
    auto manager = make(bundle("1.0", kV1));
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "3.0");
    // A journal naming files outside S is damaged, and the one line says so.
    EXPECT_TRUE(lines.contains("update.journal is damaged (a line names a file outside the storage)"))
        << ::testing::PrintToString(lines.lines());
    EXPECT_EQ(stored("c/new.txt"), "new three");
    EXPECT_EQ(stored("a.txt"), "a three");
    EXPECT_FALSE(storedExists("gone.txt"));
    EXPECT_FALSE(storedExists("update.journal"));
    EXPECT_FALSE(storedExists("update.staging"));
    EXPECT_FALSE(storedExists("project.manifest.temp"));
    // Journal lines naming files outside S are ignored.
    EXPECT_EQ(readFile(outside), "keep");
    EXPECT_EQ(readFile(storage.path() / beside), "keep");
    fs::remove(storage.path() / beside);
}

// A link inside the storage folder leads neither a new file nor a removal
// out of it, and the update it spoils moves nothing: every staged file is
// checked before the first one moves. Nul bytes in journal lines are refused
// as in manifests.
TEST_F(AssetsManagerExTest, LinksInsideTheStorageFolderLeadNothingOutOfIt) {
    test::TempDir elsewhere;
    elsewhere.write("gone.txt", "keep");
    std::map<std::string, Asset> v2 = kV2;
    v2["evil/gone.txt"] = {"keep"};
    installed("2.0", v2, {{"a.txt", "a two"}, {"c/new.txt", "new"}});
    fs::create_directory_symlink(elsewhere.path(), storage.path() / "evil");

    // An update that adds evil/x.txt and removes evil/gone.txt, among
    // changes to files that may be moved before or after it.
    std::map<std::string, Asset> v3 = kV2;
    v3["evil/x.txt"] = {"evil"};
    v3["a.txt"] = {"a three"};
    for (char c = 'a'; c <= 'p'; ++c) v3[std::string("m/") + c + ".txt"] = {std::string("new ") + c};
    publish("3.0", v3);
    auto manager = make(bundle("1.0", kV1));
    manager->update();
    ASSERT_TRUE(runUntil(Code::UPDATE_INCOMPLETE));
    EXPECT_FALSE(fs::exists(elsewhere.path() / "x.txt"));
    EXPECT_EQ(readFile(elsewhere.path() / "gone.txt"), "keep");
    EXPECT_NE(stored("project.manifest").find("\"2.0\""), std::string::npos);
    EXPECT_EQ(stored("a.txt"), "a two");
    EXPECT_FALSE(storedExists("m"));
    EXPECT_FALSE(storedExists("update.journal"));
    manager = nullptr;
    log.stop();

    // What the journal asks to remove is checked the same way.
    fs::remove_all(storage.path() / "update.staging");
    storage.write("update.staging/a.txt", "a three");
    storage.write("update.journal", "evil/gone.txt\n" + std::string("a.txt\0/../x", 12) + "\n");
    auto next = make(bundle("1.0", kV1));
    EXPECT_EQ(readFile(elsewhere.path() / "gone.txt"), "keep");
    EXPECT_EQ(stored("a.txt"), "a three");
}

// A journal cut short (the disk failed under it, say) is named in one line,
// and its cut line, which may name another file, removes nothing.
TEST_F(AssetsManagerExTest, ADamagedJournalIsNamedInOneLineAndOnlyItsWholeLinesAreUsed) {
    installed("2.0", kV2, {{"a.txt", "a three"}, {"gone.txt", "old"}, {"keep.t", "kept"}});
    storage.write("project.manifest.temp", manifest("3.0", kV2));
    storage.write("update.staging/a.txt", "a three");
    storage.write("update.journal", "gone.txt\nkeep.t");  // "keep.txt\n", cut
    test::LogCapture lines;
    auto manager = make(bundle("1.0", kV1));
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "3.0");
    EXPECT_FALSE(storedExists("gone.txt"));
    EXPECT_EQ(stored("keep.t"), "kept");
    EXPECT_FALSE(storedExists("update.journal"));
    size_t named = 0;
    for (const std::string& line : lines.lines()) {
        if (line.find("update.journal") != std::string::npos) ++named;
    }
    EXPECT_EQ(named, 1u) << ::testing::PrintToString(lines.lines());
    EXPECT_TRUE(lines.contains("is damaged (its last line is cut short)")) << ::testing::PrintToString(lines.lines());
}

TEST_F(AssetsManagerExTest, CompressedAssetsAreUnpackedBesideThemselves) {
    test::TempDir work;
    // No folder entry for d/: its folder is made all the same.
    std::string zip = makeZip(work.path(), {{"d/f.txt", "inner"}, {"top.txt", "top"}});
    ASSERT_FALSE(zip.empty());
    std::map<std::string, Asset> v2 = kV2;
    v2["res"] = {zip, "pack/res.zip", "", true};
    publish("2.0", v2);
    auto manager = make(bundle("1.0", kV1));
    manager->update();
    ASSERT_TRUE(runUntil(Code::UPDATE_DONE));
    EXPECT_FALSE(log.has(Code::DECOMPRESS_FAILED));
    EXPECT_EQ(stored("pack/d/f.txt"), "inner");
    EXPECT_EQ(stored("pack/top.txt"), "top");
    EXPECT_FALSE(storedExists("pack/res.zip"));
    EXPECT_FALSE(storedExists("update.unpacking"));
    EXPECT_FALSE(storedExists("update.staging"));
}

TEST_F(AssetsManagerExTest, ArchivesThatWouldWriteOutsideAreRefusedAndNothingIsApplied) {
    installed("2.0", kV2, {{"a.txt", "a two"}, {"c/new.txt", "new"}});
    test::TempDir work;
    std::string beside = storage.path().filename().string() + "-zip-escape.txt";
    struct Case {
        const char* name;
        std::string zip;
    } cases[] = {
        {"parent folder", makeZip(work.path(), {{"ok.txt", "ok"}, {"../../" + beside, "evil"}})},
        {"absolute name", makeZip(work.path(), {{storage.path().parent_path().string() + "/" + beside, "evil"}})},
        {"not a zip", "PK\x03\x04 not really"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.zip.empty());
        std::map<std::string, Asset> v3 = kV2;
        v3["a.txt"] = {"a three"};
        v3["res"] = {c.zip, "pack/res.zip", "", true};
        publish("3.0", v3);
        auto manager = make(bundle("1.0", kV1));
        manager->update();
        ASSERT_TRUE(runUntil(Code::UPDATE_INCOMPLETE));
        const Seen* failed = nullptr;
        for (const Seen& seen : log.events) {
            if (seen.code == Code::DECOMPRESS_FAILED) failed = &seen;
        }
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->message, "Unable to decompress file " + storage.str() + "/update.staging/pack/res.zip");
        EXPECT_EQ(manager->getState(), State::UPDATE_FAILED);
        EXPECT_FALSE(fs::exists(storage.path().parent_path() / beside));
        EXPECT_EQ(stored("a.txt"), "a two");
        EXPECT_FALSE(storedExists("pack"));
        EXPECT_FALSE(storedExists("ok.txt"));
        EXPECT_NE(stored("project.manifest").find("\"2.0\""), std::string::npos);
        log.stop();
    }
}

TEST_F(AssetsManagerExTest, TheNewerOfAppAndStoredManifestIsInForce) {
    struct Case {
        const char* app;
        const char* stored;
        const char* inForce;
        bool storageEmptied;
    } cases[] = {
        {"2.0", "1.9", "2.0", true},
        {"1.10", "1.9", "1.10", true},  // dotted numbers, not text order
        {"1.9", "1.10", "1.10", false},
        {"2.0", "2.0", "2.0", false},
        {"1.0", "1.0.1", "1.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.app) + " vs " + c.stored);
        fs::remove_all(storage.path());
        fs::create_directories(storage.path());
        installed(c.stored, kV2, {{"a.txt", "a two"}});
        auto manager = make(bundle(c.app, kV1));
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), c.inForce);
        EXPECT_EQ(storedExists("a.txt"), !c.storageEmptied);
        EXPECT_EQ(storedExists("project.manifest"), !c.storageEmptied);
    }
}

// S is emptied when the app brings a newer manifest, so a script may name
// only a folder inside the writable one. Each folder a bad path could reach
// holds an older stored manifest: taken as S, it would have been emptied.
TEST_F(AssetsManagerExTest, AStorageFolderOutsideTheWritableFolderIsRefused) {
    test::TempDir outside;
    const fs::path linkOut = writable.path() / "link-out";
    fs::create_directory_symlink(outside.path(), linkOut);
    const std::string initial = bundle("2.0", kV1);
    for (const fs::path& folder : {outside.path(), writable.path()}) {
        std::ofstream(folder / "project.manifest") << manifest("1.0", kV2);
        std::ofstream(folder / "keep.txt") << "keep";
    }
    const std::vector<std::string> searchPaths = FileUtils::getInstance()->getSearchPaths();
    const std::string cases[] = {
        "", "/", "/etc", ".", "./", "..", "../", "../outside", "sub/../..", "sub/../../x",
        outside.str(), outside.str() + "/", writable.str(), writable.str() + "/", writable.str() + "/.",
        writable.str() + "/sub/../..", "link-out", linkOut.string() + "/inner", std::string("ok\0/../x", 9),
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE("storage path \"" + path + "\"");
        test::LogCapture lines;
        RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(initial, path);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(lines.lines().size(), 1u);  // the one line that says why
        EXPECT_EQ(manager->getState(), State::UPDATE_FAILED);
        EXPECT_EQ(manager->getStoragePath(), "");
        EXPECT_EQ(manager->getLocalManifest(), nullptr);
        EXPECT_EQ(manager->getRemoteManifest(), nullptr);
        log.events.clear();
        log.listen(manager.get());
        manager->checkUpdate();
        manager->update();
        manager->downloadFailedAssets();
        EXPECT_EQ(log.steps(), std::vector<Code>(3, Code::LOCAL_MANIFEST_MISSING));
        EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), searchPaths);
    }
    for (const fs::path& folder : {outside.path(), writable.path()}) {
        EXPECT_EQ(readFile(folder / "keep.txt"), "keep") << folder;
        EXPECT_TRUE(fs::exists(folder / "project.manifest")) << folder;
    }
    EXPECT_FALSE(fs::exists(writable.path() / "sub"));
    EXPECT_FALSE(fs::exists(outside.path() / "inner"));
}

TEST_F(AssetsManagerExTest, ARelativeStorageFolderIsTakenFromTheWritableFolder) {
    publish("2.0", kV2);
    RefPtr<AssetsManagerEx> manager = AssetsManagerEx::create(bundle("1.0", kV1), "updates/game");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getStoragePath(), writable.str() + "/updates/game/");
    log.listen(manager.get());
    manager->update();
    ASSERT_TRUE(runUntil(Code::UPDATE_DONE));
    EXPECT_EQ(readFile(writable.path() / "updates/game/a.txt"), "a two");
}

// Emptying S removes its links, never what they lead to.
TEST_F(AssetsManagerExTest, EmptyingTheStorageFolderLeavesWhatItsLinksLeadTo) {
    test::TempDir outside;
    outside.write("keep.txt", "keep");
    installed("1.0", kV1, {{"a.txt", "a one"}});
    fs::create_directory_symlink(outside.path(), storage.path() / "linked");
    auto manager = make(bundle("2.0", kV1));
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
    EXPECT_FALSE(storedExists("project.manifest"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(storage.path() / "linked")));
    EXPECT_EQ(readFile(outside.path() / "keep.txt"), "keep");
}

TEST_F(AssetsManagerExTest, WithoutALocalManifestEveryCallReportsIt) {
    test::LogCapture lines;
    auto manager = make(app.str() + "/none.manifest");
    EXPECT_TRUE(lines.contains("AssetsManagerEx : No local manifest file found error."));
    EXPECT_TRUE(log.events.empty());  // the one sent while it was made reached no one
    manager->checkUpdate();
    manager->update();
    EXPECT_EQ(log.steps(), (std::vector<Code>{Code::LOCAL_MANIFEST_MISSING, Code::LOCAL_MANIFEST_MISSING}));
}

TEST_F(AssetsManagerExTest, WithoutAManifestUrlTheCheckFails) {
    std::string text = manifest("1.0", kV1);
    size_t at = text.find("\"remoteManifestUrl\"");
    text.replace(at, 19, "\"otherKey\"");
    at = text.find("\"remoteVersionUrl\"");
    text.replace(at, 18, "\"otherKey2\"");
    auto manager = make(app.write("project.manifest", text));
    test::LogCapture lines;
    manager->checkUpdate();
    EXPECT_EQ(log.steps(), (std::vector<Code>{Code::MANIFEST_DOWNLOAD_FAILED}));
    EXPECT_EQ(manager->getState(), State::IDLE);
    EXPECT_TRUE(lines.contains("AssetsManagerEx : No version file found, step skipped"));
    EXPECT_TRUE(lines.contains("AssetsManagerEx : No manifest file found, check update failed"));
}

// An ordinary update shows its developer no line of routine (a manifest
// without a version file is an ordinary set-up) and no empty line.
TEST_F(AssetsManagerExTest, AnUpdateShowsNoRoutineOrEmptyLines) {
    publish("2.0", kV2);
    std::string text = manifest("1.0", kV1);
    const size_t at = text.find("\"remoteVersionUrl\"");
    text.replace(at, 18, "\"otherKey\"");
    for (const auto& [key, asset] : kV1) app.write(key, asset.bytes);
    auto manager = make(app.write("project.manifest", text));
    std::string shown;
    {
        test::ShownLog log;
        manager->update();
        ASSERT_TRUE(runUntil(Code::UPDATE_DONE));
        shown = log.text();
    }
    EXPECT_EQ(shown.find("No version file found"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\n\n"), std::string::npos) << shown;
    EXPECT_NE(shown.rfind("\n", 0), 0u) << shown;
}

// The manifest in force without the URLs of the newest version.
std::string withoutRemoteUrls(std::string text) {
    for (const char* key : {"\"remoteManifestUrl\"", "\"remoteVersionUrl\""}) {
        size_t at = text.find(key);
        if (at != std::string::npos) text.replace(at, std::strlen(key), std::string("\"unused") + (key + 1));
    }
    return text;
}

TEST_F(AssetsManagerExTest, AListenerMayLetTheManagerGoAtAnyEvent) {
    using Step = std::function<void(AssetsManagerEx&)>;
    const Step check = [](AssetsManagerEx& m) { m.checkUpdate(); };
    const Step update = [](AssetsManagerEx& m) { m.update(); };
    const Step retry = [](AssetsManagerEx& m) { m.downloadFailedAssets(); };
    const std::map<std::string, Asset> kBroken = {{"a.txt", {"a three"}}};
    struct Case {
        const char* name;
        std::function<std::string()> setUp;  // serves what the case needs; the app's manifest
        Step before;                         // brings the manager to where the case starts, if set
        Code beforeEnds;
        Step step;
        Code releaseOn;  // the event at which the listener lets it go
    } cases[] = {
        {"no manifest to fetch", [&] { return app.write("project.manifest", withoutRemoteUrls(manifest("1.0", kV1))); },
         nullptr, Code::PROGRESS, check, Code::MANIFEST_DOWNLOAD_FAILED},
        {"no local manifest", [&] { return app.str() + "/none.manifest"; }, nullptr, Code::PROGRESS, update,
         Code::LOCAL_MANIFEST_MISSING},
        {"same version", [&] { publish("1.0", kV1); return bundle("1.0", kV1); }, nullptr, Code::PROGRESS, check,
         Code::ALREADY_CURRENT},
        {"same version, asked again", [&] { publish("1.0", kV1); return bundle("1.0", kV1); }, check,
         Code::ALREADY_CURRENT, check, Code::ALREADY_CURRENT},
        {"new version", [&] { publish("2.0", kV2); return bundle("1.0", kV1); }, nullptr, Code::PROGRESS, update,
         Code::NEW_VERSION_AVAILABLE},
        {"new version, asked again", [&] { publish("2.0", kV2); return bundle("1.0", kV1); }, check,
         Code::NEW_VERSION_AVAILABLE, check, Code::NEW_VERSION_AVAILABLE},
        {"manifest answered 500",
         [&] {
             publish("2.0", kV2);
             manifestPath = "/status/500";
             return bundle("1.0", kV1);
         },
         nullptr, Code::PROGRESS, update, Code::MANIFEST_DOWNLOAD_FAILED},
        {"manifest of garbage",
         [&] {
             publish("2.0", kV2);
             server.write("garbage.manifest", "{\"version\": \"3.0\", garbage");
             manifestPath = "/garbage.manifest";
             return bundle("1.0", kV1);
         },
         nullptr, Code::PROGRESS, update, Code::MANIFEST_PARSE_FAILED},
        // Without a version file the check loads the manifest, and the update
        // starts its batch at once.
        {"batch started",
         [&] {
             publish("2.0", kV2);
             fs::remove(server.path() / "version.manifest");
             return bundle("1.0", kV1);
         },
         check, Code::NEW_VERSION_AVAILABLE, update, Code::PROGRESS},
        {"asset done", [&] { publish("2.0", kV2); return bundle("1.0", kV1); }, nullptr, Code::PROGRESS, update,
         Code::ASSET_DONE},
        {"update done", [&] { publish("2.0", kV2); return bundle("1.0", kV1); }, nullptr, Code::PROGRESS, update,
         Code::UPDATE_DONE},
        {"asset failed",
         [&] {
             server.write("project.manifest", manifest("3.0", kBroken, "/status/500/"));
             server.write("version.manifest", "{\"version\": \"3.0\"}");
             return bundle("1.0", kV1);
         },
         nullptr, Code::PROGRESS, update, Code::ASSET_FAILED},
        {"retry failed",
         [&] {
             server.write("project.manifest", manifest("3.0", kBroken, "/status/500/"));
             server.write("version.manifest", "{\"version\": \"3.0\"}");
             return bundle("1.0", kV1);
         },
         update, Code::UPDATE_INCOMPLETE, retry, Code::UPDATE_INCOMPLETE},
    };
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(storage.path());
        fs::create_directories(storage.path());
        manifestPath = "/project.manifest";
        const std::string initial = c.setUp();
        manifestPath = "/project.manifest";
        RefPtr<AssetsManagerEx> manager = make(initial);
        if (c.before) {
            c.before(*manager);
            ASSERT_TRUE(runUntil(c.beforeEnds));
            log.events.clear();
        }
        // The test's reference is the only one left, and the listener lets it go.
        PoolManager::getInstance()->getCurrentPool()->clear();
        ASSERT_EQ(manager->getReferenceCount(), 1u);
        bool released = false;
        auto* releaser = EventListenerAssetsManagerEx::create(manager.get(), [&](EventAssetsManagerEx* event) {
            if (!manager || event->getEventCode() != c.releaseOn) return;
            released = true;
            manager = nullptr;
        });
        dispatcher->addEventListenerWithFixedPriority(releaser, 2);
        c.step(*manager);
        EXPECT_TRUE(test::pumpUntil([&] { return released; }, 15));
        test::pumpFor(0.3);  // whatever the manager had under way ends with it
        EXPECT_TRUE(log.has(c.releaseOn));
        dispatcher->removeEventListener(releaser);
        log.stop();
    }
}

TEST_F(AssetsManagerExTest, OversizedVersionFilesAndManifestsAreNotFetched) {
    // Past the JSON reader's bound by a little, with and without a length
    // announced; nothing of them stays in the storage folder.
    const std::string tooLong = std::to_string(json::kMaxTextBytes + 4096);
    for (const std::string& path : {"/blanks/" + tooLong, "/blanks-unsized/" + tooLong}) {
        SCOPED_TRACE(path);
        fs::remove_all(storage.path());
        fs::create_directories(storage.path());
        publish("2.0", kV2);
        manifestPath = path;
        auto manager = make(bundle("1.0", kV1));
        manifestPath = "/project.manifest";
        manager->update();
        ASSERT_TRUE(runUntil(Code::MANIFEST_DOWNLOAD_FAILED, 30));
        EXPECT_FALSE(log.has(Code::MANIFEST_PARSE_FAILED));
        EXPECT_FALSE(storedExists("project.manifest.temp"));
        EXPECT_FALSE(storedExists("project.manifest.temp.temp"));
        EXPECT_EQ(manager->getState(), State::IDLE);
    }

    // An oversized version file is skipped like a missing one: the manifest
    // tells.
    fs::remove_all(storage.path());
    fs::create_directories(storage.path());
    publish("2.0", kV2);
    {
        std::string text = manifest("1.0", kV1);
        text.replace(text.find("/version.manifest"), 17, "/blanks/" + tooLong);
        for (const auto& [key, asset] : kV1) app.write(key, asset.bytes);
        auto manager = make(app.write("project.manifest", text));
        manager->checkUpdate();
        ASSERT_TRUE(runUntil(Code::NEW_VERSION_AVAILABLE, 30));
        EXPECT_FALSE(storedExists("version.manifest"));
        EXPECT_FALSE(storedExists("version.manifest.temp"));
    }
}

TEST_F(AssetsManagerExTest, ADownloadedManifestThatDoesNotLoadIsNotKept) {
    server.write("garbage.manifest", "{\"version\": \"3.0\", garbage");
    publish("2.0", kV2);
    manifestPath = "/garbage.manifest";
    auto manager = make(bundle("1.0", kV1));
    manifestPath = "/project.manifest";
    manager->update();
    ASSERT_TRUE(runUntil(Code::MANIFEST_PARSE_FAILED));
    EXPECT_FALSE(storedExists("project.manifest.temp"));
}

TEST_F(AssetsManagerExTest, ListenersHearTheirOwnManagerOnly) {
    fs::create_directories(storage.path() / "two");
    RefPtr<AssetsManagerEx> one = AssetsManagerEx::create(app.str() + "/none", storage.str());
    RefPtr<AssetsManagerEx> two = AssetsManagerEx::create(app.str() + "/none", storage.str() + "/two");
    std::vector<std::string> heard;
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    auto* first = EventListenerAssetsManagerEx::create(one.get(), [&](EventAssetsManagerEx* event) {
        heard.push_back(event->getAssetsManagerEx() == one.get() ? "first:one" : "first:other");
    });
    RefPtr<EventListenerAssetsManagerEx> copy = first->clone();
    dispatcher->addEventListenerWithFixedPriority(first, 1);
    EXPECT_EQ(first->getListenerID(), "__ge_assets_manager_" + [&] {
        char text[32];
        std::snprintf(text, sizeof text, "%p", static_cast<void*>(one.get()));
        return std::string(text);
    }());
    two->checkUpdate();
    EXPECT_TRUE(heard.empty());
    one->checkUpdate();
    EXPECT_EQ(heard, (std::vector<std::string>{"first:one"}));
    dispatcher->addEventListenerWithFixedPriority(copy.get(), 2);
    one->checkUpdate();
    EXPECT_EQ(heard, (std::vector<std::string>{"first:one", "first:one", "first:one"}));
    dispatcher->removeEventListener(first);
    dispatcher->removeEventListener(copy.get());

    // Listeners that cannot work are refused.
    auto* noManager = EventListenerAssetsManagerEx::create(nullptr, [&](EventAssetsManagerEx*) {});
    auto* noCallback = EventListenerAssetsManagerEx::create(one.get(), nullptr);
    ASSERT_NE(noManager, nullptr);
    EXPECT_FALSE(noManager->checkAvailable());
    EXPECT_FALSE(noCallback->checkAvailable());
}

// One lock per storage folder, however it is named: while a manager updates
// the folder, a manager given it with "/." appended or through a link to it
// is refused like one given the same name, and finds the new version once
// the first is done. The lock itself is one for every spelling of the
// folder ("/", "/.", "..", doubled slashes, a link) and another for another
// folder.
TEST_F(AssetsManagerExTest, EverySpellingOfTheStorageFolderTakesItsOneLock) {
    const fs::path link = writable.path() / "link";
    fs::create_directory_symlink(storage.path(), link);
    const std::string name = storage.path().filename().string();
    for (const std::string& spelling : {storage.str() + "/.", link.string()}) {
        SCOPED_TRACE(spelling);
        fs::remove_all(storage.path());
        fs::create_directories(storage.path());
        const std::string initial = bundle("1.0", kV1);
        publish("2.0", kV2);
        server.write("project.manifest", manifest("2.0", kV2, "/delay/300/pkg/"));
        RefPtr<AssetsManagerEx> first = make(initial);
        first->update();
        ASSERT_TRUE(runUntil(Code::PROGRESS));
        RefPtr<AssetsManagerEx> second = AssetsManagerEx::create(initial, spelling);
        EventLog secondLog;
        secondLog.listen(second.get());
        second->update();
        ASSERT_EQ(secondLog.steps(), std::vector<Code>{Code::UPDATE_INCOMPLETE});
        EXPECT_NE(secondLog.events[0].message.find("another update"), std::string::npos);
        ASSERT_TRUE(runUntil(Code::UPDATE_DONE));
        secondLog.events.clear();
        second->update();
        ASSERT_TRUE(test::pumpUntil([&] { return secondLog.has(Code::ALREADY_CURRENT); }, 15));
        EXPECT_FALSE(secondLog.has(Code::UPDATE_DONE));
        EXPECT_EQ(stored("a.txt"), "a two");
        secondLog.stop();
        log.stop();
    }

    fs::create_directories(writable.path() / "other");
    const struct {
        std::string spelling;
        bool sameFolder;
    } spellings[] = {
        {storage.str(), true},
        {storage.str() + "/", true},
        {storage.str() + "/.", true},
        {storage.str() + "/./", true},
        {(writable.path() / "other" / ".." / name).string(), true},
        {writable.str() + "//" + name, true},
        {link.string(), true},
        {link.string() + "/.", true},
        {(writable.path() / "other").string(), false},
    };
    for (const auto& held : {storage.str(), link.string()}) {
        network::StorageLock holder(held);
        ASSERT_EQ(holder.tryLock(), network::StorageLock::Outcome::Held);
        for (const auto& other : spellings) {
            SCOPED_TRACE(held + " held, trying " + other.spelling);
            network::StorageLock second(other.spelling);
            EXPECT_EQ(second.tryLock(), other.sameFolder ? network::StorageLock::Outcome::Busy
                                                         : network::StorageLock::Outcome::Held);
        }
    }
}

// A storage in a writable folder that cannot be written (mounted read-only,
// no lock file made yet): the manager still reads it, so the game sees the
// version installed there, and every operation is refused as one that
// cannot write, never as another update under way; nothing changes.
TEST_F(AssetsManagerExTest, AStorageThatCannotBeWrittenIsReadAndSaysSo) {
    if (std::system("unshare -Urm true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no user and mount namespace here to mount the folder read-only in";
    }
    const std::string initial = bundle("1.0", kV1);
    publish("3.0", kV2);
    const fs::path hot = writable.path() / "hot";
    fs::create_directories(hot);
    std::ofstream(hot / "project.manifest") << manifest("2.0", kV2);
    std::ofstream(hot / "a.txt") << "a two";
    test::TempDir game;
    fs::create_directories(game.path() / "src");
    std::ofstream(game.path() / "src" / "main.lua")
        << "local am = ge.AssetsManagerEx:create('" << initial << "', 'hot')\n"
        << "am:retain()\n"
        << "local listener = ge.EventListenerAssetsManagerEx:create(am, function(event)\n"
        << "  print('event ' .. event:getEventCode() .. ' ' .. event:getMessage())\n"
        << "end)\n"
        << "ge.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)\n"
        << "local m = am:getLocalManifest()\n"
        << "print('local version ' .. (m and m:getVersion() or 'none'))\n"
        << "am:checkUpdate()\n"
        << "am:update()\n"
        << "am:downloadFailedAssets()\n"
        << "ge.Director:getInstance():runWithScene(ge.Scene:create())\n"
        << "print('done')\n"
        << "ge.Director:getInstance():endToLua()\n";
    const std::string folder = "'" + writable.str() + "'";
    const fs::path out = game.path() / "out";
    const std::string script = "mount --bind " + folder + " " + folder + " && mount -o remount,bind,ro " + folder +
                               " " + folder +
                               // The leak check stops the process with ptrace, which a
                               // user namespace refuses; the sanitizer's other checks stay.
                               " && ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" timeout -s KILL 60 '" +
                               test::clientPath().string() +
                               "' --realtime --width 64 --height 64 --resources '" + game.str() + "' --writable " +
                               folder + " >'" + out.string() + "' 2>&1";
    std::ofstream(game.path() / "run.sh") << script << "\n";
    EXPECT_EQ(std::system(("timeout -s KILL 90 unshare -Urm sh '" + (game.path() / "run.sh").string() + "'").c_str()), 0);
    const std::string output = readFile(out);
    SCOPED_TRACE(output);
    EXPECT_NE(output.find("local version 2.0"), std::string::npos);
    EXPECT_NE(output.find("done"), std::string::npos);
    EXPECT_EQ(output.find("another update"), std::string::npos);
    // checkUpdate, update and downloadFailedAssets, each refused.
    EXPECT_NE(output.find("event 1 the storage cannot be written"), std::string::npos);
    EXPECT_NE(output.find("event 9 the storage cannot be written"), std::string::npos);
    EXPECT_EQ(readFile(hot / "a.txt"), "a two");
    EXPECT_NE(readFile(hot / "project.manifest").find("\"version\": \"2.0\""), std::string::npos);
    EXPECT_FALSE(fs::exists(hot / "version.manifest"));
}

// One update of a storage at a time. A second manager of the storage made
// before, during or after the first one's update: while the first holds
// the storage, every operation of the second is refused with an error
// event and changes nothing; once the first is done, the second reads the
// storage again and finds the new version in force. Never a success over
// files it did not check.
TEST_F(AssetsManagerExTest, ASecondManagerOfTheStorageWaitsForTheFirstsUpdate) {
    enum class Offset { BeforeTheFirstStarts, WhileTheFirstDownloads, AfterTheFirstIsDone };
    for (Offset offset : {Offset::BeforeTheFirstStarts, Offset::WhileTheFirstDownloads, Offset::AfterTheFirstIsDone}) {
        SCOPED_TRACE(static_cast<int>(offset));
        fs::remove_all(storage.path());
        fs::create_directories(storage.path());
        const std::string initial = bundle("1.0", kV1);
        publish("2.0", kV2);
        // The package comes slowly, so the first update lasts.
        server.write("project.manifest", manifest("2.0", kV2, "/delay/300/pkg/"));

        RefPtr<AssetsManagerEx> second;
        EventLog secondLog;
        const auto makeSecond = [&] {
            second = AssetsManagerEx::create(initial, storage.str());
            secondLog.events.clear();
            secondLog.listen(second.get());
        };
        RefPtr<AssetsManagerEx> first = make(initial);
        if (offset == Offset::BeforeTheFirstStarts) makeSecond();
        first->update();
        if (offset == Offset::WhileTheFirstDownloads) {
            ASSERT_TRUE(runUntil(Code::PROGRESS));
            makeSecond();
        }
        if (offset != Offset::AfterTheFirstIsDone) {
            second->update();
            second->checkUpdate();
            second->downloadFailedAssets();
            ASSERT_EQ(secondLog.steps(), (std::vector<Code>{Code::UPDATE_INCOMPLETE, Code::MANIFEST_DOWNLOAD_FAILED,
                                                            Code::UPDATE_INCOMPLETE}));
            EXPECT_NE(secondLog.events[0].message.find("another update"), std::string::npos);
        }
        ASSERT_TRUE(runUntil(Code::UPDATE_DONE)) << ::testing::PrintToString(log.steps().size());
        EXPECT_EQ(stored("a.txt"), "a two");
        EXPECT_EQ(stored("c/new.txt"), "new");
        if (offset == Offset::AfterTheFirstIsDone) makeSecond();
        secondLog.events.clear();
        second->update();
        ASSERT_TRUE(test::pumpUntil([&] { return secondLog.has(Code::ALREADY_CURRENT); }, 15));
        EXPECT_FALSE(secondLog.has(Code::UPDATE_DONE));
        EXPECT_EQ(second->getLocalManifest()->getVersion(), "2.0");
        EXPECT_EQ(stored("a.txt"), "a two");
        secondLog.stop();
        log.stop();
    }
}

// The same across processes: two clients of one game (one writable folder)
// updating at once, the second started at several offsets from the first.
// Each ends with the update done, the version already current, or the
// update refused because the other holds the storage; the storage ends
// with the new version whole.
TEST_F(AssetsManagerExTest, TwoClientsOfOneGameUpdatingAtOnceLeaveTheNewVersionWhole) {
    const std::string initial = bundle("1.0", kV1);
    publish("2.0", kV2);
    server.write("project.manifest", manifest("2.0", kV2, "/delay/300/pkg/"));
    test::TempDir game;
    writeUpdatingGame(game.path(), initial);
    const std::string client = "timeout -s KILL 60 '" + test::clientPath().string() + "' --realtime --width 64 " +
                               "--height 64 --resources '" + game.str() + "' --writable '" + writable.str() + "'";
    for (int offsetMs : {0, 150, 400, 1200}) {
        SCOPED_TRACE(offsetMs);
        fs::remove_all(writable.path() / "hot");
        const fs::path out = game.path() / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        const std::string script = client + " >'" + (out / "a").string() + "' 2>&1 &\n" +
                                   "sleep " + std::to_string(offsetMs / 1000.0) + "\n" + client + " >'" +
                                   (out / "b").string() + "' 2>&1 &\nwait\n";
        ASSERT_EQ(std::system(("sh -c '" + std::regex_replace(script, std::regex("'"), "'\\''") + "'").c_str()), 0);
        int done = 0;
        for (const char* name : {"a", "b"}) {
            const std::string output = readFile(out / name);
            SCOPED_TRACE(output);
            const bool updated = output.find("event 8 ") != std::string::npos;
            const bool current = output.find("event 4 ") != std::string::npos;
            const bool refused = output.find("event 9 another update") != std::string::npos;
            EXPECT_EQ(int(updated) + int(current) + int(refused), 1);
            done += updated;
        }
        EXPECT_EQ(done, 1);
        const fs::path hot = writable.path() / "hot";
        EXPECT_EQ(readFile(hot / "a.txt"), "a two");
        EXPECT_EQ(readFile(hot / "b.txt"), "");  // unchanged: never downloaded, read from the app
        EXPECT_EQ(readFile(hot / "c" / "new.txt"), "new");
        EXPECT_NE(readFile(hot / "project.manifest").find("\"version\": \"2.0\""), std::string::npos);
        for (const auto& entry : fs::recursive_directory_iterator(hot)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.find(".temp") == std::string::npos && name.find(".ge-tmp") == std::string::npos) << name;
        }
    }
}

}  // namespace
