// Property lists handed to scripts: binary lists read like XML ones, and
// integers beyond 32 bits arrive as the nearest Lua number. (Text given to
// getValueMapFromData ends at its first zero byte, so scripts read binary
// lists, which hold zero bytes, from files.)
#include <string>

#include "LuaTestSupport.h"

namespace {

class PlistDataBindings : public ge::test::LuaTest {};

TEST_F(PlistDataBindings, ScriptsReadBinaryListsAndWideIntegers) {
    ok("fu = ge.FileUtils:getInstance()\n"
       "b = fu:getValueMapFromFile('" + std::string(GE_TEST_FIXTURES) + "/plist/values.bplist')\n"
       "a = fu:getValueVectorFromFile('" + std::string(GE_TEST_FIXTURES) + "/plist/array-root.bplist')");
    ok(R"(
        text = '<plist><dict><key>big</key><integer>5000000000</integer>'
            .. '<key>above53</key><integer>9007199254740993</integer></dict></plist>'
        x = fu:getValueMapFromData(text, #text)
    )");
    EXPECT_EQ(eval("b.text .. '|' .. b.unicode .. '|' .. b.list[2] .. '|' .. b.nested.inner.deep .. '|' .. a[1]"),
              "fish & chips|caf\xC3\xA9 \xF0\x9F\x98\x80|b|-3|one");
    EXPECT_EQ(eval("b.int == 7 and b.word == 3000000000 and b.above53 == 2^53 and b.min64 == -2^63"), "true");
    EXPECT_EQ(eval("x.big == 5000000000 and x.above53 == 2^53"), "true");
}

}  // namespace
