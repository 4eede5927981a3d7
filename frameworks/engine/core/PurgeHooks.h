#pragma once
// Libraries below the director that keep the Director's services (the audio
// engines hold its scheduler) end themselves through a hook: every purge of
// the Director runs the hooks first, while its services still stand. A hook
// is kept for the process and added once however often it is asked.
namespace ge {

using PurgeHook = void (*)();
void addDirectorPurgeHook(PurgeHook hook);
// Called by the Director's purge.
void runDirectorPurgeHooks();

}  // namespace ge
