// The user-centre panel, its customer-service page, the rules view and the
// real-name form they lead to, against the local SDK server.
#include "ScreensFixture.h"
#include "operations/account/SDKAccountForms.h"
#include "operations/core/PreservationData.h"
#include "operations/usercentre/SDKDetailedView.h"
#include "operations/usercentre/SDKKFView.h"
#include "operations/usercentre/SDKManagementView.h"
#include "operations/widgets/SdkPresentation.h"

namespace screentest {
namespace {

// Drives the user-centre panel, and the screens reached from it, by presenting controllers and
// simulating touches against a local server. A test that presents a panel first chooses the
// member-information reply, because showing the panel is what leads to the request. It then
// advances the view driver until the request has arrived or the reply has been handled, and reads
// labels, frames or the top controller. Where account data matters, logIn runs before that: it
// supplies the archived record and the session token sent with the request. Layout tests skip both
// the login and the wait.
constexpr const char* kMembersInfo = "/api/Apply/membersInfo?";

class UserCentre : public ScreensFixture {
protected:
    // The HTTP status is fixed at 200, so acceptance or refusal is decided by the "code" field
    // inside the body. A test that needs a failed request has to call server.reply itself.
    void replyMember(const std::string& body) { server.reply(kMembersInfo, {200, "application/json", body}); }
    // Presents a panel the way the floating button's handler does, and
    // waits for its member-information request to be answered.
    ge::RefPtr<SDKManagementView> openPanel(bool waitForReply = true) {
        auto panel = ui::make<SDKManagementView>();
        // EXPECT is used here because a gtest ASSERT returns from the function without a value,
        // which does not compile in a helper that returns the panel.
        EXPECT_TRUE(sdk_screens::presentOverContext(sdk_screens::rootController(), panel.get()));
        driver.advance(0.3);
        // Pass false when the test does not depend on the member information. If it does not
        // arrive, the wait runs through its 2000 rounds of at least 5 ms, so ten seconds or more,
        // and then records a failure.
        if (waitForReply) {
            EXPECT_TRUE(runUntil([&] { return panel->hasMemberInfo(); }));
        }
        return panel;
    }
};

TEST_F(UserCentre, ShowsTheAccountAndTheRepliedMobileAndRealNameState) {
    logIn();
    replyMember(R"({"code":200,"time":1,"data":{"member_info":{"mobile":"13800000000","true_name":""}}})");
    auto panel = openPanel();
    // requestsTo compares whole strings, so the trailing "?" in kMembersInfo has to be part of the
    // path as the server records it.
    auto requests = requestsTo(kMembersInfo);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].problem, "");
    EXPECT_EQ(requests[0].parameters.at("token").asString(), "t");
    // The id is the number 9 in the login reply and is read here as text, next to the token "t"
    // that logIn passes by default.
    EXPECT_EQ(requests[0].parameters.at("members_id").asString(), "9");
    EXPECT_EQ(panel->manage_userid->text(), "u");
    EXPECT_EQ(panel->manage_userName->text(), "13800000000");
    EXPECT_EQ(panel->manage_isreal->text(), "去认证");
    EXPECT_EQ(panel->isTrue_name, 0);
    EXPECT_EQ(panel->view()->backgroundColor(), ui::Color::white(0, 0.5));
    // One row shows under "常用功能"; the hidden ones take no tap.
    EXPECT_TRUE(panel->manage_change_pass_view->isHidden());
    EXPECT_TRUE(panel->kf_img->isHidden());
    // The visible row occupies the same frame as the hidden password row, so the two overlap and
    // the hidden flag alone decides which one is found and touched.
    EXPECT_EQ(panel->manage_change_rename_view->frame(), panel->manage_change_pass_view->frame());
    EXPECT_NE(driver.findByText("实名认证"), nullptr);
    EXPECT_EQ(driver.findByText("修改密码"), nullptr);
}

TEST_F(UserCentre, RepliesOfEveryShapeChangeTheLabelsSafely) {
    // The first six bodies are accepted: the code may be the number 200 or the string "200", a
    // numeric mobile is shown as its digits, and a missing or null mobile gives an empty label. A
    // true_name that is absent or not a string, such as 5, counts as not verified. The last three
    // are refused, including "0200" and a top-level array, so the name label still shows the
    // account "u" and the state stays empty.
    struct Case {
        const char* body;
        const char* mobile;
        const char* state;
    } cases[] = {
        {R"({"code":"200","data":{"member_info":{"mobile":"139","true_name":"张三"}}})", "139", "已认证"},
        {R"({"code":200,"data":{"member_info":{"mobile":13900000000}}})", "13900000000", "去认证"},
        {R"({"code":200,"data":{}})", "", "去认证"},
        {R"({"code":200})", "", "去认证"},
        {R"({"code":200,"data":"none"})", "", "去认证"},
        {R"({"code":200,"data":{"member_info":{"mobile":null,"true_name":5}}})", "", "去认证"},
        {R"({"code":201,"data":{"member_info":{"mobile":"139","true_name":"张三"}}})", "u", ""},
        {R"({"code":"0200"})", "u", ""},
        {R"([1,2])", "u", ""},
    };
    logIn();
    for (const Case& c : cases) {
        replyMember(c.body);
        // The server's list of requests grows over the whole test, so a new request is recognised
        // by the count rising above this value. A label change could not serve as the signal,
        // since refused replies leave the labels as they were.
        size_t before = requestsTo(kMembersInfo).size();
        auto panel = ui::make<SDKManagementView>();
        sdk_screens::presentOverContext(sdk_screens::rootController(), panel.get());
        ASSERT_TRUE(runUntil([&] { return requestsTo(kMembersInfo).size() > before; }));
        // The server records a request before the client has handled its answer. Reading the
        // labels without settling could therefore still see the text from before the reply.
        ASSERT_TRUE(settle());
        EXPECT_EQ(panel->manage_userName->text(), c.mobile) << c.body;
        EXPECT_EQ(panel->manage_isreal->text(), c.state) << c.body;
        // The panel is closed without animation and the driver run once, so that the next case
        // presents its own panel from the root controller.
        panel->dismissViewController(false);
        driver.pass();
    }
    // No archive: empty names, the request without member id; the token is
    // the session's, not the record's.
    ASSERT_TRUE(platform::files::removeFile(UserInfoModel::archivePath()));
    replyMember(R"({"code":500})");
    size_t before = requestsTo(kMembersInfo).size();
    auto panel = ui::make<SDKManagementView>();
    sdk_screens::presentOverContext(sdk_screens::rootController(), panel.get());
    ASSERT_TRUE(runUntil([&] { return requestsTo(kMembersInfo).size() > before; }));
    // back() picks the newest request. The earlier ones from the loop are still in the list, and
    // they were sent while the account record existed.
    EXPECT_EQ(requestsTo(kMembersInfo).back().parameters.at("token").asString(), "t");
    EXPECT_EQ(requestsTo(kMembersInfo).back().parameters.count("members_id"), 0u);
    EXPECT_EQ(panel->manage_userid->text(), "");
}

// In landscape the card is the left half at full height: 667 / 2 = 333.5. In portrait it spans the
// width and sits at the bottom: on the 667-point screen its height is 667 / 1.4, about 476.4, so
// its top is near 190.6. The 896-point screen expects half the height instead, 448.
TEST_F(UserCentre, CardSizePerOrientation) {
    struct Case {
        double width, height;
        platform::InterfaceOrientation orientation;
        ui::Rect card;
    } cases[] = {
        {667, 375, platform::InterfaceOrientation::LandscapeLeft, {0, 0, 333.5, 375}},
        {667, 375, platform::InterfaceOrientation::LandscapeRight, {0, 0, 333.5, 375}},
        {375, 667, platform::InterfaceOrientation::Portrait, {0, 667 - 667 / 1.4, 375, 667 / 1.4}},
        {414, 896, platform::InterfaceOrientation::Portrait, {0, 448, 414, 448}},
    };
    replyMember(R"({"code":0})");
    for (const Case& c : cases) {
        ui::Application::shared().reset();
        setScreen(c.width, c.height, c.orientation);
        auto panel = ui::make<SDKManagementView>();
        ASSERT_TRUE(sdk_screens::presentOverContext(sdk_screens::rootController(), panel.get()));
        // One pass is enough because the assertions concern layout, which does not wait for the
        // reply.
        driver.pass();
        EXPECT_EQ(panel->root_view->frame(), c.card) << c.width << " x " << c.height;
        // The icon is centred in the card, not on the screen: in landscape its middle is at
        // 166.75, while the middle of the screen is at 333.5.
        EXPECT_EQ(panel->appIconImg->frame().midX(), c.card.width / 2);
    }
}

TEST_F(UserCentre, BackdropTouchClosesTheLabelTouchDoesNot) {
    logIn();
    replyMember(R"({"code":200,"data":{"member_info":{"mobile":"139","true_name":""}}})");
    auto panel = openPanel();
    // tap reports true although the panel stays open, so the touch was delivered and did not fall
    // through to the backdrop.
    EXPECT_TRUE(driver.tap(panel->manage_userid.get()));
    EXPECT_TRUE(panel->isOnScreen()) << "a touch on a label belongs to the card";
    EXPECT_TRUE(driver.tap(panel->manage_title.get()));
    EXPECT_TRUE(panel->isOnScreen());
    driver.tapAt({10, 10});  // above the card: the backdrop
    EXPECT_FALSE(panel->isOnScreen());
    EXPECT_EQ(ui::Application::shared().topViewController(), sdk_screens::rootController());
}

// A fresh reply outweighs the stored flag in both directions: a replied name raises the alert
// despite "0", and an empty one opens the form despite "1". When the request fails, a stored "1"
// still raises the alert, while "0" or no value at all leads to the form.
TEST_F(UserCentre, RealNameRowFollowsTheFreshReplyThenTheStoredFlag) {
    logIn();
    struct Case {
        const char* reply;  // null: the request fails
        const char* stored;
        bool alert;
    } cases[] = {
        {R"({"code":200,"data":{"member_info":{"mobile":"1","true_name":"张三"}}})", "0", true},
        {R"({"code":200,"data":{"member_info":{"mobile":"1","true_name":""}}})", "1", false},
        {nullptr, "1", true},
        {nullptr, "0", false},
        {nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        ui::Application::shared().reset();
        platform::AlertPresenter::shared().reset();
        ui::Application::shared().ensureKeyWindow();
        if (c.reply) {
            replyMember(c.reply);
        } else {
            server.reply(kMembersInfo, {500, "application/json", R"({"code":500})"});
        }
        // The flag is written or removed anew for each case, before the panel exists, so a value
        // left by the previous case cannot decide the outcome.
        if (c.stored) {
            PreservationData::saveNSStringValueWith(std::string(c.stored), "has_id_card");
        } else {
            PreservationData::removeNSStringValueWithKey("has_id_card");
        }
        size_t before = requestsTo(kMembersInfo).size();
        auto panel = ui::make<SDKManagementView>();
        sdk_screens::presentOverContext(sdk_screens::rootController(), panel.get());
        ASSERT_TRUE(runUntil([&] { return requestsTo(kMembersInfo).size() > before; }));
        ASSERT_TRUE(settle());
        driver.advance(0.5);
        // This wait is limited to cases with a successful reply; after a failed request the test
        // relies on the settle above and goes straight to the stored flag.
        if (c.reply) {
            ASSERT_TRUE(runUntil([&] { return panel->hasMemberInfo(); }));
        }
        EXPECT_TRUE(driver.tap(panel->manage_change_rename_view.get()));
        driver.advance(0.7);
        const char* what = c.reply ? c.reply : "no reply";
        if (c.alert) {
            EXPECT_EQ(driver.alertTitle(), "提示") << what;
            EXPECT_EQ(driver.alertMessage(), "已实名认证") << what;
            EXPECT_TRUE(panel->isOnScreen()) << what;
            EXPECT_TRUE(driver.tapAlertButton("取消"));
        } else {
            EXPECT_FALSE(panel->isOnScreen()) << what;
            // The cast gives null when another kind of controller is on top, so the assertion
            // below checks both that something replaced the panel and that it is the real-name
            // form.
            auto* form = dynamic_cast<SDKRralView*>(ui::Application::shared().topViewController());
            ASSERT_NE(form, nullptr) << what;
            EXPECT_EQ(form->view()->backgroundColor(), ui::Color::white(0, 0.5));
            EXPECT_EQ(form->modalPresentationStyle(), ui::ModalPresentationStyle::OverCurrentContext);
        }
    }
}

TEST_F(UserCentre, CustomerServicePageReadsOnlyItsOwnFileAndCanBeLeft) {
    temp.write("bundle/index.html", "<html>客服</html>");
    // This file lies in the same folder as the page, so the canRead check below fails if access is
    // granted to the folder instead of the single file.
    temp.write("bundle/secret.txt", "other file");
    PreservationData::saveNSStringValueWith(std::string("https://kf.example/chat"), "kf_url");
    replyMember(R"({"code":0})");
    auto panel = openPanel(false);
    // The handler is called directly because the customer-service image is hidden, and hidden
    // views take no tap.
    panel->onClickImage();
    driver.advance(0.3);
    // Held here: leaving the page lets the presentation go of it.
    ge::RefPtr<SDKKFView> page = dynamic_cast<SDKKFView*>(ui::Application::shared().topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(panel->isOnScreen()) << "the panel stays under the page";
    EXPECT_EQ(page->kf_Url, std::optional<std::string>("https://kf.example/chat"));
    std::string index = (temp.path() / "bundle/index.html").string();
    // The view reports a path with symbolic links resolved, so the expected one is made canonical
    // too; a temporary folder may itself be reached through a link.
    EXPECT_EQ(page->sdkwebview->loadedPath(), std::filesystem::canonical(index).string());
    EXPECT_EQ(page->sdkwebview->readAccessPath(), page->sdkwebview->loadedPath());
    EXPECT_FALSE(page->sdkwebview->canRead((temp.path() / "bundle/secret.txt").string()));
    EXPECT_FALSE(page->sdkwebview->preference("allowFileAccessFromFileURLs"));
    EXPECT_EQ(page->sdkwebview->frame(), (ui::Rect{0, 0, 375, 667}));
    EXPECT_TRUE(driver.tap(driver.find("kfClose")));
    driver.advance(0.3);
    EXPECT_FALSE(page->isOnScreen());
    EXPECT_EQ(ui::Application::shared().topViewController(), panel.get());

    // No page in the resources: the screen says so and can still be left.
    std::filesystem::remove(index);
    auto empty = ui::make<SDKKFView>();
    // createView is called without presenting the screen. It returns false when index.html is gone
    // but still creates the web view, which the next line reads.
    EXPECT_FALSE(empty->createView());
    EXPECT_EQ(empty->sdkwebview->loadedPath(), "");
}

// The rules card is centred in both orientations. In landscape it is half the width, so its left
// edge is (667 - 333.5) / 2 = 166.75; in portrait it is nine tenths of 375, which is 337.5, with
// its top at (667 - 310) / 2 = 178.5.
TEST_F(UserCentre, RulesViewConfirmLeadsToAFreshEmptyRealNameForm) {
    struct Case {
        double width, height;
        platform::InterfaceOrientation orientation;
        ui::Rect card;
    } cases[] = {
        {667, 375, platform::InterfaceOrientation::LandscapeLeft, {166.75, 37.5, 333.5, 300}},
        {375, 667, platform::InterfaceOrientation::Portrait, {18.75, 178.5, 337.5, 310}},
    };
    for (const Case& c : cases) {
        ui::Application::shared().reset();
        setScreen(c.width, c.height, c.orientation);
        auto form = ui::make<SDKRralView>();
        ASSERT_TRUE(sdk_screens::presentOverContext(sdk_screens::rootController(), form.get()));
        driver.advance(0.3);
        // The name is typed so that the empty field checked at the end proves that a new form was
        // built and the old text was not carried over.
        ASSERT_TRUE(driver.type(form->nameField(), "张三"));
        EXPECT_TRUE(driver.tap(driver.findByText("查看详情>")));
        driver.advance(0.7);
        auto* rules = dynamic_cast<SDKDetailedView*>(ui::Application::shared().topViewController());
        ASSERT_NE(rules, nullptr);
        EXPECT_FALSE(form->isOnScreen());
        EXPECT_EQ(rules->root_view->frame(), c.card);
        EXPECT_EQ(rules->tagging_tow_detailed_title->frame().height, 55);
        driver.tapAt({2, 2});  // outside the card: nothing
        EXPECT_TRUE(rules->isOnScreen());
        EXPECT_TRUE(driver.tap(driver.findButton("确认")));
        driver.advance(0.7);
        auto* fresh = dynamic_cast<SDKRralView*>(ui::Application::shared().topViewController());
        ASSERT_NE(fresh, nullptr);
        // The first form is still held by `form`, so its address cannot have been reused and
        // comparing the pointers is reliable.
        EXPECT_NE(fresh, form.get());
        EXPECT_EQ(fresh->nameField()->text(), "");
        EXPECT_EQ(fresh->idField()->text(), "");
        // The new form hangs from the root controller, so going back and forth between form and
        // rules does not build up a chain of presentations.
        EXPECT_EQ(fresh->presentingViewController(), sdk_screens::rootController());
    }
}

TEST_F(UserCentre, PanelsOpenedAndClosedLeaveNothingBehind) {
    logIn();
    replyMember(R"({"code":200,"data":{"member_info":{"mobile":"1","true_name":""}}})");
    // The baseline is taken after the login and before the first panel, so anything the login
    // leaves alive is counted on both sides of the comparison.
    size_t views = ui::View::liveCount(), controllers = ui::ViewController::liveCount();
    for (int i = 0; i < 5; ++i) {
        auto panel = openPanel();
        driver.tapAt({10, 10});
        // The extra half second lets closing animations and timers finish. The local reference is
        // dropped at the end of the round, so by the counts below no panel is held by the test
        // itself.
        driver.advance(0.5);
    }
    EXPECT_EQ(ui::View::liveCount(), views);
    EXPECT_EQ(ui::ViewController::liveCount(), controllers);
    EXPECT_EQ(ui::Clock::shared().pending(), 0u);
}

}  // namespace
}  // namespace screentest
