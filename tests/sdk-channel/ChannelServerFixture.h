#pragma once
// The channel SDK's tests that talk to the local channel server: the
// server on 127.0.0.1 named by the settings, main-queue draining, and a
// recorder of transport outcomes.
#include <chrono>
#include <functional>
#include <thread>

#include "ChannelTestSupport.h"
#include "LocalChannelServer.h"
#include "SdkLogLeaks.h"
#include "TestSupport.h"
#include "channel/net/NetWorkManager.h"
#include "foundation/MainQueue.h"
#include "foundation/URLSession.h"
#include "views/Controls.h"
#include "views/ViewDriver.h"

namespace channeltest {

using namespace std::chrono_literals;

struct Outcome {
    int successes = 0;
    int failures = 0;
    std::optional<ge::Value> reply;
    std::string error;
    ks_net::Success success() {
        return [this](const std::optional<ge::Value>& value) {
            ++successes;
            reply = value;
        };
    }
    ks_net::Failure failure() {
        return [this](const std::string& message) {
            ++failures;
            error = message;
        };
    }
    bool done() const { return successes + failures > 0; }
};

inline bool drainUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(2ms);
        platform::MainQueue::shared().drain();
    }
    return done();
}

inline void settle() {
    drainUntil([] { return platform::URLSession::running() == 0 && platform::MainQueue::shared().pending() == 0; });
}

// Whether the view or one below it is a label showing the text (a toast).
inline bool showsText(const platform::ui::View* view, const std::string& text) {
    if (auto* label = dynamic_cast<const platform::ui::Label*>(view); label && label->text() == text) return true;
    for (auto& child : view->subviews())
        if (showsText(child.get(), text)) return true;
    return false;
}

// The texts of the SDK's messages (white text on a black box) shown now
// within the view.
inline std::vector<std::string> shownMessages(platform::ui::View* within) {
    std::vector<std::string> found;
    for (platform::ui::View* view : platform::ui::ViewDriver().allViews()) {
        auto* label = dynamic_cast<platform::ui::Label*>(view);
        if (label && within && label->isDescendantOf(within) && label->superview() &&
            label->superview()->backgroundColor() == platform::ui::Color::black() && !label->text().empty()) {
            found.push_back(label->text());
        }
    }
    return found;
}

class ServerFixture : public ChannelFixture {
protected:
    void SetUp() override {
        ChannelFixture::SetUp();
        ASSERT_TRUE(server.listening());
        ChannelSettings settings = ChannelSettings::current();
        settings.serverURL = server.baseURL();
        ChannelSettings::set(settings);
    }
    void TearDown() override {
        platform::URLSession::cancelAllAndWait();
        platform::MainQueue::shared().drain();
        // Whatever a test's screens sent, no secret of it reached the log.
        std::vector<ge::ValueMap> sent;
        for (const ChannelRequest& request : server.received()) {
            if (request.parameters) sent.push_back(*request.parameters);
        }
        for (const std::string& leak : ge::test::linesShowingSecrets(sent, sdkLog.lines())) ADD_FAILURE() << leak;
        NetWorkManager::setTimeoutInterval(10);
        ZOQNetTool::distroyInstance();
        ChannelFixture::TearDown();
    }
    ge::test::LogCapture sdkLog;
    LocalChannelServer server;
};

}  // namespace channeltest
