// The sprite-frame cache: sheet formats, aliases, texture lookup, removals and
// refused input.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "SheetsTestSupport.h"
#include "TestSupport.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace ge {
namespace {

using SpriteFrameCacheTest = test::SheetsTest;

// Feeds property-list sheets to the shared sprite-frame cache, from fixture files, from a
// temporary directory or as text, and checks which frames, textures and log lines result. Reads a
// fixture's raw bytes, so that tests can copy pictures into a temporary directory or pass a sheet
// as text. Loading goes from the sheet to its texture and then to named frames, and the tests look
// frames up by name to see how far it came. The cache also records which sheets it has loaded, and
// several tests depend on that record being dropped before a sheet can load again.
std::string fixtureBytes(const std::string& name) {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/sheets/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A format 1 sheet with one frame of the given name and rectangle.
std::string sheetText(const std::string& frame, const std::string& rect) {
    // The name and rectangle are pasted in unescaped, so callers must pass text that is valid
    // inside XML. The texture is named as sheet.png in every sheet made here.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>frames</key><dict><key>" +
           frame + "</key><dict><key>frame</key><string>" + rect +
           "</string><key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{8,8}</string></dict></dict>"
           "<key>metadata</key><dict><key>format</key><integer>1</integer>"
           "<key>textureFileName</key><string>sheet.png</string></dict></dict></plist>\n";
}

TEST_F(SpriteFrameCacheTest, EveryFormatBuildsItsFrames) {
    struct Case {
        const char* sheet;
        const char* frame;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size originalSize;
    };
    // One sheet for each format from 0 to 3. Only the format 2 frame is rotated, and formats 0 and
    // 2 carry trimmed frames, whose untrimmed size differs from their rectangle.
    const Case cases[] = {
        // originalWidth -40 is read as 40.
        {"sheet-v0.plist", "red", Rect(0, 0, 32, 32), false, Vec2(1.5f, -2), Size(40, 36)},
        {"sheet-v1.plist", "green", Rect(32, 0, 32, 32), false, Vec2(0, 0), Size(32, 32)},
        {"sheet-v2.plist", "blue", Rect(0, 32, 32, 32), true, Vec2(2, 3), Size(40, 40)},
        {"sheet-v3.plist", "white", Rect(32, 32, 32, 32), false, Vec2(0, 0), Size(32, 32)},
    };
    // The cache is not emptied between rounds, so all four sheets are loaded together when the
    // textures are compared after the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        cache()->addSpriteFramesWithFile(c.sheet);
        SpriteFrame* frame = cache()->getSpriteFrameByName(c.frame);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getRectInPixels(), c.rect);
        EXPECT_EQ(frame->isRotated(), c.rotated);
        EXPECT_EQ(frame->getOffsetInPixels(), c.offset);
        EXPECT_EQ(frame->getOriginalSizeInPixels(), c.originalSize);
        ASSERT_NE(frame->getTexture(), nullptr);
        EXPECT_EQ(frame->getTexture()->getPixelsWide(), 64);
    }
    // One texture for all four sheets.
    EXPECT_EQ(cache()->getSpriteFrameByName("red")->getTexture(), cache()->getSpriteFrameByName("white")->getTexture());
}

TEST_F(SpriteFrameCacheTest, AliasesResolveAndGoWithTheirFrame) {
    cache()->addSpriteFramesWithFile("sheet-v3.plist");
    SpriteFrame* white = cache()->getSpriteFrameByName("white");
    ASSERT_NE(white, nullptr);
    // An alias yields the very same frame object, not a copy.
    EXPECT_EQ(cache()->getSpriteFrameByName("a1"), white);
    EXPECT_EQ(cache()->getSpriteFrameByName("a2"), white);

    // Capturing starts after the sheet is loaded, so the empty log speaks for this lookup alone: a
    // name that is neither frame nor alias gives null silently.
    test::LogCapture log;
    EXPECT_EQ(cache()->getSpriteFrameByName("nothing"), nullptr);
    EXPECT_TRUE(log.lines().empty());

    // Removing by an alias removes the frame behind it and that alias, but leaves the frame's
    // other aliases registered.
    cache()->removeSpriteFrameByName("a2");
    EXPECT_EQ(cache()->getSpriteFrameByName("white"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("a2"), nullptr);
    // The alias a2 is gone altogether, so looking it up is the silent case of an unknown name.
    EXPECT_FALSE(log.contains("Frame 'a2' not found"));
    // a1 still names the removed frame.
    EXPECT_EQ(cache()->getSpriteFrameByName("a1"), nullptr);
    EXPECT_TRUE(log.contains("ge: SpriteFrameCache: Frame 'a1' not found"));
    // The other frame of the same sheet is untouched by the removal.
    EXPECT_NE(cache()->getSpriteFrameByName("red3"), nullptr);
}

TEST_F(SpriteFrameCacheTest, SheetWithoutMetadataUsesThePngOfItsName) {
    test::LogCapture log;
    cache()->addSpriteFramesWithFile("ui/icons.plist");
    // With no metadata to name a picture, the sheet's own path is used with its extension changed
    // from .plist to .png.
    EXPECT_TRUE(log.contains("ge: SpriteFrameCache: Trying to use file ui/icons.png as texture"));
    SpriteFrame* icon = cache()->getSpriteFrameByName("icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getRectInPixels(), Rect(0, 0, 16, 16));
    // The texture cache is keyed by full path, so the relative name has to be resolved before the
    // lookup.
    EXPECT_EQ(icon->getTexture(), Director::getInstance()->getTextureCache()->getTextureForKey(
                                      FileUtils::getInstance()->fullPathForFilename("ui/icons.png")));
}

TEST_F(SpriteFrameCacheTest, SheetIsReadOnceAndKnownNamesKeepTheirFrame) {
    test::TempDir dir;
    dir.write("sheet.png", fixtureBytes("sheet.png"));
    // write returns the full path of the file, and that path is what the cache is given for
    // loading and for removal.
    const std::string plist = dir.write("s.plist", sheetText("first", "{{0,0},{8,8}}"));
    cache()->addSpriteFramesWithFile(plist);
    ASSERT_NE(cache()->getSpriteFrameByName("first"), nullptr);

    // The file changes, but a loaded sheet is not read again.
    dir.write("s.plist", sheetText("second", "{{0,0},{8,8}}"));
    cache()->addSpriteFramesWithFile(plist);
    EXPECT_EQ(cache()->getSpriteFrameByName("second"), nullptr);

    // Another sheet naming a known frame leaves the first one in place.
    cache()->addSpriteFramesWithFile("sheet-v1.plist");
    // This sheet is loaded after sheet-v1, so the rectangle checked below tells which of the two
    // definitions of green was kept.
    cache()->addSpriteFramesWithFile("sheet-dup.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("green")->getRectInPixels(), Rect(32, 0, 32, 32));

    // Once removed, the sheet loads afresh.
    cache()->removeSpriteFramesFromFile(plist);
    cache()->addSpriteFramesWithFile(plist);
    EXPECT_NE(cache()->getSpriteFrameByName("second"), nullptr);
}

TEST_F(SpriteFrameCacheTest, FramesOutsideTheirTextureAreRefused) {
    test::LogCapture log;
    cache()->addSpriteFramesWithFile("sheet-outside.plist");
    // Refusal works frame by frame: the valid frame of the same sheet is still added.
    EXPECT_NE(cache()->getSpriteFrameByName("inside"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("too-wide"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("negative"), nullptr);
    EXPECT_TRUE(log.contains("frame 'too-wide' lies outside its 64x64 texture"));
    EXPECT_TRUE(log.contains("frame 'negative' lies outside its 64x64 texture"));

    // A rotated frame occupies its height along x: 48 x 16 at (40, 0) fits
    // only as 16 wide.
    Texture2D* texture = test::fixtureTexture("sheet.png");
    // Both frames have the same rectangle and differ only in the rotated flag. Rotated, r ends at
    // x = 40 + 16 = 56 and y = 48, inside 64 x 64; unrotated, u would end at x = 40 + 48 = 88.
    const std::string rotated =
        "<plist><dict><key>frames</key><dict>"
        "<key>r</key><dict><key>frame</key><string>{{40,0},{48,16}}</string><key>rotated</key><true/></dict>"
        "<key>u</key><dict><key>frame</key><string>{{40,0},{48,16}}</string><key>rotated</key><false/></dict>"
        "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>";
    cache()->addSpriteFramesWithFileContent(rotated, texture);
    EXPECT_NE(cache()->getSpriteFrameByName("r"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("u"), nullptr);
}

TEST_F(SpriteFrameCacheTest, MalformedSheetsAreRefusedWithALogLine) {
    Texture2D* texture = test::fixtureTexture("sheet.png");
    struct Case {
        const char* content;
        const char* logged;
    };
    // Each entry pairs a sheet text with a part of the log line it must cause. The last one has a
    // broken rectangle and aliases that are not a list; its null message means that no particular
    // outcome is demanded, only that the call returns.
    const Case cases[] = {
        {"not a plist at all", "a sprite sheet text: the XML does not parse"},
        {"<plist><array><integer>1</integer></array></plist>", "a sprite sheet text: ge: property list: the root is an array"},
        {"<plist><dict><key>frames</key><string>x</string></dict></plist>", "is not a sprite sheet"},
        {"<plist><dict><key>frames</key><dict><key>f</key><string>x</string></dict></dict></plist>",
         "frame 'f' is not a dictionary"},
        {"<plist><dict><key>frames</key><dict><key>f</key><dict/></dict>"
         "<key>metadata</key><dict><key>format</key><integer>7</integer></dict></dict></plist>",
         "unsupported format 7"},
        {"<plist><dict><key>frames</key><dict><key>f</key><dict><key>textureRect</key><string>{{1,2}</string>"
         "<key>aliases</key><string>not a list</string></dict></dict>"
         "<key>metadata</key><dict><key>format</key><integer>3</integer></dict></dict></plist>",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // A fresh capture for each case keeps an earlier case's message from satisfying this one.
        test::LogCapture log;
        cache()->addSpriteFramesWithFileContent(c.content, texture);
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
            EXPECT_EQ(cache()->getSpriteFrameByName("f"), nullptr);
        }
        // Empties the cache so that a frame left by one case cannot affect the lookup in another.
        cache()->removeSpriteFrames();
    }

    // A sheet file that does not parse, beside a texture of its name: refused
    // and not recorded, so a repaired file loads.
    test::TempDir dir;
    // With bad.png present, a missing picture cannot be the reason for the refusal. The repaired
    // text names sheet.png instead, so that picture is needed as well.
    dir.write("bad.png", fixtureBytes("sheet.png"));
    dir.write("sheet.png", fixtureBytes("sheet.png"));
    const std::string bad = dir.write("bad.plist", "<plist><dict><key>frames</key>");
    test::LogCapture log;
    cache()->addSpriteFramesWithFile(bad);
    EXPECT_TRUE(log.contains(bad + ": the XML does not parse"));
    dir.write("bad.plist", sheetText("fixed", "{{0,0},{8,8}}"));
    cache()->addSpriteFramesWithFile(bad);
    EXPECT_NE(cache()->getSpriteFrameByName("fixed"), nullptr);

    // A sheet whose texture is missing, and a texture for a sheet.
    std::string lonely = sheetText("lonely", "{{0,0},{8,8}}");
    // The 9 is the length of "sheet.png". The first match is the texture name, because neither the
    // frame name nor the rectangle contains that text.
    lonely.replace(lonely.find("sheet.png"), 9, "absent.png");
    cache()->addSpriteFramesWithFile(dir.write("lonely.plist", lonely));
    // The file reader names the picture and the sheet naming it.
    EXPECT_TRUE(log.contains("absent.png) failed! (it cannot be opened) (named by " + dir.str() + "/lonely.plist)"));
    EXPECT_EQ(cache()->getSpriteFrameByName("lonely"), nullptr);
    // Here the sheet is readable and only the texture passed by the caller is missing; the log
    // names both files.
    cache()->addSpriteFramesWithFile("sheet-v1.plist", "missing.png");
    EXPECT_TRUE(log.contains("Get data from file(missing.png) failed! (it cannot be opened) (named by sheet-v1.plist)"));
    // Removal by file has to read the sheet to learn its frames, so a file that cannot be read is
    // logged.
    cache()->removeSpriteFramesFromFile("missing.plist");
    EXPECT_TRUE(log.contains("ge:SpriteFrameCache:removeSpriteFramesFromFile: create dict by missing.plist fail."));
    cache()->removeSpriteFramesFromFileContent("");
    EXPECT_TRUE(log.contains("ge:SpriteFrameCache:removeSpriteFramesFromFileContent: create dict by fail."));
}

// A sheet is read and checked before its texture is loaded: a refused sheet
// leaves nothing in the texture cache, by either way of naming its texture.
TEST_F(SpriteFrameCacheTest, RefusedSheetsLoadNoTexture) {
    test::TempDir dir;
    const std::string texture = dir.write("art.png", fixtureBytes("sheet.png"));
    dir.write("broken.png", fixtureBytes("sheet.png"));
    // Each kind of refusal is tried with the texture left to the sheet and with it passed by the
    // caller. A null content means that the file is never written.
    const struct {
        const char* name;
        const char* content;
        bool namesTexture;  // passes art.png as the texture file
    } cases[] = {
        {"broken.plist", "<plist><dict><key>frames</key>", false},  // its texture would be broken.png
        {"broken.plist", "<plist><dict><key>frames</key>", true},
        {"frameless.plist",
         "<plist><dict><key>metadata</key><dict><key>format</key><integer>1</integer>"
         "<key>textureFileName</key><string>art.png</string></dict></dict></plist>",
         false},
        {"frameless.plist", "<plist><dict><key>frames</key><array/></dict></plist>", true},
        {"missing.plist", nullptr, false},
        {"missing.plist", nullptr, true},
    };
    TextureCache* textures = Director::getInstance()->getTextureCache();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.namesTexture ? " with art.png" : ""));
        // The missing sheet still needs a full path, since the log is searched for exactly this
        // string.
        const std::string plist = c.content ? dir.write(c.name, c.content) : dir.str() + "/" + c.name;
        test::LogCapture log;
        if (c.namesTexture) {
            cache()->addSpriteFramesWithFile(plist, texture);
        } else {
            cache()->addSpriteFramesWithFile(plist);
        }
        // One line names the sheet, with what is wrong.
        EXPECT_TRUE(log.contains(plist));
        // getTextureForKey only looks a texture up and does not load it, so null here means that
        // the refused sheet loaded nothing. The keys cover the path passed in and the pictures
        // named after the sheets.
        EXPECT_EQ(textures->getTextureForKey(texture), nullptr);
        EXPECT_EQ(textures->getTextureForKey(dir.str() + "/broken.png"), nullptr);
        EXPECT_EQ(textures->getTextureForKey(dir.str() + "/missing.png"), nullptr);
    }

    // Once the sheet is readable, the same call loads its texture.
    const std::string fixed = dir.write("broken.plist", sheetText("fixed", "{{0,0},{8,8}}"));
    // The sheet text names sheet.png, which was not written to this directory, but the texture
    // passed by the caller takes precedence, as the comparison below confirms.
    cache()->addSpriteFramesWithFile(fixed, texture);
    ASSERT_NE(cache()->getSpriteFrameByName("fixed"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("fixed")->getTexture(), textures->getTextureForKey(texture));
}

TEST_F(SpriteFrameCacheTest, UnusedFramesGoAndTheirSheetReloads) {
    cache()->addSpriteFramesWithFile("sheet-v3.plist");
    SpriteFrame* held = cache()->getSpriteFrameByName("white");
    ASSERT_NE(held, nullptr);
    // This extra reference is what makes white count as used; red3 gets none and is dropped.
    held->retain();  // as an animation holds its frames
    // Frames made during loading may still have references waiting in the pool, which would make
    // them look used, so the pool is cleared before the removal.
    PoolManager::getInstance()->getCurrentPool()->clear();  // the end of a frame

    test::LogCapture log;
    cache()->removeUnusedSpriteFrames();
    EXPECT_TRUE(log.contains("ge: SpriteFrameCache: removing unused frame: red3"));
    EXPECT_EQ(cache()->getSpriteFrameByName("red3"), nullptr);
    // The held frame is not only found but is the same object as before.
    EXPECT_EQ(cache()->getSpriteFrameByName("white"), held);

    // The sheet is no longer recorded as loaded, so it loads again.
    cache()->addSpriteFramesWithFile("sheet-v3.plist");
    // On reloading, white is already known and red3 is the frame that has to be added again.
    EXPECT_NE(cache()->getSpriteFrameByName("red3"), nullptr);
    held->release();
}

TEST_F(SpriteFrameCacheTest, RemovalsByFileContentAndTexture) {
    cache()->addSpriteFramesWithFile("sheet-v1.plist");
    cache()->addSpriteFramesWithFile("sheet-v2.plist");
    // Only the names listed in the given sheet go; the frames of sheet-v2 stay.
    cache()->removeSpriteFramesFromFile("sheet-v1.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("green"), nullptr);
    EXPECT_NE(cache()->getSpriteFrameByName("blue"), nullptr);

    // The same sheet given as text works like its file, because the frame names are taken from the
    // content.
    cache()->removeSpriteFramesFromFileContent(fixtureBytes("sheet-v2.plist"));
    EXPECT_EQ(cache()->getSpriteFrameByName("blue"), nullptr);

    // A frame on a texture of its own, added by hand and belonging to no sheet, serves as the one
    // that must survive removal by texture.
    Texture2D* other = test::solidTexture(8, 8);
    cache()->addSpriteFrame(SpriteFrame::createWithTexture(other, Rect(0, 0, 8, 8)), "other");
    cache()->addSpriteFramesWithFile("sheet-v0.plist");
    // The texture is fetched through a frame, so it is the same object the cache's frames refer
    // to. Removal matches on that object and not on a sheet name.
    Texture2D* sheet = cache()->getSpriteFrameByName("red")->getTexture();
    cache()->removeSpriteFramesFromTexture(sheet);
    EXPECT_EQ(cache()->getSpriteFrameByName("red"), nullptr);
    EXPECT_NE(cache()->getSpriteFrameByName("other"), nullptr);

    // This last removal takes every frame, including those added by hand.
    cache()->removeSpriteFrames();
    EXPECT_EQ(cache()->getSpriteFrameByName("other"), nullptr);
}

TEST_F(SpriteFrameCacheTest, SpritesTakeFramesByName) {
    cache()->addSpriteFramesWithFile("sheet-v2.plist");
    Sprite* sprite = Sprite::createWithSpriteFrameName("blue");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isTextureRectRotated());
    // The content size is the untrimmed 40 x 40 and not the 32 x 32 of the frame's rectangle.
    EXPECT_EQ(sprite->getContentSize(), Size(40, 40));
    // Creating a sprite from an unknown name gives null, while setting an unknown name on an
    // existing sprite, further down, keeps its current frame.
    EXPECT_EQ(Sprite::createWithSpriteFrameName("nothing"), nullptr);

    cache()->addSpriteFramesWithFile("sheet-v1.plist");
    sprite->setSpriteFrame("green");
    // The new frame is not rotated, so the flag left by blue must be cleared along with the change
    // of rectangle.
    EXPECT_FALSE(sprite->isTextureRectRotated());
    EXPECT_EQ(sprite->getTextureRect(), Rect(32, 0, 32, 32));
    sprite->setSpriteFrame("nothing");  // unchanged
    EXPECT_EQ(sprite->getTextureRect(), Rect(32, 0, 32, 32));
    // The failed change must also leave the sprite reporting green as the frame it displays.
    EXPECT_TRUE(sprite->isFrameDisplayed(cache()->getSpriteFrameByName("green")));
}

}  // namespace
}  // namespace ge
