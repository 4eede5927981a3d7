#pragma once
// Waits for the font caches (the atlas and bitmap-font caches, with the text
// labels). Director::purgeCachedData purges them first; none exists yet, so
// the purge does nothing. When they land, the body calls their purges and
// this seam goes.
namespace ge::fontcacheseam {

void purgeFontCaches();

}  // namespace ge::fontcacheseam
