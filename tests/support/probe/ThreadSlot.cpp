// A library with a thread-local slot, loaded with dlopen so that each thread
// gets its block of it from the dynamic loader on first use
// (tests/support/probe/DynamicTlsProbe.cpp).
extern "C" {
__attribute__((visibility("default"))) void keepInThreadSlot(void* pointer);
}

namespace {
thread_local void* g_slot = nullptr;
}

void keepInThreadSlot(void* pointer) { g_slot = pointer; }
