#pragma once
// The C stack the scripts' calls may use. LuaJIT bounds the Lua stack of
// each coroutine ("stack overflow") but not the thread's C stack, and a
// library function that calls back into Lua nests C frames with every
// level: a string.gsub replacement function that calls gsub again, a
// coroutine resumed inside a coroutine, a table.sort comparator, a load
// reader. A script recursing through one ran the thread's stack out
// (SIGSEGV) before LuaJIT's own limit came. So those functions, and the
// engine's calls into Lua, first check what is left of the C stack, and
// refuse with a Lua error the script can catch when less than a reserve
// remains. The check measures bytes, so it holds however large the frames
// are (the sanitizer's are several times larger).
#include <cstddef>

struct lua_State;

namespace ge::lua {

// What a call into Lua leaves free below it: the deepest work a script's
// call may do without calling back into Lua (a decoder, a shader compile)
// and the error's unwinding. At most half of a small thread's stack.
constexpr size_t kCStackReserve = 1024 * 1024;

// Bytes of this thread's C stack below the caller; the largest size_t when
// the thread's stack cannot be read.
size_t cStackLeft();
// Whether a call into Lua from here would leave the reserve free.
bool cStackAllowsCall();

// Replaces, in the state's standard library, every function that calls back
// into Lua from C (string.gsub, string.format, table.sort, coroutine.resume,
// coroutine.wrap and the functions it makes, load, print) with one
// that raises "<name>: calls nested too deep for the C stack" when
// cStackAllowsCall is false and otherwise calls the library's function.
void guardReentrantLibraryCalls(lua_State* L);

}  // namespace ge::lua
