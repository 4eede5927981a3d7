#pragma once
// The font of a character-map image: a texture cut into equal cells that
// hold consecutive character codes from a first character, row by row from
// the top. No kerning. Main thread only.
#include <string>

#include "core/RefPtr.h"
#include "text/Font.h"

namespace ge {

class Texture2D;

class FontCharMap : public Font {
public:
    // From a configuration property list ("textureFilename" relative to the
    // list's folder, "itemWidth", "itemHeight", "firstChar"). Null when the
    // image cannot be loaded or a cell size is not positive.
    static FontCharMap* create(const std::string& plistFile);
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const override;
    int getFontMaxHeight() const override { return 0; }

private:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    ~FontCharMap() override;

    RefPtr<Texture2D> _texture;
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

}  // namespace ge
