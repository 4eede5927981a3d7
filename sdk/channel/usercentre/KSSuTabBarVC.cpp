/*
 * Builds the tab bar's pages once, when its view loads, and controls how the whole screen is
 * closed. The task and service addresses are computed from the session, kept as members and handed
 * to their web pages. Each way out goes through closeThen, which opens the gate in
 * dismissViewController, dismisses without animation and only then runs the owner's block. The
 * blocks given to the first tab check _alive, so they do nothing once the tab bar is gone.
 */
#include "channel/usercentre/KSSuTabBarVC.h"

#include "app/DeviceInfo.h"
#include "app/NotificationCenter.h"
#include "channel/account/KSBaseVC.h"
#include "channel/core/ChannelSettings.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/core/URLEncode.h"
#include "channel/net/NetWorkManager.h"
#include "channel/usercentre/KSSuStrategyVC.h"
#include "channel/usercentre/KSSuUserVC.h"
#include "channel/usercentre/KSSuWelfareVC.h"
#include "channel/usercentre/KSSuWebVC.h"
#include "foundation/SdkLog.h"

namespace ui = platform::ui;

namespace {
// An unset session value becomes an empty string, so the address builders need no checks of their
// own.
std::string text(const ShareVale::Text& value) { return value.value_or(""); }
}  // namespace

KSSuTabBarVC::KSSuTabBarVC() = default;

KSSuTabBarVC::~KSSuTabBarVC() {
    sdk_log::debug("SuTabbarVC被销毁了");
    // The observer's lambda holds a bare this, so it has to be removed before the object goes
    // away.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void KSSuTabBarVC::viewDidLoad() {
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kViewDestroyedNotification, [this](const platform::Notification&) {
            doViewDestoryed();
        });
    ui::TabBar* bar = tabBar();
    bar->setBackgroundColor(ui::Color::white(1));
    bar->setSelectedTitleColor(ks_color::colorWithHexString("#4988FD"));
    bar->setShadowImage(imageWithColor(ui::Color::white(250 / 255.0)).get());
    view()->setBackgroundColor(ui::Color::white(1));
    // The tabs are added before the base class's viewDidLoad runs.
    addChildVcs();
    TabBarController::viewDidLoad();
}

// The digest is taken over username, appkey and logintime in exactly this order. The key enters
// only the digest and is not a parameter of the address. The same loginTime must be used in both
// places, or the sign no longer matches the address it travels with.
std::string KSSuTabBarVC::taskAddress(const std::string& loginTime) {
    ShareVale* session = ShareVale::sharedInstance();
    const std::string user = text(session->userName());
    const std::string source =
        "username=" + user + "&appkey=" + ChannelSettings::current().taskPageKey + "&logintime=" + loginTime;
    const std::string sign = URLEncode::md5String(source);
    return ks_net::urlFor("Agreement/rw", {{"username", user},
                                           {"device", "ios"},
                                           {"imel", platform::DeviceInfo::current().advertisingIdentifier},
                                           {"gameid", text(session->gameID())},
                                           {"logintime", loginTime},
                                           {"sign", sign}});
}

std::string KSSuTabBarVC::serviceAddress() {
    ShareVale* session = ShareVale::sharedInstance();
    return ks_net::urlFor("sdkservicesdk/sdk_kefu_index", {{"username", text(session->userName())},
                                                           {"type", "ios"},
                                                           {"cpsId", text(session->chanelid())},
                                                           {"appid", text(session->appID())}});
}

// The order of the calls is the order of the tabs. Both web addresses are made here once, so the
// task page keeps the time stamp of this moment for as long as the tab bar lives.
void KSSuTabBarVC::addChildVcs() {
    auto user = ui::make<KSSuUserVC>();
    std::weak_ptr<bool> alive = _alive;
    user->logoutBlock = [this, alive] {
        if (alive.lock()) closeByLogout();
    };
    user->backBlock = [this, alive] {
        if (alive.lock()) closeByBack();
    };
    addChildViewController(user.get(), "我的", "ks_tabbar_one0", "ks_tabbar_one1");

    auto welfare = ui::make<KSSuWelfareVC>();
    addChildViewController(welfare.get(), "福利", "ks_tabbar_two0", "ks_tabbar_two1");

    const std::string now = URLEncode::getNowTimeTimestamp();
    _taskURL = taskAddress(now);
    auto task = ui::make<KSSuWebVC>();
    task->name = "任务";
    task->url = _taskURL;
    addChildViewController(task.get(), "任务", "ks_tabbar_three0", "ks_tabbar_three1");

    auto guides = ui::make<KSSuStrategyVC>();
    addChildViewController(guides.get(), "攻略", "ks_tabbar_four0", "ks_tabbar_four1");

    _serviceURL = serviceAddress();
    auto service = ui::make<KSSuWebVC>();
    service->name = "客服";
    service->url = _serviceURL;
    addChildViewController(service.get(), "客服", "ks_tabbar_five0", "ks_tabbar_five1");
}

// Each page becomes the root of its own navigation controller, so what one tab pushes stays within
// that tab.
void KSSuTabBarVC::addChildViewController(ui::ViewController* controller, const std::string& title,
                                          const std::string& image, const std::string& selectedImage) {
    ui::TabBarItem item;
    item.title = title;
    item.image = sdkImageNamed(image);
    item.selectedImage = sdkImageNamed(selectedImage);
    addChild(KSNavigationController::create(controller).get(), std::move(item));
}

// Three cases: with something presented, the request goes to the base class; with nothing
// presented and isShouldDismiss unset, it returns false and the completion is not run; once the
// flag is set, the tab bar itself is dismissed.
bool KSSuTabBarVC::dismissViewController(bool animated, std::function<void()> completion) {
    if (presentedViewController()) return TabBarController::dismissViewController(animated, std::move(completion));
    if (!isShouldDismiss) return false;
    return TabBarController::dismissViewController(animated, std::move(completion));
}

void KSSuTabBarVC::closeThen(std::function<void()> after) {
    // Must come before the dismissal, which would otherwise be refused above.
    isShouldDismiss = true;
    // The blocks passed in hold a bare this. The counted reference captured in the completion
    // keeps the tab bar alive until they have run, even if the dismissal drops the last other
    // reference.
    ge::RefPtr<KSSuTabBarVC> self(this);
    dismissViewController(false, [self, after = std::move(after)] { after(); });
}

void KSSuTabBarVC::doViewDestoryed() {
    closeThen([this] {
        // The block is copied before the call, so it stays valid if the owner replaces or clears
        // the member while it runs.
        if (auto block = backBlock) block(false);
    });
}

void KSSuTabBarVC::closeByLogout() {
    closeThen([this] {
        if (auto block = logoutBlock) block();
    });
}

void KSSuTabBarVC::closeByBack() {
    closeThen([this] {
        if (auto block = backBlock) block(true);
    });
}

unsigned int KSSuTabBarVC::preferredInterfaceOrientationForPresentation() const {
    return ui::orientation::kPortrait;
}
