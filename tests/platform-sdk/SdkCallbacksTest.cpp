// The aggregator's results on their way to the scripts.
#include <rapidjson/document.h>

#include "SdkBridge.h"
#include "SdkTestSupport.h"
#include "app/RunLoop.h"

namespace sdktest {
namespace {

using Entries = std::vector<std::string>;

using SdkCallbacksTest = SdkTest;

TEST_F(SdkCallbacksTest, PlatformInitTellsTheScriptsAtTheNextUpdateAndRunsTheSetUpStep) {
    AppControllerSdk* controller = AppControllerSdk::getInstance();
    // An empty map is enough here: the start event carries no result and no text, whatever the
    // aggregator passes.
    controller->OnPlatformInit({});
    // Nothing reaches the scripts before the main loop's next pass.
    EXPECT_TRUE(sdkEvents().empty());
    EXPECT_TRUE(journal().empty());
    // Zero seconds pass, but the update still runs what was queued for the main thread, so the
    // event and the set-up step both show after this one call.
    tick(0);
    // Both "nil" parts come from Lua's tostring: the script function was called with the event
    // name and nothing else.
    EXPECT_EQ(sdkEvents(), Entries{"initDone|nil|nil"});
    EXPECT_EQ(journal(), Entries{"PA:runSetUp"});

    // Role reports are only logged.
    ge::test::LogCapture log;
    // The post is handled at once, without a tick. The role id is logged as it is, while the
    // token's value is replaced, so the checks look for both the redacted text and the absence of
    // "t0k".
    platform::NotificationCenter::defaultCenter().post("buySuccessBack", nullptr,
                                                       {{"roleId", ge::Value(42)}, {"token", ge::Value("t0k")}});
    EXPECT_TRUE(log.contains("玩家角色信息上报成功-- {roleId = 42; token = <redacted>; }"));
    EXPECT_FALSE(log.contains("t0k"));
}

TEST_F(SdkCallbacksTest, ALoginReachesTheScriptsAsJsonStrings) {
    AppControllerSdk::getInstance()->OnUserLogin(login(ge::Value(123), "abc", ge::Value(7)));
    tick(0);
    // The event's result is 0 for a successful login. The ids go in as integers and come out
    // quoted, so the scripts read "123" and "7" as strings.
    EXPECT_EQ(sdkEvents(), Entries{R"(loginDone|0|{"uin":"123","token":"abc","channelId":"7"})"});

    // Numbers that arrive as doubles read as integers too.
    EXPECT_EQ(AppControllerSdk::loginText(login(ge::Value(123.0), "abc", ge::Value(7.0))),
              R"({"uin":"123","token":"abc","channelId":"7"})");
}

TEST_F(SdkCallbacksTest, ATokenCannotRewriteTheLoginText) {
    // The token holds a quote that would close its string, a second "uin" member and a final
    // backslash that would swallow the closing quote. Pasted in without escaping, it would break
    // the text or change the user id.
    const std::string token = R"(x","uin":"666\)";
    const std::string text = AppControllerSdk::loginText(login(ge::Value(123), token, ge::Value(7)));
    rapidjson::Document document;
    ASSERT_FALSE(document.Parse(text.c_str()).HasParseError()) << text;
    ASSERT_TRUE(document.IsObject());
    // rapidjson keeps duplicate members, so a smuggled second "uin" would show here as a fourth
    // member.
    EXPECT_EQ(document.MemberCount(), 3u);
    EXPECT_STREQ(document["uin"].GetString(), "123");
    // Parsing gives back the token exactly as it went in, so escaping protects the text without
    // altering the value.
    EXPECT_EQ(document["token"].GetString(), token);
    EXPECT_STREQ(document["channelId"].GetString(), "7");
}

TEST_F(SdkCallbacksTest, LoginTokensNeverReachTheLog) {
    ge::test::LogCapture log;
    AppControllerSdk::getInstance()->OnUserLogin(login(ge::Value(123), "s3cr3t-token", ge::Value(7)));
    tick(0);
    // One event proves that the login was really handled; otherwise a log without the token would
    // prove nothing.
    ASSERT_EQ(sdkEvents().size(), 1u);
    EXPECT_TRUE(log.contains("OnUserLogin --- {channelId = 7; token = <redacted>; userId = 123; }"));
    // Searching each line for the token's first part also catches a shortened token.
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
}

TEST_F(SdkCallbacksTest, ASwitchingUserIsRememberedInsteadOfSent) {
    AppControllerSdk* controller = AppControllerSdk::getInstance();
    EXPECT_FALSE(controller->get_isswitchUser());
    controller->set_isswitchUser(true);
    controller->OnUserLogin(login(ge::Value(321), "next", ge::Value(9)));
    // The update gives a wrongly queued event the chance to arrive; without it the empty list
    // would prove nothing.
    tick(0);
    EXPECT_TRUE(sdkEvents().empty());
    // The integer ids are kept as text, like the strings sent in a normal login.
    EXPECT_EQ(controller->get_switch_userId(), "321");
    EXPECT_EQ(controller->get_switch_token(), "next");
    EXPECT_EQ(controller->get_switch_channelId(), "9");

    // The bridge resets the state through the setters; the values are copies.
    controller->set_isswitchUser(false);
    controller->set_switch_userId("");
    // The string passed in is gone when this statement ends. The getter can still return "temp"
    // below only because the setter stored its own copy.
    controller->set_switch_token(std::string("temporary").substr(0, 4));
    EXPECT_EQ(controller->get_switch_userId(), "");
    EXPECT_EQ(controller->get_switch_token(), "temp");
}

TEST_F(SdkCallbacksTest, ALogoutSendsTheScriptsBackToLoading) {
    AppControllerSdk::getInstance()->OnUserLogout({});
    tick(0);
    EXPECT_EQ(sdkEvents(), Entries{R"(extendFunc|0|{"f":"toLoading"})"});
}

TEST_F(SdkCallbacksTest, FailuresReachTheScriptsAndPaymentsStayInTheLog) {
    AppControllerSdk* controller = AppControllerSdk::getInstance();
    ge::test::LogCapture log;
    controller->OnPlatformInitFail({{"msg", ge::Value("no config")}});
    controller->OnUserLoginFail({});
    controller->OnPayPaid({{"orderId", ge::Value("o-1")}});
    controller->OnPayPaidFail({});
    controller->OnQueryProducts({});
    // Of the five callbacks only the failed start and the failed login queue an event, both with
    // result 1. The payment and product callbacks leave just their log lines.
    tick(0);
    // A failed start tells the scripts why.
    EXPECT_EQ(sdkEvents(), (Entries{R"(initFail|1|{"msg":"no config"})", "loginFail|1|{}"}));
    EXPECT_TRUE(log.contains("OnPlatformInitFail --- {msg = no config; }"));
    EXPECT_TRUE(log.contains("OnPayPaid --- {orderId = o-1; }"));
    EXPECT_TRUE(log.contains("OnPayPaidFail --- {}"));
    EXPECT_TRUE(log.contains("OnQueryProducts --- {}"));

    // The next check compares the whole list of lines, so the earlier ones must go first.
    log.clear();
    controller->OnEventCustom("share", {{"to", ge::Value("friends")}});
    // The line break inside the second entry belongs to a single logged message: the capture keeps
    // one entry per message, not per printed line.
    EXPECT_EQ(log.lines(), (Entries{"sdk: OnEventCustom  ", "sdk: ---eventName:share \n------params:{to = friends; }"}));
}

TEST_F(SdkCallbacksTest, EventsWaitForTheMainLoopAndKeepTheirOrder) {
    sdk_send_init_done();
    sdk_send_login_done(0, "{}");
    // A result other than 0 and the JSON text pass through unchanged.
    sdk_send_extend_func(2, R"({"f":"x"})");
    EXPECT_TRUE(sdkEvents().empty());
    tick(0);
    EXPECT_EQ(sdkEvents(), (Entries{"initDone|nil|nil", "loginDone|0|{}", R"(extendFunc|2|{"f":"x"})"}));
}

TEST_F(SdkCallbacksTest, WithoutTheCallbackGlobalEventsAreDroppedWithALogLine) {
    // The global is looked up when the event is delivered, so removing it before the tick is
    // enough. The next test's SetUp defines it again.
    lua("__G__ON_SDK_CALLBACK__ = nil");
    ge::test::LogCapture log;
    sdk_send_init_done();
    tick(0);
    EXPECT_TRUE(log.contains("ge: SDK event initDone dropped: __G__ON_SDK_CALLBACK__ is not a function"));
}

TEST_F(SdkCallbacksTest, TheAggregatorPresentsOnTheControllersView) {
    // The two integers only lend distinct addresses: the controller has to hand back the same
    // pointers, and nothing here reads through them.
    int controllerObject = 0, viewObject = 0;
    AppControllerSdk::setViewController(&controllerObject, &viewObject);
    EXPECT_EQ(AppControllerSdk::getInstance()->GetViewController(), &controllerObject);
    EXPECT_EQ(AppControllerSdk::getInstance()->GetView(), &viewObject);
}

}  // namespace
}  // namespace sdktest
