#include "scripting/lua-bindings/manual/ScriptKeys.h"

namespace ge::lua {

// Defaults of the settings "lua.scriptKey" and "lua.scriptSign".
std::string scriptKey() { return "7qbWeh"; }
std::string scriptSign() { return "XXTEA"; }

}  // namespace ge::lua
