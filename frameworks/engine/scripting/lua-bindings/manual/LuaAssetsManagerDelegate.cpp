/*
 * Connects an asset manager's callbacks to Lua functions. The binding creates one delegate per
 * manager on first use and files each script function under that delegate and an event kind. When
 * the manager reports something, the delegate's overrides pass through send, which looks up that
 * same pair and hands the event to the Lua engine.
 */
#include "scripting/lua-bindings/manual/LuaAssetsManagerDelegate.h"

#include <cmath>

#include "core/RefPtr.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace ge::lua {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;
using extension::AssetsManager;

constexpr int kAssetsManagerKindBase = static_cast<int>(HandlerType::ASSETSMANAGER_PROGRESS);  // 31

// The event data points at the local value, so it can be read only while handleEvent runs. An
// event without a handler ends before the engine is asked for.
void send(Ref* delegate, HandlerType kind, int value) {
    if (ScriptHandlerMgr::getInstance()->getObjectHandler(delegate, kind) == 0) return;
    LuaEngine* engine = LuaEngine::getInstance();
    if (!engine) return;
    BasicScriptData data{delegate, &value};
    engine->handleEvent(kind, &data);
}

}  // namespace

LuaAssetsManagerDelegateProtocol::~LuaAssetsManagerDelegateProtocol() {
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(static_cast<Ref*>(this));
    // The test keeps a delegate that has since been installed by someone else in place.
    if (_manager && _manager->getDelegate() == this) _manager->setDelegate(nullptr);
}

void LuaAssetsManagerDelegateProtocol::onUpdateProgress(int percent) {
    send(this, HandlerType::ASSETSMANAGER_PROGRESS, percent);
}

void LuaAssetsManagerDelegateProtocol::onUpdateSuccess() { send(this, HandlerType::ASSETSMANAGER_SUCCESS, 0); }

void LuaAssetsManagerDelegateProtocol::onUpdateError(AssetsManager::ErrorCode errorCode) {
    send(this, HandlerType::ASSETSMANAGER_ERROR, static_cast<int>(errorCode));
}

int lua_ge_extension_AssetsManager_setDelegate(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    auto* manager = checkSelf<AssetsManager>(L, "ge.AssetsManager", "lua_ge_extension_AssetsManager_setDelegate");
    if (argc != 2) {
        return raise(L, "%s has wrong number of arguments: %d, was expecting %d\n", "ge.AssetsManager:setDelegate",
                     argc, 2);
    }
    // A delegate of another class, or none, fails the cast and is replaced by a new Lua one; later
    // calls reuse it and add their handler.
    auto* delegate = dynamic_cast<LuaAssetsManagerDelegateProtocol*>(manager->getDelegate());
    if (!delegate) {
        // The manager's user object holds the delegate's one reference.
        RefPtr<LuaAssetsManagerDelegateProtocol> created =
            RefPtr<LuaAssetsManagerDelegateProtocol>::adopt(new LuaAssetsManagerDelegateProtocol(manager));
        manager->setUserObject(created.get());
        manager->setDelegate(created.get());
        delegate = created.get();
    }
    const int handler = toluafix_ref_function(L, 2, 0);
    // A missing or non-numeric k counts as 0, the progress kind; k = 2 gives 33, the error kind.
    // The range test comes before the cast because converting a NaN or an oversized double to int
    // is undefined.
    const double k = lua_isnumber(L, 3) ? lua_tonumber(L, 3) : 0;
    const int offset = std::isfinite(k) && std::fabs(k) < 1e6 ? static_cast<int>(k) : 0;
    const auto kind = static_cast<HandlerType>(kAssetsManagerKindBase + offset);
    Ref* key = delegate;
    // A reference of 0 means there is no function to file, so the call removes the handler of that
    // kind.
    if (handler == 0) {
        ScriptHandlerMgr::getInstance()->removeObjectHandler(key, kind);
    } else {
        ScriptHandlerMgr::getInstance()->addObjectHandler(key, handler, kind);
    }
    return 0;
}

}  // namespace ge::lua
