// The Lua standard library as games use it every frame, run through the
// engine's Lua state beside a plain LuaJIT state (luaL_newstate and
// luaL_openlibs, nothing else) on the same thread. Each iteration runs the
// loop once on each state, timed apart: "per_op_ns" is one operation on the
// engine's state, "plain_per_op_ns" one on the plain state and "ratio" their
// quotient (the goal is at most 1.1: the engine leaves the library's
// functions as the JIT compiles them). A third state, plain too but holding
// as much live data as the engine's state does (its bindings: some 1.5 MB
// of tables, strings and functions), gives "loaded_ratio": loops that make
// a new string per operation pay for the collector's passes over the live
// heap and their cache misses, which an empty plain state does not have.
//
//   build/bench/bench_lua_library --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Loops: string.format of a number, a coroutine resumed and yielding,
// table.sort of 100 numbers with a Lua comparator, string.gsub with a
// pattern and with a replacement function.
#include <benchmark/benchmark.h>

#include <chrono>

#include "EngineReset.h"
#include "core/Log.h"
#include "core/ScriptEngine.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"

extern "C" {
#include "lauxlib.h"
#include "lualib.h"
}

namespace {

struct Loop {
    const char* name;
    int operations;  // per run of `loop`
    const char* code;  // defines the global function `loop`
};

const Loop kLoops[] = {
    {"string.format", 100000,
     "function loop() local s; for i = 1, 100000 do s = string.format('%d', i) end; return s end"},
    {"coroutine resume/yield", 100000,
     "local co = coroutine.create(function() while true do coroutine.yield(1) end end)\n"
     "function loop() local n = 0; for i = 1, 100000 do local _, v = coroutine.resume(co); n = n + v end; "
     "return n end"},
    {"coroutine.wrap generator", 100000,
     "local gen = coroutine.wrap(function() while true do coroutine.yield(1) end end)\n"
     "function loop() local n = 0; for i = 1, 100000 do n = n + gen() end; return n end"},
    {"table.sort, Lua comparator", 1000,
     "local source = {}; for i = 1, 100 do source[i] = (i * 7919) % 101 end\n"
     "local function less(a, b) return a < b end\n"
     "function loop() for r = 1, 1000 do local t = {}; for i = 1, 100 do t[i] = source[i] end; "
     "table.sort(t, less) end end"},
    {"string.gsub, pattern", 100000,
     "function loop() local s; for i = 1, 100000 do s = string.gsub('hello world', 'o', '0') end; return s end"},
    {"string.gsub, function", 100000,
     "local function up(c) return c end\n"
     "function loop() local s; for i = 1, 100000 do s = string.gsub('hello world', 'o', up) end; return s end"},
};

// Fills `L` with small tables and strings until it holds `kilobytes` of
// live data.
void holdLiveData(lua_State* L, double kilobytes) {
    lua_pushnumber(L, kilobytes);
    lua_setglobal(L, "target");
    luaL_dostring(L,
                  "collectgarbage('collect'); kept = {}; local i = 0\n"
                  "while collectgarbage('count') < target do i = i + 1; kept[i] = {'kept' .. i} end");
}

double liveKilobytes(lua_State* L) {
    luaL_dostring(L, "collectgarbage('collect'); collectgarbage('collect'); return collectgarbage('count')");
    const double kilobytes = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return kilobytes;
}

// Runs `loop` once; the time it took in seconds, or -1 on error.
double timeLoop(benchmark::State& state, lua_State* L) {
    const auto start = std::chrono::steady_clock::now();
    lua_getglobal(L, "loop");
    if (lua_pcall(L, 0, 0, 0) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Library(benchmark::State& state) {
    const Loop& loop = kLoops[state.range(0)];
    state.SetLabel(loop.name);
    ge::setLogToStdout(false);
    ge::LuaEngine* engine = ge::LuaEngine::getInstance();
    ge::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* ours = engine->getLuaStack()->getLuaState();
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    lua_State* loaded = luaL_newstate();
    luaL_openlibs(loaded);
    holdLiveData(loaded, liveKilobytes(ours));
    for (lua_State* L : {ours, plain, loaded}) {
        if (luaL_dostring(L, loop.code) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            lua_close(plain);
            lua_close(loaded);
            ge::test::resetEngine();
            return;
        }
    }
    // One untimed run each, so that all are traced before timing.
    timeLoop(state, ours);
    timeLoop(state, plain);
    timeLoop(state, loaded);
    double oursTime = 0;
    double plainTime = 0;
    double loadedTime = 0;
    for (auto _ : state) {
        const double o = timeLoop(state, ours);
        const double p = timeLoop(state, plain);
        const double l = timeLoop(state, loaded);
        if (o < 0 || p < 0 || l < 0) break;
        oursTime += o;
        plainTime += p;
        loadedTime += l;
    }
    const double operations = static_cast<double>(state.iterations()) * loop.operations;
    if (operations > 0 && plainTime > 0) {
        state.counters["per_op_ns"] = oursTime / operations * 1e9;
        state.counters["plain_per_op_ns"] = plainTime / operations * 1e9;
        state.counters["ratio"] = oursTime / plainTime;
        state.counters["loaded_ratio"] = oursTime / loadedTime;
    }
    lua_close(plain);
    lua_close(loaded);
    ge::test::resetEngine();
}

void allLoops(benchmark::internal::Benchmark* b) {
    b->ArgNames({"loop"});
    for (int i = 0; i < static_cast<int>(sizeof(kLoops) / sizeof(kLoops[0])); ++i) b->Args({i});
}

BENCHMARK(BM_Library)->Apply(allLoops)->Unit(benchmark::kMillisecond);

}  // namespace
