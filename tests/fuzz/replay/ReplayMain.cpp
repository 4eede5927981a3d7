// Replays the kept inputs of one harness (docs/fuzzing.md) without the
// fuzzer's runtime: every file under the folders named, and the harness's
// fixture seeds, each under a time limit. Exits 1 when an input runs past
// its limit (naming it); a crash or a sanitizer report ends the process.
//
//   ge_fuzz_replay <harness> [--limit=SECONDS] [folder or file]...
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Input {
    std::string name;
    std::string bytes;
};

// Ends the process when one input runs past the limit: a hung reader fails
// the replay with the input's name instead of holding the test run.
class Watchdog {
public:
    explicit Watchdog(int seconds) : _seconds(seconds), _thread([this] { watch(); }) {}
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
        _deadline = std::chrono::steady_clock::now() + std::chrono::seconds(_seconds);
        _running = true;
        _changed.notify_all();
    }
    void done() {
        std::lock_guard<std::mutex> lock(_mutex);
        _running = false;
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(_mutex);
        while (!_stopping) {
            if (!_running) {
                _changed.wait(lock);
                continue;
            }
            const auto deadline = _deadline;
            if (_changed.wait_until(lock, deadline) == std::cv_status::timeout && _running && _deadline == deadline) {
                std::fprintf(stderr, "replay: %s ran past %d s\n", _current.c_str(), _seconds);
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    int _seconds;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::string _current;
    std::chrono::steady_clock::time_point _deadline;
    bool _running = false;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <harness> [--limit=SECONDS] [folder or file]...\n", argv[0]);
        return 2;
    }
    const ge::fuzz::Harness* harness = ge::fuzz::findHarness(argv[1]);
    if (!harness) {
        std::fprintf(stderr, "replay: no harness %s\n", argv[1]);
        return 2;
    }
    int limit = 60;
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
            limit = std::max(1, std::atoi(argv[i] + 8));
            continue;
        }
        std::vector<std::string> files;
        std::error_code error;
        if (std::filesystem::is_directory(argv[i], error)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i], error)) {
                if (entry.is_regular_file()) files.push_back(entry.path().string());
            }
            std::sort(files.begin(), files.end());
        } else if (std::filesystem::is_regular_file(argv[i], error)) {
            files.push_back(argv[i]);
        }
        for (const std::string& file : files) inputs.push_back(Input{file, fileBytes(file)});
    }
    if (!ge::fuzz::prepareEngine()) return 1;
    Watchdog watchdog(limit);
    for (const Input& input : inputs) {
        watchdog.start(input.name);
        const auto started = std::chrono::steady_clock::now();
        harness->run(reinterpret_cast<const uint8_t*>(input.bytes.data()), input.bytes.size());
        ge::fuzz::resetAfterInput();
        watchdog.done();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::fprintf(stderr, "replay: %s %s (%zu bytes): %lld ms\n", harness->name, input.name.c_str(),
                     input.bytes.size(), static_cast<long long>(took.count()));
    }
    ge::fuzz::finishEngine();
    std::fprintf(stderr, "replay: %s: %zu inputs\n", harness->name, inputs.size());
    return 0;
}
