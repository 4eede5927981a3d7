#include "scripting/lua-bindings/manual/ScriptKeys.h"

#include "core/EngineSettings.h"

namespace ge::lua {

// The settings "lua.scriptKey" and "lua.scriptSign", with their defaults.
std::string scriptKey() { return EngineSettings::getInstance().getString("lua.scriptKey", "7qbWeh"); }
std::string scriptSign() { return EngineSettings::getInstance().getString("lua.scriptSign", "XXTEA"); }

}  // namespace ge::lua
