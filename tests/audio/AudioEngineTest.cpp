/*
 * Plays generated sound files through the real engine and checks its ids, limits, controls,
 * looping, streaming and shutdown. Files are decoded away from the test's thread, so a test starts
 * a sound, runs the scheduler until it plays, and then pulls mixed samples with renderSeconds to
 * measure them. Ended sounds and load results are taken up in scheduler steps, which makes the
 * order render, then tick, matter. The engine, its instance limit and its clock are static and
 * shared between tests, so the fixture puts them back after each one. The cache tests go below the
 * engine and call the loader, a player's lock and OpenAL directly.
 */
#include <AL/al.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "AudioCapture.h"
#include "AudioFixtures.h"
#include "EngineTest.h"
#include "TestSupport.h"
#include "audio/AudioCache.h"
#include "audio/AudioDevice.h"
#include "audio/AudioEngine.h"
#include "audio/AudioEngineImpl.h"
#include "audio/AudioPlayer.h"
#include "audio/AudioSession.h"
#include "app/NotificationCenter.h"
#include <AL/alc.h>
#include "core/Scheduler.h"

using ge::experimental::AudioCache;
using ge::experimental::AudioEngine;
using ge::experimental::AudioProfile;
using ge::test::TempDir;

namespace {

// The time that the engine reads while the fixture's clock is installed. It stands still unless a
// test moves it, so delays are checked without waiting.
double gFakeNow = 100.0;
double fakeClock() { return gFakeNow; }

class AudioEngineTest : public ge::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AudioEngine::setClock(&fakeClock);
    }
    void TearDown() override {
        // The engine ends before the base class tears down its part. The limit and the clock are
        // restored because tests lower the one and SetUp replaces the other, and neither belongs
        // to a single engine run.
        AudioEngine::end();
        AudioEngine::setMaxAudioInstance(AudioEngine::kMaxInstancesLimit);
        AudioEngine::setClock(nullptr);
        EngineTest::TearDown();
    }
    // Writes a 16-bit tone into the temp folder and returns its path. The amplitude is a fraction
    // of full scale; tests that measure loudness depend on it.
    std::string wav(const std::string& name, int channels, int rate, double seconds, double amplitude = 0.5) {
        return dir.write(name, ge::test::waveBytes({channels, 16, rate},
                                                   ge::test::toBytes(ge::test::sine(channels, rate, seconds, 441, amplitude))));
    }
    void tick() { director->getScheduler()->update(0.06f); }
    // Runs the scheduler until the condition holds (at most 5 s).
    template <typename Condition>
    bool waitFor(Condition condition) {
        for (int i = 0; i < 500; ++i) {
            // The step comes before the check, so whatever a loader thread has queued is delivered
            // before the condition looks. The sleep below gives that thread real time to work.
            tick();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // A sound that fails to load does not reach the playing state, so this returns false after the
    // full wait instead of hanging.
    bool waitPlaying(int id) {
        return waitFor([id] { return AudioEngine::getState(id) == AudioEngine::kAudioStatePlaying; });
    }

    // Declared ahead of the folder and the log, so it is constructed before them and destroyed
    // after them.
    ge::test::CaptureMode capture;
    TempDir dir;
    ge::test::LogCapture log;
};

TEST_F(AudioEngineTest, MaxInstanceSettingAcceptsOneToTwentyFour) {
    const std::pair<int, bool> cases[] = {{0, false}, {25, false}, {-3, false}, {1, true}, {24, true}};
    for (auto [value, accepted] : cases) {
        // Each round starts from 7, a value that no row uses, so a refused setting is seen to
        // leave the old limit in place.
        AudioEngine::setMaxAudioInstance(7);
        EXPECT_EQ(AudioEngine::setMaxAudioInstance(value), accepted) << value;
        EXPECT_EQ(AudioEngine::getMaxAudioInstance(), accepted ? value : 7) << value;
    }
}

TEST_F(AudioEngineTest, TheTwentyFifthPlayIsRefusedAndLogged) {
    const std::string path = wav("a.wav", 1, 22050, 0.5);
    // Ids count up from 0 in a fresh engine. Sounds that are still loading take up instances as
    // well, so no waiting is needed to reach the limit.
    for (int i = 0; i < 24; ++i) ASSERT_EQ(AudioEngine::play2d(path), i);
    EXPECT_EQ(AudioEngine::play2d(path), AudioEngine::kInvalidAudioId);
    EXPECT_TRUE(log.contains("Fail to play " + path + " cause by limited max instance of AudioEngine"));
    // A missing file is refused without a limit message.
    log.clear();
    // One instance is freed first. Otherwise the missing file would be turned away by the limit
    // and its own refusal would go untested.
    AudioEngine::stop(3);
    EXPECT_EQ(AudioEngine::play2d(dir.str() + "/missing.wav"), AudioEngine::kInvalidAudioId);
    EXPECT_FALSE(log.contains("cause by"));
    // The next id is 24, the one after the first 24 plays: the refused calls in between used up
    // none.
    EXPECT_EQ(AudioEngine::play2d(path), 24);
}

TEST_F(AudioEngineTest, ProfilesLimitInstancesAndDelay) {
    const std::string path = wav("a.wav", 1, 22050, 0.5);
    AudioProfile two;
    two.name = "two";
    two.maxInstances = 2;
    // The first play with a profile registers it under its name, which is how getProfile("two")
    // finds it further down.
    const int first = AudioEngine::play2d(path, false, 1.0f, &two);
    ASSERT_GE(AudioEngine::play2d(path, false, 1.0f, &two), 0);
    EXPECT_EQ(AudioEngine::play2d(path, false, 1.0f, &two), AudioEngine::kInvalidAudioId);
    EXPECT_TRUE(log.contains("cause by limited max instance of AudioProfile"));
    // Stopping a sound gives its place in the profile back at once, without a scheduler step.
    AudioEngine::stop(first);
    EXPECT_GE(AudioEngine::play2d(path, false, 1.0f, &two), 0);
    ASSERT_NE(AudioEngine::getProfile("two"), nullptr);
    EXPECT_EQ(AudioEngine::getProfile("two")->maxInstances, 2u);
    EXPECT_EQ(AudioEngine::getProfile("none"), nullptr);

    AudioProfile spaced;
    spaced.name = "spaced";
    spaced.minDelay = 0.5;
    gFakeNow = 100.0;
    const int id = AudioEngine::play2d(path, false, 1.0f, &spaced);
    ASSERT_GE(id, 0);
    // Looking up by id and by name leads to the same stored profile, not to two copies.
    EXPECT_EQ(AudioEngine::getProfile(id), AudioEngine::getProfile("spaced"));
    // 0.2 s after the first play is inside the 0.5 s delay and is refused. At 100.6 the distance
    // to the last accepted play is 0.6 s. It is only 0.4 s from the refused one, so a refusal must
    // not restart the delay.
    gFakeNow = 100.2;
    EXPECT_EQ(AudioEngine::play2d(path, false, 1.0f, &spaced), AudioEngine::kInvalidAudioId);
    EXPECT_TRUE(log.contains("cause by limited minimum delay"));
    gFakeNow = 100.6;
    EXPECT_GE(AudioEngine::play2d(path, false, 1.0f, &spaced), 0);
}

TEST_F(AudioEngineTest, PerIdControlsKeepTheirValuesAndIgnoreAbsentIds) {
    const std::string path = wav("a.wav", 1, 22050, 1.0);
    const int id = AudioEngine::play2d(path);
    EXPECT_EQ(AudioEngine::getDuration(id), AudioEngine::kTimeUnknown);  // still initializing
    ASSERT_TRUE(waitPlaying(id));
    AudioEngine::setVolume(id, 3.0f);
    // A volume above the range is clamped to 1.0 and not rejected.
    EXPECT_EQ(AudioEngine::getVolume(id), 1.0f);
    AudioEngine::setVolume(id, 0.25f);
    EXPECT_EQ(AudioEngine::getVolume(id), 0.25f);
    AudioEngine::setLoop(id, true);
    EXPECT_TRUE(AudioEngine::isLoop(id));
    EXPECT_NEAR(AudioEngine::getDuration(id), 1.0f, 1e-4);

    AudioEngine::resume(id);  // playing: nothing
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::kAudioStatePlaying);
    AudioEngine::pause(id);
    // Pausing twice is allowed, and a single resume is enough to undo it.
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::kAudioStatePaused);
    AudioEngine::resume(id);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::kAudioStatePlaying);

    // An absent id gives neutral answers: volume and time 0, no loop, the error state, a null
    // profile. The lines name the function and the id, so a stale id can be traced to its call.
    EXPECT_EQ(AudioEngine::getVolume(999), 0.0f);
    EXPECT_TRUE(log.contains("AudioEngine::getVolume-->The audio instance 999 is non-existent"));
    EXPECT_FALSE(AudioEngine::isLoop(999));
    EXPECT_TRUE(log.contains("AudioEngine::isLoop-->The audio instance 999 is non-existent"));
    EXPECT_EQ(AudioEngine::getState(999), AudioEngine::kAudioStateError);
    EXPECT_EQ(AudioEngine::getCurrentTime(999), 0.0f);
    EXPECT_FALSE(AudioEngine::setCurrentTime(999, 0.1f));
    EXPECT_EQ(AudioEngine::getProfile(999), nullptr);
    // There is nothing to compare here; stopping an absent id just has to return.
    AudioEngine::stop(999);
}

TEST_F(AudioEngineTest, OutputIsAudibleAtItsVolumeAndSilentAfterStop) {
    const std::string path = wav("a.wav", 1, 44100, 1.0, 0.5);
    int id = AudioEngine::play2d(path);
    ASSERT_TRUE(waitPlaying(id));
    // The loudness at full volume is the yardstick for the next measurement, so it has to be well
    // above zero before it is used as a divisor.
    const double full = ge::test::rms(ge::test::renderSeconds(0.1), 0);
    EXPECT_GT(full, 1000.0);
    AudioEngine::setVolume(id, 0.5f);
    ge::test::renderSeconds(0.05);  // the mixer ramps gain changes
    const double half = ge::test::rms(ge::test::renderSeconds(0.1), 0);
    // A volume of 0.5 halves the amplitude of the samples, so the ratio of the two measurements is
    // 0.5 within 0.05.
    EXPECT_NEAR(half / full, 0.5, 0.05);
    AudioEngine::stop(id);
    ge::test::renderSeconds(0.05);  // and fades a stopped sound out
    EXPECT_EQ(ge::test::rms(ge::test::renderSeconds(0.1), 0), 0.0);
}

TEST_F(AudioEngineTest, AFinishedSoundCallsBackOnceAndFreesItsSource) {
    const std::string path = wav("short.wav", 1, 44100, 0.2);
    const int id = AudioEngine::play2d(path);
    ASSERT_TRUE(waitPlaying(id));
    std::vector<std::pair<int, std::string>> calls;
    AudioEngine::setFinishCallback(id, [&](int finished, const std::string& file) { calls.emplace_back(finished, file); });
    // 0.3 s of output outlasts the 0.2 s sound, so its source has stopped by the time the next
    // step looks at it.
    ge::test::renderSeconds(0.3);
    tick();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(id, path));
    // A finished sound gives up its id, and asking for it answers with the error state, as for an
    // id that was not handed out.
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::kAudioStateError);
    EXPECT_EQ(AudioEngine::implementation()->freeSourceCount(), 24);
    // Another step must not report the same end again.
    tick();
    EXPECT_EQ(calls.size(), 1u);
    // The next play of the cached file starts at once.
    const int again = AudioEngine::play2d(path);
    // One step is enough here, without waiting, because the decoded data is still in the cache.
    tick();
    EXPECT_EQ(AudioEngine::getState(again), AudioEngine::kAudioStatePlaying);
}

TEST_F(AudioEngineTest, AWholeFileSoundLoopsWithoutAGap) {
    const std::string path = wav("loop.wav", 1, 44100, 0.1, 0.5);
    const int id = AudioEngine::play2d(path, true);
    ASSERT_TRUE(waitPlaying(id));
    // 0.5 s of a 0.1 s file passes the loop point at 0.1, 0.2, 0.3 and 0.4 s.
    const auto out = ge::test::renderSeconds(0.5);
    // Every 10 ms window, across four loop points, carries the tone.
    for (size_t start = 0; start + 882 <= out.size(); start += 882) {
        std::vector<int16_t> window(out.begin() + start, out.begin() + start + 882);
        EXPECT_GT(ge::test::rms(window, 0), 1000.0) << start;
    }
    tick();
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::kAudioStatePlaying);
}

TEST_F(AudioEngineTest, SeekingStaysInsideTheSound) {
    const std::string path = wav("a.wav", 1, 44100, 1.0);
    const int id = AudioEngine::play2d(path);
    ASSERT_TRUE(waitPlaying(id));
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 0.5f));
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 0.5f, 0.01f);
    // Valid positions run from 0 up to but not including the duration, so exactly 1.0 s is refused
    // for a sound of that length.
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 1.0f));
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, -0.1f));
}

TEST_F(AudioEngineTest, UndecodableFilesGetAnIdThatGoesAwayAndFreesItsSource) {
    const std::string bad = dir.write("bad.ogg", std::string(4000, 'x'));
    std::vector<int> ids;
    // 24 plays take up all the instances. An undecodable file is noticed only once it is loaded,
    // so play2d has already handed out ids by then, and those have to be cleaned up afterwards.
    for (int i = 0; i < 24; ++i) ids.push_back(AudioEngine::play2d(bad));
    EXPECT_EQ(AudioEngine::getState(ids[0]), AudioEngine::kAudioStateInitializing);
    ASSERT_TRUE(waitFor([&] { return AudioEngine::getState(ids.back()) == AudioEngine::kAudioStateError; }));
    EXPECT_EQ(AudioEngine::implementation()->freeSourceCount(), 24);
    // This play would be refused if any failed sound still held on to an instance; a source left
    // behind would show in the count above.
    const int good = AudioEngine::play2d(wav("a.wav", 1, 22050, 0.5));
    EXPECT_TRUE(waitPlaying(good));
}

// An Ogg stream cut before its last page does not state its length: the
// frames it holds play, and a line names the file.
TEST_F(AudioEngineTest, ACutOggFilePlaysTheFramesItHolds) {
    // Thirty seconds make the file long enough that half of its bytes still hold far more than the
    // one second asked for below.
    const std::string bytes = ge::test::soundFileBytes((dir.path() / "whole.ogg").string(),
                                                       SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050,
                                                       ge::test::sine(1, 22050, 30.0, 441, 0.5));
    // An empty result means that the encoder could not write the file, and cutting it would test
    // nothing.
    ASSERT_FALSE(bytes.empty());
    const std::string cut = dir.write("cut.ogg", bytes.substr(0, bytes.size() / 2));
    const int id = AudioEngine::play2d(cut);
    ASSERT_TRUE(waitPlaying(id)) << "refused";
    // The length has to come from the frames that could be decoded: more than a second, yet less
    // than the 30 s of the whole stream.
    EXPECT_GT(AudioEngine::getDuration(id), 1.0f);
    EXPECT_LT(AudioEngine::getDuration(id), 30.0f);
    bool named = false;
    for (const std::string& line : log.lines()) named = named || line.find("cut.ogg") != std::string::npos;
    EXPECT_TRUE(named) << "no line names the file";
}

TEST_F(AudioEngineTest, EndStartsAfreshWithNewIds) {
    const std::string path = wav("a.wav", 1, 22050, 0.5);
    const int old = AudioEngine::play2d(path);
    AudioEngine::play2d(path);
    AudioEngine::end();
    EXPECT_EQ(AudioEngine::implementation(), nullptr);
    // The second sound of the old run had id 1, and no sound of that number may survive the end.
    EXPECT_EQ(AudioEngine::getState(old + 1), AudioEngine::kAudioStateError);
    // Playing after the end starts the engine again by itself, and the ids begin at 0 once more.
    EXPECT_EQ(AudioEngine::play2d(path), 0);
    EXPECT_NE(AudioEngine::implementation(), nullptr);
    EXPECT_TRUE(waitPlaying(0));
}

// The engine keeps the Director's scheduler: the Director's end ends the
// engine before the scheduler goes, so nothing reads it afterwards (the
// sanitizer build checks the last end).
TEST_F(AudioEngineTest, TheDirectorsEndEndsTheEngineFirst) {
    // The sound loops, so it is still playing when the Director goes and cannot have ended by
    // itself.
    const int id = AudioEngine::play2d(wav("a.wav", 1, 22050, 0.5), true);
    ASSERT_TRUE(waitPlaying(id));
    director->end();
    director->mainLoop();  // purges and frees the Director with its scheduler
    // The old pointer is dangling after the purge. The fixture's helper and teardown need a live
    // Director, so a new one is fetched.
    director = ge::Director::getInstance();
    EXPECT_EQ(AudioEngine::implementation(), nullptr);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::kAudioStateError);
    // Ending an engine that has already ended has to be harmless; the teardown does it once more.
    AudioEngine::end();
}

TEST_F(AudioEngineTest, InterruptionsTakeTheContextAwayUntilTheyEndInTheForeground) {
    using ge::audio::AudioSession;
    AudioSession& session = AudioSession::sharedInstance();
    // The session is shared by the whole process, so it is reset before the test and again at its
    // end.
    session.reset();
    // Starting the engine without playing anything is enough to create the OpenAL context that the
    // interruptions take away.
    ASSERT_TRUE(AudioEngine::lazyInit());
    ALCcontext* context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);
    session.beginInterruption();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    session.endInterruption();
    EXPECT_EQ(alcGetCurrentContext(), context);

    // Ended in the background: back only when the application is active.
    session.beginInterruption();
    session.setApplicationActive(false);
    session.endInterruption();
    // The interruption is over, but the application is inactive, so the context has to stay away.
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // The flag is set before the notification goes out, because the context may return only to an
    // active application.
    session.setApplicationActive(true);
    platform::NotificationCenter::defaultCenter().post(ge::audio::UIApplicationDidBecomeActiveNotification);
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_EQ(session.category(), ge::audio::AVAudioSessionCategoryAmbient);
    EXPECT_TRUE(session.isActive());
    session.reset();
}

// ---- caches and streaming

class AudioCacheTest : public AudioEngineTest {
protected:
    // Runs the loader on the calling thread, so the cache has its final state when this returns.
    // The path has to be set first, and the caller must already have acquired the audio device.
    std::shared_ptr<AudioCache> load(const std::string& path) {
        auto cache = std::make_shared<AudioCache>();
        cache->_fullPath = path;
        cache->readDataTask();
        return cache;
    }
};

TEST_F(AudioCacheTest, DecodedSizeChoosesWholeFileOrStreaming) {
    ASSERT_TRUE(ge::audio::AudioDevice::acquire());
    auto whole = load(wav("5.9.wav", 2, 44100, 5.9, 0.1));
    EXPECT_TRUE(whole->isReadyToPlay());
    EXPECT_TRUE(whole->isReadFinished());
    EXPECT_FALSE(whole->isStreaming());
    // 5.9 s x 44100 frames x 4 bytes = 1040760, just below 1 MiB (1048576), so the whole file goes
    // into one buffer.
    EXPECT_EQ(whole->_pcmDataSize, 1040760u);
    EXPECT_NE(whole->_bufferId, 0u);

    auto streamed = load(wav("6.wav", 2, 44100, 6.0, 0.1));
    EXPECT_TRUE(streamed->isReadyToPlay());
    EXPECT_FALSE(streamed->isReadFinished());
    EXPECT_TRUE(streamed->isStreaming());
    // 6.0 s x 44100 x 4 = 1058400 bytes is above 1 MiB. The cache is ready to play although the
    // read is not finished, since the rest is streamed.
    EXPECT_EQ(streamed->_pcmDataSize, 1058400u);
    // A stream buffer holds a tenth of a second: 4410 frames, or 17640 bytes at 4 bytes a frame.
    EXPECT_EQ(streamed->_streamBufferFrames, 4410u);
    EXPECT_EQ(streamed->_streamBufferBytes, 17640u);
    EXPECT_NEAR(streamed->_durationSeconds, 6.0f, 1e-5);

    const std::string six = (dir.path() / "six.caf").string();
    // 600 samples over six channels make 100 frames. The file itself is valid; it is turned down
    // for its number of channels.
    ASSERT_TRUE(ge::test::writeSoundFile(six, SF_FORMAT_CAF | SF_FORMAT_PCM_16, 6, 22050, std::vector<int16_t>(600, 1)));
    auto refused = load(six);
    EXPECT_FALSE(refused->isReadyToPlay());
    EXPECT_TRUE(refused->isReadFinished());
    // The flag starts with the opposite of the expected value, so it shows that the callback ran
    // at once, without a scheduler step, and passed false.
    bool loaded = true;
    refused->queueLoadCallback([&](bool ok) { loaded = ok; });
    EXPECT_FALSE(loaded);
    bool started = false;
    // A play callback has no way to report failure, so for a refused cache it is not called.
    refused->queuePlayCallback([&] { started = true; });
    EXPECT_FALSE(started);
    ge::audio::AudioDevice::release();
}

TEST_F(AudioCacheTest, LoadCallbacksArriveOnTheMainThread) {
    ASSERT_TRUE(ge::audio::AudioDevice::acquire());
    auto cache = std::make_shared<AudioCache>();
    cache->_fullPath = wav("a.wav", 1, 22050, 0.2);
    std::vector<bool> results;
    // Queued before the read begins, so the result has to be held until the load is over.
    cache->queueLoadCallback([&](bool ok) { results.push_back(ok); });
    std::thread reader([cache] { cache->readDataTask(); });
    reader.join();
    // The reader thread is done, yet nothing has arrived: the result waits for the scheduler step
    // on the main thread. A callback on the reader thread would already have filled the list.
    EXPECT_TRUE(results.empty());
    tick();
    EXPECT_EQ(results, std::vector<bool>{true});
    ge::audio::AudioDevice::release();
}

// A streamed sound at a high rate (1.5 s of 192 kHz stereo is over 1 MiB),
// rendered in 0.1 s steps while its thread refills.
TEST_F(AudioCacheTest, AStreamedSoundPlaysLoopsAndSeeks) {
    // 1.5 s x 192000 frames x 4 bytes = 1152000 bytes, over the limit for a whole-file buffer
    // while the sound stays short enough to hear it loop.
    const std::string path = wav("long.wav", 2, 192000, 1.5, 0.5);
    const int id = AudioEngine::play2d(path, true);
    ASSERT_TRUE(waitPlaying(id));
    EXPECT_NEAR(AudioEngine::getDuration(id), 1.5f, 1e-4);
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 1.5f));
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, -1.0f));
    float last = 0.0f;
    bool wrapped = false;
    // 40 steps are 4 s of output, well past the loop point at 1.5 s. The loop stops as soon as the
    // position jumps back.
    for (int step = 0; step < 40 && !wrapped; ++step) {
        const auto out = ge::test::renderSeconds(0.1);
        EXPECT_GT(ge::test::rms(out, 0), 1000.0) << step;
        // Let the thread refill what was played.
        std::this_thread::sleep_for(std::chrono::milliseconds(90));
        const float now = AudioEngine::getCurrentTime(id);
        // The position rises while the sound plays, so a lower reading than the last means that it
        // has started over.
        wrapped = now < last;
        last = now;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 1.0f));
    tick();
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::kAudioStatePlaying);
    AudioEngine::stop(id);
    EXPECT_EQ(AudioEngine::implementation()->freeSourceCount(), 24);
}

// A looping streamed sound whose refill thread is starved (it cannot take
// its lock) runs out of queued data and its source stops: that is no end.
// Once the thread runs again it refills and plays on, and the engine never
// reported the sound finished.
TEST_F(AudioCacheTest, AStarvedStreamPlaysOnOnceItsRefillCatchesUp) {
    const std::string path = wav("long.wav", 2, 192000, 1.5, 0.5);
    const int id = AudioEngine::play2d(path, true);
    ASSERT_TRUE(waitPlaying(id));
    bool finished = false;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
    // The player's lock and source are out of reach through the engine's public calls, so the test
    // fetches the player itself.
    ge::experimental::AudioPlayer* player = AudioEngine::implementation()->playerFor(id);
    ASSERT_NE(player, nullptr);
    {
        // A helper thread holds the refill thread's lock until told, or for
        // 15 s at most (a player the engine wrongly ends waits for it).
        std::mutex gate;
        std::condition_variable letGo;
        bool release = false, held = false;
        std::thread starver([&] {
            // The refill lock is taken before the gate is signalled, so once the main thread sees
            // held it can be sure that the refill thread is shut out.
            std::unique_lock<std::mutex> starve(player->_sleepMutex);
            {
                std::lock_guard<std::mutex> lock(gate);
                held = true;
            }
            letGo.notify_all();
            std::unique_lock<std::mutex> lock(gate);
            letGo.wait_for(lock, std::chrono::seconds(15), [&] { return release; });
        });
        {
            // Waits with a condition, so a signal sent before this line is reached is not missed.
            std::unique_lock<std::mutex> lock(gate);
            letGo.wait(lock, [&] { return held; });
        }
        // The refill thread may be in the middle of a pass (it would refill
        // what the rendering below frees): wait until it reached the lock.
        const bool parked = waitFor([&] { return player->_refillParked.load(); });
        EXPECT_TRUE(parked) << "the refill thread never reached its lock";
        // Three queued buffers hold 0.3 s: a second drains them.
        for (int step = 0; parked && step < 10 && !finished; ++step) {
            ge::test::renderSeconds(0.1);
            tick();
        }
        if (parked && !finished) {
            ALint state = 0;
            // The engine's own state is not enough here. OpenAL must report the source as stopped,
            // the same state a sound has at its real end, to prove that the stream ran dry.
            alGetSourcei(player->_source, AL_SOURCE_STATE, &state);
            EXPECT_EQ(state, AL_STOPPED);
        }
        {
            std::lock_guard<std::mutex> lock(gate);
            // Set under the gate's lock and followed by the signal, so the helper cannot miss it
            // between its check and its wait.
            release = true;
        }
        letGo.notify_all();
        starver.join();
        // A failing ASSERT leaves the function, so it comes after the join: destroying a thread
        // that is still joinable would terminate the whole program.
        ASSERT_FALSE(finished) << "the starved stream was reported finished";
    }
    bool playing = false;
    // Up to 2 s of real time for the refill thread to wake, queue new data and start the source
    // again.
    for (int step = 0; step < 40 && !playing; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        tick();
        ALint state = 0;
        alGetSourcei(player->_source, AL_SOURCE_STATE, &state);
        playing = state == AL_PLAYING;
    }
    EXPECT_TRUE(playing);
    // The source playing is not proof of sound, so the samples are measured as well.
    EXPECT_GT(ge::test::rms(ge::test::renderSeconds(0.1), 0), 1000.0);
    tick();
    EXPECT_FALSE(finished);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::kAudioStatePlaying);
    AudioEngine::stop(id);
}

TEST_F(AudioCacheTest, AStreamedSoundThatDoesNotLoopEnds) {
    const std::string path = wav("long.wav", 2, 192000, 1.5, 0.5);
    const int id = AudioEngine::play2d(path);
    ASSERT_TRUE(waitPlaying(id));
    bool finished = false;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
    // 40 steps cover 4 s, far more than the 1.5 s of the sound. The sleep lets the refill thread
    // keep up, so the stream stops because its data is used up and not because it was starved.
    for (int step = 0; step < 40 && !finished; ++step) {
        ge::test::renderSeconds(0.1);
        std::this_thread::sleep_for(std::chrono::milliseconds(90));
        tick();
    }
    // Unlike the starved stream, this one has no more data to come, so its stop has to be reported
    // as the end and its id given up.
    EXPECT_TRUE(finished);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::kAudioStateError);
}

}  // namespace
