#pragma once
// The app's information dictionary: the property list "Info.plist" at the
// top of the resource root (the bundle).
#include <string>

#include "core/Value.h"

namespace platform {

// Empty, with a log line, when the file is missing or is not an XML
// property list with a dictionary at its root.
ge::ValueMap mainBundleInfoDictionary();

// The dictionary of an XML property list's text.
ge::ValueMap infoDictionaryFromXml(const std::string& xml);

}  // namespace platform
