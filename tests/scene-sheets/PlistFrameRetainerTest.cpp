// The armature sheets' frame retainer: one reference per frame per recorded
// path (exactly as given), null entries for frames the cache lacks, and
// release on removal, on release and on purge.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ResourceRoot.h"
#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Log.h"
#include "scene/PlistFrameRetainer.h"
#include "scene/SpriteFrameCache.h"

namespace ge::test {
namespace {

std::string sheetFixture(const std::string& name) {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/sheets/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class PlistFrameRetainerTest : public ::testing::Test {
protected:
    PlistFrameRetainerTest() {
        _dir.write("sheet-v2.plist", sheetFixture("sheet-v2.plist"));
        _dir.write("sheet.png", sheetFixture("sheet.png"));
        // Names "blue", which the sheet defines, and "ghost", which nothing does.
        _dir.write("ghost.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>frames</key><dict>
  <key>blue</key><dict/><key>ghost</key><dict/>
</dict></dict></plist>
)");
        _dir.write("no-frames.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>frames</key><string>none</string></dict></plist>
)");
    }
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.error();
        setLogToStdout(false);
    }
    void TearDown() override { studio::PlistFrameRetainer::purge(); }

    TempDir _dir;
    ResourceRoot _root{_dir.str()};
    WindowStage stage{16, 16};
};

TEST_F(PlistFrameRetainerTest, ASheetIsRetainedOnceAndReleasedOnRemoval) {
    studio::PlistFrameRetainer* retainer = studio::PlistFrameRetainer::getInstance();
    EXPECT_EQ(studio::PlistFrameRetainer::getInstance(), retainer);
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    retainer->addFramesOfPlist("sheet-v2.plist", "sheet.png");
    RefPtr<SpriteFrame> blue(cache->getSpriteFrameByName("blue"));
    ASSERT_NE(blue, nullptr);
    const unsigned held = blue->getReferenceCount();  // cache, retainer, this test
    retainer->addFramesOfPlist("sheet-v2.plist", "sheet.png");
    EXPECT_EQ(blue->getReferenceCount(), held);

    // A path never recorded changes nothing.
    retainer->releaseFramesOfPlist("other.plist");
    EXPECT_EQ(blue->getReferenceCount(), held);

    // Purged from the cache by other code, the frame still lives.
    cache->removeSpriteFramesFromFile("sheet-v2.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("blue"), nullptr);
    EXPECT_EQ(blue->getReferenceCount(), held - 1);
    // One removal releases the one reference.
    retainer->addFramesOfPlist("sheet-v2.plist", "sheet.png");  // recorded: retained no more
    RefPtr<SpriteFrame> again(cache->getSpriteFrameByName("blue"));
    const unsigned heldAgain = again->getReferenceCount();
    retainer->removeFramesOfPlist("sheet-v2.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("blue"), nullptr);
    EXPECT_EQ(again->getReferenceCount(), heldAgain - 1);
    EXPECT_EQ(blue->getReferenceCount(), held - 2);  // only this test holds it now
}

TEST_F(PlistFrameRetainerTest, PathsAreKeysAsGivenAndMissingFramesAreNull) {
    studio::PlistFrameRetainer* retainer = studio::PlistFrameRetainer::getInstance();
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFile("sheet-v2.plist", "sheet.png");
    RefPtr<SpriteFrame> blue(cache->getSpriteFrameByName("blue"));
    ASSERT_NE(blue, nullptr);
    const unsigned base = blue->getReferenceCount();

    // The relative and the full path of one sheet make two records.
    retainer->retainFramesOfPlist("sheet-v2.plist");
    retainer->retainFramesOfPlist(_dir.str() + "/sheet-v2.plist");
    EXPECT_EQ(blue->getReferenceCount(), base + 2);
    retainer->releaseFramesOfPlist("sheet-v2.plist");
    EXPECT_EQ(blue->getReferenceCount(), base + 1);

    // "ghost" is not in the cache: a null entry, skipped when releasing.
    retainer->retainFramesOfPlist("ghost.plist");
    EXPECT_EQ(blue->getReferenceCount(), base + 2);
    retainer->releaseFramesOfPlist("ghost.plist");
    EXPECT_EQ(blue->getReferenceCount(), base + 1);

    // A list without a frames dictionary records nothing, and says so.
    LogCapture capture;
    retainer->retainFramesOfPlist("no-frames.plist");
    EXPECT_TRUE(capture.contains("studio: PlistFrameRetainer: no-frames.plist has no frames dictionary"));

    // Purge releases what is still recorded and starts a new instance.
    retainer->retainFramesOfPlist("ghost.plist");
    EXPECT_EQ(blue->getReferenceCount(), base + 2);
    studio::PlistFrameRetainer::purge();
    EXPECT_EQ(blue->getReferenceCount(), base);
    studio::PlistFrameRetainer::getInstance()->retainFramesOfPlist("sheet-v2.plist");
    EXPECT_EQ(blue->getReferenceCount(), base + 1);
}

}  // namespace
}  // namespace ge::test
