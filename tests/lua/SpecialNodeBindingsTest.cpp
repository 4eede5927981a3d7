// Shaders, draw nodes, clipping, progress timers, render textures, sprite
// sheets and animations from Lua: scenes built by scripts and read back by
// pixels, the registered classes against their descriptions, and the error
// texts and refusals of the new classes.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "LuaFrameSupport.h"
#include "SettingsFolder.h"
#include "actions/AnimationCache.h"
#include "core/FileUtils.h"
#include "scene/Scene.h"
#include "scene/SpriteFrameCache.h"
#include "scripting/lua-bindings/generated/lua_ge_auto.h"

namespace ge::test {
namespace {

// Fixture for the tests below. Scripts build their objects as Lua globals, the C++ side starts the
// scene and steps frames, and results come back either as pixels or as strings from eval() and
// run(). Each test gets its own temporary folder to write in, so files saved by one test cannot
// satisfy the checks of another.
class SpecialNodeBindings : public LuaFrameTest {
protected:
    // Relative names in the scripts, such as "sprite/quadrants16.png" or "sheets/sheet-v3.plist",
    // are looked up under the fixtures folder.
    std::string resourceFolder() const override { return std::string(GE_TEST_FIXTURES); }

    // The base comes first because the last step already runs a script. The "writable" subfolder
    // is created before the settings take over the temporary folder, and it is where the tests
    // later look for saved files.
    void SetUp() override {
        LuaFrameTest::SetUp();
        std::filesystem::create_directories(writable.path() / "writable");
        // This Lua global lets a script build the full path of a file it saved, as in writable ..
        // "rt.png".
        settings.emplace(writable.str());
        ok("writable = ge.FileUtils:getInstance():getWritablePath()");
    }

    // The settings override ends before the base is torn down, the reverse of the order in SetUp.
    void TearDown() override {
        settings.reset();
        LuaFrameTest::TearDown();
        // Both caches are process-wide singletons. Without this, frames such as "red3" or the
        // animation "blink" would still be there for the next test, and checks that a name is
        // absent would depend on test order.
        SpriteFrameCache::destroyInstance();
        AnimationCache::destroyInstance();
    }

    // Runs the scene that the script left in the global "scene", so a script has to assign that
    // global before this call. Tests that only inspect values or error texts don't need it.
    void start() {
        Scene* scene = global<Scene>("scene");
        // A missing scene is a fatal failure here, but ASSERT_NE returns from this helper only.
        // The calling test carries on to its next line.
        ASSERT_NE(scene, nullptr);
        Director::getInstance()->runWithScene(scene);
        frame();  // the first frame after the start is skipped by design
    }

    // Declared before settings on purpose: members are destroyed in reverse order, so the folder
    // outlives the object that points into it.
    TempDir writable;
    // Optional so that it can begin in SetUp, once the folder exists, and end in TearDown ahead of
    // the base, instead of following the lifetime of the fixture object.
    std::optional<SettingsFolder> settings;
};

// kGrey equals the full-screen background layer of the first scene (64, 64, 64), so a grey sample
// there means that nothing was drawn over that point.
const RGBA kGrey{64, 64, 64, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kCyan{0, 255, 255, 255}, kYellow{255, 255, 0, 255}, kMagenta{255, 0, 255, 255};

// A program that paints every fragment with the colour of one uniform.
// Sprites send their vertices in world coordinates, so the projection alone
// places them.
const char* kTintShaders = R"(
    vertexSource = [[
        attribute vec4 a_position;
        void main() { gl_Position = GE_PMatrix * a_position; }
    ]]
    fragmentSource = [[
        uniform vec4 u_tint;
        uniform float u_alpha;
        void main() { gl_FragColor = vec4(u_tint.rgb, u_tint.a * u_alpha); }
    ]]
)";

// Puts every node kind in its own area of one scene, so a single sample point tells which of them
// failed. Coordinates run upwards from the bottom left, and each sample sits well inside a shape
// to stay clear of edges.
TEST_F(SpecialNodeBindings, OneFrameDrawsShaderDrawNodeClippingProgressAndRenderTexture) {
    // Sets the Lua globals vertexSource and fragmentSource, which the following script compiles.
    // They must be globals because each ok() call is a chunk of its own and locals would not carry
    // over.
    ok(kTintShaders);
    // The update callback runs every frame, so the painted flag limits it to a single drawing and
    // a single save. rt and saved are globals because later chunks and eval() read them; half is
    // visited between beginWithClear and endToLua, which sends its drawing into the texture
    // instead of the screen.
    ok(R"(
        scene = ge.Scene:create()
        scene:addChild(ge.LayerColor:create({r = 64, g = 64, b = 64, a = 255}))

        -- a sprite through its own program; the uniform picks the colour
        local program = ge.GLProgram:createWithByteArrays(vertexSource, fragmentSource)
        local state = ge.GLProgramState:create(program)
        local tinted = ge.Sprite:create("sprite/quadrants16.png")
        tinted:setGLProgramState(state)
        state:setUniformVec4("u_tint", {x = 0, y = 1, z = 1, w = 1})
        state:setUniformFloat("u_alpha", 1)
        tinted:setPosition(8, 56)
        scene:addChild(tinted)

        -- a dot, a segment and a polygon
        local shapes = ge.DrawNode:create()
        shapes:drawDot({x = 28, y = 56}, 4, {r = 1, g = 0, b = 0, a = 1})
        shapes:drawSegment({x = 36, y = 60}, {x = 60, y = 60}, 2, {r = 0, g = 1, b = 0, a = 1})
        -- (a point may be any table the ordinary index reads, metatables too)
        local corner = setmetatable({x = 60}, {__index = {y = 52}})
        shapes:drawPolygon({{x = 36, y = 44}, {x = 60, y = 44}, corner, {x = 36, y = 52}}, 4,
                           {r = 0, g = 0, b = 1, a = 1}, 0, {r = 0, g = 0, b = 0, a = 0})
        scene:addChild(shapes)

        -- a white layer seen only through a draw node's square
        local stencil = ge.DrawNode:create()
        stencil:drawSolidRect({x = 4, y = 4}, {x = 20, y = 20}, {r = 1, g = 1, b = 1, a = 1})
        local clip = ge.ClippingNode:create(stencil)
        clip:addChild(ge.LayerColor:create({r = 255, g = 255, b = 255, a = 255}))
        scene:addChild(clip)

        -- a radial timer at 25 %: the top-right quadrant (green) only
        local timer = ge.ProgressTimer:create(ge.Sprite:create("sprite/quadrants16.png"))
        timer:setPercentage(25)
        timer:setPosition(40, 20)
        scene:addChild(timer)

        -- a render texture drawn into by the script at the first update:
        -- magenta with a yellow left half, then saved
        rt = ge.RenderTexture:create(8, 8)
        rt:setPosition(56, 36)
        scene:addChild(rt)
        local painted = false
        scene:scheduleUpdateWithPriorityLua(function()
            if painted then return end
            painted = true
            local half = ge.DrawNode:create()
            half:drawSolidRect({x = 0, y = 0}, {x = 4, y = 8}, {r = 1, g = 1, b = 0, a = 1})
            rt:beginWithClear(1, 0, 1, 1)
            half:visit()
            rt:endToLua()
            saved = rt:saveToFile("rt.png")
        end, 0)
    )");
    // The callback that paints the render texture runs only with the frames, so saved and the
    // pixels of rt mean nothing before these steps.
    start();
    frame();
    frame();

    // Cyan is the tint (0, 1, 1) with alpha 1 * 1. The quadrant image has no part in it, since the
    // fragment shader samples no texture.
    EXPECT_EQ(pixel(8, 56), kCyan);
    EXPECT_EQ(pixel(28, 56), kRed);
    EXPECT_EQ(pixel(48, 60), kGreen);
    // The polygon spans x 36 to 60 and y 44 to 52, so (48, 48) is its centre. Blue here also
    // proves that the corner whose y comes from a metatable was read as 52.
    EXPECT_EQ(pixel(48, 48), kBlue);
    // The stencil square covers 4 to 20 on both axes. (12, 12) lies inside and shows the white
    // layer; (24, 12) is just right of it and (12, 24) just above, so both keep the background.
    EXPECT_EQ(pixel(12, 12), kWhite);
    EXPECT_EQ(pixel(24, 12), kGrey);
    EXPECT_EQ(pixel(12, 24), kGrey);
    // The 16 pixel sprite is centred on (40, 20) and covers x 32 to 48 and y 12 to 28. A quarter
    // of the sweep uncovers the top right part, where (44, 24) lies; the next three samples, one
    // in each other quadrant, must stay grey.
    EXPECT_EQ(pixel(44, 24), kGreen);
    EXPECT_EQ(pixel(36, 24), kGrey);
    EXPECT_EQ(pixel(44, 16), kGrey);
    EXPECT_EQ(pixel(36, 16), kGrey);
    // The 8x8 texture centred on (56, 36) covers x 52 to 60. The yellow rectangle fills local x 0
    // to 4, which is 52 to 56 on screen, so x = 53 is yellow and x = 58 keeps the magenta of the
    // clear.
    EXPECT_EQ(pixel(53, 36), kYellow);
    EXPECT_EQ(pixel(58, 36), kMagenta);

    // Saved into the writable folder, it loads back as a texture.
    EXPECT_EQ(eval("saved"), "true");
    // Fatal, unlike the pixel checks, because the rest of the test loads this very file.
    ASSERT_TRUE(std::filesystem::exists(writable.path() / "writable" / "rt.png"));
    // Loading the file again checks its content as well as its presence. At (56, 4) the sprite
    // covers x 52 to 60, so the same two columns as before tell the halves apart and would reveal
    // a mirrored image.
    ok(R"(
        local texture = ge.Director:getInstance():getTextureCache():addImage(writable .. "rt.png")
        loadedSize = texture:getPixelsWide() .. "x" .. texture:getPixelsHigh()
        local back = ge.Sprite:createWithTexture(texture)
        back:setPosition(56, 4)
        scene:addChild(back)
    )");
    EXPECT_EQ(eval("loadedSize"), "8x8");
    // The new sprite joined a scene that is already running and needs a frame of its own before
    // its pixels can be read.
    frame();
    EXPECT_EQ(pixel(53, 4), kYellow);
    EXPECT_EQ(pixel(58, 4), kMagenta);
}

// Separates two answers of saveToFile: the return value, which says that the request was accepted,
// and the last argument of the callback, which says whether a file came out of it.
TEST_F(SpecialNodeBindings, ASavesFunctionHearsWhetherTheFileWasWritten) {
    // A name that is a folder fails only when the render writes.
    std::filesystem::create_directories(writable.path() / "writable" / "taken.png");
    // note() builds one callback per label, so the log shows which request each answer belongs to.
    // rawequal checks that the callback receives the very userdata held in rt, and the pattern
    // "[^/]+$" cuts a full path down to its last part, for instance "kept.png". The second call
    // uses the longer form with a number before the flag.
    ok(R"(
        scene = ge.Scene:create()
        rt = ge.RenderTexture:create(8, 8)
        scene:addChild(rt)
        heard = {}
        local function note(label)
            return function(texture, path, written)
                heard[#heard + 1] = label .. " " .. tostring(rawequal(texture, rt)) .. " " ..
                                    path:match("[^/]+$") .. " " .. tostring(written)
            end
        end
        answers = table.concat({
            tostring(rt:saveToFile("kept.png", true, note("kept"))),
            tostring(rt:saveToFile("taken.png", 1, true, note("taken"))),
            tostring(rt:saveToFile("no-such-folder/lost.png", true, note("lost"))),
        }, " ")
    )");
    // The saves were requested before the scene ran. The frames stepped here carry them out and
    // call the functions.
    start();
    frame();
    frame();
    // True is a queued save; the function hears whether the file was
    // written (a folder that does not exist fails when the render writes).
    EXPECT_EQ(eval("answers"), "true true true");
    // One string checks four things at once: each function was called exactly once, in the order
    // of the requests, with the right texture and path, and with its own result.
    EXPECT_EQ(eval("table.concat(heard, '; ')"),
              "kept true kept.png true; taken true taken.png false; lost true lost.png false");
    EXPECT_TRUE(std::filesystem::is_regular_file(writable.path() / "writable" / "kept.png"));
    // The failed save must not create the missing folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(writable.path() / "writable" / "no-such-folder"));
}

// Follows a sheet from its file to the screen: frames by name, an animation made of them, the
// animation stored and fetched by name, then played. The stepped clock makes the moment of the
// frame change exact.
TEST_F(SpecialNodeBindings, SheetFramesAndAnAnimationFromTheCacheAdvanceAtTheSteppedClock) {
    // red, white and sprite are globals for the checks further down. At 0.1 s per frame, red shows
    // for the first 6/60 s and white for the next 6/60 s.
    ok(R"(
        local frames = ge.SpriteFrameCache:getInstance()
        frames:addSpriteFrames("sheets/sheet-v3.plist")
        red, white = frames:getSpriteFrame("red3"), frames:getSpriteFrame("white")
        scene = ge.Scene:create()
        sprite = ge.Sprite:createWithSpriteFrameName("red3")
        sprite:setPosition(32, 32)
        scene:addChild(sprite)
        local animation = ge.Animation:createWithSpriteFrames({red, white}, 0.1)
        ge.AnimationCache:getInstance():addAnimation(animation, "blink")
    )");
    EXPECT_EQ(eval("tolua.type(red)"), "ge.SpriteFrame");
    // frames was a local of the chunk above, so it must be nil here. If it leaked, the expression
    // would give "false" instead of the nil of the unknown frame name.
    EXPECT_EQ(eval("frames == nil and ge.SpriteFrameCache:getInstance():getSpriteFrame('missing.png')"), "nil");
    start();
    frame();
    EXPECT_EQ(pixel(32, 32), kRed);

    ok("sprite:runAction(ge.Animate:create(ge.AnimationCache:getInstance():getAnimation('blink')))");
    // The first step after runAction only starts the action at time zero, which is why three steps
    // amount to 2/60 s, about 0.033 s and well short of the change at 0.1 s.
    for (int i = 0; i < 3; ++i) frame();  // 2/60 s into the animation
    EXPECT_EQ(eval("sprite:isFrameDisplayed(red)"), "true");
    EXPECT_EQ(pixel(32, 32), kRed);
    // Five more steps reach 7/60 s, about 0.117 s: past the change at 0.1 s and before the
    // animation ends at 0.2 s.
    for (int i = 0; i < 5; ++i) frame();  // 7/60 s: the second frame
    EXPECT_EQ(eval("sprite:isFrameDisplayed(white)"), "true");
    EXPECT_EQ(pixel(32, 32), kWhite);

    // A frame of a cached animation by name and index.
    ok("sprite:stopAllActions(); sprite:setDisplayFrameWithAnimationName('blink', 0)");
    EXPECT_EQ(eval("sprite:isFrameDisplayed(red)"), "true");
    // Indexes count from 0, so with two frames the valid ones are 0 and 1. 2 and -1 are the
    // nearest values on either side.
    EXPECT_EQ(run("sprite:setDisplayFrameWithAnimationName('blink', 2)"),
              "ge.Sprite:setDisplayFrameWithAnimationName: frame 2 of 'blink' is out of range (2 frames)");
    EXPECT_EQ(run("sprite:setDisplayFrameWithAnimationName('blink', -1)"),
              "ge.Sprite:setDisplayFrameWithAnimationName: frame -1 of 'blink' is out of range (2 frames)");
    EXPECT_EQ(run("sprite:setDisplayFrameWithAnimationName('walk', 0)"),
              "ge.Sprite:setDisplayFrameWithAnimationName: no animation 'walk' in the animation cache");
    // The three refused calls must leave the sprite on the frame it showed before them.
    EXPECT_EQ(eval("sprite:isFrameDisplayed(red)"), "true");
}

// Checks the defaults, the filtering of arrays and the ownership rules of animation objects
// without drawing anything.
TEST_F(SpecialNodeBindings, AnimationsAndTheirFramesFromScripts) {
    // mixed holds a string and a number between two real frames to see what becomes of foreign
    // entries. The write to info.a probes whether the table from getUserInfo is shared with the
    // frame object.
    ok(R"(
        local frames = ge.SpriteFrameCache:getInstance()
        frames:addSpriteFrames("sheets/sheet-v3.plist")
        f1, f2 = frames:getSpriteFrame("red3"), frames:getSpriteFrame("white")
        plain = ge.Animation:createWithSpriteFrames({f1, f2})
        mixed = ge.Animation:createWithSpriteFrames({f1, "x", 3, f2}, 0.1)
        a1 = ge.AnimationFrame:create(f1, 2, {a = 1})
        byFrames = ge.Animation:create({a1}, 0.2)
        info = a1:getUserInfo()
        info.a = 5
    )");
    // Without further arguments an animation has a delay of 0 per unit and plays once.
    EXPECT_EQ(eval("#plain:getFrames() .. ' ' .. plain:getDelayPerUnit() .. ' ' .. plain:getLoops()"), "2 0 1");
    // Two of the four array entries are sprite frames; the others are skipped without an error.
    EXPECT_EQ(eval("#mixed:getFrames() .. ' ' .. mixed:getLoops()"), "2 1");
    // The total comes from the frame itself: a1 lasts 2 units, so one frame gives 2 and not 1.
    EXPECT_EQ(eval("byFrames:getLoops() .. ' ' .. byFrames:getTotalDelayUnits()"), "1 2");
    EXPECT_EQ(eval("tolua.type(byFrames:getFrames()[1])"), "ge.AnimationFrame");
    EXPECT_EQ(eval("#ge.Animation:create():getFrames() .. ' ' .. ge.Animation:create():getLoops()"), "0 1");
    // getUserInfo gives a copy.
    EXPECT_EQ(eval("a1:getUserInfo().a"), "1");
    // The cache of the script's own.
    ok("own = ge.AnimationCache:new(); own:addAnimation(plain, 'p')");
    // The cache hands back the same userdata that went in, so a script can compare animations by
    // identity.
    EXPECT_EQ(eval("rawequal(own:getAnimation('p'), plain)"), "true");
    // A cache made with new() shares nothing with the singleton, so 'p' is unknown there.
    EXPECT_EQ(eval("ge.AnimationCache:getInstance():getAnimation('p')"), "nil");
}

// Counts the entries of the registry table of Lua function references around each call. A count
// that fails to return to its start would mean that a callback is kept alive for good.
TEST_F(SpecialNodeBindings, AsyncFrameRemovalCallsTheScriptOnceOnTheMainThread) {
    ok(R"(
        ge.SpriteFrameCache:getInstance():addSpriteFrames("sheets/sheet-v3.plist")
        calls = 0
    )");
    // Taken as a baseline because the table may already hold references from the setup; the checks
    // below compare against it and not against zero.
    int before = registryCount("toluafix_refid_function_mapping");
    ok(R"(ge.SpriteFrameCache:getInstance():removeSpriteFramesFromFileAsync("sheets/sheet-v3.plist",
           function(...) calls = calls + 1; argc = select('#', ...) end))");
    // The function must not run inside the call that registers it. Until it runs, exactly one
    // extra reference keeps it from being collected.
    EXPECT_EQ(eval("calls"), "0");
    EXPECT_EQ(registryCount("toluafix_refid_function_mapping"), before + 1);
    // The sleep gives the work in the background time to finish, and the frame lets its result
    // reach the main thread. The limit of 200 rounds, at least one second of sleep, turns a lost
    // callback into a failed check instead of a hang.
    for (int i = 0; i < 200 && eval("calls") == "0"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        frame();
    }
    // Extra frames give a wrongly repeated call the chance to show up in the counter.
    for (int i = 0; i < 3; ++i) frame();
    // argc is 0 because select('#', ...) counts the arguments passed, even nil ones, so the
    // callback gets none at all.
    EXPECT_EQ(eval("calls .. ' ' .. argc"), "1 0");
    EXPECT_EQ(eval("ge.SpriteFrameCache:getInstance():getSpriteFrame('red3')"), "nil");
    EXPECT_EQ(registryCount("toluafix_refid_function_mapping"), before);

    // A sheet that cannot be read never calls back; its function is still
    // released once the cache has dropped the request.
    ok("ge.SpriteFrameCache:getInstance():removeSpriteFramesFromFileAsync('missing.plist', function() calls = 100 end)");
    EXPECT_EQ(registryCount("toluafix_refid_function_mapping"), before + 1);
    // There is no callback to wait for, so the loop watches the reference count itself.
    for (int i = 0; i < 200 && registryCount("toluafix_refid_function_mapping") != before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        frame();
    }
    EXPECT_EQ(registryCount("toluafix_refid_function_mapping"), before);
    // Still 1 from the first removal. Had the second function run, the value would be 100.
    EXPECT_EQ(eval("calls"), "1");

    // A second argument that is not a function takes no reference.
    EXPECT_EQ(run("ge.SpriteFrameCache:getInstance():removeSpriteFramesFromFileAsync({}, function() end)"),
              "invalid arguments in function 'lua_ge_SpriteFrameCache_removeSpriteFramesFromFileAsync': "
              "argument 1 is a table;"
              " it takes (string, function)");
    EXPECT_EQ(registryCount("toluafix_refid_function_mapping"), before);
}

// Covers programs that cannot be built, then uniforms that a valid program lacks, then uniforms of
// the wrong type. The first give nil or false, the second only a warning, the last an error in the
// script.
TEST_F(SpecialNodeBindings, ShaderFailuresAndUniformRefusals) {
    ok(kTintShaders);
    {
        // The failures are provoked on purpose, and the capture lets the test read the messages
        // that go with them.
        LogCapture log;
        // oops is not declared, so the source fails in the compile step and linking is never the
        // cause.
        EXPECT_EQ(eval("ge.GLProgram:createWithByteArrays(vertexSource, 'void main() { gl_FragColor = oops; }')"),
                  "nil");
        EXPECT_TRUE(log.contains("ge: ERROR: Failed to compile fragment shader")) << "no compiler log";
        // Compiles, but the fragment reads a varying the vertex shader lacks.
        log.clear();
        EXPECT_EQ(eval("ge.GLProgram:createWithByteArrays(vertexSource, "
                       "'varying vec4 v_missing; void main() { gl_FragColor = v_missing; }')"),
                  "nil");
        EXPECT_TRUE(log.contains("ge: ERROR: Failed to link shader program")) << "no linker log";
        // On an object that already exists, a failed build is reported as false; the create
        // functions have no object to give and answer nil.
        EXPECT_EQ(eval("ge.GLProgram:new():initWithByteArrays(vertexSource, 'void main() { oops; }')"), "false");
        EXPECT_EQ(eval("ge.GLProgram:createWithFilenames('none.vsh', 'none.fsh')"), "nil");
        EXPECT_EQ(eval("ge.GLProgram:create('none.vsh', 'none.fsh')"), "nil");
        EXPECT_EQ(eval("ge.GLProgramState:getOrCreateWithGLProgramName('no such program')"), "nil");
    }
    // Locations are read from the program because the driver assigns them and they can differ
    // between machines.
    ok(R"(
        program = ge.GLProgram:createWithByteArrays(vertexSource, fragmentSource)
        state = ge.GLProgramState:create(program)
        tint = program:getUniform("u_tint")
        floatLocation = program:getUniform("u_alpha").location
    )");
    EXPECT_EQ(eval("tolua.type(program) .. ' ' .. tolua.type(state)"), "ge.GLProgram ge.GLProgramState");
    EXPECT_EQ(eval("tint.name .. ' ' .. tint.size"), "u_tint 1");
    EXPECT_EQ(eval("program:getVertexAttrib('a_position').index"), "0");
    EXPECT_EQ(eval("program:getUniform('u_missing')"), "nil");
    EXPECT_EQ(eval("program:getProgram() > 0"), "true");
    EXPECT_EQ(eval("rawequal(state:getGLProgram(), program)"), "true");

    // By location (a number or a numeric string) and by name.
    ok("state:setUniformFloat(floatLocation, 0.5)");
    // A string of digits has to be taken as a location here and not as the name of a uniform.
    ok("state:setUniformFloat(tostring(floatLocation), 0.5)");
    ok("state:setUniformFloat('u_alpha', 0.5)");
    ok("state:setUniformVec4(tint.location, {x = 1})");
    struct Case {
        const char* code;
        const char* error;
    };
    {
        // A uniform the program lacks is logged and ignored.
        ge::test::LogCapture log;
        // Both calls go through ok(), so neither may raise an error. Only the two warnings, one by
        // name and one by location, tell that nothing was set.
        ok("state:setUniformFloat('u_missing', 1)");
        ok("state:setUniformFloat(9999, 1)");
        EXPECT_TRUE(log.contains("ge: warning: Uniform not found: u_missing"));
        EXPECT_TRUE(log.contains("ge: warning: Uniform at location not found: 9999"));
    }
    // Texts are compared whole, down to a trailing space and line break. They may name the native
    // function in place of the script's: setUniformLocationI32 reports setUniformLocationWith1i.
    // The matrix with 15 numbers is no Mat4, so no form fits, whereas 16 numbers pass the
    // conversion and fail on the uniform's type.
    const Case refusals[] = {
        {"state:setUniformFloat('u_tint', 1)", "ge.GLProgramState:setUniformFloat: uniform 'u_tint' is not a float"},
        {"state:setUniformVec2('u_tint', {})", "ge.GLProgramState:setUniformVec2: uniform 'u_tint' is not a vec2"},
        {"state:setUniformInt('u_alpha', 1)", "ge.GLProgramState:setUniformInt: uniform 'u_alpha' is not an integer"},
        {"state:setUniformMat4('u_tint', {1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16})",
         "ge.GLProgramState:setUniformMat4: uniform 'u_tint' is not a mat4"},
        // a number addresses a location here too
        {"state:setUniformTexture('u_tint', nil)", "ge.GLProgramState:setUniformTexture: the texture is nil"},
        // the texts of the conventions
        {"state:setUniformMat4('u_tint', {1,2,3,4,5,6,7,8,9,10,11,12,13,14,15})",
         "ge.GLProgramState:setUniformMat4: argument 1 is a string,"
         " which fits none of its forms (int, Mat4) | (string, Mat4)"},
        {"state:setUniformFloat('u_tint')",
         "ge.GLProgramState:setUniformFloat has wrong number of arguments: 1, was expecting 2 \n"},
        {"program:setUniformLocationI32(1)",
         "ge.GLProgram:setUniformLocationWith1i has wrong number of arguments: 1, was expecting 2 \n"},
        {"state:applyAttributes({})",
         "invalid arguments in function 'lua_ge_GLProgramState_applyAttributes': argument 1 is a table;"
         " it takes (bool)"},
        {"program:setUniformLocationWithMatrix4fv(0, {1, 2, 3}, 1)",
         "invalid arguments in function 'lua_ge_GLProgram_setUniformLocationWithMatrix4fv'"},
        {"program:setUniformLocationWith2iv(0, {1, 2, 3}, 2)",
         "invalid arguments in function 'lua_ge_GLProgram_setUniformLocationWith2iv'"},
    };
    // The snippet is added to the failure message, since many rows differ only slightly.
    for (const Case& c : refusals) EXPECT_EQ(run(c.code), c.error) << c.code;
    // A number addresses a location in setUniformTexture too.
    EXPECT_EQ(run("state:setUniformTexture(tint.location, 1)"),
              "ge.GLProgramState:setUniformTexture: uniform at location " + eval("tint.location") + " is not a sampler");
}

// Compares the manifest of the generated bindings with a list written out here, so a function that
// is added, dropped or renamed by the generator shows up as a difference. A wanted change to the
// bindings has to be made in this list as well.
TEST_F(SpecialNodeBindings, RegisteredClassesMatchTheirDescriptions) {
    // Lua base and functions of each class, generated and hand-written.
    const std::map<std::string, std::pair<std::string, std::set<std::string>>> expected = {
        {"ge.GLProgram", {"ge.Ref", {"new", "createWithByteArrays", "createWithFilenames", "initWithByteArrays",
                                      "initWithFilenames", "link", "use", "updateUniforms", "reset",
                                      "setUniformsForBuiltins", "setUniformLocationI32", "bindAttribLocation",
                                      "getAttribLocation", "getVertexShaderLog", "getFragmentShaderLog"}}},
        {"ge.GLProgramState", {"ge.Ref", {"create", "getOrCreateWithGLProgram", "getOrCreateWithGLProgramName",
                                           "setGLProgram", "getGLProgram", "setUniformInt", "setUniformFloat",
                                           "setUniformVec2", "setUniformVec3", "setUniformVec4", "setUniformMat4",
                                           "setUniformTexture", "apply", "applyGLProgram", "applyUniforms",
                                           "applyAttributes", "getUniformCount", "getVertexAttribCount",
                                           "getVertexAttribsFlags"}}},
        {"ge.ClippingNode", {"ge.Node", {"create", "getStencil", "setStencil", "getAlphaThreshold",
                                         "setAlphaThreshold", "isInverted", "setInverted", "hasContent"}}},
        {"ge.ClippingRectangleNode", {"ge.Node", {"create", "getClippingRegion", "setClippingRegion",
                                                  "isClippingEnabled", "setClippingEnabled"}}},
        {"ge.MotionStreak", {"ge.Node", {"create", "getTexture", "setTexture", "tintWithColor", "reset",
                                         "isFastMode", "setFastMode", "isStartingPositionInitialized",
                                         "setStartingPositionInitialized"}}},
        {"ge.ProgressTimer", {"ge.Node", {"create", "getSprite", "setSprite", "getType", "setType", "getPercentage",
                                          "setPercentage", "getMidpoint", "setMidpoint", "getBarChangeRate",
                                          "setBarChangeRate", "isReverseDirection", "setReverseDirection"}}},
        {"ge.ParallaxNode", {"ge.Node", {"create", "addChild", "removeAllChildrenWithCleanup"}}},
        {"ge.AnimationFrame", {"ge.Ref", {"create", "clone", "getSpriteFrame", "setSpriteFrame", "getDelayUnits",
                                          "setDelayUnits", "getUserInfo", "setUserInfo"}}},
        {"ge.AnimationCache", {"ge.Ref", {"new", "getInstance", "destroyInstance", "init", "addAnimation",
                                          "getAnimation", "removeAnimation", "addAnimations",
                                          "addAnimationsWithDictionary"}}},
        {"ge.SpriteFrameCache", {"ge.Ref", {"getInstance", "destroyInstance", "init", "addSpriteFrames",
                                            "addSpriteFramesWithFileContent", "addSpriteFrame", "getSpriteFrame",
                                            "removeSpriteFrameByName", "removeSpriteFramesFromFile",
                                            "removeSpriteFramesFromFileContent", "removeSpriteFramesFromTexture",
                                            "removeSpriteFrames", "removeUnusedSpriteFrames",
                                            "removeSpriteFramesFromFileAsync"}}},
        {"ge.NodeGrid", {"ge.Node", {"create", "getGrid", "setGrid", "setTarget"}}},
        {"ge.DrawNode", {"ge.Node", {"create", "drawPoint", "drawDot", "drawLine", "drawRect", "drawSolidRect",
                                     "drawSegment", "drawTriangle", "drawQuadBezier", "drawCubicBezier",
                                     "drawCircle", "drawSolidCircle", "clear", "onDraw", "onDrawGLLine",
                                     "onDrawGLPoint"}}},
        {"ge.ProtectedNode", {"ge.Node", {"create", "addProtectedChild", "getProtectedChildByTag",
                                          "removeProtectedChild", "removeProtectedChildByTag",
                                          "removeAllProtectedChildren", "removeAllProtectedChildrenWithCleanup",
                                          "reorderProtectedChild", "sortAllProtectedChildren",
                                          "disableCascadeColor", "disableCascadeOpacity"}}},
    };
    // Indexes the manifest by Lua type name. The map keeps addresses of the manifest's own entries
    // and no copies, so those must stay in place for the whole test.
    std::map<std::string, const lua::BoundClass*> bound;
    for (const lua::BoundClass& c : ge_binding_manifest().classes) bound[c.luaType] = &c;
    for (const auto& [type, want] : expected) {
        SCOPED_TRACE(type);
        // Has to be fatal: operator[] on an unknown type would insert a null pointer, which the
        // next line would dereference.
        ASSERT_TRUE(bound.count(type));
        EXPECT_EQ(bound[type]->luaBase, want.first);
        std::set<std::string> names(bound[type]->functions.begin(), bound[type]->functions.end());
        // Sets are compared in both directions, so an extra function fails just as a missing one
        // does. Order and repeated names don't matter.
        EXPECT_EQ(names, want.second);
        // Each is reachable from a script under its class.
        for (const std::string& name : want.second) {
            // Goes through the ordinary index, so this also accepts a name found in a base class.
            // Whether the class itself registers it is settled by the comparison above.
            EXPECT_EQ(eval(type + "." + name + " ~= nil"), "true") << name;
        }
    }
    // Hand-written additions.
    for (const char* name : {"ge.DrawNode.drawPolygon", "ge.DrawNode.drawSolidPoly", "ge.DrawNode.drawPoly",
                             "ge.DrawNode.drawCardinalSpline", "ge.DrawNode.drawCatmullRom", "ge.DrawNode.drawPoints",
                             "ge.DrawNode.setBlendFunc", "ge.MotionStreak.setBlendFunc", "ge.GLProgram.create",
                             "ge.GLProgram.getUniform", "ge.GLProgram.setUniformLocationF32",
                             "ge.GLProgramState.setVertexAttribPointer"}) {
        // The name is split at its last dot: "ge.DrawNode.drawPolygon" becomes rawget(ge.DrawNode,
        // 'drawPolygon'). rawget ignores metatables, so a function inherited from a base class
        // would not count.
        EXPECT_EQ(eval(std::string("rawget(") + std::string(name).substr(0, std::string(name).rfind('.')) + ", '" +
                       std::string(name).substr(std::string(name).rfind('.') + 1) + "') ~= nil"),
                  "true")
            << name;
    }
}

// Every generated function of these classes refuses a count that no form
// has with the wrong-count text naming its class.
TEST_F(SpecialNodeBindings, EveryGeneratedFunctionRefusesAWrongCount) {
    ok(kTintShaders);
    // One live object per class, keyed by the same type name that the manifest uses. The error
    // must come from the argument count, so every call needs a valid object as its self.
    ok(R"(
        local program = ge.GLProgram:createWithByteArrays(vertexSource, fragmentSource)
        objects = {
            ["ge.GLProgram"] = program,
            ["ge.GLProgramCache"] = ge.GLProgramCache:getInstance(),
            ["ge.GLProgramState"] = ge.GLProgramState:create(program),
            ["ge.SpriteFrameCache"] = ge.SpriteFrameCache:getInstance(),
            ["ge.AnimationFrame"] = ge.AnimationFrame:create(nil, 1, {}),
            ["ge.Animation"] = ge.Animation:create(),
            ["ge.AnimationCache"] = ge.AnimationCache:new(),
            ["ge.ClippingNode"] = ge.ClippingNode:create(),
            ["ge.ClippingRectangleNode"] = ge.ClippingRectangleNode:create(),
            ["ge.MotionStreak"] = ge.MotionStreak:create(1, 1, 1, {r = 1, g = 1, b = 1}, nil),
            ["ge.ProgressTimer"] = ge.ProgressTimer:create(nil),
            ["ge.ParallaxNode"] = ge.ParallaxNode:create(),
            ["ge.RenderTexture"] = ge.RenderTexture:create(4, 4),
            ["ge.NodeGrid"] = ge.NodeGrid:create(),
            ["ge.DrawNode"] = ge.DrawNode:create(),
            ["ge.ProtectedNode"] = ge.ProtectedNode:create(),
        }
    )");
    int checked = 0;
    for (const lua::BoundClass& c : ge_binding_manifest().classes) {
        // The manifest may list classes that are not the subject of this test; those without an
        // object in the table are passed over.
        if (eval("objects['" + c.luaType + "'] ~= nil") != "true") continue;
        for (const std::string& name : c.functions) {
            // Written with a dot and an explicit object, which equals a colon call: the object is
            // the self and is not counted, leaving nine arguments. Nine is more than the functions
            // listed here accept.
            std::string call = c.luaType + "['" + name + "'](objects['" + c.luaType + "'], 1, 2, 3, 4, 5, 6, 7, 8, 9)";
            std::string error = run(call);
            // rfind with position 0 can only match at the start, so this is a prefix test: the
            // text has to begin with, for example, "ge.DrawNode:".
            EXPECT_EQ(error.rfind(c.luaType + ":", 0), 0u) << call << ": " << error;
            EXPECT_NE(error.find(" has wrong number of arguments: 9, was expecting "), std::string::npos)
                << call << ": " << error;
            ++checked;
        }
    }
    // Guards against passing for nothing. If no key of the table matched the manifest, the loop
    // would make no check at all.
    EXPECT_GT(checked, 0);
}

// nil reaches object arguments as a null pointer (and reads as "" or false
// for texts and flags): no function of these classes may crash on it.
TEST_F(SpecialNodeBindings, NilArgumentsNeverCrash) {
    ok(kTintShaders);
    // Kept as a string because it is run again for every class. Several objects are filled in
    // advance (a timer with a sprite, a clipping node with stencil and child, a parallax and a
    // protected node with a child), so the calls reach more than the paths for empty nodes.
    const std::string objects = R"(
        local program = ge.GLProgram:createWithByteArrays(vertexSource, fragmentSource)
        local timer = ge.ProgressTimer:create(ge.Sprite:create("sprite/quadrants16.png"))
        local clip = ge.ClippingNode:create(ge.DrawNode:create())
        clip:addChild(ge.Node:create())
        local parallax = ge.ParallaxNode:create()
        parallax:addChild(ge.Node:create(), 1, {x = 1, y = 1}, {x = 0, y = 0})
        local protected = ge.ProtectedNode:create()
        protected:addProtectedChild(ge.Node:create(), 0, 1)
        objects = {
            ["ge.GLProgram"] = program,
            ["ge.GLProgramState"] = ge.GLProgramState:create(program),
            ["ge.SpriteFrameCache"] = ge.SpriteFrameCache:getInstance(),
            ["ge.AnimationFrame"] = ge.AnimationFrame:create(nil, 1, {}),
            ["ge.Animation"] = ge.Animation:create(),
            ["ge.AnimationCache"] = ge.AnimationCache:new(),
            ["ge.ClippingNode"] = clip,
            ["ge.ClippingRectangleNode"] = ge.ClippingRectangleNode:create(),
            ["ge.MotionStreak"] = ge.MotionStreak:create(1, 1, 1, {r = 1, g = 1, b = 1}, nil),
            ["ge.ProgressTimer"] = timer,
            ["ge.ParallaxNode"] = parallax,
            ["ge.RenderTexture"] = ge.RenderTexture:create(4, 4),
            ["ge.NodeGrid"] = ge.NodeGrid:create(),
            ["ge.DrawNode"] = ge.DrawNode:create(),
            ["ge.ProtectedNode"] = protected,
        }
    )";
    ok(objects);
    // The table keeps the shared sprite frame cache through all the calls on its class, so a
    // destroyInstance in between would take that object away.
    const std::set<std::string> skipped = {"destroyInstance", "reloadDefaultGLPrograms", "loadDefaultGLPrograms"};
    for (const lua::BoundClass& c : ge_binding_manifest().classes) {
        if (eval("objects['" + c.luaType + "'] ~= nil") != "true") continue;
        for (const std::string& name : c.functions) {
            if (skipped.count(name)) continue;
            std::string nils;
            // Calls the function nine times, with 0 to 8 nils after the object. All the calls on a
            // class work on the same object, so whatever a setter did with nil is still in force
            // for the functions that follow. The result of run() is dropped on purpose.
            for (int count = 0; count <= 8; ++count) {
                // Errors are fine; crashes are not. An image a call hands
                // over (newImage) is the script's own to release.
                run("local ok, r = pcall(" + c.luaType + "['" + name + "'], objects['" + c.luaType + "']" + nils +
                    ") if ok and tolua.type(r) == 'ge.Image' then pcall(r.release, r) end");
                // Lengthens the list by one for the next round: "" first, then ", nil", then ",
                // nil, nil". Lua counts explicit nils as arguments, so every round has a different
                // count.
                nils += ", nil";
            }
        }
        ok(objects);  // fresh objects for the next class
    }
    // Work that the calls may have put off until a later frame gets to run while the test is still
    // active.
    frame();
}

// Pins the exact messages for wrong counts and wrong types, which scripts and their authors see.
// No scene is needed, as the calls are refused before anything is drawn.
TEST_F(SpecialNodeBindings, ErrorTextsOfTheSpecialNodes) {
    // The short globals keep the table rows readable. c and p are a valid colour and a valid
    // point, so a row fails only on the argument it is about.
    ok(R"(
        draw = ge.DrawNode:create()
        protected = ge.ProtectedNode:create()
        timer = ge.ProgressTimer:create(ge.Sprite:create("sprite/quadrants16.png"))
        parallax = ge.ParallaxNode:create()
        c = {r = 1, g = 1, b = 1, a = 1}
        p = {x = 0, y = 0}
    )");
    struct Case {
        const char* code;
        const char* error;
    };
    // The ending of the count texts differs between functions: create on a draw node ends in a
    // line break and a space, drawRect in a space and a line break, create on a clipping node in
    // neither. In the array rows the stated count exceeds what is there, such as 4 for three
    // points, or an entry is no point. addAnimations and addSpriteFrames report under their native
    // names.
    const Case cases[] = {
        {"ge.DrawNode:create(3)", "ge.DrawNode:create has wrong number of arguments: 1, was expecting 0\n "},
        {"draw:drawRect(p, p, p, c)", "ge.DrawNode:drawRect has wrong number of arguments: 4, was expecting 3 \n"},
        {"draw:drawCircle(p, 1, 0, 8, false, 1, c)",
         "ge.DrawNode:drawCircle has wrong number of arguments: 7, was expecting 8 \n"},
        {"draw:drawSolidCircle(p, 1, 0, 8, 1, c)",
         "ge.DrawNode:drawSolidCircle has wrong number of arguments: 6, was expecting 7 \n"},
        {"draw:drawDot(p, {}, c)",
         "invalid arguments in function 'lua_ge_DrawNode_drawDot': argument 2 is a table;"
         " it takes (Vec2, number, Color4F)"},
        // the point-array functions never read past the array
        {"draw:drawPolygon({p, p, p}, 4, c, 0, c)", "invalid arguments in function 'lua_ge_DrawNode_drawPolygon'"},
        {"draw:drawSolidPoly({p, p}, 2, c)", "invalid arguments in function 'lua_ge_DrawNode_drawSolidPoly'"},
        {"draw:drawPoints({p, 3}, 2, c)", "invalid arguments in function 'lua_ge_DrawNode_drawPoints'"},
        {"draw:drawCatmullRom({}, 8, c)", "invalid arguments in function 'lua_ge_DrawNode_drawCatmullRom'"},
        {"protected:removeProtectedChildByTag('x')",
         "invalid arguments in function 'lua_ge_ProtectedNode_removeProtectedChildByTag': "
         "argument 1 is a string;"
         " it takes (int, bool)"},
        {"protected:addProtectedChild('x')",
         "ge.ProtectedNode:addProtectedChild: argument 1 is a string,"
         " which fits none of its forms (Node) | (Node, int) | (Node, int, int)"},
        {"ge.ClippingNode:create(1, 2)", "ge.ClippingNode:create has wrong number of arguments: 2, was expecting 0"},
        {"ge.ClippingRectangleNode:create(1, 2)",
         "ge.ClippingRectangleNode:create has wrong number of arguments: 2, was expecting 1"},
        {"ge.MotionStreak:create(1, 1, 1, c)",
         "ge.MotionStreak:create has wrong number of arguments: 4, was expecting 5"},
        {"timer:setReverseDirection(1)",
         "ge.ProgressTimer:setReverseDirection: argument 1 is a number, which fits none of its forms (bool)"},
        {"parallax:addChild(ge.Node:create())",
         "ge.ParallaxNode:addChild has wrong number of arguments: 1, was expecting 4 \n"},
        {"ge.RenderTexture:create(1)", "ge.RenderTexture:create has wrong number of arguments: 1, was expecting 2"},
        {"ge.RenderTexture:create(8, 8):beginWithClear(1, 1, 1)",
         "ge.RenderTexture:beginWithClear has wrong number of arguments: 3, was expecting 6 \n"},
        {"ge.RenderTexture:create(8, 8):newImage({})",
         "invalid arguments in function 'lua_ge_RenderTexture_newImage': argument 1 is a table;"
         " it takes (bool)"},
        {"ge.Animation:create(1)", "ge.Animation:create has wrong number of arguments: 1, was expecting 0"},
        {"ge.Animation:createWithSpriteFrames('x')",
         "invalid arguments in function 'lua_ge_Animation_createWithSpriteFrames': "
         "argument 1 is a string;"
         " it takes ({SpriteFrame}, number, uint)"},
        {"ge.Animation:createWithSpriteFrames()",
         "ge.Animation:createWithSpriteFrames has wrong number of arguments: 0, was expecting 1\n "},
        {"ge.SpriteFrameCache:getInstance():removeSpriteFramesFromFileAsync()",
         "ge.SpriteFrameCache:removeSpriteFramesFromFileAsync has wrong number of arguments: 0, was expecting 1 \n"},
        {"ge.AnimationCache:getInstance():addAnimations('x.plist', 1)",
         "ge.AnimationCache:addAnimationsWithFile has wrong number of arguments: 2, was expecting 1 \n"},
        {"ge.SpriteFrameCache:getInstance():addSpriteFrames()",
         "ge.SpriteFrameCache:addSpriteFramesWithFile has wrong number of arguments: 0, was expecting 2 \n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.code), c.error) << c.code;
}

// Values are set outside their range here and read back, which shows which setters limit their
// input and which keep it as it is.
TEST_F(SpecialNodeBindings, NodeValuesAndRefusedSizesAndPaths) {
    ok(R"(
        timer = ge.ProgressTimer:create(ge.Sprite:create("sprite/quadrants16.png"))
        timer:setPercentage(150)
        timer:setMidpoint({x = 2, y = -1})
        timer:setBarChangeRate({x = 2, y = -1})
        timer:setReverseDirection(true)
        clip = ge.ClippingNode:create()
        rect = ge.ClippingRectangleNode:create({x = 1, y = 2, width = 3.5, height = 4})
        protected = ge.ProtectedNode:create()
        child = ge.Node:create()
        child:setTag(5)
        protected:addProtectedChild(child)
        grid = ge.NodeGrid:create()
    )");
    // 150 is limited to 100. The midpoint (2, -1) is limited to the range 0 to 1 on each axis and
    // becomes (1, 0), while the bar change rate next to it keeps the same values unchanged.
    EXPECT_EQ(eval("timer:getPercentage()"), "100");
    EXPECT_EQ(eval("timer:getMidpoint().x .. ',' .. timer:getMidpoint().y"), "1,0");
    EXPECT_EQ(eval("timer:getBarChangeRate().x .. ',' .. timer:getBarChangeRate().y"), "2,-1");
    // The "and" joins two checks: a lost reverse flag would give "false", otherwise the result is
    // the default type, 0.
    EXPECT_EQ(eval("timer:isReverseDirection() and timer:getType()"), "0");
    // Three defaults in one string: no stencil (nil), an alpha threshold of 1 and not inverted
    // (false).
    EXPECT_EQ(eval("tostring(clip:getStencil()) .. clip:getAlphaThreshold() .. tostring(clip:isInverted())"),
              "nil1false");
    EXPECT_EQ(eval("clip:hasContent()"), "false");
    EXPECT_EQ(eval("rect:getClippingRegion().width .. ',' .. rect:getClippingRegion().y"), "3.5,2");
    // Protected children live apart from the ordinary ones. The lookup by tag 5 finds the child
    // among the protected ones, and getChildByTag with the same tag gives nil; had the first part
    // failed, the result would be "false".
    EXPECT_EQ(eval("rawequal(protected:getProtectedChildByTag(5), child) and protected:getChildByTag(5)"), "nil");
    ok("protected:removeProtectedChildByTag(5)");
    EXPECT_EQ(eval("protected:getProtectedChildByTag(5)"), "nil");
    // A grid node starts without a grid, and the getter answers nil instead of raising an error.
    EXPECT_EQ(eval("grid:getGrid()"), "nil");

    // Render textures: no size, a size beyond GL's limit, a path outside the
    // writable folder.
    EXPECT_EQ(eval("ge.RenderTexture:create(0, 8)"), "nil");
    EXPECT_EQ(eval("ge.RenderTexture:create(8, -1)"), "nil");
    EXPECT_EQ(eval("ge.RenderTexture:create(1000000, 8)"), "nil");
    // These paths are turned down at once with false, with or without the extra flag. That differs
    // from a name inside the writable folder that fails only when the file is written, where the
    // answer is true.
    EXPECT_EQ(eval("ge.RenderTexture:create(8, 8):saveToFile('../escape.png')"), "false");
    EXPECT_EQ(eval("ge.RenderTexture:create(8, 8):saveToFile('/tmp/escape.png', true)"), "false");
    // newImage gives an image that is the script's own: no pool holds it
    // (a release of a pooled object would raise), it lives until the script
    // releases it, and the leak check shows the release frees it.
    ok("image = ge.RenderTexture:create(4, 2):newImage()");
    // A count of 1 means that the script holds the only reference, so a single release is both
    // needed and enough.
    EXPECT_EQ(eval("image:getWidth() .. 'x' .. image:getHeight() .. ' ' .. image:getReferenceCount()"), "4x2 1");
    ok("image:release()");
    // The Lua variable still exists after the release, but it no longer refers to a live object,
    // and tolua.isnull is how a script can tell.
    EXPECT_EQ(eval("tolua.isnull(image)"), "true");
}

}  // namespace
}  // namespace ge::test
