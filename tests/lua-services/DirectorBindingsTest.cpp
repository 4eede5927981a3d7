// The director, scheduler, view, application, device and console classes as
// scripts see them.
#include "LuaServicesFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/Console.h"
#include "platform-linux/Application.h"
#include "scene/Scene.h"

namespace luaservices {
namespace {

using DirectorBindings = LuaServicesTest;

// Every message here is compared character for character, whitespace included: a wrong count on an
// instance method ends in a space and a newline, one on a static function in a newline and a
// space. Changing the wording or the order of those two characters in the bindings breaks these
// tests.
TEST_F(DirectorBindings, TheDirectorIsOneObjectWithoutRefFunctions) {
    ok("d1 = ge.Director:getInstance(); d2 = ge.Director:getInstance()");
    EXPECT_EQ(eval("rawequal(d1, d2)"), "true");
    EXPECT_EQ(eval("tolua.type(d1)"), "ge.Director");
    EXPECT_EQ(global<ge::Director>("d1"), dir);
    EXPECT_EQ(eval("d1.retain"), "nil");
    EXPECT_EQ(eval("d1.getReferenceCount"), "nil");
    // The binding is called as endToLua but reports itself as "end", so the message cannot be
    // derived from the name the script used.
    EXPECT_EQ(run("d1:endToLua(1)"), "ge.Director:end has wrong number of arguments: 1, was expecting 0 \n");
    // A dot call passes no receiver. The count leaves the receiver out, so an empty stack gives 0
    // - 1 = -1.
    EXPECT_EQ(run("ge.Director.getInstance()"),
              "ge.Director:getInstance has wrong number of arguments: -1, was expecting 0\n ");
    EXPECT_EQ(run("d1:setProjection({})"),
              "invalid arguments in function 'lua_ge_Director_setProjection': argument 1 is a table;"
              " it takes (int)");
}

TEST_F(DirectorBindings, OwnedServicesAreTheDirectorsOwn) {
    ok("d = ge.Director:getInstance(); s = d:getScheduler(); a = d:getActionManager(); "
       "e = d:getEventDispatcher(); c = d:getConsole()");
    EXPECT_EQ(global<ge::Scheduler>("s"), dir->getScheduler());
    EXPECT_EQ(eval("tolua.type(s)"), "ge.Scheduler");
    EXPECT_EQ(eval("tolua.type(a)"), "ge.ActionManager");
    EXPECT_EQ(eval("tolua.type(e)"), "ge.EventDispatcher");
    EXPECT_EQ(global<ge::Console>("c"), dir->getConsole());
    EXPECT_EQ(eval("rawequal(s, d:getScheduler())"), "true");
    // This test installs no view, and a null pointer reaches the script as nil, not as an empty
    // wrapper.
    EXPECT_EQ(eval("d:getOpenGLView()"), "nil");

    // A scheduler of its own, not the director's.
    ok("own = ge.Scheduler:new(); own:setTimeScale(0.5)");
    EXPECT_EQ(eval("own:getTimeScale()"), "0.5");
    EXPECT_EQ(eval("rawequal(own, s)"), "false");
    // For a constructor the message puts the class name where the method name would stand, though
    // the script wrote new.
    EXPECT_EQ(run("ge.Scheduler:new(1)"), "ge.Scheduler:Scheduler has wrong number of arguments: 1, was expecting 0 \n");
}

TEST_F(DirectorBindings, ScenesRunAndReplaceFromScripts) {
    ok("d = ge.Director:getInstance(); first = ge.Scene:create(); d:runWithScene(first)");
    // Each scene change is given two frames before the running scene is read, so the checks do not
    // rely on a change taking effect inside the call itself.
    frame();
    frame();
    EXPECT_EQ(eval("rawequal(d:getRunningScene(), first)"), "true");
    ok("second = ge.Scene:create(); d:replaceScene(second)");
    frame();
    frame();
    EXPECT_EQ(eval("rawequal(d:getRunningScene(), second)"), "true");
    ok("third = ge.Scene:create(); d:pushScene(third)");
    frame();
    frame();
    EXPECT_EQ(eval("rawequal(d:getRunningScene(), third)"), "true");
    ok("d:popScene()");
    frame();
    frame();
    // Replacing swapped first for second, so the stack under third holds second, and popping
    // uncovers it. rawequal also requires that the script gets back the very object it made, not a
    // new wrapper around the same scene.
    EXPECT_EQ(eval("rawequal(d:getRunningScene(), second)"), "true");
    // The expected value is the engine's own counter, so adding frames above does not break this
    // line.
    EXPECT_EQ(eval("d:getTotalFrames()"), std::to_string(dir->getTotalFrames()));
}

TEST_F(DirectorBindings, WindowGeometryAndMatrices) {
    installView(320, 480);
    ok("d = ge.Director:getInstance(); d:setProjection(0); d:setContentScaleFactor(2)");
    EXPECT_EQ(eval("d:getWinSize().width .. 'x' .. d:getWinSize().height"), "320x480");
    // Pixels are points times the content scale factor: 320 * 2 = 640 and 480 * 2 = 960. The size
    // in points stays as it was.
    EXPECT_EQ(eval("d:getWinSizeInPixels().width .. 'x' .. d:getWinSizeInPixels().height"), "640x960");
    EXPECT_EQ(eval("d:getVisibleSize().height"), "480");
    EXPECT_EQ(eval("d:getVisibleOrigin().x"), "0");
    // View coordinates have their origin at the top left.
    EXPECT_EQ(eval("math.floor(d:convertToGL({x = 10, y = 30}).y + 0.5)"), "450");
    // This is the way back: 480 - 450 = 30. Adding 0.5 before the floor rounds to the nearest
    // whole number, so a tiny floating-point error in the conversion cannot turn 30 into 29.
    EXPECT_EQ(eval("math.floor(d:convertToUI({x = 10, y = 450}).y + 0.5)"), "30");
    EXPECT_EQ(eval("tolua.type(d:getOpenGLView())"), "ge.GLView");

    // Lua indices 1, 6, 11 and 16 are the diagonal of the 4x4 matrix, so m scales by 2. The push
    // comes first because the load overwrites the top of the stack; the pop below then brings back
    // the earlier matrix, whose first element is 1.
    ok("d:pushMatrix(0); m = {}; for i = 1, 16 do m[i] = 0 end; m[1] = 2; m[6] = 2; m[11] = 2; m[16] = 1; "
       "d:loadMatrix(0, m)");
    EXPECT_EQ(eval("d:getMatrix(0)[1]"), "2");
    ok("d:popMatrix(0)");
    EXPECT_EQ(eval("d:getMatrix(0)[1]"), "1");
    // A table is the right type here but three numbers do not make a matrix. The refusal still
    // reads "is a table", because the message names the Lua type and not the length.
    EXPECT_EQ(run("d:loadMatrix(0, {1, 2, 3})"),
              "invalid arguments in function 'lua_ge_Director_loadMatrix': argument 2 is a table;"
              " it takes (int, Mat4)");
}

TEST_F(DirectorBindings, TimingFlags) {
    ok("d = ge.Director:getInstance(); d:setAnimationInterval(1 / 30); d:setDisplayStats(true); "
       "d:setNextDeltaTimeZero(true)");
    EXPECT_DOUBLE_EQ(dir->getAnimationInterval(), 1.0 / 30);
    EXPECT_EQ(eval("d:getAnimationInterval() == 1 / 30"), "true");  // double precision both ways
    EXPECT_EQ(eval("d:isDisplayStats()"), "true");
    EXPECT_EQ(eval("d:isNextDeltaTimeZero()"), "true");
    ok("d:pause()");
    EXPECT_EQ(eval("d:isPaused()"), "true");
    ok("d:resume()");
    EXPECT_EQ(eval("d:isPaused()"), "false");
}

TEST_F(DirectorBindings, GLViewResolutionAndContextAttributes) {
    installView(1136, 640);
    ok("v = ge.Director:getInstance():getOpenGLView()");
    // Policy 3 keeps the design height: the scale is 640 / 640 = 1, and the width becomes 1136 / 1
    // = 1136 instead of the 960 asked for.
    ok("v:setDesignResolutionSize(960, 640, 3)");
    EXPECT_EQ(eval("v:getResolutionPolicy()"), "3");
    EXPECT_EQ(eval("v:getDesignResolutionSize().width"), "1136");
    EXPECT_EQ(eval("v:getScaleX()"), "1");
    EXPECT_EQ(eval("v:getFrameSize().width .. 'x' .. v:getFrameSize().height"), "1136x640");
    // Here both axes agree: 1136 / 568 = 2 and 640 / 320 = 2.
    ok("v:setDesignResolutionSize(568, 320, 0)");
    EXPECT_EQ(eval("v:getScaleX() .. ',' .. v:getScaleY()"), "2,2");
    // Unknown policies are refused (logged): nothing changes.
    ok("v:setDesignResolutionSize(284, 160, 7)");
    // Had the call been accepted, the scale would be 1136 / 284 = 4 and the policy 7, so "2,0"
    // shows that neither was touched.
    EXPECT_EQ(eval("v:getScaleX() .. ',' .. v:getResolutionPolicy()"), "2,0");
    EXPECT_EQ(eval("v:getViewName()"), "");
    ok("v:setViewName('main')");
    EXPECT_EQ(eval("v:getViewName()"), "main");
    // "end" is a reserved word: scripts index it.
    ok("v['end'](v)");

    // The policies by name.
    struct Policy {
        // The name scripts use, which differs from the engine's enumerator: EXACT_FIT is STRETCH
        // and SHOW_ALL is FIT. Only the numbers have to agree.
        const char* name;
        ge::ResolutionPolicy policy;
    } policies[] = {{"EXACT_FIT", ge::ResolutionPolicy::STRETCH},      {"NO_BORDER", ge::ResolutionPolicy::COVER},
                    {"SHOW_ALL", ge::ResolutionPolicy::FIT},           {"FIXED_HEIGHT", ge::ResolutionPolicy::KEEP_HEIGHT},
                    {"FIXED_WIDTH", ge::ResolutionPolicy::KEEP_WIDTH}, {"UNKNOWN", ge::ResolutionPolicy::UNSET}};
    for (const Policy& p : policies) {
        EXPECT_EQ(eval(std::string("ge.ResolutionPolicy.") + p.name), std::to_string(static_cast<int>(p.policy))) << p.name;
    }
    ok("v:setDesignResolutionSize(568, 320, ge.ResolutionPolicy.SHOW_ALL)");
    EXPECT_EQ(eval("v:getResolutionPolicy() == ge.ResolutionPolicy.SHOW_ALL"), "true");

    ok("attrs = ge.GLView:getGLContextAttrs()");
    EXPECT_EQ(eval("type(attrs.redBits) .. type(attrs.depthBits) .. type(attrs.stencilBits)"), "numbernumbernumber");
    // All the attributes are needed, so a table with redBits alone is refused. This message
    // carries no argument detail.
    EXPECT_EQ(run("ge.GLView:setGLContextAttrs({redBits = 8})"),
              "invalid arguments in function 'lua_ge_GLView_setGLContextAttrs'");
    EXPECT_EQ(run("ge.GLViewImpl:createWithRect('x', 5)"),
              "invalid arguments in function 'lua_ge_GLViewImpl_createWithRect': argument 2 is a number;"
              " it takes (string, Rect, number)");
}

TEST_F(DirectorBindings, DeviceAndApplication) {
    // The value depends on the machine, so only its type is checked.
    EXPECT_EQ(eval("type(ge.Device:getDPI())"), "number");
    EXPECT_EQ(run("ge.Device.getDPI()"), "ge.Device:getDPI has wrong number of arguments: -1, was expecting 0\n ");
    ok("ge.Device:setKeepScreenOn(true); ge.Device:setAccelerometerInterval(0.05)");
    // No application object in a test process.
    EXPECT_EQ(eval("ge.Application:getInstance()"), "nil");
}

// The smallest concrete application: it fills in the three lifecycle callbacks, and the test below
// never starts it. Having such an object alive is what makes getInstance return something other
// than nil.
class TestApplication : public ge::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST_F(DirectorBindings, TheApplicationIsAPlainObjectOfItsBoundClass) {
    // Keep this local to the test. The test above expects nil, so an instance that outlived this
    // body would make the result depend on the order of the tests.
    TestApplication application;
    ok("app = ge.Application:getInstance()");
    // The script sees the bound base class, since the C++ subclass has no binding.
    EXPECT_EQ(eval("tolua.type(app)"), "ge.Application");
    EXPECT_EQ(eval("rawequal(app, ge.Application:getInstance())"), "true");
    EXPECT_EQ(eval("app.retain"), "nil");
    EXPECT_EQ(eval("type(app:getCurrentLanguage())"), "number");
    EXPECT_EQ(eval("#app:getCurrentLanguageCode() <= 2"), "true");
    EXPECT_EQ(eval("app:getTargetPlatform()"), "4");
    EXPECT_EQ(eval("app:openURL('no scheme')"), "false");
    EXPECT_EQ(eval("type(app:isIOS64bit())"), "boolean");
}

TEST_F(DirectorBindings, CameraUnprojectsScreenPoints) {
    // The point (50, 50) is the centre of a 100x100 screen, so x and y come out near 0. Depth 0
    // lies on the near plane, at distance 1, and the camera looks down negative z, hence -1.
    ok("cam = ge.Camera:createPerspective(60, 1, 1, 100); "
       "p = cam:unproject({width = 100, height = 100}, {x = 50, y = 50, z = 0})");
    EXPECT_EQ(eval("math.abs(p.x) < 1e-4 and math.abs(p.y) < 1e-4"), "true");
    EXPECT_EQ(eval("math.floor(p.z * 1000 + 0.5) / 1000"), "-1");  // the near plane ahead of the camera
    EXPECT_EQ(run("cam:unproject({width = 1, height = 1})"),
              "ge.Camera:unproject has wrong number of arguments: 1, was expecting 2 \n");
}

TEST_F(DirectorBindings, ConsoleListensOnceFromScripts) {
    ok("c = ge.Director:getInstance():getConsole()");
    // Port 0 lets the system choose a free port, so parallel runs cannot collide. The second call
    // returns false because the console is already listening.
    EXPECT_EQ(eval("c:listenOnTCP(0)"), "true");
    EXPECT_EQ(eval("c:listenOnTCP(0)"), "false");
    ok("c:log('not sent'); c:stop()");
    EXPECT_FALSE(dir->getConsole()->isRunning());
}

TEST_F(DirectorBindings, ConsoleCommandsWrittenInLuaRunOnTheMainThread) {
    ok("c = ge.Director:getInstance():getConsole(); got = nil; "
       "c:addCommand({name = 'greet', help = 'says hello'}, function(fd, args) got = args end)");
    EXPECT_EQ(run("c:addCommand({name = 'x'})"),
              "ge.Console:addCommand has wrong number of arguments: 1, was expecting 2");
    EXPECT_EQ(run("c:addCommand({}, function() end)"), "invalid arguments in function 'lua_ge_Console_addCommand'");

    int server = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    // The zeroed address leaves the port at 0, so bind picks a free one. getsockname then writes
    // the chosen port back into the same variable, which connect uses further down.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ASSERT_TRUE(dir->getConsole()->listenOnFileDescriptor(server));

    int client = socket(AF_INET, SOCK_STREAM, 0);
    // The connection completes against the listen backlog, so this does not have to wait for the
    // console thread to accept.
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const char line[] = "greet to you\n";
    // The newline ends the command, and the length leaves out the terminating null. MSG_NOSIGNAL
    // turns a closed peer into a failed send instead of a signal that would kill the test process.
    ASSERT_EQ(send(client, line, sizeof line - 1, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof line - 1));
    // The console thread queues the call; the main thread's update runs it.
    for (int i = 0; i < 200 && eval("got") == "nil"; ++i) {
        // The wait is bounded: 200 rounds of 10 ms, about two seconds. If the command never
        // arrives, got stays nil and the check after the loop fails instead of hanging.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        dir->getScheduler()->update(0.01f);
    }
    EXPECT_EQ(eval("got"), "to you");
    close(client);
    dir->getConsole()->stop();
}

}  // namespace
}  // namespace luaservices
