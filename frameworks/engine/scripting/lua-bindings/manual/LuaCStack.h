#pragma once
// The C stack scripts run on. LuaJIT bounds each coroutine's Lua stack
// (65,500 slots: its own catchable "stack overflow") but not the thread's
// C stack, and a library function that calls back into Lua nests C frames
// with every level: a string.gsub replacement function that calls gsub
// again (8.5 KB a level, about 56 MB before LuaJIT's error comes), a
// table.sort comparator, a load reader, string.format through __tostring
// (each 1 to 4 MB at most). So scripts run on a thread whose stack holds one
// coroutine's deepest recursion and more (runOnScriptStack; LuaStack refuses
// to be made on a smaller one), and the library's functions stay the JIT's
// own, untouched. What LuaJIT does not bound is checked where the recursion
// changes stacks: a coroutine started from inside another (each nested
// resume gets a fresh Lua stack) and the engine's calls of a script's
// handlers. The check measures bytes, so it holds however large the frames
// are (the sanitizer's are several times larger).
#include <cstddef>
#include <functional>

struct lua_State;

namespace ge::lua {

// What a call into a fresh Lua stack must leave free below it: one
// coroutine's library recursion until LuaJIT's own "stack overflow" (56 MB
// measured, through string.gsub), the deepest work a script's call may do
// without calling back into Lua (a decoder, a shader compile) and the
// error's unwinding.
constexpr size_t kCStackReserve = size_t{64} << 20;
// The stack of the thread that runs scripts: the reserve and room for the
// engine's own nesting (the frame, a thousand-deep node tree, handlers
// nested 128 deep), with the sanitizer's frames.
constexpr size_t kScriptStackSize = size_t{96} << 20;
// A coroutine started by a coroutine that is itself waiting on a resume
// (a coroutine started inside another, the shape of a recursion through
// coroutine.resume or coroutine.wrap) counts one level deeper than its
// starter; past this many levels it is refused. Far more than a game nests,
// and it ends such a recursion before its heap (a kilobyte a level) or its
// error (coroutine.wrap adds a position at every level it passes) grows.
constexpr int kMaxNestedCoroutines = 200;

// Bytes of this thread's C stack below the caller; the largest size_t when
// the thread's stack cannot be read.
size_t cStackLeft();
// Whether a call into a fresh Lua stack from here would leave the reserve
// free (true when the thread's stack cannot be read).
bool cStackAllowsCall();
// Whether this thread's stack is large enough to run scripts on (true when
// it cannot be read).
bool onScriptStack();

// Runs `body` on a new thread with a stack of kScriptStackSize and returns
// what it returned, once it has ended; -1 if no such thread could be made.
// The client's main loop and the test and benchmark runners go through it.
int runOnScriptStack(const std::function<int()>& body);

// Makes coroutine.create and coroutine.wrap start their function through
// two checks: a coroutine started more than kMaxNestedCoroutines levels deep
// raises "coroutine: more than 200 coroutines started inside each other",
// one started where cStackAllowsCall is false "coroutine: calls nested too
// deep for the C stack"; its resumer receives that as the coroutine's
// error. Resuming, yielding and the functions wrap makes stay the library's
// own.
void guardCoroutineStarts(lua_State* L);

}  // namespace ge::lua
