// A full channel login through the login window against the local channel
// server playing accounts: the password form, the wait before the chain,
// the notice request, the small-account list, the choice, the panel
// sliding out and the window fading. Beside it, the same four requests
// sent straight through the transport one after another. Both count the
// main thread's CPU time only (the server's thread and the waits are not
// counted); "ratio" is the window's over the plain requests'.
// "virtual_s" is the time the toolkit's clock moved from the tap to the
// window's end: the fixed delays (0.5 s drop-in, 1.0 s before the chain,
// 0.3 s slide-out, 0.3 s fade: "fixed_s") plus one frame per step the
// replies needed, since the clock moves a frame whenever nothing is
// waiting on the server.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <thread>

#include "ChannelAccounts.h"
#include "LocalChannelServer.h"
#include "SettingsFolder.h"
#include "TestSupport.h"
#include "channel/account/KSLoginVC.h"
#include "channel/core/ChannelSettings.h"
#include "channel/core/ShareVale.h"
#include "channel/net/KSLoginAPI.h"
#include "channel/net/NetWorkManager.h"
#include "channel/usercentre/ZOQHelperBtn.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/URLSession.h"
#include "platform-linux/FileUtilsLinux.h"
#include "views/Clock.h"
#include "views/ViewDriver.h"
#include "views/Window.h"

namespace {

namespace ui = platform::ui;

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

bool busy() { return platform::URLSession::running() > 0 || platform::MainQueue::shared().pending() > 0; }

// Runs the main queue while the server is answering; otherwise moves the
// toolkit's clock a frame. Ends when `done` holds (false after 20 s).
bool play(ui::ViewDriver& driver, const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        if (busy()) {
            platform::MainQueue::shared().drain();
            if (busy()) std::this_thread::sleep_for(std::chrono::microseconds(50));
            continue;
        }
        driver.advance(1.0 / 60);
    }
    return true;
}

void waitForReplies() {
    while (busy()) {
        platform::MainQueue::shared().drain();
        if (busy()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

struct Stage {
    ge::test::TempDir temp;
    ge::test::SettingsFolder settings{temp.str()};
    channeltest::LocalChannelServer server;
    std::shared_ptr<channeltest::ChannelAccounts> accounts = channeltest::ChannelAccounts::serveOn(server);
    ge::RefPtr<ui::Window> game;
    std::string savedRoot;

    Stage() {
        ge::setLogToStdout(false);
        auto* files = static_cast<ge::FileUtilsLinux*>(ge::FileUtils::getInstance());
        savedRoot = files->getResourceRoot();
        temp.write("bundle/KS.plist",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>KESTRO_APPID</key>"
                   "<string>5</string><key>KESTRO_GAMEID</key><string>77</string><key>KESTRO_AGENT</key>"
                   "<string>agent-3</string></dict></plist>\n");
        files->setResourceRoot(temp.str() + "/bundle/");
        files->purgeCachedEntries();
        ChannelSettings settings;
        for (int i = 0; i < 64; ++i) settings.codecKeys += static_cast<char>('!' + (i * 7) % 90);
        settings.serverURL = server.baseURL();
        ChannelSettings::set(settings);
        ShareVale::distroyInstance();
        // Every login is typed: no automatic login after the first.
        ShareVale::sharedInstance()->setIsNotAutoLogin(true);
        accounts->addAccount("player01", "secret1");
        server.reply("login/setTime", channeltest::ChannelReply::scrambled(ge::Value(ge::ValueMap{{"z", ge::Value(1)}})));
        ui::Application::shared().reset();
        ui::Application::shared().setMainScreenBounds({0, 0, 375, 667});
        game = ui::Window::create({0, 0, 375, 667});
        game->setRootViewController(ui::ViewController::create().get());
        game->makeKeyAndVisible();
    }
    ~Stage() {
        platform::URLSession::cancelAllAndWait();
        platform::MainQueue::shared().drain();
        ZOQHelperBtn::destroyShared();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        ShareVale::distroyInstance();
        ChannelSettings::reset();
        auto* files = static_cast<ge::FileUtilsLinux*>(ge::FileUtils::getInstance());
        files->setResourceRoot(savedRoot);
        files->purgeCachedEntries();
    }
};

void BM_LoginChainBesideItsRequests(benchmark::State& state) {
    Stage stage;
    ui::ViewDriver driver;
    double chainMs = 0, directMs = 0, virtualSeconds = 0;
    int64_t logins = 0;
    for (auto _ : state) {
        // The four requests of a login, straight through the transport.
        double start = threadCpuMs();
        int answered = 0;
        KSLoginAPI::LonginWithUsername(
            "player01", "secret1", [&](const std::shared_ptr<LoginResult>&) { ++answered; },
            [&](const KSLoginAPI::Text&, const KSLoginAPI::Text&) { ++answered; });
        waitForReplies();
        KSLoginAPI::GetNoticeWithSuccess([&](const std::shared_ptr<GetNotice>&) { ++answered; },
                                         [&](const KSLoginAPI::Text&, const KSLoginAPI::Text&) { ++answered; });
        waitForReplies();
        ge::ValueMap account{{"z", ge::Value("player01")}, {"c", ge::Value("77")}, {"t", ge::Value("ios")}};
        NetWorkManager::sharedInstance()->PostCouponURL(
            "loginxiao/xiaohao", account, [&](const std::optional<ge::Value>&) { ++answered; },
            [&](const std::string&) { ++answered; });
        waitForReplies();
        ge::ValueMap choice{{"username", ge::Value("player01")}, {"xh", ge::Value("player01_x1")}};
        ZOQSdpNetTool::sharedTool()->PostWithURLString(
            "Index/adddllog", choice, [&](const std::optional<ge::Value>&) { ++answered; },
            [&](const std::string&) { ++answered; });
        waitForReplies();
        directMs += threadCpuMs() - start;
        if (answered != 4) {
            state.SkipWithError("a plain request went unanswered");
            break;
        }

        // The same login through the window.
        start = threadCpuMs();
        const double clockStart = ui::Clock::shared().now();
        bool succeeded = false;
        KSLoginVC::loadAlterLoginVCResultSuccess([&](auto&&...) { succeeded = true; }, [](auto&&...) {});
        KSLoginVC* screen = KSLoginVC::current();
        // The player taps once the panel has dropped in (0.5 s).
        bool ok = play(driver, [&] {
            return screen->loginViewOffset() == 0 && ui::Clock::shared().now() - clockStart >= 0.5 - 1e-9;
        });
        screen->doTypeBtnClick(static_cast<ui::Button*>(screen->btnsView()->viewWithTag(11)));
        screen->pwdView()->nameF()->setText("player01");
        screen->pwdView()->pwdF()->setText("secret1");
        screen->pwdView()->loginBtnClick();
        ok = ok && play(driver, [&] { return !screen->subNameView()->dataSource().empty(); });
        ok = ok && driver.tap(screen->subNameView()->tableView()->cellForRow(0));
        ok = ok && play(driver, [&] { return succeeded && KSLoginVC::current() == nullptr; });
        virtualSeconds += ui::Clock::shared().now() - clockStart;
        chainMs += threadCpuMs() - start;
        ZOQHelperBtn::destroyShared();
        if (!ok) {
            state.SkipWithError("the login through the window did not end");
            break;
        }
        ++logins;
    }
    if (logins == 0) return;
    const double n = static_cast<double>(logins);
    state.counters["chain_cpu_ms"] = chainMs / n;
    state.counters["direct_cpu_ms"] = directMs / n;
    state.counters["ratio"] = chainMs / directMs;
    state.counters["virtual_s"] = virtualSeconds / n;
    state.counters["fixed_s"] = 0.5 + 1.0 + 0.3 + 0.3;
}
BENCHMARK(BM_LoginChainBesideItsRequests)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
