#pragma once
// A pushed page that shows a payment web page (a WeChat Pay web payment
// page is requested with the platform's referrer). The page never closes
// itself: its back button and every return of the app to the foreground
// call the opener's callback, which closes it.
//
// KSWebProgressLayer: a progress line for web pages that runs fast to 80 %,
// crawls on and stops at 97 % until the load finishes.
#include <functional>
#include <memory>
#include <string>

#include "channel/account/KSBaseVC.h"
#include "views/Clock.h"
#include "views/Controls.h"

class KSWebPayVC : public KSBaseVC {
public:
    KSWebPayVC();
    ~KSWebPayVC() override;
    const char* className() const override { return "KSWebPayVC"; }
    void viewDidLoad() override;
    bool shouldAutorotate() const override { return false; }
    unsigned int preferredInterfaceOrientationForPresentation() const override {
        return platform::ui::orientation::kPortrait;
    }

    std::string url;
    bool isGFWXH5 = false;
    std::function<void(KSWebPayVC* page)> webViewCallBack;

    void cancelBtnClick();
    void popAction() override { cancelBtnClick(); }
    void loadUrl();
    platform::ui::WebView* webView();
    platform::ui::View* avi();
    bool isAnimating() const { return _animating; }

    // The referrer of WeChat Pay web pages: the platform web domain (a
    // setting) followed by "://".
    static std::string referer();

private:
    ge::RefPtr<platform::ui::WebView> _webView;
    ge::RefPtr<platform::ui::View> _avi;
    bool _animating = false;
    std::shared_ptr<bool> _alive;
};

class KSWebProgressLayer : public platform::ui::View {
public:
    static ge::RefPtr<KSWebProgressLayer> layerWithFrame(const platform::ui::Rect& frame);
    KSWebProgressLayer();
    ~KSWebProgressLayer() override;
    const char* kindName() const override { return "KSWebProgressLayer"; }

    void startLoad();
    void finishedLoad();
    void closeTimer();
    void pathChanged();
    double strokeEnd() const { return _strokeEnd; }
    double plusWidth() const { return _plusWidth; }
    double lineWidth() const { return 2; }
    platform::ui::Color strokeColor() const { return platform::ui::Color::rgba(1, 127 / 255.0, 0); }

private:
    void showStroke();
    ge::RefPtr<platform::ui::Timer> _timer;
    double _strokeEnd = 0;
    double _plusWidth = 0.01;
    std::shared_ptr<bool> _alive;
};
