/*
 * Checks the sound engine that hands out OpenAL sources to sounds and keeps the table of sample
 * buffers. A test fills a buffer, asks for it to be played in a source group, and looks at the
 * returned source id, the OpenAL state or the rendered output. Two marker ids stand for failure:
 * kCDNoSource when no source can be had, and kCDSoundMuted when the buffer, group or engine cannot
 * sound at present. Each test gets a new engine, so ids, groups and table size start out the same.
 */
#include <AL/al.h>
#include <gtest/gtest.h>

#include "AudioCapture.h"
#include "AudioFixtures.h"
#include "EngineTest.h"
#include "TestSupport.h"
#include "app/NotificationCenter.h"
#include "audio/SoundEngine.h"
#include "core/RefPtr.h"
#include "core/Scheduler.h"

using namespace ge::audio;
using ge::test::TempDir;

namespace {

class SoundEngineTest : public ge::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine = new CDSoundEngine();
        engine->init();
        ASSERT_TRUE(engine->functioning());
    }
    void TearDown() override {
        engine->release();
        EngineTest::TearDown();
    }
    // A mono 16-bit tone of `seconds` loaded into buffer `id`.
    void loadTone(int id, double seconds, double amplitude = 0.5) {
        // The size passed on is in bytes, two for each 16-bit sample. ASSERT_TRUE returns from
        // this helper only, so the calling test goes on after a failed load.
        const auto samples = ge::test::sine(1, ge::test::kCaptureRate, seconds, 441, amplitude);
        ASSERT_TRUE(engine->loadBufferFromData(id, samples.data(), AL_FORMAT_MONO16,
                                               static_cast<ALsizei>(samples.size() * 2), ge::test::kCaptureRate));
    }
    ALint state(ALuint source) {
        ALint s = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &s);
        return s;
    }

    ge::test::CaptureMode capture;
    CDSoundEngine* engine = nullptr;
    TempDir dir;
    ge::test::LogCapture log;
};

TEST_F(SoundEngineTest, AFullInterruptibleGroupCutsOffTheOldestSound) {
    ASSERT_EQ(engine->sourceTotal(), 32);
    loadTone(0, 1.0);
    std::vector<ALuint> ids;
    // Uses up the 32 sources of the one default group. Nothing is rendered meanwhile, so the
    // one-second tones are unfinished when the 33rd sound asks for a source and gets the first
    // one's.
    for (int i = 0; i < 32; ++i) ids.push_back(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    for (ALuint id : ids) ASSERT_NE(id, kCDNoSource);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), ids[0]);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), ids[1]);
}

TEST_F(SoundEngineTest, AFullNonInterruptibleGroupRefuses) {
    const int sizes[] = {2, 30};
    ASSERT_TRUE(engine->defineSourceGroups(sizes, 2));
    loadTone(0, 1.0);
    engine->setSourceGroupNonInterruptible(0, true);
    const ALuint a = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    const ALuint b = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDNoSource);
    EXPECT_EQ(state(a), AL_PLAYING);
    EXPECT_EQ(state(b), AL_PLAYING);
    // In a non-interruptible group only a source that has stopped is free, so the next sound gets
    // exactly this one.
    engine->stopSound(a);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), a);
    // Group 1 starts after group 0's sources.
    EXPECT_NE(engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, false), a);
    EXPECT_EQ(engine->playSound(0, 7, 1.0f, 0.0f, 1.0f, false), kCDNoSource);
}

TEST_F(SoundEngineTest, GroupSizesAreChecked) {
    // A group must not be empty, and 20 + 13 = 33 is one more than the 32 sources. A refused call
    // leaves the groups as they were, hence the total of 1 below.
    const int zero[] = {4, 0};
    const int tooMany[] = {20, 13};
    EXPECT_FALSE(engine->defineSourceGroups(zero, 2));
    EXPECT_FALSE(engine->defineSourceGroups(tooMany, 2));
    EXPECT_EQ(engine->sourceGroupTotal(), 1);
    EXPECT_TRUE(engine->defineSourceGroups(ge::ValueVector{ge::Value(3), ge::Value(5)}));
    EXPECT_EQ(engine->sourceGroupTotal(), 2);
    EXPECT_FALSE(engine->defineSourceGroups(ge::ValueVector{ge::Value(3), ge::Value("x")}));
}

TEST_F(SoundEngineTest, AHeldSourceIsSkippedUntilReleased) {
    const int sizes[] = {2};
    ASSERT_TRUE(engine->defineSourceGroups(sizes, 1));
    loadTone(0, 1.0);
    CDSoundSource* held = engine->soundSourceForSound(0, 0);
    ASSERT_NE(held, nullptr);
    // The extra reference marks the source as in use. The group has just one other source, so the
    // four sounds below each cut off the one before.
    held->retain();
    const ALuint heldId = held->sourceId();
    for (int i = 0; i < 4; ++i) EXPECT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), heldId);
    EXPECT_NEAR(held->durationInSeconds(), 1.0f, 1e-4);
    held->release();
    // The autorelease pool can still hold a reference from soundSourceForSound, and until it is
    // cleared the source would count as held.
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    bool seen = false;
    // Two calls go once round a group of two, and |= makes the second call even when the first one
    // hits.
    for (int i = 0; i < 2; ++i) seen |= engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false) == heldId;
    EXPECT_TRUE(seen);
}

TEST_F(SoundEngineTest, TheBufferTableGrowsBySixteens) {
    // The table grows to the next multiple of 16 above the id. Id 64 is the first that 64 entries
    // cannot hold, so the size becomes (64 / 16 + 1) * 16 = 80. Id 10 fits and leaves 112 as it
    // is.
    const std::pair<int, int> cases[] = {{64, 80}, {80, 96}, {96, 112}, {10, 112}};
    const int16_t data[4] = {};
    for (auto [id, total] : cases) {
        EXPECT_TRUE(engine->loadBufferFromData(id, data, AL_FORMAT_MONO16, sizeof data, 22050)) << id;
        EXPECT_EQ(engine->bufferTotal(), total) << id;
    }
    EXPECT_FALSE(engine->loadBufferFromData(-1, data, AL_FORMAT_MONO16, sizeof data, 22050));
    // From the first 64 entries straight to 112.
    auto fresh = ge::RefPtr<CDSoundEngine>::adopt(new CDSoundEngine());
    fresh->init();
    EXPECT_TRUE(fresh->loadBufferFromData(96, data, AL_FORMAT_MONO16, sizeof data, 22050));
    EXPECT_EQ(fresh->bufferTotal(), 112);
}

TEST_F(SoundEngineTest, DurationsAndBufferStates) {
    // Duration is the byte count divided by rate, channels and bytes per sample: 88200 / (22050 *
    // 2 * 2) = 1 s for stereo 16-bit, and 22050 / 22050 = 1 s for mono 8-bit.
    const std::vector<uint8_t> bytes(88200, 0);
    ASSERT_TRUE(engine->loadBufferFromData(1, bytes.data(), AL_FORMAT_STEREO16, 88200, 22050));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(1), 1.0f);
    ASSERT_TRUE(engine->loadBufferFromData(2, bytes.data(), AL_FORMAT_MONO8, 22050, 22050));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(2), 1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(2), 22050);
    EXPECT_EQ(engine->bufferFrequencyInHertz(2), 22050);
    EXPECT_EQ(engine->bufferDurationInSeconds(3), -1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(500), -1);

    // A refused file leaves the buffer failed; a good one fills it again.
    const std::string bad = dir.write("bad.wav", ge::test::waveBytes({6, 16, 22050}, std::vector<uint8_t>(30)));
    // Buffer 1 already held a second of sound, so this also shows that a refused load does not
    // leave the old sound playable.
    EXPECT_FALSE(engine->loadBuffer(1, bad));
    EXPECT_EQ(engine->bufferState(1), kCDBufferFailed);
    EXPECT_EQ(engine->playSound(1, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundMuted);
    const std::string good =
        dir.write("good.wav", ge::test::waveBytes({2, 16, 22050}, std::vector<uint8_t>(88200, 0)));
    EXPECT_TRUE(engine->loadBuffer(1, good));
    EXPECT_EQ(engine->bufferState(1), kCDBufferReady);
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(1), 1.0f);
    EXPECT_TRUE(engine->unloadBuffer(1));
    EXPECT_FALSE(engine->validateBufferId(1));
    EXPECT_FALSE(engine->unloadBuffer(1000));
}

TEST_F(SoundEngineTest, MuteKeepsTheMasterGain) {
    engine->setMasterGain(0.5f);
    engine->setMute(true);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    // Mute acts on the OpenAL listener, so the engine has to remember the master gain by itself:
    // the listener reads 0 while masterGain still answers 0.5.
    float listener = 1.0f;
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f);
    engine->setMasterGain(0.25f);  // only the value restored on unmute
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.25f);
}

TEST_F(SoundEngineTest, DisabledGroupsAndEnginesRefuseWithTheMutedMarker) {
    loadTone(0, 1.0);
    const ALuint playing = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    // Here true switches the group off: the looping sound stops and new ones get the muted marker,
    // until false lets them play again. The engine's own setEnabled below works the other way
    // round.
    engine->setSourceGroupEnabled(0, true);
    EXPECT_EQ(state(playing), AL_STOPPED);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundMuted);
    engine->setSourceGroupEnabled(0, false);
    EXPECT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundMuted);
    engine->setEnabled(false);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDSoundMuted);
    engine->setEnabled(true);
    // Marker ids reach OpenAL as invalid sources and change nothing.
    engine->stopSound(kCDSoundMuted);
    engine->resumeSound(kCDNoSource);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SoundEngineTest, WhatIsPlayedIsHeardPannedAndScaled) {
    loadTone(0, 1.0, 0.5);
    ALuint id = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    auto out = ge::test::renderSeconds(0.1);
    const double centreLeft = ge::test::rms(out, 0);
    EXPECT_GT(centreLeft, 1000.0);
    EXPECT_NEAR(ge::test::rms(out, 1) / centreLeft, 1.0, 0.05);

    engine->stopSound(id);
    // Rendered and dropped, since the output just after a stop may still hold the end of the tone.
    ge::test::renderSeconds(0.05);
    EXPECT_EQ(ge::test::rms(ge::test::renderSeconds(0.1), 0), 0.0);

    id = engine->playSound(0, 0, 1.0f, -1.0f, 1.0f, true);
    out = ge::test::renderSeconds(0.1);
    EXPECT_GT(ge::test::rms(out, 0), 2.0 * ge::test::rms(out, 1));
    engine->stopSound(id);

    id = engine->playSound(0, 0, 1.0f, 0.0f, 0.5f, true);
    ge::test::renderSeconds(0.02);
    out = ge::test::renderSeconds(0.1);
    EXPECT_NEAR(ge::test::rms(out, 0) / centreLeft, 0.5, 0.05);
}

TEST_F(SoundEngineTest, AsynchronousLoadsReportOnTheMainThread) {
    const std::string a = dir.write("a.wav", ge::test::waveBytes({}, std::vector<uint8_t>(200)));
    const std::string b = dir.write("b.wav", ge::test::waveBytes({}, std::vector<uint8_t>(400)));
    int completions = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kCDN_AsynchLoadComplete, [&](const platform::Notification&) { ++completions; });
    // Id 70 lies past the first 64 entries, so this load has to grow the table as well.
    engine->loadBuffersAsynchronously({{3, a}, {70, b}});
    engine->waitForAsynchronousLoads();
    EXPECT_EQ(engine->asynchLoadProgress(), 1.0f);
    // The loads are done, yet the observer has heard nothing: the notification waits for the
    // scheduler, and the update below delivers a single one for both files.
    EXPECT_EQ(completions, 0);
    director->getScheduler()->update(0.016f);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(engine->validateBufferId(3));
    EXPECT_TRUE(engine->validateBufferId(70));
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(SoundEngineTest, HeldSourcesSteerTheirSound) {
    loadTone(0, 1.0);
    ge::RefPtr<CDSoundSource> source(engine->soundSourceForSound(0, 0));
    ASSERT_TRUE(source);
    source->setPitch(1.5f);
    source->setPan(0.25f);
    source->setGain(0.5f);
    source->setLooping(true);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    EXPECT_FLOAT_EQ(source->pan(), 0.25f);
    EXPECT_FLOAT_EQ(source->gain(), 0.5f);
    EXPECT_TRUE(source->looping());
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    // gain() reports what the caller set, muted or not, so unmuting has a value to return to.
    source->setMute(true);
    EXPECT_FLOAT_EQ(source->gain(), 0.5f);
    source->setMute(false);
    EXPECT_FLOAT_EQ(source->gain(), 0.5f);
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->play());
}

}  // namespace
