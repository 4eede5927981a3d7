// The data manager and the reader's synchronous load: files read once, file
// records, removal of what a file brought in, sprite sheets, and files that
// fail to read.
#include <gtest/gtest.h>

#include "ArmatureTestSupport.h"
#include "WindowStage.h"
#include "core/Log.h"
#include "scene/SpriteFrameCache.h"

namespace ge::test {
namespace {

using studio::ArmatureDataManager;

// These tests go through files and real sheets, so they need a window stage and a folder that
// counts reads, where the form tests read from memory.
class ArmatureManagerTest : public ::testing::Test {
protected:
    // A failed assertion here makes GoogleTest skip the test body, so no test runs against a stage
    // that did not open.
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.error();
        setLogToStdout(false);
    }
    // Runs before the members below are destroyed, so the manager is gone while the stage and the
    // folder still exist.
    void TearDown() override { ArmatureDataManager::destroyInstance(); }

    static bool heroLoaded() {
        return manager()->getArmatureData("hero") && manager()->getAnimationData("hero") &&
               manager()->getTextureData("body") && manager()->getTextureData("arm");
    }

    // Members are destroyed in reverse order, which takes the folder down before the stage. Keep
    // the stage declared first.
    WindowStage stage{16, 16};
    ArmatureFolder folder;
};

TEST_F(ArmatureManagerTest, AFileIsReadOnceUntilItIsRemoved) {
    manager()->addArmatureFileInfo("hero.xml");
    ASSERT_TRUE(heroLoaded());
    EXPECT_EQ(folder.files->reads("hero.xml"), 1);
    manager()->addArmatureFileInfo("hero.xml");
    // The count is still 1: the second call finds the name already loaded and does not touch the
    // file.
    EXPECT_EQ(folder.files->reads("hero.xml"), 1);
    EXPECT_TRUE(manager()->isAutoLoadSpriteFile());

    const ArmatureDataManager::LoadedFileRecord* record = manager()->getFileRecord("hero.xml");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->armatureNames, (std::vector<std::string>{"hero"}));
    EXPECT_EQ(record->animationNames, (std::vector<std::string>{"hero"}));
    // Names are listed in the order they were added, so "body" comes before "arm" and is not
    // sorted behind it.
    EXPECT_EQ(record->textureNames, (std::vector<std::string>{"body", "arm"}));

    // Another string for the same file is another file.
    manager()->addArmatureFileInfo("./hero.xml");
    // Loaded files are told apart by the exact string, while the folder counts both spellings as
    // one file, hence a second read.
    EXPECT_EQ(folder.files->reads("hero.xml"), 2);
    // The second load stored its records under the same ids, so both spellings have to be removed
    // before the lookups below can be null.
    manager()->removeArmatureFileInfo("./hero.xml");

    manager()->removeArmatureFileInfo("hero.xml");
    EXPECT_EQ(manager()->getArmatureData("hero"), nullptr);
    EXPECT_EQ(manager()->getAnimationData("hero"), nullptr);
    EXPECT_EQ(manager()->getTextureData("body"), nullptr);
    EXPECT_EQ(manager()->getFileRecord("hero.xml"), nullptr);
    manager()->addArmatureFileInfo("hero.xml");
    // Removal also forgets that the file was loaded; otherwise this call would do nothing and the
    // count would stay at 2.
    EXPECT_EQ(folder.files->reads("hero.xml"), 3);
    EXPECT_TRUE(heroLoaded());

    // Removing a file never loaded changes nothing.
    manager()->removeArmatureFileInfo("never.xml");
    EXPECT_TRUE(heroLoaded());
}

TEST_F(ArmatureManagerTest, JsonAndBinaryFilesLoadTheSheetsTheyList) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    for (const char* file : {"hero.ExportJson", "hero.csb"}) {
        SCOPED_TRACE(file);
        manager()->addArmatureFileInfo(file);
        EXPECT_TRUE(heroLoaded());
        // The frame "blue" comes from the sheet hero0.plist, which the file itself lists; nothing
        // here names the sheet when loading.
        EXPECT_NE(cache->getSpriteFrameByName("blue"), nullptr);
        EXPECT_EQ(manager()->getFileRecord(file)->plistFiles, (std::vector<std::string>{"hero0.plist"}));
        manager()->removeArmatureFileInfo(file);
        EXPECT_FALSE(heroLoaded());
        // With no other file listing the sheet, removing the file takes its frames out of the
        // cache as well.
        EXPECT_EQ(cache->getSpriteFrameByName("blue"), nullptr);
    }
}

TEST_F(ArmatureManagerTest, SuffixesAreComparedExactly) {
    folder.dir.write("upper.XML", readFixture("armature/hero.xml"));
    manager()->addArmatureFileInfo("upper.XML");
    // The content is a good XML file, but ".XML" matches no reader, so it is never opened.
    EXPECT_EQ(folder.files->reads("upper.XML"), 0);
    EXPECT_EQ(manager()->getArmatureData("hero"), nullptr);
    // The name still counts as loaded although nothing was read, in contrast to a file whose
    // reading failed.
    EXPECT_TRUE(studio::DataReaderHelper::getInstance()->isFileLoaded("upper.XML"));
    manager()->addArmatureFileInfo("noSuffix");
    EXPECT_TRUE(studio::DataReaderHelper::getInstance()->isFileLoaded("noSuffix"));
}

TEST_F(ArmatureManagerTest, AFileThatFailsToReadLoadsWhenItIsMended) {
    LogCapture capture;
    manager()->addArmatureFileInfo("late.xml");
    // The file reader's line names the file it could not read.
    EXPECT_TRUE(capture.contains("late.xml) failed! (it cannot be opened)"));
    // A failed read must not leave the name marked as loaded, or the later calls would return
    // without trying again.
    EXPECT_FALSE(studio::DataReaderHelper::getInstance()->isFileLoaded("late.xml"));

    // The elements are left open, so the file can now be read but not parsed.
    folder.dir.write("late.xml", "<skeleton><armatures><armature name=\"hero\">");
    // Clears what FileUtils remembers of the earlier lookup, when the file did not exist yet.
    FileUtils::getInstance()->purgeCachedEntries();
    manager()->addArmatureFileInfo("late.xml");
    EXPECT_FALSE(studio::DataReaderHelper::getInstance()->isFileLoaded("late.xml"));

    // Downloaded again, whole: now it loads.
    folder.dir.write("late.xml", readFixture("armature/hero.xml"));
    manager()->addArmatureFileInfo("late.xml");
    EXPECT_TRUE(heroLoaded());
    EXPECT_EQ(folder.files->reads("late.xml"), 3);  // missing, damaged, whole
}

TEST_F(ArmatureManagerTest, RemovingAFileRemovesOnlyItsOwnRecords) {
    manager()->addArmatureFileInfo("hero.xml");
    // Another file stores its own "hero" armature since.
    studio::ArmatureData* other = studio::ArmatureData::create();
    other->name = "hero";
    // This replaces the record under "hero" and makes other.json its owner, while the record of
    // hero.xml still lists the name.
    manager()->addArmatureData("hero", other, "other.json");
    manager()->removeArmatureFileInfo("hero.xml");
    // Removal by file compares owners, not just names: the armature now belongs to other.json and
    // stays, while the animation still belongs to hero.xml and goes.
    EXPECT_EQ(manager()->getArmatureData("hero"), other);
    EXPECT_EQ(manager()->getAnimationData("hero"), nullptr);

    // Added twice under one id by one file: listed twice, removed once.
    studio::ArmatureData* again = studio::ArmatureData::create();
    manager()->addArmatureData("hero", again, "other.json");
    // The map holds one "hero" but the file's list has two entries, as adding does not look for
    // duplicates.
    EXPECT_EQ(manager()->getFileRecord("other.json")->armatureNames, (std::vector<std::string>{"hero", "hero"}));
    manager()->removeArmatureData("hero");
    EXPECT_EQ(manager()->getArmatureData("hero"), nullptr);
    // Both listed names have no armature behind them any more, and the removal has to cope with
    // that and still drop the file's record.
    manager()->removeArmatureFileInfo("other.json");
    EXPECT_EQ(manager()->getFileRecord("other.json"), nullptr);
}

TEST_F(ArmatureManagerTest, SheetsAreKeptWhileAFileListsThem) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    // Naming the sheet explicitly turns automatic sheet loading off, and the sheet is entered in
    // the record of the file given last.
    manager()->addArmatureFileInfo("sheet.png", "hero0.plist", "hero.xml");
    EXPECT_FALSE(manager()->isAutoLoadSpriteFile());
    ASSERT_NE(cache->getSpriteFrameByName("blue"), nullptr);
    EXPECT_EQ(manager()->getFileRecord("hero.xml")->plistFiles, (std::vector<std::string>{"hero0.plist"}));

    // A second file with the same sheet: removing the first keeps it.
    folder.dir.write("twin.xml", readFixture("armature/hero.xml"));
    manager()->addArmatureFileInfo("sheet.png", "hero0.plist", "twin.xml");
    // twin.xml still lists hero0.plist, so the frames stay in the cache until that file is removed
    // too.
    manager()->removeArmatureFileInfo("hero.xml");
    EXPECT_NE(cache->getSpriteFrameByName("blue"), nullptr);

    // init empties the maps; removal still unloads the sheet and forgets the file.
    EXPECT_TRUE(manager()->init());
    EXPECT_EQ(manager()->getArmatureData("hero"), nullptr);
    manager()->removeArmatureFileInfo("twin.xml");
    EXPECT_EQ(cache->getSpriteFrameByName("blue"), nullptr);
    EXPECT_FALSE(studio::DataReaderHelper::getInstance()->isFileLoaded("twin.xml"));
}

}  // namespace
}  // namespace ge::test
