#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "AudioCapture.h"
#include "LuaTestSupport.h"
#include "TestSupport.h"
#include "audio/AudioEngine.h"
#include "audio/AudioSession.h"
#include "audio/SimpleAudioEngine.h"
#include "core/Scheduler.h"
#include "scripting/lua-bindings/manual/LuaClassCache.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

using ge::experimental::AudioEngine;

namespace {

std::string sineWave(double seconds) {
    // 16-bit mono at the capture rate, a 441 Hz tone at half scale.
    const int rate = ge::test::kCaptureRate;
    const int frames = static_cast<int>(seconds * rate);
    std::string data;
    for (int i = 0; i < frames; ++i) {
        const int16_t v = static_cast<int16_t>(16383 * std::sin(2 * M_PI * 441.0 * i / rate));
        data.push_back(static_cast<char>(v & 0xFF));
        data.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return s;
    };
    return "RIFF" + le(36 + data.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) +
           le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(data.size(), 4) + data;
}

class AudioBindingsTest : public ge::test::LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        ge::audio::AudioSession::sharedInstance().reset();
        ge::lua::register_simpleaudio_module(L);
        ge::lua::register_audioengine_module(L);
        ge::lua::installClassCache(L);  // as the launch does
        path = dir.write("tone.wav", sineWave(0.2));
        lua_pushstring(L, path.c_str());
        lua_setglobal(L, "TONE");
    }
    void TearDown() override {
        simpleaudio::SimpleAudioEngine::end();
        AudioEngine::end();
        LuaTest::TearDown();
    }
    void tick() { director()->getScheduler()->update(0.06f); }

    ge::test::CaptureMode capture;
    ge::test::TempDir dir;
    std::string path;
};

TEST_F(AudioBindingsTest, SimpleAudioEngineFromLua) {
    ok("engine = ge.SimpleAudioEngine:getInstance()");
    EXPECT_EQ(eval("engine == ge.SimpleAudioEngine:getInstance()"), "true");
    EXPECT_EQ(eval("tolua.type(engine)"), "ge.SimpleAudioEngine");
    ok("id = engine:playEffect(TONE)");
    EXPECT_NE(eval("id"), "267312043");
    EXPECT_NE(eval("id"), "267313068");
    EXPECT_GT(ge::test::rms(ge::test::renderSeconds(0.1), 0), 1000.0);
    ok("engine:stopEffect(id)");
    ok("id2 = engine:playEffect(TONE, true, 2)");
    ALuint source = static_cast<ALuint>(std::stoul(eval("id2")));
    float pitch = 0, gain = 0;
    ALint looping = 0;
    alGetSourcef(source, AL_PITCH, &pitch);
    alGetSourcef(source, AL_GAIN, &gain);
    alGetSourcei(source, AL_LOOPING, &looping);
    EXPECT_FLOAT_EQ(pitch, 2.0f);
    EXPECT_FLOAT_EQ(gain, 1.0f);
    EXPECT_EQ(looping, AL_TRUE);
    EXPECT_EQ(eval("engine:playEffect('missing.wav')"), "267312043");

    ok("engine:setEffectsVolume(1.5)");
    EXPECT_EQ(eval("engine:getEffectsVolume()"), "1");
    ok("engine:playMusic(TONE, true)");
    EXPECT_EQ(eval("engine:isMusicPlaying()"), "true");
    ok("engine:stopMusic() engine:stopMusic(false) engine:stopMusic(nil)");
    EXPECT_EQ(eval("engine:isMusicPlaying()"), "false");
    EXPECT_NE(run("engine:preloadMusic()").find("ge.SimpleAudioEngine:preloadBackgroundMusic has wrong number of arguments: 0, was expecting 1"),
              std::string::npos);
    ok("ge.SimpleAudioEngine:destroyInstance()");
    ok("fresh = ge.SimpleAudioEngine:getInstance()");
    EXPECT_EQ(eval("fresh:isMusicPlaying()"), "false");
}

TEST_F(AudioBindingsTest, AudioEngineFromLua) {
    ok("id = geexp.AudioEngine:play2d(TONE)");
    EXPECT_EQ(eval("id"), "0");
    EXPECT_EQ(eval("geexp.AudioEngine:getVolume(id)"), "1");
    EXPECT_EQ(eval("geexp.AudioEngine:isLoop(id)"), "false");
    ok("looped = geexp.AudioEngine:play2d(TONE, true, 0.5)");
    EXPECT_EQ(eval("geexp.AudioEngine:getVolume(looped)"), "0.5");
    EXPECT_EQ(eval("geexp.AudioEngine:isLoop(looped)"), "true");
    ok("geexp.AudioEngine:stop(looped)");
    EXPECT_NE(run("geexp.AudioEngine.play2d(TONE)").find("geexp.AudioEngine:play2d has wrong number of arguments: 0, was expecting 1"),
              std::string::npos);

    ok("calls = {} geexp.AudioEngine:setFinishCallback(id, function(i, p) calls[#calls + 1] = {i, p} end)");
    for (int i = 0; i < 100 && eval("#calls") == "0"; ++i) {
        ge::test::renderSeconds(0.05);
        tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(eval("#calls"), "1");
    EXPECT_EQ(eval("calls[1][1]"), "0");
    EXPECT_EQ(eval("calls[1][2]"), path);
    EXPECT_EQ(eval("geexp.AudioEngine:getState(id)"), "-1");
    tick();
    EXPECT_EQ(eval("#calls"), "1");
}

// The finish function is released however the sound ends: an id that is not
// playing keeps nothing, a replaced function goes at once, and a stopped
// sound takes its function with it. Anything but a function is refused.
TEST_F(AudioBindingsTest, FinishFunctionsAreReleasedHoweverTheSoundEnds) {
    auto refs = [this] { return registryCount("toluafix_refid_function_mapping"); };
    const int before = refs();
    ok("geexp.AudioEngine:setFinishCallback(12345, function() end)");
    EXPECT_EQ(refs(), before) << "an id that is not playing";
    ok("looped = geexp.AudioEngine:play2d(TONE, true)");
    ok("geexp.AudioEngine:setFinishCallback(looped, function() end)");
    ok("geexp.AudioEngine:setFinishCallback(looped, function() end)");
    tick();
    EXPECT_EQ(refs(), before + 1) << "the replaced function";
    for (int i = 0; i < 100 && eval("geexp.AudioEngine:getState(looped)") != "1"; ++i) {
        tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(eval("geexp.AudioEngine:getState(looped)"), "1") << "playing";
    ok("geexp.AudioEngine:stop(looped)");
    tick();
    EXPECT_EQ(refs(), before) << "a stopped sound";
    EXPECT_NE(run("geexp.AudioEngine:setFinishCallback(looped, 'not a function')")
                  .find("invalid arguments in function 'lua_ge_audioengine_AudioEngine_setFinishCallback'"),
              std::string::npos);
}

TEST_F(AudioBindingsTest, ProfilesFromLua) {
    ok("p = geexp.AudioProfile:new()");
    EXPECT_EQ(eval("p.name"), "");
    EXPECT_EQ(eval("p.maxInstances"), "0");
    ok("p.name = '5' p.maxInstances = 1 p.minDelay = 0.25");
    EXPECT_EQ(eval("p.minDelay"), "0.25");
    ok("a = geexp.AudioEngine:play2d(TONE, false, 1, p)");
    EXPECT_EQ(eval("geexp.AudioEngine:play2d(TONE, false, 1, p)"), "-1");
    EXPECT_EQ(eval("geexp.AudioEngine:getProfile(5).maxInstances"), "1");
    EXPECT_EQ(eval("geexp.AudioEngine:getProfile(5).name"), "5");
    // A number is looked up as a name: the id of `a` names no profile.
    EXPECT_EQ(eval("geexp.AudioEngine:getProfile(a)"), "nil");
    EXPECT_EQ(eval("geexp.AudioEngine:getProfile('none')"), "nil");
    EXPECT_EQ(eval("geexp.AudioEngine:getDefaultProfile().maxInstances"), "0");
    ok("p.maxInstances = 'many'");
    EXPECT_EQ(eval("p.maxInstances"), "0");
    ok("p = nil collectgarbage()");
}

// The default profile belongs to the audio engine: a script that keeps it
// past the engine's end gets the self error, not the freed profile; a
// profile the script made itself lives on.
TEST_F(AudioBindingsTest, AProfileKeptPastTheEnginesEndRaises) {
    ok("kept = geexp.AudioEngine:getDefaultProfile(); own = geexp.AudioProfile:new(); own.name = 'mine'");
    EXPECT_EQ(eval("kept.maxInstances"), "0");
    ok("geexp.AudioEngine['end'](geexp.AudioEngine)");
    for (const char* access : {"return kept.name", "return kept.maxInstances", "return kept.minDelay",
                               "kept.name = 'x'", "kept.maxInstances = 2", "kept.minDelay = 1"}) {
        SCOPED_TRACE(access);
        EXPECT_NE(run(access).find("invalid 'self'"), std::string::npos);
    }
    EXPECT_EQ(eval("tolua.isnull(kept)"), "true");
    EXPECT_EQ(eval("own.name"), "mine");
    // The engine starts again with a new default profile and a new value of it.
    EXPECT_EQ(eval("geexp.AudioEngine:getDefaultProfile().maxInstances"), "0");
    ok("own = nil; collectgarbage()");
}

// A finish callback may end the engine, drop every cached file or stop every
// sound while other sounds finish in the same update: the update goes on
// safely (or stops, for an ended engine), and the engine plays again after.
TEST_F(AudioBindingsTest, FinishCallbacksMayEndUncacheOrStopEverything) {
    for (const char* action : {"A['end'](A)", "A:uncacheAll()", "A:stopAll()"}) {
        SCOPED_TRACE(action);
        ok("A = geexp.AudioEngine calls = 0");
        ok(std::string("for i = 1, 6 do local id = A:play2d(TONE) "
                       "A:setFinishCallback(id, function() calls = calls + 1 ") + action + " end) end");
        for (int i = 0; i < 100 && eval("calls") == "0"; ++i) {
            ge::test::renderSeconds(0.05);
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_NE(eval("calls"), "0");
        tick();
        // The engine (a new one after its end) plays and calls back again.
        ok("again = 0 id = A:play2d(TONE) A:setFinishCallback(id, function() again = again + 1 end)");
        EXPECT_NE(eval("id"), "-1");
        for (int i = 0; i < 100 && eval("again") == "0"; ++i) {
            ge::test::renderSeconds(0.05);
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(eval("again"), "1");
        AudioEngine::end();
    }
}

}  // namespace
