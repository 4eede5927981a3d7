// The web view's finder of a page's scripted redirect: what it finds, what
// it resolves against, and pages of any size or shape (a page is outside
// text: none may cost stack or time beyond its size).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "views/Controls.h"

namespace {

using platform::ui::WebView;

// Feeds page texts to one static function that returns the absolute address a page redirects to,
// or an empty string when it finds none. This address is the page that relative targets are
// resolved against. A table of small pages fixes what counts as a redirect and how it resolves, a
// second table repeats the main constructs at 8 MiB, and a last test cuts and mutates pages to
// exercise the reader's bounds.
const std::string kPage = "http://127.0.0.1:8000/pay/order/7?x=1";

TEST(WebRedirect, FindsAndResolvesTheTargets) {
    struct Case {
        const char* name;
        std::string body;
        std::string expected;
    };
    // The name must stand alone (`geolocation` does not count), `==` is no assignment, and an
    // empty target is passed over in favour of the next. A script target wins over a meta tag even
    // when the tag comes first. Relative targets replace the last path segment: `done` gives
    // /pay/order/done, and `../../up` climbs from /pay/order/ to /up. The entities for `&` are
    // decoded, while `&#0;` stays as written.
    const Case cases[] = {
        {"none", "<html><body>paid</body></html>", ""},
        {"assignment", "<script>location.href='https://pay.example/a?b=1'</script>", "https://pay.example/a?b=1"},
        {"window object", "<script>window.location = \"https://pay.example/w\";</script>", "https://pay.example/w"},
        {"blanks", "top.location.href\n =\t 'https://pay.example/t'", "https://pay.example/t"},
        {"replace", "location.replace( 'https://pay.example/r')", "https://pay.example/r"},
        {"assign", "document.location.assign(\"next\")", "http://127.0.0.1:8000/pay/order/next"},
        {"other name", "var geolocation = 'https://a.example/'; x = 1", ""},
        {"comparison", "if (location == 'https://a.example/') {}", ""},
        {"empty then real", "location.href=''; location.href='/real'", "http://127.0.0.1:8000/real"},
        {"relative path", "location.href='done'", "http://127.0.0.1:8000/pay/order/done"},
        {"root relative", "location.href='/app/7'", "http://127.0.0.1:8000/app/7"},
        {"dot segments", "location.href='../../up'", "http://127.0.0.1:8000/up"},
        {"scheme relative", "location.href='//cdn.example/x'", "http://cdn.example/x"},
        {"query only", "location.href='?y=2'", "http://127.0.0.1:8000/pay/order/7?y=2"},
        {"other scheme kept", "location.href='weixin://wap/pay?prepayid=1'", "weixin://wap/pay?prepayid=1"},
        {"entities", "location.href='https://pay.example/a?b=1&amp;c=2&#38;d=3&#x26;e=4&#0;'",
         "https://pay.example/a?b=1&c=2&d=3&e=4&#0;"},
        {"unterminated quote", "location.href='https://pay.example/a" + std::string(1000, 'x'), ""},
        {"meta refresh", "<head><META HTTP-EQUIV=\"Refresh\" CONTENT=\"0; URL=https://pay.example/m\"></head>",
         "https://pay.example/m"},
        {"meta refresh, attributes swapped",
         "<meta content='3;url=/after' http-equiv='refresh'>", "http://127.0.0.1:8000/after"},
        {"meta refresh, quoted address", "<meta http-equiv=refresh content=\"0; url='next?a=1&amp;b=2'\">",
         "http://127.0.0.1:8000/pay/order/next?a=1&b=2"},
        {"meta other", "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">", ""},
        {"meta without address", "<meta http-equiv=\"refresh\" content=\"30\">", ""},
        {"metadata tag", "<metadata http-equiv=\"refresh\" content=\"0; url=/x\">", ""},
        {"meta unterminated", "<meta http-equiv=\"refresh\" content=\"0; url=/x", ""},
        {"script before meta", "<meta http-equiv=refresh content='0;url=/m'><script>location='/s'</script>",
         "http://127.0.0.1:8000/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WebView::scriptedRedirect(c.body, kPage), c.expected);
    }
    // Relative targets need a web page to resolve against.
    EXPECT_EQ(WebView::scriptedRedirect("location.href='next'", "about:blank"), "");
}

// Pages as large as the web view takes (8 MiB), inside the constructs the
// finder reads: each is read in one pass, with no stack to speak of.
TEST(WebRedirect, HugePagesEndWithOrWithoutATarget) {
    const size_t size = 8u << 20;
    const std::string filler(size, 'a');
    struct Case {
        const char* name;
        std::string body;
        std::string expected;
    };
    // A closed target of 8 MiB still gives nothing, so the length of an address is limited, while
    // filler before a short target or blanks ahead of the `=` do not hide it.
    const Case cases[] = {
        {"plain text", filler, ""},
        {"inside a script string", "location.href='" + filler, ""},
        {"a long target", "location.href='/" + filler + "'", ""},
        {"target after the filler", filler + " location.href='/end'", "http://127.0.0.1:8000/end"},
        {"inside a meta tag", "<meta http-equiv=\"refresh\" content=\"0; url=" + filler + "\">", ""},
        {"meta tag never closed", "<meta http-equiv=refresh " + filler, ""},
        {"many unclosed tags", [] {
             // About 840,000 tags that never close. Searching to the end of the page anew for each
             // one would take quadratic time.
             std::string body;
             while (body.size() < (8u << 20)) body += "<meta a=b ";
             return body;
         }(),
         ""},
        {"many script words", [] {
             // Roughly 240,000 copies with two near misses each: the values are unquoted, so none
             // is a target, and the finder must go on to the real one at the very end.
             std::string body;
             while (body.size() < (8u << 20)) body += "location = x; location.replace(y); ";
             return body + "location='/last'";
         }(),
         "http://127.0.0.1:8000/last"},
        {"blanks", "location" + std::string(size, ' ') + "= '/b'", "http://127.0.0.1:8000/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WebView::scriptedRedirect(c.body, kPage), c.expected);
    }
}

// Every cut and many mutations of pages that hold each construct: the
// finder reads no byte outside the page (the sanitizer build checks) and
// gives an address or nothing.
TEST(WebRedirect, CutAndMutatedPagesAreReadWithinTheirBounds) {
    const std::string pages[] = {
        "<html><script>window.location.href = 'https://pay.example/a?b=1&amp;c=&#x32;';</script></html>",
        "<script>location.replace(\"/x\"); location.assign('y')</script>",
        "<head><meta http-equiv=\"refresh\" content=\"0; url='../next?a=1&#38;b'\"/></head>",
        "<meta content=5;URL=/m http-equiv=Refresh><meta charset=utf-8>",
    };
    // The fixed seed gives the same mutations on every run, so a failure can be repeated.
    std::mt19937 random(70);
    // The list favours characters that matter to the finder and adds a zero byte and 0xff. Using
    // sizeof minus one keeps that inner zero and leaves out the terminator.
    const char kBytes[] = "<>='\"&#;:/ xlocatin.href(eUR\0\xff";
    for (const std::string& page : pages) {
        // Runs up to and including the full size, so the empty page and the whole page are both
        // tried, from either end. The results are ignored: these calls matter for the bytes they
        // read.
        for (size_t cut = 0; cut <= page.size(); ++cut) {
            WebView::scriptedRedirect(page.substr(0, cut), kPage);
            WebView::scriptedRedirect(page.substr(cut), kPage);
        }
        for (int round = 0; round < 2000; ++round) {
            std::string mutated = page;
            // One to four edits a round, each replacing, inserting or erasing a single byte.
            for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
                const size_t at = random() % mutated.size();
                const char byte = kBytes[random() % (sizeof kBytes - 1)];
                switch (random() % 3) {
                    case 0: mutated[at] = byte; break;
                    case 1: mutated.insert(mutated.begin() + long(at), byte); break;
                    // The last byte is never erased, because the next edit takes a remainder by
                    // the size and must not divide by zero.
                    default: if (mutated.size() > 1) mutated.erase(at, 1); break;
                }
            }
            const std::string target = WebView::scriptedRedirect(mutated, kPage);
            // A target comes from the page, with at most a part of the base address put in front,
            // so the two sizes together limit its length.
            EXPECT_LE(target.size(), mutated.size() + kPage.size()) << mutated;
        }
    }
}

}  // namespace
