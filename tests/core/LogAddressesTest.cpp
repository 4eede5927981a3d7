// The log's rule for addresses, at the one place every line goes through:
// whoever writes a line (the engine's log and its levels, the game's output,
// the SDKs' log), an address in it shows its scheme, host, port and path
// only, on the console and in every sink.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "core/Log.h"
#include "core/LogAddresses.h"
#include "core/LogLevel.h"
#include "foundation/SdkLog.h"

namespace {

struct Shape {
    const char* what;
    const char* line;
    const char* shown;
};

// Each row holds its secrets as "SECRET" (or "S1", "S2"...), which must be gone.
const Shape kShapes[] = {
    {"a query", "GET http://h.example/p?token=SECRET done", "GET http://h.example/p done"},
    {"a fragment", "open https://h.example/p#SECRET", "open https://h.example/p"},
    {"user information", "http://user:SECRET@h.example:8080/p", "http://h.example:8080/p"},
    {"a user name alone", "wss://SECRET@127.0.0.1:9/chat", "wss://127.0.0.1:9/chat"},
    {"a password holding '?', '#' and '@'", "http://u:SE?C#R@ET@h.example/p", "http://h.example/p"},
    {"user information and no path", "ftp://u:SECRET@h.example", "ftp://h.example"},
    {"a percent-encoded address in a query", "next=http%3A%2F%2Fuser%3ASECRET%40h.example%2Fp%3Ftoken%3DSECRET&x=1",
     "next=http%3A%2F%2Fh.example%2Fp&x=1"},
    {"lower-case escapes", "r=https%3a%2f%2fu%3aSECRET%40h%2fp%23SECRET", "r=https%3a%2f%2fh%2fp"},
    {"an address in JSON text", R"({"url":"https:\/\/u:SECRET@h.example\/p?t=SECRET"})",
     R"({"url":"https:\/\/h.example\/p"})"},
    {"several addresses in one line", "a http://u:S1@h1.example/p?x=S2 b https://h2.example/q#S3 c",
     "a http://h1.example/p b https://h2.example/q c"},
    {"an address at the end of the line", "fetching http://h.example/p?sig=SECRET", "fetching http://h.example/p"},
    {"a protocol-relative address", "//user:SECRET@h.example/p?x=SECRET", "//h.example/p"},
    {"leading text without a blank", "url=//u:SECRET@h.example/p", "url=//h.example/p"},
    {"a leading blank", " http://u:SECRET@h.example/p", " http://h.example/p"},
    {"an IPv6 host", "ws://u:SECRET@[::1]:9000/s?t=SECRET", "ws://[::1]:9000/s"},
    {"an IPv6 host with no port", "http://[2001:db8::1]/p#SECRET", "http://[2001:db8::1]/p"},
    {"a quoted address", "the page \"http://h.example/p?t=SECRET\" did not load",
     "the page \"http://h.example/p\" did not load"},
    {"an address in angle brackets", "<http://u:SECRET@h.example/p>", "<http://h.example/p>"},
    {"a line break after the address", "http://h.example/p?x=SECRET\nnext line", "http://h.example/p\nnext line"},
    {"a backslash ends the authority", "http://u:SECRET@h.example\\p?x=SECRET", "http://h.example\\p"},
    {"an empty authority", "file:///tmp/a?x=SECRET", "file:///tmp/a"},
    {"'@' in the path stays", "http://h.example/users/@me?x=SECRET", "http://h.example/users/@me"},
    {"an address inside an address's query", "http://h.example/?next=http://u:SECRET@i.example/", "http://h.example/"},
    // After http(s), ws(s) and ftp any run of '/' and '\' starts the
    // authority, as browsers and web content read it.
    {"two backslashes", R"(GET http:\\u:SECRET@h.example/p?x=SECRET done)", R"(GET http:\\h.example/p done)"},
    {"a slash and a backslash", R"(https:/\u:SECRET@h.example/p)", R"(https:/\h.example/p)"},
    {"a backslash and a slash", R"(https:\/u:SECRET@h.example/p)", R"(https:\/h.example/p)"},
    {"a single slash", "http:/u:SECRET@h.example/p?x=SECRET", "http:/h.example/p"},
    {"three slashes", "http:///u:SECRET@h.example/p", "http:///h.example/p"},
    {"three backslashes", R"(http:\\\u:SECRET@h.example\p)", R"(http:\\\h.example\p)"},
    {"a long mixed run", R"(x HTTPS:/\/\//u:SECRET@h.example/p#SECRET)", R"(x HTTPS:/\/\//h.example/p)"},
    {"a WebSocket address", R"(wss:\\u:SECRET@h.example:9/s?t=SECRET)", R"(wss:\\h.example:9/s)"},
    {"backslashes escaped in a query", "next=https%3A%5C%5Cu%3ASECRET%40h.example%2Fp%3Fx%3DSECRET&y=1",
     "next=https%3A%5C%5Ch.example%2Fp&y=1"},
    {"a protocol-relative address with more slashes", "url=///u:SECRET@h.example/p", "url=///h.example/p"},
    {"another scheme's single slash is a path", "see C:/Users/me@corp/x and foo:/u@h", "see C:/Users/me@corp/x and foo:/u@h"},
    {"another scheme's backslashes are a path", R"(C:\\share\me@corp)", R"(C:\\share\me@corp)"},
    // An apostrophe may be part of an address; a quote that opened one
    // closes it.
    {"an apostrophe in the query", "GET http://h.example/p?who=O'Brien&token=SECRET done", "GET http://h.example/p done"},
    {"an apostrophe in the password", "http://u:pa'SECRET@h.example/p", "http://h.example/p"},
    {"an apostrophe ending the password", "http://u:SECRET'@h.example/p", "http://h.example/p"},
    {"an address in apostrophes", "cannot open 'http://h.example/p?x=SECRET' now", "cannot open 'http://h.example/p' now"},
    {"an address in apostrophes before a colon", "'http://h.example/p?x=SECRET': 404", "'http://h.example/p': 404"},
    {"an address in quotes", R"(got "https://u:SECRET@h.example/p#SECRET", then)", R"(got "https://h.example/p", then)"},
    {"an apostrophe in the query of an address in apostrophes",
     "open 'http://h.example/p?who=O'Brien&token=SECRET' done", "open 'http://h.example/p' done"},
    {"an apostrophe in the password of an address in apostrophes", "'http://u:pa'SECRET@h.example/p'",
     "'http://h.example/p'"},
    {"JSON fields after a quoted address", R"({"url":"http://h.example/p?x=SECRET","mail":"a@b.example"})",
     R"({"url":"http://h.example/p","mail":"a@b.example"})"},
    {"an address after sixteen bytes of text", "0123456789abcdef//u:SECRET@h.example", "0123456789abcdef//h.example"},
    {"no address at all", "loaded 50% of a/b in 3 ms", "loaded 50% of a/b in 3 ms"},
    {"slashes with nothing after them", "a comment // follows", "a comment // follows"},
    {"slashes at the end", "http://", "http://"},
    {"an empty line", "", ""},
};

TEST(LogAddresses, EveryAddressShapeKeepsSchemeHostPortAndPathOnly) {
    for (const Shape& shape : kShapes) {
        EXPECT_EQ(ge::withAddressSecretsCut(shape.line), shape.shown) << shape.what;
    }
}

// Every writer's line goes through the rule, on the console and in the
// sinks, at every level.
TEST(LogAddresses, EveryLogWriterCutsThem) {
    const std::string address = "//u:PASSWORD@h.example:81/p?token=SECRET#FRAGMENT";
    const std::string shown = "//h.example:81/p";
    const struct {
        const char* what;
        std::function<void()> write;
    } writers[] = {
        {"log", [&] { ge::log("x http:%s", address.c_str()); }},
        {"logDebug", [&] { ge::logDebug("x http:%s", address.c_str()); }},
        {"logWarning", [&] { ge::logWarning("x %s", address.c_str()); }},
        {"logError", [&] { ge::logError("x  %s", address.c_str()); }},
        {"logAt", [&] { ge::logAt(ge::LogLevel::Info, "x%s", address.c_str()); }},
        {"logOutput", [&] { ge::logOutput("x wss:%s", address.c_str()); }},
        {"sdk_log", [&] { sdk_log::warning("x https:%s", address.c_str()); }},
    };
    const ge::LogLevel level = ge::getLogLevel();
    ge::setLogLevel(ge::LogLevel::Debug);
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.what);
        // The console streams too, caught in a file for the call.
        ge::test::TempDir folder;
        const std::string caught = folder.str() + "/console";
        std::fflush(stdout);
        std::fflush(stderr);
        const int savedOut = dup(1);
        const int savedErr = dup(2);
        const int file = open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        dup2(file, 1);
        dup2(file, 2);
        ge::test::LogCapture log;
        writer.write();
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(savedOut, 1);
        dup2(savedErr, 2);
        close(savedOut);
        close(savedErr);
        close(file);
        std::stringstream console;
        console << std::ifstream(caught).rdbuf();
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(shown), std::string::npos) << log.lines()[0];
        EXPECT_NE(console.str().find(shown), std::string::npos) << console.str();
        for (const std::string& text : {log.lines()[0], console.str()}) {
            for (const char* secret : {"PASSWORD", "SECRET", "FRAGMENT"}) {
                EXPECT_EQ(text.find(secret), std::string::npos) << text;
            }
        }
    }
    ge::setLogLevel(level);
}

// Every cut and every single-byte change of lines with addresses: a query
// never shows, the line never grows, and nothing is read out of bounds (the
// sanitized build runs this too). A change may unmake the address (its
// slashes, its query's mark, or a byte that ends it): those are left out.
TEST(LogAddresses, CutsAndChangedBytesNeverShowAQuery) {
    const struct {
        std::string line;
        std::string slashes;
        std::string mark;  // the query's
    } lines[] = {
        {"see https://user:PASSWORD@[::1]:8443/a/b?token=SECRET#FRAGMENT now", "//", "?"},
        {"r=ws%3A%2F%2FUSER%40host%3A1%2Fp%3FSECRET&y", "%2F%2F", "%3F"},
        {"x //u@h\\/p?SECRET", "//", "?"},
    };
    const char replacements[] = {'@', '/', '?', '#', ':', '\\', '%', '[', ']', '\xff', 'a'};
    for (const auto& [line, slashes, mark] : lines) {
        for (size_t length = 0; length <= line.size(); ++length) {
            const std::string shown = ge::withAddressSecretsCut(line.substr(0, length));
            EXPECT_EQ(shown.find("SECRET"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("FRAGMENT"), std::string::npos) << shown;
        }
        const size_t slashesAt = line.find(slashes);
        const size_t markAt = line.find(mark, slashesAt + slashes.size());
        const size_t secretAt = line.find("SECRET");
        for (size_t at = 0; at < secretAt; ++at) {
            if ((at >= slashesAt && at < slashesAt + slashes.size()) || (at >= markAt && at < markAt + mark.size())) {
                continue;
            }
            for (char c : replacements) {
                std::string changed = line;
                changed[at] = c;
                const std::string shown = ge::withAddressSecretsCut(changed);
                EXPECT_LE(shown.size(), changed.size());
                EXPECT_EQ(shown.find("SECRET"), std::string::npos) << changed << " -> " << shown;
            }
        }
        // Any byte at all, anywhere, reads nothing out of bounds.
        for (size_t at = 0; at < line.size(); ++at) {
            for (int byte = 0; byte < 256; byte += 17) {
                std::string changed = line;
                changed[at] = static_cast<char>(byte);
                EXPECT_LE(ge::withAddressSecretsCut(changed).size(), changed.size());
            }
        }
    }
}

}  // namespace
