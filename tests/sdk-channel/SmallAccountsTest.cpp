// Small-account management against the local server's user-centre state:
// the list with roles on demand, adding and renaming within the length
// limit, refusals and lost requests, the logout, and the user home's way in.
#include <gtest/gtest.h>

#include "UserCentreListsFixture.h"
#include "channel/usercentre/KSSuCouponVC.h"
#include "channel/usercentre/KSSuSubNameVC.h"
#include "channel/usercentre/KSSuUserVC.h"
#include "views/ProgressHUD.h"

namespace ui = platform::ui;
using channeltest::ChannelReply;

namespace {

// Drives the small-account page as a player would, by pressing its buttons, filling in alerts and
// tapping rows, and judges the outcome by three things: the requests the local server received,
// the rows the page holds and the toasts shown. By default the fixture's simulated user centre
// answers; a test that needs a refusal or a lost request clears the handler of that path and
// queues a scripted reply. The alert presenter, the clock and ShareVale are shared objects, so
// steps within a test build on what earlier steps left there. Results are read after settling,
// except where a test looks at a request still in flight.
class SmallAccountsTest : public channeltest::UserCentreListsFixture {
protected:
    KSSuSubNameVC* open() {
        auto page = ui::make<KSSuSubNameVC>();
        // The icon address is unusable on purpose, so the tests that start here also show that the
        // page works without its avatar.
        page->iconUrl = "not an address";
        return show(page);
    }
    std::vector<std::string> nicknames(KSSuSubNameVC* page) {
        std::vector<std::string> names;
        for (auto& row : page->dataSource()) names.push_back(row->nickname);
        return names;
    }
    // Types the name in the alert on screen and presses "确认".
    void confirm(const std::string& name) {
        // An alert must already be up. The ASSERT leaves just this helper, not the calling test,
        // so a missing alert is reported here and the test runs on. Settling at the end lets the
        // request and its reply go through before the caller checks anything.
        auto& alerts = platform::AlertPresenter::shared();
        ASSERT_TRUE(alerts.topAlert());
        alerts.topAlert()->setTextFieldText(0, name);
        alerts.tapButton("确认");
        channeltest::settle();
    }
    KSSuSuNameCell* cell(KSSuSubNameVC* page, size_t row) {
        // The cast gives null for a missing cell or one of another class. Fetch the cell again
        // after a row is redrawn, because the table may hold a new object for it.
        return dynamic_cast<KSSuSuNameCell*>(page->tableView->cellForRow(row));
    }
};

TEST_F(SmallAccountsTest, ListsTheSmallAccountsWithTheirRolesOnDemand) {
    auto* page = open();
    EXPECT_EQ(page->navigationItem().title, "小号管理");
    EXPECT_EQ(page->nameL->text(), "ann01");
    // The three parameters come from the fixture's login, so a wrong login fails here and not as a
    // puzzling list below.
    EXPECT_EQ(lastParameter(KSSuSubNameVC::kListPath, "gid"), "77");
    EXPECT_EQ(lastParameter(KSSuSubNameVC::kListPath, "appid"), "5");
    EXPECT_EQ(lastParameter(KSSuSubNameVC::kListPath, "token"), "tok-1");
    ASSERT_EQ(nicknames(page), (std::vector<std::string>{"小号一", "小号二"}));
    auto* first = cell(page, 0);
    auto* second = cell(page, 1);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->lastL->isHidden());
    EXPECT_TRUE(second->lastL->isHidden());
    EXPECT_EQ(first->roleL->text(), "角色名：剑客");
    EXPECT_EQ(first->levelL->text(), "等级：30");
    EXPECT_EQ(first->serverL->text(), "区服：一区");
    EXPECT_TRUE(first->titlesView->isHidden());
    // A closed row is 66 high. Opening it adds 30, which makes 96, and the arrow's btnBottom grows
    // by the same 30, from 10 to 40.
    EXPECT_EQ(page->tableView->cellForRow(0)->frame().height, 66);

    // The arrow expands one row and redraws only that row.
    first->btn->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_TRUE(page->dataSource()[0]->isShow);
    auto* expanded = cell(page, 0);
    ASSERT_TRUE(expanded);
    EXPECT_EQ(expanded->frame().height, 96);
    EXPECT_FALSE(expanded->titlesView->isHidden());
    EXPECT_TRUE(expanded->btn->isSelected());
    EXPECT_EQ(expanded->btnBottom, 40);
    // The same pointer as before proves that row 1 was not rebuilt; it was merely moved down, from
    // 66 to 96, to start where the opened row ends.
    EXPECT_EQ(cell(page, 1), second);
    EXPECT_EQ(second->frame().y, 96);
    expanded->btn->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(cell(page, 0)->frame().height, 66);
    EXPECT_EQ(cell(page, 0)->btnBottom, 10);
    // A tap on the arrow is not a tap on the row.
    EXPECT_FALSE(platform::AlertPresenter::shared().topAlert());
}

// The limit counts UTF-16 units, not bytes or characters. Eight Chinese characters take 24 bytes
// in UTF-8 but 8 units, so they pass; four emoji are 4 characters but 8 units, so one more letter
// makes 9 and is refused.
TEST_F(SmallAccountsTest, AddsNamesOfOneToEightUnits) {
    auto* page = open();
    struct Case {
        const char* name;
        bool sent;
    } cases[] = {
        {"", false},
        {"123456789", false},
        {"八个字的名字八个", true},      // 8 units
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", true},  // 4 emoji, 8 units
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "a", false},  // 9 units
        {"a", true},
    };
    // Both counters run on through the table, with rows starting at the two accounts listed on
    // opening. Three of the six names are sent, so the loop ends at 3 adds and 5 rows.
    size_t adds = 0, rows = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this step the toast of a refused name would still be up in the next case, and an
        // accepted name would seem to have been refused.
        ui::Clock::shared().advance(3);  // the last toast is gone
        page->addBtn->sendActions(ui::ControlEvent::TouchUpInside);
        auto* alert = platform::AlertPresenter::shared().topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "添加新小号");
        EXPECT_EQ(alert->textFieldPlaceholder(0), "名称不能超过8个字符");
        EXPECT_EQ(alert->actions().front().style, platform::AlertActionStyle::Destructive);
        confirm(c.name);
        if (c.sent) ++adds, ++rows;
        // The total must stay put for a refused name, which shows that the length check comes
        // before the network and not after a server's refusal.
        EXPECT_EQ(asked(KSSuSubNameVC::kAddPath).size(), adds);
        EXPECT_EQ(page->dataSource().size(), rows);
        EXPECT_EQ(toastShown("请输入有效字符"), !c.sent);
        EXPECT_FALSE(ui::ProgressHUD::HUDForView(page->view()));
    }
    EXPECT_EQ(lastParameter(KSSuSubNameVC::kAddPath, "z"), "ann01");
    EXPECT_EQ(lastParameter(KSSuSubNameVC::kAddPath, "c"), "77");
    EXPECT_EQ(lastParameter(KSSuSubNameVC::kAddPath, "x"), "a");
    // The new name is checked on both sides: in the server's own records and as the last row of
    // the page.
    EXPECT_EQ(centre->smallAccounts("ann01").back().nickname, "a");
    EXPECT_EQ(nicknames(page).back(), "a");

    // A refusal shows "小号" and the server's message; a lost request only ends the HUD.
    server.answer(KSSuSubNameVC::kAddPath, {});
    server.reply(KSSuSubNameVC::kAddPath,
                 ChannelReply::scrambled(channeltest::parse(R"({"code":0,"msg":"数量已达上限"})")));
    // Calling the method directly skips the alert. The HUD is checked before settling, while the
    // request is still open, and again once the reply is in.
    page->addSubNameWithName("再来一个");
    EXPECT_TRUE(ui::ProgressHUD::HUDForView(page->view()));
    channeltest::settle();
    EXPECT_TRUE(toastShown("小号数量已达上限"));
    EXPECT_FALSE(ui::ProgressHUD::HUDForView(page->view()));
    server.reply(KSSuSubNameVC::kAddPath, ChannelReply::reset());
    // The number of list requests is noted first, to show that a lost add does not make the page
    // load its list again.
    const size_t lists = asked(KSSuSubNameVC::kListPath).size();
    page->addSubNameWithName("再来一个");
    channeltest::settle();
    EXPECT_FALSE(ui::ProgressHUD::HUDForView(page->view()));
    EXPECT_EQ(asked(KSSuSubNameVC::kListPath).size(), lists);
}

// One add per intent: while the server is slow to answer, the add button is
// off and a second confirm (of an alert opened before) sends nothing.
TEST_F(SmallAccountsTest, AnAddInFlightTakesNoSecondConfirm) {
    using namespace std::chrono_literals;
    auto* page = open();
    server.answer(KSSuSubNameVC::kAddPath, {});
    // The delay of 200 ms keeps the first add open long enough for the second attempt to fall
    // inside it.
    server.reply(KSSuSubNameVC::kAddPath,
                 ChannelReply::scrambled(channeltest::parse(R"({"code":0,"msg":"数量已达上限"})")).after(200ms));
    // The steps of confirm() are written out here because that helper settles at the end, and the
    // button has to be looked at before the answer is in.
    page->addBtn->sendActions(ui::ControlEvent::TouchUpInside);
    auto& alerts = platform::AlertPresenter::shared();
    ASSERT_TRUE(alerts.topAlert());
    alerts.topAlert()->setTextFieldText(0, "a");
    alerts.tapButton("确认");
    // Waits until the server holds the request, not until it has answered, so the next line sees
    // the button in its waiting state.
    ASSERT_TRUE(channeltest::drainUntil([&] { return asked(KSSuSubNameVC::kAddPath).size() == 1; }));
    EXPECT_FALSE(page->addBtn->isEnabled()) << "off while the add is out";
    // A direct call goes past the disabled button, so it is the method itself that has to turn the
    // second name away.
    page->addSubNameWithName("b");
    ASSERT_TRUE(channeltest::drainUntil([&] { return toastShown("小号数量已达上限"); }));
    // Settling before the count gives a wrongly sent second add time to arrive and be noticed.
    channeltest::settle();
    EXPECT_EQ(asked(KSSuSubNameVC::kAddPath).size(), 1u) << "one add for the confirms";
    EXPECT_TRUE(page->addBtn->isEnabled());
}

TEST_F(SmallAccountsTest, ATapOnARowRenamesIt) {
    auto* page = open();
    // Rows count from zero, so this is the second account, whose user name ann01_x2 must appear in
    // the rename request.
    page->tableView->selectRow(1);
    auto* alert = platform::AlertPresenter::shared().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "修改小号昵称");
    confirm("123456789");
    EXPECT_TRUE(toastShown("请输入有效字符"));
    EXPECT_TRUE(asked(KSSuSubNameVC::kRenamePath).empty());

    // The refused name used up the alert, so the row is tapped again to get a new one.
    page->tableView->selectRow(1);
    confirm("新名字");
    EXPECT_EQ(lastParameter(KSSuSubNameVC::kRenamePath, "xiaohao"), "ann01_x2");
    EXPECT_EQ(lastParameter(KSSuSubNameVC::kRenamePath, "nickname"), "新名字");
    EXPECT_EQ(lastParameter(KSSuSubNameVC::kRenamePath, "token"), "tok-1");
    EXPECT_EQ(nicknames(page), (std::vector<std::string>{"小号一", "新名字"}));

    // Refused: the server's message; lost: "服务器错误"; the rows stay.
    struct Case {
        ChannelReply reply;
        const char* toast;
    } cases[] = {{ChannelReply::scrambled(channeltest::parse(R"({"a":0,"b":"昵称已存在"})")), "昵称已存在"},
                 {ChannelReply::reset(), "服务器错误"}};
    // From here the scripted replies decide the outcome. Both cases try to rename row 0, and its
    // old name must survive, so the page may not show a new name before the server has agreed.
    server.answer(KSSuSubNameVC::kRenamePath, {});
    for (const Case& c : cases) {
        server.reply(KSSuSubNameVC::kRenamePath, c.reply);
        page->doEditSubNameWithModel(page->dataSource()[0], "别名");
        channeltest::settle();
        EXPECT_TRUE(toastShown(c.toast)) << c.toast;
        EXPECT_EQ(nicknames(page), (std::vector<std::string>{"小号一", "新名字"}));
    }
    // A small account of another player is refused by the server.
    server.answer(KSSuSubNameVC::kRenamePath, [this](const channeltest::ChannelRequest& request) {
        return *centre->answer(request);
    });
    // The model is built by hand, since the player's own list does not offer another player's
    // account; the user name is all that this case sets.
    auto foreign = std::make_shared<KSSuSubNameModel>();
    foreign->username = "bob_x1";
    page->doEditSubNameWithModel(foreign, "抢来的");
    channeltest::settle();
    EXPECT_TRUE(toastShown("小号不存在"));
    // The toast alone would not prove a refusal, so the other player's stored nickname is read
    // too.
    EXPECT_EQ(centre->smallAccounts("bob").front().nickname, "别人的");
}

TEST_F(SmallAccountsTest, OddListsAndFailures) {
    server.answer(KSSuSubNameVC::kListPath, {});
    // The list mixes a plain entry, a bare string and an entry whose nickname is an object. All
    // three keep their place as rows, and the bare string becomes a row with an empty name. A
    // lasttime is enough to show the label on the third.
    server.reply(KSSuSubNameVC::kListPath, ChannelReply::scrambled(channeltest::parse(
                                                R"({"a":1,"c":[{"nickname":"一"},"odd",{"nickname":{"x":1},"lasttime":"T"}]})")));
    auto* page = open();
    ASSERT_EQ(page->dataSource().size(), 3u);
    EXPECT_EQ(cell(page, 1)->nameL->text(), "");
    EXPECT_FALSE(cell(page, 2)->lastL->isHidden());
    // The order of the cases matters, because the page keeps its rows from one load to the next: a
    // refusal leaves the 3 rows, an object in place of the list empties them, a good list gives 1,
    // a missing list 0, and the lost request keeps that 0.
    struct Case {
        ChannelReply reply;
        size_t rows;
        const char* toast;  // null: none
    } cases[] = {
        {ChannelReply::scrambled(channeltest::parse(R"({"a":0,"b":"x"})")), 3, nullptr},   // refused: nothing
        {ChannelReply::scrambled(channeltest::parse(R"({"a":1,"c":{"nickname":"x"}})")), 0, nullptr},
        {ChannelReply::scrambled(channeltest::parse(R"({"a":1,"c":[{"nickname":"二"}]})")), 1, nullptr},
        {ChannelReply::scrambled(channeltest::parse(R"({"a":1})")), 0, nullptr},
        {ChannelReply::reset(), 0, "服务器错误"},
    };
    for (const Case& c : cases) {
        server.reply(KSSuSubNameVC::kListPath, c.reply);
        page->loadData();
        channeltest::settle();
        EXPECT_EQ(page->dataSource().size(), c.rows);
        // The table has to follow the data source after each load; a count left over from before
        // would ask for rows that are gone.
        EXPECT_EQ(page->tableView->rowCount(), c.rows);
        if (c.toast) {
            EXPECT_TRUE(toastShown(c.toast));
        }
    }
    // A foreign token lists nothing (the server refuses it) and shows nothing.
    server.answer(KSSuSubNameVC::kListPath, [this](const channeltest::ChannelRequest& request) {
        return *centre->answer(request);
    });
    // The login is changed after the page was opened, so the next load has to read the token
    // afresh for the server to refuse it.
    ShareVale::sharedInstance()->loginToken = "tok-b";
    page->loadData();
    channeltest::settle();
    EXPECT_EQ(page->dataSource().size(), 0u);

    // Without a logout block the button does nothing.
    page->logoutBtn->sendActions(ui::ControlEvent::TouchUpInside);
}

// The user home's buttons: the coupon centre, and the small accounts with
// the home's avatar and a logout that is the home's.
TEST_F(SmallAccountsTest, TheUserHomeOpensBothPages) {
    server.reply("sdkhomexiaov2/index", ChannelReply::scrambled(channeltest::parse(
                                            R"({"a":1,"c":{"uinfo":{"avatar":"https://127.0.0.1:1/a.png"}}})")));
    auto home = ui::make<KSSuUserVC>();
    int logouts = 0;
    // The block counts its calls, which lets the end of the test show that the small-account page
    // was given this very block.
    home->logoutBlock = [&] { ++logouts; };
    show(home);
    home->couponBtn->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_TRUE(dynamic_cast<KSSuCouponVC*>(navigation->topViewController()));
    // The coupon page is popped without animation, so the home is on top again before its second
    // button is pressed.
    navigation->popViewController(false);
    home->subNameBtn->sendActions(ui::ControlEvent::TouchUpInside);
    auto* page = dynamic_cast<KSSuSubNameVC*>(navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->iconUrl, "https://127.0.0.1:1/a.png");
    // Asking for the view makes sure it is loaded before its logout button is used.
    page->view();
    channeltest::settle();
    page->logoutBtn->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(logouts, 1);
    // The page writes no stored login value.
    EXPECT_EQ(ShareVale::sharedInstance()->xiaohao_id->asInt(), 7);
}

}  // namespace
