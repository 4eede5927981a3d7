// Frame animations: the animation and its frames, the Animate action on a
// sprite, and the shared animation cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ActionFixture.h"
#include "GLTestContext.h"
#include "TestSupport.h"
#include "TextureTestSupport.h"
#include "actions/Animate.h"
#include "actions/Animation.h"
#include "actions/AnimationCache.h"
#include "scene/ActionManager.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace {

using namespace ge;

// Three one-colour frames (red, green, blue 2 x 2 images) and a sprite.
class AnimateTest : public actiontest::ActionFixture {
protected:
    // The base SetUp must run first because the loop needs director. A fatal failure here, such as
    // no GL context or an image that doesn't load, ends SetUp and googletest then skips the test
    // body, so tests can use frames and sprite unchecked.
    void SetUp() override {
        ActionFixture::SetUp();
        ASSERT_TRUE(gl.ok()) << gl.error();
        for (const char* file : {"red2.png", "green2.png", "blue2.png"}) {
            Texture2D* texture = director->getTextureCache()->addImage(file);
            ASSERT_NE(texture, nullptr) << file;
            frames.push_back(SpriteFrame::createWithTexture(texture, Rect(0, 0, 2, 2)));
        }
        sprite = Sprite::create();
        ASSERT_NE(sprite, nullptr);
    }

    // Frames of 1, 2 and 1 units, half a second each unit.
    Animation* unevenAnimation(unsigned int loops = 1) {
        // One loop is 1 + 2 + 1 = 4 units, so 4 x 0.5 = 2 seconds, with frames starting at 0, 0.5
        // and 1.5 seconds. Many of the numbers in the tests below rest on these values.
        Vector<AnimationFrame*> list;
        const float units[] = {1, 2, 1};
        for (int i = 0; i < 3; ++i) list.pushBack(AnimationFrame::create(frames[i], units[i], ValueMap()));
        return Animation::create(list, 0.5f, loops);
    }

    // Which of the three frames the sprite shows, -1 for none of them.
    int shown() const {
        // The three frames share the rect (0, 0, 2, 2) and differ only in texture, so at most one
        // index can be right.
        for (int i = 0; i < 3; ++i) {
            if (sprite->isFrameDisplayed(frames[i])) return i;
        }
        return -1;
    }

    // Members are built in this order before SetUp runs and destroyed in reverse, so the GL
    // context exists before the first texture loads and outlives the test body.
    ge::test::SpriteFixtureRoot root;
    ge::test::GLTestContext gl;
    // Plain pointers that hold no reference. The exact reference counts expected below depend on
    // that.
    std::vector<SpriteFrame*> frames;
    Sprite* sprite = nullptr;
};

TEST_F(AnimateTest, AnimationsCountDelayUnits) {
    Animation* empty = Animation::create();
    EXPECT_TRUE(empty->getFrames().empty());
    EXPECT_EQ(empty->getDelayPerUnit(), 0.0f);
    EXPECT_EQ(empty->getLoops(), 1u);
    EXPECT_EQ(empty->getDuration(), 0.0f);

    // The duration covers a single loop: 4 units x 0.5 = 2 seconds, even with three loops.
    // Multiplying by the loops is left to Animate.
    Animation* uneven = unevenAnimation(3);
    EXPECT_EQ(uneven->getTotalDelayUnits(), 4.0f);
    EXPECT_FLOAT_EQ(uneven->getDuration(), 2.0f);
    EXPECT_EQ(uneven->getLoops(), 3u);

    Vector<SpriteFrame*> list;
    for (SpriteFrame* f : frames) list.pushBack(f);
    // Frames added without a weight count one unit each, so three frames at 0.1 give 0.3 seconds.
    // The three additions below bring the total to 6.
    Animation* even = Animation::createWithSpriteFrames(list, 0.1f, 2);
    EXPECT_EQ(even->getTotalDelayUnits(), 3.0f);
    EXPECT_FLOAT_EQ(even->getDuration(), 0.3f);
    even->addSpriteFrame(frames[0]);
    even->addSpriteFrameWithFile("green2.png");
    even->addSpriteFrameWithTexture(frames[2]->getTexture(), Rect(0, 0, 1, 1));
    EXPECT_EQ(even->getFrames().size(), 6u);
    EXPECT_EQ(even->getTotalDelayUnits(), 6.0f);
    // Index 4 is the frame made from the file name alone, which takes the whole 2 x 2 image as its
    // rect.
    EXPECT_EQ(even->getFrames().at(4)->getSpriteFrame()->getRect(), Rect(0, 0, 2, 2));
    EXPECT_EQ(even->getFrames().at(5)->getDelayUnits(), 1.0f);

    // Bad frames add nothing.
    ge::test::LogCapture log;
    even->addSpriteFrame(nullptr);
    even->addSpriteFrameWithFile("missing.png");
    even->addSpriteFrameWithTexture(nullptr, Rect(0, 0, 1, 1));
    EXPECT_EQ(even->getFrames().size(), 6u);
    EXPECT_EQ(even->getTotalDelayUnits(), 6.0f);
    // A lower bound, since one bad frame may log more than one line.
    EXPECT_GE(log.lines().size(), 3u);

    // A clone holds the same frames and settings; replacing the frames keeps
    // the total.
    uneven->setRestoreOriginalFrame(true);
    // The clone gets its own list but shares the AnimationFrame objects in it, unlike
    // AnimationFrame::clone, which copies its sprite frame too.
    Animation* copy = uneven->clone();
    EXPECT_NE(copy, uneven);
    EXPECT_EQ(copy->getFrames().at(1), uneven->getFrames().at(1));
    EXPECT_EQ(copy->getDelayPerUnit(), 0.5f);
    EXPECT_EQ(copy->getLoops(), 3u);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    // The total stays at 4 units although the copy's list is now empty, so it isn't recounted from
    // the new frames. The original keeps its three, which shows that the lists are separate.
    copy->setFrames(Vector<AnimationFrame*>());
    EXPECT_EQ(copy->getTotalDelayUnits(), 4.0f);
    EXPECT_EQ(uneven->getFrames().size(), 3u);
}

TEST_F(AnimateTest, AnimationFramesHoldTheirSpriteFrame) {
    ValueMap info{{"event", Value("step")}};
    AnimationFrame* frame = AnimationFrame::create(frames[0], 2, info);
    EXPECT_EQ(frames[0]->getReferenceCount(), 2u);  // the pool's and the frame's
    EXPECT_EQ(frame->getUserInfo().at("event").asString(), "step");
    AnimationFrame* copy = frame->clone();
    // The sprite frame is duplicated, not shared: a different object with an equal rect. The user
    // info is compared by value.
    EXPECT_NE(copy->getSpriteFrame(), frames[0]);
    EXPECT_EQ(copy->getSpriteFrame()->getRect(), frames[0]->getRect());
    EXPECT_EQ(copy->getDelayUnits(), 2.0f);
    EXPECT_EQ(copy->getUserInfo(), info);
    frame->setSpriteFrame(frames[1]);
    // Back to the pool's reference alone. The clone is still around, so this also shows that it
    // took no reference to frames[0].
    EXPECT_EQ(frames[0]->getReferenceCount(), 1u);
    EXPECT_EQ(frame->getSpriteFrame(), frames[1]);
}

TEST_F(AnimateTest, FramesChangeAtTheirShareOfTheRun) {
    Animate* animate = Animate::create(unevenAnimation());
    ASSERT_NE(animate, nullptr);
    EXPECT_FLOAT_EQ(animate->getDuration(), 2.0f);
    // The action is driven by hand here, without the manager. It needs its target before the first
    // update, and update takes a fraction of the whole run from 0 to 1, not seconds.
    animate->startWithTarget(sprite);
    // Frames start at 0, 1/4 and 3/4 of the run.
    const std::vector<std::pair<float, int>> steps = {{0.0f, 0}, {0.2f, 0}, {0.25f, 1}, {0.7f, 1}, {0.8f, 2}, {1.0f, 2}};
    // A frame is already shown at its exact start: 0.25 gives the second one. 0.7 and 0.8 lie on
    // either side of the change at 0.75.
    for (auto [t, want] : steps) {
        animate->update(t);
        EXPECT_EQ(shown(), want) << "at " << t;
    }
    EXPECT_EQ(animate->getCurrentFrameIndex(), 2);

    // Two loops: the second half starts again from the first frame.
    Animate* twice = Animate::create(unevenAnimation(2));
    EXPECT_FLOAT_EQ(twice->getDuration(), 4.0f);
    twice->startWithTarget(sprite);
    // Each loop takes half the run, so 0.45 is 0.9 of the first loop and shows frame 2, while 0.65
    // is 0.3 of the second and shows frame 1. At 0.5 the second loop has begun, but 1.0 stays on
    // the last frame instead of wrapping to the first.
    for (auto [t, want] : std::vector<std::pair<float, int>>{{0.0f, 0}, {0.45f, 2}, {0.5f, 0}, {0.65f, 1}, {1.0f, 2}}) {
        twice->update(t);
        EXPECT_EQ(shown(), want) << "at " << t;
    }
}

TEST_F(AnimateTest, ClonesReversesAndTheOriginalFrame) {
    Animation* animation = unevenAnimation();
    Animate* animate = Animate::create(animation);
    Animate* copy = animate->clone();
    ASSERT_NE(copy, nullptr);
    // The clone has its own Animation, so changing one action's animation later leaves the other's
    // alone. Running the copy also gives the source no target.
    EXPECT_NE(copy->getAnimation(), animation);
    EXPECT_FLOAT_EQ(copy->getDuration(), animate->getDuration());
    copy->startWithTarget(sprite);
    copy->update(0.5f);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(animate->getTarget(), nullptr);

    // The reverse shows the frames in opposite order.
    Animate* back = animate->reverse();
    ASSERT_NE(back, nullptr);
    back->startWithTarget(sprite);
    back->update(0.0f);
    EXPECT_EQ(shown(), 2);
    back->update(1.0f);
    EXPECT_EQ(shown(), 0);

    // Restoring: the frame shown before the run comes back when it stops.
    SpriteFrame* original = SpriteFrame::createWithTexture(frames[1]->getTexture(), Rect(0, 0, 1, 1));
    // This frame has the green texture but a 1 x 1 rect, so the last check can tell a restored
    // original from the animation's own green frame.
    sprite->setSpriteFrame(original);
    animation->setRestoreOriginalFrame(true);
    // The sprite has no parent in this test, so it is entered by hand before the action runs and
    // exited by hand afterwards.
    sprite->onEnter();
    sprite->runAction(Animate::create(animation));
    ActionManager* manager = director->getActionManager();
    // The zero step starts the run at its first frame. The next second is half of the 2-second run
    // and shows frame 1; the one after completes it, and that same update removes the action and
    // puts the original frame back.
    manager->update(0);
    EXPECT_EQ(shown(), 0);
    manager->update(1.0f);
    EXPECT_EQ(shown(), 1);
    manager->update(1.0f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(sprite), 0);
    EXPECT_TRUE(sprite->isFrameDisplayed(original));
    sprite->onExit();

    // Replacing the animation retains the new one and releases the old.
    Animation* other = unevenAnimation();
    // Counts are compared with this starting value, so the check doesn't depend on who else holds
    // the animation. Setting the same animation again must leave its count unchanged.
    const unsigned before = other->getReferenceCount();
    animate->setAnimation(other);
    EXPECT_EQ(other->getReferenceCount(), before + 1);
    animate->setAnimation(other);
    EXPECT_EQ(other->getReferenceCount(), before + 1);
    EXPECT_EQ(animate->getAnimation(), other);
}

TEST_F(AnimateTest, BadAnimationsAndTargets) {
    ge::test::LogCapture log;
    // A null animation and one without frames are both refused with a null action, and each logs
    // exactly one line.
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    EXPECT_EQ(Animate::create(Animation::create()), nullptr);
    EXPECT_EQ(log.lines().size(), 2u);

    // Zero delay: a zero-length run that still ends on the last frame.
    Vector<SpriteFrame*> list;
    for (SpriteFrame* f : frames) list.pushBack(f);
    Animate* instant = Animate::create(Animation::createWithSpriteFrames(list, 0.0f));
    ASSERT_NE(instant, nullptr);
    instant->startWithTarget(sprite);
    // The first step begins the run at time zero and shows the first frame. Any time after that
    // exceeds the zero duration, so the second step finishes the run on the last frame.
    instant->step(0);
    EXPECT_EQ(shown(), 0);
    instant->step(0.016f);
    EXPECT_TRUE(instant->isDone());
    EXPECT_EQ(shown(), 2);

    // Frames of zero units share the run evenly.
    Vector<AnimationFrame*> weightless;
    for (SpriteFrame* f : frames) weightless.pushBack(AnimationFrame::create(f, 0, ValueMap()));
    // With a total of zero units there are no weights to divide the run by. Three equal shares
    // start at 0, 1/3 and 2/3, so 0.5 falls in the second.
    Animate* even = Animate::create(Animation::create(weightless, 1.0f));
    ASSERT_NE(even, nullptr);
    even->startWithTarget(sprite);
    even->update(0.5f);
    EXPECT_EQ(shown(), 1);

    // A node that is no sprite is left alone.
    log.clear();
    Node* node = makeNode();
    Animate* animate = Animate::create(unevenAnimation());
    // Starting, updating and stopping must all get through without a sprite to act on; the only
    // visible result is a logged line.
    animate->startWithTarget(node);
    animate->update(0.5f);
    animate->stop();
    EXPECT_FALSE(log.lines().empty());
}

TEST_F(AnimateTest, TheCacheHoldsNamedAnimations) {
    AnimationCache* cache = AnimationCache::getInstance();
    EXPECT_EQ(cache, AnimationCache::getInstance());
    Animation* walk = unevenAnimation();
    Animation* run = unevenAnimation();
    cache->addAnimation(walk, "walk");
    EXPECT_EQ(cache->getAnimation("walk"), walk);
    // One reference is the pool's and one the cache's. The count falls to 1 as soon as another
    // animation takes the name.
    EXPECT_EQ(walk->getReferenceCount(), 2u);
    cache->addAnimation(run, "walk");  // replaces and releases
    EXPECT_EQ(cache->getAnimation("walk"), run);
    EXPECT_EQ(walk->getReferenceCount(), 1u);
    EXPECT_EQ(cache->getAnimation("jump"), nullptr);

    ge::test::LogCapture log;
    // A null animation and an empty name are each turned away with one log line.
    cache->addAnimation(nullptr, "none");
    cache->addAnimation(walk, "");
    EXPECT_EQ(cache->getAnimation("none"), nullptr);
    EXPECT_EQ(log.lines().size(), 2u);
    // Removing an empty or unknown name does nothing harmful. Only the third call finds an entry,
    // and it releases run.
    cache->removeAnimation("");
    cache->removeAnimation("jump");
    cache->removeAnimation("walk");
    EXPECT_EQ(cache->getAnimation("walk"), nullptr);
    EXPECT_EQ(run->getReferenceCount(), 1u);

    cache->addAnimation(run, "run");
    // Destroying the cache releases what it holds, and the next getInstance builds an empty one.
    // The animation itself survives through the pool's reference.
    AnimationCache::destroyInstance();
    EXPECT_EQ(run->getReferenceCount(), 1u);
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("run"), nullptr);
}

// Reads in binary mode so that image bytes arrive unchanged. A file that can't be opened gives an
// empty string, not an error.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST_F(AnimateTest, AnimationListsOfBothFormats) {
    ge::test::LogCapture log;
    AnimationCache* cache = AnimationCache::getInstance();
    cache->addAnimationsWithDictionary(ValueMap{{"frames", Value(ValueMap())}}, "list.plist");
    EXPECT_TRUE(log.contains("ge: AnimationCache: No animations were found in provided dictionary."));

    // Format 1: frame names and a delay per frame.
    SpriteFrameCache::getInstance()->addSpriteFrame(frames[0], "red");
    SpriteFrameCache::getInstance()->addSpriteFrame(frames[1], "green");
    // The unknown name sits in the middle on purpose: it is skipped, green moves up to index 1,
    // and the duration counts two frames only, 2 x 0.2 = 0.4 seconds.
    ValueVector names{Value("red"), Value("missing"), Value("green")};
    ValueMap dance{{"frames", Value(names)}, {"delay", Value(0.2f)}};
    ValueMap ghost{{"frames", Value(ValueVector{Value("missing")})}, {"delay", Value(0.2f)}};
    cache->addAnimationsWithDictionary(ValueMap{{"animations", Value(ValueMap{{"dance", Value(dance)},
                                                                              {"ghost", Value(ghost)}})}},
                                       "list.plist");
    Animation* loaded = cache->getAnimation("dance");
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->getFrames().size(), 2u);
    EXPECT_EQ(loaded->getFrames().at(1)->getSpriteFrame(), frames[1]);
    EXPECT_FLOAT_EQ(loaded->getDelayPerUnit(), 0.2f);
    EXPECT_FLOAT_EQ(loaded->getDuration(), 0.4f);
    EXPECT_EQ(cache->getAnimation("ghost"), nullptr);  // no frame found
    EXPECT_TRUE(log.contains("missing"));

    // Format 2 from a file that names its sheet beside it.
    ge::test::TempDir dir;
    const std::string sheets = std::string(GE_TEST_FIXTURES) + "/sheets/";
    // The list names its sheet without a directory, so the sheet, its image and the list all go
    // into the same temporary directory.
    dir.write("sheet-v2.plist", fileBytes(sheets + "sheet-v2.plist"));
    dir.write("sheet.png", fileBytes(sheets + "sheet.png"));
    const std::string list = dir.write("anims.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>properties</key><dict>
    <key>format</key><integer>2</integer>
    <key>spritesheets</key><array><string>sheet-v2.plist</string></array>
  </dict>
  <key>animations</key><dict>
    <key>spin</key><dict>
      <key>frames</key><array>
        <dict><key>spriteframe</key><string>blue</string><key>delayUnits</key><real>2</real>
          <key>notification</key><dict><key>step</key><string>one</string></dict></dict>
        <dict><key>spriteframe</key><string>red</string><key>delayUnits</key><real>1</real></dict>
      </array>
      <key>delayPerUnit</key><real>0.25</real>
      <key>loops</key><integer>3</integer>
      <key>restoreOriginalFrame</key><true/>
    </dict>
  </dict>
</dict></plist>
)");
    cache->addAnimationsWithFile(list);
    Animation* spin = cache->getAnimation("spin");
    ASSERT_NE(spin, nullptr);
    ASSERT_EQ(spin->getFrames().size(), 2u);
    EXPECT_EQ(spin->getFrames().at(0)->getSpriteFrame(), SpriteFrameCache::getInstance()->getSpriteFrameByName("blue"));
    // The frame's notification dictionary becomes its user info.
    EXPECT_EQ(spin->getFrames().at(0)->getUserInfo().at("step").asString(), "one");
    // 2 + 1 = 3 units, and 3 x 0.25 = 0.75 seconds for one loop; the three loops aren't included.
    EXPECT_FLOAT_EQ(spin->getTotalDelayUnits(), 3.0f);
    EXPECT_FLOAT_EQ(spin->getDuration(), 0.75f);
    EXPECT_EQ(spin->getLoops(), 3u);
    EXPECT_TRUE(spin->getRestoreOriginalFrame());
    ASSERT_NE(Animate::create(spin), nullptr);

    log.clear();
    cache->addAnimationsWithFile(dir.str() + "/none.plist");
    EXPECT_FALSE(log.lines().empty());
}

TEST_F(AnimateTest, TheDirectorsPurgeEmptiesTheCache) {
    Animation* kept = unevenAnimation();
    // The test's own reference keeps the animation readable after the purge, whatever else lets go
    // of it. The release at the end balances it.
    kept->retain();
    AnimationCache::getInstance()->addAnimation(kept, "kept");
    const unsigned held = kept->getReferenceCount();
    // end() alone doesn't purge; the work happens in the following mainLoop call.
    director->end();
    director->mainLoop();  // purges and frees the Director
    // The fixture's pointer refers to the freed Director by now, so it must be replaced before
    // anything else uses it.
    director = Director::getInstance();
    // Exactly one reference has gone, the cache's.
    EXPECT_EQ(kept->getReferenceCount(), held - 1);
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("kept"), nullptr);
    kept->release();
}

}  // namespace
