// Every function the client registers in Lua (the engine's modules and the
// game's own "pmx", as the client's launch registers them), found by walking
// the global tables at run time (so a new binding is swept without a change
// here), called with the values a careless or hostile script passes: nil,
// NaN, infinities, huge numbers and the integer edges (2^31, 2^32, 2^53,
// 2^63, -2^63), empty and 1 MiB strings, tables, booleans, functions,
// objects of another class, a freed object; as a method of a live object of
// its class, of the class table, of nil and of another class. Every call
// must return or raise a Lua error: no crash, no sanitizer report, and no
// hang (a call that has not returned within its time limit ends the run
// with the bound function's name). Frames are drawn between classes so
// that what a call left behind is drawn too; a second pass puts each swept
// node into the running scene before its calls, so that what fails only
// when drawn is drawn; a third (the strip pass) also removes from it every
// child and protected child a script can reach and draws a frame before
// the calls, so that a node whose own parts a script tried to take away is
// swept too; a fourth (the same-tick pass) calls each function of a node
// class on an object of its own, then removes and frees the object in the
// same tick before a frame, so that work the call queued for that frame
// outlives the object safely. Each pass is split into shards, one test each, so that the
// sanitizer run spreads it over its jobs.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LuaFrameSupport.h"
extern "C" {
#include <lualib.h>
}

#include "PmxModules.h"
#include "PmxSdk.h"
#include "SettingsFolder.h"
#include "TestSupport.h"
#include "scripting/lua-bindings/manual/LuaModules.h"
#include "sdk/AppControllerSdk.h"

namespace ge::test {
namespace {

constexpr int kShards = 4;

// How long one call (or one frame) may take before the run counts as hung.
// Generous: the sanitizer build is several times slower than the normal one.
constexpr std::chrono::seconds kCallLimit{60};

// Ends the process, naming what it was doing, when the sweep has not moved
// on within the limit: a hung call would otherwise hold the run until the
// test's own time limit, which names no function.
class CallWatchdog {
public:
    explicit CallWatchdog(std::chrono::milliseconds limit) : _limit(limit), _thread([this] { watch(); }) {}
    ~CallWatchdog() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        _thread.join();
    }
    CallWatchdog(const CallWatchdog&) = delete;
    CallWatchdog& operator=(const CallWatchdog&) = delete;

    // What runs from now on (a bound function's path), its clock started.
    void doing(std::string what) {
        std::lock_guard<std::mutex> lock(_mutex);
        _doing = std::move(what);
        _since = std::chrono::steady_clock::now();
    }
    // The next call of the same: its clock starts again.
    void again() {
        std::lock_guard<std::mutex> lock(_mutex);
        _since = std::chrono::steady_clock::now();
    }
    // Nothing runs (the clock stops).
    void idle() { doing(""); }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(_mutex);
        while (!_stopping) {
            _wake.wait_for(lock, std::chrono::milliseconds(100));
            if (_stopping || _doing.empty() || std::chrono::steady_clock::now() - _since < _limit) continue;
            std::fprintf(stderr, "BindingSweep: %s did not return within %lld ms: the call hangs\n", _doing.c_str(),
                         static_cast<long long>(_limit.count()));
            std::fflush(stderr);
            std::abort();
        }
    }

    const std::chrono::milliseconds _limit;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::string _doing;
    std::chrono::steady_clock::time_point _since;
    bool _stopping = false;
    std::thread _thread;
};

// The sweep tells the watchdog each function it calls (sweepCalling(path))
// and each call of it (sweepCall()); the watchdog is the closure's upvalue.
int sweepCalling(lua_State* L) {
    auto* watchdog = static_cast<CallWatchdog*>(lua_touserdata(L, lua_upvalueindex(1)));
    watchdog->doing(luaL_checkstring(L, 1));
    return 0;
}

int sweepCall(lua_State* L) {
    static_cast<CallWatchdog*>(lua_touserdata(L, lua_upvalueindex(1)))->again();
    return 0;
}

void installWatchdog(lua_State* L, CallWatchdog* watchdog) {
    lua_pushlightuserdata(L, watchdog);
    lua_pushcclosure(L, sweepCalling, 1);
    lua_setglobal(L, "sweepCalling");
    lua_pushlightuserdata(L, watchdog);
    lua_pushcclosure(L, sweepCall, 1);
    lua_setglobal(L, "sweepCall");
}

// Functions the sweep leaves alone, each with its reason: they end the run,
// open windows or other programs, or wait on the outside world by design.
const char* const kSkipped[][2] = {
    {"ge.Director.endToLua", "ends the run"},
    {"ge.Director.popScene", "ends the run when it pops the last scene"},
    {"ge.Director.popToSceneStackLevel", "ends the run at level 0"},
    {"ge.GLView.end", "ends the run (closes the view)"},
    {"ge.GLViewImpl.create", "opens a window"},
    {"ge.GLViewImpl.createWithRect", "opens a window"},
    {"ge.GLViewImpl.createWithFullScreen", "opens a window"},
    {"ge.Application.openURL", "starts the desktop's browser"},
    {"ge.Console.listenOnTCP", "opens a listening socket"},
    {"ge.Console.listenOnFileDescriptor", "reads commands from a descriptor (0: the test's standard input)"},
    {"ge.Ref.retain", "a reference the script takes and never gives back is the script's leak"},
    {"ge.FileUtils.setWritablePath", "moves the writable folder out of the test's own, where the sweep's "
                                     "writes and removals would then land"},
};

// The sweep itself, in Lua: `sweepTables()` lists the tables that hold
// C functions (as paths), `sweepTable(path)` calls each of them.
const char* kSweepScript = R"LUA(
local standard = {}
for name in ("_G string table math io os debug coroutine package jit bit ffi"):gmatch("%S+") do
    standard[name] = true
end

local function isC(f)
    return type(f) == "function" and debug.getinfo(f, "S").what == "C"
end

-- Every table reachable from the globals that the engine added, by path.
local tables, paths = {}, {}
local function walk()
    local queue = {}
    for name, value in pairs(_G) do
        if type(name) == "string" and not standard[name] and type(value) == "table" and not paths[value] then
            paths[value] = name
            queue[#queue + 1] = value
        end
    end
    local done = 0
    while done < #queue do
        done = done + 1
        local t = queue[done]
        for key, value in pairs(t) do
            if type(key) == "string" and type(value) == "table" and not paths[value] then
                paths[value] = paths[t] .. "." .. key
                queue[#queue + 1] = value
            end
        end
    end
    for _, t in ipairs(queue) do
        for _, value in pairs(t) do
            if isC(value) then
                tables[paths[t]] = t
                break
            end
        end
    end
end

function sweepTables()
    walk()
    local list = {}
    for path in pairs(tables) do list[#list + 1] = path end
    table.sort(list)
    return table.concat(list, "\n")
end

local huge = string.rep("a", 1024 * 1024)
local nan = 0 / 0
local patterns, count = {}, 0
local function add(v) count = count + 1; patterns[count] = v end
add(nil); add(nan); add(math.huge); add(-math.huge); add(-2147483649); add(1e300); add(0); add(-1)
add(2 ^ 31); add(2 ^ 32); add(2 ^ 53); add(2 ^ 63); add(-2 ^ 63)
add(""); add(huge); add({}); add({x = nan, y = nan, width = -1, height = nan, r = 1e9})
add({nan, nan, nan}); add(true); add(function() end)
local plainCount = count

local function isA(object, class)
    local mt = type(object) == "userdata" and getmetatable(object)
    while mt do
        if rawequal(mt, class) then return true end
        mt = getmetatable(mt)
    end
    return false
end

-- A live object of the class, made the ways a script would (with the
-- arguments common creators take); nil when none.
local function instanceOf(class)
    local move = function() return ge.MoveBy:create(1, {x = 1, y = 1}) end
    local seeds = {
        {}, {1}, {1, {x = 1, y = 1}}, {1, 1}, {1, 1, 1}, {1, {width = 2, height = 2}},
        {1, {width = 2, height = 2}, 1}, {"sprite/red2.png"}, {1, "sprite/red2.png"}, {move()}, {move(), 2},
        {1, ge.Scene:create()}, {ge.Node:create()}, {1, ge.Node:create()},
    }
    for _, maker in ipairs({"create", "new", "getInstance"}) do
        local f = rawget(class, maker)
        if isC(f) then
            for _, seed in ipairs(seeds) do
                local okay, object = pcall(f, class, unpack(seed))
                if okay and isA(object, class) then return object end
            end
        end
    end
    return nil
end

local skipped = {}
function skip(path) skipped[path] = true end

-- Objects of other classes, and a box whose object the engine has freed.
local others = {}
function setOthers(stale)
    others = {ge.Node:create(), ge.Sprite:create(), ge.Director:getInstance():getScheduler(), stale}
    count = plainCount
    for _, o in ipairs(others) do add(o) end
end

-- Every call of a swept function goes through here: the watchdog's clock
-- starts again for it.
local function try(f, ...)
    sweepCall()
    return pcall(f, ...)
end

-- Every node goes into the running scene; one that would draw the scene
-- (a transition made while it ran) is refused by addChild itself.
local function placeable(object)
    return ge and ge.Node and isA(object, ge.Node)
end

-- The node the scene pass put into the running scene, taken out again by
-- sweepTableDone() after the frames.
local placed

-- Whether `node` lies in `root`'s tree (root itself too).
local function inside(node, root)
    local depth = 0
    while node and depth < 64 do
        if rawequal(node, root) then return true end
        local okay, parent = pcall(node.getParent, node)
        node = okay and parent or nil
        depth = depth + 1
    end
    return false
end

-- The children a script can name of a node: its children, and the
-- protected children named by the tags widgets give their parts.
local function childrenOf(node)
    local found = {}
    local okay, list = pcall(node.getChildren, node)
    if okay and type(list) == "table" then
        for _, child in ipairs(list) do found[#found + 1] = child end
    end
    if node.getProtectedChildByTag then
        for _, tag in ipairs({-1, -2, 0, 1}) do
            local got, child = pcall(node.getProtectedChildByTag, node, tag)
            if got and child then found[#found + 1] = child end
        end
    end
    return found
end

-- The strip pass: every node a script can reach in the object's tree (what
-- its getters hand out, the object itself, and the children and protected
-- children of those, down the tree) is taken off the ways a script can:
-- each on its own, then every child and protected child of each.
local function strip(object, class)
    if not (ge and ge.Node and isA(object, ge.Node)) then return end
    local nodes, seen = {}, {}
    local function reach(node)
        if #nodes < 200 and isA(node, ge.Node) and not seen[node] and inside(node, object) then
            seen[node] = true
            nodes[#nodes + 1] = node
        end
    end
    for name, f in pairs(class) do
        if type(name) == "string" and name:match("^get") and isC(f) then
            local okay, value = try(f, object)
            if okay then reach(value) end
        end
    end
    reach(object)
    local done = 0
    while done < #nodes do
        done = done + 1
        for _, child in ipairs(childrenOf(nodes[done])) do reach(child) end
    end
    for i = #nodes, 1, -1 do
        local node = nodes[i]
        if not rawequal(node, object) and not tolua.isnull(node) then
            local okay, parent = pcall(node.getParent, node)
            try(node.removeFromParent, node)
            if okay and parent then
                try(parent.removeChild, parent, node)
                if parent.removeProtectedChild then try(parent.removeProtectedChild, parent, node) end
            end
        end
    end
    for i = #nodes, 1, -1 do
        local node = nodes[i]
        if not tolua.isnull(node) then
            try(node.removeAllChildren, node)
            if node.removeAllProtectedChildren then try(node.removeAllProtectedChildren, node) end
        end
    end
end

-- The object the strip pass made and stripped, swept by the next
-- sweepTable of its table.
local stripped

function stripTable(path)
    local only = os.getenv("GE_SWEEP_ONLY")
    if only and not (" " .. only .. " "):find(" " .. path .. " ", 1, true) then return end
    local class = tables[path]
    sweepCalling(path .. " (making an instance to strip)")
    local made, instance = pcall(instanceOf, class)
    if not made or not instance then return end
    local scene = ge.Director:getInstance():getRunningScene()
    if placeable(instance) and scene and not rawequal(instance, scene) and pcall(scene.addChild, scene, instance) then
        placed = instance
    end
    sweepCalling(path .. " (stripping it)")
    strip(instance, class)
    stripped = {path = path, object = instance}
end

function sweepTable(path, inScene)
    -- GE_SWEEP_ONLY and GE_SWEEP_NAMES: the tables and function names to
    -- sweep, separated by spaces, when looking for what a report came from.
    local only = os.getenv("GE_SWEEP_ONLY")
    if only and not (" " .. only .. " "):find(" " .. path .. " ", 1, true) then return end
    local class = tables[path]
    local names = {}
    for key, value in pairs(class) do
        local wanted = not os.getenv("GE_SWEEP_NAMES") or
                       (" " .. os.getenv("GE_SWEEP_NAMES") .. " "):find(" " .. tostring(key) .. " ", 1, true)
        if isC(value) and wanted and not skipped[path .. "." .. tostring(key)] then names[#names + 1] = key end
    end
    table.sort(names, function(a, b) return tostring(a) < tostring(b) end)
    local made, instance
    if stripped and stripped.path == path then
        made, instance = true, stripped.object
    else
        sweepCalling(path .. " (making an instance)")
        made, instance = pcall(instanceOf, class)
    end
    stripped = nil
    local self = made and instance or class
    if inScene and placeable(self) and not placed then
        local scene = ge.Director:getInstance():getRunningScene()
        if scene and not rawequal(self, scene) and pcall(scene.addChild, scene, self) then placed = self end
    end
    if os.getenv("GE_SWEEP_VERBOSE") then io.stderr:write("table ", path, rawequal(self, class) and "" or " (object)", placed and " (in the scene)" or "", "\n") end
    for _, name in ipairs(names) do
        local f = class[name]
        if os.getenv("GE_SWEEP_VERBOSE") then io.stderr:write(path, ".", tostring(name), "\n") end
        sweepCalling(path .. "." .. tostring(name))
        try(f, self)
        try(f, nil)
        try(f, others[3])
        try(f, self, others[3], nil, huge, nan)
        for i = 1, count do
            local v = patterns[i]
            try(f, self, v)
            try(f, self, v, v)
            try(f, self, v, v, v)
            try(f, self, v, v, v, v)
            try(f, self, v, 1, 1, 1)
            try(f, self, 1, v, v)
            try(f, v)
            try(f, v, v)
        end
        try(f, class)
    end
end

function sweepTableDone()
    if placed and not tolua.isnull(placed) then pcall(placed.removeFromParent, placed) end
    placed = nil
end

-- The same-tick pass: each function of a node class gets a fresh object of
-- its own, put into the running scene a frame earlier (so the scene alone
-- holds it); the function is called on it, and in the same tick the object
-- is removed and the script's boxes dropped, which ends it before the frame
-- that is drawn next: work a call queued for that frame (a visit, a save, a
-- render texture's pass) must not read it.
local sameTick
function sameTickPrepare(path)
    sameTick = nil
    local only = os.getenv("GE_SWEEP_ONLY")
    if only and not (" " .. only .. " "):find(" " .. path .. " ", 1, true) then return end
    local class = tables[path]
    local scene = ge.Director:getInstance():getRunningScene()
    if not scene then return end
    local names = {}
    for key, value in pairs(class) do
        local wanted = not os.getenv("GE_SWEEP_NAMES") or
                       (" " .. os.getenv("GE_SWEEP_NAMES") .. " "):find(" " .. tostring(key) .. " ", 1, true)
        if isC(value) and wanted and not skipped[path .. "." .. tostring(key)] then names[#names + 1] = key end
    end
    table.sort(names, function(a, b) return tostring(a) < tostring(b) end)
    -- A node class's own drawing is queued by the visit it inherits.
    local visit = ge.Node and rawget(ge.Node, "visit")
    if visit and not rawget(class, "visit") then names[#names + 1] = "visit" end
    local objects = {}
    for _, name in ipairs(names) do
        sweepCalling(path .. " (making an instance for " .. tostring(name) .. ")")
        local made, object = pcall(instanceOf, class)
        if not made or not object or not placeable(object) or rawequal(object, scene) then break end
        if pcall(scene.addChild, scene, object) then objects[#objects + 1] = {name = name, object = object} end
    end
    sameTick = {path = path, class = class, objects = objects}
end

function sameTickCall()
    if not sameTick then return end
    for _, entry in ipairs(sameTick.objects) do
        local f, object = rawget(sameTick.class, entry.name) or rawget(ge.Node, entry.name), entry.object
        if os.getenv("GE_SWEEP_VERBOSE") then io.stderr:write("same tick ", sameTick.path, ".", tostring(entry.name), "\n") end
        sweepCalling(sameTick.path .. "." .. tostring(entry.name) .. " (its object then freed in the same tick)")
        if not tolua.isnull(object) then
            try(f, object)
            try(f, object, "same-tick.png")
            try(f, object, 0, 0, 0, 1)
            try(f, object, 1, 1, 1)
        end
        if not tolua.isnull(object) then
            pcall(object.removeFromParent, object)
        end
        entry.object = nil
    end
    sameTick = nil
    collectgarbage()
end
)LUA";

class BindingSweep : public LuaFrameTest, public ::testing::WithParamInterface<int> {
protected:
    std::string resourceFolder() const override { return std::string(GE_TEST_FIXTURES); }

    void SetUp() override {
        LuaFrameTest::SetUp();
        // Calls take the sweep's values as paths; relative ones (a storage
        // folder named "-1" or "nan") land in the test's own folder.
        working.emplace(dir.path());
        settings.emplace(dir.str());
        pmx::resetSdkForTesting();
        AppControllerSdk::resetForTesting();
        watchdog.emplace(kCallLimit);
        installWatchdog(L, &*watchdog);
        // The modules as the client's launch registers them, the game's own included.
        lua::register_lua_modules(L, [](lua_State* state) { register_pmx_module(state); });
        ASSERT_EQ(run(kSweepScript), "");
        for (const auto& entry : kSkipped) ok(std::string("skip('") + entry[0] + "')");
    }

    void TearDown() override {
        if (watchdog) watchdog->doing("the engine's reset after the sweep");
        AppControllerSdk::resetForTesting();
        pmx::resetSdkForTesting();
        LuaFrameTest::TearDown();
        watchdog.reset();
        settings.reset();
        working.reset();
    }

    // Sweeps this shard's tables; `inScene`: each swept node is in the
    // running scene for its calls and the frames after them; `strip`: it is
    // in the scene and stripped first (every child and protected child a
    // script can reach removed), and a frame is drawn before its calls.
    void sweep(bool inScene, bool strip = false) {
        ok(R"(
            scene = ge.Scene:create()
            ge.Director:getInstance():runWithScene(scene)
            stale = ge.Node:create()
        )");
        frame();  // frees the node behind "stale"
        ASSERT_EQ(eval("tolua.isnull(stale)"), "true");
        ok("setOthers(stale)");

        // The sweep's number values as a script's paths name them.
        const char* const kNumberNames[] = {"nan",        "inf",        "-inf",
                                            "-2147483649", "1e+300",     "0",
                                            "-1",          "1",          "2147483648",
                                            "4294967296",  "9.007199254741e+15", "9.2233720368548e+18",
                                            "-9.2233720368548e+18"};
        std::vector<std::string> presentBefore;
        for (const char* name : kNumberNames)
            if (std::filesystem::exists(working->previous() / name)) presentBefore.push_back(name);

        std::vector<std::string> tables;
        {
            const std::string list = eval("sweepTables()");
            size_t start = 0;
            while (start < list.size()) {
                size_t end = list.find('\n', start);
                if (end == std::string::npos) end = list.size();
                tables.push_back(list.substr(start, end - start));
                start = end + 1;
            }
        }
        ASSERT_GT(tables.size(), 100u);
        // The game's module is swept with the engine's.
        ASSERT_NE(std::find(tables.begin(), tables.end(), "pmx.Sdk"), tables.end());
        size_t swept = 0;
        for (size_t i = 0; i < tables.size(); ++i) {
            if (static_cast<int>(i % kShards) != GetParam()) continue;
            if (strip) {
                ok("stripTable('" + tables[i] + "')");
                watchdog->doing("the frame after stripping " + tables[i]);
                frame();
            }
            ok("sweepTable('" + tables[i] + "', " + (inScene || strip ? "true" : "false") + ")");
            watchdog->doing("the frames after the calls of " + tables[i]);
            frame();
            if (inScene || strip) frame();
            ok("sweepTableDone()");
            ok("setOthers(stale)");  // the shared objects a call may have removed or freed
            watchdog->idle();
            ++swept;
        }
        EXPECT_GT(swept, 0u);
        watchdog->doing("the last collection and frame");
        ok("collectgarbage()");
        frame();
        watchdog->idle();

        std::vector<std::string> presentAfter;
        for (const char* name : kNumberNames)
            if (std::filesystem::exists(working->previous() / name)) presentAfter.push_back(name);
        EXPECT_EQ(presentAfter, presentBefore) << "written outside the test's folder, in " << working->previous();
    }

    // The same-tick pass over this shard's tables: each function of a node
    // class is called on an object of its own in the running scene, the
    // object is removed and freed in the same tick, and a frame is drawn.
    void sweepSameTick() {
        ok(R"(
            scene = ge.Scene:create()
            ge.Director:getInstance():runWithScene(scene)
            stale = ge.Node:create()
        )");
        frame();
        ok("setOthers(stale)");
        std::vector<std::string> tables;
        {
            const std::string list = eval("sweepTables()");
            size_t start = 0;
            while (start < list.size()) {
                size_t end = list.find('\n', start);
                if (end == std::string::npos) end = list.size();
                tables.push_back(list.substr(start, end - start));
                start = end + 1;
            }
        }
        ASSERT_GT(tables.size(), 100u);
        size_t swept = 0;
        for (size_t i = 0; i < tables.size(); ++i) {
            if (static_cast<int>(i % kShards) != GetParam()) continue;
            ok("sameTickPrepare('" + tables[i] + "')");
            watchdog->doing("the frame that places the objects of " + tables[i]);
            frame();  // the scene alone holds them now
            ok("sameTickCall()");
            watchdog->doing("the frame after the same-tick calls of " + tables[i]);
            frame();
            ok("setOthers(stale)");
            watchdog->idle();
            ++swept;
        }
        EXPECT_GT(swept, 0u);
    }

    TempDir dir;
    std::optional<WorkingFolder> working;
    std::optional<SettingsFolder> settings;
    std::optional<CallWatchdog> watchdog;
};

TEST_P(BindingSweep, EveryBoundFunctionTakesAnyArgumentsWithoutHarm) { sweep(false); }

TEST_P(BindingSweep, EveryBoundFunctionTakesAnyArgumentsWithItsNodeInTheRunningScene) { sweep(true); }

TEST_P(BindingSweep, EveryBoundFunctionTakesAnyArgumentsWithItsNodeStrippedInTheRunningScene) {
    sweep(true, true);
}

TEST_P(BindingSweep, EveryBoundFunctionCalledThenItsObjectFreedInTheSameTickLeavesTheFrameWhole) {
    sweepSameTick();
}

INSTANTIATE_TEST_SUITE_P(Shards, BindingSweep, ::testing::Range(0, kShards));

// A call that does not return ends the run within the limit, naming the
// bound function, through the same watchdog and sweep the shards use.
int hangForever(lua_State*) {
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}

TEST(BindingSweepDeathTest, AHungCallEndsTheRunNamingTheBoundFunction) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            lua_State* L = luaL_newstate();
            luaL_openlibs(L);
            CallWatchdog watchdog(std::chrono::milliseconds(500));
            installWatchdog(L, &watchdog);
            luaL_dostring(L, "stuck = {}");
            lua_getglobal(L, "stuck");
            lua_pushcfunction(L, hangForever);
            lua_setfield(L, -2, "forever");
            lua_pop(L, 1);
            if (luaL_dostring(L, kSweepScript) != 0 || luaL_dostring(L, "sweepTables() sweepTable('stuck')") != 0) {
                std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
            }
            std::_Exit(0);
        },
        "BindingSweep: stuck.forever did not return within 500 ms");
}

}  // namespace
}  // namespace ge::test
