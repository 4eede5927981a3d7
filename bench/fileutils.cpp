// Resolving a relative name: already in the full-path cache (the cost every
// texture, sprite-sheet and script lookup pays after the first), and not in
// it (a name found at the last of six candidates after the cache was
// emptied, and a missing name, which is never cached); and the writable
// folder's check of a name a script writes (a save that exists, and one in
// folders not made yet).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/Log.h"
#include "platform-linux/FileUtilsLinux.h"

namespace {

namespace fs = std::filesystem;

struct Resources {
    fs::path root = fs::temp_directory_path() / ("ge-bench-fileutils-" + std::to_string(getpid()));
    Resources() {
        fs::create_directories(root / "res/ui/hd");
        for (int i = 0; i < 200; ++i) std::ofstream(root / "res/ui" / ("image" + std::to_string(i) + ".png")) << "x";
    }
    ~Resources() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Three search paths and two resolution folders: six candidates a name.
void configure(ge::FileUtilsLinux* files) {
    files->init();
    files->setSearchPaths({"patch", "base", ""});
    files->setSearchResolutionsOrder({"hd", ""});
    for (int i = 0; i < 200; ++i) files->fullPathForFilename("ui/image" + std::to_string(i) + ".png");
}

void BM_FullPathCacheHit(benchmark::State& state) {
    Resources resources;
    ge::setLogToStdout(false);
    ge::FileUtilsLinux files((resources.root / "res").string(), (resources.root / "writable").string());
    configure(&files);
    const std::string name = "ui/image123.png";
    for (auto _ : state) benchmark::DoNotOptimize(files.fullPathForFilename(name));
    ge::setLogToStdout(true);
}
BENCHMARK(BM_FullPathCacheHit);

void BM_FullPathUncached(benchmark::State& state) {
    Resources resources;
    ge::setLogToStdout(false);
    ge::FileUtilsLinux files((resources.root / "res").string(), (resources.root / "writable").string());
    configure(&files);
    const std::string name = "ui/image123.png";  // under "", plain: the sixth candidate
    for (auto _ : state) {
        files.purgeCachedEntries();
        benchmark::DoNotOptimize(files.fullPathForFilename(name));
    }
    ge::setLogToStdout(true);
}
BENCHMARK(BM_FullPathUncached);

void BM_FullPathMissing(benchmark::State& state) {
    Resources resources;
    ge::setLogToStdout(false);
    ge::FileUtilsLinux files((resources.root / "res").string(), (resources.root / "writable").string());
    configure(&files);
    const std::string name = "ui/missing.png";
    for (auto _ : state) benchmark::DoNotOptimize(files.fullPathForFilename(name));
    ge::setLogToStdout(true);
}
BENCHMARK(BM_FullPathMissing);

void BM_CheckedWritablePath(benchmark::State& state) {
    Resources resources;
    ge::setLogToStdout(false);
    ge::FileUtilsLinux files((resources.root / "res").string(), (resources.root / "writable").string());
    files.init();
    const std::string folder = files.getWritablePath();
    std::ofstream(folder + "save.plist") << "x";
    const std::string name = state.range(0) == 0 ? folder + "save.plist" : folder + "slots/3/new.plist";
    for (auto _ : state) benchmark::DoNotOptimize(files.checkedWritablePath(name));
    ge::setLogToStdout(true);
}
BENCHMARK(BM_CheckedWritablePath)->Arg(0)->Arg(1);

}  // namespace
