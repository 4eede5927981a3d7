#pragma once
// The "skel" module: generated bindings of skel.SkeletonRenderer and
// skel.SkeletonAnimation, the node class Lua creates and the hand-written
// functions of skel.SkeletonAnimation.
#include "editor-support/skel/SkeletonAnimation.h"

struct lua_State;

namespace ge::lua {

// The skeleton animation node scripts create: its handlers leave the
// handler registry with it.
class LuaSkeletonAnimation : public skel::SkeletonAnimation {
public:
    // Null (logged) when either file cannot be read.
    static LuaSkeletonAnimation* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                float scale = 1);
    ~LuaSkeletonAnimation() override;

private:
    friend struct ge::CreateAccess;
    LuaSkeletonAnimation() = default;
};

// Calls the Lua handler `handler` with one table describing a skel
// notification: "type" ("start", "end", "complete", "event"; "" for another
// kind), "trackIndex", "animation" (the name of the track's current
// animation, "" without one), "loopCount" and, with an event, "eventData"
// {name, intValue, floatValue, stringValue ("" without text)}. Returns the
// handler's result; 0 and no call without a node, a handler or a Lua stack.
int dispatchSkelEventToLua(skel::SkeletonAnimation* node, int handler, int kind, int trackIndex, int loopCount,
                           const skel::skEvent* event);

// Adds the hand-written functions to skel.SkeletonAnimation and maps the
// Lua node class to its Lua type.
int register_all_ge_skel_manual(lua_State* L);

// The module entry: the generated classes, then register_all_ge_skel_manual.
int register_skel_module(lua_State* L);

}  // namespace ge::lua
