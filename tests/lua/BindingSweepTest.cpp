// Every function the client registers in Lua, found by walking the global
// tables at run time (so a new binding is swept without a change here),
// called with the values a careless or hostile script passes: nil, NaN,
// infinities, huge numbers, empty and 1 MiB strings, tables, booleans,
// functions, objects of another class, a freed object; as a method of a
// live object of its class, of the class table, of nil and of another
// class. Every call must return or raise a Lua error: no crash, no hang,
// no sanitizer report; frames are drawn between classes so that what a
// call left behind is drawn too. The sweep is split into shards, one test
// each, so that the sanitizer run spreads it over its jobs.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LuaFrameSupport.h"
#include "SettingsFolder.h"
#include "TestSupport.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace ge::test {
namespace {

constexpr int kShards = 4;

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

function sweepTable(path)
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
    local self = instanceOf(class) or class
    if os.getenv("GE_SWEEP_VERBOSE") then io.stderr:write("table ", path, rawequal(self, class) and "" or " (object)", "\n") end
    for _, name in ipairs(names) do
        local f = class[name]
        if os.getenv("GE_SWEEP_VERBOSE") then io.stderr:write(path, ".", tostring(name), "\n") end
        pcall(f, self)
        pcall(f, nil)
        pcall(f, others[3])
        pcall(f, self, others[3], nil, huge, nan)
        for i = 1, count do
            local v = patterns[i]
            pcall(f, self, v)
            pcall(f, self, v, v)
            pcall(f, self, v, v, v)
            pcall(f, self, v, v, v, v)
            pcall(f, self, v, 1, 1, 1)
            pcall(f, self, 1, v, v)
            pcall(f, v)
            pcall(f, v, v)
        end
        pcall(f, class)
    end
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
        lua::register_lua_modules(L, nullptr);
        ASSERT_EQ(run(kSweepScript), "");
        for (const auto& entry : kSkipped) ok(std::string("skip('") + entry[0] + "')");
    }

    void TearDown() override {
        LuaFrameTest::TearDown();
        settings.reset();
        working.reset();
    }

    TempDir dir;
    std::optional<WorkingFolder> working;
    std::optional<SettingsFolder> settings;
};

TEST_P(BindingSweep, EveryBoundFunctionTakesAnyArgumentsWithoutHarm) {
    ok(R"(
        scene = ge.Scene:create()
        ge.Director:getInstance():runWithScene(scene)
        stale = ge.Node:create()
    )");
    frame();  // frees the node behind "stale"
    ASSERT_EQ(eval("tolua.isnull(stale)"), "true");
    ok("setOthers(stale)");

    // The sweep's number values as a script's paths name them.
    const char* const kNumberNames[] = {"nan", "inf", "-inf", "-2147483649", "1e+300", "0", "-1", "1"};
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
    size_t swept = 0;
    for (size_t i = 0; i < tables.size(); ++i) {
        if (static_cast<int>(i % kShards) != GetParam()) continue;
        ok("sweepTable('" + tables[i] + "')");
        ok("setOthers(stale)");  // the shared objects a call may have removed or freed
        frame();
        ++swept;
    }
    EXPECT_GT(swept, 0u);
    ok("collectgarbage()");
    frame();

    std::vector<std::string> presentAfter;
    for (const char* name : kNumberNames)
        if (std::filesystem::exists(working->previous() / name)) presentAfter.push_back(name);
    EXPECT_EQ(presentAfter, presentBefore) << "written outside the test's folder, in " << working->previous();
}

INSTANTIATE_TEST_SUITE_P(Shards, BindingSweep, ::testing::Range(0, kShards));

}  // namespace
}  // namespace ge::test
