/*
 * Connects the channel adapter's calls to three places: the modules that install themselves as
 * callbacks, the network calls, and the values kept by ShareVale. Login and payment wrap the
 * caller's failure block so that a code arriving as a value or as text reaches the caller as a
 * number. The login check relies on the address that the launch step's reply leaves in
 * REVidInitUtil, so didFinishLaunching has to come first. All three URL callbacks end in one
 * handler.
 */
#include "channel/core/KestroSDK.h"

#include <vector>

#include "app/NotificationCenter.h"
#include "channel/core/REVidInitUtil.h"
#include "channel/core/ShareVale.h"
#include "channel/core/URLEncode.h"
#include "channel/net/KSLoginAPI.h"
#include "channel/net/KSResponses.h"
#include "foundation/SdkLog.h"

namespace {

// Scheme, host of a URL ("scheme://host/path?query"); empty when it has no
// "://".
std::pair<std::string, std::string> schemeAndHost(const std::string& url) {
    size_t colon = url.find("://");
    if (colon == std::string::npos) return {"", ""};
    std::string rest = url.substr(colon + 3);
    return {url.substr(0, colon), rest.substr(0, rest.find_first_of("/?#"))};
}

// Empty parts are kept: "a&&b" gives "a", "" and "b". Text without the separator comes back as a
// single part, so the result is never empty.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

void handleURL(const std::string& url) {
    std::optional<std::string> gameID = ShareVale::sharedInstance()->gameID();
    auto [scheme, host] = schemeAndHost(url);
    // Without a game id in KS.plist there is no scheme to compare with, so every URL is ignored.
    if (!gameID || scheme != "KestroAliPayScheme" + *gameID) return;
    if (host == "safepay") {
        if (auto& process = KestroSDK::modules().processPaymentResult) process(url);
        return;
    }
    if (host.find("KES_QUICK") == std::string::npos) return;
    // "KES_QUICK&bob&x" splits into three parts and offers "bob". A host with no "&" has one part
    // and is dropped before anything is stored or posted.
    std::vector<std::string> parts = split(host, '&');
    if (parts.size() < 2) return;
    // Any app can open this URL: it may name the account to offer, but a
    // password never comes from it (the stored one is left as it is).
    ShareVale::sharedInstance()->setUserName(parts[1]);
    // Posted after the name is stored, so that an observer reading ShareVale already finds the new
    // account.
    platform::NotificationCenter::defaultCenter().post("SendQuickLogin");
}

}  // namespace

// The table is built on the first call, so a module can install itself during static
// initialisation whatever the order of the source files. It is returned by reference; an entry
// stays empty until its module sets it, hence the test before each use.
KestroSDK::Modules& KestroSDK::modules() {
    static Modules installed;
    return installed;
}

void KestroSDK::didFinishLaunching() { REVidInitUtil::sharedInstance()->initDidFinishLaunchingWithOptions(); }

void KestroSDK::loadLoginViewResultSuccess(LoginSuccess success, LoginFailed failed) {
    REVidInitUtil* init = REVidInitUtil::sharedInstance();
    // Until the start-up reply arrives updateUrl is empty and the login goes ahead, as it does
    // when the reply's text is not a web address.
    if (init->updateUrl && URLEncode::isURL(*init->updateUrl)) {
        if (failed) failed(-10, std::string("SDK需要更新"));
        init->showAlterView();
        return;
    }
    if (!modules().openLogin) {
        sdk_log::warning("the channel SDK has no login screen installed");
        return;
    }
    // The module reports (message, code) while the caller expects (code, message), so the wrapper
    // swaps them. It holds its own copy of the block, because the screen may answer after this
    // method has returned.
    modules().openLogin(std::move(success), [failed](const Text& message, const ge::Value& code) {
        if (failed) failed(ks_reply::integer(code), message);
    });
}

void KestroSDK::loadToPayVC(const PayRequest& request, PaySuccess success, PayFailed failed) {
    if (!modules().openPaySheet) {
        sdk_log::warning("the channel SDK has no pay sheet installed");
        return;
    }
    // The code is optional text here: it is wrapped in a Value to use the same conversion as
    // login, and a missing one becomes 0.
    modules().openPaySheet(request, std::move(success), [failed](const Text& message, const Text& code, const Text& amount) {
        if (failed) failed(message, code ? ks_reply::integer(ge::Value(*code)) : 0, amount);
    });
}

void KestroSDK::LoginOut() {
    if (modules().hideFloatingButton) modules().hideFloatingButton();
    KSLoginAPI::LonginOutSendToService();
    ShareVale::sharedInstance()->setLoginStyle(2);
}

void KestroSDK::SetUserInfoDataWithRoleId(const std::string& roleId, const std::string& roleName,
                                          const std::string& roleLevel, const std::string& zoneId,
                                          const std::string& zoneName, const std::string& attach,
                                          std::function<void(int result)> block) {
    // Checked before any request, so result 2 reaches the block before this method returns. An
    // empty attach is allowed and is sent under the key "ext".
    if (roleId.empty() || roleName.empty() || roleLevel.empty() || zoneId.empty() || zoneName.empty()) {
        if (block) block(2);
        return;
    }
    ge::ValueMap role{{"roleId", ge::Value(roleId)},   {"roleName", ge::Value(roleName)},
                      {"roleLevel", ge::Value(roleLevel)}, {"zoneId", ge::Value(zoneId)},
                      {"zoneName", ge::Value(zoneName)}, {"ext", ge::Value(attach)}};
    // Each callback keeps a copy of the block for the later reply. The failure text is dropped;
    // the caller sees only 0.
    KSLoginAPI::SetRoleInfoWithInfoDic(
        role, [block] { if (block) block(1); }, [block](const KSLoginAPI::Text&) { if (block) block(0); });
}

void KestroSDK::handleOpenURL(const std::string& url) { handleURL(url); }

void KestroSDK::openURL(const std::string& url, const std::string&, const ge::Value&) { handleURL(url); }

void KestroSDK::openURLWithOptions(const std::string& url, const ge::ValueMap&) { handleURL(url); }

unsigned int KestroSDK::supportedInterfaceOrientationsForWindow() {
    // "1" gives 24, which is 8 + 16, the two landscape bits; "0" or no answer at all gives 2,
    // portrait.
    std::optional<std::string> landscape = ShareVale::sharedInstance()->islandscape();
    return landscape && ks_reply::integer(ge::Value(*landscape)) == 1 ? 24u : 2u;
}
