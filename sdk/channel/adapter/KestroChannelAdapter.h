#pragma once
// The channel SDK behind the channel aggregator: our channel adapter. The
// aggregator's operations become KestroSDK's, and KestroSDK's results the
// aggregator's announcements:
// - start: the SDK's launch step, then "initialisation finished" at once,
//   without waiting for the SDK's start-up request;
// - log in: the SDK's login screen; its success becomes a login
//   announcement whose token is the sign, and the user name becomes the
//   current user id; a failure with -9 (the player logged out from the
//   floating button) becomes a logout announcement; other failures stay on
//   the login screen and are only logged;
// - log out: the SDK's logout, then a logout announcement;
// - pay: the SDK's pay sheet, the exact amount with two decimals and the adapter's own
//   order number as its attach text; success or failure becomes a payment
//   announcement (0 or -400) with that order number and the game's; a
//   sheet left before the server said whether the order was paid is only
//   logged (the order may still be paid);
// - update role: the SDK's role report, whose result is only logged;
// - the URL calls and the orientation answer: the SDK's own.
// The channel type is the setting "ChannelType"; the configuration value
// "customchl" is the SDK's channel marker. Main thread only.
#include <string>

#include "aggregator/ChannelAggregator.h"

class KestroChannelAdapter : public platform::ChannelAdapter {
public:
    // Installs a new adapter in the shared channel aggregator.
    static void install();

    KestroChannelAdapter();

    void start(const std::string& productKey, const std::string& productCode,
               const ge::ValueMap& launchOptions) override;
    int login() override;
    void logout() override;
    std::string currentUserId() const override { return _userId; }
    std::optional<std::string> configValue(const std::string& key) const override;
    int channelType() const override;
    void pay(const platform::ChannelOrder& order, const platform::ChannelRole& role) override;
    // While the pay sheet is open (it takes one payment at a time).
    bool paymentOpen() const override;
    void updateRole(const platform::ChannelRole& role, bool create) override;
    bool handleOpenURL(const std::string& url) override;
    bool openURL(const std::string& url, const std::string& sourceApplication, const ge::Value& annotation) override;
    bool openURLWithOptions(const std::string& url, const ge::ValueMap& options) override;
    unsigned int supportedInterfaceOrientations() override;

    // What the last login kept besides the user id.
    const std::string& sessionId() const { return _sessionId; }
    const std::string& realNameStatus() const { return _realNameStatus; }

private:
    // Whether the URL is addressed to the channel SDK (its scheme).
    static bool isChannelURL(const std::string& url);

    std::string _userId;
    std::string _sessionId;
    std::string _realNameStatus;
    unsigned int _orders = 0;
};
