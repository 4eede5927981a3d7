// Lua -> C++ calls through generated bindings next to a bare Lua C function
// on the same LuaJIT state, with the JIT on and off. Each iteration runs a Lua
// loop of kCalls binding calls and a loop of kCalls bare calls, timed apart:
// "per_call" is one binding call, "bare_per_call" one bare call and "ratio"
// their quotient (the goal is at most 2).
//
//   build/bench/bench_lua_call --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Cases: setPosition on ge.Node (one class above ge.Ref) and on ge.Sprite
// (found through the class chain), getPositionX, getTag, setVisible, an
// action method (ge.MoveTo, five classes deep), and setPosition on a node
// that carries a Lua field (a peer table).
#include <benchmark/benchmark.h>

#include <chrono>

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

const char* kSetup = R"(
    node = ge.Node:create(); node:retain()
    sprite = ge.Sprite:create(); sprite:retain()
    move = ge.MoveTo:create(1, {x = 1, y = 1}); move:retain()
    peered = ge.Node:create(); peered:retain(); peered.speed = 3
    holder = {}
    function bareLoop() for i = 1, 1000 do bare(holder, i, i) end end
)";

struct Case {
    const char* name;
    const char* loop;
};

const Case kCases[] = {
    {"node:setPosition", "function loop() for i = 1, 1000 do node:setPosition(i, i) end end"},
    {"sprite:setPosition", "function loop() for i = 1, 1000 do sprite:setPosition(i, i) end end"},
    {"node:getPositionX", "function loop() local s = 0 for i = 1, 1000 do s = s + node:getPositionX() end end"},
    {"node:getTag", "function loop() local s = 0 for i = 1, 1000 do s = s + node:getTag() end end"},
    {"node:setVisible", "function loop() for i = 1, 1000 do node:setVisible(true) end end"},
    {"moveTo:setDuration", "function loop() for i = 1, 1000 do move:setDuration(i) end end"},
    {"peered:setPosition", "function loop() for i = 1, 1000 do peered:setPosition(i, i) end end"},
};

int refGlobal(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Runs the function of `ref`; the time it took in seconds, or -1 on error.
double timeCall(benchmark::State& state, lua_State* L, int ref) {
    auto start = std::chrono::steady_clock::now();
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (lua_pcall(L, 0, 0, 0) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Call(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    bool jit = state.range(1) != 0;
    state.SetLabel(std::string(c.name) + (jit ? " jit" : " interpreter"));
    ge::setLogToStdout(false);
    ge::LuaEngine* engine = ge::LuaEngine::getInstance();
    ge::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    lua_register(L, "bare", bareFunction);
    luaL_dostring(L, jit ? "jit.on()" : "jit.off()");
    if (luaL_dostring(L, kSetup) != 0 || luaL_dostring(L, c.loop) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        ge::test::resetEngine();
        return;
    }
    int loop = refGlobal(L, "loop");
    int bare = refGlobal(L, "bareLoop");
    double bindingTime = 0;
    double bareTime = 0;
    for (auto _ : state) {
        double b = timeCall(state, L, loop);
        double r = timeCall(state, L, bare);
        if (b < 0 || r < 0) break;
        bindingTime += b;
        bareTime += r;
    }
    double calls = static_cast<double>(state.iterations()) * kCalls;
    if (calls > 0 && bareTime > 0) {
        state.counters["per_call_ns"] = bindingTime / calls * 1e9;
        state.counters["bare_per_call_ns"] = bareTime / calls * 1e9;
        state.counters["ratio"] = bindingTime / bareTime;
    }
    ge::test::resetEngine();
}

void allCases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"case", "jit"});
    for (int jit : {1, 0}) {
        for (int i = 0; i < static_cast<int>(sizeof(kCases) / sizeof(kCases[0])); ++i) b->Args({i, jit});
    }
}

BENCHMARK(BM_Call)->Apply(allCases);

}  // namespace
