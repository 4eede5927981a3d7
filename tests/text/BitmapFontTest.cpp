// Bitmap fonts (descriptors in text and binary form, their cache, their
// atlases and labels) and character-map fonts. The fixtures come from
// tools/fixtures/make_bmfont_fixtures.py.
#include <cstdint>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "CountingFileUtils.h"
#include "TestSupport.h"
#include "TextFixture.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "text/FontAtlas.h"
#include "text/FontAtlasCache.h"
#include "text/FontCharMap.h"
#include "text/FontFNT.h"
#include "text/Label.h"

namespace ge::test {
namespace {

using ge::BMFontConfiguration;
using ge::FontAtlas;
using ge::FontAtlasCache;
using ge::FontFNT;
using ge::FontLetterDefinition;
using ge::Label;

std::string bmfontFixture(const std::string& name) { return std::string(GE_TEST_FIXTURES) + "/bmfont/" + name; }

// A file that cannot be opened gives an empty string, with no error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Least significant byte first whatever the host's own order: le32(65) is 41 00 00 00. Building
// the string from a list of characters keeps its zero bytes.
std::string le32(uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}
std::string le16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// A block of the binary form: one type byte, the content's length in four bytes, then the content.
// The length leaves out these five bytes, so block(1, "ab") is 7 bytes long and says 2.
std::string block(int type, const std::string& content) {
    return std::string(1, static_cast<char>(type)) + le32(static_cast<uint32_t>(content.size())) + content;
}
// Twenty bytes: the id in four, then x, y, width, height, x offset, y offset and advance in two
// each, then page and channel in one each. The y is fixed at 0 and the height at 10.
std::string charRecord(uint32_t id, uint16_t x, uint16_t width, int16_t advance) {
    return le32(id) + le16(x) + le16(0) + le16(width) + le16(10) + le16(0) + le16(0) +
           le16(static_cast<uint16_t>(advance)) + std::string(2, '\0');
}
// Ten bytes a pair. The amount is signed and goes through uint16_t unchanged in its bits, so -2 is
// stored as FE FF.
std::string kerningRecord(uint32_t first, uint32_t second, int16_t amount) {
    return le32(first) + le32(second) + le16(static_cast<uint16_t>(amount));
}

// A small descriptor: size 20, padding 1,2,3,4, line height 24, page
// sans.png, characters A and B, one kerning pair; `extra` is appended.
std::string smallText(const std::string& extra = "") {
    return "info face=\"Sans\" size=20 padding=1,2,3,4 spacing=1,1\n"
           "common lineHeight=24 base=20 scaleW=256 scaleH=128 pages=1\n"
           "page id=0 file=\"sans.png\"\n"
           "chars count=2\n"
           "char id=65 x=1 y=1 width=10 height=14 xoffset=0 yoffset=4 xadvance=12 page=0 chnl=15\n"
           "char id=66 x=12 y=1 width=10 height=14 xoffset=1 yoffset=4 xadvance=11 page=0 chnl=15\n"
           "kerning first=65 second=66 amount=-2\n" +
           extra;
}

// The binary counterpart of smallText: the same size, padding, line height, page name and ids,
// though not the same rectangles. With empty `kernings` the fifth block is left out altogether,
// not written with length 0.
std::string smallBinary(const std::string& kernings) {
    // The padding bytes start at offset 7, after two bytes of size and five zeros. Zero bytes are
    // added as std::string(n, '\0') because a literal turned into a string ends at its first zero.
    std::string info = le16(20) + std::string(5, '\0') + "\x01\x02\x03\x04" + std::string(3, '\0') + "Sans" +
                       std::string(1, '\0');
    return std::string("BMF\x03") + block(1, info) + block(2, le16(24) + std::string(13, '\0')) +
           block(3, std::string("sans.png") + '\0') + block(4, charRecord(65, 1, 10, 12) + charRecord(66, 12, 10, 11)) +
           (kernings.empty() ? std::string() : block(5, kernings));
}

// Gives each test a folder of its own with a copy of sans.png in it. The small descriptors name
// their page without a folder, so the image has to lie beside the files that write() makes.
class BitmapFontTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        dir.write("sans.png", readFile(bmfontFixture("sans.png")));
    }
    // A fresh file name each time: the configuration cache keys by name.
    std::string write(const std::string& bytes) {
        return dir.write("font" + std::to_string(++files) + ".fnt", bytes);
    }

    TempDir dir;
    int files = 0;
};

// Compares two parsed descriptors field by field. An ASSERT that fails in here leaves only this
// function; the calling test goes on.
void expectSameConfiguration(const BMFontConfiguration& a, const BMFontConfiguration& b) {
    EXPECT_EQ(a.fontSize, b.fontSize);
    EXPECT_EQ(a.commonHeight, b.commonHeight);
    EXPECT_EQ(a.padding.left, b.padding.left);
    EXPECT_EQ(a.padding.top, b.padding.top);
    EXPECT_EQ(a.padding.right, b.padding.right);
    EXPECT_EQ(a.padding.bottom, b.padding.bottom);
    EXPECT_EQ(a.atlasName, b.atlasName);
    EXPECT_EQ(a.kerningPairs, b.kerningPairs);
    // Both sets are dereferenced next, so a null one has to end the comparison here.
    ASSERT_TRUE(a.characterSet && b.characterSet);
    EXPECT_EQ(*a.characterSet, *b.characterSet);
    // With equal sizes, finding each id of `a` in `b` proves that the two maps hold the same ids,
    // so `b` need not be walked as well.
    ASSERT_EQ(a.fontDefs.size(), b.fontDefs.size());
    for (const auto& [id, def] : a.fontDefs) {
        auto other = b.fontDefs.find(id);
        ASSERT_NE(other, b.fontDefs.end()) << id;
        EXPECT_EQ(def.charId, other->second.charId);
        EXPECT_EQ(def.rect, other->second.rect) << id;
        EXPECT_EQ(def.xOffset, other->second.xOffset) << id;
        EXPECT_EQ(def.yOffset, other->second.yOffset) << id;
        EXPECT_EQ(def.xAdvance, other->second.xAdvance) << id;
    }
}

// The two parsers are first held against each other, so the exact values need checking on one
// result only.
TEST_F(BitmapFontTest, TextAndBinaryDescriptorsOfOneFontParseAlike) {
    BMFontConfiguration* text = ge::loadBMFontConfiguration(bmfontFixture("sans.fnt"));
    BMFontConfiguration* binary = ge::loadBMFontConfiguration(bmfontFixture("sans-bin.fnt"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(binary, nullptr);
    expectSameConfiguration(*text, *binary);

    EXPECT_EQ(text->fontSize, 20);
    // The descriptor lists padding as top, right, bottom, left. The four values differ, so a
    // swapped side shows.
    EXPECT_EQ(text->padding.top, 1);
    EXPECT_EQ(text->padding.right, 2);
    EXPECT_EQ(text->padding.bottom, 3);
    EXPECT_EQ(text->padding.left, 4);
    EXPECT_EQ(text->characterSet->size(), 67u);
    EXPECT_EQ(text->atlasName, ge::FileUtils::getInstance()->fullPathFromRelativeFile("sans.png", bmfontFixture("sans.fnt")));
    EXPECT_EQ(text->kerningPairs.size(), 4u);
    EXPECT_EQ(text->kerningPairs.count(BMFontConfiguration::kerningKey('A', 'V')), 1u);

    // One configuration per name until the cache is purged.
    EXPECT_EQ(ge::loadBMFontConfiguration(bmfontFixture("sans.fnt")), text);
    // This hold keeps the old object alive across the purge. If it were freed, the next
    // configuration could land at the same address and the two pointers would compare equal.
    text->retain();
    FontFNT::purgeCachedData();
    BMFontConfiguration* again = ge::loadBMFontConfiguration(bmfontFixture("sans.fnt"));
    EXPECT_NE(again, nullptr);
    EXPECT_NE(again, text);
    text->release();
}

// The configuration cache keys on the name exactly as given: one parse per
// name, another spelling of the same file is another entry, a purge drops
// every entry (and its hold), and a failed parse is tried again next time.
TEST_F(BitmapFontTest, OneParsePerNameUntilThePurge) {
    // Starts with an empty cache, so that the read counts below don't depend on what earlier tests
    // loaded.
    FontFNT::purgeCachedData();
    CountingFiles counting;
    const std::string name = bmfontFixture("sans.fnt");
    // The "./" changes the name but not the file. The counter is asked for "sans.fnt" and counts
    // both spellings together: 1 read after the first name, 2 after this one, 3 after the purge.
    const std::string otherSpelling = std::string(GE_TEST_FIXTURES) + "/bmfont/./sans.fnt";

    BMFontConfiguration* first = ge::loadBMFontConfiguration(name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ge::loadBMFontConfiguration(name), first);
    EXPECT_EQ(counting.files->reads("sans.fnt"), 1);

    BMFontConfiguration* other = ge::loadBMFontConfiguration(otherSpelling);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(ge::loadBMFontConfiguration(otherSpelling), other);
    EXPECT_EQ(counting.files->reads("sans.fnt"), 2);

    first->retain();
    // Taken after the test's own retain, so the purge must lower it by exactly one and the object
    // lives on until the release below.
    const unsigned int held = first->getReferenceCount();
    FontFNT::purgeCachedData();
    EXPECT_EQ(first->getReferenceCount(), held - 1);  // the cache's hold is gone
    BMFontConfiguration* again = ge::loadBMFontConfiguration(name);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
    EXPECT_EQ(counting.files->reads("sans.fnt"), 3);
    first->release();

    const std::string missing = std::string(GE_TEST_FIXTURES) + "/bmfont/missing.fnt";
    EXPECT_EQ(ge::loadBMFontConfiguration(missing), nullptr);
    EXPECT_EQ(ge::loadBMFontConfiguration(missing), nullptr);
    EXPECT_EQ(counting.files->reads("missing.fnt"), 2);
    FontFNT::purgeCachedData();
}

// Runs a table of small descriptors, sound and damaged, through the parser. Each case gets a file
// of its own, and only the configuration is made: no page image is loaded.
TEST_F(BitmapFontTest, DescriptorCases) {
    // In front of "info" these bytes become part of the first line, so that case expects size and
    // padding 0, while the page, characters and kerning of the later lines are still there.
    const std::string bom = "\xEF\xBB\xBF";
    std::string noFinalFeed = smallText();
    // Replaces all from the second character's line to the end, the kerning line included. "chars
    // count=2" stays, so one complete character is left against two declared.
    noFinalFeed.replace(noFinalFeed.find("char id=66"), std::string::npos,
                        "char id=66 x=12 y=1 width=10 height=14 xoffset=1 yoffset=4 xadvance=11");
    std::string twoPages = smallText();
    // A length of 0 makes this an insertion: the second page line goes in after the one for
    // sans.png, with the same id. No other.png exists in the folder, so the case also shows that
    // parsing does not need the image.
    twoPages.replace(twoPages.find("chars count"), 0, "page id=0 file=\"other.png\"\n");

    struct Case {
        const char* name;
        std::string bytes;
        // When false, create() must return null, and the fields from `chars` to `page` are not
        // looked at.
        bool parsed;
        std::vector<unsigned> chars;  // the ids defined, when parsed
        int fontSize;
        int paddingTop;
        size_t kernings;
        const char* page;  // the file atlasName ends with
        // Text that the log must contain. Null means the log is not checked, not that it stays
        // empty.
        const char* logged;
    };
    // Lines given to smallText come after its own seven, so a bad one there costs only itself: 65,
    // 66 and one kerning pair remain. Three characters against a declared two, as with 70000, are
    // accepted; only fewer are refused. Damaged binary blocks refuse the whole font: cutting one
    // byte leaves the last block 39 of its 40 bytes. The pairs (65, 66) and (66, 65) count as two,
    // since order matters. Strings given a length, such as the 10 bytes starting with a zero,
    // would otherwise end early.
    const std::vector<Case> cases = {
        {"text", smallText(), true, {65, 66}, 20, 1, 1, "/sans.png", nullptr},
        {"byte-order mark loses the info line", bom + smallText(), true, {65, 66}, 0, 0, 1, "/sans.png", nullptr},
        // A last line without a line feed is not read: the font holds fewer
        // characters than it declares, and is refused as cut short.
        {"last line without a line feed is not read", noFinalFeed, false, {}, 0, 0, 0, "",
         "declaring 2 characters holds 1"},
        {"the later of two page lines wins", twoPages, true, {65, 66}, 20, 1, 1, "/other.png", nullptr},
        {"large ids are kept",
         smallText("char id=70000 x=1 y=1 width=10 height=14 xoffset=0 yoffset=4 xadvance=12\n"), true,
         {65, 66, 70000}, 20, 1, 1, "/sans.png", nullptr},
        {"a character line without its keys is left out", smallText("char id=67 x=1 y=1\n"), true, {65, 66}, 20,
         1, 1, "/sans.png", "lacks a key"},
        {"a kerning line without its keys is left out", smallText("kerning first=65 second=67\n"), true,
         {65, 66}, 20, 1, 1, "/sans.png", "lacks a key"},
        {"a page line without a quoted name is left out", smallText("page id=1 file=other.png\n"), true,
         {65, 66}, 20, 1, 1, "/sans.png", "quoted file name"},
        {"binary, no kerning", smallBinary(""), true, {65, 66}, 20, 1, 0, "/sans.png", nullptr},
        {"binary, one kerning pair", smallBinary(kerningRecord(65, 66, -2)), true, {65, 66}, 20, 1, 1,
         "/sans.png", nullptr},
        {"binary, three kerning pairs",
         smallBinary(kerningRecord(65, 66, -2) + kerningRecord(66, 65, 3) + kerningRecord(65, 65, -1)), true,
         {65, 66}, 20, 1, 3, "/sans.png", nullptr},
        {"binary header alone", "BMF\x03", false, {}, 0, 0, 0, "", "without its common line"},
        {"binary block running past the end", smallBinary("").substr(0, smallBinary("").size() - 1), false, {},
         0, 0, 0, "", "runs past its end"},
        {"binary block header cut short", std::string("BMF\x03\x01\x02", 6), false, {}, 0, 0, 0, "",
         "runs past its end"},
        {"binary info block too short", std::string("BMF\x03") + block(1, "ab"), false, {}, 0, 0, 0, "",
         "too short"},
        {"binary page name without its end", std::string("BMF\x03") + block(3, "sans.png"), false, {}, 0, 0, 0,
         "", "not terminated"},
        {"first byte zero", std::string("\0info face", 10), false, {}, 0, 0, 0, "", "ge: Error parsing FNTfile"},
        {"empty file", "", false, {}, 0, 0, 0, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One capture per case, so that a line logged by an earlier case can't satisfy this one.
        LogCapture logs;
        BMFontConfiguration* config = BMFontConfiguration::create(write(c.bytes));
        ASSERT_EQ(config != nullptr, c.parsed);
        if (c.logged) {
            EXPECT_TRUE(logs.contains(c.logged));
        }
        if (!config) continue;
        // Compared in the set's own order, so the table lists the ids ascending.
        EXPECT_EQ(std::vector<unsigned>(config->characterSet->begin(), config->characterSet->end()), c.chars);
        EXPECT_EQ(config->fontSize, c.fontSize);
        EXPECT_EQ(config->padding.top, c.paddingTop);
        EXPECT_EQ(config->kerningPairs.size(), c.kernings);
        const std::string page = c.page;
        // The folder in front of the page name is random, so only the end is compared. The size
        // test comes first because the subtraction would wrap on a shorter name.
        EXPECT_EQ(config->atlasName.size() >= page.size() &&
                      config->atlasName.compare(config->atlasName.size() - page.size(), page.size(), page) == 0,
                  true)
            << config->atlasName;
    }

    // A repeated kerning pair keeps the later amount; a repeated id the later character.
    BMFontConfiguration* repeated = BMFontConfiguration::create(
        write(smallText("kerning first=65 second=66 amount=5\n"
                        "char id=65 x=30 y=1 width=10 height=14 xoffset=0 yoffset=4 xadvance=12\n")));
    ASSERT_NE(repeated, nullptr);
    // 5 replaces the -2 of smallText, and below x 30 replaces its 1, since the added lines are
    // read last.
    EXPECT_EQ(repeated->kerningPairs.at(BMFontConfiguration::kerningKey(65, 66)), 5);
    EXPECT_EQ(repeated->fontDefs.at(65).rect.origin.x, 30);
}

// Cuts both fixture descriptors at many lengths and parses what is left. Each cut must give either
// null or a font whose rectangles stay within the 256-pixel width of the page, and the refusals
// are counted to be checked at the end.
TEST_F(BitmapFontTest, EveryTruncationOfADescriptorIsRefusedSafely) {
    for (const char* name : {"sans-bin.fnt", "sans.fnt"}) {
        const std::string bytes = readFile(bmfontFixture(name));
        // An unreadable fixture comes back as an empty string, for which the loop below would run
        // no cut at all.
        ASSERT_GT(bytes.size(), 100u);
        size_t refused = 0;
        // Every cut of the binary form; of the text form, every cut of its
        // first lines and then every seventh.
        const bool binary = std::string(name) == "sans-bin.fnt";
        // The kerning count line exists in the text form. For the binary form the two positions
        // have no effect, since `!binary` is tested before they are compared.
        const size_t kerningsAt = bytes.find("kernings count=");
        const size_t kerningsEnd = bytes.find('\n', kerningsAt);
        size_t cuts = 0;
        size_t fontsWithoutKernings = 0;
        // The condition of ?: is the whole of `binary || length < 600`. For the text form the
        // lengths therefore run 598, 599, 600, 607, 614 and so on. The full length is left out, as
        // it would be no cut.
        for (size_t length = 0; length < bytes.size(); length += binary || length < 600 ? 1 : 7) {
            ++cuts;
            // Adds one for a text cut with all characters but no kerning count. Such a cut starts
            // at `kerningsAt`, where the line is missing altogether, and ends at `kerningsEnd`,
            // where only its line feed is missing. One byte more and the count is read, with no
            // pairs after it.
            fontsWithoutKernings += !binary && length >= kerningsAt && length <= kerningsEnd;
            // The same file name serves each cut. That works because create() reads the file anew,
            // whereas loadBMFontConfiguration would answer from its cache by name.
            const std::string path = dir.write("cut.fnt", bytes.substr(0, length));
            BMFontConfiguration* config = BMFontConfiguration::create(path);
            if (!config) {
                ++refused;
                continue;
            }
            // Whatever was read stays within the font.
            for (const auto& [id, def] : config->fontDefs) EXPECT_LE(def.rect.getMaxX(), 256) << name << length;
        }
        // Binary cuts inside a block are refused, and every text cut holding
        // less than the font declares (a last line without its line feed is
        // not read). A cut before the kerning count's line feed is a font
        // of no kerning pairs.
        if (binary) {
            // Only a lower bound: a cut that falls exactly between two blocks can still be a font,
            // as smallBinary("") is one without its kerning block.
            EXPECT_GT(refused, bytes.size() / 2);
        } else {
            // Exact, because each text cut is either refused or one of those counted in
            // `fontsWithoutKernings`.
            EXPECT_EQ(refused, cuts - fontsWithoutKernings);
        }
        // The uncut bytes must parse, which shows that the refusals came from the cuts and not
        // from the fixture.
        EXPECT_NE(BMFontConfiguration::create(dir.write("whole.fnt", bytes)), nullptr);
    }
}

// Follows a font from its descriptor to the kerning array and the atlas that layout uses, then
// tries fonts that can't be made: one with no characters and one whose page image is missing.
TEST_F(BitmapFontTest, FontsMakeAtlasesAndKerning) {
    FontFNT* font = FontFNT::create(bmfontFixture("sans.fnt"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getDescriptorFontSize(), 20);

    int letters = 0;
    // The array is made with new[] and belongs to the caller, who frees it with delete[].
    // `letters` receives its length.
    int* kernings = font->getHorizontalKerningForTextUTF32(U"A", letters);
    ASSERT_NE(kernings, nullptr);
    EXPECT_EQ(letters, 1);
    EXPECT_EQ(kernings[0], 0);
    delete[] kernings;
    // Entry i is the pair (i - 1, i), as the layout reads it.
    kernings = font->getHorizontalKerningForTextUTF32(U"AVX", letters);
    // An ASSERT, because the three entries are read below and a shorter array would be read past
    // its end.
    ASSERT_EQ(letters, 3);
    const int av = font->getConfiguration()->kerningPairs.at(BMFontConfiguration::kerningKey('A', 'V'));
    // Entry 0 has no letter before it, entry 1 is A-V and entry 2 is V-X, for which the fixture
    // holds no pair.
    EXPECT_EQ((std::vector<int>{kernings[0], kernings[1], kernings[2]}), (std::vector<int>{0, av, 0}));
    delete[] kernings;
    // Empty text gives null, so there is nothing to delete.
    EXPECT_EQ(font->getHorizontalKerningForTextUTF32(U"", letters), nullptr);

    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLineHeight(), 24);
    FontLetterDefinition d;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(U'B', d));
    const auto& def = font->getConfiguration()->fontDefs.at('B');
    // U and V are the rectangle's corner in page pixels here, not fractions from 0 to 1. The
    // division by the page size shows up only in a label's quads.
    EXPECT_EQ(d.U, def.rect.origin.x);
    EXPECT_EQ(d.V, def.rect.origin.y);
    EXPECT_EQ(d.width, def.rect.size.width);
    EXPECT_EQ(d.xAdvance, def.xAdvance);
    EXPECT_EQ(d.offsetY, def.yOffset);
    ASSERT_NE(atlas->getTexture(0), nullptr);
    EXPECT_EQ(atlas->getTexture(0)->getPixelsWide(), 256);
    atlas->release();

    // Id 70000 stays in the configuration but never reaches the atlas.
    FontFNT* large = FontFNT::create(
        write(smallText("char id=70000 x=1 y=1 width=10 height=14 xoffset=0 yoffset=4 xadvance=12\n")));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->getConfiguration()->fontDefs.count(70000), 1u);
    atlas = large->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    // 65 and 66, out of the three characters the configuration defines.
    EXPECT_EQ(atlas->getLetterDefinitionCount(), 2u);
    atlas->release();

    // No characters: no font.
    EXPECT_EQ(FontFNT::create(write(std::string("BMF\x03") + block(2, le16(24) + std::string(13, '\0')) +
                                    block(3, std::string("sans.png") + '\0'))),
              nullptr);

    // A missing page image: no font, and no label.
    LogCapture logs;
    std::string missingPage = smallText();
    // The 8 is the length of "sans.png", which occurs only in the page line; the face name has a
    // capital S. The descriptor itself still parses, so the failure comes from loading the image.
    missingPage.replace(missingPage.find("sans.png"), 8, "gone.png");
    const std::string path = write(missingPage);
    EXPECT_EQ(FontFNT::create(path), nullptr);
    // The line has to name both the missing image and the descriptor that asked for it.
    EXPECT_TRUE(logs.contains("gone.png) failed! (it cannot be opened) (named by " + path + ")"));
    EXPECT_EQ(Label::createWithBMFont(path, "AB"), nullptr);
    EXPECT_EQ(Label::createWithBMFont(bmfontFixture("absent.fnt"), "AB"), nullptr);
}

// A font is one load: its pages are charged to one budget, and the first
// page past it ends the load (the later pages are not read) with one line.
TEST_F(BitmapFontTest, AFontsPagesShareOneLoadBudget) {
    // Six pages of 256 x 128 RGBA (128 KiB each) against 300 KiB: the third
    // page is past the budget.
    std::string text = "info face=\"Sans\" size=20\ncommon lineHeight=24 base=20 scaleW=256 scaleH=128 pages=6\n";
    for (int page = 0; page < 6; ++page) {
        const std::string name = "page" + std::to_string(page) + ".png";
        // The same picture under six names, so that each page is a texture of its own with its own
        // charge.
        dir.write(name, readFile(bmfontFixture("sans.png")));
        text += "page id=" + std::to_string(page) + " file=\"" + name + "\"\n";
    }
    // The only character lies on page 5, the last one, so the font can't be of use without loading
    // them all.
    text += "chars count=1\nchar id=65 x=1 y=0 width=10 height=10 xoffset=0 yoffset=0 xadvance=12 page=5 chnl=0\n";
    const std::string path = write(text);
    ge::TextureCache* cache = director->getTextureCache();
    ASSERT_NE(cache, nullptr);

    ge::LoadBudget::Limits limits;
    limits.textureBytes = 300 * 1024;
    ge::LoadBudget::setLimits(limits);
    // Two ways into the same load: making the font directly, and through a label that needs it.
    const std::pair<const char*, std::function<bool()>> loads[] = {
        {"font", [&] { return FontFNT::create(path) != nullptr; }},
        {"label", [&] { return Label::createWithBMFont(path, "A") != nullptr; }},
    };
    for (const auto& [what, load] : loads) {
        SCOPED_TRACE(what);
        // Starts each round without cached pages, so that the second load has the same work to do,
        // and the same budget to meet, as the first.
        cache->removeAllTextures();
        LogCapture logs;
        EXPECT_FALSE(load());
        size_t refusals = 0;
        // Adds one for each line that holds the text, so a refusal logged once per page would give
        // more than the 1 expected.
        for (const std::string& line : logs.lines()) refusals += line.find("load budget:") != std::string::npos;
        EXPECT_EQ(refusals, 1u);
        EXPECT_TRUE(logs.contains("texture bytes"));
        // Page 3 is the fourth page. Its absence shows that the load ended at the third and did
        // not go on to the rest.
        EXPECT_EQ(cache->getTextureForKey(dir.str() + "/page3.png"), nullptr);
    }
    // The limits outlive this test unless they are put back, so the defaults return before the
    // last load.
    ge::LoadBudget::setLimits({});
    cache->removeAllTextures();
    // The same file now loads, so it was the budget that refused it above and not something in the
    // descriptor.
    EXPECT_NE(FontFNT::create(path), nullptr);
}

// Checks a label's letter positions against the descriptor's own numbers, then its quad count
// after a change of text, then a label asked for at another size.
TEST_F(BitmapFontTest, BitmapFontLabelsPlaceKernedLettersFromTheirPage) {
    Label* label = Label::createWithBMFont(bmfontFixture("sans.fnt"), "AVX");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::BMFONT);
    EXPECT_EQ(label->getBMFontFilePath(), bmfontFixture("sans.fnt"));
    label->updateContent();
    // The cast checks nothing at run time; it holds because createWithBMFont made this label.
    auto* font = static_cast<FontFNT*>(label->getFontAtlas()->getFont());
    const auto& defs = font->getConfiguration()->fontDefs;
    const int av = font->getConfiguration()->kerningPairs.at(BMFontConfiguration::kerningKey('A', 'V'));
    const auto& info = label->getLettersInfo();
    ASSERT_EQ(info.size(), 3u);
    // The pen moves by A's advance plus the A-V kerning, then by V's advance alone.
    EXPECT_FLOAT_EQ(info[1].positionX - defs.at('V').xOffset,
                    defs.at('A').xAdvance + av + info[0].positionX - defs.at('A').xOffset);
    EXPECT_FLOAT_EQ(info[2].positionX - defs.at('X').xOffset,
                    info[1].positionX - defs.at('V').xOffset + defs.at('V').xAdvance);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 24);

    // Three quads for "AVX", then one for "V" below: the shorter text must not leave old letters
    // on the page.
    ASSERT_EQ(label->getPageQuadCount(0), 3);
    label->setString("V");
    label->updateContent();
    ASSERT_EQ(label->getPageQuadCount(0), 1);

    // Asked for twice the descriptor's size, every letter doubles.
    Label* big = Label::create();
    ASSERT_TRUE(big->setBMFontFilePath(bmfontFixture("sans.fnt"), ge::Vec2::ZERO, 40));
    big->setString("V");
    // There is no updateContent() here: getContentSize() alone has to account for the new text.
    // The descriptor's size is 20, so 40 gives a factor of 2 and the line height of 24 becomes 48.
    EXPECT_FLOAT_EQ(big->getContentSize().width, 2.0f * defs.at('V').xAdvance);
    EXPECT_FLOAT_EQ(big->getContentSize().height, 48);
    EXPECT_FLOAT_EQ(big->getLineHeight(), 48);
}

TEST_F(BitmapFontTest, QuadsTakeTheirRectangleFromTheBitmapPage) {
    Label* label = Label::createWithBMFont(bmfontFixture("sans-bin.fnt"), "V");
    ASSERT_NE(label, nullptr);
    label->updateContent();
    auto* font = static_cast<FontFNT*>(label->getFontAtlas()->getFont());
    const ge::Rect& v = font->getConfiguration()->fontDefs.at('V').rect;
    const ge::V3F_C4B_T2F_Quad* quad = label->getPageQuads(0);
    ASSERT_NE(quad, nullptr);
    // Texture coordinates are the descriptor's pixels divided by the page's 256 x 128. The v axis
    // runs down from the top of the page, so the top left corner takes the rectangle's origin and
    // the bottom right its far corner.
    EXPECT_FLOAT_EQ(quad->tl.texCoords.u, v.origin.x / 256);
    EXPECT_FLOAT_EQ(quad->tl.texCoords.v, v.origin.y / 128);
    EXPECT_FLOAT_EQ(quad->br.texCoords.u, (v.origin.x + v.size.width) / 256);
    EXPECT_FLOAT_EQ(quad->br.texCoords.v, (v.origin.y + v.size.height) / 128);
    // At the descriptor's own size the quad is as wide as the rectangle, without scaling.
    EXPECT_FLOAT_EQ(quad->br.vertices.x - quad->bl.vertices.x, v.size.width);
}

// The character maps are read straight from the fixtures folder, so these tests need no folder of
// their own.
class CharMapTest : public TextTest {};

// The fixture is a grid of 16 columns and 2 rows with cells of 16 x 32 pixels, which makes 32
// letters with the codes 48 to 79. The same grid is read at two content scales to see which values
// scale and which don't.
TEST_F(CharMapTest, CellsMapToConsecutiveCodesAtContentScaleOneAndTwo) {
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        director->setContentScaleFactor(scale);
        ge::FontCharMap* font = ge::FontCharMap::create(bmfontFixture("digits.plist"));
        ASSERT_NE(font, nullptr);
        FontAtlas* atlas = font->createFontAtlas();
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getLetterDefinitionCount(), 32u);
        EXPECT_EQ(atlas->getLineHeight(), 32);
        FontLetterDefinition d;
        struct Cell {
            char32_t code;
            float u, v;
        };
        // The four corners of the grid. Code 63 is cell 15, the end of the first row, at u = 240;
        // code 64 is cell 16 and wraps to u = 0, v = 32. At scale 2, code 79 has U 120, V 16 and a
        // cell of 8 x 16.
        for (const Cell& cell : {Cell{48, 0, 0}, Cell{63, 15 * 16, 0}, Cell{64, 0, 32}, Cell{79, 15 * 16, 32}}) {
            ASSERT_TRUE(atlas->getLetterDefinitionForChar(cell.code, d)) << static_cast<int>(cell.code);
            EXPECT_FLOAT_EQ(d.U, cell.u / scale);
            EXPECT_FLOAT_EQ(d.V, cell.v / scale);
            EXPECT_FLOAT_EQ(d.width, 16 / scale);
            EXPECT_FLOAT_EQ(d.height, 32 / scale);
            // Not divided by the scale, and neither is the line height above.
            EXPECT_EQ(d.xAdvance, 16);
        }
        // The codes just outside the range on both sides, 80 and 47, have no letter.
        EXPECT_FALSE(atlas->getLetterDefinitionForChar(80, d));
        EXPECT_FALSE(atlas->getLetterDefinitionForChar(47, d));
        atlas->release();
    }
}

// Covers the ways of making a character map: from a plist, from an image with a cell size, and
// from a texture. The values that must be refused come in between.
TEST_F(CharMapTest, CreationCasesAndLabels) {
    // Without "firstChar" the map starts at code 0.
    ge::FontCharMap* font = ge::FontCharMap::create(bmfontFixture("nofirst.plist"));
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    FontLetterDefinition d;
    // The 32 cells now stand for the codes 0 to 31, so code 0 is a letter like the others and 32
    // is the first one outside.
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(0, d));
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(31, d));
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(32, d));
    atlas->release();

    // A cell wider than the image: no letters, but the page and the line height.
    const std::string image = bmfontFixture("digits.png");
    font = ge::FontCharMap::create(image, 300, 32, 48);
    ASSERT_NE(font, nullptr);
    atlas = font->createFontAtlas();
    EXPECT_EQ(atlas->getLetterDefinitionCount(), 0u);
    EXPECT_NE(atlas->getTexture(0), nullptr);
    EXPECT_EQ(atlas->getLineHeight(), 32);
    atlas->release();

    // Non-positive cells and missing images are refused with a log line.
    LogCapture logs;
    EXPECT_EQ(ge::FontCharMap::create(image, 0, 32, 48), nullptr);
    EXPECT_EQ(ge::FontCharMap::create(image, 16, -1, 48), nullptr);
    EXPECT_TRUE(logs.contains("cell size"));
    EXPECT_EQ(ge::FontCharMap::create(bmfontFixture("gone.png"), 16, 32, 48), nullptr);
    EXPECT_EQ(Label::createWithCharMap(image, 0, 0, 48), nullptr);
    EXPECT_EQ(Label::createWithCharMap(bmfontFixture("absent.plist")), nullptr);

    // The three ways of making a character-map label share their atlas by key.
    Label* fromFile = Label::createWithCharMap(image, 16, 32, 48);
    Label* fromPlist = Label::createWithCharMap(bmfontFixture("digits.plist"));
    // The texture comes from the cache under the same image name, so all three labels show the
    // same kind of cells.
    ge::Texture2D* texture = director->getTextureCache()->addImage(image);
    Label* fromTexture = Label::createWithCharMap(texture, 16, 32, 48);
    for (Label* label : {fromFile, fromPlist, fromTexture}) {
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getLabelType(), Label::LabelType::CHARMAP);
        label->setString("0123");
        // "0" is code 48, the first cell, so the text takes the first four cells: 4 x 16 wide and
        // one cell high.
        EXPECT_FLOAT_EQ(label->getContentSize().width, 64);
        EXPECT_FLOAT_EQ(label->getContentSize().height, 32);
        EXPECT_EQ(label->getPageQuadCount(0), 4);
    }
    // The same image, cell size and first code find the existing atlas again. The label from the
    // plist has an atlas of its own, although it measures the same.
    EXPECT_EQ(Label::createWithCharMap(image, 16, 32, 48)->getFontAtlas(), fromFile->getFontAtlas());
    EXPECT_NE(fromPlist->getFontAtlas(), fromFile->getFontAtlas());
}

}  // namespace
}  // namespace ge::test
