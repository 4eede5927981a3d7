// The fuzzing harness of TMX maps with an external tileset and an object
// template, read by both map nodes.
#include "Harness.h"
#include "tilemaps/FastTMXTiledMap.h"
#include "tilemaps/TMXTiledMap.h"

GE_FUZZ_HARNESS(tilemap, "TMX maps with an external tileset and an object template, read by both map nodes", {{"tilemaps/ortho-csv.tmx"}, {"tilemaps/ortho-zlib.tmx"}, {"tilemaps/iso-zlib.tmx"}, {"tilemaps/hex-zlib.tmx"}, {"tilemaps/staggered-zlib.tmx"}, {"tilemaps/objects.tmx"}, {"tilemaps/infinite-chunks.tmx"}, {"tilemaps/ortho-xml.tmx"}, {"tilemaps/ortho-gzip.tmx"}, {"tilemaps/self-tileset.tmx", "tilemaps/self.tsx"}}) {
    auto parts = ge::fuzz::splitParts(data, size, 3);
    ge::fuzz::writeContent("fuzz.tmx", parts[0]);
    ge::fuzz::writeContent("self.tsx", parts[1]);
    ge::fuzz::writeContent("self.tx", parts[2]);
    ge::fuzz::copyFixture("tilemaps/tiles.png", "tiles.png");
    ge::fuzz::showAndStep(ge::TMXTiledMap::create("fuzz.tmx"));
    ge::fuzz::showAndStep(ge::experimental::TMXTiledMap::create("fuzz.tmx"));
    return 0;
}
