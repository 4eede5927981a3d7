#include <gtest/gtest.h>

#include <string>

#include "network/LoggableURL.h"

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
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ge::network::loggableURL(c.url), c.logged) << c.url;
    }
}

}  // namespace
