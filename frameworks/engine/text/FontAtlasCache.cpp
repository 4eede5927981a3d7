/*
 * Finds or makes the shared atlas for a font. Each getter turns its arguments into a text key,
 * looks that key up in one process-wide map, and on a miss creates a font, asks it for an atlas
 * and records the result. A font or atlas that cannot be made yields null and leaves the map
 * unchanged, so the next request tries again. The map holds plain pointers, so the reference an
 * atlas is created with is the cache's own and has to be given back by hand.
 */
#include "text/FontAtlasCache.h"

#include <vector>

#include "core/FileUtils.h"
#include "core/StringUtils.h"
#include "renderer/Texture2D.h"
#include "text/FontAtlas.h"
#include "text/FontCharMap.h"
#include "text/FontFNT.h"

namespace ge {

namespace {

// Longer keys are cut to this length before both lookup and insertion, so one configuration finds
// the entry it stored.
constexpr size_t kMaxKeyLength = 254;

// Keys are built from the name FileUtils maps the file to, or from the name as given when there is
// no FileUtils.
std::string resolvedName(const std::string& name) {
    FileUtils* files = FileUtils::getInstance();
    return files ? files->getNewFilename(name) : name;
}

}  // namespace

std::unordered_map<std::string, FontAtlas*>& FontAtlasCache::s_atlasMap =
    *new std::unordered_map<std::string, FontAtlas*>();

std::string FontAtlasCache::keyForTTF(const TTFConfig& config) {
    // An outline turns the distance field off. getFontAtlasTTF repeats this test to create the
    // font, and the two must agree or an atlas would be cached under the wrong kind of key.
    bool useDistanceField = config.distanceFieldEnabled && config.outlineSize <= 0;
    // Size 24 without outline gives "24.00 0 name", and "df 24.00 0 name" with a distance field.
    std::string key = StringUtils::format(useDistanceField ? "df %.2f %d %s" : "%.2f %d %s",
                                          static_cast<double>(config.fontSize), config.outlineSize,
                                          resolvedName(config.fontFilePath).c_str());
    if (key.size() > kMaxKeyLength) key.resize(kMaxKeyLength);
    return key;
}

size_t FontAtlasCache::getCachedAtlasCount() { return s_atlasMap.size(); }

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig* config) {
    if (!config) return nullptr;
    bool useDistanceField = config->distanceFieldEnabled && config->outlineSize <= 0;
    std::string key = keyForTTF(*config);
    auto it = s_atlasMap.find(key);
    if (it != s_atlasMap.end()) return it->second;

    FontFreeType* font = FontFreeType::create(resolvedName(config->fontFilePath), config->fontSize, config->glyphs,
                                              config->customGlyphs, useDistanceField,
                                              static_cast<float>(config->outlineSize));
    if (!font) return nullptr;
    FontAtlas* atlas = font->createFontAtlas();
    if (!atlas) return nullptr;
    // No retain here: the map takes over the reference that createFontAtlas hands out.
    s_atlasMap[key] = atlas;
    return atlas;
}

FontAtlas* FontAtlasCache::cached(const std::string& key) {
    auto it = s_atlasMap.find(key);
    return it == s_atlasMap.end() ? nullptr : it->second;
}

// Takes the result of a font's create directly, so a null font means that creation failed and
// nothing is stored.
FontAtlas* FontAtlasCache::store(const std::string& key, Font* font) {
    if (!font) return nullptr;
    FontAtlas* atlas = font->createFontAtlas();
    if (!atlas) return nullptr;
    s_atlasMap[key] = atlas;
    return atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset) {
    std::string name = resolvedName(fontFileName);
    std::string key = StringUtils::format("%.2f %.2f %s", static_cast<double>(imageOffset.x),
                                          static_cast<double>(imageOffset.y), name.c_str());
    if (key.size() > kMaxKeyLength) key.resize(kMaxKeyLength);
    if (FontAtlas* atlas = cached(key)) return atlas;
    return store(key, FontFNT::create(name, imageOffset));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile) {
    std::string key = plistFile;
    if (key.size() > kMaxKeyLength) key.resize(kMaxKeyLength);
    if (FontAtlas* atlas = cached(key)) return atlas;
    return store(key, FontCharMap::create(plistFile));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                               int startCharMap) {
    if (!texture) return nullptr;
    std::string key = StringUtils::format("name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight,
                                          startCharMap);
    if (FontAtlas* atlas = cached(key)) return atlas;
    return store(key, FontCharMap::create(texture, itemWidth, itemHeight, startCharMap));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap) {
    std::string key = StringUtils::format("%d %d %d %s", itemWidth, itemHeight, startCharMap, charMapFile.c_str());
    if (key.size() > kMaxKeyLength) key.resize(kMaxKeyLength);
    if (FontAtlas* atlas = cached(key)) return atlas;
    return store(key, FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (!atlas) return false;
    // The caller has only the pointer, not the key, hence the walk over the values.
    for (auto it = s_atlasMap.begin(); it != s_atlasMap.end(); ++it) {
        if (it->second == atlas) {
            // The cache keeps its own reference, so an atlas whose last label
            // lets go stays cached (its glyphs ready for the next label) until
            // a purge.
            if (atlas->getReferenceCount() == 1) s_atlasMap.erase(it);
            atlas->release();
            return true;
        }
    }
    return false;
}

void FontAtlasCache::purgeCachedData() {
    // The pointers are copied out and the map emptied first, because purgeTexturesAtlas dispatches
    // events: a listener that asks for an atlas then fills a fresh map instead of changing the one
    // being walked.
    std::vector<FontAtlas*> atlases;
    atlases.reserve(s_atlasMap.size());
    for (auto& entry : s_atlasMap) atlases.push_back(entry.second);
    s_atlasMap.clear();
    // The cache gives its own reference back; an atlas a label still holds
    // lives on with that label, its pages cleared for the label to rebuild.
    for (FontAtlas* atlas : atlases) {
        // Must be read before the release, which destroys an atlas that has no other holder.
        const bool held = atlas->getReferenceCount() > 1;
        atlas->release();
        if (held) atlas->purgeTexturesAtlas();
    }
}

}  // namespace ge
