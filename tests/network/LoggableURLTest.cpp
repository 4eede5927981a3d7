#include <gtest/gtest.h>

#include <string>

#include "core/LoggableURL.h"

namespace {

TEST(LoggableURL, KeepsSchemeHostPortAndPathOnly) {
    struct Case {
        const char* url;
        const char* logged;
    } cases[] = {
        {"http://127.0.0.1:1/api?access_token=SECRET", "http://127.0.0.1:1/api"},
        {"https://user:PASS@cdn.example/p.zip?sig=SECRET#frag", "https://cdn.example/p.zip"},
        {"http://a@b:PASS@host/x", "http://host/x"},              // the last '@' ends the user information
        {"http://host#frag@evil/x", "http://host"},
        {"http://host?q=@x/y", "http://host"},
        {"ws://[::1]:8080/socket?token=SECRET", "ws://[::1]:8080/socket"},
        {"user:PASS@host/path?x=1", "host/path"},                  // no scheme
        {"http://user:PASS@host\\path@x?y", "http://host\\path@x"},
        {"http://host/a\r\nforged line?SECRET", "http://host/a??forged line"},
        {"//user:PASS@host/p?x=SECRET", "//host/p"},               // protocol-relative
        {" \thttp://user:PASS@host/p", "http://host/p"},           // leading blanks
        {"\\\\user:PASS@host/p", "\\\\host/p"},
        // After http(s), ws(s) and ftp any run of '/' and '\' starts the
        // authority, as browsers read it; one slash, or none, too.
        {"http:\\\\user:PASS@host/p?x=SECRET", "http:\\\\host/p"},
        {"https:/\\user:PASS@host/p", "https:/\\host/p"},
        {"http:\\/user:PASS@host", "http:\\/host"},
        {"http:/user:PASS@host/p", "http:/host/p"},
        {"http:///user:PASS@host/p", "http:///host/p"},
        {"HTTPS:\\\\\\user:PASS@host/p", "HTTPS:\\\\\\host/p"},
        {"http:user:PASS@host/p", "http:host/p"},
        {"wss:\\\\user:PASS@host:9/s?t=SECRET", "wss:\\\\host:9/s"},
        {"///user:PASS@host/p", "///host/p"},                     // protocol-relative, more slashes
        {"foo:\\\\user@host", "foo:\\\\user@host"},              // another scheme's path
        // An apostrophe is part of the address.
        {"http://host/p?who=O'Brien&token=SECRET", "http://host/p"},
        {"http://user:pa'SECRET@host/p", "http://host/p"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ge::loggableURL(c.url), c.logged) << c.url;
    }
}

// Every cut and every single-byte change of addresses with user information,
// a query and a fragment: no cut shows the query or fragment, a change
// inside them shows neither, only printable bytes come out, and nothing
// reads out of bounds (the sanitized build runs this too).
TEST(LoggableURL, CutsAndChangedBytesNeverShowTheSecrets) {
    const std::string urls[] = {"https://user:PASSWORD@[::1]:8443/a/b?token=SECRET#FRAGMENT",
                                "ws://USERNAME@host:1/p?SECRET"};
    const char replacements[] = {'\0', '@', '/', '?', '#', ':', '\\', '[', ']', '\xff', '\n'};
    for (const std::string& url : urls) {
        for (size_t length = 0; length <= url.size(); ++length) {
            const std::string shown = ge::loggableURL(url.substr(0, length));
            EXPECT_EQ(shown.find("SECRET"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("FRAGMENT"), std::string::npos) << shown;
        }
        for (size_t at = 0; at < url.size(); ++at) {
            for (char c : replacements) {
                std::string changed = url;
                changed[at] = c;
                const std::string shown = ge::loggableURL(changed);
                EXPECT_LE(shown.size(), changed.size());
                // The query stays out whatever happens inside it or after it.
                if (at > url.find('?')) {
                    EXPECT_EQ(shown.find("SECRET"), std::string::npos) << shown;
                }
                for (char byte : shown) EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << shown;
            }
        }
    }
}

}  // namespace
