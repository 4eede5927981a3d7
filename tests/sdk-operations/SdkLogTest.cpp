// The SDKs' log: the redaction table over the kinds of secrets the screens
// send, free text with secrets in its usual forms, and the levels and prefix
// every SDK line gets.
#include <gtest/gtest.h>

#include "SdkLogLeaks.h"
#include "TestSupport.h"
#include "core/LogLevel.h"
#include "foundation/Json.h"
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
        // sessions, tickets, cookies, e-mail addresses, open ids, SMS codes
        // under their long name
        {"ticket", true}, {"st_ticket", true}, {"session", true}, {"session_id", true}, {"PHPSESSID", true},
        {"sid", true}, {"SID", true}, {"cookie", true}, {"Set-Cookie", true}, {"authorization", true},
        {"Authorization", true}, {"sms_code", true}, {"smsCode", true}, {"email", true}, {"user_email", true},
        {"openid", true}, {"open_id", true}, {"OpenId", true},
        // what the SDKs and their peers send besides: the channel's login
        // token, payment and union ids, one-time codes and credentials
        {"tk", true}, {"TK", true}, {"auth_code", true}, {"authCode", true}, {"unionid", true},
        {"union_id", true}, {"otp", true}, {"sms_otp", true}, {"prepayid", true}, {"prepay_id", true},
        {"credential", true}, {"credentials", true}, {"bearer", true}, {"Bearer", true},
        // what the log may show
        {"gameid", false}, {"role_id", false}, {"money", false}, {"orderid", false}, {"uname", false},
        {"tkind", false}, {"hotpot", false}, {"footprint", false},
        {"status", false}, {"msg", false}, {"userId", false}, {"channelId", false},
        {"phone_model", false}, {"url", false}, {"side", false}, {"inside", false}, {"author", false},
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

// Text values that carry more parameters: the direct login's channel data
// as JSON text inside JSON text, addresses with queries, escaped queries.
TEST(SdkLogTable, TextValuesAreReadForTheParametersTheyCarry) {
    const std::string channelInfo = R"({"email":"ann@example.com","token":"CH-TOKEN","uid":"CU-1","x":"1001"})";
    const ge::ValueMap inner{{"channelInfo", ge::Value(channelInfo)}};
    const ge::ValueMap parameters{
        {"info", ge::Value(platform::json::write(ge::Value(inner), true).value())},
        {"url", ge::Value("https://h/pay?uname=ann&password=open sesame 42&order=7")},
        {"back", ge::Value("https%3A%2F%2Fh%2Fdone%3Fsession%3DSESSION-9")},
        {"list", ge::Value(R"([{"cookie":"C=1; D=2"},"plain"])")},
        {"note", ge::Value("{not json")},
        {"gameid", ge::Value("g-1")},
    };
    const std::string json = sdk_log::redactedParameters(parameters);
    EXPECT_EQ(json,
              R"({"back":"<redacted>","gameid":"g-1",)"
              R"("info":"{\"channelInfo\":\"{\\\"email\\\":\\\"<redacted>\\\",\\\"token\\\":\\\"<redacted>\\\",)"
              R"(\\\"uid\\\":\\\"<redacted>\\\",\\\"x\\\":\\\"1001\\\"}\"}",)"
              R"("list":"[{\"cookie\":\"<redacted>\"},\"plain\"]","note":"{not json",)"
              R"("url":"https://h/pay?uname=ann&password=<redacted>&order=7"})");
    const std::string described = sdk_log::describedParameters(parameters);
    for (const std::string& text : {json, described}) {
        for (const char* secret : {"ann@example.com", "CH-TOKEN", "CU-1", "sesame", "SESSION-9", "C=1", "D=2"}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
        }
    }
    EXPECT_NE(described.find("1001"), std::string::npos) << described;
    EXPECT_EQ(sdk_log::redactedPairs("a=1&info={\"openid\":\"O-1\"}&r=x%3Fsid%3DS-1&tel=1"),
              "a=1&info={\"openid\":\"<redacted>\"}&r=<redacted>&tel=<redacted>");
    // Text nested deeper than the log opens is not shown at all.
    std::string deep = R"({"k":"v"})";
    for (int i = 0; i < 12; ++i) deep = platform::json::write(ge::Value(ge::ValueMap{{"i", ge::Value(deep)}}), false).value();
    EXPECT_NE(sdk_log::redactedParameters({{"d", ge::Value(deep)}}).find(sdk_log::kRedacted), std::string::npos);
}

TEST(SdkLogTable, FreeTextKeepsItsWordsAndLosesItsSecrets) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"url==http://h/api?token=abc&x=1", "url==http://h/api?token=<redacted>&x=1"},
        // A value without quotes ends at a mark of the line's syntax, not at a
        // blank: a password or a name holds blanks.
        {"tel=13800138000 sent", "tel=<redacted>"},
        {"password=open sesame 42&x=1", "password=<redacted>&x=1"},
        {"{password = open sesame 42; uname = ann; }", "{password = <redacted>; uname = ann; }"},
        {"true_name: Ann Li\nnext line", "true_name: <redacted>\nnext line"},
        {"{phone = 139; name = ann; }", "{phone = <redacted>; name = ann; }"},
        {R"({"code":"4321","msg":"ok"})", R"({"code":"<redacted>","msg":"ok"})"},
        {R"({"password":"a\"b","z":1})", R"({"password":"<redacted>","z":1})"},
        {"MD5Sign ==d41d8cd9", "MD5Sign ==<redacted>"},
        {"device_id: 0A-1B", "device_id: <redacted>"},
        {"code = ", "code = "},
        {"receipt-data=", "receipt-data="},
        {"token", "token"},
        {"验证码 code=12 失败", "验证码 code=<redacted>"},
        // JSON text inside a JSON string, once and twice over
        {R"({"info":"{\"token\":\"T1 x\",\"n\":1}"})", R"({"info":"{\"token\":\"<redacted>\",\"n\":1}"})"},
        {R"({"info":"{\"channelInfo\":\"{\\\"sid\\\":\\\"S\\\\\\\"2\\\"}\"}"})",
         R"({"info":"{\"channelInfo\":\"{\\\"sid\\\":\\\"<redacted>\\\"}\"}"})"},
        {R"({"info":"{\"code\":4321,\"m\":\"ok\"}"})", R"({"info":"{\"code\":<redacted>,\"m\":\"ok\"}"})"},
        // percent-escaped queries and JSON
        {"next=https%3A%2F%2Fh%2Fp%3Fticket%3DTK-9%26order%3D7", "next=https%3A%2F%2Fh%2Fp%3Fticket%3D<redacted>%26order%3D7"},
        {"d=%7B%22openid%22%3A%22OID-1%22%2C%22n%22%3A1%7D", "d=%7B%22openid%22%3A%22<redacted>%22%2C%22n%22%3A1%7D"},
        {"the order check answered code \"1\"", "the order check answered code \"1\""},
        // escaped twice and three times over, in a line of free text
        {"info=%257B%2522token%2522%253A%2522T-77%2522%257D sent", "info=<redacted> sent"},
        {"GET /a?next=%252Fp%253Fsid%253DS-1%2526n%253D1&x=1 ok", "GET /a?next=<redacted>&x=1 ok"},
        {"q=%25253Fticket%25253DTK-3", "q=<redacted>"},
        {"n=%2541%2542 done", "n=%2541%2542 done"},
        // form keys, single quotes, tabs
        {"user[token]=abc&x=1", "user[token]=<redacted>&x=1"},
        {"a%5Bpassword%5D=abc&x=1", "a%5Bpassword%5D=<redacted>&x=1"},
        {"{'token': 'abc d', 'n': 1}", "{'token': '<redacted>', 'n': 1}"},
        {"'password'='x y'", "'password'='<redacted>'"},
        {"token\tT-1234\nnext", "token\t<redacted>\nnext"},
        {"password\t=\tsesame", "password\t=\t<redacted>"},
        // the names the SDKs send
        {"tk=T0K3N&z=1", "tk=<redacted>&z=1"},
        {"auth_code=AC-1 unionid=U-2", "auth_code=<redacted>"},
        {"{\"prepayid\":\"wx1\",\"otp\":\"4444\"}", "{\"prepayid\":\"<redacted>\",\"otp\":\"<redacted>\"}"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sdk_log::redactedText(c.text), c.shown) << c.text;
}

// Every cut of lines with secrets in each form, and each byte replaced by
// a few others (run under the sanitizers): read without going past the
// text, and a value after a secret key never kept whole.
TEST(SdkLogTable, CutAndDamagedTextsAreReadSafely) {
    const std::string good =
        R"(url==http://h/a?token=SECRET1&x=1 {"code":"SECRET2","msg":"a\"b"} tel = SECRET3; k: v )"
        R"({"i":"{\"sid\":\"SECRET4\",\"j\":\"{\\\"pwd\\\":\\\"SECRET5\\\"}\"}"} )"
        R"(q=%22email%22%3A%22SECRET6%22%26ticket%3DSECRET7)";
    auto check = [](const std::string& text) {
        const std::string shown = sdk_log::redactedText(text);
        EXPECT_LE(shown.size(), text.size() + 7 * std::string(sdk_log::kRedacted).size() + 64) << text;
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
    for (const char* secret : {"SECRET1", "SECRET2", "SECRET3", "SECRET4", "SECRET5", "SECRET6", "SECRET7"}) {
        EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
    }
}

// A request's parameters show in the log only where its builder marked them
// safe: a name the redaction table does not know (the channel server's "b",
// "i", "z", "sj", "e", "id", "r") shows no value, and a name marked safe that
// the table holds secret shows none either.
TEST(SdkLogTable, RequestParametersShowOnlyTheValuesTheirBuilderMarkedSafe) {
    const ge::ValueMap sent{{"b", ge::Value("pass word-1")},   {"i", ge::Value("482913")},
                            {"z", ge::Value("13800138000")},   {"sj", ge::Value("13900139000")},
                            {"e", ge::Value("AD-ID-0001")},    {"id", ge::Value("110101199001011234")},
                            {"r", ge::Value("Real Name")},     {"c", ge::Value("iPhone")},
                            {"d", ge::Value(77)},              {"token", ge::Value("tk-SECRET")},
                            {"info", ge::Value(R"({"g":"1"})")}};
    const struct {
        sdk_log::ShownParameters shown;
        const char* line;
    } cases[] = {
        {{}, "{b = <redacted>; c = <redacted>; d = <redacted>; e = <redacted>; i = <redacted>; id = <redacted>; "
             "info = <redacted>; r = <redacted>; sj = <redacted>; token = <redacted>; z = <redacted>; }"},
        {{"c", "d", "token", "info"},
         R"({b = <redacted>; c = iPhone; d = 77; e = <redacted>; i = <redacted>; id = <redacted>; info = {"g":"1"}; )"
         "r = <redacted>; sj = <redacted>; token = <redacted>; z = <redacted>; }"},
    };
    for (const auto& c : cases) {
        const std::string line = sdk_log::requestParameters(sent, c.shown);
        EXPECT_EQ(line, c.line);
        EXPECT_TRUE(ge::test::linesShowingSecrets({sent}, {line}).empty()) << line;
    }
    EXPECT_EQ(sdk_log::requestPairs("b=pw&c=iPhone&sign=ab&lone&d=", {"c", "sign", "d"}),
              "b=<redacted>&c=iPhone&sign=<redacted>&<redacted>&d=");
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
