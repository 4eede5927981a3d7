// Removing sheets through the worker thread: the file is read off the main
// thread, while frames are freed and callbacks run on the main thread at a
// scheduler update.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../scene-sheets/SheetsTestSupport.h"
#include "CountingFileUtils.h"
#include "TestSupport.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace ge {
namespace {

// Records the thread its destructor runs on.
class RecordingFrame : public SpriteFrame {
public:
    explicit RecordingFrame(std::thread::id* destroyedOn) : _destroyedOn(destroyedOn) {}
    ~RecordingFrame() override { *_destroyedOn = std::this_thread::get_id(); }

private:
    std::thread::id* _destroyedOn;
};

class AsyncSheetRemoval : public test::SheetsTest {
protected:
    // Runs scheduler updates until the condition holds (or a generous time
    // has passed); true when it held.
    static bool pumpUntil(const std::function<bool()>& done) {
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            scheduler->update(0.016f);
        }
        return true;
    }

    const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(AsyncSheetRemoval, FramesAreFreedAndTheCallbackRunsOnTheMainThread) {
    std::thread::id destroyedOn;
    auto* frame = new RecordingFrame(&destroyedOn);
    frame->initWithTexture(test::solidTexture(8, 8), Rect(0, 0, 8, 8), false, Vec2::ZERO, Size(8, 8));
    cache()->addSpriteFrame(frame, "red");  // a name sheet-v0 lists
    frame->release();

    bool called = false;
    std::thread::id calledOn;
    bool goneInCallback = false;
    cache()->removeSpriteFramesFromFileAsync("sheet-v0.plist", [&] {
        called = true;
        calledOn = std::this_thread::get_id();
        goneInCallback = cache()->getSpriteFrameByName("red") == nullptr;
    });

    // However long the worker takes, nothing is removed outside an update.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(cache()->getSpriteFrameByName("red"), frame);
    EXPECT_EQ(destroyedOn, std::thread::id());

    ASSERT_TRUE(pumpUntil([&] { return called; }));
    EXPECT_EQ(calledOn, mainThread);
    EXPECT_TRUE(goneInCallback);
    EXPECT_EQ(destroyedOn, mainThread);
}

TEST_F(AsyncSheetRemoval, RemovalsRunInRequestOrderWithOneCallbackEach) {
    cache()->addSpriteFramesWithFile("sheet-v1.plist");
    cache()->addSpriteFramesWithFile("sheet-v2.plist");
    std::vector<std::string> order;
    bool blueStillThereForFirst = false;
    cache()->removeSpriteFramesFromFileAsync("sheet-v1.plist", [&] {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        EXPECT_EQ(cache()->getSpriteFrameByName("green"), nullptr);
        blueStillThereForFirst = cache()->getSpriteFrameByName("blue") != nullptr;
        order.push_back("v1");
    });
    cache()->removeSpriteFramesFromFileAsync("sheet-v2.plist", [&] {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        EXPECT_EQ(cache()->getSpriteFrameByName("blue"), nullptr);
        order.push_back("v2");
    });
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"v1", "v2"}));
    EXPECT_TRUE(blueStillThereForFirst);

    // Removed sheets are no longer recorded as loaded.
    cache()->addSpriteFramesWithFile("sheet-v1.plist");
    EXPECT_NE(cache()->getSpriteFrameByName("green"), nullptr);
}

TEST_F(AsyncSheetRemoval, AddingTheSheetAgainCancelsAPendingRemoval) {
    cache()->addSpriteFramesWithFile("sheet-v1.plist");
    cache()->addSpriteFramesWithFile("sheet-v2.plist");
    bool cancelledCalled = false, laterCalled = false;
    cache()->removeSpriteFramesFromFileAsync("sheet-v1.plist", [&] { cancelledCalled = true; });
    cache()->addSpriteFramesWithFile("sheet-v1.plist");
    cache()->removeSpriteFramesFromFileAsync("sheet-v2.plist", [&] { laterCalled = true; });

    // Requests are answered in order, so the first has been dealt with.
    ASSERT_TRUE(pumpUntil([&] { return laterCalled; }));
    EXPECT_FALSE(cancelledCalled);
    EXPECT_NE(cache()->getSpriteFrameByName("green"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("blue"), nullptr);

    // A newer request overrides the re-add.
    cache()->removeSpriteFramesFromFileAsync("sheet-v1.plist", [&] { cancelledCalled = true; });
    ASSERT_TRUE(pumpUntil([&] { return cancelledCalled; }));
    EXPECT_EQ(cache()->getSpriteFrameByName("green"), nullptr);
}

TEST_F(AsyncSheetRemoval, UnreadableSheetsAndADestroyedCacheAreSafe) {
    test::LogCapture log;
    bool missingCalled = false, laterCalled = false;
    cache()->removeSpriteFramesFromFileAsync("missing.plist", [&] { missingCalled = true; });
    cache()->removeSpriteFramesFromFileAsync("sheet-v1.plist", [&] { laterCalled = true; });
    ASSERT_TRUE(pumpUntil([&] { return laterCalled; }));
    EXPECT_FALSE(missingCalled);
    EXPECT_TRUE(log.contains("ge:SpriteFrameCache:removeSpriteFramesFromFile: create dict by missing.plist fail."));

    // The cache goes while a request is pending: the worker is stopped and
    // the queued completion finds no cache.
    bool orphanCalled = false;
    for (int i = 0; i < 5; ++i) {
        cache()->removeSpriteFramesFromFileAsync("sheet-v2.plist", [&] { orphanCalled = true; });
    }
    SpriteFrameCache::destroyInstance();
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        scheduler->update(0.016f);
    }
    EXPECT_FALSE(orphanCalled);
}

TEST_F(AsyncSheetRemoval, TheWorkersLookUpSeesTheSearchPathsWholeBeforeOrAfterAChange) {
    // The sheet is only in the pack the game puts on the search paths (a
    // download) while the worker looks for it: held there (ASan judges
    // the old lists freed under it) and going on (TSan judges the race).
    test::TempDir packs;
    for (const bool whileHeld : {true, false}) {
        SCOPED_TRACE(whileHeld ? "while the look-up is held" : "as it goes on");
        test::LogCapture log;
        test::CountingFiles counting;
        test::CountingFileUtils* files = counting.files;
        files->setSearchResolutionsOrder({"sd"});  // two candidates: the look-up goes on after the first
        const std::string pack = packs.str() + (whileHeld ? "/held/" : "/going/");
        std::filesystem::create_directories(pack);
        std::filesystem::copy_file(std::string(GE_TEST_FIXTURES) + "/sheets/sheet-v1.plist", pack + "late.plist");

        files->holdLoaderAt("sd/late.plist");
        bool called = false;
        cache()->removeSpriteFramesFromFileAsync("late.plist", [&] { called = true; });
        bool laterDone = false;
        cache()->removeSpriteFramesFromFileAsync("missing.plist", [&] { laterDone = true; });
        ASSERT_TRUE(files->waitForStop(1));
        files->goOn();
        ASSERT_TRUE(files->waitForStop(2));
        const std::vector<std::string> paths = {pack, packs.str() + "/more"};
        if (whileHeld) {
            files->setSearchPaths(paths);
            files->goOn();
        } else {
            files->goOn();
            files->setSearchPaths(paths);
        }
        // Both are answered, in order: the sheet read through the search
        // before the change (not found) or after it (found and removed).
        ASSERT_TRUE(pumpUntil([&] { return log.contains("create dict by missing.plist fail."); }));
        EXPECT_FALSE(laterDone);
        EXPECT_NE(called, log.contains("create dict by late.plist fail."));
        EXPECT_EQ(files->fullPathForFilename("late.plist"), pack + "late.plist");
        SpriteFrameCache::destroyInstance();  // its worker goes before the files do
    }
}

}  // namespace
}  // namespace ge
