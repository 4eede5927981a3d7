#!/usr/bin/env python3
"""Reference values for the math tests, computed independently of the engine
code: exact rational arithmetic for products and inverses, textbook formulas
(Rodrigues, the classic look-at and perspective matrices, trigonometric slerp)
for the rest. Prints C++ tables that MatrixTest.cpp, QuaternionTest.cpp and
AffineTransformTest.cpp paste in. Matrices print column-major."""
from fractions import Fraction as F
import math


def matmul(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(len(b))) for c in range(len(b[0]))] for r in range(len(a))]


def inverse(m):
    n = len(m)
    a = [[F(x) for x in row] + [F(int(r == c)) for c in range(n)] for r, row in enumerate(m)]
    for col in range(n):
        piv = next(r for r in range(col, n) if a[r][col] != 0)
        a[col], a[piv] = a[piv], a[col]
        p = a[col][col]
        a[col] = [x / p for x in a[col]]
        for r in range(n):
            if r != col and a[r][col] != 0:
                f = a[r][col]
                a[r] = [x - f * y for x, y in zip(a[r], a[col])]
    return [row[n:] for row in a]


def det(m):
    if len(m) == 1:
        return m[0][0]
    return sum((-1) ** c * m[0][c] * det([row[:c] + row[c + 1:] for row in m[1:]]) for c in range(len(m)))


def colmajor(m):
    return [float(m[r][c]) for c in range(4) for r in range(4)]


def fmt(vals):
    return "{" + ", ".join("%.9gf" % v for v in vals) + "}"


def rodrigues(axis, angle):
    x, y, z = axis
    n = math.sqrt(x * x + y * y + z * z)
    x, y, z = x / n, y / n, z / n
    c, s, t = math.cos(angle), math.sin(angle), 1 - math.cos(angle)
    return [[t * x * x + c, t * x * y - s * z, t * x * z + s * y, 0],
            [t * x * y + s * z, t * y * y + c, t * y * z - s * x, 0],
            [t * x * z - s * y, t * y * z + s * x, t * z * z + c, 0],
            [0, 0, 0, 1]]


def axis_angle_quat(axis, angle):
    x, y, z = axis
    n = math.sqrt(x * x + y * y + z * z)
    s = math.sin(angle / 2)
    return (x / n * s, y / n * s, z / n * s, math.cos(angle / 2))


def slerp(q1, q2, t):
    d = sum(a * b for a, b in zip(q1, q2))
    if d < 0:
        q1, d = tuple(-v for v in q1), -d
    th = math.acos(min(1.0, d))
    s = math.sin(th)
    w1, w2 = math.sin((1 - t) * th) / s, math.sin(t * th) / s
    return tuple(w1 * a + w2 * b for a, b in zip(q1, q2))


A = [[2, 0, 1, 3], [1, 3, 0, -1], [0, 1, 4, 2], [0, 0, 0, 1]]
B = [[1, 2, 3, 4], [0, 1, 4, 2], [5, 6, 0, 1], [1, 0, 2, 3]]
print("// Matrices, written row by row")
print("A =", A)
print("B =", B)
print("A*B column-major:", fmt(colmajor(matmul(A, B))))
print("inverse(B) column-major:", fmt(colmajor(inverse(B))))
print("det(B) =", det(B), " det(A) =", det(A))
print("B * (1, -2, 0.5, 1):", fmt([float(v[0]) for v in matmul(B, [[1], [F(-2)], [F(1, 2)], [1]])]))

# Look-at: the classic view matrix, rows are the camera axes.
eye, target, up = (3.0, 4.0, 5.0), (0.0, 1.0, 0.0), (0.0, 1.0, 0.2)


def norm(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


f = norm(tuple(t - e for t, e in zip(target, eye)))
s = norm(cross(f, up))
u = cross(s, f)
view = [[s[0], s[1], s[2], -sum(a * b for a, b in zip(s, eye))],
        [u[0], u[1], u[2], -sum(a * b for a, b in zip(u, eye))],
        [-f[0], -f[1], -f[2], sum(a * b for a, b in zip(f, eye))],
        [0, 0, 0, 1]]
print("lookAt(eye (3,4,5), target (0,1,0), up (0,1,0.2)):", fmt(colmajor(view)))

# Perspective: the classic projection with f = cot(fov / 2).
fov, aspect, near, far = 60.0, 480.0 / 320.0, 10.0, 1000.0
fc = 1 / math.tan(math.radians(fov) / 2)
proj = [[fc / aspect, 0, 0, 0], [0, fc, 0, 0],
        [0, 0, (far + near) / (near - far), 2 * far * near / (near - far)], [0, 0, -1, 0]]
print("perspective(60, 1.5, 10, 1000):", fmt(colmajor(proj)))

axis, angle = (1.0, 2.0, 3.0), 0.7
q = axis_angle_quat(axis, angle)
print("quaternion of axis (1,2,3) angle 0.7:", fmt(q))
print("rotation matrix (Rodrigues):", fmt(colmajor(rodrigues(axis, angle))))
S = [[2, 0, 0, 0], [0, 3, 0, 0], [0, 0, 0.5, 0], [0, 0, 0, 1]]
T = [[1, 0, 0, 7], [0, 1, 0, -8], [0, 0, 1, 9], [0, 0, 0, 1]]
print("T*R*S (translate (7,-8,9), scale (2,3,0.5)):", fmt(colmajor(matmul(matmul(T, rodrigues(axis, angle)), S))))

q1 = axis_angle_quat((0, 0, 1), 0.2)
q2 = axis_angle_quat((1, 1, 0), 1.3)
print("q1 =", fmt(q1), " q2 =", fmt(q2))
for t in (0.25, 0.5, 0.8):
    print("slerp t=%g:" % t, fmt(slerp(q1, q2, t)))
q3 = tuple(-v for v in axis_angle_quat((0, 1, 0), 2.5))
print("q3 (opposite hemisphere of q1) =", fmt(q3))
print("slerp(q1, q3, 0.3):", fmt(slerp(q1, q3, 0.3)))

# Affine transforms as 3x3 matrices acting on row vectors (x, y, 1):
# [a b 0; c d 0; tx ty 1].


def aff(t):
    a, b, c, d, tx, ty = t
    return [[F(a), F(b), 0], [F(c), F(d), 0], [F(tx), F(ty), 1]]


def unaff(m):
    return [m[0][0], m[0][1], m[1][0], m[1][1], m[2][0], m[2][1]]


t1 = (2, 1, F(-1, 2), 3, 4, -5)
t2 = (0, 1, -1, 0, 10, 20)
print("t1 =", [float(v) for v in t1], " t2 =", [float(v) for v in t2])
print("concat(t1, t2):", fmt([float(v) for v in unaff(matmul(aff(t1), aff(t2)))]))
print("invert(t1):", fmt([float(v) for v in unaff(inverse(aff(t1)))]))
p = (F(3), F(-7, 2))
print("t1 applied to (3, -3.5):", fmt([float(v) for v in matmul([[p[0], p[1], 1]], aff(t1))[0][:2]]))
# Translate and rotate act in t's own space: the new transform is M * t.
print("translate(t1, 6, -2):", fmt([float(v) for v in unaff(matmul(aff((1, 0, 0, 1, 6, -2)), aff(t1)))]))
ang = 0.6
cs, sn = math.cos(ang), math.sin(ang)
rot = [[cs, sn, 0], [-sn, cs, 0], [0, 0, 1]]
print("rotate(t1, 0.6):", fmt([float(v) for v in unaff(matmul(rot, [[float(x) for x in r] for r in aff(t1)]))]))
# Rectangle (1, 2, 4, 3) under t1: bounding box of the four corners.
corners = [(1, 2), (5, 2), (1, 5), (5, 5)]
pts = [matmul([[F(x), F(y), 1]], aff(t1))[0][:2] for x, y in corners]
xs, ys = [float(p[0]) for p in pts], [float(p[1]) for p in pts]
print("rect (1,2,4,3) under t1:", fmt([min(xs), min(ys), max(xs) - min(xs), max(ys) - min(ys)]))
