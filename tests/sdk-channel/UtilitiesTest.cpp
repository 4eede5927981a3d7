// The channel SDK's string services: validators, money arithmetic, order
// numbers, digests and GB 18030 escaping checked against outside tools
// (md5sum, Python), the page sign and the log form of dictionaries.
#include <gtest/gtest.h>

#include <regex>

#include "ChannelTestSupport.h"
#include "channel/core/URLEncode.h"
#include "views/Controls.h"

using namespace channeltest;

namespace {

// Adds nothing to ChannelFixture; it only names the suite of the tests that need a bundle
// directory and other set-up. The plain TEST cases work on values alone.
class UtilitiesTest : public ChannelFixture {};

// Each row gives the verdict of all five validators, so a pattern that becomes too wide shows up
// in the columns it should not touch. In these rows a text is weak when it mixes letters and
// digits and is 6 to 20 characters long: "12345a" is weak, while "abcdefgh" has no digit and the
// text ending in "0k" has 21 characters.
TEST(Validators, Table) {
    struct Case {
        const char* text;
        bool number, url, telephone, weak, email;
    } cases[] = {
        {"1.2.3", true, false, false, false, false},
        {"12 3", false, false, false, false, false},
        {"-12", false, false, false, false, false},
        {"https://example.com/a/b?c=1", false, true, false, false, false},
        {"https://example.com/a b", false, false, false, false, false},
        {"example.com/path", false, false, false, false, false},
        {"h2tp://example.com", false, false, false, true, false},
        {"13812345678", true, false, true, false, false},
        {"13412345678", true, false, true, false, false},
        {"15412345678", true, false, false, false, false},
        {"18612345678", true, false, true, false, false},
        {"1381234567", true, false, false, false, false},
        {"01012345678", true, false, true, false, false},
        {"075512345678", true, false, true, false, false},
        {"123456", true, false, false, false, false},
        {"12345a", false, false, false, true, false},
        {"abcdefgh", false, false, false, false, false},
        {"a1b2c3d4e5f6g7h8i9j0k", false, false, false, false, false},
        {"Player.One+tag@Mail.example.COM", false, false, false, false, true},
        {"player@[192.168.0.1]", false, false, false, true, true},
        {"player@@example.com", false, false, false, false, false},
        {"player@example", false, false, false, false, false},
        {"", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(URLEncode::isNumber(std::string(c.text)), c.number);
        EXPECT_EQ(URLEncode::isURL(c.text), c.url);
        EXPECT_EQ(URLEncode::isTelephone(c.text), c.telephone);
        EXPECT_EQ(URLEncode::isWeakPswd(c.text), c.weak);
        EXPECT_EQ(URLEncode::isEmail(c.text), c.email);
    }
    // An absent value is a case apart from the empty text in the table, and both give false.
    EXPECT_FALSE(URLEncode::isNumber(std::nullopt));
    // A very long text is refused without the pattern engine seeing it.
    std::string huge(200000, 'a');
    // A recursive pattern engine can exhaust the stack on input this long, which would end the
    // whole test program instead of failing one check. The length has to be tested first.
    EXPECT_FALSE(URLEncode::isEmail(huge + "@example.com"));
    EXPECT_FALSE(URLEncode::isTelephone(std::string(200000, '1')));
}

TEST(WhiteSpace, TrimAndTest) {
    EXPECT_TRUE(URLEncode::isEmptyOrWhitespace(""));
    EXPECT_TRUE(URLEncode::isEmptyOrWhitespace(" \t "));
    // Only spaces and tabs count as blank here; a newline is content.
    EXPECT_FALSE(URLEncode::isEmptyOrWhitespace(" \n"));
    // The trailing newline stops the trim at the right end, so the space before it stays as well.
    // The second function also removes newlines and the ideographic space U+3000.
    EXPECT_EQ(URLEncode::trimmedWhitespaceString("\t a b \n"), "a b \n");
    EXPECT_EQ(URLEncode::trimmedWhitespaceAndNewlineString("\t\r\n a b \n\u3000"), "a b");
}

// Results go up to the next cent: 10 - 0.015 is 9.985 and gives 9.99, and even 0.001 gives 0.01.
// Trailing zeros are dropped, so 2 * 3 is "6". Two failures stay distinct: an unsupported or
// absent operator gives "(null)", an unreadable or overflowing amount gives "NaN". "12abc" is read
// as its leading 12.
TEST(Money, RoundedUpToCents) {
    struct Case {
        // Optional, because an absent operand and an absent operator are cases with different
        // results.
        std::optional<std::string> a, b, way;
        const char* expected;
    } cases[] = {
        {"10", "0.015", "-", "9.99"},
        {"3", "0.335", "*", "1.01"},
        {"10", "2", "/", "(null)"},
        {"10", "2", std::nullopt, "(null)"},
        {"2", "3", "*", "6"},
        {"100", "0.1", "-", "99.9"},
        {"0.1", "0.3", "-", "-0.2"},
        {"0.001", "1", "*", "0.01"},
        {"1e2", "0.5", "*", "50"},
        {"12abc", "1", "*", "12"},
        {"abc", "1", "-", "NaN"},
        {std::nullopt, "1", "-", "NaN"},
        {"99999999999999999999999999999999999999", "99", "*", "NaN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(URLEncode::calculateMoney(c.a, c.b, c.way), c.expected)
            << c.a.value_or("nil") << " " << c.way.value_or("nil") << " " << c.b.value_or("nil");
    }
}

TEST(OrderNumbers, MillisecondsThenUpToFourDigits) {
    std::regex shape(R"(\d{13}\d{1,4})");
    std::string first = URLEncode::getOrderNumber();
    std::string second = URLEncode::getOrderNumber();
    EXPECT_TRUE(std::regex_match(first, shape)) << first;
    EXPECT_TRUE(std::regex_match(second, shape)) << second;
    // This timestamp is in seconds, so the 13 millisecond digits are divided by 1000 first. A
    // difference of 2 leaves room for a second passing between the calls.
    long long now = std::stoll(URLEncode::getNowTimeTimestamp());
    EXPECT_LE(std::abs(std::stoll(first.substr(0, 13)) / 1000 - now), 2);
    // A 14-character number has a one-digit tail, which may be 0 itself. A longer tail that starts
    // with 0 would mean padding, such as 0007 in place of 7.
    EXPECT_FALSE(first.size() > 14 && first[13] == '0') << "the tail has no leading zeros";
}

TEST_F(UtilitiesTest, DigestsAndEscapingAgreeWithOutsideTools) {
    std::string file = temp.write("md5.txt", "玩家 one");
    CommandResult md5 = runCommand("md5sum '" + file + "'");
    // md5sum prints the 32 hexadecimal digits first and the file name after them, so only the
    // start is compared.
    EXPECT_EQ(URLEncode::md5String("玩家 one"), md5.output.substr(0, 32));
    const unsigned char bytes[] = {0x00, 0xAB, 0xFF};
    EXPECT_EQ(URLEncode::stringFromBytes(bytes, 3), "00abff");
    EXPECT_EQ(URLEncode::stringFromBytes(bytes, 0), "");
    // A negative count must end as an empty text and not turn into a huge unsigned length.
    EXPECT_EQ(URLEncode::stringFromBytes(bytes, -1), "");

    // One Python run escapes every text (lines of the file, one per text).
    std::vector<std::string> texts = {"玩家一号", "a b&c=d/e?f#g", "~`!@$^*()[]{}|\\;:'\",<>%+", "-._AZaz09", "€ ñ 金"};
    std::string lines;
    for (const std::string& text : texts) lines += text + "\n";
    std::string path = temp.write("texts.txt", lines);
    // Python's quote leaves "~" as it is, so the script replaces it with %7E to match the SDK's
    // form. The empty safe list makes "/" escaped too.
    CommandResult python = runCommand(
        "python3 -c \"import sys, urllib.parse; "
        "[print(urllib.parse.quote(t, safe='', encoding='gb18030').replace('~', '%7E')) "
        "for t in open(sys.argv[1], encoding='utf-8').read().splitlines()]\" '" + path + "'");
    // Without output, every comparison below would fail for a reason that has nothing to do with
    // escaping.
    ASSERT_EQ(python.status, 0);
    std::istringstream expected(python.output);
    for (const std::string& text : texts) {
        std::string line;
        std::getline(expected, line);
        EXPECT_EQ(URLEncode::URLEncodedString(text), line) << text;
    }
    // A lone 0xFF byte is not valid UTF-8, so there is no character to convert and the result is
    // empty.
    EXPECT_EQ(URLEncode::URLEncodedString("\xff"), "");
}

TEST_F(UtilitiesTest, PageSignAndBundlePaths) {
    ChannelSettings::set({readFile(codecFixture("keys.txt")), "pagekey42"});
    writeBundle("KS.plist", plist({{"KESTRO_GAMEID", "77"}}));
    ShareVale::sharedInstance()->setUserName(std::string("玩家&1"));
    ShareVale::sharedInstance()->setSid(std::string("s9"));
    std::string query = URLEncode::getWebViewURLArgument();
    std::smatch parts;
    // The whole query must match, which fixes the order of its fields. The user name group may
    // stop at "&" because the "&" inside the name is escaped. The groups are read below, hence the
    // assertion.
    ASSERT_TRUE(std::regex_match(query, parts,
                                 std::regex(R"(\?gid=77&gameid=77&sid=s9&username=([^&]+)&logintime=(\d+)&sign=([0-9a-f]{32})&device=ios)")))
        << query;
    EXPECT_EQ(parts[1].str(), URLEncode::URLEncodedString("玩家&1"));
    // The sign is checked against the plain user name, although the query carries the escaped one.
    // The login time has to be the one from the same query.
    EXPECT_TRUE(URLEncode::isSignWithUserName(parts[3].str(), "玩家&1", "pagekey42", parts[2].str()));
    EXPECT_FALSE(URLEncode::isSignWithUserName(parts[3].str(), "玩家&1", "otherkey", parts[2].str()));

    // The order matters: until REVID.bundle exists, the main bundle is the answer and image names
    // stay bare. Both answers change once the file is written, so the first one must not be
    // remembered.
    EXPECT_EQ(URLEncode::getBundlePath(), bundle() + "/");
    EXPECT_EQ(URLEncode::getImagePath("ks_a.png"), "ks_a.png");
    writeBundle("REVID.bundle/ks_a.png", "png");
    EXPECT_EQ(URLEncode::getBundlePath(), bundle() + "/REVID.bundle/");
    EXPECT_EQ(URLEncode::getImagePath("ks_a.png"), "REVID.bundle/ks_a.png");
}

TEST(TextServices, HeightsPricesAndLogForms) {
    platform::ui::Size oneLine = platform::ui::measureText("无", platform::ui::Font::system(13), 0, 0);
    // Absent text is measured as one line, and font size 0 falls back to 13 points. The next check
    // does the same for empty text with a negative width.
    EXPECT_EQ(URLEncode::getHeightWithText(std::nullopt, 100, 0), std::ceil(oneLine.height));
    EXPECT_EQ(URLEncode::getHeightWithText(std::string(""), -5, 13), std::ceil(oneLine.height));
    EXPECT_GT(URLEncode::getHeightWithText(std::string(200, 'w'), 50, 13), std::ceil(oneLine.height));

    KSAttributedText price = URLEncode::getPriceAttribute("¥128", platform::ui::Font::system(20));
    EXPECT_EQ(price.text, "¥128");
    // The length is in bytes: "¥" takes two in UTF-8, and a count of 1 would split it.
    EXPECT_EQ(price.firstCharacterBytes, 2u);
    ASSERT_TRUE(price.firstCharacterFont);
    EXPECT_EQ(price.firstCharacterFont->size, 20);
    EXPECT_FALSE(URLEncode::getPriceAttribute("", platform::ui::Font::system(20)).firstCharacterFont);

    std::string dictionary =
        URLEncode::describe(ge::Value(ge::ValueMap{{"名字", ge::Value("玩家")}, {"level", ge::Value(3)}}));
    // Keys come out sorted, not as listed: "level" precedes "名字" because ASCII bytes are lower
    // than UTF-8 lead bytes. The last entry has no comma.
    EXPECT_EQ(dictionary, "{\n\tlevel : 3,\n\t名字 : 玩家\n}");
    // An empty list still takes two lines, and the closing bracket of the inner one is expected
    // without a tab.
    EXPECT_EQ(URLEncode::describe(ge::Value(ge::ValueVector{ge::Value("a"), ge::Value(ge::ValueVector{})})),
              "[\n\ta,\n\t[\n]\n]");
}

}  // namespace
