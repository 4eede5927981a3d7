#pragma once
// A widget that shows a web page in the platform's web view
// (platform-linux/WebBrowserView.h: pages are fetched, not rendered). The
// native view follows the widget on screen. Four callbacks report the
// page's events: should a navigation start, a load finished, a load failed,
// and a navigation in the page's script scheme, which calls back instead of
// loading.
//
// Navigations are checked before they are asked of onShouldStartLoading:
// only http and https to a loopback host or to a host of the setting
// "webview.allowedHosts" (comma-separated) are loaded; any other is refused
// with a log line and reported as a failed load. A script-scheme call is
// taken only from a page that was loaded. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform-linux/WebBrowserView.h"
#include "ui/Widget.h"

namespace ge::experimental::ui {

class WebView;

// The native web view's owner: forwards its delegate callbacks to the
// widget's callbacks through four closures.
class WebViewWrapper : public WebBrowserView::Delegate {
public:
    WebViewWrapper() = default;
    ~WebViewWrapper() override;

    std::function<bool(const std::string&)> shouldStartLoading;
    std::function<void(const std::string&)> didFinishLoading;
    std::function<void(const std::string&)> didFailLoading;
    std::function<void(const std::string&)> onJsCallback;

    void setupWebView();
    void setVisible(bool visible);
    void setFrame(float x, float y, float width, float height);
    void setJavascriptInterfaceScheme(const std::string& scheme) { _jsScheme = scheme; }
    const std::string& getJavascriptInterfaceScheme() const { return _jsScheme; }
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void loadUrl(const std::string& url);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    // No script engine runs in the page: the script is dropped.
    void evaluateJS(const std::string& script);
    void setScalesPageToFit(bool scales);

    WebBrowserView* getWebView() const { return _webView.get(); }

    bool shouldStartLoad(WebBrowserView* view, const std::string& url) override;
    void didFinishLoad(WebBrowserView* view) override;
    void didFailLoad(WebBrowserView* view, const std::string& failingURL) override;

    // The navigation check described above.
    static bool isAllowedNavigation(const std::string& url);

private:
    std::unique_ptr<WebBrowserView> _webView;
    std::string _jsScheme;
};

class WebViewImpl {
public:
    explicit WebViewImpl(WebView* owner);
    virtual ~WebViewImpl();
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void setVisible(bool visible);
    void loadURL(const std::string& url);
    void setScalesPageToFit(bool scales);
    WebViewWrapper* getWrapper() const { return _wrapper.get(); }

private:
    std::unique_ptr<WebViewWrapper> _wrapper;
    WebView* _webView;  // not retained: it owns this
};

class WebView : public ge::ui::Widget {
public:
    using ccWebViewShouldStartCallback = std::function<bool(WebView* sender, const std::string& url)>;
    using ccWebViewCallback = std::function<void(WebView* sender, const std::string& url)>;

    static WebView* create();

    void loadURL(const std::string& url);
    void setScalesPageToFit(bool scales);
    void setVisible(bool visible) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The owner's callbacks (empty: every checked navigation is allowed).
    void setOnShouldStartLoading(const ccWebViewShouldStartCallback& callback) { _onShouldStartLoading = callback; }
    void setOnDidFinishLoading(const ccWebViewCallback& callback) { _onDidFinishLoading = callback; }
    void setOnDidFailLoading(const ccWebViewCallback& callback) { _onDidFailLoading = callback; }
    void setOnJSCallback(const ccWebViewCallback& callback) { _onJSCallback = callback; }
    // The URL scheme of page-to-game calls; empty (the default) means none.
    void setJavascriptInterfaceScheme(const std::string& scheme);

    WebViewImpl* getImpl() const { return _impl.get(); }

    WebView();
    ~WebView() override;

protected:
    friend class WebViewImpl;
    ge::ui::Widget* createCloneInstance() override;
    void copySpecialProperties(ge::ui::Widget* model) override;

    ccWebViewShouldStartCallback _onShouldStartLoading;
    ccWebViewCallback _onDidFinishLoading;
    ccWebViewCallback _onDidFailLoading;
    ccWebViewCallback _onJSCallback;
    std::unique_ptr<WebViewImpl> _impl;
};

}  // namespace ge::experimental::ui
