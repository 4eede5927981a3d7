// Addresses read the way the transfers read them: which host a check sees
// is the host a request goes to, whatever the address hides in its user
// information, fragment, back-slashes, brackets, case or trailing dots.
#include <gtest/gtest.h>

#include <string>

#include "foundation/WebAddress.h"

namespace {

namespace web = platform::web;

TEST(WebAddress, PlainHttpGoesOnlyToTheLoopbackHost) {
    struct Case {
        const char* url;
        const char* host;  // nullptr: not a web address
        bool allowed;
    };
    const Case cases[] = {
        {"https://pay.example/a", "pay.example", true},
        {"http://127.0.0.1:8000/a", "127.0.0.1", true},
        {"http://127.9.8.7/", "127.9.8.7", true},
        {"http://localhost/", "localhost", true},
        {"http://[::1]:80/x", "::1", true},
        {"http://[::ffff:127.0.0.1]/", "::ffff:127.0.0.1", true},
        {"http://pay.example/a", "pay.example", false},
        // User information: the request goes to the host after the '@'.
        {"http://127.0.0.1:1@pay.example/", "pay.example", false},
        {"http://127.0.0.1@pay.example/", "pay.example", false},
        {"http://user:pw@127.0.0.1/", "127.0.0.1", false},
        {"https://user@pay.example/", "pay.example", false},
        {"http://pay.example\\@127.0.0.1/", "127.0.0.1", false},
        // A fragment or query holding an '@' changes nothing.
        {"http://127.0.0.1#@pay.example/", "127.0.0.1", true},
        {"http://127.0.0.1/?@pay.example/", "127.0.0.1", true},
        {"http://pay.example#@127.0.0.1/", "pay.example", false},
        // Names that only look like loopback.
        {"http://127.0.0.1.pay.example/", "127.0.0.1.pay.example", false},
        {"http://localhost.pay.example/", "localhost.pay.example", false},
        {"http://localhost./", "localhost.", false},
        {"http://[::2]/", "::2", false},
        {"http://[::ffff:10.0.0.1]/", "::ffff:10.0.0.1", false},
        // Case.
        {"HTTP://LOCALHOST/", "localhost", true},
        {"HtTpS://Pay.Example/", "pay.example", true},
        {"HTTP://PAY.EXAMPLE/", "pay.example", false},
        // Not web addresses.
        {"ftp://127.0.0.1/", nullptr, false},
        {"file:///etc/passwd", nullptr, false},
        {"javascript:alert(1)", nullptr, false},
        {"127.0.0.1/x", nullptr, false},
        {"", nullptr, false},
        {"http://", nullptr, false},
        {"http://127.0.0.1 /x", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto address = web::parse(c.url);
        if (!c.host) {
            EXPECT_FALSE(address.has_value());
        } else {
            EXPECT_TRUE(address.has_value());
            if (address) {
                EXPECT_EQ(address->host, c.host);
            }
        }
        EXPECT_EQ(web::transportRefusal(c.url).empty(), c.allowed);
    }
    EXPECT_FALSE(web::parse(std::string("http://127.0.0.1\0.pay.example/", 31)).has_value());
}

TEST(WebAddress, PartsAndResolution) {
    const auto address = web::parse("https://Pay.Example:8443/a/b?c=1&d=2#top");
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->scheme, "https");
    EXPECT_EQ(address->port, "8443");
    EXPECT_EQ(address->path, "/a/b");
    EXPECT_EQ(address->query, "c=1&d=2");
    EXPECT_EQ(address->fragment, "top");
    EXPECT_FALSE(address->hasUserInfo);

    const std::string base = "https://pay.example/a/b?q=1#f";
    EXPECT_EQ(web::resolve("c", base), "https://pay.example/a/c");
    EXPECT_EQ(web::resolve("/c", base), "https://pay.example/c");
    EXPECT_EQ(web::resolve("../c", base), "https://pay.example/c");
    EXPECT_EQ(web::resolve("//other.example/c", base), "https://other.example/c");
    EXPECT_EQ(web::resolve("http://other.example/c", base), "http://other.example/c");
    EXPECT_EQ(web::resolve("mailto:a@b", base), "mailto:a@b");
    EXPECT_EQ(web::resolve("c", "mailto:a@b"), "");
}

// The leaving page's origin as it names it (no default port, an IPv6 host
// in brackets), with no user, path, query or fragment; nothing to plain
// http from https, nothing from or to what is not a web address.
TEST(WebAddress, AReferrerIsTheLeavingPagesOriginAtMost) {
    const struct {
        const char* leaving;
        const char* target;
        const char* referer;  // nullptr: no header
    } cases[] = {
        {"http://127.0.0.1:8000/pay/7?uname=ann&sign=ab#f", "http://localhost:9/x", "http://127.0.0.1:8000/"},
        {"http://127.0.0.1:8000/pay/7?uname=ann", "http://127.0.0.1:8000/next", "http://127.0.0.1:8000/"},
        {"https://Pay.Example:443/a?b=1", "https://other.example/", "https://pay.example/"},
        {"https://pay.example:8443/a", "https://pay.example:8443/b", "https://pay.example:8443/"},
        {"http://pay.example:80/a", "https://pay.example/", "http://pay.example/"},
        {"http://[::1]:8080/a?t=1", "http://[::1]:8080/b", "http://[::1]:8080/"},
        {"https://pay.example/a?b=1", "http://127.0.0.1/next", nullptr},
        {"https://pay.example/a", "weixin://wap/pay?prepayid=1", nullptr},
        {"about:blank", "https://pay.example/", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.leaving) + " -> " + c.target);
        const auto header = web::referrerHeader(c.leaving, c.target);
        ASSERT_EQ(header.has_value(), c.referer != nullptr);
        if (header) {
            EXPECT_EQ(header->first, "Referer");
            EXPECT_EQ(header->second, c.referer);
        }
    }
}

// What a handshake or a request names as its Host and Origin: the port
// unless it is the scheme's own, an IPv6 host in brackets.
TEST(WebAddress, HostHeaderAndOriginNameThePortUnlessItIsTheSchemes) {
    const struct {
        const char* url;
        const char* host;
        const char* origin;
    } cases[] = {
        {"ws://127.0.0.2:18767/chat?t=1", "127.0.0.2:18767", "ws://127.0.0.2:18767"},
        {"ws://Game.Example/chat", "game.example", "ws://game.example"},
        {"ws://game.example:80/", "game.example", "ws://game.example"},
        {"ws://game.example:443/", "game.example:443", "ws://game.example:443"},
        {"wss://game.example:443/", "game.example", "wss://game.example"},
        {"wss://game.example:80/", "game.example:80", "wss://game.example:80"},
        {"ws://[::1]:9000/", "[::1]:9000", "ws://[::1]:9000"},
        {"wss://[::1]/", "[::1]", "wss://[::1]"},
        {"ws://game.example:080/", "game.example", "ws://game.example"},
    };
    for (const auto& c : cases) {
        const auto address = web::parseWebSocket(c.url);
        ASSERT_TRUE(address.has_value()) << c.url;
        EXPECT_EQ(web::hostHeader(*address), c.host) << c.url;
        EXPECT_EQ(web::origin(*address), c.origin) << c.url;
    }
    const auto page = web::parse("https://[2001:db8::1]:8443/a?b=1");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(web::origin(*page), "https://[2001:db8::1]:8443");
}

}  // namespace
