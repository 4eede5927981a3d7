/*
 * Shows a payment web page with a turning indicator over it, and separately draws a timed progress
 * line. Once the page's view loads, it listens for the app coming back to the foreground, adds the
 * web view and sends the request, so url and isGFWXH5 must be set before that. A successful load
 * hides the indicator; back taps and returns to the foreground both end in the opener's callback.
 * The progress line doesn't measure a load: its own timer moves it until finishedLoad fills it.
 */
#include "channel/pay/KSWebPayVC.h"

#include "app/NotificationCenter.h"
#include "channel/core/ChannelSettings.h"
#include "channel/core/URLEncode.h"
#include "foundation/SdkLog.h"
#include "views/Window.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";

}  // namespace

// --- KSWebPayVC ------------------------------------------------------------------

KSWebPayVC::KSWebPayVC() : _alive(std::make_shared<bool>(true)) {}

// The notification and load observers capture this, so both are detached here; otherwise a web
// view still held elsewhere could report to a page that is gone.
KSWebPayVC::~KSWebPayVC() {
    *_alive = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (_webView) {
        _webView->stopLoading();
        _webView->setLoadObservers(nullptr, nullptr);
    }
}

std::string KSWebPayVC::referer() {
    // The platform's web domain is the channel server's host.
    const std::string server = ChannelSettings::current().serverURL;
    const size_t scheme = server.find("://");
    if (scheme == std::string::npos) return "";
    std::string host = server.substr(scheme + 3);
    host = host.substr(0, host.find_first_of("/:?#"));
    return host + "://";
}

void KSWebPayVC::viewDidLoad() {
    KSBaseVC::viewDidLoad();
    std::weak_ptr<bool> alive = _alive;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kDidBecomeActive, [this, alive](const platform::Notification&) {
            // The weak pointer locks only while the page still owns its flag, so a late
            // notification does nothing.
            if (alive.lock()) cancelBtnClick();
        });
    view()->setBackgroundColor(ui::Color::white(1));
    // The web view goes in before loadUrl adds the indicator, which therefore lies on top of it.
    view()->addSubview(webView());
    loadUrl();
}

ui::WebView* KSWebPayVC::webView() {
    if (!_webView) {
        _webView = ui::WebView::create(view()->bounds());
        _webView->setBackgroundColor(ui::Color::white(1));
        _webView->setAccessibilityId("KSWebPayVC.webView");
        std::weak_ptr<bool> alive = _alive;
        _webView->setLoadObservers([] { sdk_log::debug("开始加载"); },
                                   [this, alive](bool ok, const std::string&) {
                                       if (!alive.lock()) return;
                                       if (ok) {
                                           _animating = false;
                                           if (_avi) _avi->setHidden(true);
                                       } else {
                                           // The indicator keeps turning over a blank page.
                                           sdk_log::warning("加载失败");
                                       }
                                   });
    }
    return _webView.get();
}

ui::View* KSWebPayVC::avi() {
    if (!_avi) {
        const ui::Rect screen = ui::Application::shared().mainScreenBounds();
        // On a 375 by 667 screen this gives x 137.5 and y 253.5: centred across, with its middle
        // 30 points above the screen's.
        _avi = ui::View::create({screen.width / 2 - 50, screen.height / 2 - 80, 100, 100});
        _avi->setAccessibilityId("KSWebPayVC.avi");
        _avi->layer().borderColor = ui::Color::red();
    }
    return _avi.get();
}

void KSWebPayVC::loadUrl() {
    view()->addSubview(avi());
    _avi->setHidden(false);
    _animating = true;
    platform::URLRequest request;
    request.certificateAuthorities = ChannelSettings::current().certificateAuthorities;
    // This branch escapes the address, waits up to 60 seconds and sends the referrer; the other
    // one sends the address as it stands with the request's defaults.
    if (isGFWXH5) {
        request.url = URLEncode::addressEscapedString(url, true);
        request.method = "GET";
        request.timeoutInterval = 60;
        request.headers.emplace_back("Referer", referer());
    } else {
        request.url = url;
    }
    webView()->loadRequest(request);
}

void KSWebPayVC::cancelBtnClick() {
    if (!webViewCallBack) return;
    // The callback may drop the last reference to the page, so one is held until it returns.
    ge::RefPtr<KSWebPayVC> keep(this);
    webViewCallBack(this);
}

// --- KSWebProgressLayer ------------------------------------------------------------

ge::RefPtr<KSWebProgressLayer> KSWebProgressLayer::layerWithFrame(const ui::Rect& frame) {
    ge::RefPtr<KSWebProgressLayer> layer = ui::make<KSWebProgressLayer>();
    layer->setFrame(frame);
    return layer;
}

KSWebProgressLayer::KSWebProgressLayer() : _alive(std::make_shared<bool>(true)) {
    setBackgroundColor(strokeColor());
    std::weak_ptr<bool> alive = _alive;
    _timer = ui::Timer::scheduled(0.03, true, [this, alive](ui::Timer*) {
        if (alive.lock()) pathChanged();
    });
    // The timer is created but held back, so the line stays at zero width until startLoad.
    _timer->postponeFiring();
    showStroke();
}

KSWebProgressLayer::~KSWebProgressLayer() {
    *_alive = false;
    closeTimer();
}

void KSWebProgressLayer::showStroke() {
    // The line runs along the top of the frame, drawn up to strokeEnd.
    const double width = ui::Application::shared().mainScreenBounds().width;
    // The mask uncovers part of the background: at strokeEnd 0.4 on a 375 point wide screen, 150
    // points show.
    layer().maskRect = {0, 0, width * _strokeEnd, lineWidth()};
}

void KSWebProgressLayer::startLoad() {
    // Resumes from the current strokeEnd, which is not reset. After closeTimer there is no timer
    // and this does nothing.
    if (_timer) _timer->setNextFiring(0.03);
}

void KSWebProgressLayer::pathChanged() {
    if (_strokeEnd >= 0.97) {
        if (_timer) _timer->postponeFiring();
        return;
    }
    _strokeEnd += _plusWidth;
    if (_strokeEnd > 0.8) _plusWidth = 0.001;
    showStroke();
}

void KSWebProgressLayer::finishedLoad() {
    // Stopping the timer first means no later tick can move the full line.
    closeTimer();
    _strokeEnd = 1;
    showStroke();
    // The delayed block owns a reference, so the line lives through its last 0.25 seconds even if
    // its owner lets go.
    ge::RefPtr<KSWebProgressLayer> keep(this);
    ui::Timer::scheduled(0.25, false, [this, keep](ui::Timer*) {
        setHidden(true);
        removeFromSuperview();
    });
}

// May be called repeatedly: finishedLoad clears the timer and the destructor then finds none.
void KSWebProgressLayer::closeTimer() {
    if (_timer) _timer->invalidate();
    _timer = nullptr;
}
