// Loading armature files in the background: files are read and parsed on
// the loader's worker, records reach the data manager and sheets are loaded
// on the engine thread, one file per frame, with the share of requests
// delivered so far. Run under ThreadSanitizer with the "threads" label.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "../armature/ArmatureTestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "scene/SpriteFrameCache.h"

namespace ge::test {
namespace {

using studio::ArmatureDataManager;

// The caller of an asynchronous load: notes each call with the frame it
// came in and whether the file's records were in the manager by then.
class Receiver : public Ref {
public:
    struct Call {
        float share;
        int frame;
        bool recordsStored;
    };
    void onProgress(float share) {
        calls.push_back({share, *frameCounter, manager()->getArmatureData(expectedArmature) != nullptr});
    }
    static SEL_SCHEDULE callback() { return static_cast<SEL_SCHEDULE>(&Receiver::onProgress); }

    std::vector<Call> calls;
    const int* frameCounter = nullptr;
    std::string expectedArmature = "hero";
};

class ArmatureAsyncLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.error();
        setLogToStdout(false);
        for (const char* name : {"a.xml", "b.xml", "c.xml"}) folder.dir.write(name, readFixture("armature/hero.xml"));
    }
    void TearDown() override { ArmatureDataManager::destroyInstance(); }

    RefPtr<Receiver> receiver() {
        RefPtr<Receiver> made = RefPtr<Receiver>::adopt(new Receiver());
        made->frameCounter = &frame;
        return made;
    }
    // Runs frames until the condition holds (true) or a generous time has
    // passed (false).
    bool runFramesUntil(const std::function<bool()>& done) {
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++frame;
            scheduler->update(1.0f / 60.0f);
        }
        return true;
    }
    static bool deliveryScheduled() { return studio::DataReaderHelper::getInstance()->isDeliveryScheduled(); }

    WindowStage stage{16, 16};
    ArmatureFolder folder;
    int frame = 0;
    const std::thread::id engineThread = std::this_thread::get_id();
};

TEST_F(ArmatureAsyncLoadTest, ThreeRequestsAreDeliveredOnePerFrameInOrder) {
    RefPtr<Receiver> a = receiver(), b = receiver(), c = receiver();
    manager()->addArmatureFileInfoAsync("a.xml", a.get(), Receiver::callback());
    manager()->addArmatureFileInfoAsync("b.xml", b.get(), Receiver::callback());
    manager()->addArmatureFileInfoAsync("c.xml", c.get(), Receiver::callback());
    EXPECT_EQ(a->getReferenceCount(), 2u);  // retained until delivery
    // Nothing reaches the manager outside a frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(manager()->getArmatureData("hero"), nullptr);
    EXPECT_TRUE(a->calls.empty());

    ASSERT_TRUE(runFramesUntil([&] { return !c->calls.empty(); }));
    ASSERT_EQ(a->calls.size(), 1u);
    ASSERT_EQ(b->calls.size(), 1u);
    ASSERT_EQ(c->calls.size(), 1u);
    EXPECT_FLOAT_EQ(a->calls[0].share, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(b->calls[0].share, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(c->calls[0].share, 1.0f);
    EXPECT_LT(a->calls[0].frame, b->calls[0].frame);
    EXPECT_LT(b->calls[0].frame, c->calls[0].frame);
    EXPECT_GE(a->calls[0].frame, 1);
    for (const Receiver* r : {a.get(), b.get(), c.get()}) EXPECT_TRUE(r->calls[0].recordsStored);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(manager()->getFileRecord("b.xml")->armatureNames, (std::vector<std::string>{"hero"}));

    // The files were read by the worker, never by the engine thread.
    for (const char* name : {"a.xml", "b.xml", "c.xml"}) {
        ASSERT_EQ(folder.files->threads(name).size(), 1u) << name;
        EXPECT_NE(folder.files->threads(name)[0], engineThread) << name;
    }
    // Delivered: the per-frame delivery has stopped and the counts restart.
    EXPECT_FALSE(deliveryScheduled());
    RefPtr<Receiver> again = receiver();
    manager()->addArmatureFileInfoAsync("a.xml", again.get(), Receiver::callback());
    ASSERT_EQ(again->calls.size(), 1u);
    EXPECT_FLOAT_EQ(again->calls[0].share, 1.0f);
    EXPECT_EQ(folder.files->reads("a.xml"), 1);
}

TEST_F(ArmatureAsyncLoadTest, AFileLoadedBeforeIsAnsweredAtOnceWithTheCurrentShare) {
    manager()->addArmatureFileInfo("c.xml");
    RefPtr<Receiver> a = receiver(), b = receiver(), c = receiver();
    manager()->addArmatureFileInfoAsync("a.xml", a.get(), Receiver::callback());
    manager()->addArmatureFileInfoAsync("b.xml", b.get(), Receiver::callback());
    ASSERT_TRUE(runFramesUntil([&] { return !a->calls.empty(); }));
    // Two requests, one delivered: a third for a file loaded before.
    manager()->addArmatureFileInfoAsync("c.xml", c.get(), Receiver::callback());
    ASSERT_EQ(c->calls.size(), 1u);
    EXPECT_FLOAT_EQ(c->calls[0].share, 0.5f);
    EXPECT_EQ(c->getReferenceCount(), 1u);
    ASSERT_TRUE(runFramesUntil([&] { return !b->calls.empty(); }));
}

TEST_F(ArmatureAsyncLoadTest, SheetsAreLoadedOnTheEngineThread) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    RefPtr<Receiver> r = receiver();
    manager()->addArmatureFileInfoAsync("sheet.png", "hero0.plist", "a.xml", r.get(), Receiver::callback());
    // The given sheet is added at once, and again at delivery.
    EXPECT_NE(cache->getSpriteFrameByName("blue"), nullptr);
    ASSERT_TRUE(runFramesUntil([&] { return !r->calls.empty(); }));
    EXPECT_EQ(manager()->getFileRecord("a.xml")->plistFiles, (std::vector<std::string>{"hero0.plist", "hero0.plist"}));
    for (std::thread::id reader : folder.files->threads("hero0.plist")) EXPECT_EQ(reader, engineThread);
    EXPECT_FALSE(folder.files->threads("hero0.plist").empty());
}

TEST_F(ArmatureAsyncLoadTest, TheSheetsAFileListsAreAddedAtDelivery) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    RefPtr<Receiver> json = receiver(), binary = receiver();
    manager()->addArmatureFileInfoAsync("hero.ExportJson", json.get(), Receiver::callback());
    manager()->addArmatureFileInfoAsync("hero.csb", binary.get(), Receiver::callback());
    ASSERT_TRUE(runFramesUntil([&] { return !json->calls.empty(); }));
    EXPECT_TRUE(json->calls[0].recordsStored);
    EXPECT_NE(cache->getSpriteFrameByName("blue"), nullptr);
    EXPECT_EQ(manager()->getFileRecord("hero.ExportJson")->plistFiles, (std::vector<std::string>{"hero0.plist"}));
    ASSERT_TRUE(runFramesUntil([&] { return !binary->calls.empty(); }));
    EXPECT_EQ(manager()->getFileRecord("hero.csb")->plistFiles, (std::vector<std::string>{"hero0.plist"}));
    for (std::thread::id reader : folder.files->threads("hero0.plist")) EXPECT_EQ(reader, engineThread);
    for (const char* name : {"hero.ExportJson", "hero.csb"}) {
        ASSERT_EQ(folder.files->threads(name).size(), 1u) << name;
        EXPECT_NE(folder.files->threads(name)[0], engineThread) << name;
    }
}

TEST_F(ArmatureAsyncLoadTest, FailedAndFormlessFilesAreDeliveredToo) {
    folder.dir.write("broken.xml", "<skeleton><armatures>");
    folder.dir.write("notes.txt", "not an armature");
    RefPtr<Receiver> missing = receiver(), broken = receiver(), formless = receiver();
    manager()->addArmatureFileInfoAsync("missing.xml", missing.get(), Receiver::callback());
    manager()->addArmatureFileInfoAsync("broken.xml", broken.get(), Receiver::callback());
    manager()->addArmatureFileInfoAsync("notes.txt", formless.get(), Receiver::callback());
    ASSERT_TRUE(runFramesUntil([&] { return !formless->calls.empty(); }));
    EXPECT_FLOAT_EQ(missing->calls.at(0).share, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(broken->calls.at(0).share, 2.0f / 3.0f);
    // Failed reads are not counted as loaded; a formless file is.
    auto* reader = studio::DataReaderHelper::getInstance();
    EXPECT_FALSE(reader->isFileLoaded("missing.xml"));
    EXPECT_FALSE(reader->isFileLoaded("broken.xml"));
    EXPECT_TRUE(reader->isFileLoaded("notes.txt"));
    EXPECT_EQ(manager()->getArmatureData("hero"), nullptr);
}

TEST_F(ArmatureAsyncLoadTest, ATargetWithoutCallbackIsReleasedAtDelivery) {
    RefPtr<Receiver> target = receiver();
    manager()->addArmatureFileInfoAsync("a.xml", target.get(), nullptr);
    EXPECT_EQ(target->getReferenceCount(), 2u);
    ASSERT_TRUE(runFramesUntil([&] { return target->getReferenceCount() == 1u; }));
    EXPECT_TRUE(target->calls.empty());
    EXPECT_NE(manager()->getArmatureData("hero"), nullptr);
}

TEST_F(ArmatureAsyncLoadTest, DestroyingTheManagerDropsPendingFiles) {
    std::vector<RefPtr<Receiver>> receivers;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "many" + std::to_string(i) + ".xml";
        folder.dir.write(name, readFixture("armature/hero.xml"));
        receivers.push_back(receiver());
        manager()->addArmatureFileInfoAsync(name, receivers.back().get(), Receiver::callback());
    }
    // Some may be read, none delivered: all go with the manager.
    ArmatureDataManager::destroyInstance();
    for (const auto& r : receivers) {
        EXPECT_EQ(r->getReferenceCount(), 1u);
        EXPECT_TRUE(r->calls.empty());
    }
    // Frames after that call nothing of the reader that went (ASan would
    // see it), deliver nothing, and a new manager starts afresh.
    runFramesUntil([&] { return frame >= 3; });
    for (const auto& r : receivers) EXPECT_TRUE(r->calls.empty());
    manager()->addArmatureFileInfo("a.xml");
    EXPECT_NE(manager()->getArmatureData("hero"), nullptr);
}

}  // namespace
}  // namespace ge::test
