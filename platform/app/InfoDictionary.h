#pragma once
// The app's information dictionary: the property list "Info.plist" at the
// top of the resource root (the bundle).
#include "core/Value.h"

namespace platform {

// Empty, with a log line, when the file is missing or holds no dictionary.
ge::ValueMap mainBundleInfoDictionary();

}  // namespace platform
