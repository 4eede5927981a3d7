#pragma once
// The one rule for handing an address to the system (another app, the
// browser): every opener asks it first (`SystemApplication::openURL`, the
// desktop's `Application::openURL`), so no screen can open what a server's
// reply names (file:, sms:, tel:, javascript: ...). Allowed: http and https
// addresses without user information, the app's page of the system
// settings, and addresses in the schemes the app lists in its information
// dictionary under "LSApplicationQueriesSchemes" (the apps it works with,
// such as a payment app). Anything else is refused with a log line.
// tools/check_url_openers.py fails the build's tests when code reaches the
// system's opener without this check.
#include <string>

namespace platform {

class URLOpenPolicy {
public:
    // Whether the address may be handed to the system; a refusal is logged
    // (with the scheme only: an address may carry a token).
    static bool allows(const std::string& url);
};

}  // namespace platform
