// A Lua -> C++ call through a generated binding (node:setPosition(x, y))
// next to a bare Lua C function on the same LuaJIT state. Each iteration runs
// a Lua loop of kCalls calls; "per_call" is the time of one call.
#include <benchmark/benchmark.h>

#include "EngineReset.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "core/ScriptEngine.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"

extern "C" {
#include "lauxlib.h"
}

namespace {

constexpr int kCalls = 1000;

int bareFunction(lua_State* L) {
    benchmark::DoNotOptimize(lua_tonumber(L, 2) + lua_tonumber(L, 3));
    return 0;
}

void runLoop(benchmark::State& state, const char* setup, bool jit) {
    ge::setLogToStdout(false);
    ge::LuaEngine* engine = ge::LuaEngine::getInstance();
    ge::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    lua_register(L, "bare", bareFunction);
    luaL_dostring(L, jit ? "jit.on()" : "jit.off()");
    luaL_dostring(L, setup);
    lua_getglobal(L, "loop");
    int loop = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    state.counters["per_call"] =
        benchmark::Counter(kCalls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    ge::test::resetEngine();
}

const char* kBindingLoop = R"(
    node = ge.Node:create(); node:retain()
    function loop() for i = 1, 1000 do node:setPosition(i, i) end end
)";
const char* kBareLoop = R"(
    holder = {}
    function loop() for i = 1, 1000 do bare(holder, i, i) end end
)";

void BM_GeneratedBinding(benchmark::State& state) { runLoop(state, kBindingLoop, state.range(0) != 0); }
void BM_BareCFunction(benchmark::State& state) { runLoop(state, kBareLoop, state.range(0) != 0); }

BENCHMARK(BM_GeneratedBinding)->ArgName("jit")->Arg(0)->Arg(1);
BENCHMARK(BM_BareCFunction)->ArgName("jit")->Arg(0)->Arg(1);

}  // namespace
