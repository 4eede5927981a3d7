// Downloads from a local HTTP peer (tests/support/LocalFileServer.h: a C++
// server in this process serving a folder, fast enough not to be the limit):
// a batch of 200 files of 64 KB, and one 100 MB file streamed to disk, each
// beside libcurl called directly (one easy transfer after another, writing
// with fwrite), in the same iteration. Counters: MB/s of ours and of the
// plain loop, their ratio (ours / plain time: what the downloader's threads,
// temporary files, renames and range probes cost beyond the transfer
// itself), and the growth of the process's peak resident memory.
//   cmake -S . -B build -G Ninja -DGE_BUILD_BENCH=ON && cmake --build build --target bench_network_download
//   build/bench/bench_network_download
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "LocalFileServer.h"
#include "TestPaths.h"
// After TestPaths.h: the network tests' scheduler pump.
#include "../tests/network/NetworkTestSupport.h"
#include "core/Director.h"
#include "core/Log.h"
#include "network/Downloader.h"

namespace {

namespace fs = std::filesystem;
using ge::extension::Downloader;
using Clock = std::chrono::steady_clock;

// Peak resident memory of the process, in KB (VmHWM).
long peakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

struct Site {
    fs::path root = fs::temp_directory_path() / ("ge-bench-net-" + std::to_string(getpid()));
    fs::path out = root / "out";
    std::unique_ptr<ge::test::LocalFileServer> peer;
    Site() {
        ge::setLogToStdout(false);
        ge::Director::getInstance();
        fs::create_directories(root / "files");
        fs::create_directories(out);
    }
    ~Site() {
        peer.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void start() { peer = std::make_unique<ge::test::LocalFileServer>((root / "files").string()); }
};

size_t writeFile(char* bytes, size_t size, size_t count, void* file) {
    return fwrite(bytes, size, count, static_cast<FILE*>(file)) * size;
}

// The baseline: one easy transfer per file, straight into its file.
void plainDownload(const std::string& url, const fs::path& path) {
    CURL* curl = curl_easy_init();
    FILE* file = fopen(path.c_str(), "wb");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    curl_easy_perform(curl);
    fclose(file);
    curl_easy_cleanup(curl);
}

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void BM_Batch200Files64K(benchmark::State& state) {
    Site site;
    const std::string bytes(64 * 1024, 'x');
    for (int i = 0; i < 200; ++i) std::ofstream(site.root / "files" / ("f" + std::to_string(i))) << bytes;
    site.start();
    auto downloader = std::make_shared<Downloader>();
    bool ended = false;
    downloader->_onSuccess = [&](const std::string& url, const std::string&, const std::string&) {
        if (url.empty()) ended = true;
    };
    double ours = 0, plain = 0;
    long peakBefore = peakKb();
    for (auto _ : state) {
        Downloader::DownloadUnits units;
        for (int i = 0; i < 200; ++i) {
            std::string name = "f" + std::to_string(i);
            units[name] = {site.peer->url("/" + name), (site.out / name).string(), name, false};
        }
        ended = false;
        auto start = Clock::now();
        downloader->batchDownloadAsync(units, "bench");
        ge::test::pumpUntil([&] { return ended; }, 120);
        ours += seconds(start);
        start = Clock::now();
        for (int i = 0; i < 200; ++i) {
            std::string name = "f" + std::to_string(i);
            plainDownload(site.peer->url("/" + name), site.out / ("plain-" + name));
        }
        plain += seconds(start);
    }
    double megabytes = 200 * 64.0 / 1024 * static_cast<double>(state.iterations());
    state.counters["ours_MB_per_s"] = megabytes / ours;
    state.counters["plain_MB_per_s"] = megabytes / plain;
    state.counters["ratio"] = ours / plain;
    state.counters["peak_growth_KB"] = static_cast<double>(peakKb() - peakBefore);
}
BENCHMARK(BM_Batch200Files64K)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Stream100MB(benchmark::State& state) {
    Site site;
    {
        std::ofstream big(site.root / "files" / "big.bin", std::ios::binary);
        const std::string chunk(1 << 20, 'y');
        for (int i = 0; i < 100; ++i) big << chunk;
    }
    site.start();
    auto downloader = std::make_shared<Downloader>();
    bool done = false;
    downloader->_onSuccess = [&](const std::string&, const std::string&, const std::string&) { done = true; };
    downloader->_onError = [&](const Downloader::Error&) { done = true; };
    double ours = 0, plain = 0;
    long peakBefore = peakKb();
    for (auto _ : state) {
        done = false;
        auto start = Clock::now();
        downloader->downloadAsync(site.peer->url("/big.bin"), (site.out / "big.bin").string(), "big");
        ge::test::pumpUntil([&] { return done; }, 300);
        ours += seconds(start);
        start = Clock::now();
        plainDownload(site.peer->url("/big.bin"), site.out / "plain-big.bin");
        plain += seconds(start);
    }
    double megabytes = 100.0 * static_cast<double>(state.iterations());
    state.counters["ours_MB_per_s"] = megabytes / ours;
    state.counters["plain_MB_per_s"] = megabytes / plain;
    state.counters["ratio"] = ours / plain;
    state.counters["peak_growth_KB"] = static_cast<double>(peakKb() - peakBefore);
}
BENCHMARK(BM_Stream100MB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
