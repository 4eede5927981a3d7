#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EngineTest.h"
#include "NetworkTestSupport.h"
#include "TestSupport.h"
#include "core/AtomicFile.h"
#include "core/EngineSettings.h"
#include "network/CurlSupport.h"
#include "network/Downloader.h"

using namespace ge;
using ge::extension::Downloader;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Every callback of one downloader, in order.
struct Journal {
    struct Success {
        std::string url, path, id;
        bool fileThere;
    };
    std::vector<Downloader::Error> errors;
    std::vector<Success> successes;
    std::vector<std::pair<double, double>> progress;  // total, downloaded
    std::vector<std::string> order;                   // "e:<id>", "s:<id>"

    void attach(Downloader& downloader) {
        downloader._onError = [this](const Downloader::Error& error) {
            errors.push_back(error);
            order.push_back("e:" + error.customId);
        };
        downloader._onSuccess = [this](const std::string& url, const std::string& path, const std::string& id) {
            successes.push_back({url, path, id, path.empty() || fs::exists(path)});
            order.push_back("s:" + id);
        };
        downloader._onProgress = [this](double total, double now, const std::string&, const std::string&) {
            progress.emplace_back(total, now);
        };
    }
    bool batchEnded(const std::string& batchId) const {
        for (const Success& s : successes) {
            if (s.url.empty() && s.path.empty() && s.id == batchId) return true;
        }
        return false;
    }
};

class DownloaderTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        downloader = std::make_shared<Downloader>();
        journal.attach(*downloader);
    }
    void TearDown() override {
        EngineSettings::getInstance().resetToDefaults();
        downloader.reset();
        test::EngineTest::TearDown();
    }
    std::string out(const std::string& name) const { return (outDir.path() / name).string(); }
    bool runBatch(const Downloader::DownloadUnits& units, const std::string& batchId = "batch") {
        downloader->batchDownloadAsync(units, batchId);
        return test::pumpUntil([&] { return journal.batchEnded(batchId); }, 30);
    }
    std::string serverLog() {
        auto probe = std::make_shared<Downloader>();
        Journal seen;
        seen.attach(*probe);
        probe->downloadAsync(peer.url("/stats"), out("stats.txt"), "stats");
        test::pumpUntil([&] { return !seen.successes.empty() || !seen.errors.empty(); });
        return readFile(out("stats.txt"));
    }

    test::TempDir files;
    test::TempDir outDir;
    test::PeerProcess peer{{"http", files.str()}};
    std::shared_ptr<Downloader> downloader;
    Journal journal;
};

TEST_F(DownloaderTest, SingleFileArrivesUnderItsNameWithProgress) {
    std::string bytes = pattern(300000);
    files.write("data.bin", bytes);
    downloader->downloadAsync(peer.url("/data.bin"), out("data.bin"), "one");
    ASSERT_TRUE(test::pumpUntil([&] { return !journal.successes.empty() || !journal.errors.empty(); }));
    ASSERT_TRUE(journal.errors.empty()) << journal.errors[0].message;
    EXPECT_EQ(journal.successes[0].url, peer.url("/data.bin"));
    EXPECT_EQ(journal.successes[0].path, out("data.bin"));
    EXPECT_EQ(journal.successes[0].id, "one");
    EXPECT_TRUE(readFile(out("data.bin")) == bytes);
    EXPECT_FALSE(fs::exists(out("data.bin.temp")));
    ASSERT_FALSE(journal.progress.empty());
    EXPECT_EQ(journal.progress.back(), std::make_pair(300000.0, 300000.0));
    for (size_t i = 1; i < journal.progress.size(); ++i) EXPECT_LT(journal.progress[i - 1].second, journal.progress[i].second);
}

// A single download is no file in its folder until it is whole: a run
// stopped at any point of it leaves nothing behind for a later start to
// find (the file is unnamed until the rename; where the file system has no
// unnamed files, a locked temporary that the start's sweep removes once no
// live process holds it).
TEST_F(DownloaderTest, ASingleDownloadIsNoFileInItsFolderUntilItIsWhole) {
    for (bool named : {false, true}) {
        SCOPED_TRACE(named);
        files.write("late.bin", pattern(5000));
        const fs::path folder = outDir.path() / (named ? "named" : "unnamed");
        fs::create_directories(folder);
        ge::useNamedTemporariesOnlyForTesting(named);
        journal.successes.clear();
        downloader->downloadAsync(peer.url("/delay/1500/late.bin"), (folder / "late.bin").string(), "late");
        ge::useNamedTemporariesOnlyForTesting(false);
        // While the server holds the answer back.
        std::vector<std::string> seen;
        for (const auto& entry : fs::directory_iterator(folder)) seen.push_back(entry.path().filename().string());
        if (named) {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].rfind("late.bin.ge-tmp-", 0), 0u) << seen[0];
            ge::removeAbandonedTemporariesBelow(folder.string());  // a start's sweep keeps a live download's
            EXPECT_TRUE(fs::exists(folder / seen[0]));
        } else {
            EXPECT_TRUE(seen.empty()) << ::testing::PrintToString(seen);
        }
        ASSERT_TRUE(test::pumpUntil([&] { return !journal.successes.empty() || !journal.errors.empty(); }));
        ASSERT_TRUE(journal.errors.empty()) << journal.errors[0].message;
        seen.clear();
        for (const auto& entry : fs::directory_iterator(folder)) seen.push_back(entry.path().filename().string());
        EXPECT_EQ(seen, std::vector<std::string>{"late.bin"});
        EXPECT_TRUE(readFile((folder / "late.bin").string()) == pattern(5000));
    }
}

TEST_F(DownloaderTest, FilesThatCannotBePreparedFailAtOnce) {
    downloader->downloadAsync(peer.url("/x"), "bare-name", "bare");
    ASSERT_EQ(journal.errors.size(), 1u);  // before downloadAsync returned
    EXPECT_EQ(journal.errors[0].code, Downloader::ErrorCode::BAD_STORAGE_PATH);
    EXPECT_EQ(journal.errors[0].message, "Invalid url or filename not exist error: " + peer.url("/x"));
    EXPECT_EQ(journal.errors[0].customId, "bare");

    downloader->downloadAsync(peer.url("/x"), out("missing/folder/x"), "nofolder");
    ASSERT_EQ(journal.errors.size(), 2u);
    EXPECT_EQ(journal.errors[1].code, Downloader::ErrorCode::FILE_CREATE_ERROR);
    EXPECT_EQ(journal.errors[1].message.rfind("Can not create file " + out("missing/folder/x") + ": errno ", 0), 0u);
}

TEST_F(DownloaderTest, FailedSingleDownloadsLeaveNothingBehind) {
    files.write("big.bin", pattern(4096));
    EngineSettings::getInstance().setString(network::kMaxDownloadBytesSetting, "1000");
    struct Case {
        std::string path;
        int curle;
    } cases[] = {
        {"/status/404", 22},  // HTTP error
        {"/status/500", 22},
        {"/lie", 18},         // shorter than announced
        {"/garbage", 1},      // no HTTP at all (unsupported protocol answer)
        {"/big.bin", 63},     // past the size bound
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string target = out("f" + std::to_string(n++));
        fs::path existing = target;
        journal.errors.clear();
        downloader->downloadAsync(peer.url(c.path), target, c.path);
        ASSERT_TRUE(test::pumpUntil([&] { return !journal.errors.empty(); })) << c.path;
        EXPECT_EQ(journal.errors[0].code, Downloader::ErrorCode::EASY_INTERFACE_ERROR) << c.path;
        if (c.curle != 1) {
            EXPECT_EQ(journal.errors[0].curleCode, c.curle) << c.path;
        }
        EXPECT_EQ(journal.errors[0].message.rfind("Unable to download file: [curl error]", 0), 0u);
        EXPECT_FALSE(fs::exists(target + ".temp")) << c.path;
        EXPECT_FALSE(fs::exists(target)) << c.path;
    }
    EXPECT_TRUE(journal.successes.empty());
}

TEST_F(DownloaderTest, AFailedDownloadKeepsTheInstalledFile) {
    fs::path target = out("keep.txt");
    std::ofstream(target) << "installed";
    downloader->downloadAsync(peer.url("/status/500"), target.string(), "keep");
    ASSERT_TRUE(test::pumpUntil([&] { return !journal.errors.empty(); }));
    EXPECT_EQ(readFile(target), "installed");
}

TEST_F(DownloaderTest, BatchRunsInGroupsOfTwenty) {
    Downloader::DownloadUnits units;
    for (int i = 0; i < 45; ++i) {
        std::string name = "f" + std::to_string(i) + ".txt";
        files.write(name, "file " + std::to_string(i));
        units[name] = {peer.url("/slow/" + name), out(name), name, false};
    }
    ASSERT_TRUE(runBatch(units));
    EXPECT_TRUE(journal.errors.empty());
    EXPECT_EQ(journal.successes.size(), 46u);
    EXPECT_EQ(journal.order.back(), "s:batch");  // the batch end comes last
    for (const auto& success : journal.successes) EXPECT_TRUE(success.fileThere) << success.id;
    for (int i = 0; i < 45; ++i) {
        std::string name = "f" + std::to_string(i) + ".txt";
        EXPECT_EQ(readFile(out(name)), "file " + std::to_string(i));
        EXPECT_FALSE(fs::exists(out(name + ".temp")));
    }
    std::string log = serverLog();
    EXPECT_EQ(log.rfind("max=20 ", 0), 0u) << log.substr(0, 20);
}

TEST_F(DownloaderTest, EmptyBatchOnlyEnds) {
    ASSERT_TRUE(runBatch({}, "nothing"));
    EXPECT_EQ(journal.order, (std::vector<std::string>{"s:nothing"}));
    EXPECT_EQ(serverLog().find("HEAD"), std::string::npos);
}

TEST_F(DownloaderTest, InterruptedBatchFileContinuesWithARangeRequest) {
    std::string bytes = pattern(100000);
    files.write("big.bin", bytes);
    ASSERT_TRUE(runBatch({{"big", {peer.url("/cut/40000/big.bin"), out("big.bin"), "big", true}}}, "first"));
    ASSERT_EQ(journal.errors.size(), 1u);
    EXPECT_EQ(journal.errors[0].code, Downloader::ErrorCode::INCOMPLETE_FILE);
    EXPECT_EQ(journal.errors[0].message, "Unable to download file: [curl error] Transferred a partial file");
    EXPECT_EQ(fs::file_size(out("big.bin.temp")), 40000u);
    EXPECT_FALSE(fs::exists(out("big.bin")));

    ASSERT_TRUE(runBatch({{"big", {peer.url("/big.bin"), out("big.bin"), "big", true}}}, "second"));
    EXPECT_EQ(journal.errors.size(), 1u);
    EXPECT_TRUE(readFile(out("big.bin")) == bytes);
    EXPECT_FALSE(fs::exists(out("big.bin.temp")));
    EXPECT_NE(serverLog().find("GET /big.bin bytes=40000-"), std::string::npos);
}

TEST_F(DownloaderTest, ServerIgnoringTheRangeStartsTheFileOver) {
    std::string bytes = pattern(50000);
    files.write("big.bin", bytes);
    std::ofstream(out("big.bin.temp"), std::ios::binary) << bytes.substr(0, 20000);
    ASSERT_TRUE(runBatch({{"big", {peer.url("/norange/big.bin"), out("big.bin"), "big", true}}}));
    for (const auto& error : journal.errors) ADD_FAILURE() << error.message << " " << error.curleCode;
    EXPECT_NE(serverLog().find("GET /norange/big.bin bytes=20000-"), std::string::npos);
    EXPECT_TRUE(readFile(out("big.bin")) == bytes);  // not the prefix twice
}

// A partial file the server will not continue (it answers 416: the file
// holds all the server has, or more) is dropped and fetched whole, once:
// a file left complete by an update that was stopped must not fail every
// later attempt.
TEST_F(DownloaderTest, AContinuationTheServerRefusesStartsTheFileOverOnce) {
    const std::string bytes = pattern(30000);
    files.write("big.bin", bytes);
    struct Case {
        const char* name;
        std::string partial;
    };
    const Case cases[] = {
        {"the whole file", bytes},
        {"more than the file", bytes + "stale tail"},
        {"the whole file, damaged", std::string(bytes.size(), 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = out(std::string(c.name) + ".bin");
        std::ofstream(target + ".temp", std::ios::binary) << c.partial;
        journal = Journal();
        journal.attach(*downloader);
        ASSERT_TRUE(runBatch({{"big", {peer.url("/big.bin"), target, "big", true}}}));
        for (const auto& error : journal.errors) ADD_FAILURE() << error.message << " " << error.curleCode;
        EXPECT_TRUE(readFile(target) == bytes);
        EXPECT_FALSE(fs::exists(target + ".temp"));
    }
    // Each file: one refused continuation, then one whole transfer.
    const std::string log = serverLog();
    const std::string refused = "GET /big.bin bytes=" + std::to_string(bytes.size()) + "-";
    const std::string whole = "GET /big.bin -";
    size_t refusals = 0;
    size_t wholes = 0;
    for (size_t at = log.find(refused); at != std::string::npos; at = log.find(refused, at + 1)) ++refusals;
    for (size_t at = log.find(whole); at != std::string::npos; at = log.find(whole, at + 1)) ++wholes;
    EXPECT_EQ(refusals, 2u) << log;
    EXPECT_EQ(wholes, 3u) << log;
    EXPECT_NE(log.find("GET /big.bin bytes=" + std::to_string(bytes.size() + 10) + "-"), std::string::npos) << log;
}

TEST_F(DownloaderTest, BatchFailuresDoNotStopTheOthers) {
    files.write("ok.txt", "fine");
    files.write("empty.txt", "");
    ASSERT_TRUE(runBatch({
        {"ok", {peer.url("/ok.txt"), out("ok.txt"), "ok", false}},
        {"empty", {peer.url("/empty.txt"), out("empty.txt"), "empty", false}},
        {"bad", {peer.url("/status/500"), out("bad.txt"), "bad", false}},
        {"short", {peer.url("/lie"), out("short.txt"), "short", false}},
    }));
    std::vector<std::string> failed;
    for (const auto& error : journal.errors) {
        EXPECT_EQ(error.code, Downloader::ErrorCode::INCOMPLETE_FILE);
        failed.push_back(error.customId);
    }
    std::sort(failed.begin(), failed.end());
    EXPECT_EQ(failed, (std::vector<std::string>{"bad", "short"}));
    EXPECT_EQ(readFile(out("ok.txt")), "fine");
    EXPECT_TRUE(fs::exists(out("empty.txt")));  // an empty file is a complete file
    EXPECT_EQ(fs::file_size(out("empty.txt")), 0u);
    EXPECT_FALSE(fs::exists(out("bad.txt")));
    EXPECT_EQ(journal.order.back(), "s:batch");
}

TEST_F(DownloaderTest, HangingServerTimesOut) {
    downloader->downloadAsync(peer.url("/hang"), out("hang.txt"), "hang");
    ASSERT_TRUE(test::pumpUntil([&] { return !journal.errors.empty(); }, 20));
    EXPECT_EQ(journal.errors[0].curleCode, 28);
    EXPECT_FALSE(fs::exists(out("hang.txt.temp")));
}

// A worker keeps the downloader alive until its transfer ends, so an owner
// leaving early clears its callbacks first (as the asset manager does); the
// transfer still completes its file.
TEST_F(DownloaderTest, NoCallbackReachesAnOwnerThatClearedThemAndLetTheDownloaderGo) {
    files.write("late.txt", "late");
    downloader->downloadAsync(peer.url("/slow/late.txt"), out("late.txt"), "late");
    downloader->_onError = nullptr;
    downloader->_onProgress = nullptr;
    downloader->_onSuccess = nullptr;
    downloader.reset();
    ASSERT_TRUE(test::pumpUntil([&] { return fs::exists(out("late.txt")); }, 10));
    test::pumpFor(0.3);
    EXPECT_EQ(readFile(out("late.txt")), "late");
    EXPECT_TRUE(journal.successes.empty());
    EXPECT_TRUE(journal.progress.empty());
    EXPECT_TRUE(journal.errors.empty());
}

// The worker's reference comes back with its last report, so once that
// report has run on the main thread the worker holds nothing: an owner that
// let the downloader go sees it end there and then, on the main thread
// (never later on a worker, after the engine may have shut down).
TEST_F(DownloaderTest, TheLastReportLeavesNothingHeldByTheWorker) {
    files.write("a.txt", "a");
    struct Case {
        const char* name;
        std::function<void(Downloader&)> start;
    };
    const Case cases[] = {
        {"single", [&](Downloader& d) { d.downloadAsync(peer.url("/a.txt"), out("single.txt"), "a"); }},
        {"single, failing", [&](Downloader& d) { d.downloadAsync(peer.url("/status/500"), out("bad.txt"), "b"); }},
        {"batch", [&](Downloader& d) { d.batchDownloadAsync({{"a", {peer.url("/a.txt"), out("batch.txt"), "a", false}}}, "end"); }},
    };
    for (const Case& c : cases) {
        auto owned = std::make_shared<Downloader>();
        std::weak_ptr<Downloader> weak = owned;
        Journal seen;
        seen.attach(*owned);
        c.start(*owned);
        owned.reset();
        bool batch = std::string(c.name) == "batch";
        bool reported = test::pumpUntil([&] { return batch ? seen.batchEnded("end") : !seen.order.empty(); }, 10);
        ASSERT_TRUE(reported) << c.name;
        EXPECT_TRUE(weak.expired()) << c.name;
    }
}

// The engine can end while transfers are under way: its end stops every
// worker and waits for it, so no worker reaches what the engine freed (its
// file utilities, its scheduler) and no file is finished after it; the
// workers' references end there, on the main thread.
TEST_F(DownloaderTest, TheEngineEndingStopsTheTransfersUnderWay) {
    files.write("a.txt", "a");
    files.write("b.txt", "b");
    downloader->downloadAsync(peer.url("/delay/600/a.txt"), out("single.txt"), "single");
    downloader->batchDownloadAsync({{"b", {peer.url("/delay/600/b.txt"), out("batched.txt"), "b", false}}}, "batch");
    test::pumpFor(0.2);
    std::weak_ptr<Downloader> weak = downloader;
    downloader.reset();
    test::resetEngine();
    EXPECT_TRUE(weak.expired());
    // Both answers come within 1.2 s of the start: a worker left running
    // would have finished its file by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(fs::exists(out("single.txt")));
    EXPECT_FALSE(fs::exists(out("batched.txt")));
    EXPECT_TRUE(journal.order.empty());
}

// A worker whose last report still waits in the queue when the engine ends:
// the report never runs, and the downloader ends with the engine all the same.
TEST_F(DownloaderTest, ADownloaderWhoseLastReportNeverRanEndsWithTheEngine) {
    files.write("a.txt", "a");
    downloader->downloadAsync(peer.url("/a.txt"), out("a.txt"), "a");
    std::weak_ptr<Downloader> weak = downloader;
    downloader.reset();
    // No update runs meanwhile, so the reports wait.
    for (int i = 0; i < 1000 && !fs::exists(out("a.txt")); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(out("a.txt")));
    test::resetEngine();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(journal.order.empty());
}

}  // namespace

namespace {

// A disk that fills up while a file is written: its partial file is a link
// to /dev/full, whose writes fail with ENOSPC. A small file fits in the
// stdio buffer and fails only when the file is closed; a large one fails
// while it is written.
// A batch's partial file on a full disk (a single download goes through the
// atomic writer, whose full-disk failures tests/core-files/AtomicWriteTest
// covers, and reports them the same way).
TEST_F(DownloaderTest, AFullDiskIsReportedAsADiskErrorNotAsABadDownload) {
    files.write("small.bin", pattern(1000));
    files.write("large.bin", pattern(200000));
    for (const char* name : {"small.bin", "large.bin"}) {
        SCOPED_TRACE(name);
        const std::string batched = out(std::string("batched-") + name);
        fs::create_symlink("/dev/full", batched + ".temp");
        journal = Journal();
        journal.attach(*downloader);

        ASSERT_TRUE(runBatch({{"batched", {peer.url(std::string("/") + name), batched, "batched", false}}}));

        ASSERT_EQ(journal.errors.size(), 1u);
        EXPECT_EQ(journal.errors[0].code, Downloader::ErrorCode::FILE_CREATE_ERROR);
        EXPECT_EQ(journal.errors[0].message,
                  "Can not write file " + batched + ".temp: errno 28 (No space left on device)");
        EXPECT_EQ(journal.successes.size(), 1u);  // the batch's end only
        EXPECT_FALSE(fs::exists(batched));
        fs::remove(batched + ".temp");
    }
}

}  // namespace
