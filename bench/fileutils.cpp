// Resolving a relative name that is already in the full-path cache: the cost
// every texture, sprite-sheet and script lookup pays after the first.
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

void BM_FullPathCacheHit(benchmark::State& state) {
    Resources resources;
    ge::setLogToStdout(false);
    ge::FileUtilsLinux files((resources.root / "res").string(), (resources.root / "writable").string());
    files.init();
    files.setSearchPaths({"patch", "base", ""});
    files.setSearchResolutionsOrder({"hd", ""});
    for (int i = 0; i < 200; ++i) files.fullPathForFilename("ui/image" + std::to_string(i) + ".png");
    const std::string name = "ui/image123.png";
    for (auto _ : state) benchmark::DoNotOptimize(files.fullPathForFilename(name));
    ge::setLogToStdout(true);
}
BENCHMARK(BM_FullPathCacheHit);

}  // namespace
