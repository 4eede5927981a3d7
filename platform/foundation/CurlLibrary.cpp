// libcurl, opened on the first transfer or address parsed instead of at
// start-up (core/SystemLibrary.h): with its TLS, Kerberos, LDAP, SSH and RTMP
// libraries it is some 25 libraries and 3-4 MB of resident memory that a run
// without network use never needs. The client links these definitions of the
// curl functions it calls (the headers stay curl's own); each forwards to the
// loaded library. Without the library every call fails the way curl reports
// a failure (no handle, CURLE_FAILED_INIT ...), so transfers fail and
// addresses are refused; the reason is logged once.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

#include "core/SystemLibrary.h"

namespace {

// The soname of the library the headers describe (libcurl's ABI 4).
constexpr const char* kCurlSoname = "libcurl.so.4";

#define GE_CURL_FUNCTIONS(X)                                                                                   \
    X(curl_global_init) X(curl_easy_init) X(curl_easy_setopt) X(curl_easy_perform) X(curl_easy_cleanup)          \
    X(curl_easy_getinfo) X(curl_easy_strerror) X(curl_multi_strerror) X(curl_slist_append) X(curl_slist_free_all) \
    X(curl_free) X(curl_url) X(curl_url_cleanup) X(curl_url_set) X(curl_url_get) X(curl_multi_init)              \
    X(curl_multi_add_handle) X(curl_multi_remove_handle) X(curl_multi_perform) X(curl_multi_cleanup)             \
    X(curl_multi_info_read) X(curl_multi_timeout) X(curl_multi_poll) X(curl_multi_wakeup)

struct Curl {
#define GE_CURL_POINTER(name) decltype(&::name) name = nullptr;
    GE_CURL_FUNCTIONS(GE_CURL_POINTER)
#undef GE_CURL_POINTER
};

// The library's functions, or null when it or one of them is missing.
const Curl* curl() {
    static const Curl* const loaded = []() -> const Curl* {
        constexpr const char* kFeature = "HTTP";
        void* library = ge::systemlibrary::open(kCurlSoname, kFeature);
        if (!library) return nullptr;
        static Curl functions;
#define GE_CURL_RESOLVE(name)                                                                                  \
    functions.name = reinterpret_cast<decltype(&::name)>(                                                     \
        ge::systemlibrary::function(library, kCurlSoname, #name, kFeature));                                  \
    if (!functions.name) return nullptr;
        GE_CURL_FUNCTIONS(GE_CURL_RESOLVE)
#undef GE_CURL_RESOLVE
        return &functions;
    }();
    return loaded;
}
#undef GE_CURL_FUNCTIONS

constexpr const char* kUnavailable = "libcurl is not available";

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    const Curl* c = curl();
    return c ? c->curl_global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    const Curl* c = curl();
    return c ? c->curl_easy_init() : nullptr;
}

// The one argument is read by the option's kind, as curl itself reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    const Curl* c = curl();
    if (!c) return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = c->curl_easy_setopt(handle, option, va_arg(arguments, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = c->curl_easy_setopt(handle, option, va_arg(arguments, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        result = c->curl_easy_setopt(handle, option, va_arg(arguments, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = c->curl_easy_setopt(handle, option, va_arg(arguments, curl_off_t));
    } else {
        result = c->curl_easy_setopt(handle, option, va_arg(arguments, void*));
    }
    va_end(arguments);
    return result;
}

CURLcode curl_easy_perform(CURL* handle) {
    const Curl* c = curl();
    return c ? c->curl_easy_perform(handle) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* handle) {
    if (const Curl* c = curl()) c->curl_easy_cleanup(handle);
}

// Every piece of information is returned through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    const Curl* c = curl();
    if (!c) return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, info);
    const CURLcode result = c->curl_easy_getinfo(handle, info, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

const char* curl_easy_strerror(CURLcode code) {
    const Curl* c = curl();
    return c ? c->curl_easy_strerror(code) : kUnavailable;
}

const char* curl_multi_strerror(CURLMcode code) {
    const Curl* c = curl();
    return c ? c->curl_multi_strerror(code) : kUnavailable;
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* line) {
    const Curl* c = curl();
    return c ? c->curl_slist_append(list, line) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
    if (const Curl* c = curl()) c->curl_slist_free_all(list);
}

void curl_free(void* pointer) {
    if (const Curl* c = curl()) c->curl_free(pointer);
}

CURLU* curl_url(void) {
    const Curl* c = curl();
    return c ? c->curl_url() : nullptr;
}

void curl_url_cleanup(CURLU* handle) {
    if (const Curl* c = curl()) c->curl_url_cleanup(handle);
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart what, const char* part, unsigned int flags) {
    const Curl* c = curl();
    return c ? c->curl_url_set(handle, what, part, flags) : CURLUE_BAD_HANDLE;
}

CURLUcode curl_url_get(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
    const Curl* c = curl();
    if (part) *part = nullptr;
    return c ? c->curl_url_get(handle, what, part, flags) : CURLUE_BAD_HANDLE;
}

CURLM* curl_multi_init(void) {
    const Curl* c = curl();
    return c ? c->curl_multi_init() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    const Curl* c = curl();
    return c ? c->curl_multi_add_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    const Curl* c = curl();
    return c ? c->curl_multi_remove_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    const Curl* c = curl();
    return c ? c->curl_multi_perform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    const Curl* c = curl();
    return c ? c->curl_multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    const Curl* c = curl();
    return c ? c->curl_multi_info_read(multi, queued) : nullptr;
}

CURLMcode curl_multi_timeout(CURLM* multi, long* milliseconds) {
    const Curl* c = curl();
    return c ? c->curl_multi_timeout(multi, milliseconds) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int extraCount, int timeoutMs,
                          int* ready) {
    const Curl* c = curl();
    return c ? c->curl_multi_poll(multi, extra, extraCount, timeoutMs, ready) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    const Curl* c = curl();
    return c ? c->curl_multi_wakeup(multi) : CURLM_BAD_HANDLE;
}

}  // extern "C"
