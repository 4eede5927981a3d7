// 100 logins through the account login view against a local SDK server:
// the main thread's time per login (building the view, typing, the tap that
// sends the request, handling the reply, the closing animation on the
// toolkit's clock; the wait for the server is not counted) beside building
// the same request envelope alone. Leftover controllers, views, timers,
// clock calls and "loginCallBack" observers are reported (all 0 when the
// screens leave nothing behind).
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "LocalSdkServer.h"
#include "SettingsFolder.h"
#include "TestSupport.h"
#include "app/NotificationCenter.h"
#include "core/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/URLSession.h"
#include "operations/account/SDKLoginView.h"
#include "operations/core/SdkSettings.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/floating/WQSuspendView.h"
#include "operations/widgets/SdkPresentation.h"
#include "views/Clock.h"
#include "views/ViewDriver.h"
#include "views/Window.h"

namespace {

namespace ui = platform::ui;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Logins per benchmark iteration; the baseline loop builds the same number of envelopes, so the
// two totals can be divided directly.
constexpr int kLogins = 100;

// Runs the main queue until the request is answered; only the handling
// counts, not the wait.
double handleReplies() {
    // Sums only the time spent inside drain(), in milliseconds.
    double handling = 0;
    // Both conditions are needed: a request may still be running while the queue is empty, and a
    // drained function may start another request or queue more work.
    while (platform::URLSession::running() > 0 || platform::MainQueue::shared().pending() > 0) {
        if (platform::MainQueue::shared().pending() == 0) {
            // Sleeping instead of spinning leaves the processor to the server; this time is never
            // added to the result.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            continue;
        }
        auto start = Clock::now();
        platform::MainQueue::shared().drain();
        handling += millisecondsSince(start);
    }
    return handling;
}

void BM_Login100ThroughTheLoginView(benchmark::State& state) {
    ge::setLogToStdout(false);
    ge::test::TempDir temp;
    ge::test::SettingsFolder settings(temp.str());
    sdktest::LocalSdkServer server("qwertyui");
    server.reply("/account/login?", {200, "application/json", R"({"status":1,"data":{"uid":7,"token":"T","uname":"ann"}})"});
    SdkSettings::set({server.baseURL(), "qwertyui", "A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6", "c2lnbmluZyBjb25zdGFudCBvZiB0aGUgdGVzdHMhIQ="});
    ui::Application::shared().reset();
    ui::Clock::shared().reset();
    ui::Application::shared().setMainScreenBounds({0, 0, 375, 667});
    ui::ViewDriver driver;
    ui::Application::shared().ensureKeyWindow();
    // Taken once the driver and key window exist, so their own views and controllers do not show
    // up as growth.
    const double views = double(ui::View::liveCount()), controllers = double(ui::ViewController::liveCount());
    const double timers = double(ui::Timer::liveCount());
    const double observers = double(platform::NotificationCenter::defaultCenter().observerCount("loginCallBack"));
    // The same name and password that are typed into the view below, so the baseline envelope is
    // built from equal input.
    ge::ValueMap parameters{{"uname", ge::Value("ann")}, {"password", ge::Value("secret-1")}};

    double screens = 0, envelopes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLogins; ++i) {
            auto start = Clock::now();
            {
                // The inner scope drops this reference before the replies are handled, so from
                // then on the bench itself does not keep the screen alive.
                auto login = ui::make<SDKLoginView>();
                sdk_screens::presentOverContext(sdk_screens::rootController(), login.get());
                // Moves the toolkit's clock by 0.3 s without waiting in real time; only the work
                // this triggers is measured.
                driver.advance(0.3);
                // Both fields are emptied first, so that they hold just the typed text whatever
                // the view put there.
                login->UsernameField->setText("");
                login->PasswrodField->setText("");
                driver.type(login->UsernameField.get(), "ann");
                driver.type(login->PasswrodField.get(), "secret-1");
                driver.tap(login->BtnLogin.get());
            }
            screens += millisecondsSince(start);
            // Added as a returned figure, not through `start`, because the call also waits for the
            // server.
            screens += handleReplies();
            // Restarted so the wait inside handleReplies() stays out of the next measurement.
            start = Clock::now();
            driver.advance(0.7);
            screens += millisecondsSince(start);
        }
        auto start = Clock::now();
        for (int i = 0; i < kLogins; ++i)
            benchmark::DoNotOptimize(TKNetWorkManager::requestURL("/account/login?", parameters));
        envelopes += millisecondsSince(start);
    }
    // Both totals run over all iterations: with 3 iterations of 100 logins they are divided by
    // 300.
    const double logins = double(state.iterations()) * kLogins;
    state.counters["login_ms"] = screens / logins;
    state.counters["envelope_ms"] = envelopes / logins;
    state.counters["ratio"] = screens / envelopes;
    // The growth counters are read before the resets below, so they show what the logins left and
    // not what the cleanup leaves.
    state.counters["view_growth"] = double(ui::View::liveCount()) - views;
    state.counters["controller_growth"] = double(ui::ViewController::liveCount()) - controllers;
    state.counters["timer_growth"] = double(ui::Timer::liveCount()) - timers;
    state.counters["pending_clock_calls"] = double(ui::Clock::shared().pending());
    state.counters["observer_growth"] =
        double(platform::NotificationCenter::defaultCenter().observerCount("loginCallBack")) - observers;
    WQSuspendView::destroyShared();
    ui::Application::shared().reset();
    ui::Clock::shared().reset();
    SdkSettings::reset();
}
// The library's own wall time covers the server waits and the envelope loop too, so login_ms is
// the figure to compare.
BENCHMARK(BM_Login100ThroughTheLoginView)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
