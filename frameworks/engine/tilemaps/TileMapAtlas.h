#pragma once
// A tile map laid out by a TGA image: each pixel is a cell and its red byte
// picks a tile of a regular tile sheet (0 = empty). All tiles are quads of
// one texture atlas, drawn in one call.
#include <string>

#include "core/Value.h"
#include "core/math/Color.h"
#include "core/math/Vec2.h"
#include "scene/AtlasNode.h"

namespace ge {

struct TgaImage;

class TileMapAtlas : public AtlasNode {
public:
    static TileMapAtlas* create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    TileMapAtlas() = default;
    ~TileMapAtlas() override;

    // Fails for a sheet that does not load and for a map that is not a
    // readable 24-bit TGA.
    bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    // The stored pixel of the cell (green and blue too, though not drawn);
    // black for a cell outside the map or after releaseMap.
    Color3B getTileAt(const Vec2& position) const;
    // Changes a non-empty cell's tile; an empty cell cannot be filled.
    void setTile(const Color3B& tile, const Vec2& position);
    // Frees the map: its cells can no longer be read or changed.
    void releaseMap();

    void updateAtlasValues() override;

    int getItemsToRender() const { return _itemsToRender; }

private:
    void loadTGAfile(const std::string& file);
    void calculateItemsToRender();
    void updateAtlasValueAt(int x, int y, const Color3B& value, int index);
    // The pixel index of a whole cell inside the map, or -1.
    long cellIndex(const Vec2& position) const;

    ValueMap _posToAtlasIndex;
    int _itemsToRender = 0;
    TgaImage* _TGAInfo = nullptr;
};

}  // namespace ge
