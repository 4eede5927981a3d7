#pragma once
// The anti-aliased Euclidean distance transform of a glyph's coverage: an
// 8-bit signed distance to the glyph's edge (128 on the edge, 16 per pixel,
// higher inside) with a margin of 3 pixels on every side.

namespace ge {

// A malloc'ed map of (w + 6) x (h + 6) bytes, freed by the caller with free;
// null when w or h is negative or the map cannot be allocated.
unsigned char* makeDistanceMap(const unsigned char* coverage, long w, long h);

namespace distancefield {
void computeGradient(const double* image, int w, int h, double* gx, double* gy);
double edgeDistance(double gx, double gy, double a);
double antialiasedDistance(const double* image, const double* gx, const double* gy, int w, int c, int xc, int yc,
                           int xi, int yi);
void euclideanDistanceTransform(const double* image, const double* gx, const double* gy, int w, int h,
                                short* distx, short* disty, double* dist);
}  // namespace distancefield

}  // namespace ge
