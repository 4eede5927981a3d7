#pragma once
// The user centre's account lists (coupons, small accounts, gift bags)
// against the local server's user-centre state: player "ann01" logged in
// with token "tok-1" as small account 7 of game 77, with a second small
// account 8; a game window that is key and visible (the top window's
// toasts land there); screens pushed in a navigation controller.
#include <gtest/gtest.h>

#include "ChannelServerFixture.h"
#include "ChannelUserCentre.h"
#include "app/AlertController.h"
#include "app/Pasteboard.h"
#include "app/SystemApplication.h"
#include "views/Clock.h"
#include "views/NavigationController.h"
#include "views/Window.h"

namespace channeltest {

class UserCentreListsFixture : public ServerFixture {
protected:
    using SmallAccount = ChannelUserCentre::SmallAccount;

    void SetUp() override {
        ServerFixture::SetUp();
        platform::ui::Application::shared().reset();
        platform::ui::Clock::shared().reset();
        platform::AlertPresenter::shared().reset();
        platform::Pasteboard::general().clear();
        platform::SystemApplication::shared().reset();
        writeBundle("KS.plist", plist({{"KESTRO_APPID", "5"}, {"KESTRO_GAMEID", "77"}}));
        ShareVale* session = ShareVale::sharedInstance();
        session->setUserName(std::string("ann01"));
        session->loginToken = "tok-1";
        session->xiaohao_id = ge::Value(7);
        session->iosWapBoxUrl = "pellinBox://open";
        window = platform::ui::Window::create({0, 0, 375, 667});
        window->setRootViewController(platform::ui::ViewController::create().get());
        window->makeKeyAndVisible();
        centre = ChannelUserCentre::serveOn(server);
        centre->addPlayer("ann01", "tok-1",
                          {SmallAccount(7, "ann01_x1", "小号一", "剑客", "30", "一区", true),
                           SmallAccount(8, "ann01_x2", "小号二")});
        centre->addPlayer("bob", "tok-b", {SmallAccount(9, "bob_x1", "别人的")});
    }
    void TearDown() override {
        settle();
        platform::URLSession::cancelAllAndWait();
        platform::MainQueue::shared().drain();
        navigation = nullptr;
        window = nullptr;
        platform::ui::Application::shared().reset();
        platform::ui::Clock::shared().reset();
        platform::AlertPresenter::shared().reset();
        platform::SystemApplication::shared().reset();
        ServerFixture::TearDown();
    }
    // The screen at the root of a navigation controller in the window.
    template <class Screen>
    Screen* show(ge::RefPtr<Screen> screen) {
        navigation = platform::ui::NavigationController::create(screen.get());
        window->setRootViewController(navigation.get());
        screen->view()->setFrame({0, 0, 375, 667});
        settle();
        return screen.get();
    }
    bool toastShown(const std::string& text) const { return showsText(window.get(), text); }
    std::vector<ChannelRequest> asked(const std::string& path) const { return server.received(path); }
    // A parameter of the latest request of the path ("<none>" when absent).
    std::string lastParameter(const std::string& path, const char* key) const {
        auto all = server.received(path);
        if (all.empty() || !all.back().parameters) return "<no request>";
        auto found = all.back().parameters->find(key);
        return found == all.back().parameters->end() ? "<none>" : found->second.asString();
    }

    ge::RefPtr<platform::ui::Window> window;
    ge::RefPtr<platform::ui::NavigationController> navigation;
    std::shared_ptr<ChannelUserCentre> centre;
};

}  // namespace channeltest
