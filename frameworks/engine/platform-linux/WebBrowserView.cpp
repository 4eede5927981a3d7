#include "platform-linux/WebBrowserView.h"

#include <curl/curl.h>

#include <atomic>
#include <thread>

#include "core/Log.h"
#include "core/LoggableURL.h"
#include "core/MainThreadQueue.h"

namespace ge {

namespace {

constexpr long kTimeoutSeconds = 10;

bool initCurl() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const size_t bytes = size * count;
    if (body->size() + bytes > WebBrowserView::kMaxBodyBytes) return 0;  // fails the transfer
    body->append(data, bytes);
    return bytes;
}

int abortWhenCancelled(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(cancelled)->load() ? 1 : 0;
}

}  // namespace

// One request; the worker fills it, the main thread reads it.
struct WebBrowserView::Fetch {
    std::string url;
    bool record = true;
    int redirects = 0;
    std::atomic<bool> cancelled{false};
    bool ok = false;
    long status = 0;
    std::string body;
    std::string location;  // of a redirect
    std::string error;
    std::thread worker;

    // Every owner joins before letting go; a request that ends up freed by
    // its own worker lets the thread finish by itself.
    ~Fetch() {
        if (worker.joinable()) worker.detach();
    }

    void run() {
        CURL* curl = initCurl() ? curl_easy_init() : nullptr;
        if (!curl) {
            error = "no HTTP client";
            return;
        }
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are navigations of their own
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // A stopped load does not wait for its host's look-up either.
        curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        // A stopped load ends its transfer at once.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancelled);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &abortWhenCancelled);
        const CURLcode result = curl_easy_perform(curl);
        if (result == CURLE_OK) {
            ok = true;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            char* redirect = nullptr;
            if (status >= 300 && status < 400 && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK &&
                redirect) {
                location = redirect;
            }
        } else {
            error = curl_easy_strerror(result);
        }
        curl_easy_cleanup(curl);
    }
};

WebBrowserView::WebBrowserView() : _self(std::make_shared<WebBrowserView*>(this)) {}

WebBrowserView::~WebBrowserView() {
    *_self = nullptr;
    stopLoading();
}

void WebBrowserView::loadRequest(const std::string& url) { start(url, true, 0); }

void WebBrowserView::start(const std::string& url, bool record, int redirects) {
    if (_delegate && !_delegate->shouldStartLoad(this, url)) return;
    stopLoading();
    std::shared_ptr<MainThreadQueue> mainThread = MainThreadQueue::current();
    if (!mainThread) return;
    auto fetch = std::make_shared<Fetch>();
    fetch->url = url;
    fetch->record = record;
    fetch->redirects = redirects;
    _loading = fetch;
    // The result comes back on the main thread, to this view if it is
    // still there and still waiting for this request.
    // A stopped load's worker is not waited for (its transfer ends on its
    // own, within a second): it holds the request and the main-thread
    // queue, and its report finds no view or another request.
    std::weak_ptr<WebBrowserView*> self = _self;
    fetch->worker = std::thread([fetch, mainThread = std::move(mainThread), self]() mutable {
        fetch->run();
        MainThreadQueue::postLast(std::move(mainThread), [fetch, self] {
            std::shared_ptr<WebBrowserView*> view = self.lock();
            if (view && *view && !fetch->cancelled) (*view)->finished(fetch);
        });
    });
}

void WebBrowserView::finished(const std::shared_ptr<Fetch>& fetch) {
    if (fetch != _loading) return;
    if (fetch->worker.joinable()) fetch->worker.join();
    _loading = nullptr;
    if (!fetch->ok) {
        log("ge: the page \"%s\" did not load: %s", loggableURL(fetch->url).c_str(), fetch->error.c_str());
        if (_delegate) _delegate->didFailLoad(this, fetch->url);
        return;
    }
    if (!fetch->location.empty()) {
        if (fetch->redirects >= kMaxRedirects) {
            log("ge: the page \"%s\" redirects too often", loggableURL(fetch->url).c_str());
            if (_delegate) _delegate->didFailLoad(this, fetch->url);
            return;
        }
        start(fetch->location, fetch->record, fetch->redirects + 1);
        return;
    }
    _currentURL = fetch->url;
    _content = std::move(fetch->body);
    _statusCode = static_cast<int>(fetch->status);
    if (fetch->record) {
        if (_historyIndex + 1 < static_cast<int>(_history.size())) _history.resize(static_cast<size_t>(_historyIndex + 1));
        _history.push_back(_currentURL);
        _historyIndex = static_cast<int>(_history.size()) - 1;
    }
    if (_delegate) _delegate->didFinishLoad(this);
}

void WebBrowserView::stopLoading() {
    if (!_loading) return;
    // The transfer stops at its next progress report; no frame waits for it.
    _loading->cancelled = true;
    if (_loading->worker.joinable()) _loading->worker.detach();
    _loading = nullptr;
}

void WebBrowserView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    stopLoading();
    _content = html;
    _currentURL = baseURL.empty() ? "about:blank" : baseURL;
    _statusCode = 200;
    if (_delegate) _delegate->didFinishLoad(this);
}

void WebBrowserView::reload() {
    if (!_currentURL.empty() && _currentURL != "about:blank") start(_currentURL, false, 0);
}

void WebBrowserView::goBack() {
    if (!canGoBack()) return;
    --_historyIndex;
    start(_history[static_cast<size_t>(_historyIndex)], false, 0);
}

void WebBrowserView::goForward() {
    if (!canGoForward()) return;
    ++_historyIndex;
    start(_history[static_cast<size_t>(_historyIndex)], false, 0);
}

}  // namespace ge
