#pragma once
// The channel SDK's one entry point, for the channel adapter: launch, the
// login screen (refused with -10 while an update is due), the pay sheet,
// logout, role reports, the application's URL callbacks and the orientation
// answer. Results go back through the caller's blocks on the main thread.
//
// The login screen, the pay sheet, the floating button and the payment
// app's result processing are separate modules of the SDK; they install
// themselves here (KestroSDK::Modules), so that this class stays their one
// caller.
#include <functional>
#include <optional>
#include <string>

#include "core/Value.h"

class KestroSDK {
public:
    using Text = std::optional<std::string>;
    // Login time, user name, sign, real-name status.
    using LoginSuccess = std::function<void(const Text& time, const Text& userName, const Text& sign, const Text& rz)>;
    using LoginFailed = std::function<void(long long code, const Text& message)>;
    using PaySuccess = std::function<void(const Text& message, const Text& amount)>;
    using PayFailed = std::function<void(const Text& message, long long code, const Text& amount)>;

    struct PayRequest {
        std::string roleId, money, serverId, productName, productDesc, attach;
    };

    struct Modules {
        // The login screen: success passes its four values, failure
        // (message, code as the server gave it).
        std::function<void(LoginSuccess success, std::function<void(const Text& message, const ge::Value& code)> failed)>
            openLogin;
        // The pay sheet: failure gives (message, code text, amount).
        std::function<void(const PayRequest& request, PaySuccess success,
                           std::function<void(const Text& message, const Text& code, const Text& amount)> failed)>
            openPaySheet;
        // Hides the floating button and stops its online-time timer.
        std::function<void()> hideFloatingButton;
        // The payment app's result processing of a "safepay" URL.
        std::function<void(const std::string& url)> processPaymentResult;
    };
    static Modules& modules();

    static void didFinishLaunching();
    static void loadLoginViewResultSuccess(LoginSuccess success, LoginFailed failed);
    static void loadToPayVC(const PayRequest& request, PaySuccess success, PayFailed failed);
    static void LoginOut();
    // Block: 1 stored, 0 request failed, 2 a required field was empty.
    static void SetUserInfoDataWithRoleId(const std::string& roleId, const std::string& roleName,
                                          const std::string& roleLevel, const std::string& zoneId,
                                          const std::string& zoneName, const std::string& attach,
                                          std::function<void(int result)> block);
    // The three URL callbacks read only the URL, and only one whose scheme
    // is "KestroAliPayScheme" + the game id: host "safepay" goes to the
    // payment app's result processing; a host holding "KES_QUICK" names the
    // account to offer (its second "&" part; the password part is not read)
    // and posts "SendQuickLogin".
    static void handleOpenURL(const std::string& url);
    static void openURL(const std::string& url, const std::string& sourceApplication, const ge::Value& annotation);
    static void openURLWithOptions(const std::string& url, const ge::ValueMap& options);
    // 24 (landscape) or 2 (portrait).
    static unsigned int supportedInterfaceOrientationsForWindow();
};
