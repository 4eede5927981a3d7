#pragma once
// The hand-written side of the "studio" module and of ge.CSLoader: Lua
// callbacks of timelines and armature loads, the process-wide timeline
// cache, the custom GUI reader class, and the singletons' destruction from
// scripts (which empties the scripts' boxes of them).
struct lua_State;

namespace studio::timeline {
class ActionTimeline;
class Frame;
class Timeline;
}  // namespace studio::timeline

namespace ge::lua {

// CSLoader::destroyInstance (which also destroys the timeline cache), with
// the scripts' boxes of the two emptied.
void destroyNodeLoaderFromScript(lua_State* L);
// ActionTimelineCache::destroyInstance, with the scripts' box of it emptied.
void destroyTimelineCacheFromScript(lua_State* L);

// The owner links of timelines from scripts: a frame's timeline and a
// timeline's action may be set only to one that holds it (or to nothing),
// since neither is retained; anything else raises an error.
void setFrameTimelineFromScript(lua_State* L, studio::timeline::Frame* frame, studio::timeline::Timeline* timeline);
void setTimelineActionFromScript(lua_State* L, studio::timeline::Timeline* timeline,
                                 studio::timeline::ActionTimeline* action);

}  // namespace ge::lua

// ge.CSLoader:createTimeline.
int register_csloader_manual(lua_State* L);
// The callback setters and the other hand-written functions installed over
// the generated "studio" classes.
int register_studio_manual_functions(lua_State* L);
// The class studio.CustomGUIReader with its create.
int register_all_ge_studio_manual(lua_State* L);
