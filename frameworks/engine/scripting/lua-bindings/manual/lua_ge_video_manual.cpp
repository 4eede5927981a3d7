/*
 * Lets a script listen to a video player's events. The binding stores the Lua function under an
 * integer reference and gives the player a lambda that carries this number. At each event the
 * lambda pushes the sender and the event number and runs the function through the engine's Lua
 * stack.
 */
#include "scripting/lua-bindings/manual/lua_ge_video_manual.h"

#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"
#include "ui/VideoPlayer.h"

namespace {

using ge::experimental::ui::VideoPlayer;

// player:addEventListener(function(sender, event) end): the function gets the
// player and the event number (0 playing, 1 paused, 2 stopped, 3 completed,
// 4 error). A later call replaces the listener; the reference stays.
int lua_ge_experimental_video_VideoPlayer_addEventListener(lua_State* L) {
    VideoPlayer* self = ge::lua::checkSelf<VideoPlayer>(L, "geexp.VideoPlayer",
                                                         "lua_ge_experimental_video_VideoPlayer_addEventListener");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d\n ",
                              "geexp.VideoPlayer:addEventListener", argc, 1);
    }
    const int handler = toluafix_ref_function(L, 2, 0);
    self->addEventListener([handler](ge::Ref* sender, VideoPlayer::EventType event) {
        ge::LuaEngine* engine = ge::LuaEngine::getInstance();
        // The engine is looked up at event time, not captured; without one there is no Lua stack
        // to call into and the event is dropped.
        if (!engine) return;
        ge::LuaStack* stack = engine->getLuaStack();
        stack->pushObject(sender, "ge.Ref");
        stack->pushInt(static_cast<int>(event));
        // The 2 must match the number of values pushed above.
        stack->executeFunctionByHandler(handler, 2);
        stack->clean();
    });
    return 0;
}

}  // namespace

int register_all_ge_experimental_video_manual(lua_State* L) {
    ge::lua::addClassFunction(L, "geexp.VideoPlayer", "addEventListener",
                              lua_ge_experimental_video_VideoPlayer_addEventListener);
    return 0;
}
