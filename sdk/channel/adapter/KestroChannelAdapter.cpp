/*
 * Connects the game's channel aggregator to the Kestro SDK: calls from the game go to `KestroSDK`,
 * and results come back as announcements on the aggregator. The constructor first fills the SDK's
 * hooks for the floating button, the pay sheet and payment results. Login and payment finish later
 * through blocks, which look up the installed adapter again instead of holding `this`. The user,
 * session and real-name values kept here are set by a successful login.
 */
#include "channel/adapter/KestroChannelAdapter.h"

#include <cstdlib>
#include <memory>

#include "app/RunLoop.h"
#include "channel/core/ChannelSettings.h"
#include "channel/core/KestroSDK.h"
#include "channel/core/ShareVale.h"
#include "channel/core/URLEncode.h"
#include "channel/pay/KSPayPlug.h"
#include "channel/pay/KSPayVC.h"
#include "channel/usercentre/ZOQHelperBtn.h"
#include "foundation/SdkLog.h"

namespace {

constexpr int kPaymentFailed = -400;
constexpr long long kLoggedOut = -9;

platform::ChannelAggregator& aggregator() { return platform::ChannelAggregator::shared(); }

// The adapter may be replaced while a screen is open: a late result goes to
// whichever adapter is installed then, and none at all if it is not ours.
KestroChannelAdapter* installedAdapter() {
    // Gives null both when no adapter is installed and when the installed one is of another class,
    // so callers need a single check.
    return dynamic_cast<KestroChannelAdapter*>(aggregator().adapter());
}

}  // namespace

void KestroChannelAdapter::install() { aggregator().setAdapter(std::make_unique<KestroChannelAdapter>()); }

KestroChannelAdapter::KestroChannelAdapter() {
    // The SDK's logout hides the floating button and stops its timer.
    if (!KestroSDK::modules().hideFloatingButton) {
        KestroSDK::modules().hideFloatingButton = [] {
            ZOQHelperBtn::hide();
            ZOQHelperBtn::shared()->stopTimer();
        };
    }
    // The pay sheet, and the payment app's results that finish its orders.
    if (!KestroSDK::modules().openPaySheet) {
        KestroSDK::modules().openPaySheet = [](const KestroSDK::PayRequest& request, KestroSDK::PaySuccess success,
                                               auto failed) {
            // The arguments are passed by position, with role and server before the money; keep to
            // the order `loadToPayVC` expects when a field is added.
            KSPayVC::loadToPayVC(request.roleId, request.serverId, request.money, request.attach, request.productName,
                                 request.productDesc, std::move(success), std::move(failed));
        };
    }
    if (!KestroSDK::modules().processPaymentResult) {
        KestroSDK::modules().processPaymentResult = [](const std::string& url) {
            KSPayPlug::sharedInstance()->processResultURL(url);
        };
    }
}

void KestroChannelAdapter::start(const std::string&, const std::string&, const ge::ValueMap&) {
    KestroSDK::didFinishLaunching();
    // Announced on the next pass of the run loop, so `start` has returned to its caller before the
    // game hears the result.
    platform::performOnNextPass([] { aggregator().announceInit(0); });
}

int KestroChannelAdapter::login() {
    // The login runs on after this method returns; the 0 returned below only says that it was
    // started, and the outcome comes through `announceLogin`.
    KestroSDK::loadLoginViewResultSuccess(
        [](const KestroSDK::Text&, const KestroSDK::Text& userName, const KestroSDK::Text& sign,
           const KestroSDK::Text& realName) {
            KestroChannelAdapter* adapter = installedAdapter();
            if (!adapter) return;
            // The fields are filled before the announcement, so a game that reads them from its
            // login callback finds the new values. The sign serves as the session id, and an
            // absent value becomes an empty string.
            adapter->_userId = userName.value_or("");
            adapter->_sessionId = sign.value_or("");
            adapter->_realNameStatus = realName.value_or("");
            aggregator().announceLogin(0, adapter->_sessionId);
        },
        [](long long code, const KestroSDK::Text& message) {
            // The failure block also carries the SDK's logout: code -9 clears the account and is
            // announced as a logout. Other codes are only logged, as the login screen stays open
            // for another try.
            if (code == kLoggedOut) {
                if (KestroChannelAdapter* adapter = installedAdapter()) {
                    adapter->_userId.clear();
                    adapter->_sessionId.clear();
                    aggregator().announceLogout(0);
                }
                return;
            }
            sdk_log::warning("channel login failed (%lld): %s", code, message.value_or("").c_str());
        });
    return 0;
}

void KestroChannelAdapter::logout() {
    KestroSDK::LoginOut();
    _userId.clear();
    _sessionId.clear();
    // The ids are cleared at once, but the announcement waits for the next pass, so the caller
    // gets control back first.
    platform::performOnNextPass([] { aggregator().announceLogout(0); });
}

std::optional<std::string> KestroChannelAdapter::configValue(const std::string& key) const {
    if (key == "customchl") return ShareVale::sharedInstance()->chanelid();
    return std::nullopt;
}

int KestroChannelAdapter::channelType() const { return ChannelSettings::current().channelType; }

void KestroChannelAdapter::pay(const platform::ChannelOrder& order, const platform::ChannelRole& role) {
    const std::string money = order.amount.unitsText();
    // The counter keeps order ids apart within one adapter even if the generated number repeats:
    // the first order ends in "-1", the next in "-2".
    const std::string orderId = URLEncode::getOrderNumber() + "-" + std::to_string(++_orders);
    KestroSDK::PayRequest request{role.roleId, money, role.serverId, order.productName, order.productName, orderId};
    // Both ids are copied into the block, because the outcome arrives after `pay` has returned and
    // the caller's order may be gone. If another class of adapter is installed by then, nothing is
    // announced.
    auto announce = [orderId, cpOrderId = order.gameOrderId](int error) {
        if (installedAdapter()) aggregator().announcePayment(error, orderId, cpOrderId);
    };
    KestroSDK::loadToPayVC(
        request, [announce](const KestroSDK::Text&, const KestroSDK::Text&) { announce(0); },
        [announce](const KestroSDK::Text&, long long code, const KestroSDK::Text&) {
            // The server has not said whether it was paid: the order stays
            // open for a later answer instead of failing.
            if (code == std::atoll(KSPayVC::kUnconfirmed)) {
                sdk_log::warning("channel: a payment is not confirmed yet; its order stays open");
                return;
            }
            // The other failure codes all reach the game as the one code -400; the SDK's own code
            // and message are not passed on.
            announce(kPaymentFailed);
        });
}

bool KestroChannelAdapter::paymentOpen() const { return KSPayVC::current() != nullptr; }

void KestroChannelAdapter::updateRole(const platform::ChannelRole& role, bool) {
    // The report's result goes to the debug log only; the game is not told whether the role was
    // stored.
    KestroSDK::SetUserInfoDataWithRoleId(role.roleId, role.roleName, role.roleLevel, role.serverId, role.serverName,
                                         "", [](int result) {
                                             // 1 stored, 0 request failed, 2 a field was empty.
                                             sdk_log::debug("channel role report: %d", result);
                                         });
}

bool KestroChannelAdapter::isChannelURL(const std::string& url) {
    std::optional<std::string> gameID = ShareVale::sharedInstance()->gameID();
    const std::string scheme = gameID ? "KestroAliPayScheme" + *gameID + "://" : std::string();
    return gameID && url.compare(0, scheme.size(), scheme) == 0;
}

bool KestroChannelAdapter::handleOpenURL(const std::string& url) {
    // The SDK gets each URL, whether or not it carries the payment scheme. The return value comes
    // from the scheme alone and says nothing of what the SDK did with it; the two `openURL`
    // methods below work the same way.
    KestroSDK::handleOpenURL(url);
    return isChannelURL(url);
}

bool KestroChannelAdapter::openURL(const std::string& url, const std::string& sourceApplication,
                                   const ge::Value& annotation) {
    KestroSDK::openURL(url, sourceApplication, annotation);
    return isChannelURL(url);
}

bool KestroChannelAdapter::openURLWithOptions(const std::string& url, const ge::ValueMap& options) {
    KestroSDK::openURLWithOptions(url, options);
    return isChannelURL(url);
}

unsigned int KestroChannelAdapter::supportedInterfaceOrientations() {
    return KestroSDK::supportedInterfaceOrientationsForWindow();
}
