// The studio module from Lua, each beside its simplest honest baseline in
// the same run:
//
//   BM_TimelineCurrentFrame  10,000 calls of studio.ActionTimeline's
//       getCurrentFrame in a Lua loop ("binding_us") beside 10,000 calls of
//       a plain Lua function returning a number ("plain_us"); "ratio" is
//       binding / plain.
//   BM_UiFileFromLua  tests/fixtures/studio/ui/bench200.json loaded through
//       studio.GUIReader from a Lua chunk ("lua_us") beside the same load
//       from C++ ("cpp_us"); "ratio" is lua / cpp.
//
//   build/bench/bench_lua_studio --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "BenchStage.h"
#include "EngineReset.h"
#include "TestPaths.h"
#include "core/ScriptEngine.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaModules.h"
#include "studio/ActionManagerEx.h"
#include "studio/GUIReader.h"

extern "C" {
#include "lauxlib.h"
}

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

lua_State* studioState() {
    ge::LuaEngine* engine = ge::LuaEngine::getInstance();
    ge::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    ge::lua::register_studio_module(L);
    ge::lua::register_ui_module(L);
    return L;
}

// Runs the global function `name`; its time in seconds, or -1 on error.
double timeGlobal(benchmark::State& state, lua_State* L, const char* name) {
    const auto start = Clock::now();
    lua_getglobal(L, name);
    if (lua_pcall(L, 0, 0, 0) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return -1;
    }
    return seconds(start);
}

void BM_TimelineCurrentFrame(benchmark::State& state) {
    ge::setLogToStdout(false);
    lua_State* L = studioState();
    if (luaL_dostring(L, R"(
            timeline = studio.ActionTimeline:create(); timeline:retain()
            function binding() local s = 0 for i = 1, 10000 do s = s + timeline:getCurrentFrame() end end
            local function frameOf() return 0 end
            function plain() local s = 0 for i = 1, 10000 do s = s + frameOf() end end
        )") != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        ge::test::resetEngine();
        return;
    }
    double binding = 0, plain = 0;
    for (auto _ : state) {
        const double b = timeGlobal(state, L, "binding");
        const double p = timeGlobal(state, L, "plain");
        if (b < 0 || p < 0) break;
        binding += b;
        plain += p;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["binding_us"] = binding * 1e6 / n;
    state.counters["plain_us"] = plain * 1e6 / n;
    state.counters["ratio"] = plain > 0 ? binding / plain : 0;
    luaL_dostring(L, "timeline:release()");
    ge::test::resetEngine();
}
BENCHMARK(BM_TimelineCurrentFrame)->Unit(benchmark::kMicrosecond);

void BM_UiFileFromLua(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    lua_State* L = studioState();
    const std::string path = std::string(GE_TEST_FIXTURES) + "/studio/ui/bench200.json";
    lua_pushstring(L, path.c_str());
    lua_setglobal(L, "path");
    luaL_dostring(L, "function load() assert(studio.GUIReader:getInstance():widgetFromJsonFile(path)) end");
    studio::GUIReader* reader = studio::GUIReader::getInstance();
    double fromLua = 0, fromCpp = 0;
    for (auto _ : state) {
        const double l = timeGlobal(state, L, "load");
        if (l < 0) break;
        fromLua += l;
        stage.frame();  // empties the autorelease pool
        const auto start = Clock::now();
        benchmark::DoNotOptimize(reader->widgetFromJsonFile(path.c_str()));
        fromCpp += seconds(start);
        stage.frame();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["lua_us"] = fromLua * 1e6 / n;
    state.counters["cpp_us"] = fromCpp * 1e6 / n;
    state.counters["ratio"] = fromCpp > 0 ? fromLua / fromCpp : 0;
    studio::ActionManagerEx::destroyInstance();
    studio::GUIReader::destroyInstance();
}
BENCHMARK(BM_UiFileFromLua)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
