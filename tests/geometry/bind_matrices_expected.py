"""Prints the bind matrices FbxClusterTest.cpp expects, composed here with plain
row-vector products (p' = p * M, rotation X first, then Y, then Z), apart from the
library's own matrix code."""
import math


def mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def rotation(x, y, z):
    x, y, z = (math.radians(v) for v in (x, y, z))
    rx = [[1, 0, 0], [0, math.cos(x), math.sin(x)], [0, -math.sin(x), math.cos(x)]]
    ry = [[math.cos(y), 0, -math.sin(y)], [0, 1, 0], [math.sin(y), 0, math.cos(y)]]
    rz = [[math.cos(z), math.sin(z), 0], [-math.sin(z), math.cos(z), 0], [0, 0, 1]]
    return mul(mul(rx, ry), rz)


def show(name, block, translation):
    print(name)
    for row in block:
        print("    {%.17g, %.17g, %.17g, 0.0}," % tuple(row))
    print("    {%.17g, %.17g, %.17g, 1.0}," % tuple(translation))


# Mirrored: one negative scale, with a rotation on all three axes.
scale = [[2, 0, 0], [0, 3, 0], [0, 0, -4]]
show("mirrored", mul(scale, rotation(30, -45, 60)), (1, -2, 3))

# Sheared: the second row leans along the first; the rebuilt matrix keeps the
# row lengths and loses the lean.
show("sheared", [[2, 0, 0], [1, 3, 0], [0, 0, 3]], (4, 5, 6))
show("sheared, rebuilt", [[2, 0, 0], [0, math.sqrt(10), 0], [0, 0, 3]], (4, 5, 6))
