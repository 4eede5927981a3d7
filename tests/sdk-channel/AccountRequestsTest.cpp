// The account requests against the local channel server: what each sends,
// how its reply's status is read, what it stores and what reaches the
// caller's blocks.
#include <gtest/gtest.h>

#include "ChannelServerFixture.h"
#include "channel/core/KSKeyChain.h"
#include "channel/net/KSLoginAPI.h"
#include "foundation/UserDefaults.h"

using namespace channeltest;
using Text = KSLoginAPI::Text;

namespace {

// Counts and records what reaches the caller's blocks. The blocks made here capture `this`, so a
// Calls object must stay in place and outlive the reply it waits for.
struct Calls {
    int successes = 0;
    int failures = 0;
    Text message;
    Text code;
    // True after either outcome, so a wait on it ends on a failure too; the test then checks which
    // counter moved.
    bool done() const { return successes + failures > 0; }
    // With `out` set, the model is kept beyond the block by sharing ownership. Without it the
    // template argument can't be deduced and has to be written at the call.
    template <class Model>
    KSLoginAPI::Success<Model> success(std::shared_ptr<Model>* out = nullptr) {
        return [this, out](const std::shared_ptr<Model>& model) {
            ++successes;
            if (out) *out = model;
        };
    }
    KSLoginAPI::FailedWithCode failedWithCode() {
        return [this](const Text& m, const Text& c) {
            ++failures;
            message = m;
            code = c;
        };
    }
    // This variant gets no code, so `code` stays empty for requests that report through it.
    KSLoginAPI::Failed failed() {
        return [this](const Text& m) {
            ++failures;
            message = m;
        };
    }
};

class AccountRequestsTest : public ServerFixture {
protected:
    // The base fixture is set up first, then the bundle and device values are fixed. They reappear
    // in the expected request bodies below, for example "5", "77", "c9", "IDFA-1" and "16.1",
    // under keys that differ from one path to another.
    void SetUp() override {
        ServerFixture::SetUp();
        writeBundle("KS.plist", plist({{"KESTRO_APPID", "5"}, {"KESTRO_GAMEID", "77"}, {"KESTRO_AGENT", "c9"}}));
        platform::DeviceInfo::current().advertisingIdentifier = "IDFA-1";
        platform::DeviceInfo::current().systemVersion = "16.1";
    }
    ShareVale* session() { return ShareVale::sharedInstance(); }
    ge::ValueMap lastParameters(const std::string& path) {
        std::vector<ChannelRequest> requests = server.received(path);
        // The expectation does not end the helper, so an empty list is answered with an empty map
        // and back() is not reached.
        EXPECT_FALSE(requests.empty()) << path;
        return requests.empty() ? ge::ValueMap{} : requests.back().parameters.value_or(ge::ValueMap{});
    }
};

TEST_F(AccountRequestsTest, PasswordLoginSendsItsKeysAndStoresTokenAndBoxAddress) {
    // The status is text here. From the reply, `b` ends up as the user name, `tk` as the session's
    // token and `url` as the box address.
    server.reply("login/dologin",
                 ChannelReply::scrambled(parse(R"({"z":"1","b":"player","c":"pw","tk":"T1","url":"https://box.example"})")));
    Calls calls;
    std::shared_ptr<LoginResult> result;
    KSLoginAPI::LonginWithUsername("player", "pw", calls.success(&result), calls.failedWithCode());
    // The blocks run only while the test drains, so nothing about the outcome may be read before
    // this wait.
    ASSERT_TRUE(drainUntil([&] { return calls.done(); }));
    ASSERT_EQ(calls.successes, 1);
    EXPECT_EQ(result->userName.asString(), "player");
    EXPECT_EQ(session()->loginToken, Text("T1"));
    EXPECT_EQ(session()->iosWapBoxUrl, Text("https://box.example"));
    // The whole body is compared as text with its keys in sorted order, so a missing key or an
    // extra one fails the test, not just a wrong value.
    EXPECT_EQ(jsonOf(ge::Value(lastParameters("login/dologin"))),
              R"({"b":"pw","c":"3","d":"77","e":"IDFA-1","f":"c9","x":"5","z":"player"})");
}

// The same reply table for the three logins (status as text or number, a
// refusal, a lost connection, a reply that does not decode).
TEST_F(AccountRequestsTest, LoginOutcomes) {
    // `message` and `code` matter only for rows that fail. A reply without a status keeps its own
    // text but has no code, whereas a lost connection and an undecodable body both get the local
    // text and the code "501".
    struct Case {
        const char* name;
        ChannelReply reply;
        bool succeeds;
        Text message, code;
    } cases[] = {
        {"status as text", ChannelReply::scrambled(parse(R"({"z":"1","tk":"T"})")), true, {}, {}},
        {"status as a number", ChannelReply::scrambled(parse(R"({"z":1,"tk":"T"})")), true, {}, {}},
        {"refused", ChannelReply::scrambled(parse(R"({"z":2,"x":"密码错误"})")), false, "密码错误", "2"},
        {"no status", ChannelReply::scrambled(parse(R"({"x":"?"})")), false, "?", std::nullopt},
        {"reset", ChannelReply::reset(), false, "服务器错误", "501"},
        {"not decodable", ChannelReply::bytes("oops"), false, "服务器错误", "501"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Six replies over three paths make 18 exchanges. The reply is set anew before each, and a
        // fresh Calls keeps the counts apart.
        for (const char* path : {"login/dologin", "Login/telregister", "Login/auto_login"}) {
            SCOPED_TRACE(path);
            server.reply(path, c.reply);
            Calls calls;
            if (std::string(path) == "login/dologin") {
                KSLoginAPI::LonginWithUsername("n", "p", calls.success<LoginResult>(), calls.failedWithCode());
            } else if (std::string(path) == "Login/telregister") {
                KSLoginAPI::doPhoneYzmLoginWithNumber("13800000000", "1234", calls.success<LoginResult>(),
                                                      calls.failedWithCode());
            } else {
                KSLoginAPI::doNoPwdLoginWithSuccess(calls.success<LoginResult>(), calls.failedWithCode());
            }
            ASSERT_TRUE(drainUntil([&] { return calls.done(); }));
            // Leaves time for a second, unwanted callback, so the exact counts below also rule out
            // a block that is called twice or both blocks being called.
            settle();
            EXPECT_EQ(calls.successes, c.succeeds ? 1 : 0);
            EXPECT_EQ(calls.failures, c.succeeds ? 0 : 1);
            bool automatic = std::string(path) == "Login/auto_login";
            // The automatic login has its own wording when the server can't be reached. Refusals
            // keep the server's text, and the code "501" is the same for the three logins.
            Text message = automatic && c.message == Text("服务器错误") ? Text("无法连接服务器") : c.message;
            if (!c.succeeds) {
                EXPECT_EQ(calls.message, message);
                EXPECT_EQ(calls.code, c.code);
            }
        }
    }
}

TEST_F(AccountRequestsTest, ALoginWithoutATokenClearsItAndTheNextAutomaticLoginSendsNone) {
    session()->setUserName(std::string("player"));
    // Plants a stale token. The successful reply below has no `tk`, and the session must end up
    // without a token instead of keeping this one.
    session()->loginToken = "old";
    server.reply("Login/telregister", ChannelReply::scrambled(parse(R"({"z":1})")));
    Calls login;
    KSLoginAPI::doPhoneYzmLoginWithNumber("13800000000", "1234", login.success<LoginResult>(), login.failedWithCode());
    ASSERT_TRUE(drainUntil([&] { return login.done(); }));
    EXPECT_EQ(session()->loginToken, std::nullopt);
    // The old token was still set when this request left, yet the body has no field for it: the
    // phone login does not send the session's token.
    EXPECT_EQ(jsonOf(ge::Value(lastParameters("Login/telregister"))),
              R"({"c":"3","d":"77","e":"IDFA-1","f":"c9","h":"16.1","i":"1234","x":"5","z":"13800000000"})");

    server.reply("Login/auto_login", ChannelReply::scrambled(parse(R"({"z":1,"tk":"new"})")));
    Calls automatic;
    KSLoginAPI::doNoPwdLoginWithSuccess(automatic.success<LoginResult>(), automatic.failedWithCode());
    ASSERT_TRUE(drainUntil([&] { return automatic.done(); }));
    // With the token cleared, the `tk` key is left out altogether and not sent as an empty text.
    // The name still comes from the session, and the new token in the reply is stored.
    EXPECT_EQ(jsonOf(ge::Value(lastParameters("Login/auto_login"))),
              R"({"b":"","c":"3","d":"77","e":"IDFA-1","f":"c9","x":"5","z":"player"})");
    EXPECT_EQ(session()->loginToken, Text("new"));
}

TEST_F(AccountRequestsTest, SmsCodes) {
    session()->setUserName(std::string("player"));
    // This request gets plain JSON replies, unlike the scrambled ones of the logins, and its
    // status is read from `a` with the refusal's text in `b`.
    server.reply("Sdkhome/yzm", ChannelReply::json(parse(R"({"a":0,"b":"太频繁"})")));
    Calls refused;
    KSLoginAPI::getSdkCodeWithNumber("", "player", "7", refused.success<KSBaseResponse>(), refused.failed());
    ASSERT_TRUE(drainUntil([&] { return refused.done(); }));
    EXPECT_EQ(refused.failures, 1);
    EXPECT_EQ(refused.successes, 0);
    EXPECT_EQ(refused.message, Text("太频繁"));
    // The empty number is sent as an empty value and its key is kept.
    EXPECT_EQ(jsonOf(ge::Value(lastParameters("Sdkhome/yzm"))), R"({"sj":"","type":"7","username":"player"})");

    // The reply holds only a status, so the text checked below is supplied by the client, and the
    // response's code stays null.
    server.reply("Sdkhome/yzm", ChannelReply::json(parse(R"({"a":1})")));
    Calls sent;
    std::shared_ptr<KSBaseResponse> response;
    KSLoginAPI::getSdkCodeWithNumber("13800000000", "", "8", sent.success(&response), sent.failed());
    ASSERT_TRUE(drainUntil([&] { return sent.done(); }));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->mesage.asString(), "验证码已发送");
    EXPECT_TRUE(response->code.isNull());

    // With no reply to read, the failure block gets the client's own server error text.
    server.reply("Sdkhome/yzm", ChannelReply::reset());
    Calls lost;
    KSLoginAPI::getSdkCodeWithNumber("1", "", "4", lost.success<KSBaseResponse>(), lost.failed());
    ASSERT_TRUE(drainUntil([&] { return lost.done(); }));
    EXPECT_EQ(lost.message, Text("服务器错误"));
}

TEST_F(AccountRequestsTest, RegistrationRealNameAndNotice) {
    // The requests take the refusal's text from different keys: registration from `d`, the
    // identity check from `b`. A registration refused with only `x` thus fails with no message at
    // all. The notice request reads `code` as its status, turns the number 3 into the text "3" and
    // supplies the message itself.
    struct Case {
        const char* path;
        ChannelReply reply;
        Text message;
        Text code;
        // Holds the request as a function, since the rows differ in model type and in the kind of
        // failure block.
        std::function<void(Calls&)> call;
    } cases[] = {
        {"login/register", ChannelReply::scrambled(parse(R"({"z":0,"d":"已存在"})")), "已存在", {},
         [](Calls& c) { KSLoginAPI::registerNewWithUsername("n", "p", c.success<RegisterResult>(), c.failed()); }},
        {"login/register", ChannelReply::scrambled(parse(R"({"z":0,"x":"only x"})")), std::nullopt, {},
         [](Calls& c) { KSLoginAPI::registerNewWithUsername("n", "p", c.success<RegisterResult>(), c.failed()); }},
        {"login/idcheck", ChannelReply::scrambled(parse(R"({"z":0,"b":"身份证错误"})")), "身份证错误", {},
         [](Calls& c) { KSLoginAPI::postRealNameToServerWithRealName("张三", "110", c.success<rzResult>(), c.failed()); }},
        {"Sdkmsg/getmsg", ChannelReply::scrambled(parse(R"({"code":3})")), "获取失败", "3",
         [](Calls& c) { KSLoginAPI::GetNoticeWithSuccess(c.success<GetNotice>(), c.failedWithCode()); }},
        {"Sdkmsg/getmsg", ChannelReply::reset(), "服务器错误", "501",
         [](Calls& c) { KSLoginAPI::GetNoticeWithSuccess(c.success<GetNotice>(), c.failedWithCode()); }},
        {"login/idcheck", ChannelReply::reset(), "服务器错误", {},
         [](Calls& c) { KSLoginAPI::postRealNameToServerWithRealName("张三", "110", c.success<rzResult>(), c.failed()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        server.reply(c.path, c.reply);
        Calls calls;
        c.call(calls);
        ASSERT_TRUE(drainUntil([&] { return calls.done(); }));
        // Waits on so that a late second callback would still be counted against the expected
        // single failure.
        settle();
        EXPECT_EQ(calls.failures, 1);
        EXPECT_EQ(calls.message, c.message);
        // Stays empty for rows that use failed(), which has no code to pass on; only the notice
        // rows fill it.
        EXPECT_EQ(calls.code, c.code);
    }
    session()->setUserName(std::string("player"));
    // The text "1" in `frz` is what must turn into a true isMustRZ.
    server.reply("login/idcheck", ChannelReply::scrambled(parse(R"({"z":1,"b":"ok","frz":"1"})")));
    Calls realName;
    std::shared_ptr<rzResult> rz;
    KSLoginAPI::postRealNameToServerWithRealName("张三", "110", realName.success(&rz), realName.failed());
    ASSERT_TRUE(drainUntil([&] { return realName.done(); }));
    ASSERT_TRUE(rz);
    EXPECT_TRUE(rz->isMustRZ);
    // Only the real name and the id number were passed in; the player's name was taken from the
    // session and the "77" from the bundle.
    EXPECT_EQ(jsonOf(ge::Value(lastParameters("login/idcheck"))), R"({"g":"77","i":"player","id":"110","r":"张三"})");
}

TEST_F(AccountRequestsTest, RoleReports) {
    session()->setUserName(std::string("player"));
    session()->setSubUserName(std::string("small"));
    server.reply("User/setRole", ChannelReply::scrambled(parse(R"({"code":1})")));
    // Counted apart from Calls because this request's success block takes no model.
    int successes = 0;
    Calls calls;
    KSLoginAPI::SetRoleInfoWithInfoDic({{"roleId", ge::Value("r1")}, {"roleName", ge::Value("勇者")},
                                        {"roleLevel", ge::Value(12)}, {"zoneId", ge::Value("1")},
                                        {"zoneName", ge::Value("一区")}},
                                       [&] { ++successes; }, calls.failed());
    ASSERT_TRUE(drainUntil([&] { return successes > 0; }));
    // The numeric level 12 is sent as the text "12". The sub-user's name comes from the session,
    // and no `h` appears because the dictionary had no `ext`.
    EXPECT_EQ(jsonOf(ge::Value(lastParameters("User/setRole"))),
              R"({"b":"77","c":"r1","d":"勇者","e":"12","f":"1","i":"5","x":"一区","xh":"small","z":"player"})");

    server.reply("User/setRole", ChannelReply::scrambled(parse(R"({"code":0})")));
    // An `ext` that is present but empty must still be sent, which the count of `h` below checks.
    // The refusal has no text of its own, so the message is the client's.
    KSLoginAPI::SetRoleInfoWithInfoDic({{"ext", ge::Value("")}}, [&] { ++successes; }, calls.failed());
    ASSERT_TRUE(drainUntil([&] { return calls.done(); }));
    EXPECT_EQ(calls.message, Text("信息错误"));
    EXPECT_EQ(lastParameters("User/setRole").count("h"), 1u);
}

TEST_F(AccountRequestsTest, OnlineTimeReportsCallOnlyWhenTheServerSaysStop) {
    session()->setUserName(std::string("player"));
    session()->loginToken = "T";
    // The block is expected only for an explicit stop. A lost connection has to stay silent, so
    // that a network failure does not end the player's session.
    struct Case {
        const char* name;
        ChannelReply reply;
        int stops;
        Text text;
    } cases[] = {
        {"go on", ChannelReply::scrambled(parse(R"({"z":1})")), 0, {}},
        {"stop", ChannelReply::scrambled(parse(R"({"z":0,"b":"今日时长已用完"})")), 1, "今日时长已用完"},
        {"lost", ChannelReply::reset(), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the previous row's requests; otherwise the wait for one request below could be
        // met by an old one.
        server.clear();
        server.reply("login/setTime", c.reply);
        int stops = 0;
        Text text;
        KSLoginAPI::doUploadUserOlineTimeBlock([&](const Text& message) {
            ++stops;
            text = message;
        });
        // Two of the three rows expect no callback, so the wait is on the server having the
        // request. Settling afterwards gives a wrong callback time to show up.
        ASSERT_TRUE(server.waitForRequests(1));
        settle();
        EXPECT_EQ(stops, c.stops);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(jsonOf(ge::Value(lastParameters("login/setTime"))), R"({"c":"3","g":"77","n":"player","token":"T"})");
    }
}

TEST_F(AccountRequestsTest, LogoutClearsTheNameOnAnyReply) {
    session()->setUserName(std::string("player"));
    // A refusing status is used on purpose: the name has to be cleared even when the server does
    // not accept the logout.
    server.reply("login/logout", ChannelReply::scrambled(parse(R"({"z":0})")));
    KSLoginAPI::LonginOutSendToService();
    // The logout takes no block, so its end is seen from the session. The name becomes an empty
    // text, not an absent one.
    ASSERT_TRUE(drainUntil([&] { return session()->userName() == Text(""); }));
    EXPECT_EQ(jsonOf(ge::Value(lastParameters("login/logout"))),
              R"({"b":"3","c":"77","d":"IDFA-1","e":"c9","f":"5","h":"16.1","z":"player"})");
}

// After a login every request to the channel server carries its token,
// the real-name binding and the logout report among them; only the requests
// that exchange credentials go without it. The logout ends it.
TEST_F(AccountRequestsTest, OnlyCredentialExchangesGoWithoutTheSessionsToken) {
    session()->setUserName(std::string("player"));
    // A real login puts "T1" into the session, so the token checked in the rows below has come the
    // same way as in use.
    server.reply("login/dologin", ChannelReply::scrambled(parse(R"({"z":1,"b":"player","tk":"T1"})")));
    Calls login;
    KSLoginAPI::LonginWithUsername("player", "pw", login.success<LoginResult>(), login.failedWithCode());
    ASSERT_TRUE(drainUntil([&] { return login.done(); }));
    ASSERT_EQ(login.successes, 1);

    // `exchangesCredentials` marks the requests that must go without a `token` key. The remaining
    // rows must carry it, whichever transport they use.
    struct Case {
        const char* path;
        bool exchangesCredentials;
        std::function<void(Calls&)> send;
    } cases[] = {
        {"login/dologin", true,
         [](Calls& c) { KSLoginAPI::LonginWithUsername("other", "pw", c.success<LoginResult>(), c.failedWithCode()); }},
        {"login/register", true,
         [](Calls& c) { KSLoginAPI::registerNewWithUsername("n", "p", c.success<RegisterResult>(), c.failed()); }},
        {"Login/auto_login", true,
         [](Calls& c) { KSLoginAPI::doNoPwdLoginWithSuccess(c.success<LoginResult>(), c.failedWithCode()); }},
        {"Login/telregister", true,
         [](Calls& c) {
             KSLoginAPI::doPhoneYzmLoginWithNumber("13800000000", "1234", c.success<LoginResult>(), c.failedWithCode());
         }},
        {"login/idcheck", false,
         [](Calls& c) { KSLoginAPI::postRealNameToServerWithRealName("张三", "110", c.success<rzResult>(), c.failed()); }},
        {"Sdkmsg/getmsg", false,
         [](Calls& c) { KSLoginAPI::GetNoticeWithSuccess(c.success<GetNotice>(), c.failedWithCode()); }},
        {"Sdkhome/yzm", false,  // the other transport
         [](Calls& c) { KSLoginAPI::getSdkCodeWithNumber("13800000000", "player", "4", c.success<KSBaseResponse>(), c.failed()); }},
        {"login/setTime", false,
         [](Calls& c) { KSLoginAPI::doUploadUserOlineTimeBlock([&c](const Text&) { ++c.failures; }); }},
    };
    // The scrambled refusal holds both `z` and `code`, because the notice request reads its status
    // from `code` while the logins read `z`.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Refused, so that no login replaces the session's token.
        server.reply(c.path, c.path == std::string("Sdkhome/yzm") ? ChannelReply::json(parse(R"({"a":0})"))
                                                                   : ChannelReply::scrambled(parse(R"({"z":0,"code":0})")));
        // The first login already left one request on its path. Comparing with the earlier count
        // makes the wait below end only on this row's own request.
        const size_t before = server.received(c.path).size();
        Calls calls;
        c.send(calls);
        ASSERT_TRUE(drainUntil([&] { return server.received(c.path).size() > before; }));
        // The blocks refer to `calls`, which ends with this pass of the loop, so the reply is
        // given time to be handled first.
        settle();
        const ge::ValueMap sent = lastParameters(c.path);
        if (c.exchangesCredentials) {
            EXPECT_EQ(sent.count("token"), 0u);
        } else {
            ASSERT_EQ(sent.count("token"), 1u);
            EXPECT_EQ(sent.at("token").asString(), "T1");
        }
    }
    // The automatic login has no `token` key but sends the same value as `tk`, since the token is
    // the credential it trades in.
    EXPECT_EQ(lastParameters("Login/auto_login").at("tk").asString(), "T1") << "exchanged for a new one";

    // The logout itself still needs the token, so the session may drop it only after the request
    // has been built.
    server.reply("login/logout", ChannelReply::scrambled(parse(R"({"z":1})")));
    KSLoginAPI::LonginOutSendToService();
    ASSERT_TRUE(drainUntil([&] { return session()->userName() == Text(""); }));
    EXPECT_EQ(lastParameters("login/logout").at("token").asString(), "T1");
    Calls after;
    KSLoginAPI::postRealNameToServerWithRealName("张三", "110", after.success<rzResult>(), after.failed());
    // Either outcome will do here, as only the body that was sent matters.
    ASSERT_TRUE(drainUntil([&] { return after.done(); }));
    EXPECT_EQ(lastParameters("login/idcheck").count("token"), 0u) << "the ended session's token stays behind";
}

TEST_F(AccountRequestsTest, RememberedAccountsMoveToTheEnd) {
    // Stands in for a finished login by filling just the name and the password of the result.
    auto write = [](const char* name, const char* password) {
        LoginResult result;
        result.userName = ge::Value(name);
        result.urserPwd = ge::Value(password);
        KSLoginAPI::userLoginInfoWriteToLocal(result);
    };
    using Accounts = std::vector<std::pair<std::string, std::string>>;
    // The later comparisons are of the complete list, so the test depends on starting with no
    // remembered account.
    EXPECT_TRUE(KSLoginAPI::rememberedAccounts().empty());
    write("A", "1");
    EXPECT_EQ(KSLoginAPI::rememberedAccounts(), (Accounts{{"A", "1"}}));
    write("B", "2");
    // Writing a known name replaces its entry and puts it last: A/1 and B/2 become B/2 and A/3,
    // with no second A and the new password kept.
    write("A", "3");
    EXPECT_EQ(KSLoginAPI::rememberedAccounts(), (Accounts{{"B", "2"}, {"A", "3"}}));
    write("C", "4");
    EXPECT_EQ(KSLoginAPI::rememberedAccounts(), (Accounts{{"B", "2"}, {"A", "3"}, {"C", "4"}}));
    // Kept in the keychain, not among the user defaults.
    EXPECT_TRUE(platform::UserDefaults::standard().objectForKey("KS_accounts").isNull());
}

}  // namespace
