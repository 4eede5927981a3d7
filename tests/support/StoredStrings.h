#pragma once
// Strings a store must give back byte for byte after writing and reading
// them again: the ones a text format tends to fold (blanks only, carriage
// returns, leading and trailing blanks, markup characters, control bytes).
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

}  // namespace ge::test
