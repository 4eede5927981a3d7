#pragma once
// The script key and sign that signed scripts are decrypted with. Both are
// settings (never literals at the call sites) and are never logged.
#include <string>

namespace ge::lua {

std::string scriptKey();
std::string scriptSign();

}  // namespace ge::lua
