// Script-side drawing and shader work beside the same calls made from C++:
// a uniform set by name through a program state (the binding checks that the
// uniform exists and takes the value), a dot on a draw node, and a polygon
// given as an array of point tables. Each iteration runs a Lua loop of kCalls
// calls and a C++ loop of kCalls calls on the same objects, timed apart:
// "per_call_ns" is one call from Lua, "cpp_per_call_ns" one from C++ and
// "ratio" their quotient.
//
//   build/bench/bench_lua_shapes --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "EngineReset.h"
#include "GLTestContext.h"
#include "core/Log.h"
#include "core/ScriptEngine.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "scene/DrawNode.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "tolua++.h"

extern "C" {
#include "lauxlib.h"
}

namespace {

constexpr int kCalls = 1000;

const char* kSetup = R"(
    local vs = "attribute vec4 a_position; void main() { gl_Position = GE_PMatrix * a_position; }"
    local fs = "uniform float u_alpha; void main() { gl_FragColor = vec4(1.0, 1.0, 1.0, u_alpha); }"
    program = ge.GLProgram:createWithByteArrays(vs, fs); program:retain()
    state = ge.GLProgramState:create(program); state:retain()
    shapes = ge.DrawNode:create(); shapes:retain()
    red = {r = 1, g = 0, b = 0, a = 1}
    clear = {r = 0, g = 0, b = 0, a = 0}
    square = {{x = 0, y = 0}, {x = 10, y = 0}, {x = 10, y = 10}, {x = 0, y = 10}}
)";

enum CaseId { kUniform, kDot, kPolygon };

struct Case {
    const char* name;
    const char* loop;
};

const Case kCases[] = {
    {"state:setUniformFloat", "function loop() for i = 1, 1000 do state:setUniformFloat('u_alpha', i) end end"},
    {"drawNode:drawDot",
     "function loop() shapes:clear() for i = 1, 1000 do shapes:drawDot({x = i, y = i}, 2, red) end end"},
    {"drawNode:drawPolygon",
     "function loop() shapes:clear() for i = 1, 1000 do shapes:drawPolygon(square, 4, red, 0, clear) end end"},
};

template <class T>
T* global(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    auto* ref = static_cast<ge::Ref*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    return dynamic_cast<T*>(ref);
}

// The same work from C++.
void cppLoop(CaseId id, ge::GLProgramState* state, ge::DrawNode* shapes) {
    const ge::Color4F red{1, 0, 0, 1}, clear{0, 0, 0, 0};
    const ge::Vec2 square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    if (id != kUniform) shapes->clear();
    for (int i = 1; i <= kCalls; ++i) {
        switch (id) {
            case kUniform: state->setUniformFloat("u_alpha", static_cast<float>(i)); break;
            case kDot: shapes->drawDot(ge::Vec2(static_cast<float>(i), static_cast<float>(i)), 2, red); break;
            case kPolygon: shapes->drawPolygon(square, 4, red, 0, clear); break;
        }
    }
}

void BM_Shapes(benchmark::State& state) {
    const auto id = static_cast<CaseId>(state.range(0));
    state.SetLabel(kCases[id].name);
    ge::setLogToStdout(false);
    {
        ge::test::GLTestContext gl(64, 64);
        if (!gl.ok()) {
            state.SkipWithError(gl.error().c_str());
            return;
        }
        ge::LuaEngine* engine = ge::LuaEngine::getInstance();
        ge::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        lua_State* L = engine->getLuaStack()->getLuaState();
        if (luaL_dostring(L, kSetup) != 0 || luaL_dostring(L, kCases[id].loop) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
        } else {
            auto* programState = global<ge::GLProgramState>(L, "state");
            auto* shapes = global<ge::DrawNode>(L, "shapes");
            lua_getglobal(L, "loop");
            int loop = luaL_ref(L, LUA_REGISTRYINDEX);
            double luaTime = 0, cppTime = 0;
            for (auto _ : state) {
                auto start = std::chrono::steady_clock::now();
                lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
                if (lua_pcall(L, 0, 0, 0) != 0) {
                    state.SkipWithError(lua_tostring(L, -1));
                    break;
                }
                auto middle = std::chrono::steady_clock::now();
                cppLoop(id, programState, shapes);
                auto end = std::chrono::steady_clock::now();
                luaTime += std::chrono::duration<double>(middle - start).count();
                cppTime += std::chrono::duration<double>(end - middle).count();
            }
            double calls = static_cast<double>(state.iterations()) * kCalls;
            if (calls > 0 && cppTime > 0) {
                state.counters["per_call_ns"] = luaTime / calls * 1e9;
                state.counters["cpp_per_call_ns"] = cppTime / calls * 1e9;
                state.counters["ratio"] = luaTime / cppTime;
            }
            luaL_dostring(L, "program:release(); state:release(); shapes:release()");
        }
    }
    ge::test::resetEngine();
}

BENCHMARK(BM_Shapes)->ArgName("case")->DenseRange(kUniform, kPolygon);

}  // namespace
