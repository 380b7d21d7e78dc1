#!/usr/bin/env python3
"""Expected global matrices for FbxNodeTransformDataTest.cpp, computed with plain
column-vector matrix algebra (p' = M p, so the rightmost factor acts first), from
the textbook form of a node transform:

  local = T . Roff . Rp . Rpre . R . Rpost^-1 . Rp^-1 . Soff . Sp . S . Sp^-1

and the inherit types written as products of the parent's rotation and scaling.
Printed transposed, as the library's row-vector matrices, ready to paste."""

import math
import sys


def mat_mul(*ms):
    out = ms[0]
    for m in ms[1:]:
        out = [[sum(out[i][k] * m[k][j] for k in range(4)) for j in range(4)] for i in range(4)]
    return out


def identity():
    return [[1.0 if i == j else 0.0 for j in range(4)] for i in range(4)]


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


def axis_rotation(axis, degrees):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    m = identity()
    j, k = [(1, 2), (2, 0), (0, 1)][axis]
    m[j][j], m[j][k], m[k][j], m[k][k] = c, -s, s, c
    return m


ORDER_AXES = [(0, 1, 2), (0, 2, 1), (1, 2, 0), (1, 0, 2), (2, 0, 1), (2, 1, 0)]


def euler(order, angles):
    """Rotation about the order's first axis first, each by its own angle."""
    if order == 6:
        return spheric(angles)
    i0, i1, i2 = ORDER_AXES[order]
    return mat_mul(axis_rotation(i2, angles[i2]), axis_rotation(i1, angles[i1]), axis_rotation(i0, angles[i0]))


def spheric(angles):
    hx, hy, hz = (math.radians(a) / 2 for a in angles)
    cx, sx, cy, sy, cz, sz = math.cos(hx), math.sin(hx), math.cos(hy), math.sin(hy), math.cos(hz), math.sin(hz)
    x, y, z, w = cy * sx * cz, sy * cx + sz * sx, sz * cx - sy * sx, cy * cx * cz
    n = x * x + y * y + z * z + w * w
    m = identity()
    m[0][:3] = [1 - 2 * (y * y + z * z) / n, 2 * (x * y - z * w) / n, 2 * (x * z + y * w) / n]
    m[1][:3] = [2 * (x * y + z * w) / n, 1 - 2 * (x * x + z * z) / n, 2 * (y * z - x * w) / n]
    m[2][:3] = [2 * (x * z - y * w) / n, 2 * (y * z + x * w) / n, 1 - 2 * (x * x + y * y) / n]
    return m


def transpose(m):
    return [[m[j][i] for j in range(4)] for i in range(4)]


def inverse_rotation(m):
    return transpose(m)


def neg(v):
    return [-x for x in v]


def node_parts(n):
    """(local matrix, its translation, its rotation block) of a node description."""
    active = n.get("active", False) and not n.get("limit_only", False)
    if active:
        r = mat_mul(euler(n.get("order", 0), n["R"]), identity())
        r = mat_mul(euler(0, n.get("pre", [0, 0, 0])), r, inverse_rotation(euler(0, n.get("post", [0, 0, 0]))))
    else:
        r = euler(0, n["R"])
    z = [0.0, 0.0, 0.0]
    ro, rp, so, sp = (n.get(k, z) for k in ("Ro", "Rp", "So", "Sp"))
    local = mat_mul(translate(n["T"]), translate(ro), translate(rp), r, translate(neg(rp)), translate(so),
                    translate(sp), scale(n["S"]), translate(neg(sp)))
    t = [local[i][3] for i in range(3)]
    return local, t, r


def apply_point(m, p):
    return [sum(m[i][k] * p[k] for k in range(3)) + m[i][3] for i in range(3)]


def linear(m):
    out = [row[:] for row in m]
    for i in range(3):
        out[i][3] = 0.0
    return out


def child_global(parent_global, parent_rotation, parent_scaling, child):
    """parent_rotation and parent_scaling: the parent's global rotation block and its
    scale-shear (parent global = translation . rotation . scale-shear), known exactly."""
    local, t, r = node_parts(child)
    tg = translate(apply_point(parent_global, t))
    inherit = child.get("inherit", 0)
    if inherit == 1:
        return mat_mul(parent_global, local)
    if inherit == 2:
        own = scale([1.0 / s for s in child["parent_local_scaling"]])
        return mat_mul(tg, parent_rotation, parent_scaling, own, r, scale(child["S"]))
    return mat_mul(tg, parent_rotation, r, parent_scaling, scale(child["S"]))


def emit(name, m):
    rows = transpose(m)
    print("    // %s" % name)
    print("    {{%s}}," % ", ".join("{%s}" % ", ".join(repr(float(x)) for x in row) for row in rows))


FULL = dict(active=True, pre=[10, 20, 30], post=[-15, 5, 40], Ro=[1, 2, 3], Rp=[4, -5, 6], So=[-0.5, 0.25, 2],
            Sp=[3, 1, -2], T=[10, -20, 30], R=[30, -50, 75], S=[2, 0.5, 1.5])


def main():
    print("// Root nodes: the full set for every rotation order, then the switches.")
    for order in range(7):
        emit("order %d" % order, node_parts(dict(FULL, order=order))[0])
    emit("rotation limits inactive, order 3", node_parts(dict(FULL, order=3, active=False))[0])
    emit("rotation space for limits only, order 3", node_parts(dict(FULL, order=3, limit_only=True))[0])
    emit("no pivots", node_parts(dict(T=[10, -20, 30], R=[30, -50, 75], S=[2, 0.5, 1.5]))[0])

    print("// A child of a root parent with rotation and non-uniform scaling, per inherit type.")
    parent = dict(T=[1, 2, 3], R=[20, 30, -40], S=[2, 3, 0.5])
    pg = node_parts(parent)[0]
    child = dict(FULL, order=2, T=[4, -1, 2], R=[-10, 45, 15], S=[1.5, 0.5, 2], parent_local_scaling=parent["S"])
    for inherit in range(3):
        emit("inherit %d" % inherit,
             child_global(pg, euler(0, parent["R"]), scale(parent["S"]), dict(child, inherit=inherit)))

    print("// Three levels: root with uniform scaling 2, its child RSrs, the grandchild per inherit type.")
    root = dict(T=[-3, 1, 2], R=[0, 0, 35], S=[2, 2, 2])
    middle = dict(T=[5, 0, 0], R=[15, -20, 10], S=[1, 4, 0.5], inherit=1)
    rg = node_parts(root)[0]
    mg = child_global(rg, euler(0, root["R"]), scale(root["S"]), middle)
    middle_rotation = mat_mul(euler(0, root["R"]), euler(0, middle["R"]))
    middle_scaling = scale([2 * s for s in middle["S"]])
    leaf = dict(T=[1, 2, 3], R=[40, 10, -25], S=[0.5, 2, 1], Rp=[1, 1, 0], Sp=[0, 2, 1],
                parent_local_scaling=middle["S"])
    for inherit in range(3):
        emit("leaf inherit %d" % inherit, child_global(mg, middle_rotation, middle_scaling, dict(leaf, inherit=inherit)))


if __name__ == "__main__":
    if len(sys.argv) > 1:
        print(__doc__)
        sys.exit(0)
    main()
