#pragma once
// The app's bundle information, from the information dictionary.
#include <string>

class TKAppInfoHelper {
public:
    static std::string getAppDisplayName();
    static std::string getAppBundleID();
    static std::string getBundleVersion();
    static std::string getBundleShortVersion();
    // Whether an entry of "CFBundleURLTypes" names the identifier, or lists
    // the scheme. The URL types are read once per process.
    static bool isRegisteredURLIdentifier(const std::string& identifier);
    static bool isRegisteredURLScheme(const std::string& scheme);
};
