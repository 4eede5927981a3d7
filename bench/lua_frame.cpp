// A script moving N sprites every frame through the client's frame loop: the
// Director's main loop with a stepped clock on a headless GL view (480 x
// 320), the script's function scheduled on the Director's scheduler, every
// sprite moved with setPosition each frame. Per frame:
//
//   frame_ms      the whole frame (main loop and glFinish)
//   script_ms     the scheduled Lua function (timed from inside it)
//   script_share  script_ms / frame_ms
//   cpp_move_ms   the same moves written as a C++ loop over the sprites
//   script_vs_cpp script_ms / cpp_move_ms
//
//   build/bench/bench_lua_frame --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchStage.h"
#include "core/Director.h"
#include "core/ScriptEngine.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"

extern "C" {
#include "lauxlib.h"
}

namespace {

using ge::bench::Stage;

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int luaNow(lua_State* L) {
    lua_pushnumber(L, nowSeconds());
    return 1;
}

// Builds N sprites in the scene and schedules the mover, which adds
// its own time to `scriptSeconds`.
const char* kScript = R"(
    local count, scene = ...
    sprites = {}
    for i = 0, count - 1 do
        local s = ge.Sprite:create()
        s:setTextureRect({x = 0, y = 0, width = 2, height = 2})
        s:setScale(4)
        s:setPosition(i % 480, (math.floor(i / 480) * 7) % 320)
        scene:addChild(s)
        sprites[i + 1] = s
    end
    scriptSeconds = 0
    local offset = 0
    local now = benchNow
    local function move(dt)
        local start = now()
        offset = offset > 10 and 0 or offset + 0.5
        for i = 1, count do
            local s = sprites[i]
            local k = i - 1
            s:setPosition(k % 480 + offset, (math.floor(k / 480) * 7) % 320)
        end
        scriptSeconds = scriptSeconds + (now() - start)
    end
    ge.Director:getInstance():getScheduler():scheduleScriptFunc(move, 0, false)
)";

void BM_LuaMovesSprites(benchmark::State& state) {
    Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    ge::LuaEngine* engine = ge::LuaEngine::getInstance();
    ge::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    lua_register(L, "benchNow", luaNow);
    if (luaL_loadstring(L, kScript) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    lua_pushinteger(L, count);
    engine->getLuaStack()->pushObject(stage.scene, "ge.Scene");
    if (lua_pcall(L, 2, 0, 0) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    std::vector<ge::Sprite*> sprites;
    for (ge::Node* child : stage.scene->getChildren()) {
        if (auto* sprite = dynamic_cast<ge::Sprite*>(child)) sprites.push_back(sprite);
    }
    // Warm up: the scheduler's first update only starts the timer; let the
    // JIT settle.
    for (int i = 0; i < 30; ++i) stage.frame();
    glFinish();

    double frameSeconds = 0;
    double cppSeconds = 0;
    lua_getglobal(L, "scriptSeconds");
    double scriptBefore = lua_tonumber(L, -1);
    lua_pop(L, 1);
    float offset = 0.0f;
    for (auto _ : state) {
        // The baseline: the same moves from C++.
        double start = nowSeconds();
        offset = offset > 10.0f ? 0.0f : offset + 0.5f;
        for (size_t i = 0; i < sprites.size(); ++i) {
            sprites[i]->setPosition(static_cast<float>(i % 480) + offset, static_cast<float>((i / 480 * 7) % 320));
        }
        double moved = nowSeconds();
        stage.frame();
        glFinish();
        cppSeconds += moved - start;
        frameSeconds += nowSeconds() - moved;
    }
    lua_getglobal(L, "scriptSeconds");
    double scriptSeconds = lua_tonumber(L, -1) - scriptBefore;
    lua_pop(L, 1);
    double frames = static_cast<double>(state.iterations());
    if (frames > 0 && frameSeconds > 0 && cppSeconds > 0) {
        state.counters["frame_ms"] = frameSeconds / frames * 1e3;
        state.counters["script_ms"] = scriptSeconds / frames * 1e3;
        state.counters["script_share"] = scriptSeconds / frameSeconds;
        state.counters["cpp_move_ms"] = cppSeconds / frames * 1e3;
        state.counters["script_vs_cpp"] = scriptSeconds / cppSeconds;
    }
}

BENCHMARK(BM_LuaMovesSprites)->ArgName("sprites")->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
