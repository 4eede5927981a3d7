/*
 * Carries calls between Lua scripts and the engine's services. Events travel from a dispatcher
 * through a listener's callback to a Lua function, named by an integer reference id that the
 * handler registry ties to its owner. File operations travel the other way: a script's path first
 * goes through checkedWritablePath, and the engine acts only when the result is not empty. Values
 * written to a file also have their whole numbers turned back into integers.
 */
#include "scripting/lua-bindings/manual/LuaServicesSupport.h"

#include <algorithm>
#include <cmath>

#include "core/EventCustom.h"
#include "renderer/Image.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

namespace ge::lua {

// The registry is keyed by the owner's address as a Ref, so a handler must have been added under
// that same pointer to be found here.
int callScriptHandler(Ref* owner, ScriptHandlerMgr::HandlerType kind,
                      const std::function<int(LuaStack*)>& pushArguments) {
    return callScriptFunction(ScriptHandlerMgr::getInstance()->getObjectHandler(static_cast<void*>(owner), kind),
                              pushArguments);
}

int callScriptFunction(int handler, const std::function<int(LuaStack*)>& pushArguments) {
    // Id 0 stands for no handler, so an owner without one ends here, before the engine is asked
    // for.
    if (handler == 0) return 0;
    LuaEngine* engine = LuaEngine::getInstance();
    if (!engine) return 0;
    LuaStack* stack = engine->getLuaStack();
    // The count must equal what was really pushed, since it tells the stack how many values on top
    // are arguments. An empty pushArguments calls the handler with none.
    int count = pushArguments ? pushArguments(stack) : 0;
    return stack->executeFunctionByHandler(handler, count);
}

EventListenerCustom* addScriptCustomListener(lua_State* L, EventDispatcher* dispatcher, const std::string& name,
                                             int functionIndex) {
    // A value that is not a function still adds a listener, one with no callback, and takes no Lua
    // reference.
    if (lua_type(L, functionIndex) != LUA_TFUNCTION) return dispatcher->addCustomEventListener(name, nullptr);
    // The listener owns the reference (released with it); a clone made by
    // the engine shares the id and finds nothing once the owner is gone.
    int handler = toluafix_ref_function(L, functionIndex, 0);
    // The callback captures only the id, not the Lua state; the engine and its stack are looked up
    // anew at each event.
    EventListenerCustom* listener = dispatcher->addCustomEventListener(name, [handler](EventCustom* event) {
        callScriptFunction(handler, [event](LuaStack* stack) {
            stack->pushObject(event, "ge.EventCustom");
            return 1;
        });
    });
    if (!listener) {
        // Without a listener nothing would own the function reference, so it is given back here.
        toluafix_remove_function_by_refid(L, handler);
        return nullptr;
    }
    // The cast goes through Ref before void, because a base class may lie at a different address
    // than the whole object and callScriptHandler looks up the Ref address.
    ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<void*>(static_cast<Ref*>(listener)), handler,
                                                      ScriptHandlerMgr::HandlerType::EVENT_CUSTOM);
    return listener;
}

// --- files ---------------------------------------------------------------------

bool scriptCreateDirectory(FileUtils* files, const std::string& path) {
    // The checked path is the one acted on, not the script's own text; the same holds for the
    // operations below.
    std::string checked = files->checkedWritablePath(path);
    return !checked.empty() && files->createDirectory(checked);
}

bool scriptRemoveDirectory(FileUtils* files, const std::string& path) {
    std::string checked = files->checkedWritablePath(path);
    return !checked.empty() && files->removeDirectory(checked);
}

bool scriptRemoveFile(FileUtils* files, const std::string& path) {
    std::string checked = files->checkedWritablePath(path);
    return !checked.empty() && files->removeFile(checked);
}

bool scriptRenameFile(FileUtils* files, const std::string& folder, const std::string& oldName,
                      const std::string& newName) {
    // Both ends are checked as whole paths, since a name may itself contain folders. They are
    // joined as they stand: "save/" and "a.txt" give "save/a.txt", so the folder brings its own
    // separator.
    if (files->checkedWritablePath(folder + oldName).empty() || files->checkedWritablePath(folder + newName).empty()) {
        return false;
    }
    // An empty folder means the writable folder itself.
    std::string checkedFolder = folder.empty() ? files->getWritablePath() : files->checkedWritablePath(folder);
    return !checkedFolder.empty() && files->renameFile(checkedFolder, oldName, newName);
}

namespace {

// Lua has one number type: whole numbers within 64 bits become integers
// again, so a table read from a property list is written back as it was.
void wholeNumbersAsIntegers(Value& value) {
    switch (value.getType()) {
        case Value::Type::DOUBLE: {
            const double number = value.asDouble();
            // 3.0 becomes the integer 3 and 2.5 stays a double. The upper bound is exclusive
            // because 2^63 itself does not fit in int64_t; NaN fails the first comparison and the
            // infinities fail the range, so the cast never sees them.
            if (number == std::floor(number) && number >= -0x1p63 && number < 0x1p63) {
                value = Value(static_cast<int64_t>(number));
            }
            break;
        }
        case Value::Type::VECTOR:
            for (Value& item : value.asValueVector()) wholeNumbersAsIntegers(item);
            break;
        case Value::Type::MAP:
            for (auto& [key, item] : value.asValueMap()) wholeNumbersAsIntegers(item);
            break;
        default:
            break;
    }
}

}  // namespace

bool scriptWriteToFile(FileUtils* files, ValueMap& dict, const std::string& fullPath) {
    std::string checked = files->checkedWritablePath(fullPath);
    if (checked.empty()) return false;
    // This changes the caller's map in place, and only after the path was accepted.
    for (auto& [key, value] : dict) wholeNumbersAsIntegers(value);
    return files->writeToFile(dict, checked);
}

bool scriptSaveImage(Image* image, const std::string& path, bool isToRGB) {
    std::string checked = FileUtils::getInstance()->checkedWritablePath(path);
    return !checked.empty() && image->saveToFile(checked, isToRGB);
}

ValueMap scriptValueMapFromData(FileUtils* files, const std::string& data, int count) {
    // The size is capped before the cast, so a very long string cannot turn into a negative int
    // and give clamp a reversed range.
    int size = static_cast<int>(std::min<size_t>(data.size(), static_cast<size_t>(INT32_MAX)));
    // With 4 bytes of data, a count of 10 reads 4 and a count of -5 reads 0.
    return files->getValueMapFromData(data.data(), std::clamp(count, 0, size));
}

}  // namespace ge::lua
