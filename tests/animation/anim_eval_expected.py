#!/usr/bin/env python3
"""Expected node matrices for FbxAnimEvalClassicTest, composed apart from the
library: the textbook transform chain of a node, written with column vectors
(a point is transformed by M @ p), then printed row by row in the library's
layout, where points are row vectors (the transpose). Rerun after changing a
case below and paste the output.

usage: anim_eval_expected.py
"""
import math


def mat_mul(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)]


def chain(*ms):
    out = identity()
    for m in ms:
        out = mat_mul(out, m)
    return out


def identity():
    return [[1.0 if r == c else 0.0 for c in range(4)] for r in range(4)]


def translate(v):
    m = identity()
    for i in range(3):
        m[i][3] = v[i]
    return m


def scale(v):
    m = identity()
    for i in range(3):
        m[i][i] = v[i]
    return m


def rot_axis(axis, degrees):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    m = identity()
    i, j = {0: (1, 2), 1: (2, 0), 2: (0, 1)}[axis]
    m[i][i], m[i][j], m[j][i], m[j][j] = c, -s, s, c
    return m


def euler(angles, order="XYZ"):
    """Rotation turning a point about the order's first axis first."""
    out = identity()
    for letter in order:
        axis = "XYZ".index(letter)
        out = mat_mul(rot_axis(axis, angles[axis]), out)
    return out


def inverse(m):
    """General 4x4 inverse by Gauss-Jordan elimination."""
    a = [row[:] + [1.0 if r == c else 0.0 for c in range(4)] for r, row in enumerate(m)]
    for col in range(4):
        pivot = max(range(col, 4), key=lambda r: abs(a[r][col]))
        a[col], a[pivot] = a[pivot], a[col]
        p = a[col][col]
        a[col] = [x / p for x in a[col]]
        for r in range(4):
            if r != col:
                f = a[r][col]
                a[r] = [x - f * y for x, y in zip(a[r], a[col])]
    return [row[4:] for row in a]


def linear(m):
    out = [row[:] for row in m]
    for i in range(3):
        out[i][3] = 0.0
    return out


def emit(name, m):
    rows = []
    for c in range(4):  # library row c = column c here
        rows.append("{" + ", ".join("%.12g" % (m[r][c] if abs(m[r][c]) > 1e-13 else 0.0) for r in range(4)) + "}")
    print("// %s" % name)
    print("{" + ", ".join(rows) + "},")


# A node with every offset and pivot, pre- and post-rotation and the XZY order
# (which take part while the rotation limits are active, all axes free).
T, R, S = (1.0, 2.0, 3.0), (30.0, 45.0, 60.0), (2.0, 3.0, 4.0)
Roff, Rp, Soff, Sp = (1.0, 0.0, 0.5), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0), (1.0, 1.0, 1.0)
Pre, Post = (10.0, 0.0, 0.0), (0.0, 20.0, 0.0)
pivots = chain(translate(T), translate(Roff), translate(Rp), euler(Pre), euler(R, "XZY"),
               inverse(euler(Post)), inverse(translate(Rp)), translate(Soff),
               translate(Sp), scale(S), inverse(translate(Sp)))
emit("pivots, pre/post-rotation, order XZY", pivots)

# A parent with non-uniform scaling and a child under each inherit type.
PT, PR, PS = (5.0, 0.0, 0.0), (0.0, 0.0, 30.0), (1.0, 2.0, 3.0)
CT, CR, CS = (1.0, 1.0, 0.0), (0.0, 40.0, 0.0), (2.0, 1.0, 1.0)
parent = chain(translate(PT), euler(PR), scale(PS))
emit("parent", parent)
place = translate([sum(parent[i][k] * (list(CT) + [1.0])[k] for k in range(4)) for i in range(3)])
# RrSs: the parent's rotation then the child's, the parent's scaling after the child's rotation.
emit("child RrSs", chain(place, euler(PR), euler(CR), scale(PS), scale(CS)))
# RSrs: the ordinary product of the parent's and the child's transforms.
emit("child RSrs", chain(parent, translate(CT), euler(CR), scale(CS)))
# Rrs: the parent's scaling does not reach the child's axes.
emit("child Rrs", chain(place, euler(PR), euler(CR), scale(CS)))
