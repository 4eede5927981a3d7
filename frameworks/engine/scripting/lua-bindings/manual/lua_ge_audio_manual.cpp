// The audio modules: the simple audio engine's classes, and the audio
// engine's classes with what the generated ones leave to hand: the
// profile's constructor and fields, and the finish callback.
#include <memory>
#include <string>

#include "audio/AudioEngine.h"
#include "scripting/lua-bindings/generated/lua_ge_audioengine_auto.h"
#include "scripting/lua-bindings/generated/lua_ge_simpleaudio_auto.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaFunctionRef.h"
#include "scripting/lua-bindings/manual/LuaModules.h"
#include "scripting/lua-bindings/manual/LuaStack.h"
#include "scripting/lua-bindings/manual/LuaUncountedBoxes.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "tolua++.h"
}

namespace ge::lua {
namespace {

using ge::experimental::AudioEngine;
using ge::experimental::AudioProfile;

constexpr const char* kProfileType = "geexp.AudioProfile";

// The profile of a field access; null for another value. A box whose
// profile has ended (the default profile after AudioEngine's end) raises.
AudioProfile* profileSelf(lua_State* L, const char* field) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kProfileType, 0, &err)) return nullptr;
    auto* self = static_cast<AudioProfile*>(tolua_tousertype(L, 1, nullptr));
    if (!self) luaL_error(L, "invalid 'self' in accessing variable '%s'", field);
    return self;
}

// A field write runs only with exactly the object and one value.
bool isFieldWrite(lua_State* L) { return lua_gettop(L) == 2; }

int profileGetName(lua_State* L) {
    AudioProfile* self = profileSelf(L, "name");
    if (!self) return 0;
    lua_pushlstring(L, self->name.data(), self->name.size());
    return 1;
}

int profileSetName(lua_State* L) {
    AudioProfile* self = profileSelf(L, "name");
    if (self && isFieldWrite(L)) {
        size_t length = 0;
        const char* text = lua_tolstring(L, 2, &length);
        self->name = text ? std::string(text, length) : std::string();
    }
    return 0;
}

int profileGetMaxInstances(lua_State* L) {
    AudioProfile* self = profileSelf(L, "maxInstances");
    if (!self) return 0;
    lua_pushnumber(L, self->maxInstances);
    return 1;
}

int profileSetMaxInstances(lua_State* L) {
    AudioProfile* self = profileSelf(L, "maxInstances");
    if (self && isFieldWrite(L)) {
        const lua_Number value = lua_isnumber(L, 2) ? lua_tonumber(L, 2) : 0;
        self->maxInstances = value > 0 && value < 4294967296.0 ? static_cast<uint32_t>(value) : 0u;
    }
    return 0;
}

int profileGetMinDelay(lua_State* L) {
    AudioProfile* self = profileSelf(L, "minDelay");
    if (!self) return 0;
    lua_pushnumber(L, self->minDelay);
    return 1;
}

int profileSetMinDelay(lua_State* L) {
    AudioProfile* self = profileSelf(L, "minDelay");
    if (self && isFieldWrite(L)) self->minDelay = lua_isnumber(L, 2) ? lua_tonumber(L, 2) : 0.0;
    return 0;
}

// "new": a profile owned by Lua, freed when its userdata is collected.
int lua_ge_audioengine_AudioProfile_constructor(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc == 0) {
        ge::lua::pushOwnedBox(L, new AudioProfile(), kProfileType);
        return 1;
    }
    return raise(L, "%s has wrong number of arguments: %d, was expecting %d \n", "geexp.AudioProfile:AudioProfile",
                 argc, 0);
}

int collectAudioProfile(lua_State* L) {
    delete static_cast<AudioProfile*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// geexp.AudioEngine:setFinishCallback(id, f): f(id, filePath) once, when the
// sound finishes. The engine's callback owns the function's reference, so it
// is released whether the callback runs, is replaced, or goes with a sound
// that was stopped or never played.
int lua_ge_audioengine_AudioEngine_setFinishCallback(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        return raise(L, "%s has wrong number of arguments: %d, was expecting %d\n ",
                     "geexp.AudioEngine:setFinishCallback", argc, 2);
    }
    int audioId = 0;
    if (!luaval_to_int32(L, 2, &audioId, "geexp.AudioEngine:setFinishCallback") || !lua_isfunction(L, 3)) {
        return invalidArguments(L, "lua_ge_audioengine_AudioEngine_setFinishCallback");
    }
    auto function = std::make_shared<LuaFunctionRef>(toluafix_ref_function(L, 3, 0));
    AudioEngine::setFinishCallback(audioId, [function](int id, const std::string& filePath) {
        LuaEngine* engine = LuaFunctionRef::installedEngine();
        if (!engine || function->handler() == 0) return;
        LuaStack* stack = engine->getLuaStack();
        stack->pushInt(id);
        stack->pushString(filePath.c_str(), static_cast<int>(filePath.size()));
        stack->executeFunctionByHandler(function->handler(), 2);
        stack->clean();
        function->release();
    });
    return 0;
}

void extendAudioProfile(lua_State* L) {
    lua_getglobal(L, "geexp");
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!registered) return;
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);  // the globals table
    tolua_beginmodule(L, "geexp");
    tolua_beginmodule(L, "AudioProfile");
    tolua_function(L, "new", lua_ge_audioengine_AudioProfile_constructor);
    tolua_variable(L, "name", profileGetName, profileSetName);
    tolua_variable(L, "maxInstances", profileGetMaxInstances, profileSetMaxInstances);
    tolua_variable(L, "minDelay", profileGetMinDelay, profileSetMinDelay);
    tolua_endmodule(L);
    tolua_beginmodule(L, "AudioEngine");
    tolua_function(L, "setFinishCallback", lua_ge_audioengine_AudioEngine_setFinishCallback);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    // Profiles made by "new" are deleted by their collector.
    luaL_getmetatable(L, kProfileType);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, ".collector");
        lua_pushcfunction(L, collectAudioProfile);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

bool globalsTable(lua_State* L) {
    lua_getglobal(L, "_G");
    const bool ok = lua_istable(L, -1);
    lua_pop(L, 1);
    return ok;
}

}  // namespace

int register_simpleaudio_module(lua_State* L) {
    if (globalsTable(L)) register_all_ge_simpleaudio(L);
    return 1;
}

int register_audioengine_module(lua_State* L) {
    if (globalsTable(L)) {
        register_all_ge_audioengine(L);
        extendAudioProfile(L);
    }
    return 1;
}

}  // namespace ge::lua
