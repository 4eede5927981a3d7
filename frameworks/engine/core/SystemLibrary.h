#pragma once
// System libraries opened on first use instead of at start-up: a library the
// client links is loaded, with everything it depends on, before main runs,
// which costs start-up time and resident memory even in runs that never use
// it. FFmpeg (the video player) and libcurl (HTTP, downloads, address
// parsing) are opened through here. Each user keeps a table of the functions
// it resolves and treats a missing library or function as the feature being
// unavailable: logged once, never a crash.
namespace ge::systemlibrary {

// Opens `soname` (the exact soname of the headers built against, so a library
// with another ABI is never picked up). Null, logged as "ge: <feature> is not
// available: cannot load <soname>", when it is missing. The library stays
// loaded for the rest of the run.
void* open(const char* soname, const char* feature);

// The address of `name` in an opened library; null, logged, when missing.
void* function(void* library, const char* soname, const char* name, const char* feature);

// Tests: open() of `soname` fails from now on as if the library were not
// installed (null: none). Libraries already opened by their user stay so.
void makeMissingForTesting(const char* soname);

}  // namespace ge::systemlibrary
