// Skel atlases: page and region lines, texture coordinates, attachment
// loading, missing files and images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkelFixture.h"
#include "renderer/Texture2D.h"

namespace skel::test {
namespace {

// Checks how atlas text turns into linked pages and regions, and how attachments take their
// corners from those regions. Small atlases go through parse, which records each successful result
// so that TearDown can dispose it; the hero atlas comes from the base fixture, and the sweep
// disposes its own results at once. Page names are image names: a page without a size line takes
// its size from the loaded texture, and a page whose image cannot be opened keeps no regions.
class SkelAtlas : public SkelTest {
protected:
    skAtlas* parse(const std::string& text) {
        skAtlas* parsed = skAtlas_create(text.data(), static_cast<int>(text.size()), "", nullptr);
        // A failed parse gives null and is not recorded, so tests can check for null directly and
        // must not dispose what they get back.
        if (parsed) owned.push_back(parsed);
        return parsed;
    }
    void TearDown() override {
        // The atlases go before the base teardown runs, while the rest of the fixture is still in
        // place.
        for (skAtlas* a : owned) skAtlas_dispose(a);
        SkelTest::TearDown();
    }
    std::vector<skAtlas*> owned;
};

TEST_F(SkelAtlas, ReadsTheHeroAtlas) {
    skAtlas* hero = heroAtlas();
    ASSERT_TRUE(hero);
    const skAtlasPage* page = hero->pages;
    ASSERT_TRUE(page);
    EXPECT_STREQ(page->name, "hero.png");
    EXPECT_EQ(page->width, 64);
    EXPECT_EQ(page->format, 6);  // RGBA8888
    EXPECT_EQ(page->minFilter, 1);
    EXPECT_EQ(page->uWrap, 0);
    EXPECT_EQ(page->vWrap, 0);
    ASSERT_TRUE(page->rendererObject);
    const skAtlasPage* other = page->next;
    ASSERT_TRUE(other);
    // The size comes from the texture; "MipMap" is the highest filter it starts.
    EXPECT_EQ(other->width, 64);
    EXPECT_EQ(other->magFilter, 6);
    EXPECT_EQ(other->uWrap, 2);  // "xy" begins with x: u only
    EXPECT_EQ(other->vWrap, 1);

    const skAtlasRegion* green = skAtlas_findRegion(hero, "green");
    ASSERT_TRUE(green);
    EXPECT_TRUE(green->rotate);
    // Rotated: 16 by 8 listed, 8 wide and 16 high in the page.
    EXPECT_FLOAT_EQ(green->u, 16 / 64.0f);
    // The left edge at 16 plus the 8 pixels the turned region takes across gives 24; the listed
    // width of 16 would have given 32.
    EXPECT_FLOAT_EQ(green->u2, 24 / 64.0f);
    EXPECT_FLOAT_EQ(green->v2, 16 / 64.0f);
    const skAtlasRegion* blue = skAtlas_findRegion(hero, "blue");
    // Both arrays are checked before they are indexed below, because a region can come without
    // them.
    ASSERT_TRUE(blue && blue->splits && blue->pads);
    EXPECT_EQ(blue->splits[3], 5);
    EXPECT_EQ(blue->pads[0], 1);
    EXPECT_EQ(blue->originalWidth, 16);
    const skAtlasRegion* yellow = skAtlas_findRegion(hero, "yellow");
    ASSERT_TRUE(yellow);
    EXPECT_EQ(yellow->page, other);
    EXPECT_EQ(yellow->index, 3);
    // A name with a capital letter finds nothing, and the lookup answers null.
    EXPECT_EQ(skAtlas_findRegion(hero, "Red"), nullptr);
}

// One line changed at a time in a small atlas.
TEST_F(SkelAtlas, LinesAreReadByPosition) {
    const std::string head = "hero.png\n";
    const std::string region = "r\nrotate: %ROT%\nxy: 0, 0\nsize: 4, 2\n%EXTRA%orig: 8, 6\noffset: 1, 2\nindex: 5\n";
    auto atlasWith = [&](const std::string& header, const std::string& rotate, const std::string& extra) {
        std::string r = region;
        // The counts 5 and 7 are the lengths of the markers %ROT% and %EXTRA%, so a renamed marker
        // needs its count changed too. The work is done on a copy, which leaves the template whole
        // for the next case.
        r.replace(r.find("%ROT%"), 5, rotate);
        r.replace(r.find("%EXTRA%"), 7, extra);
        return head + header + r;
    };
    // A size line with one value is the format; the size is the texture's.
    skAtlas* one = parse(atlasWith("format: RGB565\nfilter: Nearest,Linear\nrepeat: y\n", "false", ""));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->pages->format, 3);
    EXPECT_EQ(one->pages->width, 64);
    EXPECT_EQ(one->pages->uWrap, 1);
    EXPECT_EQ(one->pages->vWrap, 2);
    const std::string header = "size: 32,32\nformat: RGBA8888\nfilter: MipMap,Nearest\nrepeat: none\n";
    // A value counts as true when "true" begins with it, which includes the empty value: "tr"
    // gives 1. "truex" runs past the word and "yes" differs from it, so both give 0.
    struct RotateCase {
        const char* value;
        int rotate;
    } rotates[] = {{"", 1}, {"t", 1}, {"true", 1}, {"tr", 1}, {"false", 0}, {"truex", 0}, {"yes", 0}};
    for (const RotateCase& c : rotates) {
        skAtlas* parsed = parse(atlasWith(header, c.value, ""));
        ASSERT_TRUE(parsed) << c.value;
        EXPECT_EQ(parsed->pages->minFilter, 6);
        EXPECT_EQ(parsed->regions->rotate, c.rotate) << "rotate: '" << c.value << "'";
    }
    // Splits without pads: the next line is the untrimmed size.
    skAtlas* splits = parse(atlasWith(header, "false", "split: 1, 2, 3, 4\n"));
    ASSERT_TRUE(splits);
    EXPECT_TRUE(splits->regions->splits);
    EXPECT_FALSE(splits->regions->pads);
    // Had the orig line been taken for pads, each later line would be read one place off. Size 8,
    // offset 2 and index 5 together show that the reader stayed in step.
    EXPECT_EQ(splits->regions->originalWidth, 8);
    EXPECT_EQ(splits->regions->offsetY, 2);
    EXPECT_EQ(splits->regions->index, 5);
    // Repeat values.
    for (auto [value, u, v] : std::vector<std::tuple<std::string, int, int>>{
             {"none", 0, 0}, {"no", 0, 0}, {"x", 2, 1}, {"xy", 2, 1}, {"y", 1, 2}, {"both", 2, 2}}) {
        // A page without regions is a complete atlas, so the text may end after the repeat line.
        skAtlas* parsed = parse(head + "format: Alpha\nfilter: Linear,Linear\nrepeat: " + value + "\n");
        ASSERT_TRUE(parsed) << value;
        EXPECT_EQ(parsed->pages->uWrap, u) << value;
        EXPECT_EQ(parsed->pages->vWrap, v) << value;
    }
    // Malformed: a region's xy line without two values, a missing colon.
    EXPECT_FALSE(parse(head + header + "r\nrotate: false\nxy: 0\nsize: 4, 2\norig: 8, 6\noffset: 1, 2\nindex: 5\n"));
    EXPECT_FALSE(parse(head + "format RGBA8888\n"));
    EXPECT_FALSE(parse(head + header + "r\nrotate: false\nxy: 0, 0\n"));  // cut short
}

TEST_F(SkelAtlas, RegionAttachmentsTakeTheirCorners) {
    skAtlasAttachmentLoader* loader = skAtlasAttachmentLoader_create(heroAtlas());
    // The loader returns the base attachment; the cast relies on super being the first member of
    // skRegionAttachment.
    auto* green = reinterpret_cast<skRegionAttachment*>(
        skAttachmentLoader_createAttachment(&loader->super, nullptr, SK_ATTACHMENT_REGION, "g", "green"));
    ASSERT_TRUE(green);
    // Rotated: corner 1 maps to (uMax, vMax).
    EXPECT_FLOAT_EQ(green->uvs[0], 24 / 64.0f);
    EXPECT_FLOAT_EQ(green->uvs[1], 16 / 64.0f);
    // The original size stays as listed before the turn: 16 wide, although the region covers only
    // 8 pixels across in the page.
    EXPECT_EQ(green->regionOriginalWidth, 16);
    skAttachment_dispose(&green->super);
    // A failure returns null and leaves its message in two parts: fixed text in error1 and the
    // offending name in error2.
    EXPECT_FALSE(skAttachmentLoader_createAttachment(&loader->super, nullptr, SK_ATTACHMENT_MESH, "m", "nowhere"));
    EXPECT_STREQ(loader->super.error1, "Region not found: ");
    EXPECT_STREQ(loader->super.error2, "nowhere");
    // For an unknown type, error2 holds the type number written as text.
    EXPECT_FALSE(skAttachmentLoader_createAttachment(&loader->super, nullptr, 9, "x", "red"));
    EXPECT_STREQ(loader->super.error2, "9");
    // A bounding box needs no region, so the unknown name does no harm here. The success also
    // clears the error left by the call before.
    skAttachment* box =
        skAttachmentLoader_createAttachment(&loader->super, nullptr, SK_ATTACHMENT_BOUNDING_BOX, "b", "nowhere");
    ASSERT_TRUE(box);
    EXPECT_EQ(loader->super.error1, nullptr);
    skAttachment_dispose(box);
    skAttachmentLoader_dispose(&loader->super);
}

TEST_F(SkelAtlas, MissingFilesAndImages) {
    // The capture has to exist before the calls whose messages are checked.
    ge::test::LogCapture log;
    EXPECT_EQ(skAtlas_createFromFile("missing.atlas", nullptr), nullptr);
    EXPECT_TRUE(log.contains("missing.atlas) failed! (it cannot be opened)"));
    // A page whose image is missing keeps no regions (no coordinates from a
    // zero size), so attachments on it are not found.
    skAtlas* noImage = parse("absent.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                             "r\nrotate: false\nxy: 0, 0\nsize: 4, 4\norig: 4, 4\noffset: 0, 0\nindex: -1\n");
    // The missing image does not fail the parse: the page is there, only without a texture.
    ASSERT_TRUE(noImage);
    EXPECT_EQ(noImage->pages->rendererObject, nullptr);
    EXPECT_EQ(skAtlas_findRegion(noImage, "r"), nullptr);
    EXPECT_TRUE(log.contains("absent.png) failed! (it cannot be opened)"));
}

TEST_F(SkelAtlas, TruncationAndMutationSweep) {
    std::string text;
    {
        FILE* file = std::fopen((skelFixtures() + "/hero.atlas").c_str(), "rb");
        ASSERT_TRUE(file);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        std::fclose(file);
    }
    for (size_t length = 0; length <= text.size(); length += 3) {
        // The copy holds exactly the bytes given, with no terminator after them, so a read past
        // the end leaves the vector's contents and a memory checker can notice it.
        std::vector<char> copy(text.begin(), text.begin() + static_cast<long>(length));
        if (skAtlas* a = skAtlas_create(copy.data(), static_cast<int>(copy.size()), "", nullptr)) skAtlas_dispose(a);
    }
    // Separators shift where lines and values end, the digit and the minus sign disturb numbers,
    // and the zero byte puts an early string end inside the text.
    const char replacements[] = {'\n', ':', ',', ' ', '9', '-', 0};
    for (size_t i = 0; i < text.size(); i += 2) {
        for (char c : replacements) {
            std::vector<char> copy(text.begin(), text.end());
            copy[i] = c;
            if (skAtlas* a = skAtlas_create(copy.data(), static_cast<int>(copy.size()), "", nullptr)) skAtlas_dispose(a);
        }
    }
    // Either outcome of a parse is accepted; the test passes when each call returns and each atlas
    // can be disposed.
    SUCCEED();
}

}  // namespace
}  // namespace skel::test
