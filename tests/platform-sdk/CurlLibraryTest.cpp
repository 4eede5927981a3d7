// libcurl is opened on first use. Without it every curl call fails the way
// curl reports a failure, so transfers fail and addresses are refused; the
// reason is logged. Run in a fresh process: the library is opened once.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "core/SystemLibrary.h"
#include "foundation/WebAddress.h"

namespace {

namespace web = platform::web;

TEST(CurlLibrary, WithoutTheLibraryTransfersFailAndAddressesAreRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ge::systemlibrary::makeMissingForTesting("libcurl.so.4");
            char* part = reinterpret_cast<char*>(1);
            const bool refused = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_FAILED_INIT &&
                                 curl_easy_init() == nullptr &&
                                 curl_easy_setopt(nullptr, CURLOPT_URL, "https://pay.example/") == CURLE_FAILED_INIT &&
                                 curl_easy_perform(nullptr) == CURLE_FAILED_INIT && curl_multi_init() == nullptr &&
                                 curl_slist_append(nullptr, "A: b") == nullptr && curl_url() == nullptr &&
                                 curl_url_get(nullptr, CURLUPART_HOST, &part, 0) != CURLUE_OK && part == nullptr &&
                                 !web::parse("https://pay.example/").has_value() &&
                                 !web::transportRefusal("https://pay.example/").empty();
            curl_easy_cleanup(nullptr);
            curl_slist_free_all(nullptr);
            std::fprintf(stderr, "%s\n", refused ? "every call refused" : "a call went through");
            std::exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "HTTP is not available: cannot load libcurl.so.4(.|\n)*every call refused");
}

// With the library, the forwarded calls reach it (options of each kind).
TEST(CurlLibrary, CallsReachTheLoadedLibrary) {
    ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
    CURL* handle = curl_easy_init();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 1500L), CURLE_OK);                          // long
    EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_URL, "http://127.0.0.1:9/x"), CURLE_OK);               // pointer
    EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(1) << 40),  // off_t
              CURLE_OK);
    char* url = nullptr;
    EXPECT_EQ(curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url), CURLE_OK);
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url, "http://127.0.0.1:9/x");
    EXPECT_EQ(curl_easy_setopt(handle, static_cast<CURLoption>(CURLOPTTYPE_LONG + 9999), 1L),
              CURLE_UNKNOWN_OPTION);
    curl_easy_cleanup(handle);
    const auto address = web::parse("https://Pay.Example:8443/a?b#c");
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->host, "pay.example");
    EXPECT_EQ(address->port, "8443");
}

}  // namespace
