// The bill screen against the local server: the path, "screen" filter and
// menu of each kind and type, the signs of the rows, a refused page.
#include <gtest/gtest.h>

#include "ChannelServerFixture.h"
#include "channel/usercentre/KSSuBillVC.h"
#include "views/Window.h"

namespace ui = platform::ui;
using channeltest::ChannelReply;

namespace {

// Drives a bill screen with button taps and compares the requests the local server recorded with
// the rows, menu and messages the screen then shows. SetUp gives the six bill paths the same
// one-row reply, so differences between kinds and types come from the screen and not from the
// data. open() builds a screen for one pair of flags, and last() reads back the newest request.
// Replies arrive asynchronously, so a tap has to be followed by settle() before its effect is
// checked.
class BillsTest : public channeltest::ServerFixture {
protected:
    void SetUp() override {
        // The base SetUp must run first: it drops the old ShareVale instance and points the
        // settings at the server, so a user name set earlier would be lost.
        ServerFixture::SetUp();
        writeBundle("KS.plist", channeltest::plist({{"KESTRO_APPID", "5"}}));
        ShareVale::sharedInstance()->setUserName(std::string("ann01"));
        for (const char* path : {"Userexpand/getptblog", "Userexpand/payptblog", "Sdkhome/getstarcoinlog",
                                 "Sdkhome/paystarcoinlog", "Sdkhome/getdjqlog", "Sdkhome/paydjqlog"})
            server.reply(path, ChannelReply::json(rows));
    }
    void TearDown() override {
        // Lets running requests and queued callbacks finish first, because the base TearDown
        // cancels whatever is still in flight.
        channeltest::settle();
        ServerFixture::TearDown();
    }
    // Two flags choose among three kinds: ptb alone is platform coins, stars alone is star coins,
    // and neither is vouchers. They are set before view() is first called here, and the settling
    // lets the first page arrive before the caller looks.
    ge::RefPtr<KSSuBillVC> open(bool ptb, bool stars) {
        auto bill = ui::make<KSSuBillVC>();
        bill->isPtb = ptb;
        bill->isStars = stars;
        bill->view()->setFrame({0, 0, 375, 600});
        channeltest::settle();
        return bill;
    }
    // The path and "screen" of the latest request.
    std::pair<std::string, std::string> last() {
        auto all = server.received();
        // With no request, or one without readable parameters, the result is a pair of empty
        // strings, which fails a comparison instead of dereferencing nothing.
        if (all.empty() || !all.back().parameters) return {};
        return {all.back().path, all.back().parameters->at("screen").asString()};
    }
    ge::Value rows = channeltest::parse(
        R"({"a":1,"c":{"now_page":1,"total_page":1,"lists":[{"time":"2024-01-02","remark":"充值","money":5}]}})");
};

TEST_F(BillsTest, EachKindAndTypeAsksItsPathWithItsFilter) {
    struct Case {
        const char* name;
        bool ptb, stars;
        const char* firstPath;
        const char* menuTitle;  // null: no menu shown
        const char* spendingPath;
        const char* spendingMenu;  // null: menu hidden
    } cases[] = {
        {"platform coins", true, false, "Userexpand/getptblog", nullptr, "Userexpand/payptblog", nullptr},
        {"star coins", false, true, "Sdkhome/getstarcoinlog", "后台发放", "Sdkhome/paystarcoinlog", nullptr},
        {"vouchers", false, false, "Sdkhome/getdjqlog", "后台代充", "Sdkhome/paydjqlog", "游戏充值"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        for (const char* path : {c.firstPath, c.spendingPath}) server.reply(path, ChannelReply::json(rows));
        auto bill = open(c.ptb, c.stars);
        EXPECT_EQ(last(), (std::pair<std::string, std::string>{c.firstPath, "0"}));
        // The menu may be absent in two ways, never added to a parent or added and hidden, and
        // both count as not shown. Star coins show it for the first type and lose it for the
        // second.
        auto menuShown = [&] { return bill->menu()->superview() && !bill->menu()->isHidden(); };
        EXPECT_EQ(menuShown(), c.menuTitle != nullptr);
        if (c.menuTitle) {
            EXPECT_EQ(bill->menu()->title(), c.menuTitle);
        }
        auto* cell = dynamic_cast<KSSuBillCell*>(bill->tableView()->cellForRow(0));
        // The cast gives null for a missing row or another cell class, so the test stops here
        // before using the cell.
        ASSERT_TRUE(cell);
        // The server sends a plain 5 for both types. The sign is the screen's own work: "+5" here
        // and "-5" after switching to spending.
        EXPECT_EQ(cell->numL->text(), "+5");
        EXPECT_EQ(cell->extL->text(), "充值");
        EXPECT_EQ(cell->timeL->text(), "2024-01-02");

        // The selected type again sends nothing.
        size_t before = server.received().size();
        bill->oneBtn->sendActions(ui::ControlEvent::TouchUpInside);
        channeltest::settle();
        EXPECT_EQ(server.received().size(), before);

        bill->twoBtn->sendActions(ui::ControlEvent::TouchUpInside);
        channeltest::settle();
        // Switching type changes both the path and the default filter, from "0" for the first type
        // to "1" for spending.
        EXPECT_EQ(last(), (std::pair<std::string, std::string>{c.spendingPath, "1"}));
        EXPECT_EQ(bill->indicator->center().x, bill->twoBtn->center().x);
        EXPECT_EQ(menuShown(), c.spendingMenu != nullptr);
        if (c.spendingMenu) {
            EXPECT_EQ(bill->menu()->title(), c.spendingMenu);
        }
        cell = dynamic_cast<KSSuBillCell*>(bill->tableView()->cellForRow(0));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->numL->text(), "-5");
    }
}

TEST_F(BillsTest, MenuOptionsFilterTheList) {
    auto window = ui::Window::create({0, 0, 375, 600});
    auto bill = open(false, false);
    // The screen needs a window here because the opened option list is attached to the window and
    // not to the bill's own view.
    window->addSubview(bill->view());
    bill->twoBtn->sendActions(ui::ControlEvent::TouchUpInside);
    channeltest::settle();
    bill->menu()->titleButton()->sendActions(ui::ControlEvent::TouchUpInside);
    auto options = bill->menu()->optionButtons();
    // Stops the test before options[1] is read if the list did not open with both entries.
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[1]->currentTitle(), "代理撤回");
    // The list hangs in the window, where touches reach it.
    EXPECT_EQ(options[1]->window(), window.get());
    options[1]->sendActions(ui::ControlEvent::TouchUpInside);
    channeltest::settle();
    EXPECT_FALSE(bill->menu()->isShowingOptions());
    // The second option sends filter "2" on the same spending path. The first, which is the
    // default after switching, sends "1".
    EXPECT_EQ(last(), (std::pair<std::string, std::string>{"Sdkhome/paydjqlog", "2"}));
    EXPECT_EQ(bill->menu()->title(), "代理撤回");
}

TEST_F(BillsTest, ARefusedFirstPageKeepsTheRowsAndShowsTheMessage) {
    auto bill = open(true, false);
    ASSERT_EQ(bill->dataSource().size(), 1u);
    // An "a" of 0 marks the reply as refused, and "b" carries the text the user should see.
    server.reply("Userexpand/payptblog", ChannelReply::json(channeltest::parse(R"({"a":0,"b":"请稍后再试"})")));
    bill->twoBtn->sendActions(ui::ControlEvent::TouchUpInside);
    channeltest::settle();
    // The row still present is the one loaded for the first type, since the spending page
    // delivered none.
    EXPECT_EQ(bill->dataSource().size(), 1u);
    bool toast = false;
    // Looks exactly two levels down, for a label inside a box that is a direct child of the
    // screen's view.
    for (auto& view : bill->view()->subviews())
        for (auto& child : view->subviews())
            if (auto* label = dynamic_cast<ui::Label*>(child.get()); label && label->text() == "请稍后再试") toast = true;
    EXPECT_TRUE(toast);
    // Odd replies add no rows and break nothing.
    for (const char* odd : {R"({"a":1,"c":[]})", R"({"a":1,"c":{"lists":{"x":1},"now_page":"abc"}})", R"([1])"}) {
        // Each reply has a wrong shape at a different depth: a list where "c" should be a
        // dictionary, a dictionary for "lists" with a page number that is no number, and a list as
        // the whole reply.
        server.reply("Userexpand/getptblog", ChannelReply::json(channeltest::parse(odd)));
        bill->oneBtn->sendActions(ui::ControlEvent::TouchUpInside);
        channeltest::settle();
        // A tap on the selected type sends nothing, so the test has to leave the first type before
        // the next odd reply can be fetched. The spending path still answers with the refusal set
        // above.
        bill->twoBtn->sendActions(ui::ControlEvent::TouchUpInside);
        channeltest::settle();
    }
    EXPECT_TRUE(bill->dataSource().empty());
    EXPECT_EQ(bill->tableView()->rowCount(), 0u);
}

}  // namespace
