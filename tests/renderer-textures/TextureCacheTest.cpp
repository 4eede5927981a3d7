/*
 * Exercises TextureCache: how files and images become entries, how entries are looked up, removed,
 * reloaded and described, and who holds a reference at each point. File entries are keyed by full
 * path, so relative and absolute names meet at the same texture, while images use the key the
 * caller gives. Many checks read reference counts, which show whether the cache alone keeps a
 * texture alive. The fixture gives each test a new cache and the sprite files to load.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EngineTest.h"
#include "TestSupport.h"
#include "TextureTestSupport.h"
#include "core/FileUtils.h"
#include "core/Ref.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace ge::test {
namespace {

// Members are initialised in the order declared, after the GLTest base, so the fixture root is in
// place before the cache exists.
class TextureCacheTest : public GLTest {
protected:
    void TearDown() override {
        // Gives back the reference that new created. This happens in TearDown, while the members
        // and the GLTest base are still alive, because textures destroyed with the cache may have
        // GL names to delete.
        cache->release();
        cache = nullptr;
    }

    // Resolves a fixture name to the full path that the cache uses as the key of a file entry.
    std::string fullPath(const std::string& name) const {
        return FileUtils::getInstance()->fullPathForFilename(name);
    }

    SpriteFixtureRoot root;
    TextureCache* cache = new TextureCache();
};

TEST_F(TextureCacheTest, OneTexturePerFileUnderItsFullPath) {
    Texture2D* texture = cache->addImage("grid4.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    EXPECT_EQ(texture->getReferenceCount(), 1u);  // the cache's own, not autoreleased
    EXPECT_TRUE(texture->hasPremultipliedAlpha());

    // Adding the same file again, by relative or full name, returns the same object, and the
    // description still counts one texture.
    EXPECT_EQ(cache->addImage("grid4.png"), texture);
    EXPECT_EQ(cache->addImage(spriteFixture("grid4.png")), texture);
    EXPECT_EQ(cache->getTextureForKey("grid4.png"), texture);
    EXPECT_EQ(cache->getTextureForKey(fullPath("grid4.png")), texture);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

// An empty name, a missing file and an undecodable one all give null, and a failed load leaves no
// entry behind.
TEST_F(TextureCacheTest, FilesThatCannotBeLoadedGiveNull) {
    LogCapture log;
    EXPECT_EQ(cache->addImage(""), nullptr);
    EXPECT_EQ(cache->addImage("missing.png"), nullptr);
    EXPECT_EQ(cache->addImage("broken.png"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("broken.png"), nullptr);
    EXPECT_FALSE(log.contains("Couldn't create texture"));  // decode failures are silent here
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

// Unlike loading by file name, adding an Image returns a texture that also has an autoreleased
// reference, hence a count of 2 where a file gives 1.
TEST_F(TextureCacheTest, ImagesAreCachedUnderTheCallersKey) {
    Owned<Image> image(new Image());
    ASSERT_TRUE(image->initWithImageFile("red2.png"));
    Texture2D* texture = cache->addImage(image.get(), "my key");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getReferenceCount(), 2u);  // the cache's and the autoreleased one
    EXPECT_EQ(cache->getTextureForKey("my key"), texture);

    // A key already present returns its texture and ignores the image.
    Owned<Image> other(new Image());
    ASSERT_TRUE(other->initWithImageFile("grid4.png"));
    EXPECT_EQ(cache->addImage(other.get(), "my key"), texture);
    // The width of 2 comes from red2.png; the ignored grid4.png would have given 4.
    EXPECT_EQ(texture->getPixelsWide(), 2);
}

// The width of -1 makes the upload fail even though pixel data is present. Neither that failure
// nor a null image may leave an entry under its key.
TEST_F(TextureCacheTest, AnImageThatCannotBeUploadedIsNotCached) {
    Owned<CraftedImage> image(new CraftedImage(-1, 1, PixelFormat::RGBA8888, {1, 2, 3, 4}));
    LogCapture log;
    EXPECT_EQ(cache->addImage(image.get(), "bad"), nullptr);
    EXPECT_TRUE(log.contains("ge: Couldn't add UIImage in TextureCache"));
    EXPECT_EQ(cache->getTextureForKey("bad"), nullptr);
    EXPECT_EQ(cache->addImage(nullptr, "none"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("none"), nullptr);
}

// Follows the counts through each way of removing. Once an entry is dropped, a pointer whose only
// reference was the cache's is dangling, so the test then looks textures up by key and touches
// only green, which it retains.
TEST_F(TextureCacheTest, Removal) {
    Texture2D* red = cache->addImage("red2.png");
    Texture2D* green = cache->addImage("green2.png");
    Texture2D* blue = cache->addImage("blue2.png");
    ASSERT_TRUE(red && green && blue);

    // A texture someone else holds survives the purge of unused ones.
    green->retain();
    // Red and blue stand at one reference, the cache's, and are dropped; green stands at two and
    // stays.
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey("red2.png"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("blue2.png"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("green2.png"), green);
    EXPECT_EQ(green->getReferenceCount(), 2u);

    cache->removeTextureForKey("green2.png");  // a relative name finds the full-path entry
    EXPECT_EQ(cache->getTextureForKey("green2.png"), nullptr);
    // The cache's reference is gone and the test's own is the last, so the release below destroys
    // the texture.
    EXPECT_EQ(green->getReferenceCount(), 1u);
    green->release();

    Texture2D* again = cache->addImage("red2.png");
    // A null texture is accepted and does nothing.
    cache->removeTexture(nullptr);
    cache->removeTexture(again);
    EXPECT_EQ(cache->getTextureForKey("red2.png"), nullptr);

    cache->addImage("red2.png");
    cache->addImage("blue2.png");
    cache->removeAllTextures();
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

// The extra reference of retainWhileCached keeps a texture through the purge
// of unused ones and is given back whichever way the texture leaves the cache
// (before, a removed or destroyed cache left it at one reference nobody held).
TEST_F(TextureCacheTest, AReferenceHeldWhileCachedGoesWithTheEntry) {
    // A way for the texture to leave the cache. The last one releases the cache itself, so the
    // loop must not touch owner after it.
    struct Case {
        const char* name;
        std::function<void(TextureCache*, Texture2D*)> remove;
    };
    const Case cases[] = {
        {"by key", [](TextureCache* c, Texture2D*) { c->removeTextureForKey("red2.png"); }},
        {"by texture", [](TextureCache* c, Texture2D* t) { c->removeTexture(t); }},
        {"all", [](TextureCache* c, Texture2D*) { c->removeAllTextures(); }},
        {"with the cache", [](TextureCache* c, Texture2D*) { c->release(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own cache, since one of them destroys it; the fixture's cache is kept
        // for the checks after the loop.
        auto* owner = new TextureCache();
        Texture2D* texture = owner->addImage("red2.png");
        ASSERT_NE(texture, nullptr);
        owner->retainWhileCached(texture);
        texture->retain();  // the test's own, to watch the count
        // Three references: the cache's own, the one added by retainWhileCached, and the test's.
        EXPECT_EQ(texture->getReferenceCount(), 3u);

        owner->removeUnusedTextures();
        EXPECT_EQ(owner->getTextureForKey("red2.png"), texture);

        c.remove(owner, texture);
        // Both references tied to the entry must go together; 2 here would mean that the extra one
        // leaked.
        EXPECT_EQ(texture->getReferenceCount(), 1u);
        texture->release();
        // After "with the cache" the owner has already been released, and a second release would
        // act on a destroyed object.
        if (std::string(c.name) != "with the cache") owner->release();
    }

    // Only a cached texture can be held so.
    LogCapture log;
    Owned<Image> image(new Image());
    ASSERT_TRUE(image->initWithImageFile("red2.png"));
    Owned<Texture2D> loose(new Texture2D());
    ASSERT_TRUE(loose->initWithImage(image.get()));
    cache->retainWhileCached(loose.get());
    cache->retainWhileCached(nullptr);
    // Had the refused call retained the texture, the count would be 2 with no cache entry to give
    // the reference back.
    EXPECT_EQ(loose->getReferenceCount(), 1u);
    EXPECT_TRUE(log.contains("ge: TextureCache::retainWhileCached: the texture is not in the cache"));
}

// Reloading fills the existing Texture2D again instead of replacing it, so pointers already held
// by users of the texture stay valid and show the new pixels.
TEST_F(TextureCacheTest, ReloadReinitialisesTheCachedObject) {
    Texture2D* texture = cache->addImage("grid4.png");
    ASSERT_NE(texture, nullptr);
    const std::vector<uint8_t> before = readTexturePixels(texture);
    // Overwrites one pixel with zeros so that the reload has something to restore.
    texture->updateWithData(std::vector<uint8_t>(4, 0).data(), 0, 0, 1, 1);
    // Fatal on purpose: if the overwrite changed nothing, the comparison after the reload would
    // prove nothing.
    ASSERT_NE(readTexturePixels(texture), before);

    EXPECT_TRUE(cache->reloadTexture("grid4.png"));
    EXPECT_EQ(cache->getTextureForKey("grid4.png"), texture);
    EXPECT_EQ(readTexturePixels(texture), before);

    // Not cached yet: loaded like addImage.
    EXPECT_TRUE(cache->reloadTexture("red2.png"));
    EXPECT_NE(cache->getTextureForKey("red2.png"), nullptr);
    EXPECT_FALSE(cache->reloadTexture("missing.png"));
    EXPECT_FALSE(cache->reloadTexture(""));
}

// Pins the exact text of the report. The GL name is read from the texture because the driver
// chooses it, and rc=1 is the cache's own reference. The total of 1 KB is about 0.001 MB, which
// prints as 0.00.
TEST_F(TextureCacheTest, CachedTextureInfo) {
    Texture2D* texture = cache->addImage("quadrants16.png");
    ASSERT_NE(texture, nullptr);
    // 16 x 16 x 32 bits = 1 KB.
    EXPECT_EQ(cache->getCachedTextureInfo(),
              "\"" + fullPath("quadrants16.png") + "\" rc=1 id=" + std::to_string(texture->getName()) +
                  " 16 x 16 @ 32 bpp => 1 KB\n"
                  "TextureCache dumpDebugInfo: 1 textures, for 1 KB (0.00 MB)\n");
}

}  // namespace
}  // namespace ge::test
