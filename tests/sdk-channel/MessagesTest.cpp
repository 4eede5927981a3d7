// The message centre against the local server: a message marked read once
// (on the server's yes only), the unread dot by the read mark, a refused or
// odd page, and a late reply for a screen that is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "ChannelServerFixture.h"
#include "channel/usercentre/KSSuWebVC.h"
#include "channel/usercentre/KSUserMsgVC.h"
#include "views/Clock.h"
#include "views/NavigationController.h"

namespace ui = platform::ui;
using channeltest::ChannelReply;
using channeltest::ChannelRequest;
using channeltest::showsText;

namespace {

// Row 0 (id 31, status "0") is the unread message, row 1 (id 32, status "1") the read one; the
// tests go by these positions.
const char* kPage = R"({"a":1,"nowpage":1,"allnum":1,"c":[
    {"id":31,"status":"0","title":"Server upkeep","content":"Tonight","addtime":"2024-05-01","url":"http://127.0.0.1:1/m/31"},
    {"id":32,"status":"1","title":"Welcome","content":"Hi","addtime":"2024-04-01","url":"http://127.0.0.1:1/m/32"}]})";

class MessagesTest : public channeltest::ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        ShareVale* session = ShareVale::sharedInstance();
        session->setUserName(std::string("ann01"));
        session->loginToken = "tok-1";
        server.reply(KSUserMsgVC::kListPath, ChannelReply::json(channeltest::parse(kPage)));
        // The read mark is accepted only for the session's own token.
        server.answer(KSUserMsgVC::kReadPath, [this](const ChannelRequest& request) {
            // The key is looked for before at() reads it, so a request without a token gets a 0
            // like one with a wrong token.
            bool owner = request.parameters && request.parameters->count("token") &&
                         request.parameters->at("token").asString() == "tok-1";
            return ChannelReply::json(ge::Value(ge::ValueMap{{"a", ge::Value(owner && readAccepted ? 1 : 0)}}));
        });
    }
    void TearDown() override {
        // Outstanding replies are let in while the screens still exist; only then is the stack
        // dropped and the shared clock set back.
        channeltest::settle();
        navigation = nullptr;
        ui::Clock::shared().reset();
        ServerFixture::TearDown();
    }
    // Returns a bare pointer: the navigation stack holds the screen once the local reference ends,
    // so the pointer is good only while the screen stays on that stack. A second call replaces the
    // stack. The plain root controller makes the message screen the second on it.
    KSUserMsgVC* open() {
        auto messages = ui::make<KSUserMsgVC>();
        messages->refreshBlock = [this] { ++refreshed; };
        navigation = ui::NavigationController::create(ui::make<ui::ViewController>().get());
        navigation->view()->setFrame({0, 0, 375, 667});
        navigation->pushViewController(messages.get(), false);
        channeltest::settle();
        return messages.get();
    }
    KSUserMsgCell* cell(KSUserMsgVC* messages, size_t row) {
        return dynamic_cast<KSUserMsgCell*>(messages->tableView()->cellForRow(row));
    }
    // Read by the server's handler and written by the test, hence atomic.
    std::atomic<bool> readAccepted{true};
    // Counts the refreshBlock calls of the whole test; open() does not set it back between
    // screens.
    int refreshed = 0;
    ge::RefPtr<ui::NavigationController> navigation;
};

TEST_F(MessagesTest, AnUnreadMessageIsMarkedReadOnceAndOpensItsPage) {
    KSUserMsgVC* messages = open();
    EXPECT_EQ(messages->navTitleL()->text(), "消息中心");
    EXPECT_EQ(messages->tableView()->frame(), (ui::Rect{0, 64, 375, messages->view()->bounds().height - 64}));
    ASSERT_EQ(messages->tableView()->rowCount(), 2u);
    EXPECT_EQ(messages->heightForRow(messages->tableView(), 0), 82);
    auto asked = server.received(KSUserMsgVC::kListPath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].parameters->at("pagecode").asString(), "1");
    EXPECT_EQ(asked[0].parameters->at("username").asString(), "ann01");
    EXPECT_EQ(asked[0].parameters->at("token").asString(), "tok-1");

    KSUserMsgCell* unread = cell(messages, 0);
    ASSERT_TRUE(unread);
    EXPECT_EQ(unread->nameL->text(), "Server upkeep");
    EXPECT_EQ(unread->timeL->text(), "2024-05-01");
    EXPECT_EQ(unread->showL->text(), "Tonight");
    EXPECT_FALSE(unread->pointView->isHidden());
    EXPECT_TRUE(cell(messages, 1)->pointView->isHidden());

    // The same row is tapped twice. The expected totals are the same in both passes, so a second
    // mark or refresh would show as 2.
    for (int tap = 0; tap < 2; ++tap) {
        SCOPED_TRACE(tap == 0 ? "unread" : "read");
        messages->tableView()->selectRow(0);
        // Looked at before settle(): the tap itself pushes the page, without waiting for the
        // server's answer to the mark.
        auto* page = dynamic_cast<KSSuWebVC*>(navigation->topViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->name, "Server upkeep");
        EXPECT_EQ(page->url, "http://127.0.0.1:1/m/31");
        EXPECT_TRUE(page->isShowSuperVc);
        channeltest::settle();
        navigation->popViewController(false);
        // Sent once, with the message's id; the second tap sends nothing.
        auto read = server.received(KSUserMsgVC::kReadPath);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].parameters->at("id").asString(), "31");
        EXPECT_EQ(read[0].parameters->at("username").asString(), "ann01");
        EXPECT_TRUE(cell(messages, 0)->pointView->isHidden());
        EXPECT_EQ(refreshed, 1);
    }
    // A read message sends nothing.
    messages->tableView()->selectRow(1);
    channeltest::settle();
    EXPECT_EQ(server.received(KSUserMsgVC::kReadPath).size(), 1u);
}

TEST_F(MessagesTest, ARefusedOrFailedMarkLeavesTheMessageUnread) {
    struct Case {
        const char* name;
        bool accepted;
        const char* token;
        bool reset;
    } cases[] = {
        {"refused", false, "tok-1", false},
        {"someone else's token", true, "tok-2", false},
        {"connection lost", true, "tok-1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readAccepted = c.accepted;
        // The mark carries the session's token; "tok-2" makes the handler from SetUp answer 0
        // although readAccepted is true.
        ShareVale::sharedInstance()->loginToken = c.token;
        // Replaces the handler for good, so this case has to stay last: one after it would lose
        // its connection too.
        if (c.reset) server.answer(KSUserMsgVC::kReadPath, [](const ChannelRequest&) { return ChannelReply::reset(); });
        KSUserMsgVC* messages = open();
        messages->tableView()->selectRow(0);
        channeltest::settle();
        // The page opens all the same; the dot and the count stay.
        EXPECT_TRUE(dynamic_cast<KSSuWebVC*>(navigation->topViewController()));
        EXPECT_FALSE(cell(messages, 0)->pointView->isHidden());
        EXPECT_EQ(messages->dataSource()[0].asValueMap().at("status").asString(), "0");
        // Never set back between the cases, so 0 here speaks for the earlier ones too.
        EXPECT_EQ(refreshed, 0);
    }
}

TEST_F(MessagesTest, TheDotFollowsTheReadMark) {
    struct Case {
        // Raw JSON put into the reply as it stands, so a value with inner quotes arrives as a
        // string, one without as a number, null or array. A string may have a space, a plus sign
        // and a zero before its 1; null and an array count as unread.
        const char* status;  // JSON
        bool dot;
    } cases[] = {{R"("0")", true}, {R"("1")", false}, {R"(" +01")", false}, {R"("Yes")", false},
                 {R"("t")", false}, {R"("no")", true},  {"1", false},        {"0", true},
                 {"null", true},    {R"([])", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::string reply = std::string(R"({"a":1,"nowpage":1,"allnum":1,"c":[{"id":1,"status":)") + c.status + "}]}";
        server.reply(KSUserMsgVC::kListPath, ChannelReply::json(channeltest::parse(reply)));
        KSUserMsgVC* messages = open();
        ASSERT_EQ(messages->tableView()->rowCount(), 1u);
        EXPECT_EQ(!cell(messages, 0)->pointView->isHidden(), c.dot);
    }
}

// One screen goes through all the replies, so each starts from the rows the one before left: the
// refusal has to keep two rows, the first odd page has to clear them.
TEST_F(MessagesTest, RefusedAndOddPages) {
    KSUserMsgVC* messages = open();
    ASSERT_EQ(messages->dataSource().size(), 2u);
    // A refused first page shows "b" and keeps the rows.
    server.reply(KSUserMsgVC::kListPath, ChannelReply::json(channeltest::parse(R"({"a":0,"b":"请先登录"})")));
    messages->tableViewDidTriggerHeaderRefresh();
    channeltest::settle();
    EXPECT_EQ(messages->dataSource().size(), 2u);
    EXPECT_TRUE(showsText(messages->view(), "请先登录"));

    // Odd shapes add no rows and break nothing; odd rows are kept as
    // empty messages, never skipped.
    struct Case {
        // An object or nothing in place of the list gives no rows. The third reply has four
        // entries, a number, a string, a null and a map whose title is a map, and each makes a
        // row. In the fourth, "a" is the string "1" and still counts as a yes.
        const char* reply;
        size_t rows;
    } cases[] = {
        {R"({"a":1,"c":{"id":1}})", 0},
        {R"({"a":1})", 0},
        {R"({"a":1,"c":[1,"x",null,{"title":{"t":1}}],"nowpage":"abc","allnum":-4})", 4},
        {R"J({"a":"1","c":[{"id":"9","title":"😀😀","url":"javascript:alert(1)"}]})J", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        server.reply(KSUserMsgVC::kListPath, ChannelReply::json(channeltest::parse(c.reply)));
        messages->tableViewDidTriggerHeaderRefresh();
        channeltest::settle();
        ASSERT_EQ(messages->dataSource().size(), c.rows);
        ASSERT_EQ(messages->tableView()->rowCount(), c.rows);
        // Taps on odd rows must not fail either. Pages they open pile up and are popped below,
        // down to the root and the message screen.
        for (size_t row = 0; row < c.rows; ++row) messages->tableView()->selectRow(row);
        channeltest::settle();
        while (navigation->viewControllers().size() > 2) navigation->popViewController(false);
    }
}

// With no settle() between the taps, the second comes before the first mark's answer has been
// handled. The mark already on its way must be enough to hold back another.
TEST_F(MessagesTest, TwoQuickTapsMarkAMessageOnce) {
    KSUserMsgVC* messages = open();
    messages->tableView()->selectRow(0);
    navigation->popViewController(false);
    messages->tableView()->selectRow(0);
    channeltest::settle();
    EXPECT_EQ(server.received(KSUserMsgVC::kReadPath).size(), 1u);
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(cell(messages, 0)->pointView->isHidden());
}

TEST_F(MessagesTest, AMarkThatComesAfterTheScreenWentTellsNoOne) {
    // Held until the screen is gone (at most 5 s, should the test fail).
    auto arrived = std::make_shared<std::atomic<bool>>(false), release = std::make_shared<std::atomic<bool>>(false);
    // The handler shares ownership of both flags, so they outlive the test body if it ends early.
    server.answer(KSUserMsgVC::kReadPath, [arrived, release](const ChannelRequest&) {
        *arrived = true;
        for (int i = 0; i < 2500 && !*release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The answer is a yes, so a refresh count of 0 at the end cannot come from a refusal.
        return ChannelReply::json(ge::Value(ge::ValueMap{{"a", ge::Value(1)}}));
    });
    KSUserMsgVC* messages = open();
    messages->tableView()->selectRow(0);
    // The request must have reached the server before the screen goes, or there would be no late
    // reply to test.
    ASSERT_TRUE(channeltest::drainUntil([&] { return arrived->load(); }));
    // The pushes' transitions end; then nothing holds the screen.
    ui::Clock::shared().advance(1);
    // From here on the messages pointer must not be used.
    navigation = nullptr;
    *release = true;
    channeltest::settle();
    EXPECT_EQ(server.received(KSUserMsgVC::kReadPath).size(), 1u);
    EXPECT_EQ(refreshed, 0);
}

}  // namespace
