/*
 * Runs one web page as a screen: viewDidLoad builds the web view and the bar buttons through
 * getters that create each on first use, then starts the load. The creator has to set name, url
 * and isShowMore before the view loads, because viewDidLoad reads them once. Every address the web
 * view asks about goes through shouldStartLoad, and the back button picks one of four ways out in
 * goBack.
 */
#include "channel/usercentre/KSSuWebVC.h"

#include "app/SystemApplication.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/usercentre/KSSuTabBarVC.h"
#include "channel/usercentre/ZOQHelperBtn.h"
#include "views/NavigationController.h"
#include "views/TabBarController.h"

namespace ui = platform::ui;

bool ksOpenOutside(const std::string& address) { return platform::SystemApplication::shared().openURL(address); }

ui::WebView* KSSuWebVC::webView() {
    if (!_webView) {
        _webView = ui::WebView::create();
        _webView->setAccessibilityId("webView");
        _webView->shouldStartLoad = [this](const std::string& address) { return shouldStartLoad(address); };
    }
    return _webView.get();
}

ui::Button* KSSuWebVC::backBtn() {
    if (!_backBtn) {
        _backBtn = ui::Button::create({0, 0, 25, 25});
        _backBtn->setImage(sdkImageNamed("KS_nav_back.png").get());
        _backBtn->setAccessibilityId("backBtn");
        _backBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { goBack(); });
    }
    return _backBtn.get();
}

ui::Button* KSSuWebVC::moreBtn() {
    if (!_moreBtn) {
        _moreBtn = ui::Button::create({0, 0, 25, 25});
        _moreBtn->setImage(sdkImageNamed("ks_tab_webMore.png").get());
        _moreBtn->setAccessibilityId("moreBtn");
        _moreBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { goToSafari(); });
    }
    return _moreBtn.get();
}

void KSSuWebVC::viewDidLoad() {
    ViewController::viewDidLoad();
    webView()->setFrame(view()->bounds());
    view()->addSubview(webView());
    navigationItem().leftBarButtonItem = ui::BarButtonItem::create(backBtn());
    navigationItem().title = name;
    if (isShowMore) navigationItem().rightBarButtonItem = ui::BarButtonItem::create(moreBtn());
    navigationItemChanged();
    webView()->loadURL(url);
}

bool KSSuWebVC::shouldStartLoad(const std::string& address) {
    // The mark may stand anywhere in the address. Such a link is refused even when the session
    // holds no box address, so the page stays where it is.
    if (address.find("kestro://rw") != std::string::npos) {
        const ShareVale::Text& box = ShareVale::sharedInstance()->iosWapBoxUrl;
        if (box) ksOpenOutside(*box);
        return false;
    }
    return true;
}

// The order matters: page history first, then the pop of a pushed page, then the tab bar's close,
// and dismissal last.
void KSSuWebVC::goBack() {
    if (webView()->canGoBack()) {
        webView()->goBack();
        return;
    }
    ui::NavigationController* navigation = navigationController();
    if (isShowSuperVc) {
        if (navigation) navigation->popViewController(true);
        return;
    }
    // A tab's own page: the user centre closes as its back button does.
    if (auto* tabs = dynamic_cast<KSSuTabBarVC*>(ui::TabBarController::holding(this))) {
        tabs->closeByBack();
        return;
    }
    // Keeps this page alive until the dismiss call has returned.
    ge::RefPtr<KSSuWebVC> self(this);
    // Inside a navigation controller the whole stack is dismissed, not this page alone.
    ui::ViewController* presented = navigation ? static_cast<ui::ViewController*>(navigation) : this;
    presented->dismissViewController(true, [] {
        if (!ShareVale::sharedInstance()->isHideSuspend) ZOQHelperBtn::show();
    });
}

void KSSuWebVC::goToSafari() { ksOpenOutside(url); }
