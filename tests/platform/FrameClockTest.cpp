/*
 * Drives the frame clock by hand and checks what the Director and the application do with the
 * frames it gives. A fixture builds an application, a small GL view and a started clock. Tests
 * then step the clock and read back frame counts, delta times, pixels, cancelled touches, script
 * chunks or Lua globals. The Director, screen, file utilities and script engine are process-wide,
 * so what a test changes there is put back or torn down before the next one. Ending the Director
 * only takes effect in a later frame, so every teardown needs a running clock and one more step.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "AudioCapture.h"
#include "GLTestContext.h"
#include "TestSupport.h"
#include "audio/SimpleAudioEngine.h"
#include "core/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerTouch.h"
#include "platform-linux/GLView.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Touch.h"
#include "core/ScriptEngine.h"
#include "platform-linux/EglSurface.h"
#include "platform-linux/EglView.h"
#include "platform-linux/FileUtilsLinux.h"
#include "platform-linux/GEDirectorCaller.h"
#include "platform-linux/GLViewImpl.h"
#include "platform-linux/Screen.h"
#include "renderer/GLStateCache.h"
#include "scene/Scene.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/ScriptCipher.h"
#include "scripting/lua-bindings/manual/ScriptKeys.h"

extern "C" {
#include "lauxlib.h"
}

namespace {

using ge::Director;
using ge::GEDirectorCaller;

// Launches successfully and ignores the background and foreground calls, so the clock tests see no
// effects from an application of their own.
class TestApplication : public ge::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// The cast is unchecked and relies on the Director singleton being a DisplayLinkDirector; it is
// needed to reach isInvalid().
ge::DisplayLinkDirector* displayLinkDirector() {
    return static_cast<ge::DisplayLinkDirector*>(Director::getInstance());
}

// A running application with a GL view over a 32 x 32 platform view at one
// pixel per point; the frame clock is started as the launch starts it.
template <typename App>
class FrameClockFixture : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but gtest still calls TearDown, which is why
    // TearDown checks the clock and eglView for null.
    void SetUp() override {
        ge::setLogToStdout(false);
        savedBounds = ge::Screen::getMainScreenBounds();
        savedScale = ge::Screen::getMainScreenScale();
        ge::Screen::setMainScreen(ge::Size(32, 32), 1.0f);
        eglView = ge::EglView::create(ge::Rect(0, 0, 32, 32), ge::EglSurface::kFormatRGBA8,
                                      ge::EglSurface::kDepth24Stencil8);
        ASSERT_NE(eglView, nullptr) << ge::EglSurface::getLastError();
        // This reference keeps the surface readable by pixel() until TearDown gives it up.
        eglView->retain();
        // A new context starts from GL's defaults.
        ge::GL::invalidateStateCache();
        view = ge::GLViewImpl::createWithEAGLView(eglView);
        ASSERT_NE(view, nullptr);
        Director::getInstance()->setOpenGLView(view);
        GEDirectorCaller::sharedDirectorCaller()->startMainLoop();
    }
    void TearDown() override {
        // The purge ends the view, which destroys the clock.
        if (GEDirectorCaller::current()) {
            // A test may have stopped the clock, and a stopped clock runs no frames. Without this
            // restart the step below would do nothing and the purge requested by end() would never
            // happen.
            GEDirectorCaller::current()->startMainLoop();
            Director::getInstance()->end();
            GEDirectorCaller::runStepped(1, 0);
        }
        EXPECT_EQ(GEDirectorCaller::current(), nullptr);
        if (eglView) eglView->release();
        // Frees what the test left in the autorelease pool now, while the application that takes
        // the pools down with it still exists.
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
        ge::Screen::setMainScreen(savedBounds.size, savedScale);
        ge::setLogToStdout(true);
    }

    // One pixel of the last frame, origin at the bottom left.
    ge::test::RGBA pixel(int x, int y) const {
        std::vector<uint8_t> bytes = eglView->getSurface()->readPixels(x, y, 1, 1);
        // A failed read comes back as transparent black, which cannot match the opaque colours the
        // tests expect.
        if (bytes.size() != 4) return {0, 0, 0, 0};
        return {bytes[0], bytes[1], bytes[2], bytes[3]};
    }

    // The application goes last: its end destroys the autorelease pools.
    App app;
    ge::EglView* eglView = nullptr;
    // No reference is held here, so a test that uses the view after the Director's end must retain
    // it first.
    ge::GLViewImpl* view = nullptr;
    ge::Rect savedBounds;
    float savedScale = 1.0f;
};

using FrameClockTest = FrameClockFixture<TestApplication>;

TEST_F(FrameClockTest, ARefreshRunsAFrameEveryIntervalRefreshes) {
    GEDirectorCaller* caller = GEDirectorCaller::current();
    // At 60 refreshes a second, 0.25 s is 15 refreshes, so 45 ticks give frames at 15, 30 and 45.
    caller->setAnimationInterval(0.25);
    std::vector<int> framesAt;
    for (int refresh = 1; refresh <= 45; ++refresh) {
        if (caller->tick()) framesAt.push_back(refresh);
    }
    EXPECT_EQ(framesAt, (std::vector<int>{15, 30, 45}));

    // Below a sixtieth of a second: every refresh, as fast as the screen goes.
    caller->setAnimationInterval(0.01);
    // 0.01 s is 0.6 of a refresh, which becomes 0. An interval of 0 must not stall the clock: both
    // ticks below run a frame.
    EXPECT_EQ(caller->interval(), 0);
    EXPECT_TRUE(caller->tick());
    EXPECT_TRUE(caller->tick());

    caller->stopMainLoop();
    // Stopping wins over the interval, even one that would run a frame on every refresh.
    EXPECT_FALSE(caller->tick());
}

TEST_F(FrameClockTest, IntervalsOutsideTheClocksRange) {
    // Values too large for an int saturate, because converting an out-of-range double to int is
    // undefined in C++.
    EXPECT_EQ(GEDirectorCaller::refreshesPerFrame(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(GEDirectorCaller::refreshesPerFrame(INFINITY), std::numeric_limits<int>::max());
    EXPECT_EQ(GEDirectorCaller::refreshesPerFrame(NAN), 0);
    EXPECT_EQ(GEDirectorCaller::refreshesPerFrame(-1), 0);

    GEDirectorCaller* caller = GEDirectorCaller::current();
    caller->setAnimationInterval(0.25);
    ge::test::LogCapture logs;
    // The setter does not store the 0 that refreshesPerFrame gives for these values. It keeps the
    // previous 15 and logs one line for each rejected call, hence two lines in total.
    for (double seconds : {-1.0, static_cast<double>(NAN)}) {
        caller->setAnimationInterval(seconds);
        EXPECT_EQ(caller->interval(), 15) << seconds;
    }
    EXPECT_EQ(logs.lines().size(), 2u);
    caller->stopMainLoop();
}

TEST_F(FrameClockTest, SteppedFramesAdvanceTheDirectorByTheDelta) {
    Director* director = Director::getInstance();
    director->runWithScene(ge::Scene::create());
    // Starting the animation set the clock to one frame per refresh.
    EXPECT_EQ(GEDirectorCaller::current()->interval(), 1);

    // Only the difference is compared, so the test does not depend on where the singleton's count
    // starts.
    const unsigned framesBefore = director->getTotalFrames();
    // The return value counts the clock's frames, including the one the Director skips: 4 are
    // returned while the total rises by 3.
    EXPECT_EQ(GEDirectorCaller::runStepped(4, 0.05), 4);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.05f);
    // The first frame after an animation start has no elapsed time and is skipped.
    EXPECT_EQ(director->getTotalFrames(), framesBefore + 3);

    // Without a delta a frame takes the clock's interval: 4 frames a second while paused.
    director->pause();
    // 15 refreshes at 60 a second make the 0.25 s delta expected below.
    EXPECT_EQ(GEDirectorCaller::current()->interval(), 15);
    EXPECT_EQ(GEDirectorCaller::runStepped(3, 0), 3);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.25f);
    director->resume();
    EXPECT_EQ(GEDirectorCaller::runStepped(3, 0), 3);
    // The Director counts whole microseconds.
    EXPECT_NEAR(director->getDeltaTime(), 1.0 / 60, 1e-6);
}

TEST_F(FrameClockTest, FramesDrawIntoTheViewsSurface) {
    Director::getInstance()->runWithScene(ge::Scene::create());
    // The scene has no nodes of its own, so the clear colour is what should show. It is GL state
    // and stays set for the frames that follow.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    // One frame would not be enough, since the first after an animation start is skipped.
    GEDirectorCaller::runStepped(3, 0);
    EXPECT_EQ(pixel(5, 5), (ge::test::RGBA{0, 255, 0, 255}));
    // The far corner of the 32 x 32 surface shows that the frame covers all of it.
    EXPECT_EQ(pixel(31, 31), (ge::test::RGBA{0, 255, 0, 255}));
}

TEST_F(FrameClockTest, RunsStopWhenTheObserverSaysSo) {
    Director::getInstance()->runWithScene(ge::Scene::create());
    std::vector<int> seen;
    // Frames are numbered from 1. Returning false ends the run after the current frame, and that
    // frame still counts, so this observer gives a result of 2.
    auto observer = [&seen](int frame) {
        seen.push_back(frame);
        return frame < 2;
    };
    EXPECT_EQ(GEDirectorCaller::runStepped(10, 0, observer), 2);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    seen.clear();
    // A count of 0 does not mean an empty run here: frames continue until the observer returns
    // false.
    EXPECT_EQ(GEDirectorCaller::runRealTime(0, observer), 2);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    // With an empty observer, the count alone ends the run.
    EXPECT_EQ(GEDirectorCaller::runRealTime(3, {}), 3);
}

TEST_F(FrameClockTest, EndingTheDirectorInAFrameEndsTheRunAndTheClock) {
    Director::getInstance()->runWithScene(ge::Scene::create());
    GEDirectorCaller::runStepped(2, 0);
    // The purge drops the Director's hold on the view, and the check on isOpenGLReady() below
    // still needs the object.
    view->retain();
    Director::getInstance()->end();
    // The purge ends the view from inside the frame; the clock goes with it.
    EXPECT_EQ(GEDirectorCaller::runStepped(5, 0), 1);
    EXPECT_EQ(GEDirectorCaller::current(), nullptr);
    EXPECT_FALSE(view->isOpenGLReady());
    view->release();
}

TEST_F(FrameClockTest, AStoppedClockRunsNothing) {
    GEDirectorCaller::current()->stopMainLoop();
    // Both kinds of run return at once with 0 instead of waiting for a clock that will not tick.
    EXPECT_EQ(GEDirectorCaller::runStepped(5, 0), 0);
    EXPECT_EQ(GEDirectorCaller::runRealTime(5, {}), 0);
}

// Records what the application tells the scripts.
class RecordingScriptEngine : public ge::ScriptEngineProtocol {
public:
    explicit RecordingScriptEngine(std::vector<std::string>* chunks) : _chunks(chunks) {}
    int executeString(const char* codes) override {
        // The text is copied into a std::string, so the record does not depend on the caller's
        // buffer.
        _chunks->push_back(codes);
        return 0;
    }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(ge::ScriptEvent*) override { return 0; }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(int, const char*) override { return false; }

private:
    // Not owned. The vector must outlive the engine's time as the installed one.
    std::vector<std::string>* _chunks;
};

using AppDelegateTest = FrameClockFixture<AppDelegate>;

TEST_F(AppDelegateTest, BackgroundStopsAndForegroundStartsTheAnimation) {
    std::vector<std::string> chunks;
    ge::ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&chunks));
    Director* director = Director::getInstance();
    director->runWithScene(ge::Scene::create());
    GEDirectorCaller::runStepped(3, 0);

    app.applicationDidEnterBackground();
    EXPECT_TRUE(displayLinkDirector()->isInvalid());
    // The clock keeps running; the Director skips its frames.
    EXPECT_TRUE(GEDirectorCaller::current()->isRunning());
    const unsigned frames = director->getTotalFrames();
    EXPECT_EQ(GEDirectorCaller::runStepped(3, 0), 3);
    EXPECT_EQ(director->getTotalFrames(), frames);

    app.applicationWillEnterForeground();
    EXPECT_FALSE(displayLinkDirector()->isInvalid());
    EXPECT_TRUE(GEDirectorCaller::current()->isRunning());
    GEDirectorCaller::runStepped(3, 0);
    // Returning to the foreground starts the animation again, so the first of the three frames is
    // skipped and two are counted.
    EXPECT_EQ(director->getTotalFrames(), frames + 2);

    // The flag is true on the way to the background and false on the way back. The leading test
    // makes each chunk do nothing when the scripts define no such function.
    EXPECT_EQ(chunks, (std::vector<std::string>{"if __G__ONBACKGROUND__ then __G__ONBACKGROUND__(true) end",
                                                "if __G__ONBACKGROUND__ then __G__ONBACKGROUND__(false) end"}));
    // TearDown still runs a frame after chunks has gone out of scope, so the engine that points to
    // it must be taken out first.
    ge::ScriptEngineManager::getInstance()->removeScriptEngine();
}

TEST_F(AppDelegateTest, TheBackgroundMusicPausesInTheBackgroundAndResumesInTheForeground) {
    ge::test::CaptureMode capture;
    ge::test::TempDir dir;
    std::string wave = "RIFF";
    const uint32_t dataBytes = 44100;  // 0.5 s of 16-bit mono at 44100 Hz
    // Appends the low n bytes of v, lowest first, as WAV files require: le(44100, 4) adds 44 AC 00
    // 00 in hex.
    auto le = [&wave](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) wave.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // The RIFF size leaves out the first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
    // the data header make 36, plus the samples.
    le(36 + dataBytes, 4);
    wave += "WAVEfmt ";
    le(16, 4);
    le(1, 2);       // linear PCM
    le(1, 2);       // mono
    le(44100, 4);   // frames per second
    le(88200, 4);   // bytes per second
    le(2, 2);       // bytes per frame
    le(16, 2);      // bits
    wave += "data";
    le(dataBytes, 4);
    // A square wave of 50 samples up and 50 down. The cast wraps -8000 modulo 2^32, and its low
    // two bytes, C0 E0, are the 16-bit two's complement form.
    for (uint32_t i = 0; i < dataBytes / 2; ++i) le(static_cast<uint32_t>(i % 100 < 50 ? 8000 : -8000), 2);
    const std::string path = dir.write("music.wav", wave);

    auto* audio = simpleaudio::SimpleAudioEngine::getInstance();
    // The music loops, so the half second of sound cannot run out by itself and be mistaken for a
    // pause.
    audio->playBackgroundMusic(path.c_str(), true);
    ASSERT_TRUE(audio->isBackgroundMusicPlaying());
    app.applicationDidEnterBackground();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    app.applicationWillEnterForeground();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    simpleaudio::SimpleAudioEngine::end();
}

TEST_F(AppDelegateTest, EnteringTheBackgroundCancelsTheTouchesStillDown) {
    Director* director = Director::getInstance();
    director->runWithScene(ge::Scene::create());
    GEDirectorCaller::runStepped(1, 0);

    std::vector<int> cancelled;
    auto* listener = ge::EventListenerTouchAllAtOnce::create();
    listener->onTouchesCancelled = [&cancelled](const std::vector<ge::Touch*>& touches, ge::Event*) {
        for (ge::Touch* touch : touches) cancelled.push_back(touch->getId());
    };
    // A fixed-priority listener belongs to no node, so the test removes it itself at the end.
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    // Two fingers go down and the app leaves the foreground before they lift.
    ge::GLView* glView = director->getOpenGLView();
    intptr_t ids[] = {101, 102};
    float xs[] = {4, 8};
    float ys[] = {4, 8};
    glView->handleTouchesBegin(2, ids, xs, ys);
    app.applicationDidEnterBackground();
    EXPECT_EQ(cancelled.size(), 2u);

    // Nothing is left to cancel, and the freed slots take new touches.
    app.applicationWillEnterForeground();
    app.applicationDidEnterBackground();
    EXPECT_EQ(cancelled.size(), 2u);
    app.applicationWillEnterForeground();
    // The same ids go down again and are then lifted, which leaves no touch pending for the
    // teardown.
    glView->handleTouchesBegin(2, ids, xs, ys);
    float ends[] = {5, 9};
    glView->handleTouchesEnd(2, ids, ends, ends);
    director->getEventDispatcher()->removeEventListener(listener);
}

// The Lua global `name` as text ("nil" when unset).
std::string luaGlobal(const char* name) {
    // Valid only while the installed engine is the Lua one, so call this after the application has
    // launched.
    auto* engine = static_cast<ge::LuaEngine*>(ge::ScriptEngineManager::getInstance()->getScriptEngine());
    lua_State* L = engine->getLuaStack()->getLuaState();
    lua_getglobal(L, name);
    // lua_isstring also accepts numbers. Other values give their type name, such as "function".
    // The copy is made before the pop because Lua guarantees the pointer only while the value is
    // on the stack.
    std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
    lua_pop(L, 1);
    return value;
}

TEST_F(AppDelegateTest, LaunchRunsTheSignedEntryScriptFromTheWritableFolder) {
    ge::test::TempDir dir;
    auto* files = static_cast<ge::FileUtilsLinux*>(ge::FileUtils::getInstance());
    const std::string oldWritable = files->getWritablePath();
    files->setWritablePath(dir.str());
    // Downloaded scripts arrive signed, in the writable folder.
    dir.write("src/main.lua", ge::lua::encryptScript("launched = 'yes'; hasMd5 = type(require('md5').sum)",
                                                      ge::lua::scriptKey(), ge::lua::scriptSign()));

    EXPECT_TRUE(app.applicationDidFinishLaunching());
    // Calling front() on an empty vector is undefined, so the test stops here if the launch added
    // no path.
    ASSERT_FALSE(files->getSearchPaths().empty());
    EXPECT_EQ(files->getSearchPaths().front(), files->getWritablePath());
    // The view the controller set is kept.
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), view);
    ge::ScriptEngineProtocol* engine = ge::ScriptEngineManager::getInstance()->getScriptEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->getScriptType(), ge::kScriptTypeLua);
    // The global can only be set if the script was found, decrypted and run.
    EXPECT_EQ(luaGlobal("launched"), "yes");
    EXPECT_EQ(luaGlobal("hasMd5"), "function");

    // The launch put this test's temporary folder on the shared search paths, so they are emptied
    // for later tests.
    files->setSearchPaths({});
    files->setWritablePath(oldWritable);
}

TEST_F(AppDelegateTest, AMissingEntryScriptDoesNotStopTheLaunch) {
    ge::test::TempDir dir;
    auto* files = static_cast<ge::FileUtilsLinux*>(ge::FileUtils::getInstance());
    const std::string oldWritable = files->getWritablePath();
    files->setWritablePath(dir.str());
    // The writable folder is empty, so there is no entry script to find there, yet the launch must
    // still report success.
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    // Entering the background with no handler defined in the scripts is harmless.
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    EXPECT_EQ(luaGlobal("__G__ONBACKGROUND__"), "nil");
    files->setSearchPaths({});
    files->setWritablePath(oldWritable);
}

// Uses no fixture, because the fixture's SetUp would already have given the Director a view.
TEST(AppDelegateLaunch, MakesItsOwnViewWhenNoneIsSet) {
    ge::setLogToStdout(false);
    ge::test::TempDir dir;
    auto* files = static_cast<ge::FileUtilsLinux*>(ge::FileUtils::getInstance());
    files->setWritablePath(dir.str());
    const ge::Rect savedBounds = ge::Screen::getMainScreenBounds();
    const float savedScale = ge::Screen::getMainScreenScale();
    ge::Screen::setMainScreen(ge::Size(320, 568), 1.0f);
    {
        AppDelegate app;
        // The attributes must be in place before run() creates the view, whose surface formats are
        // checked below.
        app.initGLContextAttrs();
        // run() returns after the launch instead of blocking, so the test steps the remaining
        // frame itself.
        EXPECT_EQ(app.run(), 0);
        ge::GLView* view = Director::getInstance()->getOpenGLView();
        ASSERT_NE(view, nullptr);
        // The frame is landscape although the screen is set to portrait, and twice its 568 x 320
        // points although the scale is 1.
        EXPECT_EQ(view->getFrameSize().width, 1136);
        EXPECT_EQ(view->getFrameSize().height, 640);
        EXPECT_TRUE(GEDirectorCaller::current()->isRunning());
        // The context attributes asked for RGBA8 with depth 24 and stencil 8.
        ge::EglSurface* surface = static_cast<ge::EglView*>(view->getEAGLView())->getSurface();
        EXPECT_EQ(surface->getPixelFormat(), ge::EglSurface::kFormatRGBA8);
        EXPECT_EQ(surface->getDepthFormat(), ge::EglSurface::kDepth24Stencil8);
        // There is no TearDown here, so the test requests the end and runs the frame that carries
        // it out, before the application leaves scope.
        Director::getInstance()->end();
        GEDirectorCaller::runStepped(1, 0);
        EXPECT_EQ(GEDirectorCaller::current(), nullptr);
    }
    ge::Screen::setMainScreen(savedBounds.size, savedScale);
    // Dropping the instance discards the changed writable path and search paths together, so
    // neither was saved.
    ge::FileUtils::destroyInstance();
    ge::setLogToStdout(true);
}

}  // namespace
