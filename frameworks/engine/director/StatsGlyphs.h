#pragma once
// The PNG image of the statistics overlay's glyphs: 12 x 32 cells, the first
// one for '.', white on transparent. Made by tools/make_stats_glyphs.py.
namespace ge {

extern const unsigned char statsGlyphsPng[];
// The byte length of statsGlyphsPng.
unsigned int fpsImageLength();

}  // namespace ge
