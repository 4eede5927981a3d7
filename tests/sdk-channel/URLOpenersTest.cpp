// Every control that hands an address to the system, against one table of
// addresses: web addresses and the schemes the app lists go out, anything a
// server's reply may name beside them (files, messages, calls, other apps,
// scripts) does not.
#include <gtest/gtest.h>

#include <functional>

#include "ChannelTestSupport.h"
#include "app/SystemApplication.h"
#include "channel/account/KSLoginForms.h"
#include "channel/account/KSLoginRzView.h"
#include "channel/core/REVidInitUtil.h"
#include "channel/core/ShareVale.h"
#include "channel/pay/KSCouponsVC.h"
#include "channel/pay/KSPayVC.h"
#include "channel/usercentre/KSSuWebVC.h"
#include "TestSupport.h"

using namespace channeltest;

namespace {

namespace ui = platform::ui;

struct Opener {
    const char* name;
    std::function<void(const std::string& address)> open;
};

void giveBoxAddress(const std::string& address) { ShareVale::sharedInstance()->iosWapBoxUrl = address; }

const Opener kOpeners[] = {
    {"the real-name form's reward button",
     [](const std::string& address) {
         giveBoxAddress(address);
         KSLoginRzView::create()->doReceive();
     }},
    {"the login web page's browser button",
     [](const std::string& address) {
         auto page = KSLoginWebView::create();
         page->setUrl(address);
         page->doMoreBtnClick();
     }},
    {"the user centre web page's more button",
     [](const std::string& address) {
         auto page = ui::make<KSSuWebVC>();
         page->url = address;
         page->goToSafari();
     }},
    {"the user centre web page's box link",
     [](const std::string& address) {
         giveBoxAddress(address);
         ui::make<KSSuWebVC>()->shouldStartLoad("kestro://rw");
     }},
    {"the user centre's box entries", [](const std::string& address) { ksOpenOutside(address); }},
    {"the coupon picker's box button",
     [](const std::string& address) {
         giveBoxAddress(address);
         ui::make<KSCouponsVC>()->goToGameBox();
     }},
    {"the update notice's button",
     [](const std::string& address) {
         REVidInitUtil::sharedInstance()->updateUrl = address;
         KSUpdateView::create()->goToUrl();
     }},
    {"the application object itself",
     [](const std::string& address) { platform::SystemApplication::shared().openURL(address); }},
};

class URLOpeners : public ChannelFixture {
protected:
    void SetUp() override {
        ChannelFixture::SetUp();
        platform::SystemApplication::shared().reset();
    }
    void TearDown() override {
        REVidInitUtil::sharedInstance()->updateUrl.reset();
        platform::SystemApplication::shared().reset();
        ChannelFixture::TearDown();
    }
};

TEST_F(URLOpeners, EveryOpenerHandsOutOnlyWhatThePolicyAllows) {
    writeBundle("Info.plist", plist({}, {{"LSApplicationQueriesSchemes", {"pellinBox"}}}));
    struct Address {
        const char* text;
        bool opened;
    };
    const Address addresses[] = {
        {"https://box.example/get?id=1&t=2", true},
        {"http://box.example/", true},
        {"HTTPS://BOX.EXAMPLE/", true},
        {"pellinBox://open?from=game", true},
        {"PELLINBOX://open", true},
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd", false},
        {"sms:10086?body=hi", false},
        {"tel:10086", false},
        {"weixin://dl/business", false},
        {"javascript:alert(1)", false},
        {"JavaScript://%0aalert(1)", false},
        {"data:text/html,hi", false},
        {"http://user:secret@box.example/", false},
        {"https://127.0.0.1:1@box.example/", false},
        {"pellinBox://open now", false},
        {"pellinBoxx://open", false},
        {"not an address", false},
    };
    for (const Opener& opener : kOpeners) {
        for (const Address& address : addresses) {
            SCOPED_TRACE(std::string(opener.name) + ": " + address.text);
            platform::SystemApplication::shared().reset();
            ge::test::LogCapture log;
            opener.open(address.text);
            const auto& opened = platform::SystemApplication::shared().openedURLs();
            if (address.opened) {
                ASSERT_EQ(opened.size(), 1u);
                EXPECT_EQ(opened[0], address.text);
            } else {
                EXPECT_TRUE(opened.empty());
                EXPECT_TRUE(log.contains("is not handed to the system"));
            }
        }
    }
}

// The app's list decides: without one only web addresses go out; a payment
// app the app lists goes out from the pay page's hand-over too.
TEST_F(URLOpeners, TheAppsListDecidesWhichOtherSchemesGoOut) {
    writeBundle("Info.plist", plist({}));
    kOpeners[0].open("pellinBox://open");
    kOpeners[0].open("weixin://dl/business");
    kOpeners[0].open("https://box.example/");
    EXPECT_EQ(platform::SystemApplication::shared().openedURLs(), std::vector<std::string>{"https://box.example/"});

    platform::SystemApplication::shared().reset();
    platform::SystemApplication::shared().setInstalledSchemes({"http", "https", "weixin"});
    auto sheet = ui::make<KSPayVC>();
    EXPECT_FALSE(sheet->decidePolicyForNavigation("weixin://wap/pay?prepayid=1"));
    EXPECT_TRUE(platform::SystemApplication::shared().openedURLs().empty());
    writeBundle("Info.plist", plist({}, {{"LSApplicationQueriesSchemes", {"weixin"}}}));
    EXPECT_FALSE(sheet->decidePolicyForNavigation("weixin://wap/pay?prepayid=1"));
    EXPECT_EQ(platform::SystemApplication::shared().openedURLs(),
              std::vector<std::string>{"weixin://wap/pay?prepayid=1"});
    // The system's settings page of the app is the system's own address.
    EXPECT_TRUE(platform::SystemApplication::shared().openURL(platform::kOpenSettingsURLString));
}

}  // namespace
