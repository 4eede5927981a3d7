// Replays the kept inputs of one harness (docs/fuzzing.md) without the
// fuzzer's runtime: the harness's fixture seeds, the seeds it makes itself,
// and every file under the folders named, each under the fuzzer's limits
// (CPU seconds and memory) and a wall-clock limit for a reader that hangs
// without working. Exits 1 when an input runs past a limit (naming it), when
// an input never reached its reader (its file unread), or when there is no
// input at all; a crash or a sanitizer report ends the process.
//
//   ge_fuzz_replay <harness> [--limit=SECONDS] [--cpu-limit=SECONDS]
//                  [--rss-limit-mb=MB] [folder or file]...
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"

#if defined(__SANITIZE_ADDRESS__)
#define GE_REPLAY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GE_REPLAY_ASAN 1
#endif
#endif

#ifdef GE_REPLAY_ASAN
// The fuzzer's -malloc_limit_mb: under the sanitizer one allocation past the
// memory limit is a report (an address-space limit cannot serve here: the
// sanitizer reserves terabytes of it). Options given in ASAN_OPTIONS win.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=1024:allocator_may_return_null=0"; }
#endif

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Input {
    std::string name;
    std::string bytes;
};

void addFiles(const std::string& place, std::vector<Input>& inputs) {
    std::vector<std::string> files;
    std::error_code error;
    if (std::filesystem::is_directory(place, error)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(place, error)) {
            if (entry.is_regular_file()) files.push_back(entry.path().string());
        }
        std::sort(files.begin(), files.end());
    } else if (std::filesystem::is_regular_file(place, error)) {
        files.push_back(place);
    }
    for (const std::string& file : files) inputs.push_back(Input{file, fileBytes(file)});
}

// The seeds the harness makes itself (node files converted to their binary
// form), made once into a folder of their own.
void addMadeSeeds(const ge::fuzz::Harness& harness, std::vector<Input>& inputs) {
    ge::fuzz::SeedMaker maker = ge::fuzz::findSeedMaker(harness.name);
    if (!maker) return;
    std::string folder = (std::filesystem::temp_directory_path() / "ge-fuzz-seeds-XXXXXX").string();
    if (!mkdtemp(folder.data())) return;
    maker(folder);
    ge::fuzz::resetAfterInput();
    std::vector<Input> made;
    addFiles(folder, made);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    for (Input& input : made) {
        input.name = "made seed " + std::filesystem::path(input.name).filename().string();
        inputs.push_back(std::move(input));
    }
}

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Resident memory, as the fuzzer's -rss_limit_mb measures it.
long residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

struct Limits {
    int wallSeconds = 60;
    double cpuSeconds = 5;
    long residentMegabytes = 1024;
};

std::string currentInput;  // for the allocation-failure handler

[[noreturn]] void allocationFailed() {
    std::fprintf(stderr, "replay: %s: an allocation failed past the memory limit (out of memory)\n",
                 currentInput.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// Without a sanitizer, the fuzzer's -malloc_limit_mb is an address-space
// limit: what the process holds at the input's start and the memory limit
// more (the limit as it was comes back after the last input). A failed
// allocation of C++ ends the process naming the input.
class AddressSpaceLimit {
public:
    AddressSpaceLimit() { _held = getrlimit(RLIMIT_AS, &_original) == 0; }
    ~AddressSpaceLimit() {
        if (_held) setrlimit(RLIMIT_AS, &_original);
    }
    void beforeInput(long megabytes) {
#ifndef GE_REPLAY_ASAN
        if (!_held) return;
        std::ifstream statm("/proc/self/statm");
        long pages = 0;
        statm >> pages;
        const rlim_t wanted = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                              static_cast<rlim_t>(megabytes) * 1024 * 1024;
        rlimit limit = _original;
        limit.rlim_cur = _original.rlim_cur == RLIM_INFINITY ? wanted : std::min(wanted, _original.rlim_cur);
        setrlimit(RLIMIT_AS, &limit);
#else
        (void)megabytes;
#endif
    }

private:
    rlimit _original{};
    bool _held = false;
};

// Watches the running input: ends the process naming it when it runs past
// its CPU time or resident memory (the fuzzer's -timeout and -rss_limit_mb)
// or past the wall-clock limit (a reader that waits forever).
class Watchdog {
public:
    explicit Watchdog(const Limits& limits) : _limits(limits), _thread([this] { watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
        }
        _changed.notify_all();
        _thread.join();
    }
    void start(const std::string& name) {
        std::lock_guard<std::mutex> lock(_mutex);
        _current = name;
        _deadline = std::chrono::steady_clock::now() + std::chrono::seconds(_limits.wallSeconds);
        _cpuAtStart = processCpuSeconds();
        _running = true;
        _changed.notify_all();
    }
    void done() {
        std::lock_guard<std::mutex> lock(_mutex);
        _running = false;
    }

private:
    [[noreturn]] void fail(const char* what) {
        std::fprintf(stderr, "replay: %s ran past %s\n", _current.c_str(), what);
        std::fflush(stderr);
        std::_Exit(1);
    }

    void watch() {
        std::unique_lock<std::mutex> lock(_mutex);
        while (!_stopping) {
            if (!_running) {
                _changed.wait(lock);
                continue;
            }
            _changed.wait_for(lock, std::chrono::milliseconds(50));
            if (!_running || _stopping) continue;
            char what[64];
            if (processCpuSeconds() - _cpuAtStart > _limits.cpuSeconds) {
                std::snprintf(what, sizeof(what), "%g s of CPU (timeout)", _limits.cpuSeconds);
                fail(what);
            }
            if (residentMegabytes() > _limits.residentMegabytes) {
                std::snprintf(what, sizeof(what), "%ld MB resident (out of memory)", _limits.residentMegabytes);
                fail(what);
            }
            if (std::chrono::steady_clock::now() > _deadline) {
                std::snprintf(what, sizeof(what), "%d s of wall time", _limits.wallSeconds);
                fail(what);
            }
        }
    }

    Limits _limits;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::string _current;
    std::chrono::steady_clock::time_point _deadline;
    double _cpuAtStart = 0;
    bool _running = false;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s <harness> [--limit=SECONDS] [--cpu-limit=SECONDS] [--rss-limit-mb=MB] "
                     "[folder or file]...\n",
                     argv[0]);
        return 2;
    }
    const ge::fuzz::Harness* harness = ge::fuzz::findHarness(argv[1]);
    if (!harness) {
        std::fprintf(stderr, "replay: no harness %s\n", argv[1]);
        return 2;
    }
    Limits limits;
    std::vector<Input> inputs;
    for (const auto& parts : harness->fixtureSeeds) {
        Input input{"fixture seed " + parts.front(), {}};
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i > 0) input.bytes += ge::fuzz::kPartMarker;
            input.bytes += fileBytes(ge::fuzz::fixturesFolder() + "/" + parts[i]);
        }
        inputs.push_back(std::move(input));
    }
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], "--limit=", 8) == 0) {
            limits.wallSeconds = std::max(1, std::atoi(argv[i] + 8));
        } else if (std::strncmp(argv[i], "--cpu-limit=", 12) == 0) {
            limits.cpuSeconds = std::max(0.1, std::atof(argv[i] + 12));
        } else if (std::strncmp(argv[i], "--rss-limit-mb=", 15) == 0) {
            limits.residentMegabytes = std::max(1L, std::atol(argv[i] + 15));
        } else {
            addFiles(argv[i], inputs);
        }
    }
    if (!ge::fuzz::prepareEngine()) return 1;
    addMadeSeeds(*harness, inputs);
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: %s: no input to replay (name fixture seeds or a seed folder)\n", harness->name);
        return 1;
    }
    std::set_new_handler(allocationFailed);
    std::vector<std::string> unread;
    {
        AddressSpaceLimit addressSpace;
        Watchdog watchdog(limits);
        for (const Input& input : inputs) {
            currentInput = input.name;
            addressSpace.beforeInput(limits.residentMegabytes);
            watchdog.start(input.name);
            const auto started = std::chrono::steady_clock::now();
            const double cpuAtStart = processCpuSeconds();
            harness->run(reinterpret_cast<const uint8_t*>(input.bytes.data()), input.bytes.size());
            const bool read = ge::fuzz::inputWasRead();
            ge::fuzz::resetAfterInput();
            watchdog.done();
            const auto took =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            std::fprintf(stderr, "replay: %s %s (%zu bytes): %lld ms, %.0f ms of CPU%s\n", harness->name,
                         input.name.c_str(), input.bytes.size(), static_cast<long long>(took.count()),
                         (processCpuSeconds() - cpuAtStart) * 1000, read ? "" : ", NOT READ");
            if (!read) unread.push_back(input.name);
        }
    }
    ge::fuzz::finishEngine();
    std::fprintf(stderr, "replay: %s: %zu inputs, %zu read\n", harness->name, inputs.size(),
                 inputs.size() - unread.size());
    if (!unread.empty()) {
        std::fprintf(stderr, "replay: %s: %zu inputs never reached the reader (a cache or a shortcut answered?):\n",
                     harness->name, unread.size());
        for (const std::string& name : unread) std::fprintf(stderr, "  %s\n", name.c_str());
        return 1;
    }
    return 0;
}
