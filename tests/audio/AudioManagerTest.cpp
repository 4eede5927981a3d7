/*
 * Drives the audio manager, its property faders and the two simple audio front ends through
 * OpenAL, and judges them by rendered samples as well as by reported state. The fixture resets the
 * audio session and writes two tone files; a test plays them, renders short stretches and reads
 * levels or the player's position. Music is refilled by a thread of its own, so rendering is mixed
 * with short real waits. The session, the manager and the simple engine are shared by the whole
 * process, so they are ended or reset after each test.
 */
#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "AudioCapture.h"
#include "AudioFixtures.h"
#include "EngineTest.h"
#include "TestSupport.h"
#include "app/NotificationCenter.h"
#include "audio/AudioManager.h"
#include "audio/LongAudioPlayer.h"
#include "audio/PropertyModifier.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/SimpleAudioPlatform.h"
#include "core/RefPtr.h"
#include "core/Scheduler.h"

using namespace ge::audio;
using ge::test::TempDir;

namespace {

// The members are built before SetUp runs, so capture mode and the log capture are in place before
// the test makes a manager, and they go only after TearDown has ended it.
class AudioManagerTest : public ge::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AudioSession::sharedInstance().reset();
        CDAudioManager::setRetryPause(std::chrono::milliseconds(0));
        music = dir.write("music.wav", ge::test::waveBytes({1, 16, ge::test::kCaptureRate},
                                                           ge::test::toBytes(ge::test::sine(1, ge::test::kCaptureRate, 2.0, 441, 0.5))));
        effect = dir.write("effect.wav", ge::test::waveBytes({1, 16, ge::test::kCaptureRate},
                                                             ge::test::toBytes(ge::test::sine(1, ge::test::kCaptureRate, 1.0, 441, 0.5))));
    }
    // The session is reset after the manager has ended, so that whatever the ending does to the
    // session is wiped as well. The base fixture was set up first and goes last.
    void TearDown() override {
        simpleaudio::SimpleAudioEngine::end();
        CDAudioManager::end();
        AudioSession::sharedInstance().reset();
        EngineTest::TearDown();
    }
    // Renders `seconds` in 0.05 s steps, letting the music thread refill.
    double playFor(double seconds) {
        // The result is the mean of channel 0's RMS over the steps. An RMS is never negative, so a
        // result of exactly 0.0 means that each step was silent.
        double sum = 0.0;
        int steps = 0;
        for (double t = 0.0; t < seconds; t += 0.05, ++steps) {
            sum += ge::test::rms(ge::test::renderSeconds(0.05), 0);
            // Rendering can run faster than the sound it makes would last, so without this wait
            // the music thread could fall behind and leave gaps.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return steps ? sum / steps : 0.0;
    }
    double musicTime(CDAudioManager* manager) { return manager->backgroundMusic()->audioSourcePlayer()->currentTime(); }

    ge::test::CaptureMode capture;
    TempDir dir;
    std::string music, effect;
    ge::test::LogCapture log;
};

TEST_F(AudioManagerTest, ModesChooseTheCategoryAndWhetherMusicMayPlay) {
    struct Case {
        int mode;
        bool otherAudio;
        const char* category;
        bool music;
    };
    // With kCDModeMusicIfNoOtherAudio the flag decides: without other audio it takes the solo
    // category and allows music, with it the category that mixes and no music. The last row passes
    // a bare number instead of a mode constant and expects the same outcome as effects only.
    const Case cases[] = {
        {kCDModeEffectsOnly, false, AVAudioSessionCategoryAmbient, false},
        {kCDModeEffectsAndMusic, true, AVAudioSessionCategorySoloAmbient, true},
        {kCDModeMusicIfNoOtherAudio, false, AVAudioSessionCategorySoloAmbient, true},
        {kCDModeMusicIfNoOtherAudio, true, AVAudioSessionCategoryAmbient, false},
        {kCDModeMediaPlayback, false, AVAudioSessionCategoryPlayback, true},
        {kCDModePlayAndRecord, false, AVAudioSessionCategoryPlayAndRecord, true},
        {99, true, AVAudioSessionCategoryAmbient, false},
    };
    CDAudioManager* manager = CDAudioManager::sharedManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        AudioSession::sharedInstance().setOtherAudioPlaying(c.otherAudio);
        manager->setMode(c.mode);
        EXPECT_EQ(AudioSession::sharedInstance().category(), c.category);
        EXPECT_EQ(manager->willPlayBackgroundMusic(), c.music);
    }
    AudioSession::sharedInstance().setRoute("");
    EXPECT_TRUE(manager->isDeviceMuted());
}

// A refused play still loads the track. The point is that neither a second play of the loaded
// track nor a resume slips past the refusal.
TEST_F(AudioManagerTest, MusicWaitsWhenOtherAudioPlaysEvenWhenReplayed) {
    AudioSession::sharedInstance().setOtherAudioPlaying(true);
    CDAudioManager* manager = CDAudioManager::sharedManager();
    manager->playBackgroundMusic(music, true);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_EQ(manager->backgroundMusic()->state(), kCDLongAudioLoaded);
    manager->playBackgroundMusic(music, true);  // the loaded track again
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_EQ(playFor(0.1), 0.0);
}

TEST_F(AudioManagerTest, MusicTransport) {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    manager->playBackgroundMusic(music, false);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_GT(playFor(0.3), 1000.0);
    EXPECT_GT(musicTime(manager), 0.2);

    manager->playBackgroundMusic(music, false);  // restarts from the start
    EXPECT_LT(musicTime(manager), 0.01);
    playFor(0.2);

    manager->pauseBackgroundMusic();
    // Taken after the pause and compared again after 0.1 s of rendering, so a position that ran on
    // during the pause would miss the 0.01 s tolerance.
    const double pausedAt = musicTime(manager);
    EXPECT_EQ(playFor(0.1), 0.0);
    manager->resumeBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_NEAR(musicTime(manager), pausedAt, 0.01);

    // Unlike a pause, a stop leaves nothing for the resume to take up.
    manager->stopBackgroundMusic();
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, MusicThatEndsCallsTheCompletionListener) {
    const std::string shortTrack = dir.write("short.wav", ge::test::waveBytes({1, 16, 44100},
                                                         ge::test::toBytes(ge::test::sine(1, 44100, 0.15, 441, 0.5))));
    CDAudioManager* manager = CDAudioManager::sharedManager();
    int finished = 0;
    manager->setBackgroundMusicCompletionListener([&] { ++finished; });
    manager->playBackgroundMusic(shortTrack, false);
    // The track lasts 0.15 s and playFor(0.05) is one step, so the end is due after about three
    // rounds. The limit of 20 rounds keeps a listener that is never called from hanging the test.
    for (int i = 0; i < 20 && finished == 0; ++i) {
        playFor(0.05);
        director->getScheduler()->update(0.016f);
    }
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

// Resigning saves the position, silences the music and changes the category; becoming active
// undoes this. The posted notifications alone bring it about, as the test calls neither pause nor
// resume in between.
TEST_F(AudioManagerTest, PausingOnResignResumesWhereItWas) {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    manager->setResignBehavior(kCDResignPause, true);
    manager->playBackgroundMusic(music, true);
    playFor(0.3);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(UIApplicationWillResignActiveNotification);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_EQ(AudioSession::sharedInstance().category(), AVAudioSessionCategoryAmbient);
    const double at = manager->backgroundMusic()->systemPauseLocation;
    EXPECT_GT(at, 0.2);
    center.post(UIApplicationDidBecomeActiveNotification);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_NEAR(musicTime(manager), at, 0.01);
    EXPECT_EQ(AudioSession::sharedInstance().category(), AVAudioSessionCategorySoloAmbient);

    // Music that was paused stays silent.
    manager->pauseBackgroundMusic();
    // Only music that the resign itself interrupted may come back, so a pause made before it has
    // to survive both notifications.
    center.post(UIApplicationWillResignActiveNotification);
    center.post(UIApplicationDidBecomeActiveNotification);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, MuteAndEnabledReachEveryPart) {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    manager->playBackgroundMusic(music, true);
    manager->setMute(true);
    EXPECT_TRUE(manager->soundEngine()->mute());
    EXPECT_TRUE(manager->audioSourceForChannel(0)->mute());
    EXPECT_TRUE(manager->audioSourceForChannel(1)->mute());
    EXPECT_EQ(playFor(0.1), 0.0);
    manager->setMute(false);
    EXPECT_GT(playFor(0.2), 1000.0);

    // Mute left the track running unheard, but disabling stops it and takes it back to the start.
    // Enabling again permits sound and starts nothing.
    manager->setEnabled(false);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_LT(musicTime(manager), 0.01);
    EXPECT_FALSE(manager->soundEngine()->enabled());
    manager->setEnabled(true);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, InterruptionsDropAndRestoreTheContext) {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    ASSERT_NE(alcGetCurrentContext(), nullptr);
    AudioSession::sharedInstance().beginInterruption();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(AudioSession::sharedInstance().isActive());
    int attempts = 0;
    // A request to deactivate succeeds through !active and is not counted. Requests to activate
    // are: attempts 1 and 2 fail, and at the third 3 >= 3 holds, so the retries stop there.
    AudioSession::sharedInstance().setActivationResult([&](bool active) { return !active || ++attempts >= 3; });
    AudioSession::sharedInstance().endInterruption();
    EXPECT_EQ(attempts, 3);
    EXPECT_TRUE(AudioSession::sharedInstance().isActive());
    EXPECT_EQ(alcGetCurrentContext(), manager->soundEngine()->openALContext());

    attempts = 0;
    AudioSession::sharedInstance().beginInterruption();
    // Activation would first succeed at attempt 101, far past the point where the manager gives
    // up, so this run shows the limit itself.
    AudioSession::sharedInstance().setActivationResult([&](bool active) { return !active || ++attempts > 100; });
    AudioSession::sharedInstance().endInterruption();
    EXPECT_EQ(attempts, 11);  // given up, the context restored all the same
    EXPECT_NE(alcGetCurrentContext(), nullptr);
}

TEST_F(AudioManagerTest, AsynchronousInitialisationRunsOnce) {
    // The manager's state outlives `end`: only a process that has not made
    // a manager yet (as ctest runs each test) can start one asynchronously.
    if (CDAudioManager::sharedManagerState() != kCDManagerUninitialised) GTEST_SKIP() << "a manager was made before";
    int announced = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kCDN_AudioManagerInitialised, [&](const platform::Notification&) { ++announced; });
    CDAudioManager::initAsynchronously(kCDModeEffectsAndMusic);
    // The state has to change before initAsynchronously returns; otherwise the second call could
    // start a second initialisation.
    EXPECT_NE(CDAudioManager::sharedManagerState(), kCDManagerUninitialised);
    CDAudioManager::initAsynchronously(kCDModeEffectsAndMusic);
    CDAudioManager::waitForInitialisation();
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kCDManagerInitialised);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(AudioSession::sharedInstance().category(), AVAudioSessionCategorySoloAmbient);
    // The callback refers to the local announced, so it has to go before the test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The ids run like this: the effect gets 0, the missing file is refused, the music gets 1, and the
// third file gets the released 0 instead of 2.
TEST_F(AudioManagerTest, BufferIdsAreRecycled) {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    auto buffers = ge::RefPtr<CDBufferManager>::adopt(new CDBufferManager(manager->soundEngine()));
    // With false the call only looks the file up, and one not loaded yet gives kCDNoBuffer. The
    // two calls with true then return the same id, so a loaded file does not use up a second
    // buffer.
    EXPECT_EQ(buffers->bufferForFile(effect, false), kCDNoBuffer);
    EXPECT_EQ(buffers->bufferForFile(effect, true), 0);
    EXPECT_EQ(buffers->bufferForFile(effect, true), 0);
    EXPECT_EQ(buffers->bufferForFile(dir.str() + "/missing.wav", true), kCDNoBuffer);
    EXPECT_EQ(buffers->bufferForFile(music, true), 1);  // the refused id comes back
    buffers->releaseBufferForFile(effect);
    EXPECT_FALSE(manager->soundEngine()->validateBufferId(0));
    const std::string third = dir.write("third.wav", ge::test::waveBytes({}, std::vector<uint8_t>(100)));
    EXPECT_EQ(buffers->bufferForFile(third, true), 0);
}

TEST_F(AudioManagerTest, InterruptTargetGroupsPassChangesOnOnce) {
    // Counts the setter calls, because a change passed on twice would leave the same stored value
    // and go unnoticed.
    struct Target : CDAudioInterruptProtocol {
        bool m = false, e = true;
        int calls = 0;
        bool mute() const override { return m; }
        void setMute(bool v) override { m = v; ++calls; }
        bool enabled() const override { return e; }
        void setEnabled(bool v) override { e = v; ++calls; }
    } a, b;
    auto group = ge::RefPtr<CDAudioInterruptTargetGroup>::adopt(new CDAudioInterruptTargetGroup());
    // The group is muted while still empty, so the state can reach the first target only when that
    // target is added.
    group->setMute(true);
    group->addAudioInterruptTarget(&a);
    EXPECT_TRUE(a.m);
    group->addAudioInterruptTarget(&b);
    group->setEnabled(false);
    group->setEnabled(false);
    EXPECT_FALSE(a.e);
    EXPECT_FALSE(b.e);
    // Joining hands b the mute and enabled states, which makes two calls, and the first
    // setEnabled(false) is the third. The repeated one changes nothing and is not passed on.
    EXPECT_EQ(b.calls, 3);
    // A removed target keeps the state it had last: a stays muted while b follows the group.
    group->removeAudioInterruptTarget(&a);
    group->setMute(false);
    EXPECT_TRUE(a.m);
    EXPECT_FALSE(b.m);
}

// ---- faders

TEST(CDFloatInterpolatorTest, CurvesAtTheirKnownPoints) {
    // The exponential curve differs by direction. Rising from 0 to 1 at t = 0.5 it gives 2^(10 *
    // (0.5 - 1)) - 0.001 = 0.03025, falling it gives 2^(-10 * 0.5) = 0.03125. The rising formula
    // alone would end at 0.999, so the rows for t = 0 and t = 1 demand the exact start and end.
    struct Case {
        int type;
        float start, end, t, expected;
    };
    const Case cases[] = {
        {kCDInterpolationLinear, 1.0f, 0.0f, 0.5f, 0.5f},
        {kCDInterpolationLinear, 1.0f, 0.0f, 1.0f, 0.0f},
        {kCDInterpolationExponential, 0.0f, 1.0f, 0.0f, 0.0f},
        {kCDInterpolationExponential, 0.0f, 1.0f, 0.5f, 0.03025f},
        {kCDInterpolationExponential, 0.0f, 1.0f, 1.0f, 1.0f},
        {kCDInterpolationExponential, 1.0f, 0.0f, 0.0f, 1.0f},
        {kCDInterpolationExponential, 1.0f, 0.0f, 0.5f, 0.03125f},
        {kCDInterpolationSCurve, 0.0f, 10.0f, 0.5f, 5.0f},
        {kCDInterpolationSCurve, 0.0f, 10.0f, 0.2f, 1.04f},
        {kCDInterpolationSCurve, 0.0f, 10.0f, 1.7f, 10.0f},
        {kCDInterpolationLinear, 0.0f, 3.0f, NAN, 3.0f},
        {7, 2.0f, 3.0f, 0.5f, 0.0f},
    };
    // The S-curve is 3t^2 - 2t^3: at 0.2 that is 0.12 - 0.016 = 0.104, and times 10 it is 1.04. A
    // t of 1.7 or NaN gives the end value, and type 7 gives 0, which is neither its start nor its
    // end.
    for (const Case& c : cases) {
        auto interpolator = ge::RefPtr<CDFloatInterpolator>::adopt(new CDFloatInterpolator(c.type, c.start, c.end));
        EXPECT_NEAR(interpolator->interpolate(c.t), c.expected, 1e-6) << c.type << " at " << c.t;
    }
}

// modify(t) turns t into a value between start and end and sets it on the target. The test passes
// t by hand, so no clock is involved.
TEST_F(AudioManagerTest, FadersMoveTheirPropertyAndStopAtTheEnd) {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    CDSoundEngine* engine = manager->soundEngine();
    auto buffers = ge::RefPtr<CDBufferManager>::adopt(new CDBufferManager(engine));
    const int buffer = buffers->bufferForFile(effect, true);
    ge::RefPtr<CDSoundSource> source(engine->soundSourceForSound(buffer, 0));
    ASSERT_TRUE(source);
    // Looped so that the sound cannot run out; when it stops, the fader has stopped it.
    source->setLooping(true);
    source->play();

    auto fader = ge::RefPtr<CDSoundSourceFader>::adopt(new CDSoundSourceFader(source.get(), kCDInterpolationLinear, 1.0f, 0.0f));
    fader->setStopTargetWhenComplete(true);
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.5f);
    EXPECT_TRUE(source->isPlaying());
    // A t past the end counts as 1, so the gain is the end value 0 and not 1 - 1.7 = -0.7.
    // Reaching the end also triggers the stop.
    fader->modify(1.7f);
    EXPECT_FLOAT_EQ(source->gain(), 0.0f);
    EXPECT_FALSE(source->isPlaying());
    fader->setEndValue(0.25f);
    EXPECT_FLOAT_EQ(fader->endValue(), 0.25f);
    EXPECT_FLOAT_EQ(fader->startValue(), 1.0f);

    auto panner = ge::RefPtr<CDSoundSourcePanner>::adopt(new CDSoundSourcePanner(source.get(), kCDInterpolationLinear, -1.0f, 1.0f));
    // A quarter of the way from -1 to 1 is -1 + 2 * 0.25 = -0.5.
    panner->modify(0.25f);
    EXPECT_FLOAT_EQ(source->pan(), -0.5f);
    auto bender = ge::RefPtr<CDSoundSourcePitchBender>::adopt(
        new CDSoundSourcePitchBender(source.get(), kCDInterpolationLinear, 1.0f, 2.0f));
    bender->modify(0.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    auto master = ge::RefPtr<CDSoundEngineFader>::adopt(new CDSoundEngineFader(engine, kCDInterpolationLinear, 1.0f, 0.5f));
    master->modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);

    manager->playBackgroundMusic(music, true);
    auto musicFader = ge::RefPtr<CDLongAudioSourceFader>::adopt(
        new CDLongAudioSourceFader(manager->backgroundMusic(), kCDInterpolationLinear, 1.0f, 0.0f));
    musicFader->setStopTargetWhenComplete(true);
    musicFader->modify(1.0f);
    EXPECT_FLOAT_EQ(manager->backgroundMusic()->volume(), 0.0f);
    // The finished fade leaves the music paused and not stopped, which is why the resume below can
    // start it again.
    EXPECT_TRUE(manager->backgroundMusic()->paused());
    manager->backgroundMusic()->setVolume(1.0f);
    manager->resumeBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
}

// ---- the simple audio engine

TEST_F(AudioManagerTest, SimpleAudioClampsVolumesAndStartsAfreshAfterEnd) {
    auto* engine = simpleaudio::SimpleAudioEngine::getInstance();
    EXPECT_EQ(simpleaudio::SimpleAudioEngine::getInstance(), engine);
    // Values outside 0 to 1 are stored as the nearer limit, and NaN is stored as 1.
    const std::pair<float, float> cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {NAN, 1.0f}};
    for (auto [given, stored] : cases) {
        engine->setEffectsVolume(given);
        EXPECT_FLOAT_EQ(engine->getEffectsVolume(), stored) << given;
        engine->setBackgroundMusicVolume(given);
        EXPECT_FLOAT_EQ(engine->getBackgroundMusicVolume(), stored) << given;
    }
    engine->playBackgroundMusic(music.c_str(), true);
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
    engine->stopBackgroundMusic(true);
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    simpleaudio::SimpleAudioEngine::end();
    engine = simpleaudio::SimpleAudioEngine::getInstance();
    EXPECT_FLOAT_EQ(engine->getBackgroundMusicVolume(), 1.0f);
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, SimpleAudioEffectsAreHeardAndMissingFilesAreMuted) {
    auto* engine = simpleaudio::SimpleAudioEngine::getInstance();
    // A missing file still yields an id that the caller can hand back: stopping it is accepted and
    // the output stays silent.
    const unsigned int missing = engine->playEffect((dir.str() + "/missing.wav").c_str());
    EXPECT_EQ(missing, 267312043u);
    engine->stopEffect(missing);
    EXPECT_EQ(ge::test::rms(ge::test::renderSeconds(0.05), 0), 0.0);

    const unsigned int id = engine->playEffect(effect.c_str(), true);
    EXPECT_NE(id, kCDSoundMuted);
    EXPECT_NE(id, kCDNoSource);
    EXPECT_GT(ge::test::rms(ge::test::renderSeconds(0.1), 0), 1000.0);
    engine->pauseEffect(id);
    // This stretch is thrown away, as it may still hold the tail of the sound and the check after
    // it asks for exact silence.
    ge::test::renderSeconds(0.05);
    EXPECT_EQ(ge::test::rms(ge::test::renderSeconds(0.05), 0), 0.0);
    engine->resumeEffect(id);
    EXPECT_GT(ge::test::rms(ge::test::renderSeconds(0.1), 0), 1000.0);
    engine->stopEffect(id);
    ge::test::renderSeconds(0.05);
    EXPECT_EQ(ge::test::rms(ge::test::renderSeconds(0.05), 0), 0.0);
    engine->unloadEffect(effect.c_str());
    engine->preloadEffect(effect.c_str());
    EXPECT_NE(engine->playEffect(effect.c_str()), kCDSoundMuted);
}

// A loop count of -1 means repeating without end. The track is started through the front end in
// ge::audio and read back from the shared manager, so both must use the same music source.
TEST_F(AudioManagerTest, TheOneArgumentMusicCallLoops) {
    ge::audio::SimpleAudioEngine::sharedEngine()->playBackgroundMusic(music);
    EXPECT_EQ(CDAudioManager::sharedManager()->backgroundMusic()->numberOfLoops(), -1);
}

}  // namespace
