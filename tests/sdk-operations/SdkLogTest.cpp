// The SDKs' log: the redaction table over the kinds of secrets the screens
// send, free text with secrets in its usual forms, and the levels and prefix
// every SDK line gets.
#include <gtest/gtest.h>

#include "SdkLogLeaks.h"
#include "TestSupport.h"
#include "core/LogLevel.h"
#include "foundation/SdkLog.h"

namespace sdktest {
namespace {

// The fixtures' leak check: a secret shows wherever its text does, except a
// code of digits inside a longer number (the timestamp of every line).
TEST(SdkLogLeakCheck, FindsSecretsButNotDigitsInsideLongerNumbers) {
    const struct {
        const char* value;
        const char* line;
        bool shown;
    } cases[] = {
        {"4321", "sdk: tijiaoshijian===1797432149", false},
        {"4321", "sdk: {\"sms_code\":4321,\"timestamp\":\"1797432149\"}", true},
        {"4321", "code 4321", true},
        {"4321", "43210", false},
        {"13800138000", "mobile=13800138000&x", true},
        {"tok-abc", "token xtok-abcx", true},
    };
    for (const auto& c : cases) {
        const std::vector<ge::ValueMap> sent{{{"code", ge::Value(c.value)}}};
        EXPECT_EQ(ge::test::linesShowingSecrets(sent, {c.line}).size(), c.shown ? 1u : 0u) << c.value << " in " << c.line;
    }
}

TEST(SdkLogTable, NamesEveryKindOfSecretTheScreensSend) {
    struct Case {
        const char* key;
        bool secret;
    } cases[] = {
        // tokens, keys, signatures, passwords
        {"token", true}, {"TKToken", true}, {"chl_token", true}, {"app_key", true}, {"sign", true},
        {"password", true}, {"new_password", true}, {"c_new_password", true}, {"passwd", true}, {"pwd", true},
        // SMS codes: the phone login's "code", the reset's "verification", the channel's "yzm" and "newcode"
        {"code", true}, {"verification", true}, {"verify", true}, {"yzm", true}, {"newcode", true},
        // phone numbers
        {"mobile", true}, {"phone", true}, {"tel", true},
        // real names and identity numbers
        {"id_name", true}, {"true_name", true}, {"realname", true}, {"id_card", true}, {"idcard", true},
        // device identifiers
        {"device_id", true}, {"idfa", true}, {"imeil", true}, {"uuid", true},
        // receipts and user ids
        {"receipt-data", true}, {"uid", true}, {"chl_uid", true},
        // what the log may show
        {"gameid", false}, {"role_id", false}, {"money", false}, {"orderid", false}, {"uname", false},
        {"sms_code", false}, {"status", false}, {"msg", false}, {"userId", false}, {"channelId", false},
        {"phone_model", false}, {"url", false},
    };
    for (const Case& c : cases) EXPECT_EQ(sdk_log::isSecretKey(c.key), c.secret) << c.key;
}

TEST(SdkLogTable, StructuredValuesAreRedactedAtEveryDepth) {
    const ge::ValueMap parameters{
        {"mobile", ge::Value("13800138000")},
        {"gameid", ge::Value(7)},
        {"data", ge::Value(ge::ValueMap{{"token", ge::Value("T-deep")}, {"uname", ge::Value("ann")}})},
        {"list", ge::Value(ge::ValueVector{ge::Value(ge::ValueMap{{"idfa", ge::Value("IDFA-1")}})})},
    };
    EXPECT_EQ(sdk_log::redactedParameters(parameters),
              R"({"data":{"token":"<redacted>","uname":"ann"},"gameid":7,"list":[{"idfa":"<redacted>"}],"mobile":"<redacted>"})");
    EXPECT_EQ(sdk_log::describedParameters(parameters),
              "{data = {token = <redacted>; uname = ann; }; gameid = 7; list = ({idfa = <redacted>; }, ); mobile = <redacted>; }");
    EXPECT_EQ(sdk_log::redactedPairs("appid=1&code=4321&mobile=138&sign=ab"),
              "appid=1&code=<redacted>&mobile=<redacted>&sign=<redacted>");
}

TEST(SdkLogTable, FreeTextKeepsItsWordsAndLosesItsSecrets) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"url==http://h/api?token=abc&x=1", "url==http://h/api?token=<redacted>&x=1"},
        {"tel=13800138000 sent", "tel=<redacted> sent"},
        {"{phone = 139; name = ann; }", "{phone = <redacted>; name = ann; }"},
        {R"({"code":"4321","msg":"ok"})", R"({"code":"<redacted>","msg":"ok"})"},
        {R"({"password":"a\"b","z":1})", R"({"password":"<redacted>","z":1})"},
        {"MD5Sign ==d41d8cd9", "MD5Sign ==<redacted>"},
        {"device_id: 0A-1B", "device_id: <redacted>"},
        {"code = ", "code = "},
        {"receipt-data=", "receipt-data="},
        {"token", "token"},
        {"验证码 code=12 失败", "验证码 code=<redacted> 失败"},
        {"the order check answered code \"1\"", "the order check answered code \"1\""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sdk_log::redactedText(c.text), c.shown) << c.text;
}

// Every cut of lines with secrets in each form, and each byte replaced by
// a few others (run under the sanitizers): read without going past the
// text, and a value after a secret key never kept whole.
TEST(SdkLogTable, CutAndDamagedTextsAreReadSafely) {
    const std::string good = R"(url==http://h/a?token=SECRET1&x=1 {"code":"SECRET2","msg":"a\"b"} tel = SECRET3; k: v)";
    auto check = [](const std::string& text) {
        const std::string shown = sdk_log::redactedText(text);
        EXPECT_LE(shown.size(), text.size() + 3 * std::string(sdk_log::kRedacted).size() + 6) << text;
    };
    for (size_t n = 0; n <= good.size(); ++n) check(good.substr(0, n));
    for (size_t i = 0; i < good.size(); ++i) {
        for (char c : {'\0', ' ', '"', '\\', '=', ':', '&', 'x', '\xff'}) {
            std::string damaged = good;
            damaged[i] = c;
            check(damaged);
        }
    }
    const std::string shown = sdk_log::redactedText(good);
    for (const char* secret : {"SECRET1", "SECRET2", "SECRET3"}) EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
}

TEST(SdkLog, LinesAreRedactedPrefixedAndLevelled) {
    ge::test::LogCapture log;
    sdk_log::debug("canshu---%s", R"({"mobile":"13800138000"})");
    sdk_log::warning("login failed for tel=%s", "13900000000");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{R"(sdk: canshu---{"mobile":"<redacted>"})",
                                                     "sdk: login failed for tel=<redacted>"}));
    // A line longer than the log's buffer is cut, not overrun.
    log.clear();
    sdk_log::debug("%s", std::string(40000, 'x').c_str());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_LT(log.lines()[0].size(), 16400u);
}

}  // namespace
}  // namespace sdktest
