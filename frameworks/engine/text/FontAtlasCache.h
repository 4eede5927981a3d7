#pragma once
// Shares font atlases between labels: each way of obtaining one builds a key
// from what makes atlases differ and returns the cached atlas or makes the
// font and its atlas. The cache keeps one reference of each atlas; a label
// holds one more in its RefPtr. An atlas no label holds stays cached until a
// purge; one a label holds outlives the purge with that label. Main thread
// only.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/math/Vec2.h"
#include "text/FontFreeType.h"

namespace ge {

class FontAtlas;
class Texture2D;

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
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);
    // Gives back a reference taken by hand on a cached atlas. False, releasing
    // nothing, for null and for atlases the cache does not hold (never made
    // or already purged).
    static bool releaseFontAtlas(FontAtlas* atlas);
    static void purgeCachedData();

    // The key an atlas of this configuration is cached under.
    static std::string keyForTTF(const TTFConfig& config);
    static size_t getCachedAtlasCount();

private:
    static FontAtlas* cached(const std::string& key);
    static FontAtlas* store(const std::string& key, Font* font);

    // Both maps live as long as the process and are never destroyed: an
    // atlas still cached when the process ends (nothing purged it) stays
    // held by the cache, not dropped by a map's destructor at exit.
    static std::unordered_map<std::string, FontAtlas*>& s_atlasMap;
};

}  // namespace ge
