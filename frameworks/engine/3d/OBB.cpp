/*
 * Fits oriented boxes to points and tests them against points, other boxes and rays. A box is a
 * centre, three axes and the half size along each; the tests expect unit axes at right angles. The
 * point constructor takes its axes from the eigenvectors of the points' covariance, then measures
 * the points along them. Box against box looks for a separating axis using projected corners, and
 * a ray is clipped against the box's three pairs of faces.
 */
#include "3d/OBB.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/math/Quaternion.h"
#include "core/math/Vec4.h"

namespace ge {
namespace {

// Column-major 3x3 symmetric matrix helpers over Mat4 (element m[r + 4c]).
float& at(Mat4& m, int r, int c) { return m.m[r + 4 * c]; }

// Cyclic Jacobi iteration: the columns of the result are the eigenvectors.
Mat4 eigenVectors(Mat4 a) {
    // Each rotation zeroes one off-diagonal element, and v accumulates the rotations. Only the
    // upper triangle of a is used. d is the running diagonal, b the diagonal at the start of the
    // sweep, and z the changes gathered during the sweep.
    Mat4 v = Mat4::IDENTITY;
    double b[3], d[3], z[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) b[i] = d[i] = at(a, i, i);
    const double epsilon = 1.1920928955078125e-7;
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double sm = std::fabs(at(a, 0, 1)) + std::fabs(at(a, 0, 2)) + std::fabs(at(a, 1, 2));
        // The off-diagonal sum is compared with a fixed limit, not one relative to the matrix's
        // size, so a matrix that is already diagonal, or tiny, keeps the identity axes.
        if (std::fabs(sm) < epsilon) break;
        // The first three sweeps leave small elements for later: a sum of 0.9 gives a threshold of
        // 0.02. After that any nonzero element is rotated.
        const double threshold = sweep < 3 ? 0.2 * sm / 9 : 0;
        const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (const auto& pq : pairs) {
            const int p = pq[0], q = pq[1];
            const double g = 100.0 * std::fabs(at(a, p, q));
            // In late sweeps, an element so small that a hundred times its size does not alter
            // either diagonal value is cleared without a rotation.
            if (sweep > 3 && std::fabs(d[p]) + g == std::fabs(d[p]) && std::fabs(d[q]) + g == std::fabs(d[q])) {
                at(a, p, q) = 0;
                continue;
            }
            if (std::fabs(at(a, p, q)) <= threshold) continue;
            double h = d[q] - d[p];
            double t;
            // When h dwarfs the element, theta squared would be enormous, and t is simply the
            // element over h. The check above has already skipped zero elements, so the division
            // by the element in the other branch is defined.
            if (std::fabs(h) + g == std::fabs(h)) {
                t = at(a, p, q) / h;
            } else {
                const double theta = 0.5 * h / at(a, p, q);
                // Taking the smaller root keeps the rotation within 45 degrees, which the
                // convergence depends on. Equal diagonal values give h = 0, theta = 0 and t = 1,
                // exactly 45 degrees.
                t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                if (theta < 0) t = -t;
            }
            const double c = 1.0 / std::sqrt(t * t + 1.0);
            const double s = t * c;
            // tau is the tangent of half the angle. It lets rotate compute c * e1 - s * e2 and s *
            // e1 + c * e2 as small corrections to the old values, which loses less precision.
            const double tau = s / (1.0 + c);
            h = t * at(a, p, q);
            z[p] -= h;
            z[q] += h;
            d[p] -= h;
            d[q] += h;
            at(a, p, q) = 0;
            auto rotate = [s, tau](float& e1, float& e2) {
                const double gg = e1, hh = e2;
                e1 = static_cast<float>(gg - s * (hh + gg * tau));
                e2 = static_cast<float>(hh + s * (gg - hh * tau));
            };
            // These three loops reach the remaining upper-triangle element that shares a row or
            // column with p or q. In a 3x3 matrix just one of them runs, once: for the pair (0, 2)
            // it is the middle one, with j = 1.
            for (int j = 0; j < p; ++j) rotate(at(a, j, p), at(a, j, q));
            for (int j = p + 1; j < q; ++j) rotate(at(a, p, j), at(a, j, q));
            for (int j = q + 1; j < 3; ++j) rotate(at(a, p, j), at(a, q, j));
            for (int j = 0; j < 3; ++j) rotate(at(v, j, p), at(v, j, q));
        }
        for (int i = 0; i < 3; ++i) {
            // Rebuild the diagonal from its value at the start of the sweep plus the summed
            // changes, so rounding from the single updates in d does not pile up.
            b[i] += z[i];
            d[i] = b[i];
            z[i] = 0;
        }
    }
    return v;
}

Mat4 covariance(const Vec3* verts, int num) {
    // Sums are gathered in one pass, in double, for the upper triangle only. Each entry is the sum
    // of products, less the product of sums over n, divided by n. For the values 1 and 3 that is
    // (10 - 16 / 2) / 2 = 1. num must not be zero.
    double s1[3] = {0, 0, 0};
    double s2[3][3] = {};
    for (int k = 0; k < num; ++k) {
        const double p[3] = {verts[k].x, verts[k].y, verts[k].z};
        for (int i = 0; i < 3; ++i) {
            s1[i] += p[i];
            for (int j = i; j < 3; ++j) s2[i][j] += p[i] * p[j];
        }
    }
    Mat4 c = Mat4::ZERO;
    const float n = static_cast<float>(num);
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) {
            const float value = static_cast<float>(s2[i][j] - s1[i] * s1[j] / n) / n;
            at(c, i, j) = value;
            at(c, j, i) = value;
        }
    }
    return c;
}

}  // namespace

OBB::OBB(const AABB& aabb) {
    // Extents are half sizes: a box from (0, 0, 0) to (2, 4, 6) gets centre (1, 2, 3) and extents
    // (1, 2, 3).
    _center = (aabb._min + aabb._max) * 0.5f;
    _xAxis.set(1, 0, 0);
    _yAxis.set(0, 1, 0);
    _zAxis.set(0, 0, 1);
    _extents = (aabb._max - aabb._min) * 0.5f;
}

OBB::OBB(const Vec3* verts, int num) {
    if (!verts) return;
    reset();
    const Mat4 r = num > 0 ? eigenVectors(covariance(verts, num)) : Mat4::IDENTITY;
    // The columns of r are the box axes at right angles, so its transpose is its inverse and takes
    // points into the box's frame, where a plain minimum and maximum give the size.
    const Mat4 rt = r.getTransposed();
    Vec3 first;
    rt.transformVector(verts[0], &first);
    // Seeding with the first point lets the loop start at 1. A single point has zero covariance,
    // so it yields identity axes and zero extents.
    Vec3 vmin = first, vmax = first;
    for (int i = 1; i < num; ++i) {
        Vec3 p;
        rt.transformVector(verts[i], &p);
        vmax.set(std::max(vmax.x, p.x), std::max(vmax.y, p.y), std::max(vmax.z, p.z));
        vmin.set(std::min(vmin.x, p.x), std::min(vmin.y, p.y), std::min(vmin.z, p.z));
    }
    _xAxis.set(r.m[0], r.m[1], r.m[2]);
    _yAxis.set(r.m[4], r.m[5], r.m[6]);
    _zAxis.set(r.m[8], r.m[9], r.m[10]);
    _xAxis.normalize();
    _yAxis.normalize();
    _zAxis.normalize();
    // The midpoint was measured in the box's frame, so r has to turn it back; the extents stay in
    // that frame.
    r.transformVector((vmax + vmin) * 0.5f, &_center);
    _extents = (vmax - vmin) * 0.5f;
}

bool OBB::containPoint(const Vec3& point) const {
    const Vec3 v = point - _center;
    const Vec3* axes[3] = {&_xAxis, &_yAxis, &_zAxis};
    const float extents[3] = {_extents.x, _extents.y, _extents.z};
    for (int i = 0; i < 3; ++i) {
        const float d = v.dot(*axes[i]);
        // Points exactly on a face count as inside. The comparison is a distance only while the
        // axes have unit length.
        if (d > extents[i] || d < -extents[i]) return false;
    }
    return true;
}

void OBB::set(const Vec3& center, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis, const Vec3& extents) {
    _center = center;
    _xAxis = xAxis;
    _yAxis = yAxis;
    _zAxis = zAxis;
    _extents = extents;
}

void OBB::reset() { *this = OBB(); }

// Corners: 0 c-X+Y+Z, 1 c-X-Y+Z, 2 c+X-Y+Z, 3 c+X+Y+Z, 4 c+X+Y-Z, 5 c+X-Y-Z, 6 c-X-Y-Z, 7 c-X+Y-Z.
void OBB::getCorners(Vec3* verts) const {
    const Vec3 x = _xAxis * _extents.x;
    const Vec3 y = _yAxis * _extents.y;
    const Vec3 z = _zAxis * _extents.z;
    verts[0] = _center - x + y + z;
    verts[1] = _center - x - y + z;
    verts[2] = _center + x - y + z;
    verts[3] = _center + x + y + z;
    verts[4] = _center + x + y - z;
    verts[5] = _center + x - y - z;
    verts[6] = _center - x - y - z;
    verts[7] = _center - x + y - z;
}

float OBB::projectMin(const Vec3& axis) const {
    Vec3 corners[8];
    getCorners(corners);
    float result = std::numeric_limits<float>::max();
    // The extra factor of the axis length means the result is a distance only for a unit axis.
    // intersects compares projections on the same axis, so both boxes carry the same factor and
    // the outcome is unaffected.
    for (const Vec3& c : corners) result = std::min(result, c.dot(axis) * axis.length());
    return result;
}

float OBB::projectMax(const Vec3& axis) const {
    Vec3 corners[8];
    getCorners(corners);
    float result = std::numeric_limits<float>::lowest();
    for (const Vec3& c : corners) result = std::max(result, c.dot(axis) * axis.length());
    return result;
}

Vec3 OBB::getFaceDirection(int index) const {
    Vec3 corners[8];
    getCorners(corners);
    Vec3 face;
    // Each normal is the cross product of two edges meeting at a corner. For right-handed axes, 0
    // gives +Z, 1 gives +X and any other index -Y; the sign does not matter to the overlap test in
    // intersects.
    switch (index) {
        case 0:
            Vec3::cross(corners[2] - corners[1], corners[0] - corners[1], &face);
            break;
        case 1:
            Vec3::cross(corners[5] - corners[2], corners[3] - corners[2], &face);
            break;
        default:
            Vec3::cross(corners[1] - corners[2], corners[5] - corners[2], &face);
            break;
    }
    face.normalize();
    return face;
}

Vec3 OBB::getEdgeDirection(int index) const {
    Vec3 corners[8];
    getCorners(corners);
    // Corner 6 is the minimum on all three axes, so its neighbours 5, 7 and 1 lie along X, Y and
    // Z.
    Vec3 edge = index == 0 ? corners[5] - corners[6] : (index == 1 ? corners[7] - corners[6] : corners[1] - corners[6]);
    edge.normalize();
    return edge;
}

bool OBB::intersects(const OBB& box) const {
    auto apart = [&](const Vec3& axis) {
        // Strict comparisons mean that boxes which only touch are not apart, so they intersect.
        return projectMax(axis) < box.projectMin(axis) || box.projectMax(axis) < projectMin(axis);
    };
    for (int i = 0; i < 3; ++i) {
        if (apart(getFaceDirection(i))) return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (apart(box.getFaceDirection(i))) return false;
    }
    // Face normals alone miss boxes that pass edge to edge, so the nine edge pairs are tried as
    // well, 15 axes in total. Parallel edges give a zero axis on which every projection is 0, so
    // that pair never reports a gap.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            Vec3 axis;
            Vec3::cross(getEdgeDirection(i), box.getEdgeDirection(j), &axis);
            if (apart(axis)) return false;
        }
    }
    return true;
}

void OBB::transform(const Mat4& mat) {
    // With w = 1 the centre picks up the translation, while the axes are transformed as
    // directions. They are normalized again because their length must not carry the scale, which
    // goes into the extents below.
    Vec4 center(_center.x, _center.y, _center.z, 1);
    mat.transformVector(&center);
    _center.set(center.x, center.y, center.z);
    for (Vec3* axis : {&_xAxis, &_yAxis, &_zAxis}) {
        mat.transformVector(axis);
        axis->normalize();
    }
    // The axes already carry a mirroring; the extents take the scale's size
    // only, so a mirrored box still holds its points.
    Vec3 scale;
    mat.decompose(&scale, nullptr, nullptr);
    // An extent of 3 under a scale of -2 becomes 6; a negative extent would make containPoint
    // reject every point.
    _extents.set(_extents.x * std::fabs(scale.x), _extents.y * std::fabs(scale.y), _extents.z * std::fabs(scale.z));
}

void Ray::transform(const Mat4& matrix) {
    matrix.transformPoint(&_origin);
    matrix.transformVector(&_direction);
    // Unit length is restored after scaling, so distances along the ray are measured in the new
    // space.
    _direction.normalize();
}

// The slab test in the box's frame.
bool Ray::intersects(const OBB& obb) const {
    const Vec3 delta = obb._center - _origin;
    const Vec3* axes[3] = {&obb._xAxis, &obb._yAxis, &obb._zAxis};
    const float extents[3] = {obb._extents.x, obb._extents.y, obb._extents.z};
    // Starting at 0 rejects boxes behind the origin, while an origin inside the box still hits.
    float tNear = 0;
    float tFar = std::numeric_limits<float>::max();
    for (int i = 0; i < 3; ++i) {
        const float e = axes[i]->dot(delta);
        const float f = axes[i]->dot(_direction);
        if (std::fabs(f) > 1e-12f) {
            // The ray enters and leaves this pair of faces at t1 and t2. With the centre 5 ahead,
            // an extent of 1 and f = 1 they are 4 and 6. A negative f reverses them, hence the
            // swap.
            float t1 = (e - extents[i]) / f;
            float t2 = (e + extents[i]) / f;
            if (t1 > t2) std::swap(t1, t2);
            tNear = std::max(tNear, t1);
            tFar = std::min(tFar, t2);
            // The ray must be between all three pairs of faces at once; once the latest entry
            // passes the earliest exit, no common stretch is left.
            if (tNear > tFar) return false;
        } else if (-e - extents[i] > 0 || -e + extents[i] < 0) {
            // The ray runs parallel to these faces, so it can hit only if its origin lies between
            // them. With e = 5 and an extent of 1, -5 + 1 is below 0 and the ray misses.
            return false;
        }
    }
    return true;
}

}  // namespace ge
