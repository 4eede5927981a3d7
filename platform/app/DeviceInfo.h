#pragma once
// What the phone's device and screen objects report about the hardware
// besides the screen's size and scale (ge::Screen): the interface idiom, the
// system version and whether the screen reports a scale at all. Configured
// by the launch (or a test); the defaults are a phone.
#include <string>

namespace platform {

enum class UserInterfaceIdiom : int {
    Unspecified = -1,
    Phone = 0,
    Pad = 1,
    TV = 2,
    CarPlay = 3,
};

struct DeviceInfo {
    // False stands for a device too old to report an idiom.
    bool reportsIdiom = true;
    UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
    // False stands for a screen too old to report its scale.
    bool screenReportsScale = true;
    std::string systemVersion = "11.0";
    // The generic device-model text.
    std::string model = "iPhone";
    // The advertising identifier and whether the user allows ad tracking
    // (off, with the all-zero identifier, unless the launch or a test says).
    std::string advertisingIdentifier = "00000000-0000-0000-0000-000000000000";
    bool advertisingTrackingEnabled = false;
    // The key window's bottom safe-area inset in points (34 on a phone with
    // a home indicator, else 0).
    double bottomSafeAreaInset = 0;

    static DeviceInfo& current();

    // The identifier for this app's vendor on this device: a random UUID
    // (36 characters, upper case) made once per install and kept in a
    // private file of the writable folder.
    static std::string identifierForVendor();
    // The hardware's machine identifier (uname).
    static std::string machine();
    static unsigned long long physicalMemory();
};

}  // namespace platform
