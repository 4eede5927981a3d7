/*
 * Turns a glyph's 8-bit coverage into a signed distance map. makeDistanceMap copies the coverage
 * into a padded image and runs the transform twice: on the image for distances outside the glyph,
 * and on its inverse for distances inside. Each run needs computeGradient first, since the
 * gradients tell edgeDistance where the edge crosses a partly covered pixel. The transform then
 * hands the nearest known edge from pixel to pixel in sweeps until nothing improves.
 */
#include "text/DistanceField.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace ge {

namespace {

constexpr int kSpread = 3;
// Means that no edge is known yet. It exceeds any distance in a map whose sides stay within 32767,
// where the diagonal is about 46340.
constexpr double kFar = 1000000.0;
// The least gain that counts as an improvement. Without it, rounding differences could keep the
// sweeps of the transform going.
constexpr double kEpsilon = 0.001;
// Bigger maps are refused: a glyph of a page (512 x 512) is far below it.
constexpr long kMaxPixels = 1L << 24;

}  // namespace

namespace distancefield {

// Only partly covered pixels get a gradient, a unit vector towards higher coverage. The outermost
// rows and columns stay 0 because the 3 x 3 window would leave the image there.
void computeGradient(const double* img, int w, int h, double* gx, double* gy) {
    const double s = 1.4142136;
    std::fill(gx, gx + static_cast<long>(w) * h, 0.0);
    std::fill(gy, gy + static_cast<long>(w) * h, 0.0);
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            long k = static_cast<long>(y) * w + x;
            if (img[k] > 0.0 && img[k] < 1.0) {
                gx[k] = -img[k - w - 1] - s * img[k - 1] - img[k + w - 1] + img[k - w + 1] + s * img[k + 1] +
                        img[k + w + 1];
                gy[k] = -img[k - w - 1] - s * img[k - w] - img[k - w + 1] + img[k + w - 1] + s * img[k + w] +
                        img[k + w + 1];
                double length = gx[k] * gx[k] + gy[k] * gy[k];
                if (length > 0.0) {
                    length = std::sqrt(length);
                    gx[k] /= length;
                    gy[k] /= length;
                }
            }
        }
    }
}

// Distance from the pixel's centre to a straight edge that covers the fraction a of it, negative
// when the centre is covered. Along an axis it is 0.5 - a, so a = 0.75 gives -0.25.
double edgeDistance(double gx, double gy, double a) {
    if (gx == 0.0 || gy == 0.0) return 0.5 - a;
    double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy) std::swap(gx, gy);
    // Below a1 the edge cuts off only a corner triangle, above 1 - a1 it leaves only one
    // uncovered, and between them the distance is linear. For a diagonal, a1 is 0.5 and a = 0.125
    // gives 0.707 - 0.354 = 0.354.
    double a1 = 0.5 * gy / gx;
    if (a < a1) return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1) return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

double antialiasedDistance(const double* img, const double* gx, const double* gy, int w, int c, int xc, int yc,
                           int xi, int yi) {
    // (xc, yc) leads from the edge pixel to c, so subtracting it finds that edge pixel again.
    long closest = static_cast<long>(c) - xc - static_cast<long>(yc) * w;
    if (closest < 0) return kFar;
    double a = std::clamp(img[closest], 0.0, 1.0);
    // A pixel that no edge has reached has the vector (0, 0) and points at its own empty self, so
    // it offers nothing to its neighbours.
    if (a == 0.0) return kFar;
    double dx = xi;
    double dy = yi;
    double di = std::sqrt(dx * dx + dy * dy);
    // Away from the edge pixel, the direction of travel replaces the local gradient.
    double df = di == 0.0 ? edgeDistance(gx[closest], gy[closest], a) : edgeDistance(dx, dy, a);
    return di + df;
}

namespace {

// The arrays of one run. (distx, disty) is the step from the nearest known edge pixel to the pixel
// itself, and dist is the distance that belongs to it; the three change together.
struct Transform {
    const double* img;
    const double* gx;
    const double* gy;
    int w;
    short* distx;
    short* disty;
    double* dist;
    bool changed = false;

    // Offers pixel i the edge that neighbour c knows, (ox, oy) being the
    // step from c to i.
    void tryNeighbour(int i, int c, int ox, int oy) {
        int cx = distx[c];
        int cy = disty[c];
        double candidate = antialiasedDistance(img, gx, gy, w, c, cx, cy, cx + ox, cy + oy);
        if (candidate < dist[i] - kEpsilon) {
            distx[i] = static_cast<short>(cx + ox);
            disty[i] = static_cast<short>(cy + oy);
            dist[i] = candidate;
            changed = true;
        }
    }
};

}  // namespace

void euclideanDistanceTransform(const double* img, const double* gx, const double* gy, int w, int h,
                                short* distx, short* disty, double* dist) {
    long n = static_cast<long>(w) * h;
    for (long i = 0; i < n; ++i) {
        distx[i] = 0;
        disty[i] = 0;
        if (img[i] <= 0.0) {
            dist[i] = kFar;
        } else if (img[i] < 1.0) {
            dist[i] = edgeDistance(gx[i], gy[i], img[i]);
        } else {
            dist[i] = 0.0;
        }
    }
    if (w < 2 || h < 2) return;

    Transform t{img, gx, gy, w, distx, disty, dist};
    do {
        t.changed = false;
        for (int y = 1; y < h; ++y) {
            int i = y * w;
            // Pixels at 0 or below are already settled. The first and last columns are handled
            // apart from the loop because index i - 1 or i + 1 would wrap into another row there.
            if (dist[i] > 0) {
                t.tryNeighbour(i, i - w, 0, 1);
                t.tryNeighbour(i, i - w + 1, -1, 1);
            }
            ++i;
            for (int x = 1; x < w - 1; ++x, ++i) {
                if (dist[i] > 0) {
                    t.tryNeighbour(i, i - 1, 1, 0);
                    t.tryNeighbour(i, i - w - 1, 1, 1);
                    t.tryNeighbour(i, i - w, 0, 1);
                    t.tryNeighbour(i, i - w + 1, -1, 1);
                }
            }
            if (dist[i] > 0) {
                t.tryNeighbour(i, i - 1, 1, 0);
                t.tryNeighbour(i, i - w - 1, 1, 1);
                t.tryNeighbour(i, i - w, 0, 1);
            }
            // The way back along the row carries edges leftwards, which the first pass cannot do.
            i = y * w + w - 2;
            for (int x = w - 2; x >= 0; --x, --i) {
                if (dist[i] > 0) t.tryNeighbour(i, i + 1, -1, 0);
            }
        }
        for (int y = h - 2; y >= 0; --y) {
            int i = y * w + w - 1;
            if (dist[i] > 0) {
                t.tryNeighbour(i, i + w, 0, -1);
                t.tryNeighbour(i, i + w - 1, 1, -1);
            }
            --i;
            for (int x = w - 2; x > 0; --x, --i) {
                if (dist[i] > 0) {
                    t.tryNeighbour(i, i + 1, -1, 0);
                    t.tryNeighbour(i, i + w + 1, -1, -1);
                    t.tryNeighbour(i, i + w, 0, -1);
                    t.tryNeighbour(i, i + w - 1, 1, -1);
                }
            }
            if (dist[i] > 0) {
                t.tryNeighbour(i, i + 1, -1, 0);
                t.tryNeighbour(i, i + w + 1, -1, -1);
                t.tryNeighbour(i, i + w, 0, -1);
            }
            i = y * w + 1;
            for (int x = 1; x < w; ++x, ++i) {
                if (dist[i] > 0) t.tryNeighbour(i, i - 1, 1, 0);
            }
        }
    } while (t.changed);
}

}  // namespace distancefield

unsigned char* makeDistanceMap(const unsigned char* coverage, long w, long h) {
    if (w < 0 || h < 0 || (w > 0 && h > 0 && !coverage)) return nullptr;
    long width = w + 2 * kSpread;
    long height = h + 2 * kSpread;
    // The transform stores steps as short, hence the limit of 32767 per side. It is tested first,
    // so the product cannot overflow.
    if (width > 32767 || height > 32767 || width * height > kMaxPixels) return nullptr;
    long n = width * height;

    std::vector<double> image(n, 0.0), gx(n), gy(n), outside(n), inside(n);
    std::vector<short> distx(n), disty(n);
    for (long y = 0; y < h; ++y) {
        for (long x = 0; x < w; ++x) {
            image[(y + kSpread) * width + x + kSpread] = coverage[y * w + x] / 255.0;
        }
    }
    int iw = static_cast<int>(width);
    int ih = static_cast<int>(height);
    distancefield::computeGradient(image.data(), iw, ih, gx.data(), gy.data());
    distancefield::euclideanDistanceTransform(image.data(), gx.data(), gy.data(), iw, ih, distx.data(),
                                              disty.data(), outside.data());
    // Covered edge pixels come out negative here and are counted by the inside run instead, so
    // they must not count twice.
    for (double& d : outside) d = std::max(d, 0.0);

    for (double& v : image) v = 1.0 - v;
    distancefield::computeGradient(image.data(), iw, ih, gx.data(), gy.data());
    distancefield::euclideanDistanceTransform(image.data(), gx.data(), gy.data(), iw, ih, distx.data(),
                                              disty.data(), inside.data());
    for (double& d : inside) d = std::max(d, 0.0);

    auto* out = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(n)));
    if (!out) return nullptr;
    for (long i = 0; i < n; ++i) {
        // Two pixels outside give 128 - 32 = 96, two inside give 160. The clamp comes before the
        // cast because a blank glyph leaves every outside distance at kFar, which must end as 0.
        double value = 128.0 - 16.0 * (outside[i] - inside[i]);
        out[i] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
    }
    return out;
}

}  // namespace ge
