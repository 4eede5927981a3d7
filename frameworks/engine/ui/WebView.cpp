/*
 * Connects a widget to the platform's web view and decides which navigations may load. Commands go
 * down from WebView through WebViewImpl to WebViewWrapper, which owns the native view and creates
 * it on first need. Events come back through the wrapper's delegate methods and four closures to
 * the widget's callbacks. A navigation passes shouldStartLoad, which first picks out script calls,
 * then checks the host, and only then asks the widget's callback.
 */
#include "ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "core/EngineSettings.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "foundation/WebAddress.h"
#include "ui/NativeViewFrame.h"
#include "core/LoggableURL.h"

namespace ge::experimental::ui {

namespace {

constexpr char kAllowedHostsKey[] = "webview.allowedHosts";

std::string lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char could hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The text before the first ':' (empty when there is none).
std::string schemeOf(const std::string& url) {
    // "game:jump" gives "game", and "jump" gives an empty string.
    const size_t colon = url.find(':');
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}

}  // namespace

// ================================================================ WebViewWrapper

WebViewWrapper::~WebViewWrapper() {
    if (_webView) {
        // The delegate is cleared first, so taking the view down cannot call back into a wrapper
        // that is being destroyed.
        _webView->setDelegate(nullptr);
        _webView->setInSuperview(false);
    }
}

bool WebViewWrapper::isAllowedNavigation(const std::string& url) {
    // Read as the fetcher reads it: the host a check sees is the one it loads.
    const std::optional<platform::web::Address> address = platform::web::parse(url);
    // An address that carries user info is refused even when its host is on the list.
    if (!address || address->hasUserInfo) return false;
    const std::string& host = address->host;
    // Loopback hosts pass without a look at the setting.
    if (platform::web::isLoopbackHost(host)) return true;
    // The setting is read on every check, so a change applies from the next navigation.
    std::stringstream allowed(EngineSettings::getInstance().getString(kAllowedHostsKey));
    for (std::string entry; std::getline(allowed, entry, ',');) {
        // Blanks around an entry are trimmed. For an entry of blanks only, the search finds
        // nothing and the whole text is erased; the next line then works on an empty string, and
        // the entry is skipped.
        entry.erase(0, entry.find_first_not_of(" \t"));
        entry.erase(entry.find_last_not_of(" \t") + 1);
        if (!entry.empty() && lower(entry) == host) return true;
    }
    return false;
}

// May be called repeatedly: it creates the view once and attaches it again only if it is detached.
void WebViewWrapper::setupWebView() {
    if (!_webView) {
        _webView = std::make_unique<WebBrowserView>();
        _webView->setDelegate(this);
    }
    if (!_webView->isInSuperview()) _webView->setInSuperview(true);
}

// Acts only on an existing view, as do loadHTMLString and the history commands. loadUrl, setFrame
// and evaluateJS create the view when there is none.
void WebViewWrapper::setVisible(bool visible) {
    if (_webView) _webView->setHidden(!visible);
}

void WebViewWrapper::setFrame(float x, float y, float width, float height) {
    if (!_webView) setupWebView();
    const Rect frame(x, y, width, height);
    // An unchanged frame is not sent to the native view again.
    if (!_webView->frame().equals(frame)) _webView->setFrame(frame);
}

void WebViewWrapper::loadHTMLString(const std::string& html, const std::string& baseURL) {
    if (_webView) _webView->loadHTMLString(html, baseURL);
}

// No check is made here; the address is judged in shouldStartLoad when the view asks its delegate.
void WebViewWrapper::loadUrl(const std::string& url) {
    if (!_webView) setupWebView();
    _webView->loadRequest(url);
}

void WebViewWrapper::stopLoading() {
    if (_webView) _webView->stopLoading();
}
void WebViewWrapper::reload() {
    if (_webView) _webView->reload();
}
void WebViewWrapper::goBack() {
    if (_webView) _webView->goBack();
}
void WebViewWrapper::goForward() {
    if (_webView) _webView->goForward();
}
bool WebViewWrapper::canGoBack() const { return _webView && _webView->canGoBack(); }
bool WebViewWrapper::canGoForward() const { return _webView && _webView->canGoForward(); }

// The one effect is that the view exists afterwards.
void WebViewWrapper::evaluateJS(const std::string&) {
    if (!_webView) setupWebView();
}

void WebViewWrapper::setScalesPageToFit(bool scales) {
    if (_webView) _webView->setScalesPageToFit(scales);
}

// Returns whether the view may load the address. Script calls are taken out before the host check,
// since they are messages to the game and name no page to load.
bool WebViewWrapper::shouldStartLoad(WebBrowserView* view, const std::string& url) {
    // The test for an empty scheme matters: without it, an address with no colon would count as a
    // script call when no scheme is set.
    if (!_jsScheme.empty() && schemeOf(url) == _jsScheme) {
        // A call from the page to the game: only a page that was loaded
        // (and so passed the check) may make it.
        if (view->currentURL().empty()) {
            log("ge: web view: a script call with no page loaded is refused");
        } else if (onJsCallback) {
            onJsCallback(url);
        }
        // A script call never becomes a navigation, whether it was delivered or refused.
        return false;
    }
    if (!isAllowedNavigation(url)) {
        log("ge: web view: navigation to \"%s\" refused (only http and https to loopback or allowed hosts)",
            loggableURL(url).c_str());
        // The view is told not to load, so the failure is reported from here.
        if (didFailLoading) didFailLoading(url);
        return false;
    }
    // Reached only by addresses that passed the check, so the callback can refuse more but cannot
    // let a refused host through.
    return shouldStartLoading ? shouldStartLoading(url) : true;
}

void WebViewWrapper::didFinishLoad(WebBrowserView* view) {
    if (didFinishLoading) didFinishLoading(view->currentURL());
}

void WebViewWrapper::didFailLoad(WebBrowserView*, const std::string& failingURL) {
    // A failure without an address is not passed on.
    if (didFailLoading && !failingURL.empty()) didFailLoading(failingURL);
}

// ================================================================== WebViewImpl

WebViewImpl::WebViewImpl(WebView* owner) : _wrapper(std::make_unique<WebViewWrapper>()), _webView(owner) {
    // Each closure keeps the widget alive while its callback runs.
    _wrapper->shouldStartLoading = [this](const std::string& url) {
        // The widget owns this object and the closure, so holding the widget keeps all three alive
        // until the callback returns.
        RefPtr<WebView> guard(_webView);
        return _webView->_onShouldStartLoading ? _webView->_onShouldStartLoading(_webView, url) : true;
    };
    _wrapper->didFinishLoading = [this](const std::string& url) {
        RefPtr<WebView> guard(_webView);
        // A copy is called, so the callback may replace itself on the widget while it runs.
        if (WebView::ccWebViewCallback callback = _webView->_onDidFinishLoading) callback(_webView, url);
    };
    _wrapper->didFailLoading = [this](const std::string& url) {
        RefPtr<WebView> guard(_webView);
        if (WebView::ccWebViewCallback callback = _webView->_onDidFailLoading) callback(_webView, url);
    };
    _wrapper->onJsCallback = [this](const std::string& url) {
        RefPtr<WebView> guard(_webView);
        if (WebView::ccWebViewCallback callback = _webView->_onJSCallback) callback(_webView, url);
    };
}

WebViewImpl::~WebViewImpl() = default;

void WebViewImpl::loadURL(const std::string& url) { _wrapper->loadUrl(url); }

void WebViewImpl::setScalesPageToFit(bool scales) { _wrapper->setScalesPageToFit(scales); }

void WebViewImpl::setVisible(bool visible) { _wrapper->setVisible(visible); }

// Moves the native view along with the widget. Since setFrame creates a missing view, the first
// draw with a changed transform can create it before any page is loaded.
void WebViewImpl::draw(Renderer*, const Mat4&, uint32_t flags) {
    if (!(flags & Node::FLAGS_TRANSFORM_DIRTY)) return;
    ge::ui::NativeViewFrame frame;
    // When no frame can be worked out, the native view keeps its last one.
    if (!ge::ui::nativeViewFrameOf(_webView, &frame)) return;
    _wrapper->setFrame(static_cast<float>(frame.x), static_cast<float>(frame.y), static_cast<float>(frame.width),
                       static_cast<float>(frame.height));
}

// ====================================================================== WebView

WebView::WebView() : _impl(std::make_unique<WebViewImpl>(this)) {}

// Destroys the native side while the callback members that its closures read still exist.
WebView::~WebView() { _impl.reset(); }

WebView* WebView::create() { return createWith<WebView>(&WebView::init); }

void WebView::loadURL(const std::string& url) { _impl->loadURL(url); }

void WebView::setScalesPageToFit(bool scales) { _impl->setScalesPageToFit(scales); }

// The scheme is given without its colon, since it is compared with the text before the first ':',
// as "game" for "game:jump".
void WebView::setJavascriptInterfaceScheme(const std::string& scheme) {
    _impl->getWrapper()->setJavascriptInterfaceScheme(scheme);
}

void WebView::setVisible(bool visible) {
    Node::setVisible(visible);
    _impl->setVisible(visible);
}

void WebView::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Widget::draw(renderer, transform, flags);
    _impl->draw(renderer, transform, flags);
}

ge::ui::Widget* WebView::createCloneInstance() { return WebView::create(); }

// Takes over only the four callbacks. The page address, the script scheme and the page scaling are
// not copied here, so a clone needs its own.
void WebView::copySpecialProperties(ge::ui::Widget* model) {
    auto* other = dynamic_cast<WebView*>(model);
    if (!other) return;
    _onShouldStartLoading = other->_onShouldStartLoading;
    _onDidFinishLoading = other->_onDidFinishLoading;
    _onDidFailLoading = other->_onDidFailLoading;
    _onJSCallback = other->_onJSCallback;
}

}  // namespace ge::experimental::ui
