#pragma once
// The script side of the version-file asset manager: a delegate object that
// forwards the manager's progress, success and error to the Lua functions
// registered for it under the handler kinds 31, 32 and 33, and the
// hand-written `ge.AssetsManager:setDelegate(f, k)` that registers them.
#include "core/Ref.h"
#include "network/AssetsManager.h"

struct lua_State;

namespace ge::lua {

class LuaAssetsManagerDelegateProtocol : public Ref, public extension::AssetsManagerDelegateProtocol {
public:
    // The manager whose user object holds this delegate.
    explicit LuaAssetsManagerDelegateProtocol(extension::AssetsManager* manager) : _manager(manager) {}
    // Releases the handlers, and clears the manager's pointer when it still
    // names this delegate (a script replaced the manager's user object).
    ~LuaAssetsManagerDelegateProtocol() override;

    void onUpdateProgress(int percent) override;
    void onUpdateSuccess() override;
    void onUpdateError(extension::AssetsManager::ErrorCode errorCode) override;

private:
    extension::AssetsManager* _manager;
};

// ge.AssetsManager:setDelegate(f, k): f under kind 31 + k on the manager's
// one Lua delegate object.
int lua_ge_extension_AssetsManager_setDelegate(lua_State* L);

}  // namespace ge::lua
