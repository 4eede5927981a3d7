#pragma once
// The video player's hand-written function: geexp.VideoPlayer:addEventListener.
struct lua_State;

int register_all_ge_experimental_video_manual(lua_State* L);
