// The SDK view toolkit: hit testing a 200-view tree beside a linear scan of
// every view's window frame (the simplest way to find the top view under a
// point), and the user-centre panel opened and closed 1,000 times beside
// the same number of plain screens, with the live views, controllers,
// timers and pending clock calls reported before and after.
//
// The overlay's drawing of a form, each frame (build/bench/bench_sdk_views
// --benchmark_filter=Overlay): 12 text fields holding text (one edited,
// with its caret; every other one secure) beside the baseline of the same
// form with a label of the same text in place of each field.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "BenchStage.h"
#include "SdkViewOverlay.h"
#include "core/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/URLSession.h"
#include "operations/core/SdkSettings.h"
#include "operations/usercentre/SDKManagementView.h"
#include "operations/widgets/SdkPresentation.h"
#include "views/Clock.h"
#include "views/ViewDriver.h"
#include "views/Window.h"

namespace {

namespace ui = platform::ui;

// 200 views: 10 cards of 19 rows each under one root.
ge::RefPtr<ui::View> makeTree(std::vector<ui::View*>& all) {
    auto root = ui::View::create({0, 0, 800, 600});
    all.push_back(root.get());
    for (int c = 0; c < 10; ++c) {
        auto card = ui::View::create({double(c % 5) * 160, double(c / 5) * 300, 150, 290});
        root->addSubview(card.get());
        all.push_back(card.get());
        for (int r = 0; r < 19; ++r) {
            auto row = ui::View::create({5, 5 + r * 15.0, 140, 14});
            card->addSubview(row.get());
            all.push_back(row.get());
        }
    }
    return root;
}

std::vector<ui::Point> points() {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(0, 800), y(0, 600);
    std::vector<ui::Point> list(256);
    for (auto& p : list) p = {x(random), y(random)};
    return list;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Per iteration 256 points through the tree's hit test and the same points
// through the baseline: every view's frame in root coordinates, scanned in
// drawing order (the last one holding the point is the top view).
// Counters: ns per point for both; ratio = tree / scan.
void BM_HitTest200Views(benchmark::State& state) {
    std::vector<ui::View*> all;
    auto root = makeTree(all);
    auto list = points();
    double tree = 0, scan = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const ui::Point& p : list) benchmark::DoNotOptimize(root->hitTest(p));
        tree += millisecondsSince(start);
        start = std::chrono::steady_clock::now();
        for (const ui::Point& p : list) {
            ui::View* top = nullptr;
            for (ui::View* view : all)
                if (view->frameInWindow().contains(p)) top = view;
            benchmark::DoNotOptimize(top);
        }
        scan += millisecondsSince(start);
    }
    const double points = double(state.iterations()) * double(list.size());
    state.counters["tree_ns"] = tree * 1e6 / points;
    state.counters["scan_ns"] = scan * 1e6 / points;
    state.counters["ratio"] = tree / scan;
}
BENCHMARK(BM_HitTest200Views);

void settle() {
    while (platform::URLSession::running() > 0 || platform::MainQueue::shared().pending() > 0) {
        platform::MainQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A plain screen with one card view: the baseline.
class PlainScreen : public ui::ViewController {
public:
    void viewDidLoad() override { view()->addSubview(ui::View::create({0, 300, 375, 367}).get()); }
};

// 1,000 screens presented and dismissed (animated, on the toolkit's clock).
double openAndClose(ui::ViewDriver& driver, const std::function<ge::RefPtr<ui::ViewController>()>& make) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
        auto screen = make();
        sdk_screens::presentOverContext(sdk_screens::rootController(), screen.get());
        driver.advance(0.3);
        screen->dismissViewController(true);
        driver.advance(0.3);
    }
    settle();
    return millisecondsSince(start);
}

// Per iteration the user-centre panel and the plain screen, 1,000 times
// each. Counters: ms for both, ratio = panel / plain, and the growth of live
// views, controllers and timers and the clock calls left over the run (all
// 0 when nothing leaks).
void BM_UserCentreOpenClose1000(benchmark::State& state) {
    ge::setLogToStdout(false);
    // Requests go to a port nothing listens on: they fail at once.
    SdkSettings::set({"http://127.0.0.1:9", "saltword", "k", "s"});
    ui::Application::shared().reset();
    ui::Clock::shared().reset();
    ui::ViewDriver driver;
    ui::Application::shared().ensureKeyWindow();
    const double views = double(ui::View::liveCount()), controllers = double(ui::ViewController::liveCount());
    const double timers = double(ui::Timer::liveCount());
    double panel = 0, plain = 0;
    for (auto _ : state) {
        panel += openAndClose(driver, [] { return ge::RefPtr<ui::ViewController>(ui::make<SDKManagementView>().get()); });
        plain += openAndClose(driver, [] { return ge::RefPtr<ui::ViewController>(ui::make<PlainScreen>().get()); });
    }
    const double n = double(state.iterations());
    state.counters["panel_ms"] = panel / n;
    state.counters["plain_ms"] = plain / n;
    state.counters["ratio"] = panel / plain;
    state.counters["view_growth"] = double(ui::View::liveCount()) - views;
    state.counters["controller_growth"] = double(ui::ViewController::liveCount()) - controllers;
    state.counters["timer_growth"] = double(ui::Timer::liveCount()) - timers;
    state.counters["pending_clock_calls"] = double(ui::Clock::shared().pending());
    ui::Application::shared().reset();
    ui::Clock::shared().reset();
    SdkSettings::reset();
}
BENCHMARK(BM_UserCentreOpenClose1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// A form of 12 rows drawn by the overlay frame after frame: text fields, or
// labels of the same texts (the baseline).
void overlayForm(benchmark::State& state, bool fields) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no GL surface");
        return;
    }
    ui::Application::shared().reset();
    ge::SdkViewOverlay* overlay = ge::SdkViewOverlay::install();
    auto window = ui::Window::create({0, 0, ge::bench::kWidth, ge::bench::kHeight});
    window->setBackgroundColor(ui::Color::white(1));
    ui::Application::shared().addWindow(window.get());
    ui::TextField* edited = nullptr;
    for (int row = 0; row < 12; ++row) {
        const ui::Rect frame{10 + (row % 2) * 235.0, 10 + (row / 2) * 50.0, 225, 40};
        const std::string text = "1380013800" + std::to_string(row);
        if (fields) {
            auto field = ui::TextField::create(frame);
            field->setBackgroundColor(ui::Color::white(0.96));
            field->input().setPlaceholder("请输入手机号");
            field->input().setSecureTextEntry(row % 2 == 1);
            field->setText(text);
            window->addSubview(field.get());
            if (!edited) edited = field.get();
        } else {
            auto label = ui::Label::create(frame);
            label->setBackgroundColor(ui::Color::white(0.96));
            label->setFont(ui::Font::system(15));
            label->setText(text);
            window->addSubview(label.get());
        }
    }
    if (edited) edited->input().becomeFirstResponder();
    for (int i = 0; i < 3; ++i) stage.frame();  // the text nodes are made once
    for (auto _ : state) overlay->rebuild();
    state.counters["textNodes"] = double(overlay->cachedLabels());
    if (edited) edited->input().resignFirstResponder();
    window = nullptr;
    ge::SdkViewOverlay::uninstall();
    ui::Application::shared().reset();
}

void BM_OverlayFormOfFields(benchmark::State& state) { overlayForm(state, true); }
BENCHMARK(BM_OverlayFormOfFields);
void BM_OverlayFormOfLabelsBaseline(benchmark::State& state) { overlayForm(state, false); }
BENCHMARK(BM_OverlayFormOfLabelsBaseline);

}  // namespace
