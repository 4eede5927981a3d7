#pragma once
// A fatal signal (a crash, an abort) says so in one line on standard error
// ("ge-client: fatal signal SIGSEGV (invalid memory access); the process
// ends") before the process ends, instead of ending silently; then the
// action that was there before (the default, or a sanitizer's) ends it.

// Installs the handlers, and an alternate signal stack for the calling thread
// (the thread the client runs on) unless it has one already (a sanitizer's): a stack
// overflow leaves no room on the thread's own stack to run a handler on.
void reportFatalSignals();
