#pragma once
// What FreeType's rasteriser does to draw an outline, weighed before it is
// drawn (text/FontFreeType.cpp charges it to the load's budget).
#include <ft2build.h>
#include FT_FREETYPE_H

namespace ge {

// The rasteriser's work for `outline` (26.6 units; its box's bottom-left
// pixel at (left, bottom)) drawn into `rows` rows of `width` pixels. It
// walks each segment's cells (a row crossed, or a column within a row) and
// files each cell in its row's list, read from the start, which holds at
// most a cell per pixel of the row; the bitmap is drawn in bands that each
// walk every segment again. So the work is, per row, the cells visited
// times the cells the row's list may hold, plus the rows times the
// segments. A curve is counted by its control polygon, which its pieces
// stay within. A thin zigzag of 8,000 points across a 400-pixel glyph asks
// for 1.2 billion (seconds of drawing); a letter at that size for a few
// hundred thousand.
double outlineWork(const FT_Outline& outline, long left, long bottom, long width, long rows);

}  // namespace ge
