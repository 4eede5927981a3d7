#pragma once
// Writing a ValueMap as an XML property list.
#include <string>

#include "core/Value.h"

namespace ge {

// Saves `dict` as an Apple XML property list (indented) at `fullPath`.
// True exactly when the file was written. Values that a property list cannot
// hold (NONE, BYTE, INT_KEY_MAP) are logged and left out.
bool writeValueMapToPlist(const ValueMap& dict, const std::string& fullPath);

// The same document as text.
std::string valueMapToPlistText(const ValueMap& dict);

}  // namespace ge
