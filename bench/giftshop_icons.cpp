// 100 goods cells of the gift-bag shop, each with its own icon behind 100 ms
// of server latency (the local SDK server): the main thread's time per cell
// with the shop's loader (fetches off the main thread, pictures kept for the
// run) beside the simplest form, a blocking fetch and decode for every fill.
// The loader is measured on a first fill (every picture fetched) and on a
// refill of the same cells (every picture kept). The wait for the server is
// not main-thread time in the loader's run and is in the blocking one, as a
// player would feel it. Counters: ms per cell of each, their ratio (blocking
// / loader, first fill), and the pictures shown (100 in every run).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "LocalSdkServer.h"
#include "SettingsFolder.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "foundation/Crypto.h"
#include "foundation/MainQueue.h"
#include "foundation/PrivateFiles.h"
#include "foundation/URLSession.h"
#include "operations/giftbag/XglbCells.h"
#include "views/ImageLoader.h"
#include "views/Window.h"

namespace {

namespace ui = platform::ui;
using Clock = std::chrono::steady_clock;

constexpr int kCells = 100;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A small PNG of the test fixtures.
std::string iconBytes() {
    std::ifstream file(std::string(GE_TEST_FIXTURES) + "/images/rgba.png", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

size_t collect(char* bytes, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(bytes, size * count);
    return size * count;
}

// The blocking form: fetch on the calling thread, keep the bytes as the
// toolkit's pictures are kept (a file), decode, show.
void fetchAndShow(CURL* curl, const std::string& url, ui::ImageView* view) {
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK) return;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200 || !ui::Image::pngSize(body)) return;
    std::string folder = platform::files::privateFolder("bench-icons");
    std::string path = folder + platform::crypto::hexLower(platform::crypto::md5(url)) + ".png";
    if (platform::files::ensurePrivateFolder(folder) && platform::files::writePrivateFile(path, body))
        view->setImage(ui::Image::contentsOfFile(path).get());
}

// Runs the main queue until every fetch is answered; only the handling
// counts, not the wait.
double handleReplies() {
    double handling = 0;
    while (platform::URLSession::running() > 0 || platform::MainQueue::shared().pending() > 0) {
        if (platform::MainQueue::shared().pending() == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            continue;
        }
        auto start = Clock::now();
        platform::MainQueue::shared().drain();
        handling += millisecondsSince(start);
    }
    return handling;
}

int shown(const std::vector<ge::RefPtr<XglbItemColl>>& cells) {
    int count = 0;
    for (auto& cell : cells) count += cell->icon->image() != nullptr;
    return count;
}

void BM_ShopIcons100Behind100ms(benchmark::State& state) {
    ge::setLogToStdout(false);
    ge::test::TempDir temp;
    ge::test::SettingsFolder settings(temp.str());
    sdktest::LocalSdkServer server("qwertyui");
    const std::string png = iconBytes();
    std::vector<giftbag::XglbItemModel> goods;
    for (int i = 0; i < kCells; ++i) {
        std::string path = "/icons/" + std::to_string(i) + ".png";
        server.reply(path, {200, "image/png", png, std::chrono::milliseconds(100)});
        goods.push_back(giftbag::XglbItemModel::XglbItemDict(
            {{"goodsname", ge::Value("g")}, {"goodsnum", ge::Value(i)}, {"icon", ge::Value(server.baseURL() + path)}}));
    }
    ui::Application::shared().setMainScreenBounds({0, 0, 375, 667});
    CURL* curl = curl_easy_init();

    double loaderFirst = 0, loaderKept = 0, blocking = 0;
    int loaderShown = 0, keptShown = 0, blockingShown = 0;
    for (auto _ : state) {
        ui::ImageLoader::shared().reset();
        std::vector<ge::RefPtr<XglbItemColl>> cells;
        for (int i = 0; i < kCells; ++i) cells.push_back(ui::make<XglbItemColl>());

        auto start = Clock::now();
        for (int i = 0; i < kCells; ++i) cells[size_t(i)]->setXglbitemmodel(goods[size_t(i)]);
        loaderFirst += millisecondsSince(start) + handleReplies();
        loaderShown = shown(cells);

        start = Clock::now();
        for (int i = 0; i < kCells; ++i) cells[size_t(kCells - 1 - i)]->setXglbitemmodel(goods[size_t(i)]);
        loaderKept += millisecondsSince(start) + handleReplies();
        keptShown = shown(cells);

        std::vector<ge::RefPtr<ui::ImageView>> plain;
        for (int i = 0; i < kCells; ++i) plain.push_back(ui::ImageView::create());
        start = Clock::now();
        for (int i = 0; i < kCells; ++i)
            fetchAndShow(curl, giftbag::shownText(goods[size_t(i)].icon), plain[size_t(i)].get());
        blocking += millisecondsSince(start);
        blockingShown = 0;
        for (auto& view : plain) blockingShown += view->image() != nullptr;
    }
    curl_easy_cleanup(curl);
    const double fills = double(state.iterations()) * kCells;
    state.counters["loader_first_ms_per_cell"] = loaderFirst / fills;
    state.counters["loader_kept_ms_per_cell"] = loaderKept / fills;
    state.counters["blocking_ms_per_cell"] = blocking / fills;
    state.counters["ratio_blocking_to_loader"] = blocking / loaderFirst;
    state.counters["shown_loader"] = loaderShown;
    state.counters["shown_kept"] = keptShown;
    state.counters["shown_blocking"] = blockingShown;
    ui::ImageLoader::shared().reset();
    ui::Application::shared().reset();
}
BENCHMARK(BM_ShopIcons100Behind100ms)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
