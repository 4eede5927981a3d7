#pragma once
// Helpers of the engine-service bindings (event dispatcher, files, settings)
// that the generated code calls where a plain forward would not do.
#include <functional>
#include <string>

#include "core/FileUtils.h"
#include "core/UserDefault.h"
#include "core/Value.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerCustom.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"

struct lua_State;

namespace ge {
class Image;
class LuaStack;
class Ref;
}  // namespace ge

namespace ge::lua {

// Adds a custom-event listener for `name` to `dispatcher`. When the value at
// `functionIndex` is a Lua function, each event of that name calls it with
// the event; the function lives as long as the listener.
EventListenerCustom* addScriptCustomListener(lua_State* L, EventDispatcher* dispatcher, const std::string& name,
                                             int functionIndex);

// Calls the Lua handler of `kind` registered for `owner` with the values
// `pushArguments` pushes (it returns how many); the handler's first result
// as an integer, 0 when no handler is set or no script engine runs.
int callScriptHandler(Ref* owner, ScriptHandlerMgr::HandlerType kind,
                      const std::function<int(LuaStack*)>& pushArguments);
// The same for a function reference id.
int callScriptFunction(int handler, const std::function<int(LuaStack*)>& pushArguments);

// File operations asked for by scripts: names are confined to the writable
// folder (FileUtils::checkedWritablePath); a refused name answers false.
bool scriptCreateDirectory(FileUtils* files, const std::string& path);
bool scriptRemoveDirectory(FileUtils* files, const std::string& path);
bool scriptRemoveFile(FileUtils* files, const std::string& path);
bool scriptRenameFile(FileUtils* files, const std::string& folder, const std::string& oldName,
                      const std::string& newName);
bool scriptWriteToFile(FileUtils* files, ValueMap& dict, const std::string& fullPath);
bool scriptSaveImage(Image* image, const std::string& path, bool isToRGB);
// Never reads past the given bytes: the count is clamped to [0, size].
ValueMap scriptValueMapFromData(FileUtils* files, const std::string& data, int count);

}  // namespace ge::lua
