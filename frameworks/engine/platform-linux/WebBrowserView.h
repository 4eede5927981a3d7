#pragma once
// The platform's web view: it fetches pages over HTTP or HTTPS (libcurl, on
// a worker thread; results come back through the scheduler's main-thread
// queue) and reports the load events to its delegate. It renders no HTML and
// runs no script: what a page would do by itself (follow a link, navigate
// from a script) is `navigate`, which tests and the console call. Every
// navigation, a redirect included, is asked of the delegate first. Bodies
// above kMaxBodyBytes fail the load. Main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/math/Geometry.h"

namespace ge {

class WebBrowserView {
public:
    static constexpr size_t kMaxBodyBytes = 8u << 20;
    static constexpr int kMaxRedirects = 10;

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual bool shouldStartLoad(WebBrowserView* view, const std::string& url) { return true; }
        virtual void didFinishLoad(WebBrowserView* view) {}
        // `failingURL` is empty when the platform does not know it.
        virtual void didFailLoad(WebBrowserView* view, const std::string& failingURL) {}
    };

    WebBrowserView();
    ~WebBrowserView();
    WebBrowserView(const WebBrowserView&) = delete;
    WebBrowserView& operator=(const WebBrowserView&) = delete;

    void setDelegate(Delegate* delegate) { _delegate = delegate; }

    // --- loading -------------------------------------------------------------------
    void loadRequest(const std::string& url);
    // A navigation started by the page itself (a link, a script).
    void navigate(const std::string& url) { loadRequest(url); }
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const { return _historyIndex > 0; }
    bool canGoForward() const { return _historyIndex + 1 < static_cast<int>(_history.size()); }
    bool isLoading() const { return _loading != nullptr; }
    // The page shown: its URL and body.
    const std::string& currentURL() const { return _currentURL; }
    const std::string& content() const { return _content; }
    int statusCode() const { return _statusCode; }

    // --- the view ----------------------------------------------------------------------
    void setHidden(bool hidden) { _hidden = hidden; }
    bool isHidden() const { return _hidden; }
    void setFrame(const Rect& frame) { _frame = frame; }
    const Rect& frame() const { return _frame; }
    void setScalesPageToFit(bool scales) { _scalesPageToFit = scales; }
    bool scalesPageToFit() const { return _scalesPageToFit; }
    void setInSuperview(bool in) { _inSuperview = in; }
    bool isInSuperview() const { return _inSuperview; }

private:
    struct Fetch;
    void start(const std::string& url, bool record, int redirects);
    void finished(const std::shared_ptr<Fetch>& fetch);

    Delegate* _delegate = nullptr;
    std::shared_ptr<WebBrowserView*> _self;  // cleared when the view goes
    std::shared_ptr<Fetch> _loading;
    std::string _currentURL;
    std::string _content;
    int _statusCode = 0;
    std::vector<std::string> _history;
    int _historyIndex = -1;
    bool _hidden = false;
    Rect _frame;
    bool _scalesPageToFit = false;
    bool _inSuperview = false;
};

}  // namespace ge
