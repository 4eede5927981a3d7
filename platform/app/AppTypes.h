#pragma once
// Values that the application callbacks carry to the SDKs.
#include <string>

#include "core/Value.h"

namespace platform {

// The launch options, URL options, remote notifications: plain dictionaries.
using LaunchOptions = ge::ValueMap;

// A user activity handed over from another app or the web.
struct UserActivity {
    std::string activityType;
    std::string webpageURL;
};

}  // namespace platform
