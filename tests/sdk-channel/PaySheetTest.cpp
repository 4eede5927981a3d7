// The pay sheet against the local channel server in its stateful payment
// mode: amounts it refuses, the pay ways it shows and chooses, coupons and
// their prices, every way an order ends (settled, already paid, refused,
// the payment app, the web payment page) and every way the sheet closes.
#include <gtest/gtest.h>

#include "ChannelPayments.h"
#include "ChannelServerFixture.h"
#include "app/NotificationCenter.h"
#include "app/PaymentApp.h"
#include "app/SystemApplication.h"
#include "channel/core/KestroSDK.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/pay/KSCouponsVC.h"
#include "channel/pay/KSPayPlug.h"
#include "channel/pay/KSPayVC.h"
#include "channel/usercentre/ZOQHelperBtn.h"
#include "views/Clock.h"
#include "views/ViewDriver.h"

using namespace channeltest;
namespace ui = platform::ui;

namespace {

// The trailing 77 is the KESTRO_GAMEID that SetUp writes into KS.plist. The payment app order must
// name this scheme, because the result URL comes back under it.
constexpr const char* kScheme = "KestroAliPayScheme77";

// A missing value comes back as a readable marker instead of an error, so a failed comparison says
// whether the whole parameter map or one key was missing. The coupon test compares with "(absent)"
// to prove that a key was not sent at all, which differs from being sent empty.
std::string param(const ChannelRequest& request, const std::string& key) {
    if (!request.parameters) return "(no parameters)";
    auto found = request.parameters->find(key);
    return found == request.parameters->end() ? "(absent)" : found->second.asString();
}

// Tallies what the two callbacks of a sheet reported. Counting calls, rather than keeping a flag,
// lets a test catch a sheet that reports twice. The success callback never writes code, so an old
// failure code would survive into the next case; loops therefore assign a fresh value before they
// open a sheet.
struct PayResults {
    int successes = 0;
    int failures = 0;
    std::string message;
    std::string code;
    std::string money;
    int total() const { return successes + failures; }
};

// Runs a real pay sheet over a stand-alone game window, with the local server answering its
// requests. The application, clock, payment app, system application and pay plug are process-wide
// singletons, so they are reset both before and after a test; otherwise an order or an opened URL
// of one test would show up in the next.
class PaySheetTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        platform::SystemApplication::shared().reset();
        platform::PaymentApp::shared().reset();
        KSPayPlug::sharedInstance()->reset();
        KestroSDK::modules() = {};
        // Set after the modules were emptied on the line before, since that assignment would wipe
        // it. A URL given to KestroSDK::handleOpenURL travels through this hook to the pay plug,
        // which is how the payment app tests deliver a result.
        KestroSDK::modules().processPaymentResult = [](const std::string& url) {
            KSPayPlug::sharedInstance()->processResultURL(url);
        };
        writeBundle("KS.plist", plist({{"KESTRO_APPID", "5"}, {"KESTRO_GAMEID", "77"}, {"KESTRO_AGENT", "agent/3"}}));
        ShareVale::sharedInstance()->setUserName(std::string("player"));
        // Plays the game under the sheet. It is made key here so that a test can check that
        // opening the sheet does not take the key window away.
        game = ui::Window::create({0, 0, 375, 667});
        game->setRootViewController(ui::ViewController::create().get());
        game->makeKeyAndVisible();
        // Called for its effect of having the shared floating button in place before a sheet
        // opens; the hidden and shown checks read it, and TearDown destroys it.
        ZOQHelperBtn::shared();
        // Tests address these ways by row: 0 settles at once and carries a balance of 12.5, 1 goes
        // through the payment app, 2 through the web page. The rate is a percentage, so row 2 at
        // 90 turns 6.00 into 6.00 × 90 / 100 = 5.40, while row 0 at 100 leaves the price as it is.
        payments.setPayWays({{"ptb", "平台币", PayCompletion::Settled, 100, "12.5"},
                             {"zfb", "支付宝", PayCompletion::AppOrder},
                             {"wxh5", "微信", PayCompletion::WebPage, 90}});
    }
    void TearDown() override {
        // Requests are cancelled and waited for first, and the main queue is drained after that,
        // so no late reply runs once the game window and the fixture's results are gone. The
        // callbacks given to the sheet hold a plain pointer to this fixture.
        platform::URLSession::cancelAllAndWait();
        ui::Application::shared().reset();
        platform::MainQueue::shared().drain();
        ui::Clock::shared().reset();
        ZOQHelperBtn::destroyShared();
        KSPayPlug::sharedInstance()->reset();
        KestroSDK::modules() = {};
        platform::SystemApplication::shared().reset();
        platform::PaymentApp::shared().reset();
        game = nullptr;
        ServerFixture::TearDown();
    }

    // Moves the toolkit's time on by 0.02 before each check, so animations and timed steps
    // progress while the replies arrive. Waiting on the queue alone would never finish a condition
    // that depends on a transition, such as the sheet having closed.
    bool until(const std::function<bool()>& done) {
        return drainUntil([&] {
            driver.advance(0.02);
            return done();
        });
    }
    // Passes of the toolkit with the replies in flight let through.
    void settleScreens() {
        // Replies go first, because handling one may start a transition; the half second after it
        // then gives that transition time to finish.
        settle();
        driver.advance(0.5);
    }

    // Opens a sheet for a fixed order in which just the amount varies, and routes both callbacks
    // into results. It returns null for an amount the sheet refuses; the failure callback has run
    // by then. With a sheet, it waits for the loading indicator to go, which says that the list
    // request ended, not that there is a price to pay.
    KSPayVC* open(const std::string& money = "6.00") {
        KSPayVC* sheet = KSPayVC::loadToPayVC(
            "r9", "3", money, "CP-1", "60 gems", "gems",
            [this](const KSPayVC::Text& message, const KSPayVC::Text& amount) {
                ++results.successes;
                // The texts are optional. A missing one is stored as an empty string, so the tests
                // can compare plain strings.
                results.message = message.value_or("");
                results.money = amount.value_or("");
            },
            [this](const KSPayVC::Text& message, const KSPayVC::Text& code, const KSPayVC::Text& amount) {
                ++results.failures;
                results.message = message.value_or("");
                results.code = code.value_or("");
                results.money = amount.value_or("");
            });
        // Until the pay-way list has come (or failed to).
        if (sheet) until([this, sheet] { return sheet->isViewLoaded() && !driver.find("KSPayVC.hud"); });
        return sheet;
    }
    // Goes one step further than open() and waits for a price, so it suits only cases where the
    // server gives a usable pay way. It uses EXPECT because the ASSERT macros cannot be used in a
    // function that returns a value; callers must therefore check the pointer themselves before
    // using it.
    KSPayVC* openReady(const std::string& money = "6.00") {
        KSPayVC* sheet = open(money);
        EXPECT_TRUE(sheet);
        if (sheet) {
            EXPECT_TRUE(until([sheet] { return sheet->realMoney().has_value(); }));
        }
        return sheet;
    }
    bool tapRow(KSPayVC* sheet, size_t row) { return driver.tap(sheet->tableView()->cellForRow(row)); }
    // False while there is no notice at all, so it can be polled in until() before the notice
    // appears, or while its text is still changing after a new query.
    bool noticeShows(const std::string& text) {
        auto* notice = dynamic_cast<KSPayNoticeView*>(driver.find("KSPayNoticeView"));
        return notice && notice->statusL()->text() == text;
    }
    // The window and the current controller are two separate references, and both must be cleared
    // before the next sheet opens. Closing takes toolkit time, so this is polled through until()
    // rather than checked straight after a tap.
    bool sheetGone() { return ZOQWindowManager::interfaceWindow() == nullptr && KSPayVC::current() == nullptr; }

    // Installs the payment handlers on the fixture's server. After server.clear() a test assigns a
    // new object and sets the pay ways again before opening the next sheet.
    ChannelPayments payments{server};
    ui::ViewDriver driver;
    ge::RefPtr<ui::Window> game;
    PayResults results;
};

// The accepted form is digits, optionally followed by a point and one or two more digits, with a
// value above zero. So "6." and ".5" fail for want of digits on one side, "6.001" for its third
// decimal, "000" and "0.00" for being zero, and "0.01" is the smallest amount here that passes.
TEST_F(PaySheetTest, OnlyAPlainDecimalAmountOpensTheSheet) {
    struct Case {
        const char* money;
        bool opens;
    };
    for (Case c : {Case{"6.00", true}, Case{"6", true}, Case{"0.5", true}, Case{"", false}, Case{"6,00", false},
                   Case{"-6", false}, Case{"1.2.3", false}, Case{".", false}, Case{"6.", false}, Case{".5", false},
                   Case{"6.001", false}, Case{" 6", false}, Case{"0", false}, Case{"0.00", false},
                   Case{"000", false}, Case{"0.01", true}}) {
        SCOPED_TRACE(c.money);
        results = {};
        KSPayVC* sheet = open(c.money);
        // Checked before the branches, so a wrongly opened or wrongly refused amount is reported
        // under its own trace. The ASSERT on the window below then keeps the accepted branch from
        // using a null pointer.
        EXPECT_EQ(sheet != nullptr, c.opens);
        if (c.opens) {
            ui::Window* window = ZOQWindowManager::interfaceWindow();
            ASSERT_TRUE(window);
            EXPECT_EQ(window, sheet->keyWindow());
            EXPECT_EQ(window->windowLevel(), 30);
            EXPECT_EQ(window->tag(), 30);
            // The sheet's window lies over the game without becoming the key window.
            EXPECT_NE(ui::Application::shared().keyWindow(), window);
            EXPECT_TRUE(ZOQHelperBtn::shared()->isHidden());
            EXPECT_EQ(ShareVale::sharedInstance()->productName.value_or(""), "60 gems");
            // Each accepted case closes its sheet and waits until it is gone, because the refused
            // cases after it expect that there is no interface window.
            sheet->popAction();
            EXPECT_TRUE(until([this] { return sheetGone(); }));
        } else {
            // A message and a failure: the game does not wait for a sheet.
            EXPECT_TRUE(driver.findByText("金额格式异常"));
            EXPECT_EQ(results.failures, 1);
            EXPECT_EQ(results.code, "1");
            EXPECT_FALSE(ZOQWindowManager::interfaceWindow());
        }
        settleScreens();
    }
}

// Opens at 6.00 and checks the first selection, which is row 0 without any tap, then the switch to
// a discounted way.
TEST_F(PaySheetTest, ShowsThePayWaysOfTheAmountAndChoosesOne) {
    KSPayVC* sheet = openReady();
    ASSERT_TRUE(sheet);
    const ChannelRequest request = server.received("Pay/getPayWay").at(0);
    EXPECT_EQ(param(request, "money"), "6.00");
    // Parameter keys are reused between requests: here z carries the KESTRO_APPID and b the
    // KESTRO_GAMEID, while in Unipay/pay z carries the pay type and b the amount to charge. Check
    // the request's name before relying on a key.
    EXPECT_EQ(param(request, "zz"), "player");
    EXPECT_EQ(param(request, "z"), "5");
    EXPECT_EQ(param(request, "b"), "77");
    EXPECT_EQ(param(request, "bb"), "agent/3");

    // Three rows give 150; the empty list in the next test gives 0.
    EXPECT_EQ(sheet->tableViewH(), 150);
    EXPECT_EQ(sheet->selectedIndex(), 0u);
    EXPECT_EQ(sheet->productNameL()->text(), "60 gems");
    EXPECT_EQ(sheet->moneyL()->text(), "原价6.00元");
    // The original price is struck through even when it equals the price to pay. At a rate of 100
    // just the discount note is hidden.
    EXPECT_TRUE(sheet->moneyL()->isStrikethrough());
    EXPECT_EQ(sheet->realMoneyL()->text(), "6.00元");
    EXPECT_EQ(*sheet->realMoney(), "6.00");
    EXPECT_TRUE(sheet->discountL()->isHidden());
    struct Row {
        const char* name;
        bool balanceShown;
        const char* balance;
        bool selected;
        // The separator is drawn below a row unless it is the last one, so the third row expects
        // none.
        bool line;
    };
    const Row rows[] = {{"平台币", true, "（余额:12.5）", true, true},
                        {"支付宝", false, "", false, true},
                        {"微信", false, "", false, false}};
    for (size_t row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        auto* cell = dynamic_cast<KSPayCell*>(sheet->tableView()->cellForRow(row));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->nameL()->text(), rows[row].name);
        EXPECT_EQ(!cell->moneyL()->isHidden(), rows[row].balanceShown);
        if (rows[row].balanceShown) {
            EXPECT_EQ(cell->moneyL()->text(), rows[row].balance);
        }
        EXPECT_EQ(cell->statusBtn()->isSelected(), rows[row].selected);
        EXPECT_EQ(!cell->line()->isHidden(), rows[row].line);
    }

    // A tap on the third row: its price, its discount note.
    ASSERT_TRUE(tapRow(sheet, 2));
    EXPECT_EQ(sheet->selectedIndex(), 2u);
    // 6.00 at the rate 90 is 5.40. The note states the same rate in tenths, so 90 reads as 9折.
    EXPECT_EQ(*sheet->realMoney(), "5.40");
    EXPECT_EQ(sheet->realMoneyL()->text(), "5.40元");
    EXPECT_FALSE(sheet->discountL()->isHidden());
    EXPECT_EQ(sheet->discountL()->text(), "9折优惠");
    EXPECT_TRUE(dynamic_cast<KSPayCell*>(sheet->tableView()->cellForRow(2))->statusBtn()->isSelected());
    // Selecting is exclusive: the cells are fetched again after the tap, and the row chosen at the
    // start must have lost its mark.
    EXPECT_FALSE(dynamic_cast<KSPayCell*>(sheet->tableView()->cellForRow(0))->statusBtn()->isSelected());
}

// Covers a refusal carrying the server's own message, a broken connection with a general message,
// and a successful reply with no rows. All three leave a sheet without a pay way, whose buttons
// must answer the player instead of placing an order.
TEST_F(PaySheetTest, AListThatDoesNotComeLeavesASheetThatOnlyCloses) {
    struct Case {
        const char* name;
        ChannelReply reply;
        // Null means that no message is expected from the list itself; for the empty list the
        // player hears about it on pressing a button.
        const char* message;
    };
    const Case cases[] = {
        {"refused", ChannelReply::scrambled(parse(R"({"code":0,"msg":"暂停充值"})")), "暂停充值"},
        {"lost", ChannelReply::reset(), "服务器错误"},
        {"empty", ChannelReply::scrambled(parse(R"({"code":1,"data":[]})")), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results = {};
        server.reply("Pay/getPayWay", c.reply);
        // Uses open() and not openReady(), since no price ever arrives in these cases and the
        // longer wait would fail.
        KSPayVC* sheet = open();
        ASSERT_TRUE(sheet);
        if (c.message) {
            EXPECT_TRUE(driver.findByText(c.message));
        }
        EXPECT_EQ(sheet->tableViewH(), 0);
        // Neither button fails without a pay way: the player is told.
        ASSERT_TRUE(driver.tap(sheet->payBtn()));
        ASSERT_TRUE(driver.tap(sheet->couponBtn()));
        EXPECT_TRUE(driver.findByText("暂无可用的支付方式"));
        EXPECT_TRUE(server.received("Unipay/pay").empty());
        // Pressing a button without a pay way is not the end of the payment, so the game has heard
        // nothing yet. The one report comes from the back button below.
        EXPECT_EQ(results.total(), 0);
        // Back: a cancel, the sheet goes.
        ASSERT_TRUE(driver.tap(driver.find("KS_nav_back")));
        EXPECT_TRUE(until([this] { return sheetGone(); }));
        EXPECT_EQ(results.failures, 1);
        EXPECT_EQ(results.code, "3");
        // Drops the scripted list reply and the recorded requests, so that the next case's check
        // for no order looks at its own traffic.
        server.clear();
        payments = ChannelPayments(server);
        payments.setPayWays({{"ptb", "平台币"}});
    }
}

// The pay type decides who learns of success first. With "ptb" the game's callback runs as soon as
// the server answers; with "zfb" and "wxpay" the sheet shows a notice, and the callback waits
// until the player leaves it. An order the server already has as paid counts as a success in both
// groups, while a refused or lost order fails with code "1".
TEST_F(PaySheetTest, EachOrderOutcomeEndsTheWayItsPayTypeSays) {
    struct Case {
        const char* paytype;
        PayCompletion completion;
        bool lost;
        int successes;
        // Empty stands for success. Reading the first character of this string is therefore how
        // the loop below tells failures from successes.
        const char* code;       // of a failure
        const char* notice;     // shown before the player leaves
    };
    const Case cases[] = {
        {"ptb", PayCompletion::Settled, false, 1, "", nullptr},
        {"zfb", PayCompletion::Settled, false, 0, "", "支付成功"},
        {"ptb", PayCompletion::AlreadyPaid, false, 1, "", nullptr},
        {"zfb", PayCompletion::AlreadyPaid, false, 0, "", "支付成功"},
        {"wxpay", PayCompletion::AlreadyPaid, false, 0, "", "支付成功"},
        {"ptb", PayCompletion::Refused, false, 0, "1", nullptr},
        {"ptb", PayCompletion::Settled, true, 0, "1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.paytype) + " " + std::to_string(static_cast<int>(c.completion)) +
                     (c.lost ? " lost" : ""));
        results = {};
        server.clear();
        // Takes over the cleared server for this case, with a single pay way. It is row 0, which
        // is selected on opening, so no row has to be tapped.
        ChannelPayments mode(server);
        mode.setPayWays({{c.paytype, "way", c.completion}});
        if (c.lost) server.reply("Unipay/pay", ChannelReply::reset());
        KSPayVC* sheet = openReady();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(driver.tap(sheet->payBtn()));
        // Waits for whichever comes first, the callback or the notice, because the order in the
        // table determines which of them appears.
        ASSERT_TRUE(until([&] { return results.total() > 0 || driver.find("KSPayNoticeView"); }));
        // Off for good once an order is placed, on again after a refusal
        // (code 11 included).
        EXPECT_EQ(sheet->payBtn()->isEnabled(), *c.code != 0 || c.completion == PayCompletion::AlreadyPaid);
        const ChannelRequest order = server.received("Unipay/pay").at(0);
        // p is the original amount and b the amount to charge. They agree here because no discount
        // or coupon applies; with a coupon the charge differs from the original.
        EXPECT_EQ(param(order, "p"), "6.00");
        EXPECT_EQ(param(order, "b"), "6.00");
        EXPECT_EQ(param(order, "z"), c.paytype);
        EXPECT_EQ(param(order, "y"), "CP-1");
        // The sheet keeps the number it sent. The same xx value is what it later uses to ask
        // whether this order was paid.
        EXPECT_EQ(param(order, "xx"), sheet->orderNumber());
        if (c.notice) {
            EXPECT_TRUE(noticeShows(c.notice));
            // The notice is up but the game has not been told; the tap on the next line is what
            // triggers the report.
            EXPECT_EQ(results.total(), 0);
            ASSERT_TRUE(driver.tap(driver.find("KSPayNoticeView.doCancel")));
            EXPECT_EQ(results.successes, 1);
        } else {
            EXPECT_EQ(results.successes, c.successes);
            if (*c.code) {
                EXPECT_EQ(results.code, c.code);
                EXPECT_EQ(results.message, "支付失败");
            } else {
                EXPECT_EQ(results.message, "支付成功");
            }
        }
        EXPECT_EQ(results.total(), 1);
        EXPECT_EQ(results.money, "6.00");
        EXPECT_TRUE(until([this] { return sheetGone(); }));
        EXPECT_FALSE(ZOQHelperBtn::shared()->isHidden());
        // Closing brought the floating button back. It is put away again so that it is not left
        // showing over the next case.
        ZOQHelperBtn::hide();
        settleScreens();
        // Counted a second time after the screens have settled, to catch a report that arrives
        // late, during or after the closing.
        EXPECT_EQ(results.total(), 1);
    }
}

// Success needs both sides to agree. Status 9000 for an order the server does not have as paid
// fails, and so does 6001 for one that it does have as paid. Failures on this path carry the code
// "2", apart from "1" for an order that could not be placed and "3" for a cancel.
TEST_F(PaySheetTest, ThePaymentAppsResultCountsOnlyWhenTheServerHasThatOrderPaid) {
    struct Case {
        const char* status;
        bool serverPaid;
        const char* notice;
        int successes;
    };
    for (Case c : {Case{"9000", true, "支付成功", 1}, Case{"9000", false, "支付失败", 0},
                   Case{"6001", true, "支付失败", 0}, Case{"4000", false, "支付失败", 0}}) {
        SCOPED_TRACE(std::string(c.status) + (c.serverPaid ? " paid" : ""));
        results = {};
        // Empties the list of orders, so index 0 below is the order of this case and not one from
        // an earlier pass.
        platform::PaymentApp::shared().reset();
        KSPayVC* sheet = openReady();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(tapRow(sheet, 1));
        ASSERT_TRUE(driver.tap(sheet->payBtn()));
        ASSERT_TRUE(until([] { return !platform::PaymentApp::shared().orders().empty(); }));
        const platform::PaymentApp::Order order = platform::PaymentApp::shared().orders()[0];
        EXPECT_EQ(order.fromScheme, kScheme);
        const std::string number = ChannelPayments::orderOfAppOrder(order.orderString);
        // The number inside the signed-off order text and the one the sheet remembers must be the
        // same; otherwise marking it paid would say nothing about this sheet.
        EXPECT_EQ(number, sheet->orderNumber());
        if (c.serverPaid) payments.markPaid(number);

        // The payment app comes back with its result URL; the same URL again
        // changes nothing.
        const std::string url = platform::PaymentApp::resultURL(kScheme, c.status, "备注 memo");
        KestroSDK::handleOpenURL(url);
        ASSERT_TRUE(until([&] { return driver.find("KSPayNoticeView") != nullptr; }));
        EXPECT_TRUE(noticeShows(c.notice));
        // Sent while the notice is still up. The settling after it gives a second notice or report
        // the chance to appear before the counts are checked.
        KestroSDK::handleOpenURL(url);
        settleScreens();
        ASSERT_TRUE(driver.tap(driver.find("KSPayNoticeView.doCancel")));
        EXPECT_EQ(results.successes, c.successes);
        EXPECT_EQ(results.total(), 1);
        if (!c.successes) {
            EXPECT_EQ(results.code, "2");
        }
        EXPECT_TRUE(until([this] { return sheetGone(); }));
        // A result after the sheet is gone reaches nobody.
        KestroSDK::handleOpenURL(url);
        settleScreens();
        EXPECT_EQ(results.total(), 1);
        ZOQHelperBtn::hide();
    }
    if (!server.received("Pay/getUserSuccess").empty()) {
        EXPECT_EQ(param(server.received("Pay/getUserSuccess")[0], "z"), "player");
    }
}

// The page first loads from the server and then navigates on to an address with the scheme under
// test. A payment scheme leaves the web view and puts the sheet into waiting, and this happens
// even if the app is not installed and nothing can be opened. An https address is loaded as an
// ordinary page.
TEST_F(PaySheetTest, TheWebPaymentPageHandsOnlyThePaymentAppsToTheSystem) {
    struct Case {
        const char* scheme;
        bool installed;
        bool handedOver;  // the sheet waits for the player's return
    };
    for (Case c : {Case{"alipays", true, true}, Case{"weixin", true, true}, Case{"alipays", false, true},
                   Case{"https", true, false}}) {
        SCOPED_TRACE(std::string(c.scheme) + (c.installed ? " installed" : ""));
        results = {};
        platform::SystemApplication::shared().reset();
        // https is listed as installed on purpose. In the https case the system could open the
        // address, so an empty list of opened URLs shows that it was the sheet that kept it.
        if (c.installed) platform::SystemApplication::shared().setInstalledSchemes({"http", "https", c.scheme});
        payments.setWebPaymentScheme(c.scheme);
        KSPayVC* sheet = openReady();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(tapRow(sheet, 2));
        ASSERT_TRUE(driver.tap(sheet->payBtn()));
        // Two endings are possible: the sheet waits for the player's return, or the ordinary page
        // has finished. For the second, a view that is not loading is not enough, since that also
        // holds before the first navigation; hence the checks for a navigation and for the page's
        // final text.
        ASSERT_TRUE(until([&] { return sheet->canShow() || (!sheet->webView()->isLoading() &&
                                                            !sheet->webView()->navigations().empty() &&
                                                            sheet->webView()->pageBody().find("done") !=
                                                                std::string::npos); }));
        const std::string number = sheet->orderNumber();
        const auto& navigations = sheet->webView()->navigations();
        ASSERT_GE(navigations.size(), 2u);
        // The order number is part of the address, which ties the page to this order. The second
        // entry is the page's own onward step, recorded before the scheme is reached.
        EXPECT_EQ(navigations[0], server.baseURL() + "h5pay/" + number);
        EXPECT_EQ(navigations[1], server.baseURL() + "h5pay/" + number + "/app");
        EXPECT_EQ(sheet->canShow(), c.handedOver);
        const auto& opened = platform::SystemApplication::shared().openedURLs();
        if (c.handedOver && c.installed) {
            ASSERT_EQ(opened.size(), 1u);
            // rfind with position 0 looks at the start of the string alone, so this is a prefix
            // test. Only the scheme matters here, not the rest of the address.
            EXPECT_EQ(opened[0].rfind(std::string(c.scheme) + "://", 0), 0u) << opened[0];
        } else {
            EXPECT_TRUE(opened.empty());
        }
        if (c.handedOver) {
            // Back in the game: the server says whether that order arrived.
            payments.markPaid(number);
            // Plays the player coming back to the game. This is what makes the waiting sheet ask
            // the server about the order.
            platform::NotificationCenter::defaultCenter().post("UIApplicationDidBecomeActiveNotification");
            ASSERT_TRUE(until([&] { return driver.find("KSPayNoticeView") != nullptr; }));
            EXPECT_TRUE(noticeShows("支付成功"));
            // The last request is taken, not the first, because the recorded requests pile up over
            // the cases of this loop.
            const ChannelRequest check = server.received("Pay/getUserSuccess").back();
            EXPECT_EQ(param(check, "z"), "player");
            EXPECT_EQ(param(check, "xx"), number);
            ASSERT_TRUE(driver.tap(driver.find("KSPayNoticeView.doCancel")));
            EXPECT_EQ(results.successes, 1);
        } else {
            // An ordinary page stays in the hidden view; the pay button stays
            // off and the back button leaves with a cancel.
            EXPECT_FALSE(sheet->payBtn()->isEnabled());
            ASSERT_TRUE(driver.tap(driver.find("KS_nav_back")));
            EXPECT_EQ(results.code, "3");
        }
        EXPECT_TRUE(until([this] { return sheetGone(); }));
        ZOQHelperBtn::hide();
    }
}

// When the server does not answer whether the order was paid (the
// question is lost, slower than the time-out, unreadable, or its reply has
// no "z"), the notice says the result is being checked, never "支付失败":
// the player may have paid. Asking again gets the server's word; leaving
// reports the order as unconfirmed, not as failed.
TEST_F(PaySheetTest, AConfirmationTheServerDidNotGiveKeepsTheSheetCheckingUntilAskedAgain) {
    // Shorter than the 900 ms of the slow reply below, so that request runs into the time-out
    // after 0.4 s. The other requests of this test must be answered within the same limit.
    NetWorkManager::setTimeoutInterval(0.4);
    platform::SystemApplication::shared().setInstalledSchemes({"http", "https", "alipays"});
    struct Case {
        const char* name;
        ChannelReply reply;
        bool askAgain;  // else the player leaves
    };
    // The last two replies are well-formed and still give no answer: one lacks z, the other holds
    // a list. A list containing 1 must not be read as the number 1, or the sheet would report a
    // payment the server never confirmed.
    const Case cases[] = {
        {"lost", ChannelReply::reset(), true},
        {"slower than the time-out", ChannelReply::scrambled(parse(R"({"z":1})")).after(std::chrono::milliseconds(900)),
         false},
        {"unreadable", ChannelReply::bytes("<html>busy</html>", 502), true},
        {"no z", ChannelReply::scrambled(parse(R"({"code":1})")), false},
        {"z of the wrong kind", ChannelReply::scrambled(parse(R"({"z":[1]})")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results = {};
        KSPayVC* sheet = openReady();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(tapRow(sheet, 2));
        ASSERT_TRUE(driver.tap(sheet->payBtn()));
        ASSERT_TRUE(until([&] { return sheet->canShow(); }));
        const std::string number = sheet->orderNumber();
        // The server has the order as paid in all of these cases, so a failure message would be
        // untrue, and the repeated query has a success to find.
        payments.markPaid(number);

        server.reply("Pay/getUserSuccess", c.reply);
        platform::NotificationCenter::defaultCenter().post("UIApplicationDidBecomeActiveNotification");
        ASSERT_TRUE(until([&] { return driver.find("KSPayNoticeView") != nullptr; }));
        EXPECT_TRUE(noticeShows("支付结果确认中"));
        EXPECT_FALSE(driver.findByText("支付失败"));
        // The game is not told anything while the result is open; it hears either the confirmed
        // success or the unconfirmed code, once.
        EXPECT_EQ(results.total(), 0);
        auto* notice = dynamic_cast<KSPayNoticeView*>(driver.find("KSPayNoticeView"));
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->goBtn()->currentTitle(), "重新查询");
        // An empty sequence lifts the scripted reply, after which the payment handlers answer with
        // the state set by markPaid.
        server.replySequence("Pay/getUserSuccess", {});  // the server answers again

        if (c.askAgain) {
            // Counted before the tap, so the check below proves that one press sends exactly one
            // more query.
            const size_t asked = server.received("Pay/getUserSuccess").size();
            // In this state the button asks the server again and the notice stays. On a success
            // notice the same button reports the result and opens the box app instead.
            ASSERT_TRUE(driver.tap(driver.find("KSPayNoticeView.doGo")));
            ASSERT_TRUE(until([&] { return noticeShows("支付成功"); }));
            ASSERT_EQ(server.received("Pay/getUserSuccess").size(), asked + 1);
            EXPECT_EQ(param(server.received("Pay/getUserSuccess").back(), "xx"), number);
            ASSERT_TRUE(driver.tap(driver.find("KSPayNoticeView.doCancel")));
            EXPECT_EQ(results.successes, 1);
        } else {
            ASSERT_TRUE(driver.tap(driver.find("KSPayNoticeView.doCancel")));
            EXPECT_EQ(results.failures, 1);
            // A code of its own lets the game tell "may have been paid" from "1", "2" and "3",
            // which mean that the payment failed or was cancelled.
            EXPECT_EQ(results.code, KSPayVC::kUnconfirmed);
            EXPECT_NE(results.message, "支付失败");
        }
        EXPECT_EQ(results.total(), 1);
        EXPECT_TRUE(until([this] { return sheetGone(); }));
        settleScreens();
        EXPECT_EQ(results.total(), 1);
        ZOQHelperBtn::hide();
    }
}

// The scheme is compared as a whole, so a longer name that merely contains a payment scheme stays
// in the page, as does an https address with the app's name in its path. A percent-encoded
// separator is decoded first: "weixin%3A%2F%2Fwap" gives "weixin" and leaves. "about:blank" has no
// "://" and yields an empty scheme.
TEST_F(PaySheetTest, OnlyTheExactPaymentAppSchemesLeaveThePage) {
    struct Case {
        const char* url;
        const char* scheme;
        bool stays;
    };
    // One sheet serves all cases, as the policy is asked directly and no page is loaded.
    KSPayVC* sheet = openReady();
    ASSERT_TRUE(sheet);
    for (Case c : {Case{"alipays://platformapi/startapp?x=1", "alipays", false},
                   Case{"alipay://pay", "alipay", false},
                   Case{"weixin://wap/pay?prepayid%3D1", "weixin", false},
                   Case{"weixin%3A%2F%2Fwap", "weixin", false},
                   Case{"https://pay.example/alipays", "https", true},
                   Case{"xalipays://pay", "xalipays", true},
                   Case{"weixinx://pay", "weixinx", true},
                   Case{"about:blank", "", true}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(KSPayVC::catchURLSchemeFromURL(c.url), c.scheme);
        // True lets the web view load the address; false stops it there.
        EXPECT_EQ(sheet->decidePolicyForNavigation(c.url), c.stays);
    }
}

// Goes through the back button, the online-time stop and the notice's second button. Each must end
// in one report, and they differ in whether the floating button returns.
TEST_F(PaySheetTest, ClosingPathsReportOnceAndShowTheFloatingButtonAsSet) {
    // Back: a cancel; the floating button comes back unless hidden by choice.
    for (bool hideSuspend : {false, true}) {
        SCOPED_TRACE(hideSuspend);
        results = {};
        // Set before the sheet opens, because the sheet hides the button in any case; the flag
        // shows its effect when the sheet closes.
        ShareVale::sharedInstance()->isHideSuspend = hideSuspend;
        ASSERT_TRUE(openReady());
        ASSERT_TRUE(driver.tap(driver.find("KS_nav_back")));
        EXPECT_TRUE(until([this] { return sheetGone(); }));
        EXPECT_EQ(results.failures, 1);
        EXPECT_EQ(results.code, "3");
        EXPECT_EQ(results.message, "取消支付");
        EXPECT_EQ(ZOQHelperBtn::shared()->isHidden(), hideSuspend);
        ZOQHelperBtn::hide();
    }
    // Turned off again for the check that follows. With the flag still on, a hidden button would
    // prove nothing about the online-time stop.
    ShareVale::sharedInstance()->isHideSuspend = false;

    // The online-time stop: the window goes, the button stays hidden.
    results = {};
    ASSERT_TRUE(openReady());
    // Closes the sheet from outside, without a tap. It reports the same cancel code as the back
    // button but, unlike it, leaves the floating button hidden.
    platform::NotificationCenter::defaultCenter().post("kREVIDNotiViewDestoryed");
    EXPECT_TRUE(until([this] { return sheetGone(); }));
    EXPECT_EQ(results.code, "3");
    EXPECT_TRUE(ZOQHelperBtn::shared()->isHidden());

    // The notice's box button: the result, then the box app or its page.
    for (bool installed : {true, false}) {
        SCOPED_TRACE(installed);
        results = {};
        platform::SystemApplication::shared().reset();
        if (installed) platform::SystemApplication::shared().setInstalledSchemes({"pellinbox", "https", "http"});
        // Takes over the pay way list with a single way that settles through the notice, so the
        // default selection is already the right one.
        ChannelPayments mode(server);
        mode.setPayWays({{"zfb", "支付宝", PayCompletion::Settled}});
        KSPayVC* sheet = openReady();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(driver.tap(sheet->payBtn()));
        ASSERT_TRUE(until([&] { return driver.find("KSPayNoticeView") != nullptr; }));
        ASSERT_TRUE(driver.tap(driver.find("KSPayNoticeView.doGo")));
        EXPECT_EQ(results.successes, 1);
        const auto& opened = platform::SystemApplication::shared().openedURLs();
        ASSERT_EQ(opened.size(), 1u);
        // The installed scheme is written "pellinbox" and the opened one "pellinBox", so the match
        // must ignore case. Without the app, the web page is opened, with the agent from KS.plist
        // in the query; the slash of "agent/3" has to be encoded as %2F there.
        EXPECT_EQ(opened[0], installed ? "pellinBox://fanliURL"
                                       : "http://127.0.0.1:" + std::to_string(server.port()) +
                                             "/zudadov/welcome/box?ag=agent%2F3");
        EXPECT_TRUE(until([this] { return sheetGone(); }));
        EXPECT_EQ(results.total(), 1);
    }
}

// Follows one coupon from the list through its price to being dropped. The sheet never works out
// the reduced price itself: it sends the coupon's id with the original amount and takes what
// pay/pre_pay returns.
TEST_F(PaySheetTest, ACouponIsPricedByTheServerAndDroppedWithAnotherPayWay) {
    payments.setCoupons({{"11", "满5减1", "5", "1", "", true, true, true},
                         {"12", "满50减10", "50", "10", "", false},
                         {"13", "支付宝专用", "1", "2", "zfb"}});
    KSPayVC* sheet = openReady();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(driver.tap(sheet->couponBtn()));
    KSCouponsVC* picker = nullptr;
    ASSERT_TRUE(until([&] {
        // The picker is presented before its list has arrived, so the wait covers both the
        // controller and its three entries.
        picker = dynamic_cast<KSCouponsVC*>(sheet->navigationController()->presentedViewController());
        return picker && picker->dataSource().size() == 3;
    }));
    const ChannelRequest listed = server.received("payxiao/getcoupons").at(0);
    // The list is asked for with the amount and the chosen pay type, since both decide which
    // coupons can be used.
    EXPECT_EQ(param(listed, "mm"), "6.00");
    EXPECT_EQ(param(listed, "paytype"), "ptb");
    EXPECT_EQ(param(listed, "z"), "player");
    EXPECT_EQ(picker->left(), 10);
    struct Card {
        const char* cid;
        bool usable;
        const char* kind;
        const char* money;
    };
    // At 6.00 with "ptb" chosen, coupon 11 passes its minimum of 5. Coupon 12 asks for 50, and 13
    // is bound to "zfb" although its minimum of 1 is met, so both are shown but disabled.
    const Card cards[] = {{"11", true, "通用券", "满5元可用"}, {"12", false, "专用券", "满50元可用"},
                          {"13", false, "通用券", "满1元可用"}};
    for (size_t row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        auto* cell = dynamic_cast<KSCouponsCell*>(picker->tableView()->cellForRow(row));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->model()->cid, cards[row].cid);
        EXPECT_EQ(cell->btn()->isEnabled(), cards[row].usable);
        EXPECT_EQ(cell->showL()->text(), cards[row].kind);
        EXPECT_EQ(cell->moneyL()->text(), cards[row].money);
    }
    // A disabled card's button does nothing; the usable one is chosen.
    driver.tap(dynamic_cast<KSCouponsCell*>(picker->tableView()->cellForRow(1))->btn());
    // The tap on the disabled card above must leave the sheet without a coupon.
    EXPECT_FALSE(sheet->couponsId().has_value());
    ASSERT_TRUE(driver.tap(dynamic_cast<KSCouponsCell*>(picker->tableView()->cellForRow(0))->btn()));
    EXPECT_EQ(sheet->couponsId().value_or(""), "11");
    EXPECT_EQ(sheet->couponBtn()->currentTitle(), "满5减1");
    // 6.00 less 1 is 5.00. The title changes with the choice itself, but this price comes from the
    // server and has to be waited for.
    ASSERT_TRUE(until([&] { return sheet->realMoney() == std::optional<std::string>("5.00"); }));
    EXPECT_EQ(sheet->realMoneyL()->text(), "5.00元");
    const ChannelRequest priced = server.received("pay/pre_pay").at(0);
    EXPECT_EQ(param(priced, "cid"), "11");
    EXPECT_EQ(param(priced, "z"), "ptb");
    // The original amount goes out, not a reduced one; otherwise a coupon could be taken off
    // twice.
    EXPECT_EQ(param(priced, "p"), "6.00");
    EXPECT_EQ(param(priced, "os"), "ios");
    settleScreens();
    EXPECT_FALSE(sheet->navigationController()->presentedViewController());

    // Another pay way drops the coupon and its price; a late price for the
    // old choice is dropped too.
    server.reply("pay/pre_pay", ChannelReply::scrambled(parse(R"({"code":1,"data":{"amount":"0.01","amount_str":"x"}})"))
                                    .after(std::chrono::milliseconds(200)));
    // Starts a price request for coupon 11 whose reply is held back for 200 ms. The row tap on the
    // next line changes the choice while that reply is still on its way.
    sheet->doPayCheck();
    ASSERT_TRUE(tapRow(sheet, 1));
    EXPECT_EQ(sheet->couponBtn()->currentTitle(), "选择抵扣券");
    EXPECT_FALSE(sheet->couponsId().has_value());
    settleScreens();
    // Had the late reply been accepted, this would read 0.01. The price is that of row 1, which
    // has no discount.
    EXPECT_EQ(*sheet->realMoney(), "6.00");
    // Clears the record as well as the replies, so the order read below is the one placed after
    // the coupon was dropped. Row 1 stays selected in the open sheet.
    server.clear();
    payments = ChannelPayments(server);
    payments.setPayWays({{"ptb", "平台币"}, {"zfb", "支付宝", PayCompletion::Settled}});
    ASSERT_TRUE(driver.tap(sheet->payBtn()));
    ASSERT_TRUE(until([&] { return !server.received("Unipay/pay").empty(); }));
    // The key must be missing altogether, not sent empty, and the charge is back to the full
    // amount.
    EXPECT_EQ(param(server.received("Unipay/pay")[0], "cid"), "(absent)");
    EXPECT_EQ(param(server.received("Unipay/pay")[0], "b"), "6.00");
}

// The server's prices (a pay way's amount, the price pay/pre_pay gives a
// coupon) go through the price reader: what it refuses leaves nothing to pay,
// and what it takes is shown and sent back with two decimals.
TEST_F(PaySheetTest, EveryPriceTheServerGivesIsReadAsAPrice) {
    // All amounts arrive as text. Zero, negative, empty, exponent and three-decimal forms are
    // refused; "5.5" is taken and padded to "5.50".
    struct Case {
        const char* amount;
        const char* taken;  // nullptr: refused
    } cases[] = {{"0", nullptr},      {"0.00", nullptr}, {"-6.00", nullptr}, {"abc", nullptr},
                 {"", nullptr},       {"1e99", nullptr}, {"6.001", nullptr}, {"5.5", "5.50"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("pre_pay amount \"") + c.amount + "\"");
        server.clear();
        payments = ChannelPayments(server);
        payments.setPayWays({{"ptb", "平台币"}});
        KSPayVC* sheet = openReady();
        ASSERT_TRUE(sheet);
        // The display text is deliberately no number, so a sheet that took its price from there
        // would be noticed.
        ge::ValueMap data{{"amount", ge::Value(c.amount)}, {"amount_str", ge::Value("shown")}};
        server.reply("pay/pre_pay", ChannelReply::scrambled(ge::Value(ge::ValueMap{{"code", ge::Value(1)},
                                                                                  {"data", ge::Value(data)}})));
        sheet->doPayCheck();
        // The sheet starts at 6.00 from its pay way, so any change marks the reply as handled: to
        // 5.50, or to no price at all. A refused price must clear the earlier one, not leave 6.00
        // payable.
        ASSERT_TRUE(until([&] { return sheet->realMoney() != std::optional<std::string>("6.00"); }));
        settleScreens();
        if (c.taken) {
            EXPECT_EQ(sheet->realMoney().value_or("(none)"), c.taken);
        } else {
            // The streamed value is evaluated only if the check fails, which is when the optional
            // holds something, so it is not dereferenced while empty.
            EXPECT_FALSE(sheet->realMoney()) << *sheet->realMoney();
            driver.tap(sheet->payBtn());
            settleScreens();
            // Without a price, the pay button must not send an order.
            EXPECT_TRUE(server.received("Unipay/pay").empty());
        }
        // (A sheet that paid has closed itself.)
        if (KSPayVC* still = KSPayVC::current()) still->popAction();
        ASSERT_TRUE(until([this] { return sheetGone(); }));
    }
    // A pay way whose own amount is refused is no price either.
    for (const char* amount : {"0", "-1", "x"}) {
        SCOPED_TRACE(std::string("pay way amount \"") + amount + "\"");
        server.clear();
        // money_str holds a valid 6.00 beside the refused amount. The sheet must not fall back on
        // it, or on the amount it was opened with.
        ge::ValueMap way{{"paytype", ge::Value("ptb")}, {"name", ge::Value("平台币")}, {"amount", ge::Value(amount)},
                         {"amount_str", ge::Value("shown")}, {"money_str", ge::Value("6.00")}};
        server.reply("Pay/getPayWay", ChannelReply::scrambled(ge::Value(ge::ValueMap{
                                          {"code", ge::Value(1)}, {"data", ge::Value(ge::ValueVector{ge::Value(way)})}})));
        // open() is used because no price is expected, so waiting for one would fail.
        KSPayVC* sheet = open();
        ASSERT_TRUE(sheet);
        settleScreens();
        EXPECT_FALSE(sheet->realMoney()) << *sheet->realMoney();
        driver.tap(sheet->payBtn());
        settleScreens();
        EXPECT_TRUE(server.received("Unipay/pay").empty());
        // (A sheet that paid has closed itself.)
        if (KSPayVC* still = KSPayVC::current()) still->popAction();
        ASSERT_TRUE(until([this] { return sheetGone(); }));
    }
}

// Looks at the result from the server's side. The sheet showing 5.00 is not enough; the recorded
// order must carry the coupon's id, the charge of 6.00 − 1 = 5.00 and the paid state.
TEST_F(PaySheetTest, AnOrderWithACouponIsChargedTheServersPrice) {
    payments.setCoupons({{"11", "满5减1", "5", "1"}});
    KSPayVC* sheet = openReady();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(driver.tap(sheet->couponBtn()));
    KSCouponsVC* picker = nullptr;
    // The single entry must have arrived before its cell can be fetched and tapped.
    ASSERT_TRUE(until([&] {
        picker = dynamic_cast<KSCouponsVC*>(sheet->navigationController()->presentedViewController());
        return picker && picker->dataSource().size() == 1;
    }));
    ASSERT_TRUE(driver.tap(dynamic_cast<KSCouponsCell*>(picker->tableView()->cellForRow(0))->btn()));
    ASSERT_TRUE(until([&] { return sheet->realMoney() == std::optional<std::string>("5.00"); }));
    settleScreens();
    ASSERT_TRUE(driver.tap(sheet->payBtn()));
    ASSERT_TRUE(until([&] { return results.total() > 0; }));
    EXPECT_EQ(results.successes, 1);
    // Asserted before indexing, and it also shows that the one tap placed just one order.
    ASSERT_EQ(payments.orders().size(), 1u);
    EXPECT_EQ(payments.orders()[0].cid, "11");
    EXPECT_EQ(payments.orders()[0].charged, "5.00");
    EXPECT_TRUE(payments.orders()[0].paid);
}

// The wider margin of 40 needs three things at once: a screen wider than high, a bottom inset, and
// a recent enough system. The other cases each take one away: no inset, portrait, and version
// 10.3, which keeps 10 even though an inset of 34 is set.
TEST_F(PaySheetTest, ThePickerInsetsItsPanelBesideAHomeIndicatorInLandscape) {
    struct Case {
        double width, height, inset;
        const char* version;
        double left;
    };
    // A copy, because current() hands out the shared object that the loop changes. It is written
    // back at the end so that later tests see the device as it was.
    const platform::DeviceInfo saved = platform::DeviceInfo::current();
    for (Case c : {Case{812, 375, 34, "12.0", 40}, Case{667, 375, 0, "12.0", 10}, Case{375, 812, 34, "12.0", 10},
                   Case{812, 375, 34, "10.3", 10}}) {
        SCOPED_TRACE(c.width);
        ui::Application::shared().setMainScreenBounds({0, 0, c.width, c.height});
        platform::DeviceInfo::current().bottomSafeAreaInset = c.inset;
        platform::DeviceInfo::current().systemVersion = c.version;
        ge::RefPtr<KSCouponsVC> picker = ui::make<KSCouponsVC>();
        // Called to load the view, which must have happened before left() is read. A new picker is
        // made per case, so no margin carries over from the previous screen.
        picker->view();
        EXPECT_EQ(picker->left(), c.left);
        settle();
    }
    platform::DeviceInfo::current() = saved;
}

// Feeds results straight into the plug, without a sheet or a server. There is no fixture here, so
// the test resets the shared plug itself at both ends.
TEST(PayPlugTest, ResultStatusesBecomeMessagesAndErrors) {
    struct Case {
        std::optional<std::string> status;
        const char* message;
        bool error;
        const char* domain;
        long long code;
    };
    KSPayPlug* plug = KSPayPlug::sharedInstance();
    plug->reset();
    // A status becomes the error's numeric code, so "6001" gives 6001. A result without a status
    // counts as a failure with code 0, never as a success, and 6001 alone gets the wording for a
    // cancel.
    for (const Case& c : {Case{"9000", "充值成功", false, "", 0}, Case{"6001", "取消充值", true, "支付失败,用户取消支付", 6001},
                          Case{"4000", "充值失败", true, "支付失败", 4000}, Case{std::nullopt, "充值失败", true, "支付失败", 0}}) {
        SCOPED_TRACE(c.message);
        int calls = 0;
        std::string message;
        std::optional<KSPayError> error;
        plug->payWay = 7;  // starts nothing, only stores the block
        plug->doPay([&](unsigned long, const std::string& text, const std::optional<KSPayError>& failure) {
            ++calls;
            message = text;
            error = failure;
        });
        ge::ValueMap result{{"memo", ge::Value("memo text")}};
        // For the case without a status the key is left out entirely, instead of being set to an
        // empty text.
        if (c.status) result["resultStatus"] = ge::Value(*c.status);
        plug->setAlipayResultDic(result);
        // Checked at once, with no waiting: the block runs inside setAlipayResultDic.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(message, c.message);
        ASSERT_EQ(error.has_value(), c.error);
        if (error) {
            EXPECT_EQ(error->domain, c.domain);
            EXPECT_EQ(error->code, c.code);
            // The payment app's memo is passed on unchanged, so the caller can see the reason
            // given.
            EXPECT_EQ(error->userInfo.at("ErrorInfo").asString(), "memo text");
        }
        // One result per payment: a replayed result reaches nobody.
        plug->setAlipayResultDic(result);
        EXPECT_EQ(calls, 1);
        // The block is let go after its one call, which is what keeps the replay silent and frees
        // whatever it captured.
        EXPECT_FALSE(plug->block);
    }
    // Proves that the pay way used above handed no order to the payment app.
    EXPECT_TRUE(platform::PaymentApp::shared().orders().empty());
    plug->reset();
}

// The host must be exactly "safepay". "safepayx" is refused although it begins the same way, and
// so are a URL with another host and a bare word without a scheme. The first case sends a space,
// an ampersand and Chinese text through resultURL and expects them back unchanged, so the
// ampersand must not split the memo.
TEST(PayPlugTest, ResultURLsAreReadOnlyFromTheSafepayHost) {
    struct Case {
        std::string url;
        bool read;
        // Null means that the key is expected to be missing. Broken percent sequences are kept as
        // they stand: "%zz" and a lone "%" come back literally and do not make the URL unreadable.
        const char* status;
        const char* memo;
    };
    const std::string scheme = "KestroAliPayScheme77";
    for (const Case& c :
         {Case{platform::PaymentApp::resultURL(scheme, "9000", "付款 成功&ok"), true, "9000", "付款 成功&ok"},
          Case{scheme + "://safepay/", true, nullptr, nullptr},
          Case{scheme + "://safepay/?resultStatus=%zz&memo=%", true, "%zz", "%"},
          Case{scheme + "://safepayx/?resultStatus=9000", false, nullptr, nullptr},
          Case{scheme + "://KES_QUICK&a&b", false, nullptr, nullptr}, Case{"safepay", false, nullptr, nullptr}}) {
        SCOPED_TRACE(c.url);
        // An optional map tells "called with an empty result" from "not called". The URL with no
        // query belongs to the first kind: it is read, and its map has neither key.
        std::optional<ge::ValueMap> got;
        bool read = platform::PaymentApp::shared().processOrderWithPaymentResult(
            c.url, [&](const ge::ValueMap& result) { got = result; });
        EXPECT_EQ(read, c.read);
        // The return value and the callback must agree: a refused URL returns false and the
        // callback is not run.
        EXPECT_EQ(got.has_value(), c.read);
        if (!got) continue;
        // A missing key becomes "-" on both sides, so absence can be compared as text and at() is
        // not reached for a key that is not there.
        EXPECT_EQ(got->count("resultStatus") ? got->at("resultStatus").asString() : "-", c.status ? c.status : "-");
        EXPECT_EQ(got->count("memo") ? got->at("memo").asString() : "-", c.memo ? c.memo : "-");
    }
}

}  // namespace
