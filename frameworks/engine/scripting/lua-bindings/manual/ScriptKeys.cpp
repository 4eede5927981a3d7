/*
 * Reads the script key and sign from the engine settings on each call and keeps no copy.
 */
#include "scripting/lua-bindings/manual/ScriptKeys.h"

#include "core/EngineSettings.h"

namespace ge::lua {

std::string scriptKey() { return EngineSettings::getInstance().getString(EngineSettings::kScriptKey); }
std::string scriptSign() { return EngineSettings::getInstance().getString(EngineSettings::kScriptSign); }

}  // namespace ge::lua
