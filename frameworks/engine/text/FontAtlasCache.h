#pragma once
// Shares font atlases between labels: each way of obtaining one builds a key
// from what makes atlases differ and returns the cached atlas or makes the
// font and its atlas. The cache keeps one reference of each atlas; a label
// that keeps one retains it and gives it back with releaseFontAtlas. An
// atlas no label holds stays cached until a purge. Main thread only.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "text/FontFreeType.h"

namespace ge {

class FontAtlas;

struct TTFConfig {
    std::string fontFilePath;
    float fontSize;
    GlyphCollection glyphs;
    const char* customGlyphs;
    bool distanceFieldEnabled;
    int outlineSize;
    bool italics;
    bool bold;
    bool underline;
    bool strikethrough;

    TTFConfig(const std::string& filePath = "", float size = 12, GlyphCollection glyphCollection = GlyphCollection::DYNAMIC,
              const char* customGlyphCollection = nullptr, bool useDistanceField = false, int outline = 0,
              bool useItalics = false, bool useBold = false, bool useUnderline = false, bool useStrikethrough = false)
        : fontFilePath(filePath),
          fontSize(size),
          glyphs(glyphCollection),
          customGlyphs(customGlyphCollection),
          distanceFieldEnabled(useDistanceField),
          outlineSize(outline),
          italics(useItalics),
          bold(useBold),
          underline(useUnderline),
          strikethrough(useStrikethrough) {}
};

class FontAtlasCache {
public:
    static FontAtlas* getFontAtlasTTF(const TTFConfig* config);
    // False for null and for atlases the cache does not know.
    static bool releaseFontAtlas(FontAtlas* atlas);
    static void purgeCachedData();

    // The key an atlas of this configuration is cached under.
    static std::string keyForTTF(const TTFConfig& config);
    static size_t getCachedAtlasCount();

private:
    static std::unordered_map<std::string, FontAtlas*> s_atlasMap;
    // Atlases a purge took out of the map while labels still held them: the
    // labels' references are given back through releaseFontAtlas all the same.
    static std::unordered_map<FontAtlas*, unsigned int> s_purgedHeld;
};

}  // namespace ge
