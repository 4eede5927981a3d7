// A login typed into the account login view reaches the game's script as
// 'loginDone', once, with the account the SDK server gave.
#include "FacadeTestSupport.h"
#include "app/AlertController.h"
#include "operations/account/SDKLoginView.h"
#include "operations/floating/WQSuspendView.h"
#include "views/Clock.h"
#include "views/ViewDriver.h"
#include "views/Window.h"

namespace facadetest {
namespace {

namespace ui = platform::ui;
using Entries = std::vector<std::string>;

// Runs the login view on a reset toolkit with a portrait screen and a key window, on top of the
// base fixture's server and script events.
class AccountScreenLogin : public FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        resetToolkit();
        ui::Application::shared().setMainScreenBounds({0, 0, 375, 667});
        platform::SystemApplication::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
        ui::Application::shared().ensureKeyWindow();
    }
    void TearDown() override {
        resetToolkit();
        FacadeTest::TearDown();
    }
    // Used on both sides of a test. The shared floating view is destroyed before the application
    // is reset.
    static void resetToolkit() {
        WQSuspendView::destroyShared();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        platform::AlertPresenter::shared().reset();
    }
    ui::ViewDriver driver;
};

TEST_F(AccountScreenLogin, TheScriptHearsLoginDoneOnceWithTheServersAccount) {
    startSdks();
    // The reply carries "uid" while the event must carry "uin"; "uname" is not passed on to the
    // script.
    server.reply("/account/login?",
                 {200, "application/json", R"({"status":1,"info":"ok","data":{"uid":"77","token":"tk-77","uname":"ann"}})"});
    auto login = ui::make<SDKLoginView>();
    ASSERT_TRUE(driver.present(login.get()));
    ASSERT_TRUE(driver.type(login->UsernameField.get(), "ann"));
    ASSERT_TRUE(driver.type(login->PasswrodField.get(), "secret-1"));
    ASSERT_TRUE(driver.tap(driver.findButton("登陆")));
    // Waits only for the first event. Settling and running the clock for another second then gives
    // a second one time to arrive.
    ASSERT_TRUE(until([&] { return !sdkEvents().empty(); }));
    settle();
    driver.advance(1.0);
    settle();
    // Compares the whole list, so a repeated event fails as surely as a wrong one. The "channelId"
    // is not part of the login reply.
    EXPECT_EQ(sdkEvents(), Entries{R"(loginDone|0|{"uin":"77","token":"tk-77","channelId":"1001"})"});
    EXPECT_FALSE(login->isOnScreen());
    // The name sent is the one typed into the field, taken from the first login request.
    EXPECT_EQ(param(requests("/account/login?").at(0), "uname"), "ann");
}

}  // namespace
}  // namespace facadetest
