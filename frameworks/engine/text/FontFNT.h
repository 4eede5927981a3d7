#pragma once
// Bitmap fonts: a descriptor file (text or binary form) names the page
// images and gives every character's rectangle in its page, its offsets and
// advance, and the kerning pairs. BMFontConfiguration is the parsed
// descriptor, shared through a cache keyed by the name the caller passed;
// FontFNT turns one into a font atlas. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "text/Font.h"

namespace ge {

struct BMFontCharDef {
    uint32_t charId = 0;
    Rect rect;  // pixels of the page image
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
    uint8_t page = 0;
};

struct BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class BMFontConfiguration : public Ref {
public:
    // Null when the file is missing, empty or cannot be read as a descriptor.
    static BMFontConfiguration* create(const std::string& fntFile);
    ~BMFontConfiguration() override;

    // Parses the descriptor into this configuration; the set of character
    // ids defined, or null (with a log line, unless the file is empty).
    std::set<unsigned int>* parseConfigFile(const std::string& fntFile);

    std::unordered_map<unsigned int, BMFontCharDef> fontDefs;
    int commonHeight = 0;
    BMFontPadding padding;
    std::string atlasName;  // full path of page 0
    std::unordered_map<uint64_t, int> kerningPairs;  // (first << 32) | second -> pixels
    std::set<unsigned int>* characterSet = nullptr;
    int fontSize = 0;
    // Full path of each page image by page id (atlasName is page 0's).
    std::map<int, std::string> pageNames;

    static uint64_t kerningKey(uint32_t first, uint32_t second) {
        return (static_cast<uint64_t>(first) << 32) | second;
    }

private:
    friend struct ge::CreateAccess;
    BMFontConfiguration() = default;
    std::set<unsigned int>* parseTextConfigFile(const std::string& contents, const std::string& fntFile);
    std::set<unsigned int>* parseBinaryConfigFile(const unsigned char* data, size_t size,
                                                  const std::string& fntFile);
    void setPage(int id, const std::string& name, const std::string& fntFile);
};

// The cached configuration of that exact name, parsed on first use; the
// caller gets no reference of its own. Null when it cannot be parsed.
BMFontConfiguration* loadBMFontConfiguration(const std::string& fntFile);

class FontFNT : public Font {
public:
    // Null when the descriptor cannot be parsed or a page image is missing.
    static FontFNT* create(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    // Forgets every cached configuration; fonts keep theirs.
    static void purgeCachedData();

    ~FontFNT() override;
    FontAtlas* createFontAtlas() override;
    // Entry i is the kerning between letters i - 1 and i (entry 0 is 0).
    int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const override;
    int getFontMaxHeight() const override { return 0; }

    int getDescriptorFontSize() const;
    BMFontConfiguration* getConfiguration() const { return _configuration.get(); }

private:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);
    int getHorizontalKerningForChars(char32_t first, char32_t second) const;

    RefPtr<BMFontConfiguration> _configuration;
    Vec2 _imageOffset;
    float _fontSize = 0;
};

}  // namespace ge
