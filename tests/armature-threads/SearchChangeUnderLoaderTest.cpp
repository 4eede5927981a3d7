// A game changes the search (new search paths or resolution folders after a
// hot update, a downloaded pack's path, a lookup dictionary, another
// resource root) while the armature loader's worker resolves a name through
// the same files: the worker's look-up sees the search before the change or
// after it, never a half-changed one, and an answer it found through the
// old search is not kept past the change. The worker is held inside its
// look-up (CountingFileUtils::holdLoaderAt) so the change lands there every
// run: while it is held (what AddressSanitizer judges: the old lists were
// freed under the look-up) and as it goes on (what ThreadSanitizer judges).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../armature/ArmatureTestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"

namespace ge::test {
namespace {

class Receiver : public Ref {
public:
    void onProgress(float) { ++calls; }
    static SEL_SCHEDULE callback() { return static_cast<SEL_SCHEDULE>(&Receiver::onProgress); }
    int calls = 0;
};

class SearchChangeUnderLoader : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.error();
        setLogToStdout(false);
    }
    void TearDown() override { studio::ArmatureDataManager::destroyInstance(); }

    // A new instance, so every case starts from the lists init makes.
    CountingFileUtils* freshFiles() {
        FileUtils::destroyInstance();
        folder.files = static_cast<CountingFileUtils*>(FileUtils::getInstance());
        return folder.files;
    }
    RefPtr<Receiver> loadAsync(const std::string& name) {
        RefPtr<Receiver> receiver = RefPtr<Receiver>::adopt(new Receiver());
        manager()->addArmatureFileInfoAsync(name, receiver.get(), Receiver::callback());
        return receiver;
    }
    bool runFramesUntil(const std::function<bool()>& done) {
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            scheduler->update(1.0f / 60.0f);
        }
        return true;
    }
    std::string inFolder(const std::string& relative) const { return folder.dir.str() + "/" + relative; }

    WindowStage stage{16, 16};
    ArmatureFolder folder;
};

TEST_F(SearchChangeUnderLoader, TheLoadersLookUpSeesTheSearchWholeBeforeOrAfterAChange) {
    const std::string armature = readFixture("armature/hero.xml");
    struct Change {
        const char* what;
        // Where the file is put: only the changed search finds it.
        const char* placed;
        std::function<void(FileUtils*)> change;
        const char* foundAfter;
    };
    const std::string otherRoot = inFolder("other");
    const std::vector<Change> changes = {
        {"setSearchPaths", "pack/late.xml", [](FileUtils* f) { f->setSearchPaths({"pack", "more"}); },
         "pack/late.xml"},
        {"addSearchPath", "pack/late.xml", [](FileUtils* f) { f->addSearchPath("pack", true); }, "pack/late.xml"},
        {"setSearchResolutionsOrder", "hd/late.xml",
         [](FileUtils* f) { f->setSearchResolutionsOrder({"hd", "sd", "md"}); }, "hd/late.xml"},
        {"addSearchResolutionsOrder", "hd/late.xml", [](FileUtils* f) { f->addSearchResolutionsOrder("hd", true); },
         "hd/late.xml"},
        {"setFilenameLookupDictionary", "renamed.xml",
         [](FileUtils* f) { f->setFilenameLookupDictionary({{"late.xml", Value("renamed.xml")}}); }, "renamed.xml"},
        {"setResourceRoot", "other/late.xml",
         [&](FileUtils* f) { static_cast<FileUtilsLinux*>(f)->setResourceRoot(otherRoot); }, "other/late.xml"},
    };
    for (const bool whileHeld : {true, false}) {
        for (const Change& row : changes) {
            SCOPED_TRACE(std::string(row.what) + (whileHeld ? ", while the look-up is held" : ", as it goes on"));
            CountingFileUtils* files = freshFiles();
            // Two candidates per search path, so the look-up goes on after
            // the one it is held at.
            files->setSearchResolutionsOrder({"sd"});
            folder.dir.write(row.placed, armature);

            files->holdLoaderAt("sd/late.xml");
            RefPtr<Receiver> late = loadAsync("late.xml");
            // A second look-up on the worker, never held, after the change.
            RefPtr<Receiver> later = loadAsync("later.xml");
            ASSERT_TRUE(files->waitForStop(1));
            files->goOn();
            ASSERT_TRUE(files->waitForStop(2));
            if (whileHeld) {
                row.change(files);
                files->goOn();
            } else {
                files->goOn();
                row.change(files);
            }
            ASSERT_TRUE(runFramesUntil([&] { return late->calls == 1 && later->calls == 1; }));

            EXPECT_EQ(files->fullPathForFilename("late.xml"), inFolder(row.foundAfter));
            std::filesystem::remove(inFolder(row.placed));
            studio::ArmatureDataManager::destroyInstance();  // the loader's files loaded, too
        }
    }
}

TEST_F(SearchChangeUnderLoader, AnAnswerFoundThroughTheSearchBeforeAChangeIsNotKept) {
    // The file lands (a download) after the request, in the old search path
    // and in the pack the game then puts in its place.
    const std::string armature = readFixture("armature/hero.xml");
    CountingFileUtils* files = freshFiles();
    files->setSearchPaths({"old"});
    files->holdLoaderAt("old/late.xml");
    RefPtr<Receiver> late = loadAsync("late.xml");
    ASSERT_TRUE(files->waitForStop(1));
    folder.dir.write("old/late.xml", armature);
    folder.dir.write("pack/late.xml", armature);
    files->goOn();
    ASSERT_TRUE(files->waitForStop(2));  // found in old/
    files->setSearchPaths({"pack"});
    files->goOn();
    ASSERT_TRUE(runFramesUntil([&] { return late->calls == 1; }));
    EXPECT_NE(manager()->getArmatureData("hero"), nullptr);  // read through the search it began with

    EXPECT_EQ(files->fullPathForFilename("late.xml"), inFolder("pack/late.xml"));
}

}  // namespace
}  // namespace ge::test
