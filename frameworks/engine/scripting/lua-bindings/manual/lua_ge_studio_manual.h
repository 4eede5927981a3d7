#pragma once
// The hand-written side of the "studio" module and of ge.CSLoader: Lua
// callbacks of timelines and armature loads, the process-wide timeline
// cache, the custom GUI reader class, and the singletons' destruction from
// scripts (which empties the scripts' boxes of them).
#include <new>

struct lua_State;

namespace studio {
class Armature;
class ArmatureAnimation;
class BatchNode;
class Bone;
class Skin;
class Tween;
}  // namespace studio

namespace studio::timeline {
class ActionTimeline;
class Frame;
class Timeline;
}  // namespace studio::timeline

namespace ge::lua {

// The owner links of timelines from scripts: a frame's timeline and a
// timeline's action may be set only to one that holds it (or to nothing),
// since neither is retained; anything else raises an error.
void setFrameTimelineFromScript(lua_State* L, studio::timeline::Frame* frame, studio::timeline::Timeline* timeline);
void setTimelineActionFromScript(lua_State* L, studio::timeline::Timeline* timeline,
                                 studio::timeline::ActionTimeline* action);

// An armature, bone or skin link the engine keeps without a reference, set
// from a script: only to the object that holds the first one (or nil);
// anything else raises an error, since the link would outlive its target.
void linkBoneParentFromScript(lua_State* L, studio::Bone* bone, studio::Bone* parent);
void linkBoneArmatureFromScript(lua_State* L, studio::Bone* bone, studio::Armature* armature);
void linkArmatureParentFromScript(lua_State* L, studio::Armature* armature, studio::Bone* bone);
void linkArmatureBatchNodeFromScript(lua_State* L, studio::Armature* armature, studio::BatchNode* batchNode);
void linkTweenAnimationFromScript(lua_State* L, studio::Tween* tween, studio::ArmatureAnimation* animation);
void linkSkinBoneFromScript(lua_State* L, studio::Skin* skin, studio::Bone* bone);

// `new` for classes whose objects are unusable before `init`: constructed
// and initialised, not yet autoreleased; null when `init` fails.
template <class T>
T* newInitialised() {
    T* object = new (std::nothrow) T();
    if (object && !object->init()) {
        delete object;
        return nullptr;
    }
    return object;
}

}  // namespace ge::lua

// ge.CSLoader:createTimeline.
int register_csloader_manual(lua_State* L);
// The callback setters and the other hand-written functions installed over
// the generated "studio" classes.
int register_studio_manual_functions(lua_State* L);
// The class studio.CustomGUIReader with its create.
int register_all_ge_studio_manual(lua_State* L);
