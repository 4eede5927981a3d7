#pragma once
// What both kinds of tile map and layer share: building the layer
// children of a map, checking a cell against a layer, the tile rectangle in
// points, the layer's vertex-z properties and the flip bits applied to a
// tile sprite.
#include <cstdint>
#include <functional>

#include "core/Value.h"
#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "renderer/Types.h"

namespace ge {

class GLProgram;
class Node;
class Sprite;
class Texture2D;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

namespace tmx {

// The sheet a layer draws from: of the sheets its tiles are of (each tile
// the sheet with the highest first GID at or below its own), the last in the
// map's order that is one picture cut in cells. A layer draws one sheet: the
// tiles of the others are not drawn, said in one line naming the layer and
// the map. Null (logged) for a layer without tiles or none of such a sheet.
TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

// Makes a layer node for a record with its sheet; null skips the record.
using LayerMaker = std::function<Node*(TMXTilesetInfo* sheet, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)>;

// Adds one child per visible layer record that has a sheet, made by
// `makeLayer`, tagged and ordered 0, 1, 2 ..., and grows the map's content
// size to the largest layer in each direction.
void addVisibleLayers(Node* map, TMXMapInfo* mapInfo, const LayerMaker& makeLayer);

// Where a layer node stands in its map, in pixels (y up): the layer's
// offset in cells placed by the map's orientation (none for hexagonal
// maps), moved by the pixel offsets of the groups it is in.
Vec2 layerPosition(const TMXLayerInfo& layerInfo, int orientation, const Size& tileSize);

// Where a cell's lower-left corner stands in its layer node, in points (the
// map's pixels divided by `contentScaleFactor`; y up, row 0 at the top):
// the one placement both kinds of layer draw and answer getPositionAt with.
// Hexagonal maps stagger their columns: odd ones sit half a tile lower, one
// column three quarters of a tile right of the last; staggered maps shift
// odd rows half a tile right, rows half a tile apart. An isometric map's
// diamond fills its content box (layerContentSize) as the editor renders
// it, whatever its sides: cell (0, height - 1) on the left edge, (width - 1,
// height - 1) on the bottom one. (0, 0) for an unknown orientation.
Vec2 cellPosition(const Vec2& cell, int orientation, const Size& layerSize, const Size& mapTileSize,
                  float contentScaleFactor);

// A layer node's content size in points, the box its cells fill as the
// editor renders them: an isometric map's diamond ((width + height) half
// tiles each way), a staggered map's rows (half a tile apart, odd ones half
// a tile right), else the layer's cells times the tile size.
Size layerContentSize(int orientation, const Size& layerSize, const Size& mapTileSize, float contentScaleFactor);

// A layer draws at most this many tiles, whichever kind of map it belongs
// to; a layer with more is left out.
constexpr long kMaxLayerTiles = 1L << 20;

// The tiles of the record the sheet draws (a GID other than 0, at or past
// the sheet's first GID), in `*drawn`; false, with one line naming `owner`,
// for a layer of more than kMaxLayerTiles. The load in progress is charged
// the area those tiles fill in a frame (core/DrawnArea.h): each tile its
// sheet's tile image, and no more than four screens times the images'
// overlap of cells of `cellSize` (the map's tile size); past its budget,
// false with the budget's one line. A record without tiles or sheet draws
// none.
bool layerTilesFit(const TMXLayerInfo& layerInfo, const TMXTilesetInfo* sheet, const Size& cellSize,
                   const char* owner, long* drawn);

// The index x + y * width of a whole cell inside a layer of `layerSize`
// whose GID array holds `cellCount` entries, or -1 (logged, naming `owner`)
// for a cell outside it, a fractional cell or a layer without tiles.
long cellIndex(const Vec2& cell, const Size& layerSize, long cellCount, const char* owner);

// The sheet rectangle of the GID in points (pixels divided by the content
// scale factor).
Rect tileRectInPoints(const TMXTilesetInfo& sheet, uint32_t gid, float contentScaleFactor);

struct VertexZSetting {
    bool automatic = false;
    int value = 0;
};

// Reads "ge_vertexz" of the layer's properties: "automatic" turns automatic
// vertex z on and gives the layer the alpha-test program with
// "GE_alpha_value" from "ge_alpha_func"; another value is the layer's fixed
// vertex z.
VertexZSetting readVertexZ(Node* layer, const ValueMap& properties);

// Clears the sprite's flips and rotation and applies the GID's flip bits:
// a diagonal flip rotates about the tile's centre (the sprite is moved from
// `cellPosition` by half its size), horizontal and vertical flips flip it.
// In a hexagonal map (`orientation`) the tile is flipped, then turned about
// its centre 60 degrees clockwise for the diagonal bit and 120 for
// GID_ROTATE_HEXAGONAL_120, as the map editor draws it.
void applyTileFlips(Sprite* sprite, const Vec2& cellPosition, uint32_t gid, int orientation);

// The clockwise turn, in degrees, a hexagonal map's GID asks for (after its
// horizontal and vertical flips): 0, 60, 120 or 180.
float hexagonalTurn(uint32_t gid);

// The program and blend function a layer's quads are drawn with.
struct TileLook {
    GLProgram* program = nullptr;
    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
};

// The layer's own program and blend function, or cheaper ones that give the
// same pixels: when every quad is plain (opaque white vertex colours) under
// the stock textured-colour program, the texture-only program (no colour
// multiply); and when the sheet is also opaque under a stock alpha blend,
// no blending (a source alpha of 1 leaves the source pixel exactly).
TileLook tileLook(GLProgram* program, const BlendFunc& blend, const Texture2D* texture, bool plainQuads);

// Whether quads drawn with that look overwrite their pixels whatever was
// there: blending off under the stock texture-only program (no discard).
bool overwritesPixels(const TileLook& look);

// The rectangle of a node's plane (z = 0) that the clip volume shows through
// `modelViewProjection`; false when the plane reaches the camera or its
// horizon shows (every point must be kept then).
bool visiblePlaneRect(const Mat4& modelViewProjection, Rect* rect);

// The drawn quad of cell (x, y) this frame, or null.
using CellQuad = std::function<const V3F_C4B_T2F_Quad*(long x, long y)>;

// Whether the quads of an orthogonal layer of `width` x `height` cells of
// `cellSize` (cell (x, y) at [x w, (x + 1) w] x [(height - 1 - y) h,
// (height - y) h] in the node) cover every pixel of the viewport when drawn
// through `modelViewProjection` (two triangles per quad, vertices 0 1 2 and
// 3 2 1). Decided on the quads themselves: every cell the view reaches has
// a flat (z = 0), axis-aligned quad split along its 1-2 diagonal, sharing
// its edges exactly with its neighbours (so no pixel falls between two),
// and together they enclose the view, in front of the camera and between
// the near and far planes. False for a view of more than kMaxCoverCells cells.
bool quadsCoverViewport(const Mat4& modelViewProjection, const Size& cellSize, long width, long height,
                        const CellQuad& quadAt);
constexpr long kMaxCoverCells = 16384;

}  // namespace tmx
}  // namespace ge
