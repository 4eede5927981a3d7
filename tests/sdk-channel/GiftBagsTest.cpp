// Gift bags against the local server's user-centre state: categories,
// receiving a code and copying it, refusals, lost requests, late lists and
// replies of odd shapes.
#include <gtest/gtest.h>

#include "UserCentreListsFixture.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/usercentre/KSGiftVC.h"

namespace ui = platform::ui;
using channeltest::ChannelReply;
using channeltest::ChannelRequest;
using channeltest::ChannelUserCentre;

namespace {

// Fixture for the gift page. Three gifts are seeded: two in category 0 and one in category 2,
// while category 1 stays empty. The row counts and heights in the tests follow from that, so a
// gift added here changes them.
class GiftBagsTest : public channeltest::UserCentreListsFixture {
protected:
    void SetUp() override {
        // The base SetUp comes first because the lines after it already use centre.
        UserCentreListsFixture::SetUp();
        centre->addGift({"g1", 0, "新手礼包"});
        centre->addGift({"g2", 0, "每日礼包"});
        centre->addGift({"g9", 2, "盒子礼包"});
    }
    // Gives null when the row has no cell or the cell is of another class. The tests call it again
    // after each reload instead of keeping the earlier pointer, since a reload may put another
    // cell in the row.
    KSGiftCell* cell(KSGiftVC* page, size_t row) {
        return dynamic_cast<KSGiftCell*>(page->tableView->cellForRow(row));
    }
    // The page tags its category buttons from 10 upwards, so category 2 is the view with tag 12. A
    // missing view gives null here too.
    ui::Button* category(KSGiftVC* page, int number) {
        return dynamic_cast<ui::Button*>(page->btnsView->viewWithTag(10 + number));
    }
};

TEST_F(GiftBagsTest, ReceiveThenCopyTheCode) {
    auto* page = show(ui::make<KSGiftVC>());
    EXPECT_EQ(lastParameter(KSGiftVC::kPath, "lx"), "0");
    EXPECT_EQ(lastParameter(KSGiftVC::kPath, "xiaohao_id"), "7");
    EXPECT_EQ(lastParameter(KSGiftVC::kPath, "token"), "tok-1");
    // Only the two gifts of category 0 are listed. At 120 points a row that makes the table 240
    // high, and the height the page reports must agree with the frame the table really has.
    ASSERT_EQ(page->dataSource().size(), 2u);
    EXPECT_EQ(page->tableViewH(), 240);
    EXPECT_EQ(page->tableView->frame().height, 240);
    auto* first = cell(page, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->nameL->text(), "新手礼包");
    EXPECT_EQ(first->btn->currentTitle(), "领取");
    EXPECT_EQ(first->btn->backgroundColor(), ks_color::colorWithHexString("#6137E7"));
    EXPECT_EQ(first->showL->text(), "礼包简介");
    EXPECT_EQ(first->timeL->text(), "有效期至：2026-12-31");

    first->btn->sendActions(ui::ControlEvent::TouchUpInside);
    channeltest::settle();
    EXPECT_EQ(lastParameter(KSGiftCell::kReceivePath, "cardid"), "g1");
    EXPECT_EQ(lastParameter(KSGiftCell::kReceivePath, "xiaohao_id"), "7");
    EXPECT_TRUE(toastShown("领取成功"));
    // One request from showing the page and one after the successful receive. The page asks for
    // its list again, and the new cell state below comes from that second list.
    EXPECT_EQ(asked(KSGiftVC::kPath).size(), 2u);
    auto* received = cell(page, 0);
    ASSERT_TRUE(received);
    // Once the gift is received the same three views change their meaning: the button copies, the
    // introduction gives way to the code, and the validity line to the contents.
    EXPECT_EQ(received->btn->currentTitle(), "复制");
    const std::string code = ChannelUserCentre::codeFor("g1", 7);
    EXPECT_EQ(received->showL->text(), "礼包码：" + code);
    EXPECT_EQ(received->timeL->text(), "钻石x100");

    // Copy: the code at once, the toast 0.1 s later, no request.
    const size_t requests = server.received().size();
    received->btn->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(platform::Pasteboard::general().string(), std::optional<std::string>(code));
    EXPECT_FALSE(toastShown("复制成功"));
    // The two steps of 0.09 and 0.02 s lie on either side of the 0.1 s delay, so a toast that came
    // too early or too late would fail.
    ui::Clock::shared().advance(0.09);
    EXPECT_FALSE(toastShown("复制成功"));
    ui::Clock::shared().advance(0.02);
    EXPECT_TRUE(toastShown("复制成功"));
    // Settling first gives a request wrongly sent by the copy time to arrive before the count is
    // compared.
    channeltest::settle();
    EXPECT_EQ(server.received().size(), requests);
}

TEST_F(GiftBagsTest, CategoriesReplaceTheList) {
    auto* page = show(ui::make<KSGiftVC>());
    ui::Button* zero = category(page, 0);
    ui::Button* two = category(page, 2);
    ASSERT_TRUE(zero && two);
    EXPECT_EQ(page->nowBtn, zero);
    // A tap on another category must do three things: send its number as lx, replace the rows
    // rather than add to them (one row, not three), and move the selected look from the old button
    // to the new one.
    two->sendActions(ui::ControlEvent::TouchUpInside);
    channeltest::settle();
    EXPECT_EQ(lastParameter(KSGiftVC::kPath, "lx"), "2");
    ASSERT_EQ(page->dataSource().size(), 1u);
    EXPECT_EQ(cell(page, 0)->nameL->text(), "盒子礼包");
    EXPECT_EQ(page->tableViewH(), 120);
    EXPECT_TRUE(two->isSelected());
    EXPECT_FALSE(zero->isSelected());
    EXPECT_EQ(two->backgroundColor(), ks_color::colorWithHexString("#6137E7"));
    EXPECT_EQ(zero->backgroundColor(), ui::Color::clear());
    // The selected category again sends nothing.
    two->sendActions(ui::ControlEvent::TouchUpInside);
    category(page, 1)->sendActions(ui::ControlEvent::TouchUpInside);
    channeltest::settle();
    // Three requests: the first list, category 2 and category 1. The repeated tap on category 2
    // would have made it four.
    EXPECT_EQ(asked(KSGiftVC::kPath).size(), 3u);
    // Category 1 has no gifts, so its empty list must remove the row of category 2 and bring the
    // height down to 0.
    EXPECT_EQ(page->tableViewH(), 0);
    EXPECT_EQ(page->tableView->rowCount(), 0u);

    // A list that comes after the player switched again is not shown.
    server.answer(KSGiftVC::kPath, [this](const ChannelRequest& request) {
        ChannelReply reply = *centre->answer(request);
        // Only the list of category 0 is held back by 300 ms, so it arrives after that of category
        // 2 although it was asked for first. The contents still come from the centre.
        return request.parameters->at("lx").asString() == "0" ? reply.after(std::chrono::milliseconds(300)) : reply;
    });
    zero->sendActions(ui::ControlEvent::TouchUpInside);
    two->sendActions(ui::ControlEvent::TouchUpInside);
    channeltest::settle();
    // Category 0 would give two rows. One row with the box gift's name shows that the late list
    // was dropped, not shown last.
    ASSERT_EQ(page->dataSource().size(), 1u);
    EXPECT_EQ(cell(page, 0)->nameL->text(), "盒子礼包");
}

TEST_F(GiftBagsTest, RefusedAndLostReceives) {
    auto* page = show(ui::make<KSGiftVC>());
    // An empty handler takes the place of the centre's, so that the receive path gives the fixed
    // replies set in the loop. The centre's answers are put back after it.
    server.answer(KSGiftCell::kReceivePath, {});
    struct Case {
        ChannelReply reply;
        // Null where the reply carries no message to show; the loop then checks only that the list
        // and the button stay as they were.
        const char* toast;
    } cases[] = {{ChannelReply::scrambled(channeltest::parse(R"({"a":0,"b":"礼包已领完"})")), "礼包已领完"},
                 {ChannelReply::scrambled(channeltest::parse(R"({"a":"0"})")), nullptr},
                 {ChannelReply::reset(), "服务器错误"}};
    for (const Case& c : cases) {
        server.reply(KSGiftCell::kReceivePath, c.reply);
        cell(page, 1)->doBtnClick();
        channeltest::settle();
        if (c.toast) {
            EXPECT_TRUE(toastShown(c.toast)) << c.toast;
        }
        // Still the one request from showing the page. Only a successful receive loads the list
        // again, so a refused or lost one leaves the row ready for another try.
        EXPECT_EQ(asked(KSGiftVC::kPath).size(), 1u);
        EXPECT_EQ(cell(page, 1)->btn->currentTitle(), "领取");
    }
    // A small account of another player, or another token, is refused.
    server.answer(KSGiftCell::kReceivePath, [this](const ChannelRequest& request) { return *centre->answer(request); });
    // The cell takes the account from the shared state at the tap, not when the page was shown, so
    // changing it here is enough to alter the next request.
    ShareVale::sharedInstance()->xiaohao_id = ge::Value(9);
    cell(page, 1)->doBtnClick();
    channeltest::settle();
    EXPECT_TRUE(toastShown("小号不存在"));
    // The right account goes back before the token is changed, so the second refusal can only come
    // from the token.
    ShareVale::sharedInstance()->xiaohao_id = ge::Value(7);
    ShareVale::sharedInstance()->loginToken = "tok-b";
    cell(page, 1)->doBtnClick();
    channeltest::settle();
    EXPECT_TRUE(toastShown("登录已失效"));
    // The refused receive for account 9 must not have left a gift there.
    EXPECT_TRUE(centre->owned(9).empty());
}

TEST_F(GiftBagsTest, OddListsNeitherCrashNorDropRows) {
    server.answer(KSGiftVC::kPath, {});
    std::string many = "[";
    // Builds an array of 500 objects that hold nothing but an id. The comma is put before each
    // element except the first, which keeps the JSON valid.
    for (int i = 0; i < 500; ++i) many += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i) + "}";
    many += "]";
    // The order of the cases matters, since one page goes through them all. The refusal and the
    // lost reply expect 4 rows because they must keep the list of the case before them.
    struct Case {
        const char* name;
        ChannelReply reply;
        size_t rows;  // after the reply
        const char* toast;
    } cases[] = {
        {"empty", ChannelReply::json(channeltest::parse("[]")), 0, nullptr},
        {"odd elements", ChannelReply::json(channeltest::parse(R"(["x",null,{"status":"1"},{"name":7,"status":"no"}])")), 4,
         nullptr},
        {"a refusal object", ChannelReply::json(channeltest::parse(R"({"a":0,"b":"登录已失效"})")), 4, "登录已失效"},
        {"lost", ChannelReply::reset(), 4, "服务器错误"},
        {"a big list", ChannelReply::json(channeltest::parse(many)), 500, nullptr},
    };
    auto* page = show(ui::make<KSGiftVC>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply(KSGiftVC::kPath, c.reply);
        page->loadData();
        channeltest::settle();
        EXPECT_EQ(page->dataSource().size(), c.rows);
        // The height follows the rows kept, not the last reply: 4 rows give 480 even after a lost
        // request, and 500 rows give 60000.
        EXPECT_EQ(page->tableViewH(), 120.0 * c.rows);
        if (c.toast) {
            EXPECT_TRUE(toastShown(c.toast));
        }
        // True for the odd list and for the two failures after it, so the kept rows are also shown
        // to work still.
        if (c.rows == 4) {
            // A received gift without a code copies nothing and claims no success.
            auto* noCode = cell(page, 2);
            ASSERT_TRUE(noCode);
            EXPECT_EQ(noCode->btn->currentTitle(), "复制");
            // Cleared first, so that a string found afterwards could only come from this tap.
            platform::Pasteboard::general().clear();
            noCode->doBtnClick();
            ui::Clock::shared().advance(0.2);
            EXPECT_FALSE(platform::Pasteboard::general().string());
            // A status that is not a number does not count as received, and a name sent as the
            // number 7 is shown as its text.
            EXPECT_EQ(cell(page, 3)->btn->currentTitle(), "领取");
            EXPECT_EQ(cell(page, 3)->nameL->text(), "7");
        }
    }
}

}  // namespace
