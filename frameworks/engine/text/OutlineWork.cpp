/*
 * Estimates the drawing cost from the outline's points alone, without rasterising. One pass over
 * the contours files each segment under the pixel rows and columns it covers, and a second pass
 * over the rows turns those tallies into a sum.
 */
#include "text/OutlineWork.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace ge {

double outlineWork(const FT_Outline& outline, long left, long bottom, long width, long rows) {
    if (rows <= 0 || width <= 0 || outline.n_points <= 0 || !outline.points || !outline.contours) return 0.0;
    // Per row: segments that start crossing it (minus those past it), and
    // the columns a segment walks in its lowest row.
    std::vector<double> crossing(static_cast<size_t>(rows) + 1, 0.0);
    std::vector<double> columns(static_cast<size_t>(rows), 0.0);
    // The shift turns 26.6 units into whole pixels, rounding down: y = 200 is pixel 3, or row 2
    // when bottom is 1. Points outside the box count towards its edge rows, which keeps the
    // indices in range.
    auto rowOf = [&](FT_Pos y) { return std::clamp(static_cast<long>(y >> 6) - bottom, 0L, rows - 1); };
    auto columnOf = [&](FT_Pos x) { return std::clamp(static_cast<long>(x >> 6) - left, 0L, width); };
    double segments = 0.0;
    long first = 0;
    for (int contour = 0; contour < outline.n_contours && first < outline.n_points; ++contour) {
        // Clamped so that a contour end running backwards or past the points cannot lead outside
        // the array.
        const long last = std::clamp<long>(outline.contours[contour], first, outline.n_points - 1);
        for (long point = first; point <= last; ++point) {
            const FT_Vector& from = outline.points[point];
            // The last point joins the first, closing the contour.
            const FT_Vector& to = outline.points[point < last ? point + 1 : first];
            const long low = std::min(rowOf(from.y), rowOf(to.y));
            const long top = std::max(rowOf(from.y), rowOf(to.y));
            // Only the ends of the range are marked. A segment over rows 2 to 4 adds 1 at row 2
            // and takes it away at row 5, and the running sum below restores 1 for each row
            // between.
            crossing[static_cast<size_t>(low)] += 1.0;
            crossing[static_cast<size_t>(top) + 1] -= 1.0;
            columns[static_cast<size_t>(low)] += double(std::labs(columnOf(to.x) - columnOf(from.x)));
            segments += 1.0;
        }
        first = last + 1;
    }
    double work = double(rows) * segments;
    double crossed = 0.0;
    for (long row = 0; row < rows; ++row) {
        crossed += crossing[static_cast<size_t>(row)];
        const double visits = crossed + columns[static_cast<size_t>(row)];
        // With 10 visits in a row 4 pixels wide, the list is capped at 5 and the row adds 50.
        work += visits * std::min(visits, double(width) + 1.0);
    }
    return work;
}

}  // namespace ge
