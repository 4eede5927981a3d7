// The settings store (ge::UserDefault) as a game uses it every frame: a read
// of a stored key, a set, and a set written to disk, each with and without
// the legacy settings file of an earlier version beside it (300 KB, 6,000
// entries, none of them the keys read here). Baselines: a look-up in a
// plain std::map of the same values, and the same bytes written whole with
// the atomic writer. A set written beside another client stopped inside its
// write (the tests' write probe, stopped by SIGSTOP with the store's lock
// and the waiting folder's held) is measured too: the frame's cost of a
// flush that finds the store busy, and the write that follows once the
// client is done: it takes in what a minute of such flushes (one a frame,
// 3,600) left waiting beside the store.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "SettingsFolder.h"
#include "StoppedWriter.h"
#include "core/AtomicFile.h"
#include "core/Log.h"
#include "core/UserDefault.h"
#include "core/Value.h"

namespace {

namespace fs = std::filesystem;

struct Settings {
    fs::path root = fs::temp_directory_path() / ("ge-bench-userdefault-" + std::to_string(getpid()));
    std::optional<ge::test::SettingsFolder> folder;

    explicit Settings(bool withLegacyFile) {
        ge::setLogToStdout(false);
        fs::create_directories(root / "writable");
        fs::create_directories(root / "cache" / "ge-client");
        if (withLegacyFile) {
            std::ofstream legacy(root / "cache" / "ge-client" / ge::UserDefault::LEGACY_FILE_NAME);
            legacy << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>\n";
            for (int i = 0; i < 6000; ++i) {
                legacy << "<old" << i << ">" << std::string(30, static_cast<char>('a' + i % 26)) << "</old" << i
                       << ">\n";
            }
            legacy << "</userDefaultRoot>\n";
        }
        folder.emplace(root.string());
        ge::UserDefault* store = ge::UserDefault::getInstance();
        for (int i = 0; i < 50; ++i) store->setIntegerForKey(("key" + std::to_string(i)).c_str(), i);
        store->setStringForKey("name", "player one");
        store->flush();
    }
    ~Settings() {
        folder.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
        ge::setLogToStdout(true);
    }
};

void BM_GetStoredKey(benchmark::State& state) {
    Settings settings(state.range(0) != 0);
    ge::UserDefault* store = ge::UserDefault::getInstance();
    for (auto _ : state) benchmark::DoNotOptimize(store->getIntegerForKey("key17"));
}
BENCHMARK(BM_GetStoredKey)->ArgName("legacy")->Arg(0)->Arg(1);

void BM_GetStoredKeyBaseline(benchmark::State& state) {
    std::map<std::string, ge::Value> values;
    for (int i = 0; i < 50; ++i) values["key" + std::to_string(i)] = ge::Value(i);
    for (auto _ : state) {
        auto found = values.find("key17");
        benchmark::DoNotOptimize(found == values.end() ? 0 : found->second.asInt());
    }
}
BENCHMARK(BM_GetStoredKeyBaseline);

void BM_SetKey(benchmark::State& state) {
    Settings settings(state.range(0) != 0);
    ge::UserDefault* store = ge::UserDefault::getInstance();
    int i = 0;
    for (auto _ : state) store->setIntegerForKey("key17", ++i);
}
BENCHMARK(BM_SetKey)->ArgName("legacy")->Arg(0)->Arg(1);

void BM_SetKeyAndFlush(benchmark::State& state) {
    Settings settings(state.range(0) != 0);
    ge::UserDefault* store = ge::UserDefault::getInstance();
    int i = 0;
    for (auto _ : state) {
        store->setIntegerForKey("key17", ++i);
        store->flush();
    }
}
BENCHMARK(BM_SetKeyAndFlush)->ArgName("legacy")->Arg(0)->Arg(1);

// Another client stopped inside its write of the store, holding its lock
// and the waiting folder's; that folder is made first by a busy flush
// beside a client stopped before there was one.
std::unique_ptr<ge::test::StoppedWriter> stopAClientInItsWrite(const Settings& settings, ge::UserDefault* store) {
    const std::string folder = (settings.root / "writable").string() + "/";
    const std::string trace = (settings.root / "trace.log").string();
    if (!fs::exists(store->getStorePath() + ".pending")) {
        ge::test::StoppedWriter first(folder, 100, "rename", trace);
        store->setStringForKey("waited", "yes");
        store->flush();
        first.resume();
    }
    auto stopped = std::make_unique<ge::test::StoppedWriter>(folder, 100, "linkat", trace);
    if (stopped->stopped() <= 0) std::fprintf(stderr, "the other client did not stop in its write\n");
    return stopped;
}

void BM_SetKeyAndFlushWhileTheStoreIsBusy(benchmark::State& state) {
    Settings settings(false);
    ge::UserDefault* store = ge::UserDefault::getInstance();
    int i = 0;
    auto stopped = stopAClientInItsWrite(settings, store);
    for (auto _ : state) {
        store->setIntegerForKey("key17", ++i);
        store->flush();
    }
    stopped->resume();
}
BENCHMARK(BM_SetKeyAndFlushWhileTheStoreIsBusy)->Iterations(200)->UseRealTime();

void BM_TakingInAMinuteOfBusyFlushes(benchmark::State& state) {
    Settings settings(false);
    ge::UserDefault* store = ge::UserDefault::getInstance();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto stopped = stopAClientInItsWrite(settings, store);
            for (int frame = 0; frame < 3600; ++frame) {
                store->setIntegerForKey("key17", ++i);
                store->flush();
            }
            stopped->resume();
        }
        store->setIntegerForKey("key18", i);
        state.ResumeTiming();
        store->flush();
    }
}
BENCHMARK(BM_TakingInAMinuteOfBusyFlushes)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SetKeyAndFlushBaseline(benchmark::State& state) {
    Settings settings(false);
    const std::string path = ge::UserDefault::getInstance()->getStorePath();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (auto _ : state) ge::writeFileAtomically(path + ".baseline", bytes);
}
BENCHMARK(BM_SetKeyAndFlushBaseline);

}  // namespace
