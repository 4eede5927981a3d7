#pragma once
// Strings a store must give back byte for byte after writing and reading
// them again: the ones a text format tends to fold (blanks only, carriage
// returns, leading and trailing blanks, markup characters, control bytes).
#include <cstdint>
#include <string>
#include <vector>

namespace ge::test {

inline const std::vector<std::string>& stringsToKeepAsStored() {
    static const std::vector<std::string> strings = {
        " ",          "   ",        "\n",           "\t\t",       "\r",          "\r\n",
        "a\rb",       "a\r\nb",     " both ends ",  "\nline\n",   "<&>\"'",      "&#13; &amp;",
        "\x01\x1f",   "tab\there",  "",             "plain",      "\xe4\xb8\xad\xe6\x96\x87",
    };
    return strings;
}

// Integers a store must give back whole: past 32 bits either way, the edges
// of the 53 bits a double holds exactly, and the ends of 64 bits.
inline const std::vector<int64_t>& integersToKeepWhole() {
    static const std::vector<int64_t> integers = {
        10000000001LL,        -10000000001LL,       2147483648LL,          -2147483649LL,
        4294967296LL,         9007199254740991LL,   9007199254740992LL,    9007199254740993LL,
        -9007199254740993LL,  INT64_MAX,            INT64_MIN,             -1,
    };
    return integers;
}

}  // namespace ge::test
